// What each module's load step reads from the server's study_download answer.
#include "modules/study_answer_rules.h"
#include "modules/ls/ls_rules.h"
#include "modules/ss/ss_rules.h"
#include "modules/vs/vs_rules.h"
#include "modules/ws/ws_rules.h"

#include "data/ls_records.h"
#include "data/ss_records.h"
#include "data/vs_records.h"
#include "data/ws_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds answer strings, split at semicolons into key=value pairs by Parse, to the load rules and
// checks what lands in each module's holder. The VS and LS rules can reject an answer and report
// it through their result; SS and WS take missing keys as 0. After loading, the SS and WS tests
// also check which page opens and whether the first one is disabled. Tables give the lesson's own
// figures beside the answer, since several rules compare the two.
CArgParse Parse(const std::string& answer) {
    CArgParse p;
    p.Parse(answer, ';');
    return p;
}

} // namespace

TEST(StudyAnswer, LessonIndexesAreReadAndMissingOnesAreZero) {
    CZeVsUFile holder;
    // A value left from before, which the missing pIdx must overwrite with 0 rather than leave
    // alone.
    holder.m_nPIdx = 77;
    ReadStudyIndexes(Parse("tIdx=601;sIdx=9"), holder);
    EXPECT_EQ(holder.m_nTIdx, 601);
    EXPECT_EQ(holder.m_nSIdx, 9);
    EXPECT_EQ(holder.m_nPIdx, 0);
}

