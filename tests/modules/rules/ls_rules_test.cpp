// The Listening & Speaking rules that need no window.
#include "modules/ls/ls_rules.h"

#include "data/ls_records.h"
#include "layout/word_layout.h"
#include "text/cp949.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A topic whose sentences end at the given times (each starts where the last ended).
std::unique_ptr<CLsTopic> Topic(std::vector<int> ends, int questions = 0) {
    auto t = std::make_unique<CLsTopic>();
    int start = 0;
    for (int e : ends) {
        auto* s = new CLsSentence;
        s->m_strText = "s";
        s->m_nStartMs = start;
        s->m_nEndMs = e;
        start = e;
        t->m_sentences.Add(s);
    }
    for (int q = 0; q < questions; ++q) {
        auto* x = new CZeExam;
        x->m_nAnswer = 1;
        t->m_exams.Add(x);
    }
    return t;
}

TEST(LsRules, SentenceAtTakesTheFirstEndAtOrAfter) {
    auto t = Topic({1000, 2000, 3000});
    const struct {
        int ms, want;
    } cases[] = {{0, 0}, {999, 0}, {1000, 0}, {1001, 1}, {2500, 2}, {3000, 2}, {3001, -1}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SentenceAt(t.get(), c.ms), c.want) << c.ms;
    EXPECT_EQ(SentenceAt(nullptr, 0), -1);
    // Array order, not time order: an early end later in the list is not seen first.
    auto odd = Topic({3000, 1000});
    EXPECT_EQ(SentenceAt(odd.get(), 500), 0);
}

TEST(LsRules, SentenceModeRepeatsThenRestsAtTheStart) {
    auto t = Topic({1000, 2000, 3000});
    // Repeat 2, sentence 1 (1000..2000) of audio 3000 ms.
    LsStudyTick a = LsStudyTimerStep(t.get(), false, 1500, 3000, 1, 2, 0);
    EXPECT_FALSE(a.replay || a.stopAtStart || a.stopKeep);
    EXPECT_EQ(a.repeatDone, 0);
    LsStudyTick b = LsStudyTimerStep(t.get(), false, 2000, 3000, 1, 2, 0);
    EXPECT_TRUE(b.replay);
    EXPECT_EQ(b.repeatDone, 1);
    LsStudyTick c = LsStudyTimerStep(t.get(), false, 2040, 3000, 1, 2, 1);
    EXPECT_FALSE(c.replay);
    EXPECT_TRUE(c.stopAtStart);
    EXPECT_EQ(c.repeatDone, 0);
    // Repeat 1: one play.
    EXPECT_TRUE(LsStudyTimerStep(t.get(), false, 2000, 3000, 1, 1, 0).stopAtStart);
    // Endless: the count grows and the sentence keeps playing.
    for (int done = 0; done < 20; ++done) {
        LsStudyTick e = LsStudyTimerStep(t.get(), false, 2100, 3000, 1, kLsRepeatEndless, done);
        EXPECT_TRUE(e.replay) << done;
        EXPECT_EQ(e.repeatDone, done + 1);
    }
    // No sentence: stop at the next tick.
    EXPECT_TRUE(LsStudyTimerStep(t.get(), false, 100, 3000, -1, 2, 0).stopKeep);
    EXPECT_TRUE(LsStudyTimerStep(t.get(), false, 100, 3000, 7, 2, 0).stopKeep);
}

TEST(LsRules, SentenceTimedPastTheAudioEndsAtTheAudiosEnd) {
    auto t = Topic({1000, 9000});
    EXPECT_FALSE(SentenceEndReached(2900, 9000, 3000));
    EXPECT_TRUE(SentenceEndReached(3000, 9000, 3000));
    EXPECT_TRUE(SentenceEndReached(1000, 1000, 0));
    LsStudyTick r = LsStudyTimerStep(t.get(), false, 3000, 3000, 1, 2, 0);
    EXPECT_TRUE(r.replay);
    LsStudyTick s = LsStudyTimerStep(t.get(), false, 3000, 3000, 1, 2, 1);
    EXPECT_TRUE(s.stopAtStart);
}

