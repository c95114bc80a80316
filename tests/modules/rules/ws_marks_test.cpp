#include <gtest/gtest.h>

#include "data/ws_records.h"
#include "modules/ws/ws_mark_rules.h"
#include "text/cp949.h"

namespace {
std::string K(const char* utf8) {
    return Utf8ToCp949(utf8);
}

CWsCheckInfo* Mark(int kind, int start, int len) {
    auto* c = new CWsCheckInfo;
    c->m_nKind = kind;
    c->m_nStart = start;
    c->m_nLength = len;
    return c;
}
} // namespace

TEST(WsMarks, SelectionShrinksByBlanksOnly) {
    const std::string text = "say  word \r\n next";
    struct Case {
        int start, end;
        bool ok;
        int s, e;
    } cases[] = {
        {3, 10, true, 5, 9},  // " ␠word " -> "word"
        {0, 2, true, 0, 2},   // inside a word: not snapped to it
        {3, 5, false, 0, 0},  // only blanks
        {9, 13, false, 0, 0}, // " \r\n "
        {4, 4, false, 0, 0},  // empty
        {6, 3, false, 0, 0},  // reversed
        {-1, 3, false, 0, 0}, // outside the text
        {10, 99, false, 0, 0},
    };
    for (const Case& c : cases) {
        int s = c.start, e = c.end;
        EXPECT_EQ(ShrinkSelection(text, s, e), c.ok) << c.start << "-" << c.end;
        if (c.ok) {
            EXPECT_EQ(s, c.s);
            EXPECT_EQ(e, c.e);
        }
    }
}

TEST(WsMarks, OverlapTest) {
    CWsRevision r;
    r.m_checks.Add(Mark(1, 10, 5)); // [10, 15)
    struct Case {
        int start, end, hit;
    } cases[] = {
        {0, 10, 0},                // ends where the check begins: refused
        {0, 9, -1},  {15, 20, -1}, // starts where the check ends
        {12, 20, 0},               // starts inside
        {5, 12, 0},                // ends inside
        {5, 20, 0},                // encloses it
        {10, 15, 0},               // the same stretch
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindOverlap(r, c.start, c.end), c.hit) << c.start << "-" << c.end;
}

TEST(WsMarks, ChecksStaySortedByStart) {
    CWsRevision r;
    EXPECT_EQ(InsertSorted(r, Mark(1, 20, 2)), 0);
    EXPECT_EQ(InsertSorted(r, Mark(2, 5, 2)), 0);
    EXPECT_EQ(InsertSorted(r, Mark(1, 40, 2)), 2);
    EXPECT_EQ(InsertSorted(r, Mark(1, 30, 2)), 2);
    std::vector<int> starts;
    for (const CWsCheckInfo* c : r.m_checks)
        starts.push_back(c->m_nStart);
    EXPECT_EQ(starts, (std::vector<int>{5, 20, 30, 40}));
}

TEST(WsMarks, ColumnsNeverCutAKoreanCharacter) {
    EXPECT_EQ(Cp949Prefix(std::string(80, 'a'), 40), std::string(40, 'a'));
    // 39 ASCII bytes, then a two-byte character that would end at byte 41: left out.
    const std::string k39 = std::string(39, 'a') + K("가나");
    EXPECT_EQ(Cp949Prefix(k39, 40), std::string(39, 'a'));
    const std::string k38 = std::string(38, 'a') + K("가나");
    EXPECT_EQ(Cp949Prefix(k38, 40), std::string(38, 'a') + K("가"));
    EXPECT_EQ(Cp949Prefix(K("가나다"), 5), K("가나"));
    EXPECT_EQ(Cp949Prefix("", 40), "");
    // A lone lead byte at the end is one byte.
    EXPECT_EQ(Cp949Prefix("ab\xB0", 40), "ab\xB0");

    CWsCheckInfo g;
    g.m_nKind = 1;
    g.m_strCode = "007";
    g.m_nStart = 2;
    g.m_nLength = 4;
    g.m_strAnswer = std::string(20, 'x') + K("가나다라마바사아자차카");
    EXPECT_EQ(CheckColumnText(g), "007-CHECK");
    EXPECT_EQ(CheckStretchColumn("I go home", g), "go h");
    EXPECT_EQ(CheckAnswerColumn(g), std::string(20, 'x') + K("가나다라마바사아자차"));
    CWsCheckInfo s;
    s.m_nKind = 2;
    s.m_strCode = "S";
    EXPECT_EQ(CheckColumnText(s), "S-CHECK");
    s.m_nStart = 5;
    s.m_nLength = 10;
    EXPECT_EQ(CheckStretch("short", s), ""); // outside the draft: nothing is read
}
