/*
 * Covers the VS lesson, a set of test settings with a list of words, and the learner's results for
 * it. Word() builds a record and WordBody() the bytes it must produce, so the lesson tests compare
 * whole bodies as well as single values after a load. Damaged or foreign input must fail and leave
 * the lesson reset, not half filled. The result tests cover what a reset clears, the index limits,
 * and the mapping between the order of questions and the order of words.
 */
#include <gtest/gtest.h>

#include "data/vs_records.h"
#include "test_util.h"
#include "text/cp949.h"

namespace {

std::unique_ptr<CVcWord> Word(const std::string& w, const std::string& f2, const std::string& pic = "") {
    auto p = std::make_unique<CVcWord>();
    p->SetField(1, w);
    p->SetField(2, f2);
    p->SetField(3, Utf8ToCp949("사과"));
    p->SetField(4, "Q4");
    p->SetField(5, "extra");
    if (!pic.empty()) p->m_picture.SetText(pic);
    return p;
}

// Must mirror Word(): fields 3 to 5 are fixed in both, so a change there needs the same change
// here. The picture is an int32 length and its bytes; without a picture only the zero length
// remains.
std::string WordBody(const std::string& w, const std::string& f2, const std::string& pic) {
    return Str(w) + Str(f2) + Str(Utf8ToCp949("사과")) + Str("Q4") + Str("extra") + I32(int32_t(pic.size())) + pic;
}

}  // namespace

TEST(VsLesson, ArchiveLayoutOfTwoWords) {
    CZeVsFile f;
    f.m_nTestCount = 2;
    f.m_nTestKind = {1, 3, 0, 0, 8};
    f.m_nTestTime = {10, 20, 0, 0, 5};
    f.m_crField = {0xFF, 0xFF00, 0xFFFFFF, 0, 0x123456};
    f.m_words.Add(Word("apple", "I eat an apple.", "PNG"));
    f.m_words.Add(Word("pear", "", ""));
    // Kinds and times are two arrays in memory but alternate in the archive: 1, 10, then 3, 20, up
    // to 8, 5. The five colours and a 16-bit word count follow. Only the first word carries the
    // full class description; the second has the short tag 0x8001 in its place.
    std::string expect = I32(2) + I32(1) + I32(10) + I32(3) + I32(20) + I32(0) + I32(0) + I32(0) + I32(0) + I32(8) +
                         I32(5) + I32(0xFF) + I32(0xFF00) + I32(0xFFFFFF) + I32(0) + I32(0x123456) + U16(2) +
                         NewClass("CVcWord") + WordBody("apple", "I eat an apple.", "PNG") + U16(0x8001) +
                         WordBody("pear", "", "");
    EXPECT_EQ(f.SerializeBody(), expect);
}

TEST(VsLesson, SaveLoadRoundTripAndTrimmedField2) {
    CTempDir dir;
    CZeVsFile f;
    f.m_nTestCount = 7;  // kept as stored; uses are clamped
    f.m_crField[2] = 0x00FF00;
    f.m_words.Add(Word("apple", "line one\r\nline two\r\n\r\n\n", "PNGDATA"));
    // A null entry must survive the file as null, so that the words behind it keep their index.
    f.m_words.Add(nullptr);
    f.m_words.Add(Word("pear", "no break", ""));
    ASSERT_EQ(f.Save(dir / "VS.zel"), 1);
    EXPECT_EQ(ReadAll(dir / "VS.zel").substr(0, 10), Bytes({0x4C, 0x46, 1, 0, 1, 0, 0, 4, 0, 0}));

    CZeVsFile g;
    ASSERT_NE(g.LoadFile(dir / "VS.zel"), 0);
    EXPECT_EQ(g.m_nTestCount, 7);
    EXPECT_EQ(g.GetTestCount(), 5);
    // Fields are numbered from 1 here, so m_crField[2] is read as field 3.
    EXPECT_EQ(g.GetFieldColour(3), 0x00FF00);
    ASSERT_EQ(g.GetWordCount(), 3);
    // The line breaks at the end of field 2 are gone after loading, while the one between the two
    // lines stays.
    EXPECT_EQ(g.GetWord(0)->GetField(2), "line one\r\nline two");
    EXPECT_EQ(g.GetWord(1), nullptr);
    EXPECT_EQ(g.GetWord(2)->GetField(2), "no break");
    EXPECT_EQ(g.GetWord(0)->m_picture.View(), "PNGDATA");
    EXPECT_EQ(g.GetWord(0)->GetField(3), Utf8ToCp949("사과"));
    EXPECT_EQ(g.GetWord(3), nullptr);
    EXPECT_EQ(g.GetWord(-1), nullptr);
    EXPECT_TRUE(g.HasContent());

    // Equal record: saving it again gives the same bytes (field 2 now trimmed).
    f.GetWord(0)->SetField(2, "line one\r\nline two");
    EXPECT_EQ(g.SerializeBody(), f.SerializeBody());
}

TEST(VsLesson, SmallOperations) {
    CZeVsFile f;
    // Field numbers outside 1 to 5 give the same colour as a freshly reset field, so a caller
    // needs no range check of its own.
    EXPECT_EQ(f.GetFieldColour(0), 0xFFFFFF);
    EXPECT_EQ(f.GetFieldColour(6), 0xFFFFFF);
    EXPECT_EQ(f.GetFieldColour(1), 0xFFFFFF);  // reset value
    f.m_nTestCount = -3;
    EXPECT_EQ(f.GetTestCount(), 0);
    f.m_nTestKind[4] = 8;
    EXPECT_EQ(f.GetTestKind(5), 8);
    EXPECT_EQ(f.GetTestKind(6), 0);
    CVcWord w;
    w.SetField(6, "x");
    w.SetField(1, "one");
    EXPECT_EQ(w.GetField(1), "one");
    EXPECT_EQ(w.GetField(0), "");
    EXPECT_EQ(w.GetField(6), "");
}

