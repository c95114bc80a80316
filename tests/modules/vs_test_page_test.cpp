// The VS test page on a test clock: the kinds' question and answer fields, time-outs, the
// first answer counting, typed answers, the result upload checked on a study server of
// our own, the completion report, and screenshots of a running and a finished test.
#include "settings/config.h"
#include "data/vs_records.h"
#include "modules/vs/vs_sheet.h"
#include "modules/vs/vs_test_page.h"
#include "net/http_client.h"
#include "net/study_api.h"
#include "resources/contrast.h"
#include "resources/skin_bitmaps.h"
#include "study_server.h"
#include "stall_support.h"
#include "test_main_window.h"
#include "text/arg_parse.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "text/tick_count.h"
#include "ui/image_button.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Delivers press and release synchronously through sendEvent, so the widget's handlers have run by
// the time this returns. The point is in the widget's own coordinates. The release carries
// NoButton as its held buttons, because Qt reports the state after the event.
void Click(QWidget* w, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// The event goes straight to the widget, so it need not have the keyboard focus. Whatever the
// handler posts for later stays queued until the test processes events.
void PressKey(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// Binding to port 0 lets the system choose a free port, and the socket is closed without
// listening, so a connection to the returned port is refused instead of left waiting.
int UnusedPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    // After bind the local address still says port 0; the port really chosen has to be read back
    // from the socket.
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// The literals here are UTF-8 while the page's texts are CP949, so an expected Korean message must
// pass through this before it is compared.
std::string U(const char* utf8) { return Utf8ToCp949(utf8); }

// The marker tells a field the server did not send from one it sent empty, and makes a failed
// comparison readable.
std::string Value(const CArgParse& p, const std::string& name) {
    const std::string* v = p.GetValue(name);
    return v ? *v : std::string("(none)");
}

// Builds a main window and sheet around a test clock and a recording message box. Usual order in a
// test: StartServer if uploads matter, Load for words and pages, changes to sound or records, then
// Show to open the test. Settings that Load overwrites, such as m_bSound or the done marks in
// m_vsUFile, have to be set after it.
class VsTestPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stands in for the modal box: the text is stored first, then m_inBox runs as if the box
        // were still up, so the hook can read its own message with m_messages.back(). Yes/No boxes
        // return m_answer, the others IDOK.
        m_oldHandler = SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            m_messages.push_back(text);
            if (m_inBox) m_inBox();
            return type == MB_YESNO ? m_answer : IDOK;
        });
        // The process id in the name keeps test processes that run at the same time out of each
        // other's files.
        m_dir = fs::temp_directory_path() / StrFormat("vs-test-page-%d", static_cast<int>(getpid()));
        fs::create_directories(m_dir);
        m_main = std::make_unique<CTestMainWindow>();
        m_sheet = std::make_unique<CVsSheet>(*m_main);
        // Tests start offline; StartServer, or the test itself, turns the network on.
        m_main->m_config.m_bNetwork = 0;
        m_main->m_config.m_nConnectTimeout = 2;
        m_main->m_config.m_nStallTimeout = 5;
        ApplyHttpTimeouts(m_main->m_config);
        // Nothing listens on this port, so speech fails quickly. Tests of listening kinds and of
        // sound count on that failure and its message.
        m_main->m_tts.SetServer("127.0.0.1", UnusedPort());
        m_main->m_tts.SetTimeouts(2000, 5000);
        m_main->m_player.SetWorkFolder(m_dir);
        CStudyInfo& info = m_main->m_studyInfo;
        // Semester, volume and date must match the course folder that StartServer builds,
        // course/ESL5/Vol04/20080619, or the server would have no such lesson day.
        info.m_strSemester = "ESL5";
        info.m_strVolume = "Vol04";
        info.m_strDate = "20080619";
        info.m_strId = "kim";
        // With 1 the answers are scored and sent; EditableZeroIsPracticeAndSendsNothing shows what
        // 0 does.
        info.m_nEditable = 1;
    }
    void TearDown() override {
        // The sheet was built on a reference to the main window, so it goes first. The server
        // stops only once both are gone, and its folder is deleted after it.
        m_sheet.reset();
        m_main.reset();
        StopServer();
        SetMessageBoxHandler(m_oldHandler);
        // The HTTP time-outs are not part of the fixture's objects, so the defaults are put back
        // for whichever test runs next.
        ApplyHttpTimeouts(CConfig());
        std::error_code ec;
        // The error_code overload reports a failed delete without throwing, so cleaning up cannot
        // fail the test.
        fs::remove_all(m_dir, ec);
    }

    // A fresh sheet (its pages not yet made) over the records the last one held.
    void NewSheet() {
        auto fresh = std::make_unique<CVsSheet>(*m_main);
        // The lesson numbers StartServer stored in m_vsUFile travel along, so a new sheet can
        // still upload. The records must be moved before the assignment below destroys the old
        // sheet.
        fresh->m_vsFile = std::move(m_sheet->m_vsFile);
        fresh->m_vsUFile = std::move(m_sheet->m_vsUFile);
        m_sheet = std::move(fresh);
    }
    // n words; tests given as {kind, seconds}; the sheet loaded and the page created.
    void Load(int n, std::vector<std::pair<int, int>> tests, int storedCount = -1) {
        // Every word gets all four fields, so each kind finds a question text and enough wrong
        // choices. Words are added to those already there: a test that loads twice has to reset
        // m_vsFile in between.
        for (int i = 0; i < n; ++i) {
            auto* w = new CVcWord;
            w->SetField(1, StrFormat("word%d", i));
            w->SetField(2, StrFormat("Sentence number %d.", i));
            w->SetField(3, U("뜻") + StrFormat(" %d", i));
            w->SetField(4, StrFormat("question %d", i));
            m_sheet->m_vsFile.m_words.Add(w);
        }
        CZeVsFile& f = m_sheet->m_vsFile;
        // storedCount lets the file claim a different number of tests than are given.
        // LargeLessonsNeverIndexPastTheResultHolder stores 7 with one real test; -1 means the size
        // of the list.
        f.m_nTestCount = storedCount >= 0 ? storedCount : static_cast<int>(tests.size());
        for (size_t t = 0; t < tests.size() && t < 5; ++t) {
            f.m_nTestKind[t] = tests[t].first;
            f.m_nTestTime[t] = tests[t].second;
        }
        m_sheet->m_vsUFile.Reset();
        m_sheet->m_vsUFile.m_nWordCount = n;
        // A failed ASSERT leaves only this helper, not the test that called it, and it needs a
        // function returning void.
        ASSERT_TRUE(m_sheet->CreatePages(&m_main->m_widget, QRect(151, 27, 864, 732)));
        m_sheet->Load();
        // Index 1 in the sheet is the test page; the cast gives null if another page sits there,
        // and the next check stops on that.
        m_page = dynamic_cast<CVsTestPage*>(m_sheet->GetPage(1));
        ASSERT_NE(m_page, nullptr);
        // Sound off unless a test wants it: no synthesis on every question.
        m_page->m_bSound = 0;
    }
    // ActivatePage(1) opens the test. To open it afresh, for instance after changing its kind, a
    // test calls ActivatePage(0) first and then Show again.
    void Show() {
        m_page->ActivatePage(1);
        m_page->show();
    }
    // The clock moves first, so the timer handler sees the new time. It is called directly and
    // exactly once, however large the step; no real time passes.
    void Tick(TickMs ms) {
        m_clock.Advance(ms);
        m_page->OnTimer(CVsTestPage::kTimerId);
    }
    // A choice number that is not the right one: 2 when the right one is 1, otherwise 1. It needs
    // a question with at least two choices.
    int Wrong() const { return m_page->m_nCorrectChoice == 1 ? 2 : 1; }
    // Answers every remaining question of the open test right at the first try.
    void AnswerAllRight() {
        // Starts at the current question and leaves earlier results alone. If Next is refused, the
        // question number does not grow and the ASSERT ends the loop, which would otherwise run
        // forever.
        while (!m_page->m_bDone) {
            const int q = m_page->m_nQuestion;
            m_page->Answer(m_page->m_nCorrectChoice);
            // The last right answer finishes the test; there is no next question, so the check on
            // q + 1 would fail.
            if (m_page->m_bDone) break;
            m_page->OnCommand(CVsTestPage::IDC_NEXT);
            ASSERT_EQ(m_page->m_nQuestion, q + 1);
        }
    }
    bool Enabled(int id) const { return m_page->Button(id)->isEnabled(); }
    int Count(const std::string& text) const { return static_cast<int>(std::count(m_messages.begin(), m_messages.end(), text)); }

    // ---- A study server of our own.
    void StartServer() {
        fs::path day = m_dir / "course" / "ESL5" / "Vol04" / "20080619";
        fs::create_directories(day);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the server's Init can look at the course folder.
        std::ofstream(day / "day.json") << R"({"modules":{"VS":1,"LS":0,"SS":0,"WS":0,"RC":0,"LC":0},
            "tIdx":{"VS":5101},"sIdx":7,"lecture":0})";
        StudyServerOptions opt;
        opt.course = m_dir / "course";
        opt.data = m_dir / "data";
        m_server = std::make_unique<CStudyServer>(opt);
        std::string error;
        ASSERT_TRUE(m_server->Init(error)) << error;
        // Binding happens here and not in the thread, so the port is known before anything needs
        // it. Run then blocks in m_thread until Stop.
        m_port = m_server->BindToAnyPort("127.0.0.1");
        ASSERT_GT(m_port, 0);
        m_thread = std::thread([this] { m_server->Run(); });
        // Waits for the server thread to be running, at most 500 rounds of 2 ms, about one second.
        for (int i = 0; i < 500 && !m_server->IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_main->m_config.m_strStudyServer = StrFormat("127.0.0.1:%d", m_port);
        m_main->m_config.m_bNetwork = 1;
        // The learner's lesson numbers, as the main window takes them from study_download.
        CArgParse p = Download();
        // The upload identifies the lesson by these three numbers. Tests that want the server to
        // refuse a result put a wrong m_nPIdx here afterwards.
        m_sheet->m_vsUFile.m_nTIdx = p.GetInt("tIdx");
        m_sheet->m_vsUFile.m_nSIdx = p.GetInt("sIdx");
        m_sheet->m_vsUFile.m_nPIdx = p.GetInt("pIdx");
        ASSERT_GT(m_sheet->m_vsUFile.m_nPIdx, 0);
    }
    // Each step checks first, so it does nothing when no server was started. Stop has to come
    // before join, because it makes Run return, and the server must outlive the thread that is
    // using it.
    void StopServer() {
        if (m_server) m_server->Stop();
        if (m_thread.joinable()) m_thread.join();
        m_server.reset();
    }
    // What the server holds for the learner's VS lesson.
    CArgParse Download() {
        std::string text;
        // EXPECT and not ASSERT, since the function returns a value. Reading back through the
        // server checks what it really stored, not what the page believes it sent.
        EXPECT_TRUE(DownloadToString(StudyDownloadUrl(m_main->StudyServer(), m_main->m_studyInfo, 1), text));
        CArgParse p;
        p.Parse(text, ';');
        return p;
    }

    // Declared first, so it exists before the window and sheet are made and is destroyed after
    // them.
    CTestClock m_clock;
    std::unique_ptr<CTestMainWindow> m_main;
    std::unique_ptr<CVsSheet> m_sheet;
    CVsTestPage* m_page = nullptr;
    std::vector<std::string> m_messages;
    // Runs inside the message box handler; tests use it to let time pass or to inspect the page
    // while a box is up. Tests that capture locals clear it before those go out of scope.
    std::function<void()> m_inBox;
    // No is the default, so a question a test did not expect tends to show up as a refused change.
    int m_answer = IDNO;
    MessageBoxHandler m_oldHandler;
    fs::path m_dir;
    std::unique_ptr<CStudyServer> m_server;
    std::thread m_thread;
    int m_port = -1;
};

