// The VS recording page on a VS sheet over a small lesson, with the real recorder fed from
// a known PCM file (SDL's disk driver) and, for uploads, nothing or a dead address.
#include "modules/vs/vs_rec_page.h"
#include "grab_support.h"
#include "../test_support.h"
#include "../tone_microphone.h"

#include "settings/config.h"
#include "settings/work_folder.h"
#include "audio/audio_output.h"
#include "data/vs_records.h"
#include "modules/vs/vs_sheet.h"
#include "net/study_api.h"
#include "stall_support.h"
#include "test_main_window.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "ui/image_button.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Message texts are compared as raw bytes with what reaches the message box handler, so the
// expected text is converted from this file's UTF-8 to CP949 first.
const std::string kReminder =
    Utf8ToCp949("원어민의 소리를 듣고 원어민소리에 가장 가깝게 반드시 단어별 3회이상 반복 녹음 하세요.");
// Expected at shown[2] when an upload fails, behind the reminder at index 0 and the completion
// question at index 1.
const std::string kUploadFailed = Utf8ToCp949("녹음파일을 전송하지 못했습니다.");

// A test sets its configuration, calls Lesson to build and load the sheet, and then drives the
// page through commands and ActivatePage. Until Lesson has run, page is null. Messages the page
// raises go into shown instead of opening a dialog, and a yes/no question is replied to with
// answer.
class VsRecTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, so tests with different names do not see
        // each other's recordings, and clearing it first removes what an earlier run left.
        dir = fs::temp_directory_path() /
              ("vsrec_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        SetWorkFolder(dir);
        main.m_recorder.SetWorkFolder(dir);
        main.m_player.SetWorkFolder(dir);
        main.m_player2.SetWorkFolder(dir);
        // Two seconds of a 440 Hz tone as the microphone.
        UseToneMicrophone(dir / "in.raw", dir / "out.raw");
        // Offline is the starting point; tests that upload switch the network on and set a server
        // address themselves.
        main.m_config.m_bNetwork = 0;
        main.m_tts.SetServer("127.0.0.1", 1); // nothing listens: synthesis fails
        main.m_studyInfo.m_strSemester = "2026-1";
        main.m_studyInfo.m_strVolume = "1";
        main.m_studyInfo.m_strDate = "20260105";
        main.m_studyInfo.m_strId = "learner";
        main.m_studyInfo.m_nEditable = 1;
        // The handler stands in for the user, so no dialog waits for a click. It reads answer at
        // the moment of the question, which lets a test change the reply between two commands. The
        // handler it replaces is kept for TearDown.
        old = SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            shown.push_back(text);
            return type == MB_YESNO ? answer : IDOK;
        });
    }
    void TearDown() override {
        // The page is null if a test stopped before Lesson found it. Hiding the page also abandons
        // a take still running, for instance after a failed assertion in the middle of a
        // recording.
        if (page) page->ActivatePage(0);
        main.m_player.Close();
        CAudioOutput::Instance().Shutdown();
        // Restored last, so a message raised while the page is being hidden still lands in shown.
        // It must be restored, because the fixture's handler captures this and would otherwise
        // outlive the fixture.
        SetMessageBoxHandler(std::move(old));
    }
    // Adds the words before the pages are created and loaded. State that Load depends on, such as
    // m_bRecordingDone or the server address, has to be set before this call. An assertion failing
    // in here returns to the test, which then carries on.
    void Lesson(int words) {
        for (int i = 0; i < words; ++i) {
            auto* word = new CVcWord;
            word->SetField(1, "word" + std::to_string(i + 1));
            word->SetField(2, "An example sentence for word " + std::to_string(i + 1) + ".");
            word->SetField(3, Utf8ToCp949("뜻 ") + std::to_string(i + 1));
            sheet.m_vsFile.m_words.Add(word);
        }
        ASSERT_EQ(sheet.CreatePages(&main.m_widget, QRect(151, 27, 864, 732)), 1);
        ASSERT_EQ(sheet.Load(), 1);
        // The recording page sits at index 2; the cast yields null if another page type is there,
        // and the assertion below reports it.
        page = dynamic_cast<CVsRecPage*>(sheet.GetPage(2));
        ASSERT_NE(page, nullptr);
    }
    // A missing control counts as disabled, so an expectation of false does not prove that the
    // button exists.
    bool Enabled(int id) { return page->GetDlgItem(id) && page->GetDlgItem(id)->isEnabled(); }
    // Gives false as well when the control is missing or is not an image button.
    bool Lit(int id) {
        auto* b = dynamic_cast<CKsImgButton*>(page->GetDlgItem(id));
        return b && b->GetHighlight();
    }
    // Records one take for the current word. The same command starts and stops the recording, so
    // m_bRecording is checked after both uses to notice a command that was ignored.
    void Record() {
        page->SendCommand(CRecPage::IDC_REC);
        ASSERT_EQ(page->m_bRecording, 1);
        // At 44.1 kHz, 16 bit and stereo a second takes 176400 bytes, so this waits for 29400
        // bytes, about 167 ms of sound. Counting bytes instead of sleeping guarantees that the
        // take holds data on a slow machine too. The null test covers a recorder that has no wave.
        ASSERT_TRUE(WaitUntil([&] {
            CRecordWave* w = main.m_recorder.m_pWave;
            return w && w->m_dwTotalBytes.load() >= 176400 / 6;
        }));
        page->SendCommand(CRecPage::IDC_REC);
        ASSERT_EQ(page->m_bRecording, 0);
    }
    // Expects the page to be on the first word, and leaves it on the last one. Next is sent before
    // each word but the first, and the position is checked so that a refused Next does not record
    // over the previous word.
    void RecordAll() {
        for (int i = 0; i < page->m_nItemCount; ++i) {
            if (i > 0) page->SendCommand(CRecPage::IDC_NEXT);
            ASSERT_EQ(page->m_nCurItem, i);
            Record();
        }
    }
    // Joins the takes in word order, skipping words without data. Completion empties m_recBuffers,
    // so a test that wants to compare the stored recording must call this beforehand.
    std::vector<char> Takes() {
        std::vector<char> all;
        for (int i = 0; i < page->m_recBuffers.GetSize(); ++i) {
            CZeRecBuffer* b = page->m_recBuffers.GetAt(i);
            if (b->HasData()) all.insert(all.end(), b->m_pData, b->m_pData + b->m_nSize);
        }
        return all;
    }
    // Pictures go to the shared temporary folder and not to dir, so clearing dir at the next run
    // does not delete them. A picture that cannot be saved does not fail the test.
    void Shot(const char* name) {
        QPixmap shot = page->grab();
        shot.save(QString::fromStdString((fs::temp_directory_path() / name).string()));
    }

    // Must stay declared before sheet, which is constructed with a reference to it; members are
    // destroyed in reverse order, so the sheet goes first.
    CTestMainWindow main;
    CVsSheet sheet{main};
    CVsRecPage* page = nullptr;
    fs::path dir;
    std::vector<std::string> shown;
    int answer = IDYES;
    MessageBoxHandler old;
};

} // namespace

