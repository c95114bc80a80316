// The VS recording page on a VS sheet over a small lesson, with the real recorder fed from
// a known PCM file (SDL's disk driver) and, for uploads, nothing or a dead address.
#include "modules/vs/vs_rec_page.h"

#include "app/settings/config.h"
#include "audio/audio_output.h"
#include "data/vs_records.h"
#include "modules/vs/vs_sheet.h"
#include "net/study_api.h"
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

bool WaitUntil(const std::function<bool()>& ready, int ms = 5000) {
    for (int waited = 0; waited < ms; waited += 5) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ready();
}

std::vector<char> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

const std::string kReminder =
    Utf8ToCp949("원어민의 소리를 듣고 원어민소리에 가장 가깝게 반드시 단어별 3회이상 반복 녹음 하세요.");
const std::string kUploadFailed = Utf8ToCp949("녹음파일을 전송하지 못했습니다.");

class VsRecTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vsrec_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        main.m_recorder.SetWorkFolder(dir);
        main.m_player.SetWorkFolder(dir);
        main.m_player2.SetWorkFolder(dir);
        // Two seconds of a 440 Hz tone as the microphone.
        std::ofstream mic(dir / "in.raw", std::ios::binary);
        for (int i = 0; i < 44100 * 2; ++i) {
            int16_t v = int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / 44100.0));
            mic.write(reinterpret_cast<const char*>(&v), 2);
            mic.write(reinterpret_cast<const char*>(&v), 2);
        }
        mic.close();
        CAudioOutput::Instance().Shutdown();
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
        ::setenv("SDL_DISKAUDIOFILEIN", (dir / "in.raw").c_str(), 1);
        saved = AppConfig();
        AppConfig().m_bNetwork = 0;
        main.m_tts.SetServer("127.0.0.1", 1); // nothing listens: synthesis fails
        main.m_studyInfo.m_strSemester = "2026-1";
        main.m_studyInfo.m_strVolume = "1";
        main.m_studyInfo.m_strDate = "20260105";
        main.m_studyInfo.m_strId = "learner";
        main.m_studyInfo.m_nEditable = 1;
        old = SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            shown.push_back(text);
            return type == MB_YESNO ? answer : IDOK;
        });
    }
    void TearDown() override {
        if (page) page->ActivatePage(0);
        main.m_player.Close();
        CAudioOutput::Instance().Shutdown();
        SetMessageBoxHandler(std::move(old));
        AppConfig() = saved;
    }
    void Lesson(int words) {
        for (int i = 0; i < words; ++i) {
            auto* word = new CVcWord;
            word->SetField(1, "word" + std::to_string(i + 1));
            word->SetField(2, "An example sentence for word " + std::to_string(i + 1) + ".");
            word->SetField(3, Utf8ToCp949("뜻 ") + std::to_string(i + 1));
            main.m_vsFile.m_words.Add(word);
        }
        ASSERT_EQ(sheet.CreatePages(&main.m_widget, QRect(151, 27, 864, 732)), 1);
        ASSERT_EQ(sheet.Load(), 1);
        page = dynamic_cast<CVsRecPage*>(sheet.GetPage(2));
        ASSERT_NE(page, nullptr);
    }
    bool Enabled(int id) { return page->GetDlgItem(id) && page->GetDlgItem(id)->isEnabled(); }
    bool Lit(int id) {
        auto* b = dynamic_cast<CKsImgButton*>(page->GetDlgItem(id));
        return b && b->GetHighlight();
    }
    void Record() {
        page->SendCommand(CRecPage::IDC_REC);
        ASSERT_EQ(page->m_bRecording, 1);
        ASSERT_TRUE(WaitUntil([&] {
            CRecordWave* w = main.m_recorder.m_pWave;
            return w && w->m_dwTotalBytes.load() >= 176400 / 6;
        }));
        page->SendCommand(CRecPage::IDC_REC);
        ASSERT_EQ(page->m_bRecording, 0);
    }
    void RecordAll() {
        for (int i = 0; i < page->m_nItemCount; ++i) {
            if (i > 0) page->SendCommand(CRecPage::IDC_NEXT);
            ASSERT_EQ(page->m_nCurItem, i);
            Record();
        }
    }
    std::vector<char> Takes() {
        std::vector<char> all;
        for (int i = 0; i < page->m_recBuffers.GetSize(); ++i) {
            CZeRecBuffer* b = page->m_recBuffers.GetAt(i);
            if (b->HasData()) all.insert(all.end(), b->m_pData, b->m_pData + b->m_nSize);
        }
        return all;
    }
    void Shot(const char* name) {
        QPixmap shot = page->grab();
        shot.save(QString::fromStdString((fs::temp_directory_path() / name).string()));
    }

    CTestMainWindow main;
    CVsSheet sheet;
    CVsRecPage* page = nullptr;
    fs::path dir;
    CConfig saved;
    std::vector<std::string> shown;
    int answer = IDYES;
    MessageBoxHandler old;
};

} // namespace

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

TEST_F(VsRecTest, CompletionOfflineStoresTheJoinedTakesAndOnlyPlaysBack) {
    Lesson(2);
    page->ActivatePage(1);
    RecordAll();
    const std::vector<char> joined = Takes();
    ASSERT_FALSE(joined.empty());

    answer = IDNO;
    page->SendCommand(CRecPage::IDC_COMPLETE);
    EXPECT_EQ(page->m_bCompleted, 0);
    EXPECT_EQ(Takes(), joined);
    EXPECT_TRUE(Enabled(CRecPage::IDC_REC));

    answer = IDYES;
    page->SendCommand(CRecPage::IDC_COMPLETE);
    EXPECT_EQ(page->m_bCompleted, 1);
    EXPECT_EQ(main.m_vsUFile.m_bRecordingDone, 1);
    ASSERT_EQ(main.m_vsUFile.m_recording.GetSize(), int(joined.size()));
    EXPECT_EQ(0, std::memcmp(main.m_vsUFile.m_recording.GetData(), joined.data(), joined.size()));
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

    // Shown again later: the stored recording opens, no reminder.
    page->ActivatePage(0);
    shown.clear();
    page->ActivatePage(1);
    EXPECT_TRUE(shown.empty());
    EXPECT_GT(main.m_player.m_nLength, 0u);
    EXPECT_FALSE(page->IsTimerSet(CRecPage::kTimerRec));
}

TEST_F(VsRecTest, AFailedUploadKeepsTheCompletedRecordingAndSaysSo) {
    Lesson(1);
    AppConfig().m_bNetwork = 1;
    AppConfig().m_strStudyServer = "127.0.0.1:1"; // nothing listens
    ApplyHttpTimeouts(AppConfig());
    page->ActivatePage(1);
    RecordAll();
    page->SendCommand(CRecPage::IDC_COMPLETE);
    EXPECT_EQ(page->m_bCompleted, 1);
    EXPECT_EQ(main.m_vsUFile.m_bRecordingDone, 1);
    EXPECT_FALSE(main.m_vsUFile.m_recording.IsEmpty());
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[2], kUploadFailed);
}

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
    main.m_vsUFile.m_bRecordingDone = 1;
    AppConfig().m_bNetwork = 1;
    AppConfig().m_strStudyServer = "127.0.0.1:1";
    ApplyHttpTimeouts(AppConfig());
    Lesson(2);
    EXPECT_EQ(page->m_bCompleted, 1);
    EXPECT_EQ(page->m_nItemCount, 0);
    EXPECT_TRUE(main.m_vsUFile.m_recording.IsEmpty());
    page->ActivatePage(1);
    EXPECT_TRUE(shown.empty());
}
