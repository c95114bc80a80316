// The WS recording page with the real recorder fed from a known tone (SDL's disk driver)
// against a study server of our own: the single take, completion into the result record,
// the upload and the completion report by stage, Network off, a failed upload, the text
// and teacher-view permissions, leaving while recording and the stored recording fetched
// again on a later run.
#include "../test_support.h"
#include "audio/audio_output.h"
#include "decode/mp3_decoder.h"
#include "modules/ws/ws_rec_page.h"
#include "modules/ws/ws_views.h"
#include "ui/rich_edit.h"
#include "ws_fixture.h"
#include "../tone_microphone.h"
#include "tts_test_support.h"
#include "ui/voice_compare_view.h"
#include "voice/voice_signal.h"

#include <QTest>

#include <cmath>

using namespace wstest;

namespace {

const std::string kDraft = "I go to school yesterday.\r\nIt was fun.";

class WsRecTest : public WsFixture {
  protected:
    void SetUp() override {
        WsFixture::SetUp();
        m_oldDriver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "dummy";
        // Two seconds of a 440 Hz tone as the microphone.
        UseToneMicrophone(m_dir / "in.raw", m_dir / "out.raw");
    }
    void TearDown() override {
        if (m_sheet && Page()) Page()->ActivatePage(0);
        if (m_main) m_main->m_player.Close();
        CAudioOutput::Instance().Shutdown();
        ::setenv("SDL_AUDIODRIVER", m_oldDriver.c_str(), 1);
        WsFixture::TearDown();
    }
    CWsRecPage* Page() { return dynamic_cast<CWsRecPage*>(m_sheet->GetPage(3)); }
    // A learner at stage 3: draft, a G-check on "go" corrected to "went" and an S-check on
    // "fun" whose correction was left empty.
    void Corrected(int stage) {
        U().Study1 = 2;
        U().Study2 = stage;
        U().m_strDraftPart[0] = kDraft;
        U().m_strDraft = U().ComposeDraft();
        auto add = [&](CWsRevision& r, int kind, const std::string& what, const std::string& answer) {
            auto c = std::make_unique<CWsCheckInfo>();
            c->m_nKind = kind;
            c->m_nStart = static_cast<int>(kDraft.find(what));
            c->m_nLength = static_cast<int>(what.size());
            c->m_strCode = kind == 1 ? "002" : "S";
            c->m_strAnswer = answer;
            r.m_checks.Add(std::move(c));
        };
        add(U().m_teacherChecks, 1, "go", "went");
        add(U().m_teacherChecks, 2, "fun", "great fun");
        add(U().m_corrections, 1, "go", "went");
        add(U().m_corrections, 2, "fun", "");
        if (stage >= 4) {
            U().Study3 = 90;
            U().m_strFeedback = "Good";
        }
    }
    // Records a take of at least bytes of the microphone.
    void Record(CWsRecPage* page, size_t bytes = 176400 / 4) {
        page->SendCommand(CRecPage::IDC_REC);
        ASSERT_EQ(page->m_bRecording, 1);
        ASSERT_TRUE(WaitUntil([&] {
            CRecordWave* w = m_main->m_recorder.m_pWave;
            return w && w->m_dwTotalBytes.load() >= bytes;
        }, 30000));
        page->SendCommand(CRecPage::IDC_REC);
        ASSERT_EQ(page->m_bRecording, 0);
    }
    // Records the item and completes with Yes; the take's bytes.
    std::vector<char> RecordAndComplete(CWsRecPage* page) {
        Record(page);
        CZeRecBuffer* take = page->CurrentBuffer();
        EXPECT_TRUE(take && take->HasData());
        std::vector<char> bytes =
            take ? std::vector<char>(take->m_pData, take->m_pData + take->m_nSize) : std::vector<char>();
        m_answer = IDYES;
        page->SendCommand(CRecPage::IDC_COMPLETE);
        return bytes;
    }
    bool Lit(CZePage* page, int id) {
        auto* b = dynamic_cast<CKsImgButton*>(page->GetDlgItem(id));
        return b && b->GetHighlight();
    }

    std::string m_oldDriver;
};

} // namespace

