// The VS study page: stepping through the words with repetitions, groups and pauses on a
// test clock, the setting arrows, blink mode and its known marks, speaking through the real
// text-to-speech server, and screenshots of the display states.
#include "settings/config.h"
#include "modules/vs/vs_sheet.h"
#include "modules/vs/vs_study_page.h"
#include "resources/contrast.h"
#include "resources/skin_bitmaps.h"
#include "test_main_window.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "text/tick_count.h"
#include "tts_test_support.h"
#include "ui/bitmap_slider.h"
#include "ui/dialog.h"
#include "ui/image_button.h"
#include "ui/twinkle_setup_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QRadioButton>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {

namespace fs = std::filesystem;

// One step of playback as Run sees it: the word on show and the milliseconds until the next step
// is due.
struct Step {
    int word;
    TickMs wait; // deadline minus the time of the step
    // Lets whole step lists be compared in one expectation; the stream operator below makes a
    // mismatch readable.
    bool operator==(const Step& o) const { return word == o.word && wait == o.wait; }
};
std::ostream& operator<<(std::ostream& os, const Step& s) { return os << "{" << s.word << ", " << s.wait << "}"; }

// Fixture that drives the study page by hand: commands stand in for button clicks, m_clock for
// time, and direct OnTimer calls for the timers, so no test waits in real time for a pause. Speech
// points at an unused port, so a synthesis request fails unless a derived fixture sets another
// server.
class VsStudyTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldHandler = SetMessageBoxHandler([this](const std::string& text, unsigned) {
            m_messages.push_back(text);
            // Runs the test's own code while the box counts as open, which is how a test can fire
            // timers behind a message box.
            if (m_inBox) m_inBox();
            return IDOK;
        });
        // The process id keeps test programs running side by side out of each other's folder.
        m_iniDir = fs::temp_directory_path() / StrFormat("vs-study-test-%d", static_cast<int>(getpid()));
        fs::create_directories(m_iniDir);
        m_main = std::make_unique<CTestMainWindow>();
        m_sheet = std::make_unique<CVsSheet>(*m_main);
        // Points the settings at the temporary folder, so that values stored by the blink dialog
        // end up there and vanish with it.
        m_main->m_config.SetFiles(m_iniDir / "program.ini", m_iniDir / "user.ini");
        // Three seconds for the first phase, two for the second and four passes; the event times
        // expected in the blink tests follow from these numbers.
        m_main->m_config.m_nFirstTwinkleTime = 3;
        m_main->m_config.m_nSecondTwinkleTime = 2;
        m_main->m_config.m_nTwinkleRepeatCount = 4;
        m_main->m_config.m_nMoveTime = 2000;
        m_main->m_tts.SetServer("127.0.0.1", ttstest::UnusedPort());
        m_main->m_tts.SetTimeouts(2000, 5000);
        m_main->m_player.SetWorkFolder(m_iniDir);
    }
    // The sheet goes before the window it refers to, and the folder goes last, when the window's
    // player and settings no longer use it. The error code overload keeps a failed removal from
    // throwing.
    void TearDown() override {
        m_sheet.reset();
        m_main.reset();
        SetModalDialogHook(nullptr);
        SetMessageBoxHandler(m_oldHandler);
        std::error_code ec;
        fs::remove_all(m_iniDir, ec);
    }
    // n words, then the sheet created and loaded and the page shown.
    void Open(int n, bool withTests = true) {
        // Every field of every word has its own text, so a wrong field or a wrong word shows up in
        // a comparison or a screenshot.
        for (int i = 0; i < n; ++i) {
            auto* w = new CVcWord;
            w->SetField(1, StrFormat("word%d", i));
            w->SetField(2, StrFormat("This is the example sentence number %d.", i));
            w->SetField(3, Utf8ToCp949("사과") + StrFormat(" %d", i));
            w->SetField(4, StrFormat("question %d", i));
            w->SetField(5, StrFormat("extra %d", i));
            m_sheet->m_vsFile.m_words.Add(w);
        }
        m_sheet->m_vsFile.m_crField = {0xFFFFFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF00FF};
        // Two tests without a score, the state in which the page keeps the learner from the
        // recording page.
        if (withTests) {
            m_sheet->m_vsFile.m_nTestCount = 2;
            m_sheet->m_vsUFile.m_nScore.fill(-1);
        }
        // The pages are created before Load, and the words are already in place, so the page finds
        // them when it is activated.
        ASSERT_EQ(m_sheet->CreatePages(&m_main->m_widget, QRect(151, 27, 864, 732)), 1);
        ASSERT_EQ(m_sheet->Load(), 1);
        m_page = static_cast<CVsStudyPage*>(m_sheet->GetPage(0));
        // Activation starts the page's timers. Without it the page would be created but not
        // running.
        m_page->ActivatePage(1);
    }
    // Plays from the current word with speech off and returns every step taken until
    // playback ends or maxSteps steps have run: the timer polled each 500 ms.
    std::vector<Step> Run(int maxSteps = 100) {
        std::vector<Step> steps;
        m_page->SendCommand(CVsStudyPage::IDC_PLAY);
        // Play itself shows the first word, so that step is noted before the clock moves.
        steps.push_back({m_page->m_nCurWord, m_page->m_dwDeadline - m_clock.Now()});
        // Two limits end the loop: maxSteps for playback without an end, and the guard for
        // playback that stops stepping without stopping to play.
        for (int guard = 0; guard < 100000 && m_page->m_bPlaying && static_cast<int>(steps.size()) < maxSteps; ++guard) {
            m_clock.Advance(500);
            // Taken before OnTimer, which replaces the deadline. A deadline of 0 means none is
            // set, so it must not count as reached.
            const bool due = m_page->m_dwDeadline != 0 && m_clock.Now() >= m_page->m_dwDeadline;
            m_page->OnTimer(CVsStudyPage::kTimerDeadline);
            // The tick that ends playback is due as well but shows no new step, so it is left out.
            if (due && m_page->m_bPlaying) steps.push_back({m_page->m_nCurWord, m_page->m_dwDeadline - m_clock.Now()});
        }
        return steps;
    }
    // Drops the waits, for tests that care only about the order of the words.
    static std::vector<int> Words(const std::vector<Step>& steps) {
        std::vector<int> w;
        for (const Step& s : steps) w.push_back(s.word);
        return w;
    }
    // The command is a toggle, so it is sent only when speech is on. Without speech the wait after
    // a step is the pause alone.
    void SpeechOff() {
        if (m_page->m_bSpeak) m_page->SendCommand(CVsStudyPage::IDC_TTS);
        ASSERT_EQ(m_page->m_bSpeak, 0);
    }
    // Sets a setting through its selector and the arrows.
    void Set(int selector, int target, int* member) {
        m_page->SendCommand(selector);
        // One arrow command moves the value by one notch. The limit of 50 makes an unreachable
        // target fail below instead of looping for ever; the longest way, speed 50 to 400 in tens,
        // takes 35.
        for (int i = 0; i < 50 && *member != target; ++i)
            m_page->SendCommand(*member < target ? CVsStudyPage::IDC_UP : CVsStudyPage::IDC_DOWN);
        ASSERT_EQ(*member, target);
    }
    // The blink dialog answers OK with the given order.
    void AnswerBlinkDialog(bool englishFirst) {
        // The hook answers in place of the learner and must be installed before the blink command,
        // which opens the dialog.
        SetModalDialogHook([englishFirst](QDialog& d) {
            // The cast to a reference throws if some other dialog turns up, so the wrong dialog
            // cannot be answered by accident.
            auto& dlg = dynamic_cast<CTwinkleSetupDlg&>(d);
            EXPECT_TRUE(dlg.EnglishFirstButton()->isChecked()); // preselected every time
            (englishFirst ? dlg.EnglishFirstButton() : dlg.KoreanFirstButton())->setChecked(true);
            // Goes through the dialog's own accept, so the effects of OK take place as well as the
            // returned code.
            dlg.accept();
            return static_cast<int>(QDialog::Accepted);
        });
    }
    // A button that does not exist counts as not highlighted, and likewise as not enabled below.
    bool Highlighted(int id) { return m_page->Button(id) && m_page->Button(id)->GetHighlight(); }
    bool Enabled(int id) { return m_page->Button(id) && m_page->Button(id)->isEnabled(); }
    // Saves a picture for viewing by eye. Only an empty grab fails; the contents are not compared.
    void Shot(const char* path) {
        QImage image = m_page->grab().toImage();
        ASSERT_FALSE(image.isNull());
        image.save(path);
    }

    // The time the page's deadlines are measured against. Being the first member, it outlives the
    // sheet and the page.
    CTestClock m_clock;
    MessageBoxHandler m_oldHandler;
    // Empty by default; when set, it is called inside every message box.
    std::function<void()> m_inBox;
    std::vector<std::string> m_messages;
    fs::path m_iniDir;
    std::unique_ptr<CTestMainWindow> m_main;
    std::unique_ptr<CVsSheet> m_sheet;
    // Borrowed from m_sheet and set by Open. After m_sheet is replaced it is stale until Open runs
    // again.
    CVsStudyPage* m_page = nullptr;
};