// With no item to point at, the current index is -1, and activation neither shows the reminder nor
// starts the timer.
TEST_F(VsRecTest, ALessonWithoutWordsHasNoItemsAndAsksNothing) {
    Lesson(0);
    page->ActivatePage(1);
    EXPECT_EQ(page->m_nItemCount, 0);
    EXPECT_EQ(page->m_nCurItem, -1);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(page->IsTimerSet(CRecPage::kTimerRec));
    for (int id : {CRecPage::IDC_REC, CRecPage::IDC_PREV, CRecPage::IDC_NEXT, CRecPage::IDC_AUTO,
                   CRecPage::IDC_COMPLETE, CRecPage::IDC_PLAY, CRecPage::IDC_PAUSE, CRecPage::IDC_STOP})
        EXPECT_FALSE(Enabled(id)) << id;
}

// On the first pass Next opens once the current word has a take, while Previous and Complete stay
// off until all the words are recorded. Auto is on at the start and goes off at the end of the
// pass.
TEST_F(VsRecTest, ButtonsFollowTheWordsRecordedInOrder) {
    Lesson(3);
    page->ActivatePage(1);
    ASSERT_EQ(shown, std::vector<std::string>{kReminder});
    EXPECT_TRUE(page->IsTimerSet(CRecPage::kTimerRec));
    EXPECT_EQ(page->TimerPeriod(CRecPage::kTimerRec), 500);
    EXPECT_EQ(page->m_nCurItem, 0);
    EXPECT_TRUE(Enabled(CRecPage::IDC_READ));
    EXPECT_TRUE(Enabled(CRecPage::IDC_REC));
    EXPECT_FALSE(Enabled(CRecPage::IDC_NEXT));
    EXPECT_TRUE(Lit(CRecPage::IDC_AUTO));

    page->SendCommand(CRecPage::IDC_REC);
    ASSERT_EQ(page->m_bRecording, 1);
    EXPECT_TRUE(Lit(CRecPage::IDC_REC));
    EXPECT_FALSE(Enabled(CRecPage::IDC_PLAY));
    EXPECT_TRUE(Enabled(CRecPage::IDC_READ)); // listen and repeat while recording
    ASSERT_TRUE(WaitUntil([&] { return main.m_recorder.m_pWave->m_dwTotalBytes.load() >= 176400 / 6; }));
    // Called directly, so the check on the elapsed time does not depend on the 500 ms timer having
    // fired during so short a take.
    page->OnTimer(CRecPage::kTimerRec);
    EXPECT_GT(page->m_nRecMs, 0);
    Shot("vs_rec_recording.png");
    page->SendCommand(CRecPage::IDC_REC);

    // Word 1 of 3 recorded: on to word 2, but neither back nor complete.
    EXPECT_TRUE(Enabled(CRecPage::IDC_NEXT));
    EXPECT_FALSE(Enabled(CRecPage::IDC_PREV));
    EXPECT_FALSE(Enabled(CRecPage::IDC_COMPLETE));
    EXPECT_TRUE(Enabled(CRecPage::IDC_PLAY));
    page->SendCommand(CRecPage::IDC_NEXT);
    EXPECT_EQ(page->m_nCurItem, 1);
    EXPECT_FALSE(Enabled(CRecPage::IDC_NEXT));
    Record();
    page->SendCommand(CRecPage::IDC_NEXT);
    Record();
    EXPECT_EQ(page->m_bAllRecorded, 1);
    EXPECT_TRUE(Enabled(CRecPage::IDC_PREV));
    EXPECT_TRUE(Enabled(CRecPage::IDC_COMPLETE));
    EXPECT_FALSE(Enabled(CRecPage::IDC_AUTO));
    EXPECT_FALSE(Enabled(CRecPage::IDC_NEXT) && page->m_nCurItem + 1 < page->m_nItemCount);
    EXPECT_EQ(shown.size(), 1u); // the failed synthesis showed nothing
}

