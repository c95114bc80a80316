/*
 * Pins the byte layout, loading and accessors of the SS lesson, and the start values of its
 * results. The expected bytes are built by hand with the helpers of test_util.h, so a changed
 * field order or width fails even when saving and loading still agree with each other. Sentence()
 * supplies the filled record, which is serialized alone first and then inside a lesson that goes
 * through a file.
 */
#include <gtest/gtest.h>

#include "data/ss_records.h"
#include "test_util.h"
#include "text/cp949.h"

namespace {
std::unique_ptr<CSsSentence> Sentence() {
    auto s = std::make_unique<CSsSentence>();
    s->m_strText = "I <B>want to</B> go.";
    s->m_strMeaning = Utf8ToCp949("하고 싶다");
    s->m_choices[0].Add("wish");
    s->m_choices[0].Add("need");
    s->m_choices[2].Add("will");
    s->m_items.Add("I <B>want to</B> eat.");
    s->m_items.Add("We <B>want to</B> see.");
    s->m_audio.SetText("MP3");
    return s;
}
}  // namespace

TEST(SsLesson, SentenceArchiveOrderDiffersFromMemoryOrder) {
    auto s = Sentence();
    CArchive w;
    s->Serialize(w);
    // After the two texts come four choice lists, each a count and its strings, here with 2, 0, 1
    // and 0 entries. The audio is its length 3, the bytes and one more int32 zero; the items come
    // last.
    std::string expect = Str("I <B>want to</B> go.") + Str(Utf8ToCp949("하고 싶다")) + U16(2) + Str("wish") +
                         Str("need") + U16(0) + U16(1) + Str("will") + U16(0) + I32(3) + "MP3" + I32(0) + U16(2) +
                         Str("I <B>want to</B> eat.") + Str("We <B>want to</B> see.");
    EXPECT_EQ(w.Buffer(), expect);
}

TEST(SsLesson, RoundTripAndOldVersion) {
    CTempDir dir;
    CZeSsFile f;
    f.m_nSsValue = 4;
    f.m_nParam = 12;
    f.m_strTitle = "title";
    f.m_lessonData.SetText("DATA");
    f.m_sentences.Add(Sentence());
    f.m_sentences.Add(std::make_unique<CSsSentence>());  // empty audio: two int32 zeros
    ASSERT_EQ(f.Save(dir / "SS.zel"), 1);
    std::string body = ReadAll(dir / "SS.zel").substr(1024);
    // The header of 1024 bytes is cut off above. These 18 bytes are three int32 values (12) and
    // the title behind its length byte (6).
    EXPECT_EQ(body.substr(0, 18), I32(80428) + I32(4) + I32(12) + Str("title"));

    CZeSsFile g;
    ASSERT_NE(g.LoadFile(dir / "SS.zel"), 0);
    EXPECT_EQ(g.m_nVersion, 80428);
    EXPECT_EQ(g.m_nParam, 12);
    EXPECT_EQ(g.m_lessonData.View(), "DATA");
    ASSERT_EQ(g.GetSentenceCount(), 2);
    EXPECT_TRUE(g.HasContent());
    EXPECT_EQ(g.GetSentence(0)->GetItemCount(), 2);
    EXPECT_EQ(g.GetSentence(0)->GetChoices(2).GetAt(0), "will");
    EXPECT_EQ(g.GetSentence(1)->GetChoices(3).GetSize(), 0);
    // The lists are numbered 0 to 3, so 4 is past the end and must read as an empty list.
    EXPECT_EQ(g.GetSentence(1)->GetChoices(4).GetSize(), 0);
    EXPECT_EQ(g.GetSentence(0)->GetItem(3), "");
    EXPECT_EQ(g.SerializeBody(), f.SerializeBody());

    // Version 80427: no param and no title; the data block follows the two integers.
    CZeSsFile h;
    // A marker value: loading a version without this field must leave what the object held.
    h.m_nParam = 77;
    std::string old = BuildLessonHeader(3) + I32(80427) + I32(5) + I32(2) + "AB" + U16(0);
    ASSERT_NE(h.LoadFromBuffer(old.data(), old.size()), 0);
    EXPECT_EQ(h.m_nVersion, 80427);
    EXPECT_EQ(h.m_nSsValue, 5);
    EXPECT_EQ(h.m_nParam, 77);
    EXPECT_EQ(h.m_strTitle, "");
    EXPECT_EQ(h.m_lessonData.View(), "AB");
    EXPECT_FALSE(h.HasContent());
}

TEST(SsLesson, MoreThanFourItemsAreKeptButNotUsed) {
    CSsSentence s;
    for (int i = 0; i < 6; ++i) s.m_items.Add("item" + std::to_string(i));
    // Six items were added, but the count stops at 4 and index 4 reads as empty.
    EXPECT_EQ(s.GetItemCount(), 4);
    EXPECT_EQ(s.GetItem(3), "item3");
    EXPECT_EQ(s.GetItem(4), "");
}

TEST(SsResults, StartValues) {
    CZeSsUFile u;
    EXPECT_EQ(u.Study1, 0);
    EXPECT_EQ(u.Study2, 0);
    EXPECT_EQ(u.test, 0);
    EXPECT_EQ(u.Recording, 0);
    EXPECT_TRUE(u.m_recording.IsEmpty());
    u.m_nPIdx = 3;
    EXPECT_EQ(u.BuildIndexQuery(), "tIdx=0&sIdx=0&pIdx=3");
}