TEST(LsRules, ContinuousModeFollowsTheEndsAndStopsAtTheLength) {
    auto t = Topic({1000, 2000, 3000});
    EXPECT_EQ(LsStudyTimerStep(t.get(), true, 500, 3500, 0, 5, 0).select, 0);
    EXPECT_EQ(LsStudyTimerStep(t.get(), true, 1100, 3500, 0, 5, 0).select, 1);
    LsStudyTick past = LsStudyTimerStep(t.get(), true, 3200, 3500, 2, 5, 0);
    EXPECT_EQ(past.select, -1);
    EXPECT_FALSE(past.stopKeep);
    LsStudyTick end = LsStudyTimerStep(t.get(), true, 3500, 3500, 2, 5, 0);
    EXPECT_TRUE(end.stopKeep);
    EXPECT_FALSE(end.replay || end.stopAtStart);
}

struct Lesson {
    CZeLsFile file;
    CZeLsUFile ufile;
    // Topics with the given question counts.
    explicit Lesson(std::vector<int> questions) {
        for (int q : questions)
            file.m_topics.Add(Topic({1000}, q).release());
        ufile.Reset(file.GetTopicCount());
    }
};

TEST(LsRules, TopicGatingTables) {
    // Study page buttons.
    const struct {
        int k, current;
        bool submitted, want;
    } study[] = {{2, 1, false, false}, {2, 1, true, true}, {0, 1, false, true},
                 {1, 1, true, false},  {4, 1, true, true}, {0, -1, false, false}};
    for (const auto& c : study)
        EXPECT_EQ(LsStudyTopicButtonAllowed(c.k, c.current, c.submitted), c.want)
            << c.k << " from " << c.current;

    // Test page: topic 2 needs its fill-out and topic 1's test (topic 1 has questions).
    Lesson l({3, 3, 0, 2});
    EXPECT_TRUE(LsTestTopicAllowed(0, &l.file, &l.ufile));
    EXPECT_FALSE(LsTestTopicAllowed(1, &l.file, &l.ufile)); // fill-out of topic 2 open
    l.ufile.SetStudy(1, 4);
    EXPECT_FALSE(LsTestTopicAllowed(1, &l.file, &l.ufile)); // topic 1's test open
    EXPECT_FALSE(LsRecTopicAllowed(1, &l.file, &l.ufile));
    l.ufile.SetTest(0, 3);
    EXPECT_TRUE(LsTestTopicAllowed(1, &l.file, &l.ufile));
    EXPECT_FALSE(LsRecTopicAllowed(1, &l.file, &l.ufile)); // its own test open
    l.ufile.SetTest(1, 2);
    EXPECT_TRUE(LsRecTopicAllowed(1, &l.file, &l.ufile));
    // Topic 4 after topic 3 without questions: topic 3's missing score does not block.
    l.ufile.SetStudy(3, 1);
    EXPECT_TRUE(LsTestTopicAllowed(3, &l.file, &l.ufile));
    EXPECT_FALSE(LsRecTopicAllowed(3, &l.file, &l.ufile));
    l.ufile.SetTest(3, 0);
    EXPECT_TRUE(LsRecTopicAllowed(3, &l.file, &l.ufile));
    // A topic past the lesson: no previous-test rule applies beyond the lesson.
    EXPECT_FALSE(LsTestTopicAllowed(6, &l.file, &l.ufile));
}

TEST(LsRules, TestStartTopic) {
    Lesson l({1, 1, 1});
    EXPECT_EQ(LsTestStartTopic(-1, &l.ufile), 0);
    EXPECT_EQ(LsTestStartTopic(2, &l.ufile), 0); // topic 2's test is open
    l.ufile.SetTest(1, 1);
    EXPECT_EQ(LsTestStartTopic(2, &l.ufile), 2);
    EXPECT_EQ(LsTestStartTopic(0, &l.ufile), 0);
}

TEST(LsRules, UnitCompleteCountsTheFirstFiveTopics) {
    Lesson two({1, 1});
    auto finish = [](CZeLsUFile& u, int t) {
        u.SetStudy(t, 0);
        u.SetTest(t, 0);
        u.SetRecorded(t, 1);
    };
    finish(two.ufile, 0);
    two.ufile.SetStudy(1, 2);
    two.ufile.SetTest(1, 1);
    EXPECT_FALSE(LsUnitComplete(&two.file, &two.ufile)); // topic 2 not recorded
    two.ufile.SetRecorded(1, -1);                        // the server's "not recorded"
    EXPECT_FALSE(LsUnitComplete(&two.file, &two.ufile));
    EXPECT_FALSE(LsTopicRecorded(&two.ufile, 1));
    two.ufile.SetRecorded(1, 1);
    EXPECT_TRUE(LsUnitComplete(&two.file, &two.ufile));

    Lesson six({1, 1, 1, 1, 1, 1});
    for (int t = 0; t < 5; ++t)
        finish(six.ufile, t);
    EXPECT_TRUE(LsUnitComplete(&six.file, &six.ufile)); // the sixth is not offered
    EXPECT_FALSE(LsUnitComplete(nullptr, &six.ufile));
}

