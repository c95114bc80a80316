// The SS pages' rules without a window: the drag check, the repetition gap, the leave
// rules, the answer check and the test page's fixed layout.
#include "modules/ss/ss_rules.h"

#include "settings/study_info.h"
#include "text/cp949.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

// Checks the SS rules as plain functions: most tests run a table of inputs through one rule and
// print the inputs of a row that fails. K turns the UTF-8 literals of this source into CP949, the
// encoding the rules take and return, so Korean rows compare like with like. The later tests feed
// word rectangles to the layout rules and seeded generators to the word bank mixing, which makes
// their results checkable without a screen or real chance.
std::string K(const char* utf8) {
    return Utf8ToCp949(utf8);
}

// The selection loses spaces, tabs and line ends at both sides and must then equal the whole
// marked part, letter case included. Blanks inside it count: \"b  c\" with two spaces does not
// match \"b c\".
TEST(SsDrag, TableOfSelections) {
    const std::string sentence = "I <B>like</B> apples very much.";
    const struct {
        std::string text, selected;
        bool right;
    } cases[] = {
        {sentence, "like", true},
        {sentence, " like ", true},
        {sentence, "\t like\r\n", true},
        {sentence, "Like", false},
        {sentence, "like apples", false},
        {sentence, "I like", false},
        {sentence, "lik", false},
        {"a <B>b c</B> d", "b c", true},
        {"a <B>b c</B> d", "b  c", false},
        // Korean inside and around the part.
        {K("나는 <B>사과를</B> 좋아한다"), K("사과를"), true},
        {K("나는 <B>사과를</B> 좋아한다"), K("사과"), false},
        {K("I <B>like</B> 사과"), "like", true},
        // Without marks the expected part is empty.
        {"no marks here", "marks", false},
        // Lower-case marks are text, so nothing is marked.
        {"I <b>like</b> it", "like", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SsDragMatches(c.text, c.selected), c.right) << c.text << " / " << c.selected;
}

// The end is the start plus twice the clip length plus 500 ms: a clip of 2000 ms ending at 1000
// gives 5500, and an empty clip still leaves the half second.
TEST(SsStudy, GapIsTwiceTheLengthAndHalfASecond) {
    EXPECT_EQ(SsGapEnd(1000, 2000), 1000 + 4000 + 500);
    EXPECT_EQ(SsGapEnd(1000, 0), 1500);
    // Long clips and late clocks do not wrap.
    EXPECT_EQ(SsGapEnd(TickMs(1) << 40, 4000000000u), (TickMs(1) << 40) + 8000000000LL + 500);
}

// The step runs from 0 to 3: read the whole sentence three times, drag the part that matches the
// Korean, read that part three times, then move on. At step 3 the flag chooses between pressing
// Test (true) and pressing Next for the following sentence (false).
TEST(SsStudy, Instructions) {
    EXPECT_EQ(SsStudyInstruction(0, false), K("전체문장을 3회 따라 읽으세요."));
    EXPECT_EQ(SsStudyInstruction(1, true), K("한글에 해당하는 부분을 Drag 하세요."));
    EXPECT_EQ(SsStudyInstruction(2, false), K("Drag 한 부분을 3회 따라 읽으세요."));
    EXPECT_EQ(SsStudyInstruction(3, true), K("Test 버턴을 눌러 Test를 실시해 주세요."));
    EXPECT_EQ(SsStudyInstruction(3, false), K("Next 버턴을 눌러 다음문장을 학습하세요."));
    EXPECT_EQ(SsLeaveQuestion(), K("학습이 완료되지 않았습니다.\n중지하시겠습니까?"));
}

// Module and page name where the learner wants to go. Only SS pages 2 and 3 are held back, and
// only until study2 is set; other modules and page 1 stay open without it.
TEST(SsQueryStop, LecturePage) {
    const struct {
        int module, page;
        bool study2;
        SsStop want;
    } cases[] = {
        {MODULE_VS, 0, false, SsStop::Allow},  {MODULE_WS, 2, false, SsStop::Allow},
        {MODULE_SS, 1, false, SsStop::Allow},  {MODULE_SS, 2, false, SsStop::Refuse},
        {MODULE_SS, 3, false, SsStop::Refuse}, {MODULE_SS, 2, true, SsStop::Allow},
        {MODULE_SS, 3, true, SsStop::Allow},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SsLectQueryStop(c.module, c.page, c.study2), c.want)
            << c.module << "/" << c.page << "/" << c.study2;
}

// With both study2 and test set, every destination in the table is open. Otherwise page 2 needs
// testOpen, page 3 is refused even if one of the two flags is set, and going back to the lecture
// or to another module brings the question.
TEST(SsQueryStop, StudyPage) {
    const struct {
        int module, page;
        bool study2, test, testOpen;
        SsStop want;
    } cases[] = {
        {MODULE_SS, 3, true, true, false, SsStop::Allow}, // all done: anywhere
        {MODULE_VS, 0, true, true, false, SsStop::Allow},
        {MODULE_SS, 2, false, false, true, SsStop::Allow}, // test opened by the last step 3
        {MODULE_SS, 2, true, false, true, SsStop::Allow},
        {MODULE_SS, 2, false, false, false, SsStop::Refuse},
        {MODULE_SS, 3, true, false, true, SsStop::Refuse}, // recording waits for the test
        {MODULE_SS, 3, false, true, true, SsStop::Refuse},
        {MODULE_SS, 0, false, false, false, SsStop::Ask}, // the lecture asks
        {MODULE_SS, 0, true, false, true, SsStop::Ask},
        {MODULE_VS, 0, false, false, false, SsStop::Ask}, // another module asks
        {MODULE_RC, 0, true, false, true, SsStop::Ask},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SsStudyQueryStop(c.module, c.page, c.study2, c.test, c.testOpen), c.want)
            << c.module << "/" << c.page << "/" << c.study2 << c.test << c.testOpen;
}

// The same pattern without testOpen: until both flags are set, pages 2 and 3 are refused, while
// the lecture, the study page (1) and other modules ask first.
TEST(SsQueryStop, TestPage) {
    const struct {
        int module, page;
        bool study2, test;
        SsStop want;
    } cases[] = {
        {MODULE_SS, 3, true, true, SsStop::Allow},   {MODULE_WS, 1, true, true, SsStop::Allow},
        {MODULE_SS, 3, true, false, SsStop::Refuse}, {MODULE_SS, 2, false, false, SsStop::Refuse},
        {MODULE_SS, 3, false, true, SsStop::Refuse}, {MODULE_SS, 1, false, false, SsStop::Ask},
        {MODULE_SS, 0, true, false, SsStop::Ask},    {MODULE_VS, 0, false, false, SsStop::Ask},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SsTestQueryStop(c.module, c.page, c.study2, c.test), c.want)
            << c.module << "/" << c.page << "/" << c.study2 << c.test;
}

// Unlike the drag check, this one ignores letter case; it also trims both ends. Slots with an
// expected answer must all be filled before any is judged, so \"plum\" for \"apple\" beside an
// empty second slot reports missing, not wrong.
TEST(SsTestCheck, TableOfAnswers) {
    using A = std::array<std::string, kSsSlots>;
    const struct {
        A expected, answers;
        int want;
    } cases[] = {
        {{"apple", "", "", ""}, {"Apple", "", "", ""}, kSsCheckRight},
        {{"apple", "", "", ""}, {"  apple\t", "", "", ""}, kSsCheckRight},
        {{"apple", "", "", ""}, {"apples", "", "", ""}, kSsCheckWrong},
        {{"apple", "pear", "", ""}, {"apple", "", "", ""}, kSsCheckMissing},
        {{"apple", "pear", "", ""}, {"apple", "  ", "", ""}, kSsCheckMissing},
        {{"apple", "pear", "", ""}, {"plum", "", "", ""}, kSsCheckMissing}, // missing before wrong
        {{"apple", "pear", "", ""}, {"APPLE", "Pear", "", ""}, kSsCheckRight},
        {{"apple", "pear", "", ""}, {"apple", "plum", "", ""}, kSsCheckWrong},
        // An item without marks needs nothing and is never wrong.
        {{"", "pear", "", ""}, {"anything", "pear", "", ""}, kSsCheckRight},
        {{"", "", "", ""}, {"", "", "", ""}, kSsCheckRight},
        // Korean answers compare whole characters.
        {{K("사과"), "", "", ""}, {K("사과"), "", "", ""}, kSsCheckRight},
        {{K("사과"), "", "", ""}, {K("사고"), "", "", ""}, kSsCheckWrong},
        {{"a", "b", "c", "d"}, {"A", "B", "C", "D"}, kSsCheckRight},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SsCheckAnswers(c.expected, c.answers), c.want) << c.expected[0] << "/" << c.answers[0];
}

// Marks are matched in upper case only. Text without them yields an empty string, which
// SsCheckAnswers takes as an item that needs no answer.
TEST(SsTestCheck, ExpectedAnswerIsTheTrimmedMarkedPart) {
    EXPECT_EQ(SsExpectedAnswer("I <B> like </B> it"), "like");
    EXPECT_EQ(SsExpectedAnswer("no marks"), "");
    EXPECT_EQ(SsExpectedAnswer("<b>lower</b>"), "");
    EXPECT_EQ(SsExpectedAnswer("a <B>big red</B> cat"), "big red");
}

// Bank cells take row then column, 228 wide and 32 high from (30, 30): row 3, column 1 starts at
// 30 + 228 = 258 and 30 + 3 * 32 = 126. Item rows are 73 high and 83 apart, which leaves 10
// between them.
TEST(SsTestLayout, GridAndRowsOfThePage) {
    EXPECT_EQ(SsBankCell(0, 0), (CZeRect{30, 30, 258, 62}));
    EXPECT_EQ(SsBankCell(0, 2), (CZeRect{486, 30, 714, 62}));
    EXPECT_EQ(SsBankCell(3, 1), (CZeRect{258, 126, 486, 158}));
    const int tops[] = {222, 305, 388, 471};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(SsItemRow(k), (CZeRect{26, tops[k], 847, tops[k] + 73})) << k;
    EXPECT_EQ(SsClickArea(), (CZeRect{14, 200, 851, 610}));
}

TEST(SsTestLayout, BlankAreaOverLines) {
    // "a <B>b c d</B>" with "d" wrapped onto the next line.
    const std::vector<SsLaidWord> words = {
        {{76, 222, 90, 240}, false},
        {{100, 222, 120, 240}, true},
        {{130, 222, 160, 242}, true},
        {{76, 250, 100, 268}, true},
    };
    const SsBlankArea area = SsBlankAreaOf(words);
    ASSERT_EQ(area.runs.size(), 2u);
    EXPECT_EQ(area.runs[0], (CZeRect{100, 222, 160, 242}));
    EXPECT_EQ(area.runs[1], (CZeRect{76, 250, 100, 268}));
    EXPECT_EQ(area.first, (CZeRect{100, 222, 160, 242})); // the first line only
    EXPECT_TRUE(area.Contains(80, 255));
    // x = 125 falls in the space between two blank words (120 to 130), which must also count as a
    // hit.
    EXPECT_TRUE(area.Contains(125, 230));
    // One box around both runs would span 76 to 160 and 222 to 268 and wrongly include this point,
    // so each run is tested by itself.
    EXPECT_FALSE(area.Contains(80, 230)); // the plain word before the blank
    // No blank words: no area.
    const SsBlankArea none = SsBlankAreaOf({{{76, 222, 90, 240}, false}});
    EXPECT_FALSE(none.Exists());
    EXPECT_TRUE(none.first.IsEmpty());
    EXPECT_FALSE(none.Contains(80, 230));
}

} // namespace

