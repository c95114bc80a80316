// The LS recording page: sentences recorded through the real recorder fed from a known PCM
// file (SDL's disk driver), completed, uploaded to a study server of our own and fetched
// back; the native sentence on the second player; the button table and screenshots.
#include "ls_test_support.h"
#include "audio/audio_output.h"
#include "decode/mp3_decoder.h"
#include "modules/ls/ls_rec_page.h"
#include "grab_support.h"
#include "modules/ls/ls_rules.h"
#include "../test_support.h"
#include "ui/image_button.h"
#include "../tone_microphone.h"

#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstring>

namespace {

using namespace lstest;

const char kReminder[] =
    "원어민의 소리를 듣고 원어민소리에 가장 가깝게 반드시 문장 또는 의미단락별 2회이상 반복 녹음 하세요";

class LsRecTest : public LsFixture {
  protected:
    void SetUp() override {
        LsFixture::SetUp();
        // Two seconds of a 440 Hz tone as the microphone.
        UseToneMicrophone(m_dir / "in.raw", m_dir / "out.raw");
        m_audio = SilentMp3(3000);
    }
    void TearDown() override {
        if (m_page) m_page->ActivatePage(0);
        m_main->m_player.Close();
        m_main->m_player2.Close();
        CAudioOutput::Instance().Shutdown();
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        LsFixture::TearDown();
    }
    // `topics` topics of three sentences; fill-outs and tests done; the page shown.
    void Open(int topics = 2, bool show = true) {
        for (int t = 0; t < topics; ++t) {
            AddTopic(MakeTopic(ThreeSentences(), {1}, m_audio));
        }
        for (int t = 0; t < topics; ++t) {
            m_sheet->m_lsUFile.SetStudy(t, 1);
            m_sheet->m_lsUFile.SetTest(t, 1);
            m_sheet->m_lsUFile.SetRecorded(t, -1); // as the server says "not recorded"
        }
        MakeSheet();
        m_page = static_cast<CLsRecPage*>(m_sheet->GetPage(2));
        m_main->m_widget.show();
        m_page->show();
        if (show) m_page->ActivatePage(1);
    }
    bool Enabled(int id) { return m_page->Button(id) && m_page->Button(id)->isEnabled(); }
    bool Lit(int id) { return m_page->Button(id) && m_page->Button(id)->GetHighlight(); }
    void Record() {
        m_page->SendCommand(CRecPage::IDC_REC);
        ASSERT_EQ(m_page->m_bRecording, 1);
        ASSERT_TRUE(WaitUntil([&] {
            CRecordWave* w = m_main->m_recorder.m_pWave;
            return w && w->m_dwTotalBytes.load() >= 176400 / 6;
        }));
        m_page->SendCommand(CRecPage::IDC_REC);
        ASSERT_EQ(m_page->m_bRecording, 0);
    }
    void RecordAll() {
        for (int i = 0; i < m_page->m_nItemCount; ++i) {
            if (i > 0) m_page->SendCommand(CRecPage::IDC_NEXT);
            ASSERT_EQ(m_page->m_nCurItem, i);
            Record();
        }
    }
    std::string Takes() {
        std::string all;
        for (int i = 0; i < m_page->m_recBuffers.GetSize(); ++i) {
            CZeRecBuffer* b = m_page->m_recBuffers.GetAt(i);
            if (b->HasData())
                all.append(reinterpret_cast<const char*>(b->m_pData), static_cast<size_t>(b->m_nSize));
        }
        return all;
    }
    QImage Shot(const std::string& name) {
        QApplication::processEvents();
        QImage img = m_page->grab().toImage();
        img.save(QString::fromStdString(ShotPath("ls", name + ".png").string()));
        return img;
    }