// Follows one recording through both answers to the completion question: No must leave the takes
// as they were, and Yes must move them into the sheet's result and lock the recording buttons.
TEST_F(VsRecTest, CompletionOfflineStoresTheJoinedTakesAndOnlyPlaysBack) {
    Lesson(2);
    page->ActivatePage(1);
    RecordAll();
    const std::vector<char> joined = Takes();
    ASSERT_FALSE(joined.empty());
    // Before completion Play plays the current word's take.
    page->SendCommand(CRecPage::IDC_PLAY);
    EXPECT_EQ(main.m_player.m_bPlaying, 1);
    EXPECT_GT(main.m_player.m_nLength, 0u);
    // RecordAll left the page on the second word, so the length is held against buffer 1, with 200
    // ms of tolerance.
    EXPECT_LT(main.m_player.m_nLength, unsigned(page->m_recBuffers.GetAt(1)->m_nDurationMs) + 200);
    page->SendCommand(CRecPage::IDC_STOP);
    EXPECT_EQ(main.m_player.m_bPlaying, 0);

    answer = IDNO;
    page->SendCommand(CRecPage::IDC_COMPLETE);
    EXPECT_EQ(page->m_bCompleted, 0);
    EXPECT_EQ(Takes(), joined);
    EXPECT_TRUE(Enabled(CRecPage::IDC_REC));

    answer = IDYES;
    page->SendCommand(CRecPage::IDC_COMPLETE);
    EXPECT_EQ(page->m_bCompleted, 1);
    // Completion is noted twice, on the page and in the sheet's result; the latter is what a later
    // Load goes by.
    EXPECT_EQ(sheet.m_vsUFile.m_bRecordingDone, 1);
    ASSERT_EQ(sheet.m_vsUFile.m_recording.GetSize(), int(joined.size()));
    EXPECT_EQ(0, std::memcmp(sheet.m_vsUFile.m_recording.GetData(), joined.data(), joined.size()));
    // The work folder must not keep a rec.mp3 once the recording is in the result.
    EXPECT_FALSE(fs::exists(dir / "rec.mp3"));
    EXPECT_EQ(page->m_recBuffers.GetSize(), 0);
    EXPECT_FALSE(page->IsTimerSet(CRecPage::kTimerRec));
    EXPECT_GT(main.m_player.m_nLength, 0u); // the whole recording is open
    EXPECT_EQ(shown.size(), 3u);            // reminder, No, Yes: nothing was sent
    for (int id : {CRecPage::IDC_READ, CRecPage::IDC_REC, CRecPage::IDC_PREV, CRecPage::IDC_NEXT,
                   CRecPage::IDC_AUTO, CRecPage::IDC_COMPLETE})
        EXPECT_FALSE(Enabled(id)) << id;
    for (int id : {CRecPage::IDC_PLAY, CRecPage::IDC_PAUSE, CRecPage::IDC_STOP}) EXPECT_TRUE(Enabled(id)) << id;
    page->SendCommand(CRecPage::IDC_PLAY);
    EXPECT_EQ(main.m_player.m_bPlaying, 1);
    Shot("vs_rec_completed.png");
    {
        // The page says it is done and lists the words it holds, greyed.
        const QImage done = page->grab().toImage();
        // Counting pixels of the text colour inside the box shows that something was drawn there,
        // without tying the test to one exact font rendering.
        EXPECT_GT(CountColour(done, CVsRecPage::kTimeBox, qRgb(255, 255, 255)), 40);
        EXPECT_GT(CountColour(done, CVsRecPage::kWordArea, CRecPage::kCompletedGrey.rgb()), 20);
    }

    // Shown again later: the stored recording opens, no reminder.
    page->ActivatePage(0);
    // The three earlier messages are dropped, so anything found afterwards comes from the second
    // activation.
    shown.clear();
    page->ActivatePage(1);
    EXPECT_TRUE(shown.empty());
    EXPECT_GT(main.m_player.m_nLength, 0u);
    EXPECT_FALSE(page->IsTimerSet(CRecPage::kTimerRec));
}