namespace {

// Four rows like one sentence's: two choices and the right answer each.
struct Banks {
    std::array<CKsStringArray, kSsSlots> choices;
    std::array<std::string, kSsSlots> expected;
    // The pointers lead into this object, so it must outlive their use.
    std::array<const CKsStringArray*, kSsSlots> Pointers() const {
        return {&choices[0], &choices[1], &choices[2], &choices[3]};
    }
    Banks() {
        for (int k = 0; k < kSsSlots; ++k) {
            choices[static_cast<size_t>(k)].Add("wrong" + std::to_string(k) + "a");
            choices[static_cast<size_t>(k)].Add("wrong" + std::to_string(k) + "b");
            // A third choice, past the limit of 2 that the tests pass to SsFillWordBanks.
            choices[static_cast<size_t>(k)].Add("never shown");
            expected[static_cast<size_t>(k)] = "right" + std::to_string(k);
        }
    }
};

// Where each row's words came from: 0, 1 the choices, 2 the right answer.
std::vector<int> Order(const CKsStringArray& bank, int k) {
    std::vector<int> order;
    for (int j = 0; j < bank.GetSize(); ++j) {
        const std::string& w = bank.GetAt(j);
        // The right answer is known by its full text, the first choice by its final letter a; any
        // other word counts as 1.
        order.push_back(w == "right" + std::to_string(k) ? 2 : w.back() == 'a' ? 0 : 1);
    }
    return order;
}

} // namespace