TEST(LsRules, CleanAnswer) {
    const struct {
        std::string in, want;
    } cases[] = {{"  apple ", "apple"},
                 {"ap\x08ple", "apple"},
                 {"\tgreen tea\r\n", "green tea"},
                 {"a\x7F", "a"},
                 {"   ", ""},
                 {Utf8ToCp949(" 사과 "), Utf8ToCp949("사과")}};
    for (const auto& c : cases)
        EXPECT_EQ(LsCleanAnswer(c.in), c.want) << c.in;
}

TEST(LsRules, FillOutScore) {
    CZeBlankMgr blanks;
    const char* rows[][2] = {{"Apple", "apple"}, {"pear", "peach"}, {"tea", "tea"}};
    for (auto& r : rows) {
        auto* b = new CZeBlank;
        b->m_strLearner = r[0];
        b->m_strRight = r[1];
        blanks.Add(b);
    }
    LsFillOutScore s = LsScoreFillOut(blanks);
    EXPECT_TRUE(s.complete);
    EXPECT_EQ(s.right, 2);
    blanks[1]->m_strLearner.clear();
    EXPECT_FALSE(LsScoreFillOut(blanks).complete);
}

TEST(LsRules, OnlyTheFirstAnswerScores) {
    CLsTestState s;
    // Question 0 of 3, right choice 2: wrong (3) then right (2).
    EXPECT_EQ(LsAnswer(s, 0, 3, 3, 2), LsAnswerResult::Wrong);
    EXPECT_EQ(LsAnswer(s, 0, 3, 3, 2), LsAnswerResult::Ignored); // the same answer again
    EXPECT_EQ(LsAnswer(s, 0, 3, 4, 2), LsAnswerResult::Wrong);
    EXPECT_EQ(LsAnswer(s, 0, 3, 2, 2), LsAnswerResult::Right);
    EXPECT_EQ(LsAnswer(s, 0, 3, 1, 2), LsAnswerResult::Ignored); // already right
    EXPECT_EQ(s.m_nRight, 0);
    EXPECT_EQ(s.m_nWrong, 1);
    EXPECT_EQ(s.m_firstChoices[0], 3);
    // The last question right on the first try finishes.
    s.m_nSelected = -1;
    EXPECT_EQ(LsAnswer(s, 2, 3, 1, 1), LsAnswerResult::LastRight);
    EXPECT_EQ(s.m_nRight, 1);
    EXPECT_EQ(s.m_firstChoices[2], 1);
    EXPECT_EQ(LsAnswer(s, 2, 3, 2, 1), LsAnswerResult::Ignored);
    // No question.
    CLsTestState none;
    EXPECT_EQ(LsAnswer(none, 0, 0, 1, 1), LsAnswerResult::Ignored);
    EXPECT_EQ(LsAnswer(none, 30, 31, 1, 1), LsAnswerResult::Ignored);
    EXPECT_EQ(none.m_nRight + none.m_nWrong, 0);
}

