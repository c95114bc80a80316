// Drawing of laid-out words and blanks (layout/word_layout.h), and the text measurer on
// Qt's font metrics that lays them out.
#pragma once
#include "layout/word_layout.h"

#include <QColor>
#include <QFont>
#include <QRect>

class QPainter;

// Measures CP949 strings in a font: the advance width and the font's line height.
class CQtTextMeasure : public ITextMeasure {
  public:
    explicit CQtTextMeasure(const QFont& font) : m_font(font) {}
    CZeSize GetTextExtent(std::string_view cp949) const override;

  private:
    QFont m_font;
};

inline QRect ToQRect(const CZeRect& rc) {
    return QRect(rc.left, rc.top, rc.Width(), rc.Height());
}

// Every word of every sentence in order, a blank word only when showBlanks is nonzero:
// centred on one line in its box grown by 2 pixels, with the painter's font, pen and
// background mode.
void DrawWords(QPainter& dc, const CZeSentenceArray& sentences, int showBlanks);
// The words of one sentence, likewise.
void DrawSentenceWords(QPainter& dc, const CZeSentence& sentence, int showBlanks);
// Fills a hit region.
void FillRegion(QPainter& dc, const CZeRegion& region, const QColor& colour);

// One blank moved by (dx, dy), by the BLANK_ flags: the right or the learner's text
// centred in the box grown by 2 pixels, in the painter's font and pen (the text colour);
// the underline in linePen's colour (the caller's line pen) 2 pixels below the box from 2
// pixels left of it to 2 pixels right of it; a wrong answer struck through in red on the
// box's middle row. Lines end before their end point, as the box's right edge does, so
// both sides of the box get the same 2 pixels.
void DrawBlank(QPainter& dc, const CZeBlank& blank, int flags, const QColor& linePen, int dx = 0, int dy = 0);
// Every blank in order, unmoved.
void DrawAllBlanks(QPainter& dc, const CZeBlankMgr& blanks, int flags, const QColor& linePen);
// A typed text (CP949) centred on one line in rect with the painter's font and pen, never
// outside rect: shrunk until it fits, down to 60 % of the font's size, and below that cut
// at rect's right edge with an ellipsis (FitTextToWidth).
void DrawFittedText(QPainter& dc, std::string_view text, const QRect& rect);
// A 1-pixel line in colour from (x1, y) up to, not including, (x2, y).
void DrawHLine(QPainter& dc, int x1, int x2, int y, const QColor& colour);