TEST(SsWordBanks, TheRowsOfOneSentenceAreMixedIndependently) {
    const Banks in;
    // Fixed seeds keep the runs repeatable. With evenly mixed rows, all four would still agree by
    // chance about once in 216 (6 * 6 * 6) sentences.
    for (unsigned seed : {1u, 7u, 20081219u}) {
        std::minstd_rand generator(seed);
        std::array<CKsStringArray, kSsSlots> banks;
        SsFillWordBanks(banks, in.Pointers(), in.expected, 2, generator);
        // Collects the distinct orders; a single entry at the end would mean the rows were mixed
        // in step.
        std::set<std::vector<int>> orders;
        for (int k = 0; k < kSsSlots; ++k) {
            const CKsStringArray& bank = banks[static_cast<size_t>(k)];
            // Two choices and the right answer, each once.
            std::vector<int> order = Order(bank, k);
            ASSERT_EQ(order.size(), 3u) << seed;
            std::vector<int> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2})) << seed;
            orders.insert(order);
        }
        // Not all four rows in the same order (the right answer not always in one column).
        EXPECT_GT(orders.size(), 1u) << "seed " << seed;
    }
}

TEST(SsWordBanks, ASlotWithoutAnAnswerShowsOnlyItsChoices) {
    Banks in;
    in.expected[1].clear();
    in.choices[2].RemoveAll();
    std::minstd_rand generator(3);
    std::array<CKsStringArray, kSsSlots> banks;
    // Filling must empty the bank first: kept, this word would make the row four long instead of
    // three.
    banks[3].Add("left over from the last sentence");
    SsFillWordBanks(banks, in.Pointers(), in.expected, 2, generator);
    EXPECT_EQ(banks[1].GetSize(), 2);
    // With its choices removed, the row still offers the right answer, alone.
    EXPECT_EQ(banks[2].Items(), std::vector<std::string>{"right2"});
    EXPECT_EQ(banks[3].GetSize(), 3);
}