TEST_F(WsRecTest, RecordingAtStageThreeUploadsWithoutCompletionReport) {
    StartServer();
    Corrected(3);
    MakeSheet();
    CWsRecPage* page = Page();
    page->ActivatePage(1);
    page->show();
    EXPECT_TRUE(m_messages.empty()) << "no instruction box on activation";
    EXPECT_EQ(page->m_nItemCount, 1);
    EXPECT_EQ(page->TimerPeriod(CRecPage::kTimerRec), 500);
    // The corrected text: "went" for "go", the source text for the empty correction.
    EXPECT_EQ(JoinSegments(page->m_segments), "I went to school yesterday.\r\nIt was fun.\r\n\r\n\r\n\r\n");
    EXPECT_TRUE(Enabled(page, CRecPage::IDC_REC));
    EXPECT_FALSE(Enabled(page, CRecPage::IDC_COMPLETE));
    EXPECT_FALSE(Enabled(page, CRecPage::IDC_PLAY));
    EXPECT_TRUE(Lit(page, CWsRecPage::IDC_SHOW_TEXT));

    page->SendCommand(CRecPage::IDC_REC);
    ASSERT_TRUE(WaitUntil([&] { return m_main->m_recorder.m_pWave->m_dwTotalBytes.load() >= 176400 / 4; }));
    EXPECT_TRUE(Lit(page, CRecPage::IDC_REC));
    EXPECT_FALSE(Enabled(page, CRecPage::IDC_COMPLETE));
    Shot(page, "rec-recording");
    page->SendCommand(CRecPage::IDC_REC);
    // The single item is the last one: completion is offered at once.
    EXPECT_EQ(page->m_bAllRecorded, 1);
    EXPECT_TRUE(Enabled(page, CRecPage::IDC_COMPLETE));
    EXPECT_TRUE(Enabled(page, CRecPage::IDC_PLAY));
    CZeRecBuffer* take = page->CurrentBuffer();
    ASSERT_TRUE(take && take->HasData());
    const std::vector<char> bytes(take->m_pData, take->m_pData + take->m_nSize);
    m_answer = IDYES;
    page->SendCommand(CRecPage::IDC_COMPLETE);
    EXPECT_EQ(page->m_bCompleted, 1);
    EXPECT_EQ(U().Recording, 1);
    EXPECT_EQ(U().m_recording.GetSize(), static_cast<int>(bytes.size()));
    EXPECT_FALSE(fs::exists(m_dir / "work" / "rec.mp3"));
    EXPECT_FALSE(Enabled(page, CRecPage::IDC_REC));
    EXPECT_FALSE(Enabled(page, CRecPage::IDC_COMPLETE));
    EXPECT_TRUE(Enabled(page, CRecPage::IDC_PLAY));
    // On the server: WS_REC_1 is the take, it decodes, and Recording is 1; no report yet.
    EXPECT_EQ(Progress().GetInt("Recording"), 1);
    const fs::path fetched = m_dir / "fetched.mp3";
    ASSERT_TRUE(
        DownloadToFile(RecDownloadUrl(Server(), m_main->m_studyInfo, 4, U().BuildIndexQuery(), 1), fetched));
    EXPECT_EQ(ReadAll(fetched), bytes);
    CMp3Decoder decoder;
    ASSERT_TRUE(decoder.Open(fetched));
    int16_t pcm[2 * 1152];
    EXPECT_GT(decoder.Read(pcm, 1152), 0u);
    EXPECT_EQ(Requests("study_complete"), 0);
    EXPECT_TRUE(m_messages.size() == 1) << "only the completion question";
    Shot(page, "rec-complete-text");
    page->SendCommand(CWsRecPage::IDC_SHOW_TEXT);
    EXPECT_EQ(page->m_bShowText, 0);
    Shot(page, "rec-complete-no-text");
    page->SendCommand(CWsRecPage::IDC_TEACHER_REVISION);
    auto* view = dynamic_cast<CWsRevisionViewDlg*>(page->m_teacherView.Get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Edit()->GetText(), "I went to school yesterday.\r\nIt was great fun.\r\n\r\n\r\n\r\n");
    Shot(view, "rec-teacher-view");
    page->SendCommand(CWsRecPage::IDC_TEACHER_REVISION);
    EXPECT_EQ(page->m_teacherView.Get(), nullptr);

    // A later run fetches the stored recording and plays it.
    page->ActivatePage(0);
    NewWindow();
    Corrected(3);
    U().Recording = 1;
    MakeSheet();
    page = Page();
    EXPECT_EQ(U().m_recording.GetSize(), static_cast<int>(bytes.size()));
    page->ActivatePage(1);
    EXPECT_EQ(page->m_bCompleted, 1);
    EXPECT_TRUE(Enabled(page, CRecPage::IDC_PLAY));
    EXPECT_FALSE(Enabled(page, CRecPage::IDC_REC));
    EXPECT_GE(m_main->m_player.m_nDeviceId, 0);
}