// ---- Helpers

TEST(VsTestHelpers, KindFieldsFollowTheKindTable) {
    struct Row {
        int kind, question, answer;
        bool typed, listening;
    };
    // Columns are kind, question field, answer field, typed, listening. Kind 4, for example, asks
    // field 1, offers field 2 and is spoken. Kinds 0 and 9 lie just outside the table and must
    // give zero fields and false, not read past it.
    const Row rows[] = {{1, 1, 3, false, false}, {2, 3, 1, false, false}, {3, 2, 1, false, false},
                        {4, 1, 2, false, true},  {5, 3, 1, true, false},  {6, 1, 1, true, true},
                        {7, 4, 1, false, false}, {8, 2, 1, true, false},  {0, 0, 0, false, false},
                        {9, 0, 0, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(AnswerFields(r.kind).question, r.question);
        EXPECT_EQ(AnswerFields(r.kind).answer, r.answer);
        EXPECT_EQ(IsTypedKind(r.kind), r.typed);
        EXPECT_EQ(IsListeningKind(r.kind), r.listening);
    }
}

// Sorting the result must give 0 to count - 1, which rules out both gaps and repeats. Count 0 must
// give an empty list. The clock moves between rounds so that each runs at another tick.
TEST(VsTestHelpers, MakePermutationIsAPermutation) {
    CTestClock clock;
    for (int count : {0, 1, 2, 7, 200}) {
        for (int round = 0; round < 3; ++round) {
            clock.Advance(37);
            std::vector<int> p;
            MakePermutation(p, count);
            ASSERT_EQ(static_cast<int>(p.size()), count);
            std::vector<int> sorted = p;
            std::sort(sorted.begin(), sorted.end());
            for (int i = 0; i < count; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
        }
    }
}

// Fields 2 and 4 stay unset; SmallLessonsGiveFewerChoices relies on the empty field 2.
CVcWord* MakeWord(const std::string& f1, const std::string& f3) {
    auto* w = new CVcWord;
    w->SetField(1, f1);
    w->SetField(3, f3);
    return w;
}

TEST(VsTestHelpers, ChoicesHoldTheRightAnswerOnceAmongDistinctWords) {
    CTestClock clock;
    CZeVsFile file;
    for (int i = 0; i < 12; ++i) file.m_words.Add(MakeWord(StrFormat("w%d", i), StrFormat("m%d", i)));
    file.m_words.GetAt(3)->SetField(3, "");            // never a distractor in kind 1
    // Meanings are compared trimmed and without regard to case, so " M0 " equals "m0". Were word 4
    // offered beside word 0, the question would have two right answers.
    file.m_words.GetAt(4)->SetField(3, " M0 ");        // the same meaning as word 0
    std::set<int> rightPlaces;
    for (int round = 0; round < 40; ++round) {
        clock.Advance(13);
        std::vector<int> choices;
        // Kind 1 offers field 3. Of 12 words, word 0 is the answer and words 3 and 4 are ruled
        // out, leaving 9 candidates for the three wrong choices.
        const int n = BuildChoices(file, choices, 1, 0);
        ASSERT_EQ(n, 4);
        ASSERT_EQ(choices.size(), 4u);
        EXPECT_EQ(std::count(choices.begin(), choices.end(), 0), 1);
        EXPECT_EQ(std::set<int>(choices.begin(), choices.end()).size(), 4u);
        for (int c : choices) {
            EXPECT_GE(c, 0);
            EXPECT_LT(c, 12);
            EXPECT_NE(c, 3);
            EXPECT_NE(c, 4);
        }
        rightPlaces.insert(static_cast<int>(std::find(choices.begin(), choices.end(), 0) - choices.begin()));
    }
    // The right answer is not kept at one place.
    EXPECT_GT(rightPlaces.size(), 1u);
}

TEST(VsTestHelpers, SmallLessonsGiveFewerChoices) {
    CTestClock clock;
    CZeVsFile file;
    std::vector<int> choices;
    EXPECT_EQ(BuildChoices(file, choices, 1, 0), 0); // no such word
    file.m_words.Add(MakeWord("one", "m1"));
    // The right word is the only choice when the lesson has no other; the list shrinks instead of
    // being padded or repeating a word.
    EXPECT_EQ(BuildChoices(file, choices, 1, 0), 1);
    EXPECT_EQ(choices, std::vector<int>{0});
    file.m_words.Add(MakeWord("two", "m2"));
    EXPECT_EQ(BuildChoices(file, choices, 1, 1), 2);
    EXPECT_EQ(std::set<int>(choices.begin(), choices.end()), (std::set<int>{0, 1}));
    // Kind 4 chooses field 2, empty here: no distractor at all.
    EXPECT_EQ(BuildChoices(file, choices, 4, 1), 1);
}

TEST(VsTestHelpers, AnswerTextHasOneCharacterPerQuestion) {
    // Only result 1, right at the first try, becomes '1'; 2 (wrong) and 0 (unanswered) both become
    // '0', so 1, 2, 0, 1 gives "1001".
    EXPECT_EQ(BuildAnswerText({1, 2, 0, 1}), "1001");
    EXPECT_EQ(BuildAnswerText({}), "");
    EXPECT_EQ(BuildAnswerText(std::vector<int>(250, 1)).size(), 250u);
}

// ---- The page

TEST_F(VsTestPageTest, EachKindSetsItsQuestionAndAnswerFields) {
    Load(6, {{1, 0}});
    for (int kind = 1; kind <= 8; ++kind) {
        SCOPED_TRACE(kind);
        m_sheet->m_vsFile.m_nTestKind[0] = kind;
        // Leaving the page first makes the following Show reopen the test and read the changed
        // kind. Messages are cleared after leaving, so only those from opening are counted.
        m_page->ActivatePage(0);
        m_messages.clear();
        Show();
        EXPECT_EQ(m_page->m_nCurTest, 1);
        EXPECT_EQ(m_page->m_nKind, kind);
        const bool typed = kind == 5 || kind == 6 || kind == 8;
        EXPECT_EQ(m_page->m_bTyped, typed ? 1 : 0);
        EXPECT_EQ(m_page->AnswerBox()->IsEditVisible(), typed ? 1 : 0);
        // Questions come in the order of the word file, which is why question 0 is about word 0
        // throughout these tests.
        EXPECT_EQ(m_page->m_order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        if (typed) {
            // Typed kinds have no choice list; 5 lies beyond the choice numbers 1 to 4, so no
            // number cell can match it.
            EXPECT_EQ(m_page->m_nCorrectChoice, 5);
            EXPECT_EQ(m_page->m_strExpected, "word0");
            EXPECT_TRUE(m_page->m_choices.empty());
        } else {
            ASSERT_GE(m_page->m_nCorrectChoice, 1);
            const int a = AnswerFields(kind).answer;
            // Kind 4 chooses field 2; every word has it, so four choices.
            EXPECT_EQ(m_page->m_choices.size(), 4u);
            // Choice numbers start at 1 and m_choices at 0, hence the subtraction.
            EXPECT_EQ(m_page->m_choices[static_cast<size_t>(m_page->m_nCorrectChoice - 1)], 0);
            for (int c : m_page->m_choices) EXPECT_FALSE(m_sheet->m_vsFile.GetWord(c)->GetField(a).empty());
        }
        // Listening kinds speak even with the sound off: the synthesis failure shows once.
        EXPECT_EQ(static_cast<int>(m_messages.size()), IsListeningKind(kind) ? 1 : 0);
        EXPECT_TRUE(Enabled(CVsTestPage::IDC_OK) == typed);
    }
}

// With a 10 s limit, 4 s leave 6000 ms and another 6 s reach zero. The time-out counts as a wrong
// answer: result 2 and sound 0. Next stays locked until the right answer is given, which unlocks
// it without improving the stored result.
TEST_F(VsTestPageTest, TimeOutScoresWrongAndTheRightAnswerIsStillNeeded) {
    Load(3, {{1, 10}});
    Show();
    EXPECT_EQ(m_page->m_nRemainingMs, 10000);
    Tick(4000);
    EXPECT_EQ(m_page->m_nRemainingMs, 6000);
    EXPECT_EQ(m_page->m_nSelected, 0);
    Tick(6000);
    EXPECT_EQ(m_page->m_nSelected, CVsTestPage::kTimeOut);
    EXPECT_EQ(m_page->m_results[0], 2);
    EXPECT_EQ(m_page->m_nWrong, 1);
    EXPECT_EQ(m_main->m_answerSounds, std::vector<int>{0});
    EXPECT_FALSE(Enabled(CVsTestPage::IDC_NEXT));
    EXPECT_FALSE(Enabled(CVsTestPage::IDC_PREV));
    Tick(10000); // no second time-out
    EXPECT_EQ(m_page->m_nWrong, 1);
    m_page->OnCommand(CVsTestPage::IDC_NEXT);
    EXPECT_EQ(m_page->m_nQuestion, 0);
    m_page->Answer(m_page->m_nCorrectChoice);
    EXPECT_EQ(m_page->m_nRight, 0);
    EXPECT_EQ(m_page->m_results[0], 2);
    EXPECT_TRUE(Enabled(CVsTestPage::IDC_NEXT));
}

TEST_F(VsTestPageTest, ATimeLimitOfZeroOrLessMeansNoLimit) {
    for (int limit : {0, -5}) {
        SCOPED_TRACE(limit);
        // Each pass needs a page of its own, and the word list has to be emptied because Load adds
        // to it.
        NewSheet();
        m_sheet->m_vsFile.Reset();
        Load(2, {{1, limit}});
        Show();
        // An end time of 0 stands for no deadline, so even a 100 s step must not time the question
        // out.
        EXPECT_EQ(m_page->m_dwQuestionEnd, 0u);
        Tick(100000);
        EXPECT_EQ(m_page->m_nSelected, 0);
        EXPECT_EQ(m_page->m_nWrong, 0);
    }
}

// Results are 0 for unanswered, 1 for right at the first try and 2 for a first miss. A wrong
// answer followed by the right one therefore stays 2 with sounds 0 and 1; the third call plays no
// sound, as the question is closed.
TEST_F(VsTestPageTest, OnlyTheFirstAnswerCountsAndAutoMovesOnAfterARightOne) {
    Load(3, {{1, 0}});
    Show();
    m_page->Answer(Wrong());
    EXPECT_FALSE(Enabled(CVsTestPage::IDC_NEXT));
    m_page->Answer(m_page->m_nCorrectChoice);
    EXPECT_EQ(m_page->m_results[0], 2);
    EXPECT_EQ(m_page->m_nRight, 0);
    EXPECT_EQ(m_page->m_nWrong, 1);
    EXPECT_TRUE(Enabled(CVsTestPage::IDC_NEXT));
    m_page->Answer(Wrong()); // after the right answer nothing changes
    EXPECT_EQ(m_page->m_nSelected, m_page->m_nCorrectChoice);
    EXPECT_EQ(m_main->m_answerSounds, (std::vector<int>{0, 1}));
    // The automatic move comes 1000 ms after the right answer: after 500 ms the page is still on
    // question 0, after another 500 ms on question 1.
    Tick(500);
    EXPECT_EQ(m_page->m_nQuestion, 0);
    Tick(500);
    EXPECT_EQ(m_page->m_nQuestion, 1);
    m_page->Answer(m_page->m_nCorrectChoice);
    EXPECT_EQ(m_page->m_results[1], 1);
    EXPECT_EQ(m_page->m_nRight, 1);
}

TEST_F(VsTestPageTest, ClickingANumberCellAnswers) {
    Load(4, {{1, 0}});
    Show();
    const int wrong = Wrong();
    // NumberCell counts rows from 0 while choice numbers start at 1. The click is sent to the page
    // itself, which must work out the cell from the position.
    Click(m_page, CVsTestPage::NumberCell(wrong - 1).center());
    EXPECT_EQ(m_page->m_nSelected, wrong);
    EXPECT_EQ(m_page->m_results[0], 2);
    Click(m_page, CVsTestPage::NumberCell(m_page->m_nCorrectChoice - 1).center());
    EXPECT_EQ(m_page->m_nSelected, m_page->m_nCorrectChoice);
}

TEST_F(VsTestPageTest, ALeftoverAdvanceNeverSkipsTheNextQuestion) {
    Load(3, {{1, 0}, {1, 0}});
    Show();
    m_page->Answer(m_page->m_nCorrectChoice);
    // An automatic move is now pending. Leaving the page must drop it, or the 2000 ms tick after
    // reopening would carry the learner past question 0.
    ASSERT_NE(m_page->m_dwAdvanceAt, 0u);
    m_page->ActivatePage(0);
    Show();
    Tick(2000);
    EXPECT_EQ(m_page->m_nQuestion, 0);
    m_page->Answer(m_page->m_nCorrectChoice);
    m_page->OnCommand(CVsTestPage::IDC_NEXT); // by hand before the advance
    EXPECT_EQ(m_page->m_nQuestion, 1);
    // If the hand-made move had not cancelled the pending one, this tick would go on to question
    // 2.
    Tick(2000);
    EXPECT_EQ(m_page->m_nQuestion, 1);
}

TEST_F(VsTestPageTest, TimeInsideThePagesOwnBoxIsNotCounted) {
    Load(3, {{1, 10}, {1, 10}});
    Show();
    Tick(5000);
    // Leaving for test 2 asks first (Network off allows it); the learner takes 30 s.
    m_inBox = [this] {
        m_clock.Advance(30000);
        // The clock is now 30 s on, well past the 10 s limit, yet the handler must not time the
        // question out while the box is open.
        m_page->OnTimer(CVsTestPage::kTimerId); // timers rest behind the box
        EXPECT_EQ(m_page->m_nSelected, 0);
    };
    m_answer = IDNO;
    m_page->OnCommand(CVsTestPage::IDC_TEST2);
    m_inBox = nullptr;
    EXPECT_EQ(m_messages, std::vector<std::string>{U("테스트를 중지 하시겠습니까?")});
    EXPECT_EQ(m_page->m_nCurTest, 1);
    Tick(500);
    EXPECT_EQ(m_page->m_nSelected, 0);
    // 10 s less the 5 s and 0.5 s ticked outside the box leaves 4500 ms; the 30 s inside it have
    // been added back to the deadline.
    EXPECT_EQ(m_page->m_nRemainingMs, 4500);
    Tick(4500);
    EXPECT_EQ(m_page->m_nSelected, CVsTestPage::kTimeOut);
}

// The comparison also ignores case: "  aPPLE" with a tab matches "Apple ". The third miss puts the
// stored answer in the box exactly as written, trailing blank included, and the result stays wrong
// from the first miss on.
TEST_F(VsTestPageTest, TypedAnswersAreTrimmedOnBothSidesAndShownAfterThreeMisses) {
    Load(3, {{5, 0}});
    // Set before Show, because the expected text is taken when the question opens.
    m_sheet->m_vsFile.GetWord(0)->SetField(1, "Apple ");
    Show();
    CVsAnsEdit* box = m_page->AnswerBox();
    for (int miss = 1; miss <= 3; ++miss) {
        box->SetWindowText("pear");
        m_page->OnCommand(CVsTestPage::IDC_OK);
        EXPECT_EQ(m_page->m_nTypedMisses, miss);
    }
    EXPECT_EQ(box->GetWindowText(), "Apple ");
    EXPECT_EQ(m_page->m_results[0], 2);
    box->SetWindowText("  aPPLE\t");
    m_page->OnCommand(CVsTestPage::IDC_OK);
    EXPECT_EQ(m_page->m_nSelected, CVsTestPage::kTypedRight);
    // An empty answer is no answer.
    m_page->OnCommand(CVsTestPage::IDC_NEXT);
    box->SetWindowText("   ");
    m_page->OnCommand(CVsTestPage::IDC_OK);
    EXPECT_EQ(m_page->m_nSelected, 0);
}

TEST_F(VsTestPageTest, EnterInTheAnswerBoxChecksExactlyOnce) {
    Load(2, {{8, 0}});
    Show();
    CVsAnsEdit* box = m_page->AnswerBox();
    box->SetWindowText("wrong");
    PressKey(box, Qt::Key_Return);
    // Runs anything the key press queued. If Enter triggered the check both directly and through a
    // posted event, the miss count below would be 2.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_page->m_nTypedMisses, 1);
    EXPECT_EQ(m_page->m_nWrong, 1);
    box->SetWindowText("word0");
    PressKey(box, Qt::Key_Enter);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_page->m_nSelected, CVsTestPage::kTypedRight);
}

TEST_F(VsTestPageTest, EditableZeroIsPracticeAndSendsNothing) {
    StartServer();
    m_main->m_studyInfo.m_nEditable = 0;
    Load(2, {{1, 5}});
    Show();
    // The time limit still runs in practice; only scoring and sending are switched off.
    EXPECT_EQ(m_page->m_dwQuestionEnd, m_clock.Now() + 5000);
    m_page->Answer(Wrong());
    EXPECT_EQ(m_page->m_nWrong, 0);
    EXPECT_EQ(m_page->m_results[0], 0);
    EXPECT_TRUE(Enabled(CVsTestPage::IDC_NEXT));
    EXPECT_TRUE(Enabled(CVsTestPage::IDC_PREV));
    m_page->OnCommand(CVsTestPage::IDC_NEXT);
    m_page->Answer(m_page->m_nCorrectChoice);
    // Even with every question passed the test does not finish: the score stays -1, which marks an
    // open test, and no upload is tried, so the server has no test1 field.
    EXPECT_EQ(m_page->m_bDone, 0);
    EXPECT_EQ(m_sheet->m_vsUFile.GetScore(1), -1);
    EXPECT_TRUE(m_main->m_waits.empty());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(Download().Find("test1"), nullptr);
}

TEST_F(VsTestPageTest, FinishedTestIsStoredSentAndTheCompletionReportWaitsForTheLastPiece) {
    StartServer();
    Load(3, {{1, 0}, {2, 0}});
    // Set after Load, which resets m_vsUFile. With the recording already done, test 2 is the only
    // piece that holds back the completion.
    m_sheet->m_vsUFile.m_bRecordingDone = 1;
    Show();
    m_page->Answer(Wrong());
    m_page->Answer(m_page->m_nCorrectChoice);
    m_page->OnCommand(CVsTestPage::IDC_NEXT);
    AnswerAllRight();
    EXPECT_EQ(m_sheet->m_vsUFile.GetScore(1), 2);
    EXPECT_EQ(m_sheet->m_vsUFile.GetAnswer(1, 0), 2);
    EXPECT_EQ(m_sheet->m_vsUFile.GetAnswer(1, 2), 1);
    // Question 0 was missed first and the other two were right at once: score 2, text "011", and
    // stored answers 2, 1, 1.
    EXPECT_EQ(m_page->m_strLastAnswerText, "011");
    EXPECT_EQ(m_main->m_waits, std::vector<int>{1000});
    EXPECT_EQ(m_messages, std::vector<std::string>{U("다음 Test로 이동하시오.")});
    CArgParse p = Download();
    EXPECT_EQ(p.GetInt("test1"), 2);
    EXPECT_EQ(Value(p, "answer1"), "011");
    EXPECT_EQ(p.GetInt("study"), 0); // test 2 is still missing: no completion yet

    m_messages.clear();
    m_page->OnCommand(CVsTestPage::IDC_TEST2); // test 1 is done: switching is free
    EXPECT_EQ(m_page->m_nCurTest, 2);
    EXPECT_TRUE(m_messages.empty());
    AnswerAllRight();
    EXPECT_EQ(m_messages, std::vector<std::string>{U("Recording 버턴을 눌러 녹음화면으로 이동하세요.")});
    p = Download();
    EXPECT_EQ(p.GetInt("test2"), 3);
    EXPECT_EQ(Value(p, "answer2"), "111");
    EXPECT_EQ(p.GetInt("study"), 1); // the unit-complete notice went out

    // A done test is practice: back to test 1 shows its stored results.
    m_page->OnCommand(CVsTestPage::IDC_TEST1);
    EXPECT_EQ(m_page->m_bDone, 1);
    EXPECT_EQ(m_page->m_nRight, 2);
    EXPECT_EQ(m_page->m_nWrong, 1);
    EXPECT_EQ(m_page->m_results, (std::vector<int>{2, 1, 1}));
}

TEST_F(VsTestPageTest, CompletionWaitsForTheRecordingWhenTheTestsComeFirst) {
    StartServer();
    Load(2, {{1, 0}});
    Show();
    AnswerAllRight();
    EXPECT_EQ(Download().GetInt("test1"), 2);
    EXPECT_EQ(Download().GetInt("study"), 0);
    m_sheet->m_vsUFile.m_bRecordingDone = 1;
    // Nothing on the test page happens after the recording ends, so the report has to be asked for
    // again. It checks the pieces itself and now finds both the test and the recording done.
    m_sheet->ReportCompletion();
    EXPECT_EQ(Download().GetInt("study"), 1);
}

TEST_F(VsTestPageTest, RejectedOrUnreachableUploadKeepsTheScore) {
    StartServer();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Round 0 reaches a server that refuses the lesson number, round 1 reaches no server. Both
        // must show the failure, then the usual closing message, and keep the score locally.
        NewSheet();
        m_sheet->m_vsFile.Reset();
        Load(2, {{1, 0}});
        if (round == 0)
            m_sheet->m_vsUFile.m_nPIdx = 99999; // the server answers FALSE
        else
            m_main->m_config.m_strStudyServer = StrFormat("127.0.0.1:%d", UnusedPort());
        m_messages.clear();
        Show();
        AnswerAllRight();
        EXPECT_EQ(m_messages, (std::vector<std::string>{U("결과전송 실패"), U("Recording 버턴을 눌러 녹음화면으로 이동하세요.")}));
        EXPECT_EQ(m_sheet->m_vsUFile.GetScore(1), 2);
        EXPECT_EQ(m_page->m_bDone, 1);
    }
}

namespace {
// Calls onPaint whenever the watched widget is about to paint.
class CPaintProbe : public QObject {
  public:
    std::function<void()> onPaint;
    // An event filter sees the event before the widget does; returning false lets the painting go
    // on as usual.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && onPaint) onPaint();
        return false;
    }
};
} // namespace