// The starting values matter to the other tests: three repetitions, one second within a word and
// none between words give the waits of 1000, 1000 and 0 expected later.
TEST_F(VsStudyTest, DefaultsAndActivation) {
    Open(5);
    EXPECT_EQ(m_page->GetTemplateId(), 131);
    EXPECT_EQ(m_page->m_nCurWord, 0);
    EXPECT_EQ(m_page->m_nSpeed, 100);
    EXPECT_EQ(m_page->m_nRepeat, 3);
    EXPECT_EQ(m_page->m_nGapWithin, 1);
    EXPECT_EQ(m_page->m_nGapBetween, 0);
    EXPECT_EQ(m_page->m_nGroup, 1);
    EXPECT_TRUE(m_page->IsTimerSet(CVsStudyPage::kTimerDeadline));
    EXPECT_EQ(m_page->TimerPeriod(CVsStudyPage::kTimerDeadline), 500);
    EXPECT_EQ(m_page->TimerPeriod(CVsStudyPage::kTimerMove), 2000);
    EXPECT_TRUE(Highlighted(CVsStudyPage::IDC_AUTO));
    EXPECT_TRUE(Highlighted(CVsStudyPage::IDC_TTS));
    // Speed is the setting the arrows act on until another selector is pressed.
    EXPECT_TRUE(Highlighted(CVsStudyPage::IDC_SPEED));
    EXPECT_EQ(m_page->m_nMainField, 1);
    // Before a layout is chosen, field 1 is the main text and the other four fields accompany it.
    EXPECT_EQ(m_page->m_extraFields, (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(VsStudyTest, RepetitionsThreeWithPausesZeroAndOne) {
    Open(3);
    SpeechOff();
    auto steps = Run();
    std::vector<Step> expected;
    for (int w = 0; w < 3; ++w) {
        expected.push_back({w, 1000});
        expected.push_back({w, 1000});
        // After the third repetition the pause between words applies, which is 0 by default, so
        // the next word is due at the next poll.
        expected.push_back({w, 0});
    }
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(m_page->m_bPlaying, 0);
    EXPECT_EQ(m_page->m_nCurWord, 2); // the last word stays shown
    EXPECT_FALSE(Highlighted(CVsStudyPage::IDC_PLAY));
}

// The highest repeat setting, 6, means no limit. Run therefore ends at its 40 steps with playback
// still on, and the page has to be paused by command.
TEST_F(VsStudyTest, EndlessRepetitionRepeatsTheFirstWordUntilStopped) {
    Open(3);
    SpeechOff();
    Set(CVsStudyPage::IDC_REPEAT, 6, &m_page->m_nRepeat);
    auto steps = Run(40);
    ASSERT_EQ(steps.size(), 40u);
    for (const Step& s : steps) EXPECT_EQ(s, (Step{0, 1000}));
    EXPECT_EQ(m_page->m_bPlaying, 1);
    m_page->SendCommand(CVsStudyPage::IDC_PAUSE);
    EXPECT_EQ(m_page->m_bPlaying, 0);
    EXPECT_EQ(m_page->m_dwDeadline, 0);
    // Moves to word 1 first, so that the return to word 0 on Stop can be seen.
    m_page->SendCommand(CVsStudyPage::IDC_NEXT);
    m_page->SendCommand(CVsStudyPage::IDC_STOP);
    EXPECT_EQ(m_page->m_nCurWord, 0);
    EXPECT_EQ(m_page->m_nRepeatDone, 0);
}

// Eight words in groups of three give 0-2, 3-5 and a short last group of 6 and 7. Each group is
// played through twice before the next begins, 16 steps in all.
TEST_F(VsStudyTest, GroupsOfThreeRepeatedTwice) {
    Open(8);
    SpeechOff();
    Set(CVsStudyPage::IDC_REPEAT, 2, &m_page->m_nRepeat);
    Set(CVsStudyPage::IDC_GROUP, 3, &m_page->m_nGroup);
    Set(CVsStudyPage::IDC_GAP_BETWEEN, 2, &m_page->m_nGapBetween);
    auto steps = Run();
    EXPECT_EQ(Words(steps), (std::vector<int>{0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 6, 7}));
    // With groups every step waits the pause between words.
    for (const Step& s : steps) EXPECT_EQ(s.wait, 2000);
    EXPECT_EQ(m_page->m_bPlaying, 0);
    EXPECT_EQ(m_page->m_nCurWord, 7);
}

// With a single repetition a group has nothing to repeat, so the words simply follow one another.
TEST_F(VsStudyTest, GroupIsIgnoredWithoutRepetitions) {
    Open(5);
    SpeechOff();
    Set(CVsStudyPage::IDC_REPEAT, 1, &m_page->m_nRepeat);
    Set(CVsStudyPage::IDC_GROUP, 3, &m_page->m_nGroup);
    auto steps = Run();
    EXPECT_EQ(Words(steps), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(VsStudyTest, AutoOffPausesAfterTheRepetitions) {
    // Every case starts at word 1. Two repetitions without a group give 1, 1; with a group of two
    // they give 1, 2, 1, 2 and stop on word 2; a single repetition stops after one step.
    struct Case { int repeat, group; std::vector<int> words; int last; };
    for (const Case& c : {Case{2, 1, {1, 1}, 1}, Case{2, 2, {1, 2, 1, 2}, 2}, Case{1, 1, {1}, 1}}) {
        SCOPED_TRACE(c.group);
        // Each case gets a new window and sheet, because the settings and the word list of the
        // case before would carry over. The sheet goes first, as in TearDown.
        m_sheet.reset();
        m_main.reset();
        m_main = std::make_unique<CTestMainWindow>();
        m_sheet = std::make_unique<CVsSheet>(*m_main);
        // The new window has settings of its own, which must be pointed at the temporary folder
        // again.
        m_main->m_config.SetFiles(m_iniDir / "program.ini", m_iniDir / "user.ini");
        Open(6);
        SpeechOff();
        m_page->SendCommand(CVsStudyPage::IDC_AUTO);
        ASSERT_EQ(m_page->m_bAuto, 0);
        Set(CVsStudyPage::IDC_REPEAT, c.repeat, &m_page->m_nRepeat);
        Set(CVsStudyPage::IDC_GROUP, c.group, &m_page->m_nGroup);
        m_page->SendCommand(CVsStudyPage::IDC_NEXT); // allowed: Auto is off
        auto steps = Run();
        EXPECT_EQ(Words(steps), c.words);
        EXPECT_EQ(m_page->m_bPlaying, 0);
        EXPECT_EQ(m_page->m_nCurWord, c.last); // paused where the repetitions ended
        EXPECT_EQ(m_page->m_dwDeadline, 0);
    }
}

TEST_F(VsStudyTest, FollowReadingDoublesTheAudioInTheWait) {
    Open(3);
    Set(CVsStudyPage::IDC_REPEAT, 1, &m_page->m_nRepeat);
    const TickMs now = m_clock.Now();
    // One repetition means the pause between words applies, and that is 0, so the wait is just the
    // 1200 ms of audio.
    EXPECT_EQ(m_page->ComputeDeadline(1200), now + 1200);
    m_page->SendCommand(CVsStudyPage::IDC_FOLLOW);
    EXPECT_TRUE(Highlighted(CVsStudyPage::IDC_FOLLOW));
    EXPECT_EQ(m_page->ComputeDeadline(1200), now + 2400);
    // Pauses add whole seconds: within a word while a repetition follows, between words else.
    Set(CVsStudyPage::IDC_REPEAT, 3, &m_page->m_nRepeat);
    Set(CVsStudyPage::IDC_GAP_WITHIN, 4, &m_page->m_nGapWithin);
    Set(CVsStudyPage::IDC_GAP_BETWEEN, 2, &m_page->m_nGapBetween);
    // No repetition is done yet, so another follows and the pause within a word counts: 2 x 1000
    // ms of audio plus 4 seconds.
    EXPECT_EQ(m_page->ComputeDeadline(1000), now + 4000 + 2000);
    m_page->m_nRepeatDone = 2;
    // With two of three repetitions done, the one under way is the last. The pause between words
    // replaces the one within: 2 x 1000 ms plus 2 seconds.
    EXPECT_EQ(m_page->ComputeDeadline(1000), now + 2000 + 2000);
}

TEST_F(VsStudyTest, ArrowsStopAtTheLimitsAndTheValueBoxSaysSo) {
    Open(2);
    struct Case { int selector; int* member; int low, high; const char* lowText; const char* highText; };
    // The table holds pointers to the page's own settings, so it can only be built after Open has
    // created the page. The lowest and highest repeat values and the lowest group value show words
    // in place of a number.
    const Case cases[] = {
        {CVsStudyPage::IDC_SPEED, &m_page->m_nSpeed, 50, 400, "50", "400"},
        {CVsStudyPage::IDC_GAP_BETWEEN, &m_page->m_nGapBetween, 0, 10, "0 초", "10 초"},
        {CVsStudyPage::IDC_GAP_WITHIN, &m_page->m_nGapWithin, 0, 10, "0 초", "10 초"},
        {CVsStudyPage::IDC_REPEAT, &m_page->m_nRepeat, 1, 6, "반복안함", "무한반복"},
        {CVsStudyPage::IDC_GROUP, &m_page->m_nGroup, 1, 5, "그룹없음", "5 그룹"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        Set(c.selector, c.low, c.member);
        EXPECT_TRUE(Highlighted(c.selector));
        // The arrows serve one setting at a time, so choosing a selector must take the highlight
        // from the other four.
        for (const Case& other : cases) {
            if (other.selector != c.selector) {
                EXPECT_FALSE(Highlighted(other.selector));
            }
        }
        // At the limit an arrow leaves the value alone; it does not wrap round to the other end.
        m_page->SendCommand(CVsStudyPage::IDC_DOWN);
        EXPECT_EQ(*c.member, c.low);
        EXPECT_EQ(m_page->SettingValueText(), Utf8ToCp949(c.lowText));
        Set(c.selector, c.high, c.member);
        m_page->SendCommand(CVsStudyPage::IDC_UP);
        EXPECT_EQ(*c.member, c.high);
        EXPECT_EQ(m_page->SettingValueText(), Utf8ToCp949(c.highText));
    }
    Set(CVsStudyPage::IDC_SPEED, 110, &m_page->m_nSpeed);
    m_page->SendCommand(CVsStudyPage::IDC_UP);
    // Speed moves in tens, while the other settings move by one.
    EXPECT_EQ(m_page->m_nSpeed, 120);
    Set(CVsStudyPage::IDC_REPEAT, 3, &m_page->m_nRepeat);
    EXPECT_EQ(m_page->SettingValueText(), Utf8ToCp949("3 회"));
}

// Next and Previous stop at the first and last word without wrapping round.
TEST_F(VsStudyTest, NextAndPreviousAtTheEndsAndWhileAutoPlaying) {
    Open(3);
    m_page->SendCommand(CVsStudyPage::IDC_PREV);
    EXPECT_EQ(m_page->m_nCurWord, 0);
    m_page->SendCommand(CVsStudyPage::IDC_NEXT);
    m_page->SendCommand(CVsStudyPage::IDC_NEXT);
    EXPECT_EQ(m_page->m_nCurWord, 2);
    m_page->SendCommand(CVsStudyPage::IDC_NEXT);
    EXPECT_EQ(m_page->m_nCurWord, 2);
    m_page->SendCommand(CVsStudyPage::IDC_PREV);
    EXPECT_EQ(m_page->m_nCurWord, 1);
    SpeechOff();
    m_page->SendCommand(CVsStudyPage::IDC_PLAY);
    EXPECT_TRUE(Highlighted(CVsStudyPage::IDC_PLAY));
    m_page->SendCommand(CVsStudyPage::IDC_NEXT);
    m_page->SendCommand(CVsStudyPage::IDC_PREV);
    EXPECT_EQ(m_page->m_nCurWord, 1);
    m_page->SendCommand(CVsStudyPage::IDC_DICT);
    ASSERT_EQ(m_main->m_dictionaryWords.size(), 1u);
    // The dictionary is asked for the English text in field 1 of the current word.
    EXPECT_EQ(m_main->m_dictionaryWords[0], "word1");
}

// An empty list is shown as current word -1. Each command has to cope with that index: nothing is
// played, looked up or sent for speech.
TEST_F(VsStudyTest, NoWordsMeansNothingToShowOrStep) {
    Open(0);
    EXPECT_EQ(m_page->m_nCurWord, -1);
    for (int id : {CVsStudyPage::IDC_NEXT, CVsStudyPage::IDC_PREV, CVsStudyPage::IDC_DICT, CVsStudyPage::IDC_PLAY})
        m_page->SendCommand(id);
    EXPECT_EQ(m_page->m_nCurWord, -1);
    EXPECT_EQ(m_page->m_bPlaying, 0);
    EXPECT_TRUE(m_main->m_dictionaryWords.empty());
    EXPECT_EQ(m_page->m_nSynthesisCount, 0);
    Shot("/tmp/vs_study_empty.png");
}

TEST_F(VsStudyTest, LeavingThePagePausesAndComingBackFiresNoStaleDeadline) {
    Open(4);
    SpeechOff();
    m_page->SendCommand(CVsStudyPage::IDC_NEXT);
    m_page->SendCommand(CVsStudyPage::IDC_PLAY);
    ASSERT_NE(m_page->m_dwDeadline, 0);
    // Leaving the page pauses playback, clears the deadline and stops the timer. If the old
    // deadline survived, the first tick after coming back would step at once.
    m_page->ActivatePage(0);
    EXPECT_EQ(m_page->m_bPlaying, 0);
    EXPECT_EQ(m_page->m_dwDeadline, 0);
    EXPECT_FALSE(Highlighted(CVsStudyPage::IDC_PLAY));
    EXPECT_FALSE(m_page->IsTimerSet(CVsStudyPage::kTimerDeadline));
    // Ten seconds are far past the deadline that was pending when the page was left.
    m_clock.Advance(10000);
    m_page->ActivatePage(1);
    // The learner left on word 1 and comes back to the first word.
    EXPECT_EQ(m_page->m_nCurWord, 0);
    // Five seconds of ticks, enough for several steps if playback were still on.
    for (int i = 0; i < 10; ++i) {
        m_clock.Advance(500);
        m_page->OnTimer(CVsStudyPage::kTimerDeadline);
    }
    EXPECT_EQ(m_page->m_nCurWord, 0);
    EXPECT_EQ(m_page->m_nRepeatDone, 0);
}

// Only the move to page 2 of module 1 is held back, and only while a test has no score. A score of
// -1 means none, and 0 is a valid one, so {5, -1} is refused and {5, 0} is allowed. The refusal
// itself shows no message.
TEST_F(VsStudyTest, QueryStopKeepsTheLearnerFromRecordingUntilEveryTestHasAScore) {
    Open(3);
    struct Case { int module, page, score1, score2, expected; };
    for (const Case& c : {Case{1, 2, -1, -1, 0}, Case{1, 2, 5, -1, 0}, Case{1, 2, 5, 0, 1}, Case{1, 1, -1, -1, 1},
                          Case{2, 2, -1, -1, 1}}) {
        m_sheet->m_vsUFile.SetScore(1, c.score1);
        m_sheet->m_vsUFile.SetScore(2, c.score2);
        EXPECT_EQ(m_page->QueryStop(c.module, c.page), c.expected) << c.module << " " << c.page << " " << c.score2;
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(VsStudyTest, TimersDoNothingWhileAMessageBoxIsUp) {
    Open(3);
    SpeechOff();
    m_page->SendCommand(CVsStudyPage::IDC_PLAY);
    // Set directly, together with layout 1, because the word moves only when both are on.
    m_page->m_bMove = 1;
    m_page->SendCommand(CVsStudyPage::IDC_LAYOUT1);
    // -2 is a value neither counter takes here, so the checks below also fail if the code inside
    // the box does not run.
    int repeatsInBox = -2, cornerInBox = -2;
    m_inBox = [&] {
        // Far past the deadline of one second, so only the open box can be holding the step back.
        m_clock.Advance(5000);
        m_page->OnTimer(CVsStudyPage::kTimerDeadline);
        m_page->OnTimer(CVsStudyPage::kTimerMove);
        repeatsInBox = m_page->m_nRepeatDone;
        cornerInBox = m_page->m_nMoveCorner;
    };
    MessageBox("box");
    // The function refers to local variables of this test, so it is removed before they go out of
    // scope.
    m_inBox = nullptr;
    EXPECT_EQ(repeatsInBox, 0);
    EXPECT_EQ(cornerInBox, 0);
    // The same ticks now take effect: the deadline is still due and was only held back, not lost.
    m_page->OnTimer(CVsStudyPage::kTimerDeadline);
    m_page->OnTimer(CVsStudyPage::kTimerMove);
    EXPECT_EQ(m_page->m_nRepeatDone, 1);
    EXPECT_EQ(m_page->m_nMoveCorner, 1);
}

// Two conditions must hold, Move on and layout 1, and the first two ticks each lack at least one.
// After that the corner counts 1, 2, 3 and returns to 0.
TEST_F(VsStudyTest, MovingWordGoesRoundOnlyInLayoutOneWithMoveOn) {
    Open(3);
    m_page->OnTimer(CVsStudyPage::kTimerMove);
    EXPECT_EQ(m_page->m_nMoveCorner, 0);
    m_page->SendCommand(CVsStudyPage::IDC_MOVE);
    EXPECT_TRUE(Highlighted(CVsStudyPage::IDC_MOVE));
    m_page->OnTimer(CVsStudyPage::kTimerMove); // layout 0
    EXPECT_EQ(m_page->m_nMoveCorner, 0);
    m_page->SendCommand(CVsStudyPage::IDC_LAYOUT1);
    EXPECT_TRUE(Highlighted(CVsStudyPage::IDC_LAYOUT1));
    std::vector<int> corners;
    for (int i = 0; i < 5; ++i) {
        m_page->OnTimer(CVsStudyPage::kTimerMove);
        corners.push_back(m_page->m_nMoveCorner);
    }
    EXPECT_EQ(corners, (std::vector<int>{1, 2, 3, 0, 1}));
    m_page->SendCommand(CVsStudyPage::IDC_MOVE); // off, and back to corner 0
    EXPECT_EQ(m_page->m_nMoveCorner, 0);
}

TEST_F(VsStudyTest, LayoutsChooseTheFields) {
    Open(2);
    // Each row gives a layout, the field shown as main text and the extra fields in their order.
    // Layout 6, for example, has field 4 as main text with fields 1 and 3, which makes a field
    // count of 3.
    struct Case { int layout, main; std::vector<int> extra; };
    const Case cases[] = {{1, 1, {}},        {2, 1, {2}},    {3, 1, {2, 3}}, {4, 1, {2, 3, 4}}, {5, 1, {2, 3, 4, 5}},
                          {6, 4, {1, 3}},    {7, 2, {}},     {8, 2, {1}},    {9, 2, {3, 1}}};
    for (const Case& c : cases) {
        // Pretends that speech for word 0 is held. The switch must reset this to -1, because
        // another layout can have another main text.
        m_page->m_nTtsWord = 0;
        m_page->SendCommand(CVsStudyPage::IDC_LAYOUT1 + c.layout - 1);
        EXPECT_EQ(m_page->m_nLayout, c.layout);
        EXPECT_EQ(m_page->m_nMainField, c.main);
        EXPECT_EQ(m_page->m_extraFields, c.extra);
        EXPECT_EQ(m_page->m_nFieldCount, 1 + static_cast<int>(c.extra.size()));
        EXPECT_EQ(m_page->m_nTtsWord, -1);
        // The nine layout commands have consecutive ids, and exactly one button is highlighted.
        for (int n = 1; n <= 9; ++n) EXPECT_EQ(Highlighted(CVsStudyPage::IDC_LAYOUT1 + n - 1), n == c.layout);
    }
}

// The nine layout boxes share one bitmap; each shows its own number, legible on every face.
TEST_F(VsStudyTest, LayoutBoxesShowTheirNumbers) {
    Open(2);
    // The four faces of the shared bitmap before any number is drawn on them, used as the
    // reference for each box.
    const std::array<QImage, 4> plain = LoadStripImages(149, true);
    std::vector<QImage> normals;
    for (int n = 1; n <= 9; ++n) {
        CKsImgButton* box = m_page->Button(CVsStudyPage::IDC_LAYOUT1 + n - 1);
        ASSERT_NE(box, nullptr);
        // The boxes are 17 pixels wide and start 19 apart, so box 9 begins at x = 839.
        EXPECT_EQ(box->geometry(), QRect(687 + 19 * (n - 1), 711, 17, 17)) << n;
        for (int face = 0; face < 4; ++face) {
            const QImage& img = box->GetFace(face);
            ASSERT_EQ(img.size(), plain[face].size());
            EXPECT_NE(img.convertToFormat(QImage::Format_RGB32),
                      plain[face].convertToFormat(QImage::Format_RGB32))
                << "box " << n << " face " << face << " shows no number";
            // The centre of the plain face serves as the background colour. The mask removes the
            // alpha byte so that only the colour is compared.
            const QRgb ground = plain[face].pixel(plain[face].rect().center()) & 0xFFFFFFu;
            // 1 is the lowest contrast ratio there is, two equal colours. The loop keeps the best
            // ratio found, so one clear pixel is enough to pass.
            double best = 1;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    best = std::max(best, ContrastRatio(img.pixel(x, y) & 0xFFFFFFu, ground));
            EXPECT_GE(best, kMinTextContrast) << "box " << n << " face " << face;
        }
        normals.push_back(box->GetFace(CKsImgButton::FaceNormal));
    }
    // Compares each pair once, 36 in all, so no two boxes can show the same number.
    for (size_t i = 0; i < normals.size(); ++i)
        for (size_t j = i + 1; j < normals.size(); ++j)
            EXPECT_NE(normals[i], normals[j]) << i + 1 << " and " << j + 1;
    m_page->SendCommand(CVsStudyPage::IDC_LAYOUT1 + 2);
    QImage bar = m_page->grab().toImage().copy(0, 660, 864, 72);
    bar.save("/tmp/vs_study_control_bar.png");
}

TEST_F(VsStudyTest, VolumeSliderFollowsAndSetsTheLineLevel) {
    // The level is set before the page is opened, since the slider takes its starting position
    // from it.
    m_main->m_level = 30;
    Open(2);
    auto* slider = dynamic_cast<CBitmapSlider*>(m_page->GetDlgItem(CVsStudyPage::IDC_VOLUME));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetPos(), 30);
    EXPECT_EQ(slider->GetPageSize(), 10);
    // A slider message sent to the page must reach the line level; the key presses below test the
    // path from the control itself.
    m_page->OnMessage(WM_SLIDER_MOVED, CVsStudyPage::IDC_VOLUME, 70);
    EXPECT_EQ(m_main->m_level, 70);
    // A move of the slider itself sets the level once.
    m_main->m_levelsSet.clear();
    // End goes to 100 and Page Up goes back by one page of 10, hence the levels 100 and 90.
    for (Qt::Key key : {Qt::Key_End, Qt::Key_PageUp}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &press);
    }
    // Lets queued events arrive before the list is checked. A level set twice for one key would
    // show up as an extra entry.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_main->m_levelsSet, (std::vector<int>{100, 90}));
}

// Speech stays on here and nothing answers at the port, so every request fails. A failure costs
// one message per word, not per repetition, and playback goes on with an audio length of 0.
TEST_F(VsStudyTest, FailedSynthesisShowsOneMessagePerItemAndKeepsTheSchedule) {
    Open(3);
    ASSERT_EQ(m_page->m_bSpeak, 1);
    m_page->SendCommand(CVsStudyPage::IDC_PLAY);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_page->m_dwDeadline, m_clock.Now() + 1000); // the pause alone
    // The other repetitions of word 0 stay silent: no request, no message.
    for (int i = 0; i < 2; ++i) {
        // Two ticks, one second apart, start the second and third repetition of word 0.
        m_clock.Advance(1000);
        m_page->OnTimer(CVsStudyPage::kTimerDeadline);
    }
    EXPECT_EQ(m_page->m_nCurWord, 0);
    EXPECT_EQ(m_page->m_nRepeatDone, 2);
    EXPECT_EQ(m_page->m_nSynthesisCount, 1);
    EXPECT_EQ(m_messages.size(), 1u);
    // The next word is a new item: tried again, one more message.
    m_page->OnTimer(CVsStudyPage::kTimerDeadline);
    // The clock was not moved for this step: the pause between words is 0, so the deadline was
    // already reached.
    EXPECT_EQ(m_page->m_nCurWord, 1);
    EXPECT_EQ(m_page->m_nSynthesisCount, 2);
    EXPECT_EQ(m_messages.size(), 2u);
    // Pause and Play: the learner asks again.
    m_page->SendCommand(CVsStudyPage::IDC_PAUSE);
    m_page->SendCommand(CVsStudyPage::IDC_PLAY);
    EXPECT_EQ(m_page->m_nSynthesisCount, 3);
    EXPECT_EQ(m_messages.size(), 3u);
}

// The page still counts an attempt to speak, but sends no request for the empty text. No message
// appears, and the wait is the usual pause of one second.
TEST_F(VsStudyTest, AnEmptyTextIsNeverSent) {
    Open(2);
    m_sheet->m_vsFile.GetWord(0)->SetField(1, "");
    m_page->SendCommand(CVsStudyPage::IDC_PLAY);
    EXPECT_EQ(m_page->m_nSpeakCount, 1);
    EXPECT_EQ(m_page->m_nSynthesisCount, 0);
    EXPECT_EQ(m_page->m_nLastAudioMs, 0);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_page->m_dwDeadline, m_clock.Now() + 1000);
}

// Known marks by click, double click and the hand cursor.
TEST_F(VsStudyTest, ListClicksToggleMarksOfShownWordsUpTo199) {
    Open(210);
    const int x = CVsStudyPage::kListX + 40;
    // Rows are 29 pixels high; ten pixels down lies well inside row r.
    auto rowY = [](int r) { return CVsStudyPage::kListY + 29 * r + 10; };
    m_page->OnLButtonDown(QPoint(x, rowY(2)));
    EXPECT_EQ(m_sheet->m_vsUFile.GetKnownMark(2), 1);
    m_page->OnLButtonDown(QPoint(x, rowY(2)));
    EXPECT_EQ(m_sheet->m_vsUFile.GetKnownMark(2), 0);
    m_page->OnLButtonDown(QPoint(x - 100, rowY(2))); // outside the list
    EXPECT_EQ(m_sheet->m_vsUFile.GetKnownMark(2), 0);
    // Current word 205: rows show 191..205; row 8 is word 199, row 9 word 200 (no mark there).
    m_page->SelectWord(205);
    m_page->OnLButtonDown(QPoint(x, rowY(8)));
    EXPECT_EQ(m_sheet->m_vsUFile.GetKnownMark(199), 1);
    // A copy of the whole mark table, so that a click on row 9 which marked some other word would
    // be noticed too.
    auto before = m_sheet->m_vsUFile.m_nKnownMark;
    m_page->OnLButtonDown(QPoint(x, rowY(9)));
    EXPECT_EQ(m_sheet->m_vsUFile.m_nKnownMark, before);
    // A double click outside blink mode marks nothing; in blink mode it marks the current word.
    m_page->SelectWord(3);
    m_page->OnLButtonDblClk(QPoint(100, 100));
    EXPECT_EQ(m_sheet->m_vsUFile.GetKnownMark(3), 0);
    // Row 1 holds a word, yet the hand cursor appears over the list only in blink mode.
    EXPECT_FALSE(m_page->IsHandCursorAt(QPoint(x, rowY(1))));
    AnswerBlinkDialog(true);
    m_page->SendCommand(CVsStudyPage::IDC_BLINK);
    ASSERT_EQ(m_page->m_bBlink, 1);
    m_page->SelectWord(3);
    m_page->OnLButtonDblClk(QPoint(100, 100));
    EXPECT_EQ(m_sheet->m_vsUFile.GetKnownMark(3), 1);
    EXPECT_TRUE(m_page->IsHandCursorAt(QPoint(x, rowY(3))));
    EXPECT_FALSE(m_page->IsHandCursorAt(QPoint(x, rowY(4)))); // an empty row
    m_page->SelectWord(205);
    m_page->OnLButtonDblClk(QPoint(100, 100));
    // Word 205 is past the last index that can hold a mark, so the double click changes nothing
    // for it.
    EXPECT_EQ(m_sheet->m_vsUFile.GetKnownMark(205), 0);
}

// What one second of blinking brought about: the tick counted from Play, the word, whether its
// first side is showing, and how many times speech was started during that tick.
struct BlinkEvent {
    int tick, word, firstPhase, spoken;
    bool operator==(const BlinkEvent& o) const {
        return tick == o.tick && word == o.word && firstPhase == o.firstPhase && spoken == o.spoken;
    }
};
std::ostream& operator<<(std::ostream& os, const BlinkEvent& e) {
    return os << "{t" << e.tick << " w" << e.word << " p" << e.firstPhase << " s" << e.spoken << "}";
}

class VsBlinkTest : public VsStudyTest {
protected:
    // Ticks timer 13 until playback stops (or maxTicks), noting every change of word or phase.
    std::vector<BlinkEvent> Drive(int maxTicks = 200) {
        std::vector<BlinkEvent> events;
        // Starting from the present count leaves out the word spoken by Play itself, which happens
        // before this function runs.
        int speaks = m_page->m_nSpeakCount;
        events.push_back({0, m_page->m_nCurWord, m_page->m_bFirstPhase, 0});
        for (int t = 1; t <= maxTicks && m_page->m_bPlaying; ++t) {
            // Kept from before the tick, so that a second in which nothing changed adds no event.
            const int word = m_page->m_nCurWord, phase = m_page->m_bFirstPhase;
            m_clock.Advance(1000);
            m_page->OnTimer(CVsStudyPage::kTimerBlink);
            m_page->OnTimer(CVsStudyPage::kTimerDeadline); // never steps in blink mode
            const int spoken = m_page->m_nSpeakCount - speaks;
            speaks = m_page->m_nSpeakCount;
            if (word != m_page->m_nCurWord || phase != m_page->m_bFirstPhase || spoken)
                events.push_back({t, m_page->m_nCurWord, m_page->m_bFirstPhase, spoken});
        }
        return events;
    }
    // The blink command is a toggle, so this may be called only while blink mode is off. It also
    // needs at least one unmarked word, as the page otherwise leaves the mode at once.
    void StartBlinking(bool englishFirst) {
        AnswerBlinkDialog(englishFirst);
        m_page->SendCommand(CVsStudyPage::IDC_BLINK);
        ASSERT_EQ(m_page->m_bBlink, 1);
        EXPECT_TRUE(m_page->IsTimerSet(CVsStudyPage::kTimerBlink));
        EXPECT_EQ(m_page->TimerPeriod(CVsStudyPage::kTimerBlink), 1000);
    }
};

TEST_F(VsBlinkTest, EnglishFirstThreeAndTwoSecondsFourPasses) {
    Open(3);
    m_sheet->m_vsUFile.SetKnownMark(1, 1); // word 1 is known: skipped
    StartBlinking(true);
    EXPECT_TRUE(Highlighted(CVsStudyPage::IDC_BLINK));
    // Blink mode switches off the first group of controls, and the second group stays usable.
    for (int id : {1027, 1028, 1031, 1029, 1030, 1032, 1034, 1035, 1036, 1015, 1017}) EXPECT_FALSE(Enabled(id)) << id;
    for (int id : {1009, 1010, 1011, 1012, 1013, 1016, 1014, 1037}) EXPECT_TRUE(Enabled(id)) << id;
    // Blink mode waits for Play.
    m_clock.Advance(5000);
    m_page->OnTimer(CVsStudyPage::kTimerBlink);
    // Seconds are counted only during playback, so time spent before Play does not shorten the
    // first phase.
    EXPECT_EQ(m_page->m_nBlinkSeconds, 0);
    m_page->SendCommand(CVsStudyPage::IDC_PLAY);
    EXPECT_EQ(m_page->m_nSpeakCount, 1); // English first: spoken at once
    auto events = Drive();
    std::vector<BlinkEvent> expected = {{0, 0, 1, 0}};
    int t = 0;
    // Four passes over words 0 and 2 at five seconds a word make 40 seconds. The list runs {3, 0,
    // 0, 0}, {5, 2, 1, 1}, {8, 2, 0, 0}, {10, 0, 1, 1} and so on. The opening event of word 0 is
    // already in the list, hence the exception.
    for (int pass = 0; pass < 4; ++pass) {
        for (int w : {0, 2}) {
            if (!(pass == 0 && w == 0)) expected.push_back({t, w, 1, 1});
            t += 3;
            expected.push_back({t, w, 0, 0});
            t += 2;
        }
    }
    EXPECT_EQ(events, expected);
    EXPECT_EQ(m_page->m_bPlaying, 0);
    // Playback ends on the last unmarked word and does not return to the start.
    EXPECT_EQ(m_page->m_nCurWord, 2);
    EXPECT_EQ(m_page->m_nBlinkPass, 4);
    EXPECT_EQ(m_page->PassLabel(), "4th");
}

// Speech belongs to the moment the English side appears. With Korean first, Play is silent and
// word 0 is spoken at second 3, word 1 at second 8. At second 10 the second pass begins.
TEST_F(VsBlinkTest, KoreanFirstSpeaksWhenTheEnglishIsRevealed) {
    Open(2);
    StartBlinking(false);
    EXPECT_EQ(m_page->m_bEnglishFirst, 0);
    m_page->SendCommand(CVsStudyPage::IDC_PLAY);
    EXPECT_EQ(m_page->m_nSpeakCount, 0);
    auto events = Drive(12);
    std::vector<BlinkEvent> expected = {{0, 0, 1, 0}, {3, 0, 0, 1}, {5, 1, 1, 0}, {8, 1, 0, 1}, {10, 0, 1, 0}};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(m_page->PassLabel(), "2nd");
}

// A mark says the word is known in one direction, so changing the order clears the marks, while
// entering blink mode again with the same order keeps them. English first is the order in force at
// the start.
TEST_F(VsBlinkTest, OrderChangeClearsTheMarksAndTheSameOrderKeepsThem) {
    Open(4);
    m_sheet->m_vsUFile.SetKnownMark(1, 1);
    StartBlinking(true); // same order as before: marks stay
    EXPECT_EQ(m_sheet->m_vsUFile.GetKnownMark(1), 1);
    m_page->SendCommand(CVsStudyPage::IDC_BLINK);
    EXPECT_EQ(m_page->m_bBlink, 0);
    EXPECT_FALSE(m_page->IsTimerSet(CVsStudyPage::kTimerBlink));
    EXPECT_FALSE(Highlighted(CVsStudyPage::IDC_BLINK));
    StartBlinking(false); // Korean first: all marks cleared
    EXPECT_EQ(m_sheet->m_vsUFile.GetKnownMark(1), 0);
    m_sheet->m_vsUFile.SetKnownMark(2, 1);
    m_page->SendCommand(CVsStudyPage::IDC_BLINK);
    StartBlinking(false); // Korean again: kept
    EXPECT_EQ(m_sheet->m_vsUFile.GetKnownMark(2), 1);
    // The dialog stored the timings in the settings file.
    EXPECT_TRUE(fs::exists(m_main->m_config.ProgramIniPath()) || fs::exists(m_main->m_config.UserIniPath()));
}

// With nothing left to blink, the mode ends as soon as the dialog is accepted: no timer, no
// highlight, and the ordinary controls usable again. StartBlinking is not used because it requires
// the mode to stay on.
TEST_F(VsBlinkTest, AllWordsMarkedLeavesBlinkModeAtOnce) {
    Open(3);
    for (int i = 0; i < 3; ++i) m_sheet->m_vsUFile.SetKnownMark(i, 1);
    AnswerBlinkDialog(true);
    m_page->SendCommand(CVsStudyPage::IDC_BLINK);
    EXPECT_EQ(m_page->m_bBlink, 0);
    EXPECT_FALSE(Highlighted(CVsStudyPage::IDC_BLINK));
    EXPECT_FALSE(m_page->IsTimerSet(CVsStudyPage::kTimerBlink));
    EXPECT_TRUE(Enabled(CVsStudyPage::IDC_SPEED));
}

TEST_F(VsBlinkTest, MarkingEverythingWhileBlinkingPausesOnTheCurrentWord) {
    Open(3);
    StartBlinking(true);
    m_page->SendCommand(CVsStudyPage::IDC_NEXT);
    EXPECT_EQ(m_page->m_nCurWord, 1);
    m_page->SendCommand(CVsStudyPage::IDC_PLAY);
    // The marks go straight into the record during playback, so the page comes across them when it
    // looks for the next unmarked word.
    for (int i = 0; i < 3; ++i) m_sheet->m_vsUFile.SetKnownMark(i, 1);
    Drive();
    EXPECT_EQ(m_page->m_bPlaying, 0);
    EXPECT_EQ(m_page->m_nCurWord, 1);
    // Unlike entering with every word marked, running out of words during playback only pauses and
    // leaves blink mode on.
    EXPECT_EQ(m_page->m_bBlink, 1);
    // Next and previous find nothing unmarked.
    m_page->SendCommand(CVsStudyPage::IDC_NEXT);
    m_page->SendCommand(CVsStudyPage::IDC_PREV);
    EXPECT_EQ(m_page->m_nCurWord, 1);
    // Stop goes to word 0 when nothing is unmarked.
    m_page->SendCommand(CVsStudyPage::IDC_STOP);
    EXPECT_EQ(m_page->m_nCurWord, 0);
}

TEST_F(VsBlinkTest, ScreenshotsOfBothPhases) {
    Open(20);
    m_sheet->m_vsUFile.SetKnownMark(1, 1);
    StartBlinking(true);
    m_page->SelectWord(4);
    m_page->resize(864, 732);
    Shot("/tmp/vs_blink_phase1.png");
    // The phase and the pass are set by hand to show the second side without running the timer.
    m_page->m_bFirstPhase = 0;
    m_page->m_nBlinkPass = 1;
    Shot("/tmp/vs_blink_phase2.png");
}

TEST_F(VsStudyTest, ScreenshotsOfLayoutZeroAndTheMovingWord) {
    Open(20);
    m_page->resize(864, 732);
    m_page->SelectWord(16);
    Shot("/tmp/vs_layout0.png");
    m_page->SendCommand(CVsStudyPage::IDC_LAYOUT1 + 8);
    Shot("/tmp/vs_layout9.png");
    m_page->SendCommand(CVsStudyPage::IDC_LAYOUT1);
    m_page->SendCommand(CVsStudyPage::IDC_MOVE);
    // Two ticks take the word to corner 2, away from its starting place.
    m_page->OnTimer(CVsStudyPage::kTimerMove);
    m_page->OnTimer(CVsStudyPage::kTimerMove);
    Shot("/tmp/vs_layout1_move.png");
}

// Speaking through the real text-to-speech server, behind a proxy that counts requests.
class VsSpeechTest : public VsStudyTest {
protected:
    // One server process serves all tests of this fixture. If it does not start, the pointer is
    // cleared, and the check in SetUp then fails each test with a clear message.
    static void SetUpTestSuite() {
        s_server = std::make_unique<ttstest::ServerProcess>();
        if (!s_server->Start({}, true)) s_server.reset();
    }
    static void TearDownTestSuite() { s_server.reset(); }
    // The base SetUp comes first, since it creates the window and points speech at an unused port,
    // which the last line replaces with the proxy's port.
    void SetUp() override {
        VsStudyTest::SetUp();
        ASSERT_TRUE(s_server && s_server->Running()) << "zelstudy-tts did not start";
        const int realPort = s_server->Port();
        // Notes the text of each request, passes the request on to the real server and returns the
        // answer unchanged, so a test can tell a new request from audio played again.
        m_proxy = std::make_unique<ttstest::FakeServer>([this, realPort](int fd) {
            std::string header, text;
            if (!ttstest::ReadRequest(fd, header, text)) return;
            {
                // The lock covers only the list, so reading the texts does not have to wait for a
                // synthesis.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_texts.push_back(text);
            }
            const std::string answer = ttstest::Exchange(realPort, header + "\n" + text, 10000);
            size_t sent = 0;
            // send() may accept only part of the data, so the rest is offered again until all is
            // sent or the connection fails. MSG_NOSIGNAL turns a closed connection into an error
            // return instead of a signal that would end the test program.
            while (sent < answer.size()) {
                ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
        });
        m_main->m_tts.SetServer("127.0.0.1", m_proxy->Port());
    }
    // The proxy's handler uses this fixture's mutex and list, so the proxy goes before anything
    // else is taken down.
    void TearDown() override {
        m_proxy.reset();
        VsStudyTest::TearDown();
    }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }
    // Shared by all tests of the fixture, since each test gets a fixture object of its own.
    static std::unique_ptr<ttstest::ServerProcess> s_server;
    std::unique_ptr<ttstest::FakeServer> m_proxy;
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};
std::unique_ptr<ttstest::ServerProcess> VsSpeechTest::s_server;

TEST_F(VsSpeechTest, OneRequestPerWordAndTheCachedAudioPlaysOnEachRepetition) {
    Open(2);
    m_page->SendCommand(CVsStudyPage::IDC_SPEED);
    m_page->SendCommand(CVsStudyPage::IDC_UP); // speed 110
    m_page->SendCommand(CVsStudyPage::IDC_PLAY);
    // The text after the check is evaluated only on failure, when there is a message to read.
    ASSERT_TRUE(m_messages.empty()) << Cp949ToUtf8(m_messages[0]);
    const int audio = m_page->m_nLastAudioMs;
    ASSERT_GT(audio, 100);
    EXPECT_EQ(m_main->m_tts.m_nSpeed, 110);
    // The audio length and the pause within a word add up: 700 ms of audio, for example, would
    // give a wait of 1700 ms.
    EXPECT_EQ(m_page->m_dwDeadline, m_clock.Now() + audio + 1000);
    std::vector<int> audioPerStep = {audio};
    for (int guard = 0; guard < 100 && m_page->m_bPlaying; ++guard) {
        // Jumps straight to the deadline, so the test does not depend on how long the real audio
        // is.
        m_clock.Set(m_page->m_dwDeadline);
        m_page->OnTimer(CVsStudyPage::kTimerDeadline);
        if (m_page->m_bPlaying) audioPerStep.push_back(m_page->m_nLastAudioMs);
    }
    // Two words with three repetitions each; the step started by Play is the first of the six.
    EXPECT_EQ(audioPerStep.size(), 6u);
    EXPECT_EQ(m_page->m_nSpeakCount, 6);
    // Six steps but only two requests: the repetitions reuse the audio held for the current word.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"word0", "word1"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(audioPerStep[static_cast<size_t>(i)], audio);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(VsSpeechTest, FollowReadingWaitsTwiceTheWordsLength) {
    Open(2);
    m_page->SendCommand(CVsStudyPage::IDC_FOLLOW);
    m_page->SendCommand(CVsStudyPage::IDC_REPEAT);
    // More presses than needed: from 3 the value reaches 1 after two and stays there.
    for (int i = 0; i < 5; ++i) m_page->SendCommand(CVsStudyPage::IDC_DOWN);
    ASSERT_EQ(m_page->m_nRepeat, 1);
    m_page->SendCommand(CVsStudyPage::IDC_PLAY);
    ASSERT_GT(m_page->m_nLastAudioMs, 100);
    EXPECT_EQ(static_cast<unsigned>(m_page->m_nLastAudioMs), m_main->m_player.m_nLength);
    // With one repetition the pause between words applies and is 0, so the wait is exactly twice
    // the audio.
    EXPECT_EQ(m_page->m_dwDeadline, m_clock.Now() + 2 * m_page->m_nLastAudioMs);
    // A layout change empties the cache: the word is asked for again.
    m_page->SendCommand(CVsStudyPage::IDC_PAUSE);
    // Layout 2 still has field 1 as its main text, so the same "word0" is requested a second time.
    m_page->SendCommand(CVsStudyPage::IDC_LAYOUT1 + 1);
    m_page->SendCommand(CVsStudyPage::IDC_PLAY);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"word0", "word0"}));
}

} // namespace
