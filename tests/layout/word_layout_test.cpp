// The word layout on a fixed-width measurer: every byte 10 pixels wide, every string 16
// pixels high. So a space is 10 wide and a gap is the extra gap plus 10.
#include "layout/word_layout.h"

#include "text/cp949.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FixedMeasure : ITextMeasure {
    CZeSize GetTextExtent(std::string_view s) const override { return {static_cast<int>(s.size()) * 10, 16}; }
};

std::string K(const char* utf8) {
    return Utf8ToCp949(utf8);
}

struct WordRow {
    std::string text;
    int blank;
    CZeRect box;
};

std::vector<WordRow> Words(const CZeSentence& s) {
    std::vector<WordRow> out;
    for (const CZeWord* w : s.m_wordList)
        out.push_back({w->m_strWord, w->m_bBlank, w->m_rcBox});
    return out;
}

// Lays out one text at (18, 40), width 704, extra gap 2 (a gap is 12) and extra line 12
// (a line is 28), as the listening page does.
struct Pass {
    FixedMeasure m;
    CWordLayout lay;
    CZeSentence s;
    explicit Pass(std::string_view text, int width = 704, int extraLine = 12) {
        lay.Begin(&m, 2, extraLine, 18, 40, width);
        s.m_nSentenceNo = 7;
        lay.LayoutWords(text, &s);
    }
};

TEST(WordLayout, BeginMeasuresGapAndLineHeight) {
    FixedMeasure m;
    CWordLayout lay;
    lay.Begin(&m, 5, 10, 25, 185, 818);
    EXPECT_EQ(lay.m_nGap, 15);
    EXPECT_EQ(lay.m_nLineHeight, 26);
    EXPECT_EQ(lay.m_nRightEdge, 843);
    EXPECT_EQ(lay.m_nX, 25);
    EXPECT_EQ(lay.m_nY, 185);
}

TEST(WordLayout, MarkedPhraseGivesOneBlankPerWord) {
    Pass p("a <B>b c</B> d");
    const auto w = Words(p.s);
    ASSERT_EQ(w.size(), 4u);
    const std::vector<WordRow> want = {{"a", 0, {18, 40, 28, 56}},
                                       {"b", 1, {40, 40, 50, 56}},
                                       {"c", 1, {62, 40, 72, 56}},
                                       {"d", 0, {84, 40, 94, 56}}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(w[i].text, want[i].text) << i;
        EXPECT_EQ(w[i].blank, want[i].blank) << i;
        EXPECT_EQ(w[i].box, want[i].box) << i;
        EXPECT_EQ(p.s.m_wordList[static_cast<int>(i)]->m_nWordNo, static_cast<int>(i));
        EXPECT_EQ(p.s.m_wordList[static_cast<int>(i)]->m_nSentenceNo, 7);
    }
    EXPECT_EQ(p.s.m_blankWordNos, (std::vector<int>{1, 2}));

    CZeBlankMgr blanks;
    blanks.CollectBlanks(p.s);
    ASSERT_EQ(blanks.GetSize(), 2);
    EXPECT_EQ(blanks[0]->m_strRight, "b");
    EXPECT_EQ(blanks[1]->m_strRight, "c");
    EXPECT_EQ(blanks[1]->m_nWordNo, 2);
    EXPECT_EQ(blanks[1]->m_nSentenceNo, 7);
    EXPECT_EQ(blanks[1]->m_rcBox, (CZeRect{62, 40, 72, 56}));
    EXPECT_TRUE(blanks[0]->m_strLearner.empty());
    EXPECT_EQ(blanks.HitTest(65, 50), 1);
    EXPECT_EQ(blanks.HitTest(72, 50), -1); // right edge is outside
    blanks.FreeAll();
    EXPECT_EQ(blanks.GetSize(), 0);
}