// While "결과전송 실패" is up the counters already show the last answer.
TEST_F(VsTestPageTest, TheCountersShowTheLastAnswerBeforeTheFailureBox) {
    StartServer();
    Load(2, {{1, 0}});
    m_sheet->m_vsUFile.m_nPIdx = 99999; // the server answers FALSE
    // A hidden widget gets no paint events, so the window must be shown for the probe to see
    // anything.
    m_main->m_widget.show();
    Show();
    int shown = -1; // right + wrong as last painted
    CPaintProbe probe;
    probe.onPaint = [&] { shown = m_page->m_nRight + m_page->m_nWrong; };
    m_page->installEventFilter(&probe);
    // The three starting values differ, so a paint or a box that did not happen cannot pass as
    // equal counts.
    int shownAtBox = -2, countAtBox = -3;
    m_inBox = [&] {
        // The closing message also comes through this hook; only the failure box is of interest.
        if (m_messages.back() != U("결과전송 실패")) return;
        shownAtBox = shown;
        countAtBox = m_page->m_nRight + m_page->m_nWrong;
    };
    AnswerAllRight();
    m_inBox = nullptr;
    m_page->removeEventFilter(&probe);
    // Two words, so 2 proves the failure box appeared and the last answer was already counted. The
    // next check proves that it was also painted by then.
    ASSERT_EQ(countAtBox, 2);
    EXPECT_EQ(shownAtBox, countAtBox);
}