TEST_F(WsRecTest, AtStageFourTheUnitIsReportedOnce) {
    StartServer();
    Corrected(4);
    MakeSheet();
    Page()->ActivatePage(1);
    RecordAndComplete(Page());
    EXPECT_EQ(Page()->m_bCompleted, 1);
    EXPECT_EQ(Requests("study_complete"), 1);
    EXPECT_EQ(m_messages.size(), 1u);
}

TEST_F(WsRecTest, NetworkOffStoresAndSendsNothing) {
    StartServer();
    Network(0);
    Corrected(4);
    MakeSheet();
    Page()->ActivatePage(1);
    const std::vector<char> bytes = RecordAndComplete(Page());
    EXPECT_EQ(Page()->m_bCompleted, 1);
    EXPECT_EQ(U().Recording, 1);
    EXPECT_EQ(U().m_recording.GetSize(), static_cast<int>(bytes.size()));
    EXPECT_EQ(Requests("rec_upload"), 0);
    EXPECT_EQ(Requests("study_complete"), 0);
}

TEST_F(WsRecTest, FailedUploadShowsItsMessageSendsNoReportAndStaysComplete) {
    StartServer();
    Corrected(4);
    MakeSheet();
    Page()->ActivatePage(1);
    Record(Page());
    StopServer();
    m_answer = IDYES;
    Page()->SendCommand(CRecPage::IDC_COMPLETE);
    EXPECT_EQ(Count(K("녹음파일을 전송하지 못했습니다.")), 1);
    EXPECT_EQ(Count(K("학습완료를 전송하지 못했습니다.")), 0);
    EXPECT_EQ(Page()->m_bCompleted, 1);
    EXPECT_EQ(U().Recording, 1);
    EXPECT_FALSE(Enabled(Page(), CRecPage::IDC_REC));
    EXPECT_FALSE(Enabled(Page(), CRecPage::IDC_COMPLETE));
    EXPECT_TRUE(Enabled(Page(), CRecPage::IDC_PLAY));
}

// At stage 4 the completion notice follows the recording: when the server is away the
// recording is kept with the notice behind it (the page shows only the upload's message),
// and the re-send delivers the recording byte for byte, then the notice.
TEST_F(WsRecTest, AKeptRecordingCarriesTheCompletionNoticeBehindIt) {
    StartServer();
    Corrected(4);
    MakeSheet();
    OpenOutbox();
    Page()->ActivatePage(1);
    Record(Page());
    const int port = m_port;
    StopServer();
    m_answer = IDYES;
    Page()->SendCommand(CRecPage::IDC_COMPLETE);
    EXPECT_EQ(Count(K("녹음파일을 전송하지 못했습니다.")), 1);
    EXPECT_EQ(Count(K("학습완료를 전송하지 못했습니다.")), 0);
    ASSERT_EQ(Page()->m_bCompleted, 1);
    CZeTransferRunner& runner = m_main->Transfers();
    const std::vector<std::string> names = runner.Outbox().List();
    ASSERT_EQ(names.size(), 2u);
    COutboxEntry recording, notice;
    ASSERT_TRUE(runner.Outbox().Read(names[0], recording));
    ASSERT_TRUE(runner.Outbox().Read(names[1], notice));
    EXPECT_EQ(recording.m_strFileName, RecUploadName(m_main->m_studyInfo, 4, 1));
    ASSERT_EQ(recording.m_body.size(), static_cast<size_t>(U().m_recording.GetSize()));
    EXPECT_EQ(0, std::memcmp(recording.m_body.data(), U().m_recording.GetData(), recording.m_body.size()));
    EXPECT_EQ(notice.m_strAfter, names[0]);
    EXPECT_NE(notice.m_strUrl.find("/study_complete.asp?"), std::string::npos);

    StartServer(port);
    EXPECT_EQ(runner.ResendOutbox(), 2);
    const std::vector<std::string> paths = Paths();
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(paths.end() - 2, paths.end()),
              (std::vector<std::string>{"POST /onlinestudy_v2_proc/rec_upload.asp",
                                        "GET /onlinestudy_v2_proc/study_complete.asp"}));
    EXPECT_EQ(Requests("rec_upload"), 1);
    EXPECT_EQ(Requests("study_complete"), 1);
    EXPECT_EQ(Progress().GetInt("Recording"), 1);
    EXPECT_EQ(runner.UnsentCount(), 0);
}