// Completion does not depend on the upload: the page and the result are marked done and the joined
// recording stays, although the server refuses the connection.
TEST_F(VsRecTest, AFailedUploadKeepsTheCompletedRecordingAndSaysSo) {
    Lesson(1);
    main.m_config.m_bNetwork = 1;
    main.m_config.m_strStudyServer = "127.0.0.1:1"; // nothing listens
    // Called after the configuration is changed, because the time-outs are taken from the object
    // passed in.
    ApplyHttpTimeouts(main.m_config);
    page->ActivatePage(1);
    RecordAll();
    page->SendCommand(CRecPage::IDC_COMPLETE);
    EXPECT_EQ(page->m_bCompleted, 1);
    EXPECT_EQ(sheet.m_vsUFile.m_bRecordingDone, 1);
    EXPECT_FALSE(sheet.m_vsUFile.m_recording.IsEmpty());
    // An assertion, since shown[2] must exist before it is read; further messages may follow it.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[2], kUploadFailed);
}

// The recording's upload to a server that takes the connection and never answers: the
// window goes on with the input blocked until the stall time-out, then the page says so
// and keeps the completed recording.
TEST_F(VsRecTest, AnUploadToASilentServerKeepsTheWindowGoingThenSaysSo) {
    CSilentServer silent;
    // The port stays 0 when binding or listening failed, and the test would then say nothing about
    // a silent server.
    ASSERT_GT(silent.Port(), 0);
    Lesson(1);
    main.m_config.m_bNetwork = 1;
    main.m_config.m_strStudyServer = "127.0.0.1:" + std::to_string(silent.Port());
    main.m_config.m_nStallTimeout = 1;
    ApplyHttpTimeouts(main.m_config);
    page->ActivatePage(1);
    RecordAll();
    // Created after the recording, so its timer is running when completion starts the transfer. No
    // wait follows the command below, so the ticks have to arrive while that command is still
    // being handled.
    CTransferWatch watch(main.Transfers());
    page->SendCommand(CRecPage::IDC_COMPLETE);
    // One second of stalling has room for about 50 ticks of 20 ms. Asking for more than 10 proves
    // that the event loop kept turning and leaves a margin for a loaded machine.
    EXPECT_GT(watch.m_nTicksDuring, 10);
    EXPECT_TRUE(watch.m_bBlocked);
    EXPECT_EQ(page->m_bCompleted, 1);
    EXPECT_FALSE(sheet.m_vsUFile.m_recording.IsEmpty());
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[2], kUploadFailed);
    // The time-outs are set by a call that names no connection, so the one-second stall limit
    // could carry over into later tests; a default configuration puts the usual values back.
    ApplyHttpTimeouts(CConfig());
}