// A result report to a server that takes the connection and never answers: the window
// goes on (its timers tick) with the learner's input blocked until the stall time-out,
// then the page says the result was not sent.
TEST_F(VsTestPageTest, AReportToASilentServerKeepsTheWindowGoingThenSaysSo) {
    CSilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    Load(2, {{1, 0}});
    m_main->m_config.m_bNetwork = 1;
    m_main->m_config.m_strStudyServer = StrFormat("127.0.0.1:%d", silent.Port());
    m_main->m_config.m_nStallTimeout = 1;
    // Changing the configuration alone is not enough; the time-outs reach the HTTP client only
    // through this call. One second keeps the wait short.
    ApplyHttpTimeouts(m_main->m_config);
    CTransferWatch watch(m_main->Transfers());
    Show();
    AnswerAllRight();
    // Timer ticks counted during the transfer show that the event loop kept running; a blocking
    // call would have given none.
    EXPECT_GT(watch.m_nTicksDuring, 10);
    EXPECT_TRUE(watch.m_bBlocked);
    EXPECT_EQ(m_messages, (std::vector<std::string>{U("결과전송 실패"), U("Recording 버턴을 눌러 녹음화면으로 이동하세요.")}));
    EXPECT_EQ(m_sheet->m_vsUFile.GetScore(1), 2);
}