// For each test up to the lesson's count, a score of 0 or more needs an answer string with exactly
// one mark per word, or the whole load fails. A negative or missing score means not taken, and its
// answer is not looked at: answer1=1 passes for three words when test1=-1.
TEST(StudyAnswer, Vs) {
    struct Case {
        const char* name;
        std::string answer;
        int words, tests;
        // When set, nothing of the learner's record is read: flags become 0, scores -1, and even
        // an answer of the wrong length passes.
        bool noStudy;
        bool ok;
        int study, recording;
        std::vector<int> scores;             // tests 1..tests (-1 none)
        // In the answer only the byte 1 means right, so 1x0 gives 1, 0, 0. An empty list leaves
        // the marks unchecked for that row.
        std::vector<std::vector<int>> marks; // per test, per word
    };
    const Case cases[] = {
        {"fresh learner",
         "tIdx=1;study=0;recording=0",
         3,
         2,
         false,
         true,
         0,
         0,
         {-1, -1},
         {{0, 0, 0}, {0, 0, 0}}},
        {"both tests taken",
         "study=1;recording=1;test1=2;answer1=101;test2=3;answer2=111",
         3,
         2,
         false,
         true,
         1,
         1,
         {2, 3},
         {{1, 0, 1}, {1, 1, 1}}},
        {"a negative score is not taken",
         "test1=-1;answer1=1;test2=1;answer2=100",
         3,
         2,
         false,
         true,
         0,
         0,
         {-1, 1},
         {{0, 0, 0}, {1, 0, 0}}},
        {"an answer of the wrong length", "test1=2;answer1=11", 3, 2, false, false, 0, 0, {}, {}},
        {"a score without its answer", "test2=2", 3, 2, false, false, 0, 0, {}, {}},
        {"any byte but 1 is wrong", "test1=1;answer1=1x0", 3, 1, false, true, 0, 0, {1}, {{1, 0, 0}}},
        {"tests beyond the lesson's count are ignored",
         "test3=2;answer3=1",
         3,
         2,
         false,
         true,
         0,
         0,
         {-1, -1},
         {}},
        {"NoStudy clears the flags and skips the scores",
         "study=1;recording=1;test1=2;answer1=11",
         3,
         1,
         true,
         true,
         0,
         0,
         {-1},
         {{0, 0, 0}}},
        {"NoStudy does not look at a bad answer", "test1=2;answer1=1", 3, 1, true, true, 0, 0, {-1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZeVsUFile holder;
        // Where test 1 is not taken, as for the fresh learner, this 5 has to turn back into -1.
        holder.SetScore(1, 5); // from an earlier load: reset first
        EXPECT_EQ(ApplyVsStudyAnswer(Parse(c.answer), c.words, c.tests, c.noStudy, holder), c.ok);
        // A rejected answer promises nothing about the holder, so the remaining columns of such
        // rows are left empty.
        if (!c.ok) continue;
        EXPECT_EQ(holder.m_nWordCount, c.words);
        EXPECT_EQ(holder.m_bStudyDone, c.study);
        EXPECT_EQ(holder.m_bRecordingDone, c.recording);
        // Tests are numbered from 1 in the holder and words from 0, hence the + 1 on the test
        // only.
        for (size_t t = 0; t < c.scores.size(); ++t)
            EXPECT_EQ(holder.GetScore(static_cast<int>(t) + 1), c.scores[t]);
        for (size_t t = 0; t < c.marks.size(); ++t)
            for (size_t w = 0; w < c.marks[t].size(); ++w)
                EXPECT_EQ(holder.GetAnswer(static_cast<int>(t) + 1, static_cast<int>(w)), c.marks[t][w])
                    << t << "/" << w;
    }
}

// The 250 marks are matched against the lesson's full 250 words, so the answer is accepted; only
// the stored word count is cut to kMaxWords. The score stays 250, and the last slot the holder has
// is still filled.
TEST(StudyAnswer, VsWordCountIsCappedAtTheHolder) {
    CZeVsUFile holder;
    const std::string answer = "test1=250;answer1=" + std::string(250, '1');
    ASSERT_TRUE(ApplyVsStudyAnswer(Parse(answer), 250, 1, false, holder));
    EXPECT_EQ(holder.m_nWordCount, CZeVsUFile::kMaxWords);
    EXPECT_EQ(holder.GetScore(1), 250);
    EXPECT_EQ(holder.GetAnswer(1, CZeVsUFile::kMaxWords - 1), 1);
}

// The topic count must equal the lesson's, with or without NoStudy. Otherwise each topic also
// needs its study, test and recording keys, and one missing key rejects the whole answer.
TEST(StudyAnswer, Ls) {
    struct Case {
        const char* name;
        std::string answer;
        int topics;
        bool noStudy;
        bool ok;
        // blocks lists the studied topics, numbered from 1: study values 3 and -1 give {1}, while
        // 0 and 2 give {1, 2}, because a score of 0 counts as studied.
        std::vector<int> study, test, recorded, blocks;
    };
    const Case cases[] = {
        {"two topics, one studied",
         "topic=2;study1=3;test1=-1;recording1=0;study2=-1;test2=-1;recording2=0",
         2,
         false,
         true,
         {3, -1},
         {-1, -1},
         {0, 0},
         {1}},
        {"every topic studied",
         "topic=2;study1=0;test1=4;recording1=1;study2=2;test2=1;recording2=1",
         2,
         false,
         true,
         {0, 2},
         {4, 1},
         {1, 1},
         {1, 2}},
        {"the count differs from the lesson",
         "topic=3;study1=0;test1=0;recording1=0",
         2,
         false,
         false,
         {},
         {},
         {},
         {}},
        {"no count at all", "study1=0;test1=0;recording1=0", 1, false, false, {}, {}, {}, {}},
        {"a topic's key is missing",
         "topic=2;study1=0;test1=0;recording1=0;study2=0;test2=0",
         2,
         false,
         false,
         {},
         {},
         {},
         {}},
        {"NoStudy needs the count only", "topic=2", 2, true, true, {-1, -1}, {-1, -1}, {0, 0}, {}},
        {"NoStudy still checks the count", "topic=1", 2, true, false, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZeLsUFile holder;
        // Stale content that must be gone after loading, also when no topic qualifies and the list
        // ends up empty.
        std::vector<int> blocks = {99};
        EXPECT_EQ(ApplyLsStudyAnswer(Parse(c.answer), c.topics, c.noStudy, holder, blocks), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(blocks, c.blocks);
        for (size_t t = 0; t < c.study.size(); ++t) {
            EXPECT_EQ(holder.m_nStudy[t], c.study[t]) << t;
            EXPECT_EQ(holder.m_nTest[t], c.test[t]) << t;
            EXPECT_EQ(holder.m_bRecorded[t], c.recorded[t]) << t;
        }
    }
}

// Study1 decides about the first page: at 0 the page is disabled and a request for page 0 moves to
// 1, while a request for page 3 stands. NoStudy clears the other three flags but keeps Study1, so
// the lecture page stays open.
TEST(StudyAnswer, SsFlagsAndWhereSsOpens) {
    struct Case {
        const char* name;
        std::string answer;
        bool noStudy;
        int study1, study2, test, recording;
        int requested, start;
        bool firstDisabled;
    };
    const Case cases[] = {
        {"lecture and study done", "Study1=1;Study2=1;test=1;Recording=1", false, 1, 1, 1, 1, 0, 0, false},
        {"no lecture: the first page is off", "Study1=0;Study2=1", false, 0, 1, 0, 0, 0, 1, true},
        {"no lecture, a later page asked", "Study1=0", false, 0, 0, 0, 0, 3, 3, true},
        {"NoStudy keeps the lecture flag only", "Study1=1;Study2=1;test=1;Recording=1", true, 1, 0, 0, 0, 2,
         2, false},
        {"an empty answer", "", false, 0, 0, 0, 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZeSsUFile holder;
        ApplySsStudyAnswer(Parse(c.answer), c.noStudy, holder);
        EXPECT_EQ(holder.Study1, c.study1);
        EXPECT_EQ(holder.Study2, c.study2);
        EXPECT_EQ(holder.test, c.test);
        EXPECT_EQ(holder.Recording, c.recording);
        // Starts as the opposite of the expected value, so the rule has to write it in both cases;
        // leaving it untouched fails the row.
        bool firstDisabled = !c.firstDisabled;
        EXPECT_EQ(SsStartPage(holder, c.requested, firstDisabled), c.start);
        EXPECT_EQ(firstDisabled, c.firstDisabled);
    }
}

// The file number is Study2 + 1, so three drafts give 4. It is 0 only where Study1 is -1 and
// Study2 is 0. A missing Study1 reads as 0, the same as a check-up scored 0, so an empty answer
// gives 1.
TEST(StudyAnswer, WsResultFileAndFlags) {
    struct Case {
        const char* name;
        std::string answer;
        int resultNo;
        int study3, recording;
    };
    const Case cases[] = {
        {"nothing done yet", "Study1=-1;Study2=0;Study3=-1;Recording=0", 0, -1, 0},
        {"the check-up taken", "Study1=80;Study2=0", 1, 0, 0},
        {"a check-up scored 0 still counts", "Study1=0;Study2=0", 1, 0, 0},
        {"first draft sent", "Study1=80;Study2=1;Study3=-1", 2, -1, 0},
        {"third revision", "Study1=80;Study2=3;Study3=90;Recording=1", 4, 90, 1},
        {"a draft without the check-up", "Study1=-1;Study2=2", 3, 0, 0},
        {"missing keys read as 0", "", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is first read into a record of its own; the file number comes from that
        // record, and the holder is filled from it afterwards.
        const CWsStudyAnswer a = ReadWsStudyAnswer(Parse(c.answer));
        EXPECT_EQ(WsResultFileNo(a), c.resultNo);
        CZeWsUFile holder;
        ApplyWsStudyAnswer(a, holder);
        EXPECT_EQ(holder.Study1, a.m_nStudy1);
        EXPECT_EQ(holder.Study2, a.m_nStudy2);
        EXPECT_EQ(holder.Study3, c.study3);
        EXPECT_EQ(holder.Recording, c.recording);
    }
}

// A reviewer lands on page 2 whatever was requested. Others get the requested page, except that
// page 0 becomes 1 in a lesson without a check-up. The first page is disabled by the missing
// check-up alone, for reviewers too.
TEST(StudyAnswer, WhereWsOpens) {
    struct Case {
        int checkup;
        bool reviewer;
        int requested, start;
        bool firstDisabled;
    };
    const Case cases[] = {
        {1, false, 0, 0, false}, {0, false, 0, 1, true}, {0, false, 3, 3, true},
        {1, true, 0, 2, false},  {0, true, 0, 2, true},  {1, true, 3, 2, false},
    };
    for (const Case& c : cases) {
        CZeWsFile lesson;
        lesson.m_bCheckup = c.checkup;
        bool firstDisabled = !c.firstDisabled;
        EXPECT_EQ(WsStartPage(lesson, c.reviewer, c.requested, firstDisabled), c.start)
            << c.checkup << c.reviewer << c.requested;
        EXPECT_EQ(firstDisabled, c.firstDisabled);
    }
}