TEST(VsLesson, EmptyLessonLoadsWithoutContentAndBadFilesFail) {
    CZeVsFile empty;
    std::string file = BuildLessonHeader(1) + empty.SerializeBody();
    CZeVsFile f;
    // The word left in the lesson makes the next check meaningful: there is no content afterwards
    // only if loading drops the old list.
    f.m_words.Add(Word("old", ""));
    ASSERT_NE(f.LoadFromBuffer(file.data(), file.size()), 0);
    EXPECT_FALSE(f.HasContent());

    // Same body under the LS kind: refused, and the VS record was reset anyway.
    std::string ls = BuildLessonHeader(2) + empty.SerializeBody();
    f.m_words.Add(Word("old", ""));
    EXPECT_EQ(f.LoadFromBuffer(ls.data(), ls.size()), 0);
    EXPECT_EQ(f.GetWordCount(), 0);

    // A word class description with schema 2 fails the load and leaves the lesson reset.
    std::string body = I32(1) + std::string(60, '\0') + U16(1) + NewClass("CVcWord", 2) + WordBody("a", "", "");
    std::string bad = BuildLessonHeader(1) + body;
    EXPECT_EQ(f.LoadFromBuffer(bad.data(), bad.size()), 0);
    EXPECT_EQ(f.m_nTestCount, 0);
    // The 60 zero bytes stand for five kind and time pairs (40) and five colours (20). Apart from
    // the schema number this is the refused file, and the same object must load it after the
    // failures.
    std::string good = BuildLessonHeader(1) + I32(1) + std::string(60, '\0') + U16(1) + NewClass("CVcWord") +
                       WordBody("a", "", "");
    EXPECT_NE(f.LoadFromBuffer(good.data(), good.size()), 0);
    EXPECT_EQ(f.m_nTestCount, 1);
    EXPECT_EQ(f.GetFieldColour(1), 0);  // stored colours were zero
}

TEST(VsResults, ResetKeepsIdentifiers) {
    CZeVsUFile u;
    EXPECT_EQ(u.GetScore(1), -1);
    u.m_bLoaded = 1;
    u.m_nTIdx = 5;
    u.m_nSIdx = 6;
    u.m_nPIdx = 7;
    u.m_nWordCount = 3;
    u.SetScore(2, 9);
    u.SetKnownMark(199, 1);
    u.SetAnswer(5, 0, 2);
    u.m_recording.SetText("mp3");
    // A reset clears the results but not whose results they are: the three indexes and the loaded
    // flag stay. A score goes back to -1, whereas marks and answers go back to 0.
    u.Reset();
    EXPECT_EQ(u.m_bLoaded, 1);
    EXPECT_EQ(u.BuildIndexQuery(), "tIdx=5&sIdx=6&pIdx=7");
    EXPECT_EQ(u.m_nWordCount, 0);
    EXPECT_EQ(u.GetScore(2), -1);
    EXPECT_EQ(u.GetKnownMark(199), 0);
    EXPECT_EQ(u.GetAnswer(5, 0), 0);
    EXPECT_TRUE(u.m_recording.IsEmpty());
}

TEST(VsResults, LimitsAreKept) {
    CZeVsUFile u;
    // Scores and tests are numbered 1 to 5, but marks and words 0 to 199. A write just outside is
    // dropped, and a read there gives the unset value.
    u.SetScore(0, 3);
    u.SetScore(6, 3);
    EXPECT_EQ(u.GetScore(0), -1);
    EXPECT_EQ(u.GetScore(6), -1);
    u.SetKnownMark(200, 1);
    u.SetKnownMark(-1, 1);
    EXPECT_EQ(u.GetKnownMark(200), 0);
    u.SetAnswer(1, 200, 1);
    EXPECT_EQ(u.GetAnswer(1, 200), 0);
    u.SetAnswer(6, 0, 1);
    EXPECT_EQ(u.GetAnswer(6, 0), 0);
}

TEST(VsResults, AnswersRoundTripThroughTheQuestionOrder) {
    CZeVsUFile u;
    u.m_nWordCount = 5;
    const std::vector<int> order = {3, 0, 4, 1, 2};
    const std::vector<int> results = {1, 2, 0, 0x101, 2};  // only the low byte is kept
    // Result i belongs to word order[i], so words 3, 0, 4, 1 and 2 get 1, 2, 0, 1 and 2; 0x101 is
    // stored as 1.
    u.SetAnswers(2, order, results);
    // Word 3 was asked first and answered right, word 0 second and wrong, ...
    EXPECT_EQ(u.GetAnswer(2, 3), 1);
    EXPECT_EQ(u.GetAnswer(2, 0), 2);
    EXPECT_EQ(u.GetAnswer(2, 1), 1);
    std::vector<int> back;
    u.GetAnswers(2, order, back);
    EXPECT_EQ(back, (std::vector<int>{1, 2, 0, 1, 2}));
    // In word order (the server's answer string order).
    u.GetAnswers(2, {0, 1, 2, 3, 4}, back);
    EXPECT_EQ(back, (std::vector<int>{2, 1, 2, 1, 0}));

    // Order entries that do not index a kept word are skipped; a short order leaves 0.
    CZeVsUFile v;
    v.m_nWordCount = 4;
    v.SetAnswers(1, {250, -1, 1}, {1, 1, 2, 1});
    v.GetAnswers(1, {0, 1}, back);
    // Word 1 got the 2, and the fourth result had no order entry to go with. The output has
    // m_nWordCount entries, 4 here, even though only two words were asked for.
    EXPECT_EQ(back, (std::vector<int>{0, 2, 0, 0}));
}