// Word texts, blank flags and left edges for the text's single line at y 40.
TEST(WordLayout, SplittingTable) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> words;
        std::vector<int> blanks;
        std::vector<int> lefts;
        int penX; // pen after the text, on line 40
    } cases[] = {
        {"mark glued to punctuation", "<B>cat</B>.", {"cat", "."}, {1, 0}, {18, 48}, 70},
        {"marks inside a word", "x<B>y</B>z", {"x", "y", "z"}, {0, 1, 0}, {18, 28, 38}, 60},
        {"leading space indents one gap", " a", {"a"}, {0}, {30}, 52},
        {"two spaces give two gaps", "a  b", {"a", "b"}, {0, 0}, {18, 52}, 74},
        {"lower-case marks are text", "<b>x</b>", {"<b>x</b>"}, {0}, {18}, 110},
        {"carriage return alone is skipped", "a\rb", {"ab"}, {0}, {18}, 50},
        {"unclosed mark runs to the end", "<B>a b", {"a", "b"}, {1, 1}, {18, 40}, 62},
        {"close without open", "a</B> b", {"a", "b"}, {0, 0}, {18, 40}, 62},
        {"only a space", " ", {}, {}, {}, 42},
        {"empty text moves one gap", "", {}, {}, {}, 30},
        {"Korean words stay whole", K("가나 다"), {K("가나"), K("다")}, {0, 0}, {18, 70}, 102},
    };
    for (const auto& c : cases) {
        Pass p(c.text);
        const auto w = Words(p.s);
        ASSERT_EQ(w.size(), c.words.size()) << c.name;
        for (size_t i = 0; i < w.size(); ++i) {
            EXPECT_EQ(w[i].text, c.words[i]) << c.name << " word " << i;
            EXPECT_EQ(w[i].blank, c.blanks[i]) << c.name << " word " << i;
            EXPECT_EQ(w[i].box.left, c.lefts[i]) << c.name << " word " << i;
            EXPECT_EQ(w[i].box.top, 40) << c.name << " word " << i;
            EXPECT_EQ(w[i].box.Width(), static_cast<int>(c.words[i].size()) * 10) << c.name;
        }
        EXPECT_EQ(p.lay.m_nX, c.penX) << c.name;
        EXPECT_EQ(p.lay.m_nY, 40) << c.name;
        EXPECT_EQ(p.s.m_rgnHit.IsNull(), w.empty()) << c.name;
    }
}

TEST(WordLayout, LineBreaks) {
    {
        Pass p("a\r\nb");
        const auto w = Words(p.s);
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[0].text, "a");
        EXPECT_EQ(w[1].text, "b");
        EXPECT_EQ(w[1].box, (CZeRect{18, 68, 28, 84}));
    }
    {
        // A line feed at the end: a new line, and the text's end adds one gap there.
        Pass p("a\n");
        EXPECT_EQ(p.s.m_wordList.GetSize(), 1);
        EXPECT_EQ(p.lay.m_nX, 30);
        EXPECT_EQ(p.lay.m_nY, 68);
    }
    {
        // A space after a line feed indents.
        Pass p("a\n b");
        EXPECT_EQ(Words(p.s)[1].box, (CZeRect{30, 68, 40, 84}));
    }
}

TEST(WordLayout, WrapsAtTheRightEdge) {
    // Area 18..78 (width 60); gap 12.
    {
        // "aaa" 18..48, gap to 60, "bbb" would end at 90 > 78: wraps.
        Pass p("aaa bbb", 60);
        EXPECT_EQ(Words(p.s)[1].box, (CZeRect{18, 68, 48, 84}));
    }
    {
        // A word exactly reaching the edge stays; the space after it would cross: it wraps
        // instead of indenting, so the next word starts at the left edge.
        Pass p("aaaaaa b", 60);
        const auto w = Words(p.s);
        EXPECT_EQ(w[0].box, (CZeRect{18, 40, 78, 56}));
        EXPECT_EQ(w[1].box, (CZeRect{18, 68, 28, 84}));
    }
    {
        // A word wider than the area at the start of a line stays and runs past the edge;
        // the next word wraps.
        Pass p("abcdefghij k", 60);
        const auto w = Words(p.s);
        EXPECT_EQ(w[0].box, (CZeRect{18, 40, 118, 56}));
        EXPECT_EQ(w[1].box, (CZeRect{18, 68, 28, 84}));
    }
    {
        // Korean: the double-byte word moves to the next line whole, never split.
        const std::string text = K("가 나다라");
        Pass p(text, 60);
        const auto w = Words(p.s);
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[1].text, K("나다라"));
        EXPECT_EQ(w[1].box, (CZeRect{18, 68, 78, 84}));
    }
}

TEST(WordLayout, HitRegionBandsPerLine) {
    {
        // One line, extra line 12: from the first word's left to the last word's right,
        // 4 pixels above the top and 4 below the bottom.
        Pass p("one two three");
        EXPECT_EQ(p.s.m_rgnHit.Bounds(), (CZeRect{18, 36, 18 + 30 + 12 + 30 + 12 + 50, 60}));
        EXPECT_TRUE(p.s.m_rgnHit.Contains(18, 36));
        EXPECT_FALSE(p.s.m_rgnHit.Contains(18, 35));
        EXPECT_TRUE(p.s.m_rgnHit.Contains(50, 59)); // inside the gap between words
        EXPECT_FALSE(p.s.m_rgnHit.Contains(17, 45));
    }
    {
        // Two lines: each band runs from its line's first word to its last word only.
        // Area 18..88: "aaaa" 18..58; "bb cc" wrap to line 2 at 18..38 and 50..70.
        Pass p("aaaa bb cc", 70);
        ASSERT_EQ(Words(p.s)[1].box.top, 68);
        ASSERT_EQ(Words(p.s)[2].box.top, 68);
        const CZeRegion& r = p.s.m_rgnHit;
        EXPECT_TRUE(r.Contains(18, 36));
        EXPECT_TRUE(r.Contains(57, 59));
        EXPECT_FALSE(r.Contains(60, 45)); // past "aaaa" on line 1
        EXPECT_TRUE(r.Contains(65, 64));  // "bb cc" band, 4 above line 2
        EXPECT_FALSE(r.Contains(30, 62)); // between the bands
        EXPECT_FALSE(r.Contains(75, 70)); // past "cc"
    }
    {
        // The margin is the extra line spacing / 3, truncated.
        Pass p("a", 704, 11);
        EXPECT_EQ(p.s.m_rgnHit.Bounds(), (CZeRect{18, 37, 28, 59}));
    }
}

