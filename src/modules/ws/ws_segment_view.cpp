#include "modules/ws/ws_segment_view.h"

#include "modules/ws/ws_page.h"
#include "ui/font.h"
#include "ui/text_draw.h"
#include "ui/word_draw.h"

#include <QPainter>

namespace {
QColor KindColour(int kind) {
    if (kind == 1) return QColor(255, 255, 0);
    if (kind == 2) return QColor(255, 0, 0);
    return QColor(255, 255, 255);
}
} // namespace

void DrawSegments(QPainter& dc, const CWsSentenceArray& segments, const QFont& font, int selected) {
    CZeFont marker;
    marker.SetFontEx(-PointsToPixels(9), true, kWsFaceGulim, QColor(0, 0, 0));
    if (selected >= 0 && selected < static_cast<int>(segments.size()))
        for (const CWsWord& w : segments[static_cast<size_t>(selected)].m_words)
            dc.fillRect(ToQRect(w.m_rcBox), QColor(0, 0, 255));
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    for (const CWsSentence& seg : segments) {
        for (const CWsWord& w : seg.m_words) {
            const QRect box = ToQRect(w.m_rcBox);
            if (w.m_nKind == CWsWord::kMarker) {
                dc.setPen(Qt::NoPen);
                dc.setBrush(KindColour(seg.m_nKind));
                dc.drawEllipse(box.adjusted(0, 0, -6, -2));
                marker.DrawTextColoured(dc, w.m_strText, box.adjusted(0, 1, -6, -1),
                                        DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                continue;
            }
            dc.setFont(font);
            dc.setPen(KindColour(seg.m_nKind));
            DrawTextFormat(dc, TextForDrawing(w.m_strText, DT_SINGLELINE), box,
                           DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
        }
    }
    dc.restore();
}