// A question spoken by a text-to-speech server that takes the connection and never
// answers: the same, and the page shows the speech failure once.
TEST_F(VsTestPageTest, SpeechFromASilentServerKeepsTheWindowGoingThenSaysSo) {
    CSilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    m_main->m_tts.SetServer("127.0.0.1", silent.Port());
    m_main->m_tts.SetTimeouts(2000, 1000);
    Load(3, {{3, 0}});
    // Turned on again because Load switches the sound off; kind 3 is not a listening kind and
    // speaks only with the sound on.
    m_page->m_bSound = 1;
    CTransferWatch watch(m_main->Transfers());
    Show();
    EXPECT_GT(watch.m_nTicksDuring, 10);
    EXPECT_TRUE(watch.m_bBlocked);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], TtsErrorText(m_main->m_tts.m_nLastError));
    EXPECT_NE(m_main->m_tts.m_nLastError, 0);
}

TEST_F(VsTestPageTest, LargeLessonsNeverIndexPastTheResultHolder) {
    Load(203, {{1, 0}}, 7);
    for (int t = 1; t <= 5; ++t) EXPECT_TRUE(m_page->Button(CVsTestPage::TestButtonId(t))->isVisibleTo(m_page));
    Show();
    AnswerAllRight();
    EXPECT_EQ(m_sheet->m_vsUFile.GetScore(1), 203);
    EXPECT_EQ(m_page->m_strLastAnswerText, std::string(203, '1'));
    // The stored record keeps answers for 200 questions: index 199 is the last one kept and 200
    // reads as unanswered. The score and the text sent still cover all 203.
    EXPECT_EQ(m_sheet->m_vsUFile.GetAnswer(1, 199), 1);
    EXPECT_EQ(m_sheet->m_vsUFile.GetAnswer(1, 200), 0);
}