TEST_F(WsRecTest, LeavingWhileRecordingDiscardsTheTake) {
    Corrected(3);
    MakeSheet();
    CWsRecPage* page = Page();
    page->ActivatePage(1);
    Record(page);
    const int first = page->CurrentBuffer()->m_nSize;
    page->SendCommand(CRecPage::IDC_REC);
    ASSERT_EQ(page->m_bRecording, 1);
    page->ActivatePage(0);
    EXPECT_EQ(page->m_bRecording, 0);
    EXPECT_EQ(m_main->m_recorder.m_pWave, nullptr);
    page->ActivatePage(1);
    EXPECT_EQ(page->m_bRecording, 0);
    ASSERT_NE(page->CurrentBuffer(), nullptr);
    EXPECT_EQ(page->CurrentBuffer()->m_nSize, first);
}

TEST_F(WsRecTest, PermissionsAndTheReviewer) {
    for (int allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        NewWindow();
        Corrected(3);
        m_sheet->m_wsFile.m_bRecTextAllowed = allowed;
        m_sheet->m_wsFile.m_bRecTeacherViewAllowed = allowed;
        MakeSheet();
        CWsRecPage* page = Page();
        page->ActivatePage(1);
        EXPECT_EQ(page->m_bShowText, allowed);
        EXPECT_EQ(Enabled(page, CWsRecPage::IDC_SHOW_TEXT), allowed == 1);
        EXPECT_EQ(Enabled(page, CWsRecPage::IDC_TEACHER_REVISION), allowed == 1);
        page->SendCommand(CWsRecPage::IDC_SHOW_TEXT);
        EXPECT_EQ(page->m_bShowText, allowed ? 0 : 0);
        page->SendCommand(CWsRecPage::IDC_SHOW_TEXT);
        EXPECT_EQ(page->m_bShowText, allowed);
        page->SendCommand(CWsRecPage::IDC_TEACHER_REVISION);
        EXPECT_EQ(page->m_teacherView.Get() != nullptr, allowed == 1);
        page->ActivatePage(0);
        EXPECT_EQ(page->m_teacherView.Get(), nullptr);
    }
    // A reviewer does not record for the learner.
    NewWindow(0, 1);
    Corrected(3);
    MakeSheet();
    Page()->ActivatePage(1);
    EXPECT_FALSE(Enabled(Page(), CRecPage::IDC_REC));
    Page()->SendCommand(CRecPage::IDC_REC);
    EXPECT_EQ(Page()->m_bRecording, 0);
    EXPECT_FALSE(Enabled(Page(), CRecPage::IDC_COMPLETE));
}

// The compare button at its place on the page, pressed with the mouse after a spoken take:
// the view speaks the corrected text through the text-to-speech server as the model and
// shows the two voices with a score.
TEST_F(WsRecTest, TheCompareButtonShowsTheTakeBesideTheSpokenCorrectedText) {
    ttstest::ServerProcess tts;
    ASSERT_TRUE(tts.Start({}, true));
    m_main->m_tts.SetServer("127.0.0.1", tts.Port());
    // The learner reads the corrected text (a woman's voice from espeak-ng) into the microphone.
    const fs::path spoken = m_dir / "take.wav";
    ASSERT_EQ(std::system(("espeak-ng -v en-us+f2 -w '" + spoken.string() +
                           "' 'I went to school yesterday. It was fun.'").c_str()),
              0);
    CVoiceSignal take;
    ASSERT_EQ(LoadVoiceFile(spoken, &take), VoiceStatus::kOk);
    CVoiceSignal mic = ResampleVoice(take, 44100);
    mic.samples.resize(mic.samples.size() + 22050, 0.0f);
    const size_t micBytes = UseMicrophone(m_dir / "in.raw", m_dir / "out.raw", mic.samples);

    StartServer();
    Corrected(3);
    MakeSheet();
    CWsRecPage* page = Page();
    page->ActivatePage(1);
    page->show();
    QWidget* button = page->GetDlgItem(CRecPage::IDC_COMPARE);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry().topLeft(), QPoint(124, 674));
    EXPECT_FALSE(button->isEnabled()); // no take yet

    Record(page, micBytes * 9 / 10);
    ASSERT_TRUE(button->isEnabled());

    QTest::mouseClick(button, Qt::LeftButton);
    CVoiceCompareView* view = page->CompareView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsBusy(); }, 60000));
    const CVoiceCompare* r = view->Result();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->status, VoiceStatus::kOk) << view->ScoreText().toStdString();
    EXPECT_EQ(view->ScoreText(), QString::number(r->score));
    // The model is the corrected text ("went"), not the draft: both say the same words.
    EXPECT_GE(r->score, 30);
    Shot(view, "ws_compare_view");
}