TEST(WordLayout, TextsFlowOnOneCursor) {
    FixedMeasure m;
    CWordLayout lay;
    lay.Begin(&m, 2, 12, 18, 40, 704);
    CZeSentenceArray arr;
    const char* texts[] = {"one two", "three", ""};
    for (int i = 0; i < 3; ++i) {
        auto* s = new CZeSentence;
        s->m_nSentenceNo = i;
        arr.Add(s);
        if (*texts[i]) lay.LayoutWords(texts[i], s);
    }
    // "one" 18..48, "two" 60..90, end gap -> 102: "three" 102..152.
    EXPECT_EQ(arr[1]->m_wordList[0]->m_rcBox, (CZeRect{102, 40, 152, 56}));
    EXPECT_EQ(arr[1]->m_wordList[0]->m_nSentenceNo, 1);
    EXPECT_EQ(arr.HitTest(100, 45), -1); // the gap between two sentences
    EXPECT_EQ(arr.HitTest(120, 45), 1);
    EXPECT_EQ(arr.HitTest(20, 45), 0);
    EXPECT_TRUE(arr[2]->m_rgnHit.IsNull());

    // Laying a sentence out again replaces its words.
    lay.Begin(&m, 2, 12, 18, 40, 704);
    lay.LayoutWords("<B>x</B>", arr[0]);
    ASSERT_EQ(arr[0]->m_wordList.GetSize(), 1);
    EXPECT_EQ(arr[0]->m_blankWordNos, std::vector<int>{0});
    // Both now cover (18..28, 40): the first in array order wins.
    lay.Begin(&m, 2, 12, 18, 40, 704);
    lay.LayoutWords("y", arr[1]);
    EXPECT_EQ(arr.HitTest(20, 45), 0);
}

TEST(WordLayout, BlankWrongIgnoresCaseOnly) {
    struct Case {
        std::string learner, right;
        bool wrong;
    } cases[] = {{"Apple", "apple", false},     {"", "apple", true},          {"aple", "apple", true},
                 {K("사과"), K("사과"), false}, {K("사과"), K("과사"), true}, {" apple", "apple", true}};
    for (const auto& c : cases) {
        CZeBlank b;
        b.m_strLearner = c.learner;
        b.m_strRight = c.right;
        EXPECT_EQ(b.IsWrong(), c.wrong) << c.learner;
    }
}

TEST(WordLayout, StripBlankMarks) {
    EXPECT_EQ(StripBlankMarks("I <B>like</B> <B>green tea</B>."), "I like green tea.");
    EXPECT_EQ(StripBlankMarks("<b>x</b><B"), "<b>x</b><B");
}

} // namespace

// A text 10 pixels wide per pixel of font size (so 5 letters at 2 pixels each per size).
TEST(TextFit, ShrinksDownToSixtyPercentThenCuts) {
    auto width = [](int perPixel) { return [perPixel](int px) { return px * perPixel; }; };
    struct Case {
        int full, box, perPixel;
        CTextFit want;
    } cases[] = {
        {20, 200, 10, {20, false}}, // fits at the full size
        {20, 199, 10, {19, false}}, // one pixel too wide: one size smaller
        {20, 150, 10, {15, false}}, // the largest size that fits, not the smallest
        {20, 120, 10, {12, false}}, // exactly 60 %
        {20, 119, 10, {12, true}},  // not even 60 % fits: cut at 60 %
        {19, 100, 10, {12, true}},  // 60 % of 19 rounds up to 12
        {20, 0, 10, {12, true}},
    };
    for (const Case& c : cases) {
        const CTextFit fit = FitTextToWidth(c.full, c.box, width(c.perPixel));
        EXPECT_EQ(fit.pixels, c.want.pixels) << c.full << " in " << c.box;
        EXPECT_EQ(fit.cut, c.want.cut) << c.full << " in " << c.box;
    }
    EXPECT_EQ(SmallestFitPixels(20), 12);
    EXPECT_EQ(SmallestFitPixels(1), 1);
}