TEST_F(VsTestPageTest, TestButtonsFollowTheTestCount) {
    Load(3, {{1, 0}, {2, 0}});
    EXPECT_EQ(CVsTestPage::TestButtonId(5), 1026);
    // isVisibleTo asks whether a button would show if the page did, so this works before Show.
    for (int t = 1; t <= 5; ++t)
        EXPECT_EQ(m_page->Button(CVsTestPage::TestButtonId(t))->isVisibleTo(m_page), t <= 2) << t;
    Show();
    EXPECT_TRUE(m_page->Button(CVsTestPage::IDC_TEST1)->GetHighlight());
    EXPECT_FALSE(m_page->Button(CVsTestPage::IDC_TEST2)->GetHighlight());
}

TEST_F(VsTestPageTest, WithNetworkALaterOpenTestIsRefusedAndAnEarlierOneAsked) {
    Load(3, {{1, 0}, {1, 0}});
    m_main->m_config.m_bNetwork = 1;
    // A score of 0 or more marks a test as done, -1 as open. Test 1 done lets the learner go on to
    // test 2; once it is open again, the same button is refused without any message.
    m_sheet->m_vsUFile.SetScore(1, 3);
    Show();
    m_page->OnCommand(CVsTestPage::IDC_TEST2); // test 1 is done
    ASSERT_EQ(m_page->m_nCurTest, 2);
    m_sheet->m_vsUFile.SetScore(1, -1);
    m_page->SelectTest(1, 1); // open again
    m_page->OnCommand(CVsTestPage::IDC_TEST2);
    EXPECT_EQ(m_page->m_nCurTest, 1);
    EXPECT_TRUE(m_messages.empty());
    // SelectTest switches directly, without the checks a button press goes through; here it sets
    // up the way back from test 2 to test 1.
    m_page->SelectTest(2, 1);
    m_answer = IDYES;
    m_page->OnCommand(CVsTestPage::IDC_TEST1);
    EXPECT_EQ(m_page->m_nCurTest, 1);
    EXPECT_EQ(m_messages, std::vector<std::string>{U("테스트를 중지 하시겠습니까?")});
}

