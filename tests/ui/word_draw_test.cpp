// Drawing of laid-out words and blanks, checked on pixels.
#include "ui/word_draw.h"

#include "text/cp949.h"
#include "ui/font.h"
#include "ui/qt_text.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// qRgb sets alpha to 255, which is also what pixel() reports for an RGB32 image, so the tests can
// compare colours exactly without a mask.
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kRed = qRgb(255, 0, 0);

// A new QImage holds uninitialised pixels. The fill gives the pixel counts and whole-image
// comparisons one known background.
QImage Canvas() {
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(kBlack);
    return img;
}

// The blank's box is (50, 30) to (80, 46): its middle row is 38, its underline row 48.
CZeBlank Blank(const std::string& learner, const std::string& right) {
    CZeBlank b;
    b.m_rcBox = CZeRect{50, 30, 80, 46};
    b.m_strLearner = learner;
    b.m_strRight = right;
    return b;
}

// White text and a yellow line keep the two apart, so a pixel's colour tells which was drawn. The
// pen check runs for every blank drawn through here.
QImage Draw(const CZeBlank& b, int flags, int dx = 0, int dy = 0) {
    QImage img = Canvas();
    QPainter dc(&img);
    CZeFont font;
    font.SetFontEx(-13, false, "Arial");
    dc.setFont(font.GetFont());
    dc.setPen(QPen(QColor(255, 255, 255), 1)); // the text colour
    DrawBlank(dc, b, flags, QColor(255, 255, 0), dx, dy);
    EXPECT_EQ(dc.pen().color(), QColor(255, 255, 255)); // the painter's pen is kept
    return img;
}

// QRect's bottom() and right() lie inside the rectangle, hence the <=: QRect(0, 38, 200, 1) covers
// row 38 and no other.
int CountNot(const QImage& img, QRgb c, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != c) ++n;
    return n;
}

TEST(WordDraw, UnderlineInTheCallersPenTwoBelowAndTwoEachSide) {
    // The yellow line pen, not the white text colour.
    const QImage img = Draw(Blank("x", "x"), BLANK_UNDERLINE);
    // Pixels 48 .. 81 on row 48: the box covers 50 .. 79.
    for (int x = 48; x <= 81; ++x)
        EXPECT_EQ(img.pixel(x, 48), kYellow) << x;
    EXPECT_EQ(img.pixel(47, 48), kBlack);
    EXPECT_EQ(img.pixel(82, 48), kBlack);
    // Columns 48 to 81 make 34 pixels, so the underline accounts for everything that is not black.
    EXPECT_EQ(CountNot(img, kBlack, img.rect()), 34); // nothing else
}

TEST(WordDraw, WrongAnswerStruckThroughInRedOnTheMiddleRow) {
    const QImage img = Draw(Blank("pear", "apple"), BLANK_UNDERLINE | BLANK_MARK_WRONG);
    for (int x = 48; x <= 81; ++x) {
        EXPECT_EQ(img.pixel(x, 38), kRed) << x;
        EXPECT_EQ(img.pixel(x, 48), kYellow) << x;
    }
    EXPECT_EQ(img.pixel(47, 38), kBlack);
    EXPECT_EQ(img.pixel(82, 38), kBlack);
    // Two lines of 34 pixels; no text is added, as neither text flag is set.
    EXPECT_EQ(CountNot(img, kBlack, img.rect()), 68);
}

TEST(WordDraw, RightAnswerInAnotherCaseIsNotStruck) {
    const QImage ok = Draw(Blank("Apple", "apple"), BLANK_UNDERLINE | BLANK_MARK_WRONG);
    // Only the middle row is looked at, because the underline still colours row 48.
    EXPECT_EQ(CountNot(ok, kBlack, QRect(0, 38, 200, 1)), 0);
    const QImage empty = Draw(Blank("", "apple"), BLANK_UNDERLINE | BLANK_MARK_WRONG);
    // An empty answer counts as wrong, so it is struck even though there is no text to strike.
    EXPECT_EQ(empty.pixel(60, 38), kRed);
}

TEST(WordDraw, FlagsZeroDrawNothing) {
    const QImage img = Draw(Blank("pear", "apple"), 0);
    EXPECT_EQ(img, Canvas());
}