// Word 1 gets a finished take and word 2 an interrupted one. Hiding the page must keep the first
// and discard the second.
TEST_F(VsRecTest, ReactivationRemindsAgainAndGoesBackToTheFirstWord) {
    Lesson(3);
    page->ActivatePage(1);
    Record();
    page->SendCommand(CRecPage::IDC_NEXT);
    page->SendCommand(CRecPage::IDC_REC);
    ASSERT_EQ(page->m_bRecording, 1);
    page->ActivatePage(0); // hidden mid-take: the take is abandoned
    EXPECT_EQ(page->m_bRecording, 0);
    EXPECT_EQ(main.m_recorder.m_pWave, nullptr);
    EXPECT_FALSE(page->IsTimerSet(CRecPage::kTimerRec));
    shown.clear();
    page->ActivatePage(1);
    EXPECT_EQ(shown, std::vector<std::string>{kReminder});
    EXPECT_EQ(page->m_nCurItem, 0);
    EXPECT_TRUE(page->m_recBuffers.GetAt(0)->HasData());
    EXPECT_FALSE(page->m_recBuffers.GetAt(1)->HasData());
}

TEST_F(VsRecTest, ACompletedUnitWithoutItsRecordingTriesTheServerQuietly) {
    // Set before Lesson, whose Load then finds a unit that is done but has no recording and turns
    // to the server. With nothing listening there, the page still counts as completed and offers
    // no items, although the lesson has two words.
    sheet.m_vsUFile.m_bRecordingDone = 1;
    main.m_config.m_bNetwork = 1;
    main.m_config.m_strStudyServer = "127.0.0.1:1";
    ApplyHttpTimeouts(main.m_config);
    Lesson(2);
    EXPECT_EQ(page->m_bCompleted, 1);
    EXPECT_EQ(page->m_nItemCount, 0);
    EXPECT_TRUE(sheet.m_vsUFile.m_recording.IsEmpty());
    page->ActivatePage(1);
    EXPECT_TRUE(shown.empty());
}

#if defined(ZEL_STUDY_SERVER) || defined(ZEL_TTS_SERVER)
#include "net/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn so that the child inherits this process's environment; POSIX leaves the
// declaration to the program.
extern char** environ;

namespace {

void StopChild(pid_t pid) {
    // The test is essential: kill with -1 would signal every process the user may signal, and with
    // 0 the test's own process group.
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        // Waiting collects the child, so no zombie remains and the server is gone by the time the
        // function returns.
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}


// Value of key in a "k=v;k=v" answer, or -1.
int AnswerValue(const std::string& answer, const std::string& key) {
    size_t at = 0;
    // A match counts at the start of the answer or right after a separator. For key Idx in
    // "tIdx=4;Idx=7" the match at 1 follows a t, so the search resumes at 4, finds the one at 7
    // behind the semicolon and returns 7.
    while ((at = answer.find(key + "=", at)) != std::string::npos) {
        // atoi stops at the next separator. A key whose value is not a number gives 0, which
        // differs from the -1 for a missing key.
        if (at == 0 || answer[at - 1] == ';' || answer[at - 1] == '&') return std::atoi(answer.c_str() + at + key.size() + 1);
        at += key.size();
    }
    return -1;
}


} // namespace
#endif

