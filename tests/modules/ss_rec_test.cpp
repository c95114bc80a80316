// The SS recording page with the real recorder fed a known tone (SDL's disk driver): one
// take per sentence, the buttons, completion stored, uploaded and reported to a study
// server, the stored recording fetched back on a later run, and screenshots.
#include "modules/ss/ss_rec_page.h"
#include "../test_support.h"
#include "audio/audio_output.h"
#include "grab_support.h"
#include "ss_fixture.h"
#include "ui/image_button.h"
#include "../tone_microphone.h"

#include <cmath>
#include <cstring>

namespace {

using namespace sstest;

const std::string& Instruction() {
    static const std::string text =
        K("원어민의 소리를 듣고 원어민소리에 가장 가깝게 반드시 2회이상 반복 녹음 하세요.");
    return text;
}

class SsRecTest : public SsFixture {
  protected:
    void SetUp() override {
        SsFixture::SetUp();
        // Two seconds of a 440 Hz tone as the microphone.
        UseToneMicrophone(m_dir / "in.raw", m_dir / "out.raw");
        m_answer = IDYES;
    }
    void TearDown() override {
        if (m_page) m_page->ActivatePage(0);
        m_main->m_player.Close();
        CAudioOutput::Instance().Shutdown();
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        SsFixture::TearDown();
    }
    void Open(int n) {
        AddSentences(n);
        m_sheet->m_ssUFile.Study2 = 1;
        m_sheet->m_ssUFile.test = 1;
        Load();
        m_page = static_cast<CSsRecPage*>(m_sheet->GetPage(CSsSheet::kPageRecording));
        m_sheet->SetCurrentPage(CSsSheet::kPageRecording, 0);
        m_page->show();
    }
    bool Enabled(int id) { return m_page->GetDlgItem(id) && m_page->GetDlgItem(id)->isEnabled(); }
    bool Lit(int id) {
        auto* b = dynamic_cast<CKsImgButton*>(m_page->GetDlgItem(id));
        return b && b->GetHighlight();
    }
    void StartTake() {
        m_page->SendCommand(CRecPage::IDC_REC);
        ASSERT_EQ(m_page->m_bRecording, 1);
        ASSERT_TRUE(WaitUntil([&] {
            CRecordWave* w = m_main->m_recorder.m_pWave;
            return w && w->m_dwTotalBytes.load() >= 176400 / 6;
        }));
    }
    void Record() {
        StartTake();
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
    std::vector<char> Takes() {
        std::vector<char> all;
        for (int i = 0; i < m_page->m_recBuffers.GetSize(); ++i) {
            CZeRecBuffer* b = m_page->m_recBuffers.GetAt(i);
            if (b->HasData()) all.insert(all.end(), b->m_pData, b->m_pData + b->m_nSize);
        }
        return all;
    }

    CSsRecPage* m_page = nullptr;
};

TEST_F(SsRecTest, ButtonTable) {
    Open(3);
    m_page->ActivatePage(1);
    ASSERT_EQ(m_messages, std::vector<std::string>{Instruction()});
    EXPECT_EQ(m_page->TimerPeriod(CRecPage::kTimerRec), 500);
    using B = CRecPage;
    struct Row {
        const char* state;
        std::vector<int> on, off, lit;
    };
    auto check = [&](const Row& r) {
        for (int id : r.on)
            EXPECT_TRUE(Enabled(id)) << r.state << " " << id;
        for (int id : r.off)
            EXPECT_FALSE(Enabled(id)) << r.state << " " << id;
        for (int id : {B::IDC_REC, B::IDC_AUTO}) {
            const bool lit = std::find(r.lit.begin(), r.lit.end(), id) != r.lit.end();
            EXPECT_EQ(Lit(id), lit) << r.state << " " << id;
        }
    };
    check({"valid, no take",
           {B::IDC_READ, B::IDC_REC, B::IDC_AUTO},
           {B::IDC_PREV, B::IDC_NEXT, B::IDC_COMPLETE, B::IDC_PLAY, B::IDC_PAUSE, B::IDC_STOP},
           {}});
    m_page->SendCommand(B::IDC_AUTO);
    check({"auto on", {B::IDC_AUTO}, {}, {B::IDC_AUTO}});
    m_page->SendCommand(B::IDC_AUTO);
    StartTake();
    Shot(m_page, "rec-recording.png");
    check({"recording",
           {B::IDC_REC, B::IDC_AUTO},
           {B::IDC_READ, B::IDC_PREV, B::IDC_NEXT, B::IDC_COMPLETE, B::IDC_PLAY, B::IDC_PAUSE, B::IDC_STOP},
           {B::IDC_REC}});
    m_page->SendCommand(B::IDC_REC);
    check({"has data",
           {B::IDC_READ, B::IDC_REC, B::IDC_NEXT, B::IDC_AUTO, B::IDC_PLAY, B::IDC_PAUSE, B::IDC_STOP},
           {B::IDC_PREV, B::IDC_COMPLETE},
           {}});
    m_page->SendCommand(B::IDC_NEXT);
    check({"next item, no take", {B::IDC_REC}, {B::IDC_NEXT, B::IDC_PLAY}, {}});
    Record();
    m_page->SendCommand(B::IDC_NEXT);
    Record();
    // On the last sentence there is nothing for "->" to open.
    check({"all recorded",
           {B::IDC_READ, B::IDC_REC, B::IDC_PREV, B::IDC_COMPLETE, B::IDC_PLAY},
           {B::IDC_AUTO, B::IDC_NEXT},
           {}});
    m_page->SendCommand(B::IDC_PREV);
    check({"all recorded, an earlier sentence", {B::IDC_PREV, B::IDC_NEXT, B::IDC_COMPLETE}, {}, {}});
    m_page->SendCommand(B::IDC_NEXT);
    StartTake(); // recording the last one again
    check({"all recorded, recording",
           {B::IDC_COMPLETE, B::IDC_REC},
           {B::IDC_PREV, B::IDC_NEXT, B::IDC_PLAY},
           {B::IDC_REC}});
    m_page->SendCommand(B::IDC_COMPLETE); // refused while a take runs
    EXPECT_EQ(m_page->m_bCompleted, 0);
    m_page->SendCommand(B::IDC_REC);
    m_page->SendCommand(B::IDC_COMPLETE);
    ASSERT_EQ(m_page->m_bCompleted, 1);
    check({"completed",
           {B::IDC_PLAY, B::IDC_PAUSE, B::IDC_STOP},
           {B::IDC_READ, B::IDC_REC, B::IDC_PREV, B::IDC_NEXT, B::IDC_AUTO, B::IDC_COMPLETE},
           {}});
    // Completed: the time box says so and the sentences are listed, greyed.
    const QImage done = m_page->grab().toImage();
    EXPECT_GT(CountColour(done, CSsRecPage::kTimeRect, qRgb(255, 255, 255)), 40);
    EXPECT_GT(CountColour(done, CSsRecPage::kItemArea, CRecPage::kCompletedGrey.rgb()), 3 * 40);
    Shot(m_page, "rec-completed.png");
}

TEST_F(SsRecTest, CounterTimeAndTheHiddenPart) {
    Open(5);
    m_page->ActivatePage(1);
    const QImage skin = m_page->m_bmpSkin.toImage();
    m_page->m_nRecMs = 65000;
    const QImage image = m_page->grab().toImage();
    // Some text was drawn in both boxes.
    auto differs = [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixel(x, y) != skin.pixel(x, y)) return true;
        return false;
    };
    EXPECT_TRUE(differs(CSsRecPage::kCounterRect));
    EXPECT_TRUE(differs(CSsRecPage::kTimeRect));
    // The marked part ("like") is only a yellow line: no white in its place, yellow below it.
    int yellow = 0;
    for (int y = 240; y < 330; ++y)
        for (int x = 40; x < 825; ++x)
            if (image.pixel(x, y) == qRgb(255, 255, 0)) ++yellow;
    EXPECT_GT(yellow, 20);
    // The line is 3 pixels high wherever it runs: every yellow column holds 3 yellow rows.
    int columns = 0;
    for (int x = 40; x < 825; ++x) {
        int rows = 0;
        for (int y = 240; y < 330; ++y)
            if (image.pixel(x, y) == qRgb(255, 255, 0)) ++rows;
        if (rows == 0) continue;
        ++columns;
        EXPECT_EQ(rows, CSsRecPage::kHiddenLineHeight) << "column " << x;
    }
    EXPECT_GT(columns, 10);
    Shot(m_page, "rec-open.png");
}

TEST_F(SsRecTest, InstructionOnEveryActivationAndAutoStopsOnceAllAreRecorded) {
    Open(2);
    m_page->ActivatePage(1);
    m_page->ActivatePage(0);
    m_page->ActivatePage(1);
    EXPECT_EQ(m_messages, (std::vector<std::string>{Instruction(), Instruction()}));
    m_page->SendCommand(CRecPage::IDC_AUTO);
    ASSERT_EQ(m_page->m_bAutoPlay, 1);
    const size_t spoken = m_tts.Texts().size();
    Record();
    m_page->SendCommand(CRecPage::IDC_NEXT); // auto: the sentence is spoken
    EXPECT_EQ(m_tts.Texts().size(), spoken + 1);
    EXPECT_EQ(m_tts.Texts().back(), "I like apples number 1.");
    Record();
    ASSERT_EQ(m_page->m_bAllRecorded, 1);
    m_page->SendCommand(CRecPage::IDC_PREV); // all recorded: no more automatic plays
    EXPECT_EQ(m_page->m_nCurItem, 0);
    EXPECT_EQ(m_tts.Texts().size(), spoken + 1);
    m_page->SendCommand(CRecPage::IDC_READ); // Read still speaks, the clip is made again
    EXPECT_EQ(m_tts.Texts().size(), spoken + 2);
    EXPECT_EQ(m_tts.Texts().back(), "I like apples number 0.");
}

TEST_F(SsRecTest, LeavingWhileRecordingStopsTheCaptureAndKeepsTheTakes) {
    Open(2);
    m_page->ActivatePage(1);
    Record();
    const std::vector<char> first = Takes();
    StartTake(); // a second take of the first sentence
    m_page->ActivatePage(0);
    EXPECT_EQ(m_page->m_bRecording, 0);
    EXPECT_EQ(m_main->m_recorder.m_pWave, nullptr);
    EXPECT_FALSE(m_page->IsTimerSet(CRecPage::kTimerRec));
    EXPECT_EQ(Takes(), first); // the earlier take stays
    // Takes survive switching pages inside SS; entering the module again drops them.
    m_page->ActivatePage(1);
    EXPECT_EQ(Takes(), first);
    m_page->ActivatePage(0);
    ASSERT_EQ(m_sheet->Load(), 1);
    EXPECT_TRUE(Takes().empty());
}

TEST_F(SsRecTest, AJoinThatCannotBeWrittenKeepsTheTakes) {
    Open(2);
    m_page->ActivatePage(1);
    RecordAll();
    const std::vector<char> takes = Takes();
    fs::create_directories(m_dir / "rec.mp3"); // a folder where the joined file must go
    m_page->SendCommand(CRecPage::IDC_COMPLETE);
    EXPECT_EQ(m_page->m_bCompleted, 0);
    EXPECT_EQ(m_sheet->m_ssUFile.Recording, 0);
    EXPECT_EQ(Takes(), takes);
    fs::remove_all(m_dir / "rec.mp3");
}

TEST_F(SsRecTest, CompletionStoredUploadedAndReportedOnce) {
    StartServer();
    Open(3);
    m_sheet->m_ssUFile.Study2 = 1; // as the study page left it
    m_page->ActivatePage(1);
    RecordAll();
    const std::vector<char> joined = Takes();
    ASSERT_FALSE(joined.empty());
    m_page->SendCommand(CRecPage::IDC_COMPLETE);
    ASSERT_EQ(m_page->m_bCompleted, 1);
    EXPECT_EQ(m_sheet->m_ssUFile.Recording, 1);
    EXPECT_FALSE(fs::exists(m_dir / "rec.mp3"));
    ASSERT_EQ(m_sheet->m_ssUFile.m_recording.GetSize(), int(joined.size()));
    EXPECT_EQ(0, std::memcmp(m_sheet->m_ssUFile.m_recording.GetData(), joined.data(), joined.size()));
    EXPECT_EQ(Requests("rec_upload.asp"), 1);
    EXPECT_EQ(Requests("study_complete.asp"), 1);
    // The instruction and the completion question: no failure.
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[0], Instruction());
    // The server holds exactly the joined takes.
    CZeDataFile stored;
    ASSERT_TRUE(m_sheet->FetchRecording(stored));
    ASSERT_EQ(stored.GetSize(), int(joined.size()));
    EXPECT_EQ(0, std::memcmp(stored.GetData(), joined.data(), joined.size()));
    // A later run: the server says the recording is done; it is fetched once and plays.
    NewSheet();
    m_sheet->m_ssUFile = CZeSsUFile();
    Refresh();
    EXPECT_EQ(m_sheet->m_ssUFile.Recording, 1);
    Load();
    m_page = static_cast<CSsRecPage*>(m_sheet->GetPage(CSsSheet::kPageRecording));
    EXPECT_EQ(Requests("rec_download.asp"), 2); // the test's own fetch and the page's
    ASSERT_EQ(m_sheet->m_ssUFile.m_recording.GetSize(), int(joined.size()));
    m_messages.clear();
    m_page->ActivatePage(1);
    EXPECT_TRUE(m_messages.empty());
    m_page->SendCommand(CRecPage::IDC_PLAY);
    EXPECT_EQ(m_main->m_player.m_bPlaying, 1);
    EXPECT_GT(m_main->m_player.m_nLength, 300u); // three takes of about a third of a second
}