    std::vector<char> m_audio;
    CLsRecPage* m_page = nullptr;
};

TEST_F(LsRecTest, SentencesRecordInOrderAndTheButtonsFollow) {
    Open();
    EXPECT_EQ(m_messages, std::vector<std::string>{K(kReminder)});
    EXPECT_EQ(m_page->TimerPeriod(CRecPage::kTimerRec), 100);
    EXPECT_EQ(m_page->m_nItemCount, 3);
    EXPECT_EQ(m_page->m_nCurItem, 0);
    EXPECT_FALSE(Enabled(CRecPage::IDC_NEXT));
    EXPECT_FALSE(Enabled(CRecPage::IDC_COMPLETE));
    EXPECT_TRUE(Lit(CRecPage::IDC_AUTO));
    m_page->SendCommand(CRecPage::IDC_NEXT); // refused before a take
    EXPECT_EQ(m_page->m_nCurItem, 0);
    Record();
    EXPECT_TRUE(Enabled(CRecPage::IDC_NEXT));
    EXPECT_FALSE(Enabled(CRecPage::IDC_PREV));
    // "->" with Auto plays the next native sentence on the second player.
    m_page->SendCommand(CRecPage::IDC_NEXT);
    EXPECT_EQ(m_page->m_nCurItem, 1);
    EXPECT_TRUE(m_main->m_player2.m_bPlaying);
    EXPECT_LT(std::abs(static_cast<int>(m_main->m_player2.GetPosition()) - 1000), 150);
    EXPECT_FALSE(Enabled(CRecPage::IDC_NEXT));
    // Rec stops the native sentence first.
    Record();
    EXPECT_FALSE(m_main->m_player2.m_bPlaying);
    EXPECT_FALSE(Enabled(CRecPage::IDC_COMPLETE));
    m_page->SendCommand(CRecPage::IDC_NEXT);
    Record();
    EXPECT_TRUE(m_page->m_bAllRecorded);
    EXPECT_TRUE(Enabled(CRecPage::IDC_COMPLETE));
    EXPECT_TRUE(Enabled(CRecPage::IDC_PREV));
}

TEST_F(LsRecTest, ReadStopsAndRewindsThenPlaysToTheEndTime) {
    Open();
    m_page->SendCommand(CRecPage::IDC_READ);
    CZeMCIPlayer& native = m_main->m_player2;
    ASSERT_TRUE(native.m_bPlaying);
    native.SeekTo(600);
    native.Play(0);
    m_page->SendCommand(CRecPage::IDC_READ); // during play: stop and rewind
    EXPECT_FALSE(native.m_bPlaying);
    EXPECT_EQ(native.GetPosition(), 0u);
    m_page->SendCommand(CRecPage::IDC_READ);
    EXPECT_TRUE(native.m_bPlaying);
    native.SeekTo(990);
    native.Play(0);
    m_page->OnTimer(CRecPage::kTimerRec);
    EXPECT_TRUE(native.m_bPlaying);
    native.SeekTo(1000);
    native.Play(0);
    m_page->OnTimer(CRecPage::kTimerRec);
    EXPECT_FALSE(native.m_bPlaying);
    EXPECT_EQ(native.GetPosition(), 0u);
}

TEST_F(LsRecTest, ASentenceEndPastTheAudioStopsAtTheEnd) {
    AddTopic(MakeTopic({{"one <B>two</B>", 0, 1000}, {"three", 1000, 9000}}, {1}, m_audio));
    m_sheet->m_lsUFile.SetStudy(0, 1);
    m_sheet->m_lsUFile.SetTest(0, 1);
    MakeSheet();
    m_page = static_cast<CLsRecPage*>(m_sheet->GetPage(2));
    m_page->ActivatePage(1);
    m_page->SelectItem(1, 0);
    m_page->SendCommand(CRecPage::IDC_READ);
    CZeMCIPlayer& native = m_main->m_player2;
    native.SeekTo(9000);
    native.Play(0);
    m_page->OnTimer(CRecPage::kTimerRec);
    EXPECT_FALSE(native.m_bPlaying);
    EXPECT_EQ(native.GetPosition(), 1000u);
}

TEST_F(LsRecTest, PauseThreeTimesPausesResumesPauses) {
    Open();
    Record();
    m_page->SendCommand(CRecPage::IDC_PLAY);
    CZeMCIPlayer& player = m_main->m_player;
    ASSERT_TRUE(player.m_bPlaying);
    m_page->SendCommand(CRecPage::IDC_PAUSE);
    EXPECT_TRUE(m_page->m_bPaused);
    const unsigned at = player.GetPosition();
    PumpFor(150);
    EXPECT_EQ(player.GetPosition(), at);
    m_page->SendCommand(CRecPage::IDC_PAUSE);
    EXPECT_FALSE(m_page->m_bPaused);
    ASSERT_TRUE(WaitUntil([&] { return player.GetPosition() > at; }, 2000));
    m_page->SendCommand(CRecPage::IDC_PAUSE);
    EXPECT_TRUE(m_page->m_bPaused);
    // Play resumes too, and Pause works again after it.
    m_page->SendCommand(CRecPage::IDC_PLAY);
    EXPECT_FALSE(m_page->m_bPaused);
    m_page->SendCommand(CRecPage::IDC_PAUSE);
    EXPECT_TRUE(m_page->m_bPaused);
    m_page->SendCommand(CRecPage::IDC_STOP);
    EXPECT_FALSE(m_page->m_bPaused);
}

TEST_F(LsRecTest, TopicGating) {
    AddTopic(MakeTopic(ThreeSentences(), {1}, m_audio));
    AddTopic(MakeTopic(ThreeSentences(), {}, m_audio));
    AddTopic(MakeTopic(ThreeSentences(), {1}, m_audio));
    AddTopic(MakeTopic(ThreeSentences(), {1}, m_audio));
    CZeLsUFile& u = m_sheet->m_lsUFile;
    u.SetStudy(0, 1);
    u.SetTest(0, -1);
    u.SetStudy(1, 1);
    MakeSheet();
    m_page = static_cast<CLsRecPage*>(m_sheet->GetPage(2));
    m_page->ActivatePage(1);
    EXPECT_EQ(m_page->m_nTopic, 0); // the first topic always opens
    m_page->SelectTopic(1, 0);
    EXPECT_EQ(m_page->m_nTopic, 0); // topic 1's test open
    u.SetTest(0, 2);
    m_page->SelectTopic(1, 0);
    EXPECT_EQ(m_page->m_nTopic, 0); // topic 2 without questions keeps its test score -1
    u.SetStudy(2, 1);
    m_page->SelectTopic(2, 0);
    EXPECT_EQ(m_page->m_nTopic, 0); // its own test open
    u.SetTest(2, 0);
    m_page->SendCommand(CLsRecPage::IDC_TOPIC1 + 2);
    EXPECT_EQ(m_page->m_nTopic, 2); // topic 2 before it has no questions: no block
    u.SetStudy(3, 1);
    u.SetTest(3, 1);
    m_page->SelectTopic(3, 0);
    EXPECT_EQ(m_page->m_nTopic, 3);
    EXPECT_TRUE(Lit(CLsRecPage::IDC_TOPIC1 + 3));
    EXPECT_FALSE(Lit(CLsRecPage::IDC_TOPIC1));
    // Leaving and coming back opens topic 1 again.
    m_page->ActivatePage(0);
    m_page->ActivatePage(1);
    EXPECT_EQ(m_page->m_nTopic, 0);
}

TEST_F(LsRecTest, SwitchingWhileRecordingLeavesNoCaptureRunning) {
    Open();
    Record();
    m_page->SendCommand(CRecPage::IDC_NEXT);
    m_page->SendCommand(CRecPage::IDC_REC);
    ASSERT_EQ(m_page->m_bRecording, 1);
    m_page->SendCommand(CLsRecPage::IDC_TOPIC1 + 1); // another topic mid-take
    EXPECT_EQ(m_page->m_nTopic, 1);
    EXPECT_EQ(m_page->m_bRecording, 0);
    EXPECT_EQ(m_main->m_recorder.m_pWave, nullptr);
    EXPECT_EQ(m_page->m_nCurItem, 0);
    EXPECT_FALSE(m_page->CurrentHasTake()); // takes never survive a topic change
    Record();                               // the next topic records normally
    EXPECT_TRUE(m_page->CurrentHasTake());
    m_page->SendCommand(CRecPage::IDC_NEXT);
    m_page->SendCommand(CRecPage::IDC_REC);
    ASSERT_EQ(m_page->m_bRecording, 1);
    m_page->ActivatePage(0); // leaving the page mid-take
    EXPECT_EQ(m_page->m_bRecording, 0);
    EXPECT_EQ(m_main->m_recorder.m_pWave, nullptr);
    m_page->ActivatePage(1);
    Record();
    EXPECT_TRUE(m_page->CurrentHasTake());
}

TEST_F(LsRecTest, CompletedOnTheServerAndFetchedBackAfterARestart) {
    StartServer(2);
    Open();
    m_sheet->m_lsUFile.SetRecorded(1, 1); // the other topic recorded earlier
    RecordAll();
    const std::string joined = Takes();
    ASSERT_FALSE(joined.empty());
    QApplication::processEvents();
    Shot("rec-recording-done");
    m_page->SendCommand(CRecPage::IDC_COMPLETE);
    ASSERT_EQ(m_page->m_bCompleted, 1);
    EXPECT_EQ(m_messages.back(), K("다음 Topic Study 버턴을 눌러 새로운 학습을 시작하세요."));
    EXPECT_EQ(m_sheet->m_lsUFile.GetRecorded(0), 1);
    const CZeDataFile* kept = m_sheet->m_lsUFile.GetRecording(0);
    EXPECT_EQ(std::string(kept->View()), joined);
    EXPECT_FALSE(fs::exists(m_dir / "rec.mp3"));
    // The server holds exactly the joined takes, and they decode as MP3.
    const std::string stored = m_server->Upload("zeltest01", UploadKind::Recording, 1);
    EXPECT_EQ(stored, joined);
    {
        CMp3Decoder dec;
        std::ofstream(m_dir / "check.mp3", std::ios::binary) << stored;
        ASSERT_TRUE(dec.Open(m_dir / "check.mp3"));
        ASSERT_GT(dec.Rate(), 0);
        EXPECT_GT(dec.Frames() * 1000 / static_cast<uint64_t>(dec.Rate()), 400u);
    }
    EXPECT_EQ(Progress().GetInt("recording1"), 1);
    // Every piece is there: one completion notice.
    EXPECT_EQ(m_server->Requests("/onlinestudy_v2_proc/study_complete.asp"), 1);
    EXPECT_TRUE(Enabled(CRecPage::IDC_PLAY));
    EXPECT_FALSE(Enabled(CRecPage::IDC_REC));
    m_page->SendCommand(CRecPage::IDC_PLAY);
    EXPECT_TRUE(m_main->m_player.m_bPlaying);
    // The page lists the topic's sentences, greyed, and says the topic is done.
    const QImage done = Shot("rec-completed");
    EXPECT_GT(CountColour(done, CLsRecPage::CompletedListRect(), CRecPage::kCompletedGrey.rgb()), 3 * 30);
    EXPECT_GT(CountColour(done, CLsRecPage::TimeRect(), qRgb(255, 255, 255)), 40);

    // A new run: the holder knows the topic is recorded but not the data.
    m_page->ActivatePage(0);
    m_page = nullptr;
    NewSheet();
    CZeLsUFile& u = m_sheet->m_lsUFile;
    u.GetRecording(0)->Reset();
    MakeSheet();
    m_page = static_cast<CLsRecPage*>(m_sheet->GetPage(2));
    m_messages.clear();
    m_page->ActivatePage(1);
    EXPECT_TRUE(m_messages.empty()); // no reminder for a recorded topic
    EXPECT_EQ(m_page->m_bCompleted, 1);
    EXPECT_EQ(std::string(u.GetRecording(0)->View()), joined);
    m_page->SendCommand(CRecPage::IDC_PLAY);
    EXPECT_TRUE(m_main->m_player.m_bPlaying);
    EXPECT_GT(m_main->m_player.m_nLength, 400u);
}

TEST_F(LsRecTest, FailedUploadSaysSoAndTheCompletionCheckStillRuns) {
    Open(1);
    Config().m_bNetwork = 1;
    Config().m_strStudyServer = DeadServer();
    RecordAll();
    m_page->SendCommand(CRecPage::IDC_COMPLETE);
    EXPECT_EQ(m_page->m_bCompleted, 1);
    EXPECT_EQ(m_sheet->m_lsUFile.GetRecorded(0), 1);
    EXPECT_EQ(Count(K("녹음파일을 전송하지 못했습니다.")), 1);
    // Every piece is done, so the notice was tried too (and failed against nothing).
    EXPECT_EQ(Count(K("학습완료를 전송하지 못했습니다.")), 1);
    EXPECT_EQ(m_messages.back(), K("다른 학습으로 이동하세요."));
}

TEST_F(LsRecTest, ScreenshotsWhileRecordingWithAndWithoutTheBlankWords) {
    m_sheet->m_lsFile.m_nShowBlanks = 1;
    Open();
    m_page->SendCommand(CRecPage::IDC_REC);
    ASSERT_TRUE(WaitUntil([&] { return m_main->m_recorder.m_pWave->m_dwTotalBytes.load() >= 176400 / 4; }));
    m_page->OnTimer(CRecPage::kTimerRec);
    EXPECT_GT(m_page->m_nRecMs, 0);
    const QImage hidden = Shot("rec-recording-hidden-blanks");
    m_page->m_bShowText = 1; // as the 문장보기 button would, while recording
    m_page->update();
    const QImage shown = Shot("rec-recording-shown-blanks");
    EXPECT_NE(hidden, shown);
    m_page->SendCommand(CRecPage::IDC_REC);
    EXPECT_TRUE(Lit(CLsRecPage::IDC_SHOW_TEXT));
    m_sheet->m_lsFile.m_nShowBlanks = 0;
    m_page->UpdateButtons();
    EXPECT_FALSE(Lit(CLsRecPage::IDC_SHOW_TEXT));
}

} // namespace