#ifdef ZEL_TTS_SERVER
namespace {
// Runs the speech server as a child for the lifetime of the object; Stop ends it early, so a test
// can go on without synthesis.
class TtsServerProcess {
public:
    bool Start(CTTSLib& tts) {
        port = FreePort();
        const std::string portText = std::to_string(port);
        std::vector<std::string> args = {ZEL_TTS_SERVER, "--port", portText};
        // The pointers refer to the strings in args, which must stay alive and unchanged until the
        // spawn call; the null entry ends the list.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid, ZEL_TTS_SERVER, nullptr, nullptr, argv.data(), environ) != 0) return false;
        tts.SetServer("127.0.0.1", port);
        SpeechBuffer probe;
        // A successful spawn does not mean that the server is listening yet, so a real synthesis
        // is tried until it returns data. If that never happens Start returns false, and the
        // destructor still ends the child.
        return WaitUntil([&] { return tts.Speak("ready", probe) && probe.HasData(); }, 10000);
    }
    ~TtsServerProcess() { StopChild(pid); }
    void Stop() {
        StopChild(pid);
        // Keeps the destructor from signalling a process number that the system may have given to
        // another process by then.
        pid = -1;
    }
    pid_t pid = -1;
    int port = -1;
};
} // namespace

TEST_F(VsRecTest, ReadSpeaksTheWordOnceAndAutoSpeaksTheNext) {
    TtsServerProcess tts;
    ASSERT_TRUE(tts.Start(main.m_tts));
    Lesson(2);
    // Auto is switched off by hand so that the command below has something to switch on. Both
    // happen before activation, which speaks the first word when Auto is on.
    page->m_bAutoPlay = 0;
    page->SendCommand(CRecPage::IDC_AUTO); // Auto back on
    ASSERT_EQ(page->m_bAutoPlay, 1);
    page->ActivatePage(1); // word 1 is spoken at once
    // Index of the word whose speech the page holds, here the first; it is -1 when there is none,
    // as after the failed synthesis further down.
    EXPECT_EQ(page->m_nTtsWord, 0);
    EXPECT_EQ(main.m_player.m_bPlaying, 1);
    const unsigned length = main.m_player.m_nLength;
    EXPECT_GT(length, 100u);
    tts.Stop(); // the word is kept: Read plays it again without the server
    main.m_player.Stop();
    page->SendCommand(CRecPage::IDC_READ);
    EXPECT_EQ(main.m_player.m_bPlaying, 1);
    EXPECT_EQ(main.m_player.m_nLength, length);
    Record();
    page->SendCommand(CRecPage::IDC_NEXT); // word 2 cannot be synthesised now: silence
    EXPECT_EQ(page->m_nCurItem, 1);
    EXPECT_EQ(page->m_nTtsWord, -1);
    EXPECT_EQ(main.m_player.m_bPlaying, 0);
    EXPECT_EQ(shown.size(), 1u);
}
#endif

#ifdef ZEL_STUDY_SERVER
namespace {
// The study server as a child process over a copy of the sample course's day.
class StudyServerProcess {
public:
    // Lays out a course folder with one day under root, starts the server on a free port and
    // returns true once it serves that day.
    bool Start(const fs::path& root) {
        const fs::path day = fs::path("ESL5") / "Vol04" / "20080619";
        // The error code is not examined after the copies; whether the course is usable shows in
        // the probe at the end.
        std::error_code ec;
        fs::create_directories(root / "course" / day, ec);
        fs::copy_file(fs::path(ZEL_SAMPLE_SOURCE_DIR) / "gcheck.json", root / "course" / "gcheck.json", ec);
        for (const char* f : {"day.json", "VS.json"})
            fs::copy_file(fs::path(ZEL_SAMPLE_SOURCE_DIR) / day / f, root / "course" / day / f, ec);
        port = FreePort();
        const std::string portText = std::to_string(port);
        const std::string course = (root / "course").string(), data = (root / "data").string();
        std::vector<std::string> args = {ZEL_STUDY_SERVER, "--port", portText, "--course", course,
                                         "--data", data, "--quiet"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid, ZEL_STUDY_SERVER, nullptr, nullptr, argv.data(), environ) != 0) return false;
        std::string answer;
        // Ready means more than an open port: the answer must also list the day's VS part, which
        // shows that the server has read the copied course.
        return WaitUntil([&] {
            return DownloadToString("127.0.0.1:" + portText +
                                        "/onlinestudy_v2_proc/daystudy_info.asp?semester=ESL5&volumn=Vol04&date=20080619",
                                    answer) != 0 &&
                   answer.find("VS=1") != std::string::npos;
        }, 10000);
    }
    ~StudyServerProcess() { StopChild(pid); }
    pid_t pid = -1;
    int port = -1;
};
} // namespace

