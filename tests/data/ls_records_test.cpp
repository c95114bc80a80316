#include <gtest/gtest.h>

#include "data/ls_records.h"
#include "data/vs_records.h"
#include "test_util.h"

namespace {

std::unique_ptr<CLsTopic> Topic(int value, const std::string& audio) {
    auto t = std::make_unique<CLsTopic>();
    t->m_nTopicValue = value;
    t->m_strVocabulary = "vocab";
    t->m_nFontSize = 18;
    t->m_audio.SetText(audio);
    auto e = std::make_unique<CZeExam>();
    e->m_strQuestion = "Q?";
    e->m_strChoice = {"a", "b", "c", "d"};
    e->m_nAnswer = 3;
    t->m_exams.Add(std::move(e));
    auto s = std::make_unique<CLsSentence>();
    s->m_strText = "I <B>like</B> it.";
    s->m_nStartMs = 100;
    s->m_nEndMs = 2000;
    t->m_sentences.Add(std::move(s));
    return t;
}

std::string LoadBody(CZeLsFile& f, const std::string& body) {
    std::string file = BuildLessonHeader(2) + body;
    return f.LoadFromBuffer(file.data(), file.size()) ? "ok" : "failed";
}

}  // namespace

TEST(LsLesson, RoundTripOfTwoTopics) {
    CTempDir dir;
    CZeLsFile f;
    f.m_nShowBlanks = 1;
    f.m_strTitle = "Day 1";
    f.m_topics.Add(Topic(7, "MP3-1"));
    f.m_topics.Add(Topic(-1, "MP3-2"));
    ASSERT_EQ(f.Save(dir / "LS.zel"), 1);
    std::string body = ReadAll(dir / "LS.zel").substr(1024);
    // New form: flag + 100, version 1, title, then the topics.
    EXPECT_EQ(body.substr(0, 14), I32(101) + I32(1) + Str("Day 1"));
    // The second topic reuses the classes described in the first (CLsTopic is class 1,
    // CZeExam class 3, CLsSentence class 5).
    EXPECT_NE(body.find(U16(1) + U16(0x8003)), std::string::npos);
    EXPECT_NE(body.find(U16(1) + U16(0x8005)), std::string::npos);

    CZeLsFile g;
    ASSERT_NE(g.LoadFile(dir / "LS.zel"), 0);
    EXPECT_EQ(g.m_nShowBlanks, 1);
    EXPECT_EQ(g.m_nVersion, 1);
    EXPECT_EQ(g.m_strTitle, "Day 1");
    ASSERT_EQ(g.GetTopicCount(), 2);
    EXPECT_EQ(g.GetTopic(0)->m_nTopicValue, 7);
    EXPECT_EQ(g.GetTopic(0)->m_nFontSize, 18);
    EXPECT_EQ(g.GetTopic(1)->m_audio.View(), "MP3-2");
    EXPECT_EQ(g.GetTopic(1)->m_exams[0]->m_nAnswer, 3);
    EXPECT_EQ(g.GetTopic(1)->m_sentences[0]->m_nEndMs, 2000);
    EXPECT_EQ(g.GetTopic(2), nullptr);
    EXPECT_EQ(g.SerializeBody(), f.SerializeBody());
    EXPECT_EQ(g.HasContent(), 0);  // LS keeps the base answer

    CZeVsFile vs;
    EXPECT_EQ(vs.LoadFile(dir / "LS.zel"), 0);
}

TEST(LsLesson, NewAndOldForms) {
    CZeLsFile f;
    // 100: flag 0, new form with version 0 and a title; topics then read without font size.
    ASSERT_EQ(LoadBody(f, I32(100) + I32(0) + Str("t") + U16(0)), "ok");
    EXPECT_EQ(f.m_nShowBlanks, 0);
    EXPECT_EQ(f.m_strTitle, "t");

    // 1: flag 1, old form. The topic is read without its font size (14 is used) and the
    // integer after the vocabulary is the size of the first data block.
    std::string topic = I32(5) + Str("v") + I32(3) + "MP3" + I32(0) + I32(0) + U16(0) + U16(0);
    ASSERT_EQ(LoadBody(f, I32(1) + U16(1) + NewClass("CLsTopic") + topic), "ok");
    EXPECT_EQ(f.m_nShowBlanks, 1);
    EXPECT_EQ(f.m_nVersion, 0);
    EXPECT_EQ(f.m_strTitle, "");
    ASSERT_EQ(f.GetTopicCount(), 1);
    EXPECT_EQ(f.GetTopic(0)->m_nFontSize, 14);
    EXPECT_EQ(f.GetTopic(0)->m_mp3.View(), "MP3");

    // The same topic bytes under version 1: the 3 is the font size and the rest no longer fits.
    EXPECT_EQ(LoadBody(f, I32(100) + I32(1) + Str("") + U16(1) + NewClass("CLsTopic") + topic), "failed");
    EXPECT_EQ(f.GetTopicCount(), 0);
    // The registry holds CZeLsFile with schema 2.
    EXPECT_EQ(FindRegisteredClass("CZeLsFile")->m_wSchema, 2);
}