TEST_F(VsTestPageTest, QueryStopForTheRecordingPage) {
    Load(2, {{1, 0}, {1, 0}});
    Show();
    m_main->m_config.m_bNetwork = 1;
    EXPECT_EQ(m_page->QueryStop(1, 2), 0);
    EXPECT_TRUE(m_messages.empty());
    m_main->m_config.m_bNetwork = 0;
    // m_answer is still No, so a result of 1 means that no box was asked. Only the two calls below
    // raise the question, which gives the count of 2.
    EXPECT_EQ(m_page->QueryStop(1, 2), 1);
    m_answer = IDNO;
    EXPECT_EQ(m_page->QueryStop(1, 0), 0);
    m_answer = IDYES;
    EXPECT_EQ(m_page->QueryStop(2, 0), 1);
    EXPECT_EQ(Count(U("테스트를 중지 하시겠습니까?")), 2);
}

TEST_F(VsTestPageTest, FailedSynthesisShowsOneMessagePerQuestionAndRepetitionGoesOn) {
    Load(3, {{3, 0}});
    m_page->m_bSound = 1;
    m_page->m_nRepeat = CVsTestPage::kEndlessRepeat;
    Show();
    ASSERT_EQ(m_messages.size(), 1u); // the text-to-speech server is not there
    // A failed synthesis is treated like a finished sound: the next repetition is set 500 ms
    // ahead, which is why each tick of 500 adds one to the count.
    EXPECT_EQ(m_page->m_dwSoundEnd, m_clock.Now() + 500);
    for (int i = 1; i <= 4; ++i) {
        Tick(500);
        EXPECT_EQ(m_page->m_nRepeatDone, i);
        EXPECT_NE(m_page->m_dwSoundEnd, 0u); // endless: the schedule goes on
    }
    EXPECT_EQ(m_messages.size(), 1u);
    // Kind 3 asks field 2; a meaning question (kind 2, field 3) is never spoken.
    m_page->OnCommand(CVsTestPage::IDC_NEXT); // strict: not before the right answer
    EXPECT_EQ(m_page->m_nQuestion, 0);
    m_page->Answer(m_page->m_nCorrectChoice);
    m_page->OnCommand(CVsTestPage::IDC_NEXT);
    EXPECT_EQ(m_page->m_nQuestion, 1);
    EXPECT_EQ(m_messages.size(), 2u); // a new question: its own message
    // The kind is read again when the test reopens, hence the leave and Show that follow.
    m_sheet->m_vsFile.m_nTestKind[0] = 2;
    m_page->ActivatePage(0);
    m_messages.clear();
    Show();
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_page->m_dwSoundEnd, 0u);
}