TEST_F(VsRecTest, EndToEndTheJoinedRecordingIsStoredOnTheServerAndComesBack) {
    StudyServerProcess server;
    ASSERT_TRUE(server.Start(dir / "server"));
    main.m_config.m_bNetwork = 1;
    main.m_config.m_strStudyServer = "127.0.0.1:" + std::to_string(server.port);
    ApplyHttpTimeouts(main.m_config);
    // These must name the day that StudyServerProcess copied, ESL5/Vol04/20080619, or the server
    // has no such unit to report on.
    main.m_studyInfo.m_strSemester = "ESL5";
    main.m_studyInfo.m_strVolume = "Vol04";
    main.m_studyInfo.m_strDate = "20080619";
    main.m_studyInfo.m_strId = "learner";
    main.m_studyInfo.m_nEditable = 1;
    std::string progress;
    ASSERT_NE(DownloadToString(StudyDownloadUrl(main.StudyServer(), main.m_studyInfo, 1), progress), 0);
    // The numbers come from the server's own answer and are stored before the upload. AnswerValue
    // gives -1 for a missing key, so the check on pIdx also catches an answer of another shape.
    sheet.m_vsUFile.m_nTIdx = AnswerValue(progress, "tIdx");
    sheet.m_vsUFile.m_nSIdx = AnswerValue(progress, "sIdx");
    sheet.m_vsUFile.m_nPIdx = AnswerValue(progress, "pIdx");
    ASSERT_GT(sheet.m_vsUFile.m_nPIdx, 0) << progress;
    // Establishes the state before the upload, so that the 1 read after completion is known to
    // come from it.
    EXPECT_EQ(AnswerValue(progress, "recording"), 0) << progress;

    Lesson(3);
    page->ActivatePage(1);
    RecordAll();
    // Copied now, because completion empties the buffers; the file on the server and the recording
    // fetched back are both compared with it.
    const std::vector<char> joined = Takes();
    page->SendCommand(CRecPage::IDC_COMPLETE);
    ASSERT_EQ(page->m_bCompleted, 1);
    EXPECT_EQ(shown.size(), 2u) << "the upload and the completion report succeed quietly";

    // On the server: exactly the joined takes, and it plays as MP3.
    std::vector<fs::path> uploads;
    for (auto& e : fs::recursive_directory_iterator(dir / "server" / "data"))
        if (e.is_regular_file() && e.path().filename() == "VS_REC_1") uploads.push_back(e.path());
    // Exactly one file: none would mean a lost upload, and two that it was stored twice. It also
    // guards the index used below.
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(ReadAll(uploads[0]), joined);
    CZeMCIPlayer check;
    check.SetWorkFolder(dir);
    ASSERT_EQ(check.OpenFile(uploads[0], 1), 1);
    // Three takes of at least 167 ms make about 500 ms, so a floor of 450 ms shows that all three
    // are in the file and not just the first.
    EXPECT_GE(check.m_nLength, 3u * 150);
    check.Close();
    ASSERT_NE(DownloadToString(StudyDownloadUrl(main.StudyServer(), main.m_studyInfo, 1), progress), 0);
    EXPECT_EQ(AnswerValue(progress, "recording"), 1) << progress;
    EXPECT_EQ(AnswerValue(progress, "study"), 1) << progress;

    // A later run: the result holder says done but holds no recording; it is fetched.
    page->ActivatePage(0);
    sheet.m_vsUFile.m_recording.Reset();
    ASSERT_EQ(sheet.Load(), 1);
    ASSERT_EQ(sheet.m_vsUFile.m_recording.GetSize(), int(joined.size()));
    EXPECT_EQ(0, std::memcmp(sheet.m_vsUFile.m_recording.GetData(), joined.data(), joined.size()));
    page->ActivatePage(1);
    EXPECT_GT(main.m_player.m_nLength, 0u);
}
#endif