TEST(LsLesson, SaveLoadsReferencedBlocksFirst) {
    CTempDir dir;
    WriteAll(dir / "pic.png", "PNG!");
    CZeLsFile f;
    f.m_topics.Add(Topic(1, ""));
    f.GetTopic(0)->m_picture.m_strPath = (dir / "pic.png").string();
    ASSERT_EQ(f.Save(dir / "LS.zel"), 1);
    EXPECT_EQ(f.GetTopic(0)->m_picture.View(), "PNG!");
    CZeLsFile g;
    ASSERT_NE(g.LoadFile(dir / "LS.zel"), 0);
    EXPECT_EQ(g.GetTopic(0)->m_picture.View(), "PNG!");

    f.GetTopic(0)->m_audio.m_strPath = (dir / "missing.mp3").string();
    EXPECT_EQ(f.Save(dir / "LS2.zel"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "LS2.zel"));
    EXPECT_FALSE(std::filesystem::exists(dir / "LS2.zel.tmp"));
}

TEST(LsResults, AnswerBlock) {
    CZeLsUFile u;
    u.Reset(3);
    u.SetAnswers(1, {"a", "", "c"});
    CZeDataFile block;
    ASSERT_EQ(u.BuildAnswerBlock(1, block), 1);
    EXPECT_EQ(block.View(), Bytes({0x61, 0x08, 0x08, 0x63}));

    CZeLsUFile v;
    v.ReadAnswerBlock(2, block);
    ASSERT_EQ(v.GetAnswerCount(2), 3);
    EXPECT_EQ(v.GetAnswer(2, 0), "a");
    EXPECT_EQ(v.GetAnswer(2, 1), "");
    EXPECT_EQ(v.GetAnswer(2, 2), "c");
    EXPECT_EQ(&v.GetAnswer(2, 3), &v.m_strEmpty);
    EXPECT_EQ(&v.GetAnswer(5, 0), &v.m_strEmpty);

    struct Case {
        std::string bytes;
        int count;
    };
    std::string many;
    for (int i = 0; i < 1025; ++i) many += "x\x08";
    std::string exactly;
    for (int i = 0; i < 1024; ++i) exactly += "x\x08";
    const Case cases[] = {
        {"a\x08", 1}, {"\x08", 1}, {"", 0}, {"\x08\x08" "b", 3}, {many, 0}, {exactly, 1024},
    };
    for (const Case& c : cases) {
        block.SetText(c.bytes);
        v.ReadAnswerBlock(0, block);
        EXPECT_EQ(v.GetAnswerCount(0), c.count) << c.bytes.size();
    }
    // An empty topic builds an empty block.
    EXPECT_EQ(v.BuildAnswerBlock(4, block), 1);
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(v.BuildAnswerBlock(5, block), 0);
}

TEST(LsResults, ResetAndLimits) {
    CZeLsUFile u;
    u.m_nTIdx = 9;
    u.SetStudy(4, 3);
    u.SetTest(0, 2);
    u.SetFirstChoice(4, 29, 4);
    u.SetRecorded(2, 1);
    u.GetRecording(2)->SetText("rec");
    u.SetAnswers(3, {"x"});
    u.Reset(4);
    EXPECT_EQ(u.m_nTopicCount, 4);
    EXPECT_EQ(u.m_nTIdx, 9);
    EXPECT_EQ(u.GetStudy(4), -1);
    EXPECT_EQ(u.GetTest(0), -1);
    EXPECT_EQ(u.GetFirstChoice(4, 29), -1);
    EXPECT_EQ(u.GetRecorded(2), 0);
    ASSERT_NE(u.GetRecording(2), nullptr);
    EXPECT_TRUE(u.GetRecording(2)->IsEmpty());
    EXPECT_EQ(u.m_recordings.GetSize(), 5);
    EXPECT_EQ(u.GetAnswerCount(3), 0);

    // Outside five topics and thirty questions nothing is kept.
    u.SetStudy(5, 1);
    u.SetFirstChoice(0, 30, 1);
    u.SetFirstChoice(-1, 0, 1);
    EXPECT_EQ(u.GetStudy(5), -1);
    EXPECT_EQ(u.GetFirstChoice(0, 30), -1);
    EXPECT_EQ(u.GetRecording(5), nullptr);
    EXPECT_EQ(u.GetRecording(-1), nullptr);
}

TEST(LsLesson, AnOldFormFlagOutsideTheNewFormRangeIsWrittenReadably) {
    // An old-form file may hold a negative flag; writing it as flag + 100 would turn the
    // file into the old form again (and its topics would lose their font size).
    CZeLsFile f;
    ASSERT_EQ(LoadBody(f, I32(-7) + U16(0)), "ok");
    EXPECT_EQ(f.m_nShowBlanks, -7);
    f.m_topics.Add(Topic(1, "A"));
    std::string body = f.SerializeBody();
    EXPECT_EQ(body.substr(0, 4), I32(100));
    CZeLsFile g;
    ASSERT_EQ(LoadBody(g, body), "ok");
    EXPECT_EQ(g.m_nShowBlanks, 0);
    EXPECT_EQ(g.GetTopic(0)->m_nFontSize, 18);
}