TEST(LsRules, RecordingButtonTable) {
    using B = LsRecButtons;
    struct Case {
        const char* name;
        LsRecState s;
        B want;
    };
    LsRecState fresh{.topic = true, .valid = true, .autoPlay = true};
    LsRecState recording = fresh;
    recording.recording = true;
    LsRecState taken = fresh;
    taken.has = true;
    LsRecState all = taken;
    all.allRecorded = true;
    LsRecState done{.topic = true, .completed = true, .showText = true, .lessonShowsBlanks = true};
    const Case cases[] = {
        {"fresh", fresh, B{.read = true, .rec = true, .autoPlay = true, .autoHigh = true, .showText = true}},
        {"recording", recording,
         B{.rec = true, .recHigh = true, .autoPlay = true, .autoHigh = true, .showText = true}},
        {"one take", taken,
         B{.read = true,
           .rec = true,
           .next = true,
           .autoPlay = true,
           .autoHigh = true,
           .playback = true,
           .showText = true}},
        {"all taken", all,
         B{.read = true,
           .rec = true,
           .prev = true,
           .next = true,
           .autoPlay = true,
           .autoHigh = true,
           .playback = true,
           .showText = true,
           .complete = true}},
        {"completed", done, B{.playback = true, .showTextHigh = true}},
        {"no topic", LsRecState{}, B{.read = true}},
    };
    for (const auto& c : cases) {
        const B b = LsRecButtonStates(c.s);
        EXPECT_EQ(b.read, c.want.read) << c.name;
        EXPECT_EQ(b.rec, c.want.rec) << c.name;
        EXPECT_EQ(b.recHigh, c.want.recHigh) << c.name;
        EXPECT_EQ(b.prev, c.want.prev) << c.name;
        EXPECT_EQ(b.next, c.want.next) << c.name;
        EXPECT_EQ(b.autoPlay, c.want.autoPlay) << c.name;
        EXPECT_EQ(b.autoHigh, c.want.autoHigh) << c.name;
        EXPECT_EQ(b.playback, c.want.playback) << c.name;
        EXPECT_EQ(b.showText, c.want.showText) << c.name;
        EXPECT_EQ(b.showTextHigh, c.want.showTextHigh) << c.name;
        EXPECT_EQ(b.complete, c.want.complete) << c.name;
    }
}

} // namespace

TEST(LsPassage, SentencesAreJoinedWithOneSpaceWhereNoneIs) {
    const struct {
        std::vector<std::string> in;
        std::string out;
    } cases[] = {
        {{"The river was slow.", "The old bridge"}, "The river was slow. The old bridge"},
        {{"Ends with a space. ", "Next."}, "Ends with a space. Next."},
        {{"One.", " Starts with a space."}, "One. Starts with a space."},
        {{"Line.\r\n", "Next line."}, "Line.\r\nNext line."},
        {{"A.", "", "B."}, "A. B."},
        {{"Only."}, "Only."},
        {{}, ""},
        {{"\xC7\xD1\xB1\xDB.", "\xC7\xD1"}, "\xC7\xD1\xB1\xDB. \xC7\xD1"}, // Korean text, CP949
    };
    for (const auto& c : cases)
        EXPECT_EQ(LsJoinSentences(c.in), c.out);
}

TEST(LsPassage, WindowBesideTheMainWindowWhenThereIsRoomElseOverTheLowerRows) {
    const CZeRect mainWindow{100, 50, 1124, 818};
    // The lower choice rows of the page (the page at (251, 77) of the screen).
    const CZeRect lowerRows{275, 503, 1091, 719};
    const struct {
        CZeRect screen;
        CZeRect want;
    } cases[] = {
        // A wide screen: right of the main window, at its top.
        {{0, 0, 1920, 1080}, {1124, 50, 1624, 450}},
        // Just room enough.
        {{0, 0, 1624, 1080}, {1124, 50, 1624, 450}},
        // A screen shorter than the window's top plus its height keeps it on the screen.
        {{0, 0, 1920, 400}, {1124, 0, 1624, 400}},
        // One pixel short: over the lower rows, right-aligned with them.
        {{0, 0, 1623, 1080}, {591, 503, 1091, 903}},
        // A low screen cuts the window at the screen's bottom, never moves it up.
        {{0, 0, 1280, 800}, {591, 503, 1091, 800}},
        // The rows reach past a narrow screen: the window's right edge at the screen's.
        {{0, 0, 1000, 800}, {500, 503, 1000, 800}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LsPassageWindowPlace(c.screen, mainWindow, lowerRows, 500, 400), c.want)
            << c.screen.right << "x" << c.screen.bottom;
}

TEST(LsSaveMp3, TheNameOffered) {
    EXPECT_EQ(LsSaveMp3Name("C:\\lessons\\ls\\trip.mp3", "20080619", 2), "trip.mp3");
    EXPECT_EQ(LsSaveMp3Name("/srv/ls/trip.mp3", "20080619", 2), "trip.mp3");
    EXPECT_EQ(LsSaveMp3Name("trip.mp3", "20080619", 2), "trip.mp3");
    EXPECT_EQ(LsSaveMp3Name("", "20080619", 2), "20080619_LS_Topic2.mp3");
    EXPECT_EQ(LsSaveMp3Name("C:\\lessons\\", "20080619", 1), "20080619_LS_Topic1.mp3"); // a folder only
}
