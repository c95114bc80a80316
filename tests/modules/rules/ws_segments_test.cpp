#include <gtest/gtest.h>

#include "data/ws_records.h"
#include "modules/ws/ws_segment_rules.h"
#include "text/cp949.h"

namespace {
std::string K(const char* utf8) {
    return Utf8ToCp949(utf8);
}

void AddMark(CWsRevision& r, int kind, int start, int len, const std::string& answer) {
    auto c = std::make_unique<CWsCheckInfo>();
    c->m_nKind = kind;
    c->m_nStart = start;
    c->m_nLength = len;
    c->m_strAnswer = answer;
    r.m_checks.Add(std::move(c));
}

// "text/kind/check|..." of the segments, with their output offsets checked on the way.
std::string Describe(const CWsSentenceArray& segs) {
    std::string s;
    int out = 0;
    for (const CWsSentence& seg : segs) {
        EXPECT_EQ(seg.m_nOutOffset, out);
        EXPECT_EQ(seg.m_nLength, static_cast<int>(seg.m_strText.size()));
        out += seg.m_nLength;
        if (!s.empty()) s += "|";
        s += seg.m_strText + "/" + std::to_string(seg.m_nKind) + "/" + std::to_string(seg.m_nCheck);
    }
    return s;
}
} // namespace

TEST(WsSegments, MarksAtStartEndAndAdjacent) {
    const std::string text = "I go to school.";
    CWsRevision r;
    AddMark(r, 1, 0, 1, "We");   // "I": at the start
    AddMark(r, 2, 2, 2, "went"); // "go"
    AddMark(r, 1, 4, 3, "");     // " to": adjacent to the previous, empty answer
    AddMark(r, 1, 14, 1, "!");   // ".": at the end
    EXPECT_EQ(Describe(BuildSegments(text, r, true)), "We/1/0| /0/-1|went/2/1| to/1/2| school/0/-1|!/1/3");
    EXPECT_EQ(Describe(BuildSegments(text, r, false)), "I/1/0| /0/-1|go/2/1| to/1/2| school/0/-1|./1/3");
    EXPECT_EQ(JoinSegments(BuildSegments(text, r, true)), "We went to school!");
}

TEST(WsSegments, KoreanAndCrLfOffsetsCountBytes) {
    // "나는" is four bytes, each line break two.
    const std::string text = K("나는 go\r\n학교");
    CWsRevision r;
    AddMark(r, 1, 5, 2, "went");
    AddMark(r, 2, 9, 4, K("집"));
    EXPECT_EQ(Describe(BuildSegments(text, r, false)), K("나는 /0/-1|go/1/0|\r\n/0/-1|학교/2/1"));
    EXPECT_EQ(Describe(BuildSegments(text, r, true)), K("나는 /0/-1|went/1/0|\r\n/0/-1|집/2/1"));
}

TEST(WsSegments, MarksThatDoNotFitShowAsPlainText) {
    const std::string text = "abcdefghij";
    CWsRevision r;
    AddMark(r, 1, 2, 3, "X");  // counted: cde
    AddMark(r, 1, 4, 2, "Y");  // overlaps the previous one
    AddMark(r, 1, 1, 1, "Z");  // before the previous one (out of order)
    AddMark(r, 1, 8, 5, "W");  // runs past the end
    AddMark(r, 1, 6, 0, "V");  // empty stretch
    AddMark(r, 1, -1, 2, "U"); // before the start
    r.m_checks.Add(nullptr);   // a missing element
    AddMark(r, 2, 9, 1, "T");  // counted: j
    EXPECT_EQ(CountedChecks(text, r),
              (std::vector<bool>{true, false, false, false, false, false, false, true}));
    EXPECT_EQ(Describe(BuildSegments(text, r, true)), "ab/0/-1|X/1/0|fghi/0/-1|T/2/7");
    CWsRevision none;
    EXPECT_EQ(Describe(BuildSegments(text, none, true)), "abcdefghij/0/-1");
    EXPECT_TRUE(BuildSegments("", none, true).empty());
}

namespace {
// Every byte 10 pixels wide, lines 20 high: spaces advance 12, lines 22.
class TenPerByte : public ITextMeasure {
  public:
    CZeSize GetTextExtent(std::string_view s) const override { return {static_cast<int>(s.size()) * 10, 20}; }
};
std::string Boxes(const CWsSentence& seg) {
    std::string s;
    for (const CWsWord& w : seg.m_words)
        s += (w.m_nKind == CWsWord::kMarker ? "[" + w.m_strText + "]" : w.m_strText) + "@" +
             std::to_string(w.m_rcBox.left) + "," + std::to_string(w.m_rcBox.top) + " ";
    return s;
}
} // namespace

TEST(WsSegments, LayoutWrapsWordsMarkersAndSpaces) {
    CWsRevision r;
    AddMark(r, 2, 7, 3, ""); // "ccc"
    // Area 100 wide from x = 10: "aaa bbb" fills 10..40, 52..82; the marker would end at
    // 124 > 110 and wraps; then "ccc" follows it.
    CWsSentenceArray segs = BuildSegments("aaa bbbccc dd\r\nee", r, false);
    ASSERT_EQ(segs.size(), 3u);
    const int bottom = LayoutSegments(segs, 10, 5, 100, TenPerByte{});
    EXPECT_EQ(Boxes(segs[0]), "aaa@10,5 bbb@52,5 ");
    EXPECT_EQ(Boxes(segs[1]), "[S]@10,27 ccc@40,27 ");
    // After "ccc" (x 70) the space goes to 82, "dd" would end at 102 and fits; the line
    // feed starts a new line (the carriage return is ignored).
    EXPECT_EQ(Boxes(segs[2]), "dd@82,27 ee@10,49 ");
    EXPECT_EQ(bottom, 69);
    EXPECT_EQ(segs[1].m_words[0].m_rcBox.Width(), kWsMarkerWidth);
    // Hit tests: the marker and the words of the marked stretch, not the gaps elsewhere.
    EXPECT_EQ(HitMarkedSegment(segs, 15, 30), 1);
    EXPECT_EQ(HitMarkedSegment(segs, 45, 30), 1);
    EXPECT_EQ(HitMarkedSegment(segs, 15, 10), -1);
    EXPECT_EQ(HitMarkedSegment(segs, 85, 30), -1);
}

TEST(WsSegments, LongWordStaysAtLineStartAndSpaceAtEdgeEndsLine) {
    CWsRevision none;
    CWsSentenceArray segs = BuildSegments("abcdefghijklmn xy z", none, false);
    LayoutSegments(segs, 0, 0, 100, TenPerByte{});
    // The long word runs past the edge on its own line; the space after it no longer fits
    // and ends the line; "xy" starts the next one.
    EXPECT_EQ(Boxes(segs[0]), "abcdefghijklmn@0,0 xy@0,22 z@32,22 ");
}