// The typed-answer box is framed so the learner sees where to type, and the white answer
// text stands out from everything behind it.
TEST_F(VsTestPageTest, TheTypedAnswerBoxIsFramedAndItsTextLegible) {
    Load(3, {{1, 20}, {5, 20}});
    Show();
    m_page->SelectTest(2, 1);
    ASSERT_EQ(m_page->m_bTyped, 1);
    CVsAnsEdit* box = m_page->AnswerBox();
    box->clearFocus(); // no caret in the picture
    const QRect g = box->geometry();
    QImage shot = m_page->grab().toImage();
    // 21 is the highest contrast ratio there is, black against white, so the first pixel can only
    // lower it.
    double worst = 21;
    // The box is still empty, so each pixel is background the white text may lie on, and the worst
    // one decides.
    for (int y = g.top(); y <= g.bottom(); ++y)
        for (int x = g.left(); x <= g.right(); ++x)
            worst = std::min(worst, ContrastRatio(0xFFFFFFu, shot.pixel(x, y) & 0xFFFFFFu));
    EXPECT_GE(worst, kMinTextContrast);
    // Around the box: a frame line that stands out from the page beside it (3:1, as for
    // any shape the learner must see), on all four sides.
    const struct {
        // Samples the middle of each side: 5 pixels out must hit the frame line, 11 pixels out the
        // page beyond it. Moving or thinning the frame means adjusting these distances.
        QPoint frame, outside;
    } sides[] = {{{g.left() - 5, g.center().y()}, {g.left() - 11, g.center().y()}},
                 {{g.right() + 5, g.center().y()}, {g.right() + 11, g.center().y()}},
                 {{g.center().x(), g.top() - 5}, {g.center().x(), g.top() - 11}},
                 {{g.center().x(), g.bottom() + 5}, {g.center().x(), g.bottom() + 11}}};
    for (const auto& side : sides)
        EXPECT_GE(ContrastRatio(shot.pixel(side.frame) & 0xFFFFFFu, shot.pixel(side.outside) & 0xFFFFFFu),
                  3.0)
            << side.frame.x() << "," << side.frame.y();
    box->SetWindowText("vacation");
    m_page->grab().save("/tmp/vs_test_typed_framed.png");
    // A choice test shows no frame: the skin's choice rows are back.
    m_page->SelectTest(1, 1);
    ASSERT_EQ(m_page->m_bTyped, 0);
    const QImage choices = m_page->grab().toImage();
    // The page draws this skin from its top left corner, so the same coordinates can be compared
    // directly at a spot where the frame was before.
    const QImage skin = LoadSkinImage(227);
    EXPECT_EQ(choices.pixel(g.left() - 5, g.center().y()) & 0xFFFFFFu,
              skin.pixel(g.left() - 5, g.center().y()) & 0xFFFFFFu);
}

TEST_F(VsTestPageTest, ScreenshotsOfARunningAndAFinishedTest) {
    Load(5, {{1, 20}, {2, 0}});
    m_page->m_bSound = 0;
    Show();
    m_page->Answer(m_page->m_nCorrectChoice);
    // One second after the right answer the page moves to question 1, where a wrong answer is
    // given and 3 of its 20 seconds pass.
    Tick(1000);
    m_page->Answer(Wrong());
    Tick(3000);
    QImage running = m_page->grab().toImage();
    EXPECT_TRUE(running.save("/tmp/vs_test_running.png"));
    AnswerAllRight();
    // Returns to question 1, the one in the running picture, so the two images differ by the state
    // of the test and not by the question.
    m_page->GoToQuestion(1);
    QImage done = m_page->grab().toImage();
    EXPECT_TRUE(done.save("/tmp/vs_test_finished.png"));
    EXPECT_NE(running, done);
    // Test 2 is open; a typed kind shows the answer box instead of the choices.
    m_sheet->m_vsFile.m_nTestKind[1] = 5;
    m_page->OnCommand(CVsTestPage::IDC_TEST2);
    ASSERT_EQ(m_page->m_nCurTest, 2);
    m_page->AnswerBox()->SetWindowText("word");
    QImage typed = m_page->grab().toImage();
    EXPECT_TRUE(typed.save("/tmp/vs_test_typed.png"));
    EXPECT_NE(typed, done);
}

} // namespace
