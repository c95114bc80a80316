/*
 * Paints laid-out words, answer blanks, region fills and pixel lines with a QPainter, and measures
 * CP949 text with Qt's font metrics. Text is converted to a QString before it is measured or
 * drawn. Words go straight to DrawTextFormat, while answers in blanks go through DrawFittedText,
 * which may shrink or cut them. Both use a box widened by Grown, so an answer sits where a word
 * would.
 */
#include "ui/word_draw.h"

#include "ui/qt_text.h"
#include "ui/text_draw.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr unsigned kWordFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE; // 0x25

// Moves and widens a box by 2 pixels on each side: left 10 and width 40 give x 8 and width 44.
QRect Grown(const CZeRect& rc, int dx = 0, int dy = 0) {
    return QRect(rc.left + dx - 2, rc.top + dy - 2, rc.Width() + 4, rc.Height() + 4);
}

void DrawWordText(QPainter& dc, std::string_view text, const QRect& rect) {
    if (text.empty()) return;
    // Words never hold line breaks; the text keeps its characters as they are.
    DrawTextFormat(dc, FromCp949(text), rect, kWordFormat);
}
} // namespace

CZeSize CQtTextMeasure::GetTextExtent(std::string_view cp949) const {
    const QFontMetrics fm(m_font);
    return {fm.horizontalAdvance(FromCp949(cp949)), fm.height()};
}

void DrawSentenceWords(QPainter& dc, const CZeSentence& sentence, int showBlanks) {
    for (const CZeWord* word : sentence.m_wordList) {
        if (!word || (word->m_bBlank && !showBlanks)) continue;
        DrawWordText(dc, word->m_strWord, Grown(word->m_rcBox));
    }
}

void DrawWords(QPainter& dc, const CZeSentenceArray& sentences, int showBlanks) {
    for (const CZeSentence* s : sentences)
        if (s) DrawSentenceWords(dc, *s, showBlanks);
}

void FillRegion(QPainter& dc, const CZeRegion& region, const QColor& colour) {
    for (const CZeRect& rc : region.Rects())
        dc.fillRect(ToQRect(rc), colour);
}

void DrawHLine(QPainter& dc, int x1, int x2, int y, const QColor& colour) {
    // A pixel row x1 .. x2 - 1, filled: exact whatever the pen's cap and the hints.
    if (x2 > x1) dc.fillRect(QRect(x1, y, x2 - x1, 1), colour);
}

void DrawFittedText(QPainter& dc, std::string_view text, const QRect& rect) {
    if (text.empty() || rect.width() <= 0) return;
    const QString s = FromCp949(text);
    QFont font = dc.font();
    // pixelSize() is -1 for a font set in points; the line height then serves as the full size.
    const int full = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    auto sized = [&](int px) {
        QFont f = font;
        f.setPixelSize(px);
        return f;
    };
    if (QFontMetrics(font).horizontalAdvance(s) <= rect.width()) {
        DrawTextFormat(dc, s, rect, kWordFormat);
        return;
    }
    // A shrunk or cut text keeps a pixel clear of each side.
    const QRect inner = rect.adjusted(1, 0, -1, 0);
    const CTextFit fit =
        FitTextToWidth(full, inner.width(), [&](int px) { return QFontMetrics(sized(px)).horizontalAdvance(s); });
    // The smaller font must not outlive this call, or the next text drawn would inherit it.
    dc.save();
    dc.setFont(sized(fit.pixels));
    if (fit.cut) {
        // Measured with the shrunk font already set on the painter, so the ellipsis falls where
        // the drawn text really ends.
        const QString cut = QFontMetrics(dc.font()).elidedText(s, Qt::ElideRight, inner.width());
        DrawTextFormat(dc, cut, inner, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    } else {
        DrawTextFormat(dc, s, inner, kWordFormat);
    }
    dc.restore();
}

void DrawBlank(QPainter& dc, const CZeBlank& blank, int flags, const QColor& linePen, int dx, int dy) {
    const CZeRect box{blank.m_rcBox.left + dx, blank.m_rcBox.top + dy, blank.m_rcBox.right + dx,
                      blank.m_rcBox.bottom + dy};
    const std::string* text = nullptr;
    // The right answer wins when both text flags are set; with neither, only the lines are drawn.
    if (flags & BLANK_RIGHT)
        text = &blank.m_strRight;
    else if (flags & BLANK_LEARNER)
        text = &blank.m_strLearner;
    // A typed answer may be wider than its blank: it is fitted, never drawn over the
    // neighbouring words.
    if (text) DrawFittedText(dc, *text, Grown(blank.m_rcBox, dx, dy));
    // A box from 10 to 50 gets a line over pixels 8 to 51, the same width as the text's grown box.
    if (flags & BLANK_UNDERLINE) DrawHLine(dc, box.left - 2, box.right + 2, box.bottom + 2, linePen);
    // Drawn after the text, so the strike lies on top of it.
    if ((flags & BLANK_MARK_WRONG) && blank.IsWrong())
        DrawHLine(dc, box.left - 2, box.right + 2, (box.top + box.bottom) / 2, QColor(255, 0, 0));
}

void DrawAllBlanks(QPainter& dc, const CZeBlankMgr& blanks, int flags, const QColor& linePen) {
    for (const CZeBlank* b : blanks)
        if (b) DrawBlank(dc, *b, flags, linePen);
}