TEST(WordDraw, TextChoiceAndOffset) {
    // The learner's text, centred in the box grown by 2, in the text colour.
    const QImage learner = Draw(Blank("pear", "apple"), BLANK_LEARNER);
    // Columns 48 to 81 and rows 28 to 47, which is the box grown by 2 on each side.
    EXPECT_GT(CountNot(learner, kBlack, QRect(48, 28, 34, 20)), 0);
    int white = 0, yellow = 0;
    for (int y = 28; y < 48; ++y)
        for (int x = 48; x < 82; ++x) {
            // Smoothed glyph edges can be greys that equal neither colour, so only fully white
            // pixels count as text.
            white += learner.pixel(x, y) == qRgb(255, 255, 255);
            yellow += learner.pixel(x, y) == kYellow;
        }
    EXPECT_GT(white, 0);
    EXPECT_EQ(yellow, 0);
    EXPECT_EQ(CountNot(learner, kBlack, QRect(0, 0, 200, 28)), 0);
    EXPECT_EQ(CountNot(learner, kBlack, QRect(0, 48, 200, 52)), 0);
    // The right text wins over the learner's.
    EXPECT_EQ(Draw(Blank("pear", "apple"), BLANK_RIGHT | BLANK_LEARNER),
              Draw(Blank("", "apple"), BLANK_RIGHT));
    // Without this, the equality above would also hold if both flags drew the same text.
    EXPECT_NE(Draw(Blank("pear", "apple"), BLANK_RIGHT), learner);
    // An empty learner text writes nothing.
    EXPECT_EQ(Draw(Blank("", "apple"), BLANK_LEARNER), Canvas());
    // Moved by (10, 20): the underline follows.
    const QImage moved = Draw(Blank("x", "x"), BLANK_UNDERLINE, 10, 20);
    // The line's ends move from 48 and 81 to 58 and 91, its row from 48 to 68.
    EXPECT_EQ(moved.pixel(58, 68), kYellow);
    EXPECT_EQ(moved.pixel(91, 68), kYellow);
    EXPECT_EQ(moved.pixel(48, 48), kBlack);
}

TEST(WordDraw, WordsHideBlanksUnlessAsked) {
    QFont font = [] {
        CZeFont f;
        f.SetFontEx(-20, false, "Arial");
        return f.GetFont();
    }();
    // The measurer and the painter in render use the same font, so the boxes laid out here fit the
    // glyphs drawn later.
    CQtTextMeasure measure(font);
    CWordLayout lay;
    lay.Begin(&measure, 2, 12, 10, 10, 180);
    CZeSentenceArray arr;
    arr.Add(new CZeSentence);
    lay.LayoutWords("ab <B>cd</B>", arr[0]);
    // The two list entries are indexed next, so the test must stop here if the markup was not
    // split into a plain word and a blank.
    ASSERT_EQ(arr[0]->m_wordList.GetSize(), 2);
    const CZeRect plain = arr[0]->m_wordList[0]->m_rcBox;
    const CZeRect blank = arr[0]->m_wordList[1]->m_rcBox;
    auto render = [&](int show) {
        QImage img = Canvas();
        QPainter dc(&img);
        dc.setFont(font);
        dc.setPen(Qt::white);
        DrawWords(dc, arr, show);
        return img;
    };
    const QImage hidden = render(0), shown = render(1);
    EXPECT_GT(CountNot(hidden, kBlack, ToQRect(plain)), 0);
    // The box is widened a little so that a stroke just outside it would be caught too.
    EXPECT_EQ(CountNot(hidden, kBlack, ToQRect(blank).adjusted(-1, -2, 2, 2)), 0);
    EXPECT_GT(CountNot(shown, kBlack, ToQRect(blank)), 0);
}

TEST(WordDraw, MeasurerReadsCp949) {
    CZeFont f;
    f.SetFontEx(-16, false, Utf8ToCp949("굴림"));
    CQtTextMeasure measure(f.GetFont());
    const QFontMetrics fm(f.GetFont());
    const CZeSize size = measure.GetTextExtent(Utf8ToCp949("한글 word"));
    // The expected width comes from the Unicode string, so it matches only if the CP949 bytes were
    // decoded before measuring.
    EXPECT_EQ(size.cx, fm.horizontalAdvance(QString::fromUtf8("한글 word")));
    EXPECT_EQ(size.cy, fm.height());
    EXPECT_GT(size.cx, fm.horizontalAdvance(QStringLiteral("word")));
}

} // namespace
