/*
 * Paints segments that LayoutSegments has already positioned, in two passes: first the selection's
 * background, then markers and words over it. It changes no segment, and the painter settings
 * altered in the second pass are restored at the end.
 */
#include "modules/ws/ws_segment_view.h"

#include "modules/ws/ws_page.h"
#include "ui/font.h"
#include "ui/text_draw.h"
#include "ui/word_draw.h"

#include <QPainter>

namespace {
// One colour serves both the marker's ellipse and the words of its stretch; any kind other than 1
// or 2 is drawn white.
QColor KindColour(int kind) {
    if (kind == 1) return QColor(255, 255, 0);
    if (kind == 2) return QColor(255, 0, 0);
    return QColor(255, 255, 255);
}
} // namespace

void DrawSegments(QPainter& dc, const CWsSentenceArray& segments, const QFont& font, int selected) {
    CZeFont marker;
    marker.SetFontEx(-PointsToPixels(9), true, kWsFaceGulim, QColor(0, 0, 0));
    // An index outside the list, such as -1, means no selection and leaves the pointer null.
    const CWsSentence* selectedSegment =
        selected >= 0 && selected < static_cast<int>(segments.size()) ? &segments[static_cast<size_t>(selected)] : nullptr;
    // Filled before any text is drawn, since a later fill would cover the words. Only the boxes
    // turn blue, not the spaces between them.
    if (selectedSegment)
        for (const CWsWord& w : selectedSegment->m_words)
            dc.fillRect(ToQRect(w.m_rcBox), QColor(0, 0, 255));
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    for (const CWsSentence& seg : segments) {
        for (const CWsWord& w : seg.m_words) {
            const QRect box = ToQRect(w.m_rcBox);
            if (w.m_nKind == CWsWord::kMarker) {
                dc.setPen(Qt::NoPen);
                dc.setBrush(KindColour(seg.m_nKind));
                // Drawn 6 pixels narrower than the box, which keeps the marker apart from the word
                // that starts right at the box's edge.
                dc.drawEllipse(box.adjusted(0, 0, -6, -2));
                marker.DrawTextColoured(dc, w.m_strText, box.adjusted(0, 1, -6, -1),
                                        DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                continue;
            }
            // Set again for each word because the marker branch changes the pen and draws with its
            // own font.
            dc.setFont(font);
            dc.setPen(KindColour(seg.m_nKind));
            const QString text = TextForDrawing(w.m_strText, DT_SINGLELINE);
            const unsigned format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP;
            // Red does not read on the selection's blue: there it gets a black outline.
            if (seg.m_nKind == 2 && &seg == selectedSegment)
                DrawOutlinedText(dc, text, box, format, QColor(0, 0, 0));
            else
                DrawTextFormat(dc, text, box, format);
        }
    }
    dc.restore();
}