TEST_F(SsRecTest, NoReportWithoutTheStudyAndARefusedUploadStillReports) {
    StartServer();
    Open(1);
    m_sheet->m_ssUFile.Study2 = 0;
    m_page->ActivatePage(1);
    RecordAll();
    m_page->SendCommand(CRecPage::IDC_COMPLETE);
    ASSERT_EQ(m_page->m_bCompleted, 1);
    EXPECT_EQ(Requests("rec_upload.asp"), 1);
    EXPECT_EQ(LoggedRequests("study_complete.asp"), 0);
    // A refused upload (another learner's id in the name) shows its message; the report still goes.
    NewSheet();
    m_sheet->m_ssUFile = CZeSsUFile();
    Refresh();
    m_sheet->m_ssUFile.Study2 = 1;
    m_sheet->m_ssUFile.Recording = 0;
    m_main->m_studyInfo.m_strDate = "19990101"; // a day the course does not have
    Load();
    m_page = static_cast<CSsRecPage*>(m_sheet->GetPage(CSsSheet::kPageRecording));
    m_page->ActivatePage(1);
    RecordAll();
    m_messages.clear();
    m_page->SendCommand(CRecPage::IDC_COMPLETE);
    ASSERT_EQ(m_page->m_bCompleted, 1);
    EXPECT_NE(std::find(m_messages.begin(), m_messages.end(), K("녹음파일을 전송하지 못했습니다.")),
              m_messages.end());
    EXPECT_EQ(Requests("study_complete.asp"), 1);
}

TEST_F(SsRecTest, NothingFetchedWithNetworkOff) {
    m_sheet->m_ssUFile.Recording = 1;
    Open(2);
    EXPECT_EQ(m_page->m_bCompleted, 1);
    EXPECT_TRUE(m_sheet->m_ssUFile.m_recording.IsEmpty());
    m_page->ActivatePage(1);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_FALSE(Enabled(CRecPage::IDC_REC));
}

} // namespace
