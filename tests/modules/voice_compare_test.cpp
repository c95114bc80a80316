// The compare view on the SS recording page: a take scripted through SDL's disk driver
// (espeak-ng speech as the microphone, the speaker written to a file), the button opening
// the view, what the view draws, and a click on a differing stretch playing the model's
// part and then the learner's part on the view's own player.
#include "modules/ss/ss_rec_page.h"
#include "ss_fixture.h"
#include "../tone_microphone.h"

#include "audio/audio_output.h"
#include "audio/record_wave.h"
#include "decode/wave_reader.h"
#include "ui/image_button.h"
#include "ui/voice_compare_view.h"
#include "voice/voice_analysis.h"

#include <QImage>
#include <QTest>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>

extern char** environ;

using namespace sstest;

namespace {

bool Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Pixels of img inside area whose colour is within 40 of c in every channel.
int CountColour(const QImage& img, const QRect& area, const QColor& c) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 &&
                std::abs(p.blue() - c.blue()) < 40)
                ++n;
        }
    return n;
}

// The median pitch of the voiced frames of 44.1 kHz stereo PCM.
double MedianPitch(const std::vector<int16_t>& stereo) {
    CVoiceSignal s = ResampleVoice(VoiceSignalFromPcm(stereo.data(), stereo.size() / 2, 2, 44100), kVoiceRate);
    CVoiceFeatures f;
    if (!AnalyseVoice(s, 10, &f)) return 0;
    std::vector<float> voiced;
    for (float hz : f.pitchHz)
        if (hz > 0) voiced.push_back(hz);
    if (voiced.size() < 5) return 0;
    std::nth_element(voiced.begin(), voiced.begin() + long(voiced.size() / 2), voiced.end());
    return voiced[voiced.size() / 2];
}

class VoiceCompareTest : public SsFixture {
  protected:
    void SetUp() override {
        SsFixture::SetUp();
        // The native voice: a man's voice, as an MP3 in the lesson.
        ASSERT_TRUE(Spawn({"espeak-ng", "-v", "en-us+m3", "-s", "150", "-w", (m_dir / "model.wav").string(),
                           "I would like a glass of water, please."}));
        ASSERT_TRUE(Spawn({"lame", "--quiet", "-b", "64", (m_dir / "model.wav").string(), (m_dir / "model.mp3").string()}));
        // The learner: a woman's voice saying one word differently, as the microphone
        // (44.1 kHz stereo, half a second of silence after it).
        ASSERT_TRUE(Spawn({"espeak-ng", "-v", "en-us+f2", "-s", "150", "-w", (m_dir / "take.wav").string(),
                           "I would like a glass of milk, please."}));
        CVoiceSignal take;
        ASSERT_EQ(LoadVoiceFile(m_dir / "take.wav", &take), VoiceStatus::kOk);
        CVoiceSignal mic = ResampleVoice(take, 44100);
        mic.samples.resize(mic.samples.size() + 22050, 0.0f);
        m_micBytes = UseMicrophone(m_dir / "in.raw", m_dir / "out.raw", mic.samples);
        m_answer = IDYES;
    }
    void TearDown() override {
        if (m_page) m_page->ActivatePage(0);
        m_main->m_player.Close();
        CAudioOutput::Instance().Shutdown();
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        SsFixture::TearDown();
    }
    void Open() {
        auto* s = new CSsSentence;
        s->m_strText = "I would like a glass of <B>water</B>, please.";
        s->m_strMeaning = K("물");
        ASSERT_TRUE(s->m_audio.LoadFromPath(m_dir / "model.mp3"));
        m_sheet->m_ssFile.m_sentences.Add(s);
        m_sheet->m_ssUFile.Study2 = 1;
        m_sheet->m_ssUFile.test = 1;
        Load();
        m_page = static_cast<CSsRecPage*>(m_sheet->GetPage(CSsSheet::kPageRecording));
        m_page->m_bAutoPlay = 0;
        m_main->m_widget.show();
        m_sheet->SetCurrentPage(CSsSheet::kPageRecording, 0);
        m_page->show();
        ASSERT_TRUE(m_page->isVisible());
    }
    bool Enabled(int id) { return m_page->GetDlgItem(id) && m_page->GetDlgItem(id)->isEnabled(); }
    void RecordTake() {
        m_page->SendCommand(CRecPage::IDC_REC);
        ASSERT_EQ(m_page->m_bRecording, 1);
        ASSERT_TRUE(PumpUntil([&] {
            CRecordWave* w = m_main->m_recorder.m_pWave;
            return w && w->m_dwTotalBytes.load() >= m_micBytes * 9 / 10;
        }));
        m_page->SendCommand(CRecPage::IDC_REC);
        ASSERT_EQ(m_page->m_bRecording, 0);
    }
    void Shot(QWidget* w, const char* name) {
        const char* dir = std::getenv("ZEL_SHOTS_DIR");
        fs::path to = dir ? fs::path(dir) : m_dir;
        std::error_code ec;
        fs::create_directories(to, ec);
        w->grab().save(QString::fromStdString((to / name).string()));
    }

    CSsRecPage* m_page = nullptr;
    size_t m_micBytes = 0;
};

} // namespace

TEST_F(VoiceCompareTest, ATakeOpensTheViewWhichDrawsBothVoicesAndPlaysAStretchModelFirst) {
    Open();
    EXPECT_FALSE(Enabled(CRecPage::IDC_COMPARE)); // no take yet
    RecordTake();
    ASSERT_TRUE(Enabled(CRecPage::IDC_COMPARE));
    Shot(m_page, "ss_rec_with_take.png");

    m_page->SendCommand(CRecPage::IDC_COMPARE);
    CVoiceCompareView* view = m_page->CompareView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsBusy(); }, 60000));
    const CVoiceCompare* r = view->Result();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->status, VoiceStatus::kOk) << view->ScoreText().toStdString();
    ASSERT_FALSE(r->stretches.empty());
    EXPECT_EQ(view->ScoreText(), QString::number(r->score));

    // In the picture both waveform areas hold drawn samples and the score box holds text.
    QImage img = view->grab().toImage();
    Shot(view, "ss_compare_view.png");
    ASSERT_EQ(img.size(), QSize(CVoiceCompareView::kWidth, CVoiceCompareView::kHeight));
    EXPECT_GT(CountColour(img, QRect(16, 100, 728, 96), QColor(0x8C, 0xCF, 0xFF)), 2000);
    EXPECT_GT(CountColour(img, QRect(16, 204, 728, 96), QColor(0xFF, 0xC8, 0x57)), 2000);
    EXPECT_GT(CountColour(img, QRect(16, 14, 170, 76), Qt::white), 150);

    // A click on the first stretch: the speaker carries the model's part (the man's voice)
    // and then the learner's part (the woman's), in that order.
    const QRect stretch = view->StretchRect(0);
    ASSERT_FALSE(stretch.isEmpty());
    const uintmax_t before = fs::file_size(m_dir / "out.raw");
    QTest::mouseClick(view, Qt::LeftButton, {}, stretch.center());
    ASSERT_TRUE(view->IsPlaying());
    ASSERT_TRUE(PumpUntil([&] { return !view->IsPlaying(); }, 20000));
    QTest::qWait(200);
    CAudioOutput::Instance().Shutdown();
    std::vector<int16_t> out;
    {
        std::ifstream in(m_dir / "out.raw", std::ios::binary);
        in.seekg(std::streamoff(before & ~uintmax_t(3)));
        int16_t s;
        while (in.read(reinterpret_cast<char*>(&s), 2)) out.push_back(s);
    }
    size_t first = 0, last = 0;
    for (size_t i = 0; i + 1 < out.size(); i += 2)
        if (std::abs(out[i]) > 300) {
            if (!first) first = i;
            last = i;
        }
    ASSERT_GT(last, first);
    const CVoiceStretch& s = r->stretches[0];
    const int modelMs = s.modelEndMs - s.modelBeginMs, takeMs = s.takeEndMs - s.takeBeginMs;
    const double soundedMs = double(last - first) / 2 / 44.1;
    EXPECT_GT(soundedMs, modelMs + takeMs - 250);
    EXPECT_LT(soundedMs, modelMs + takeMs + 400);
    const size_t split = first + size_t(modelMs * 44.1) * 2;
    const double modelPitch =
        MedianPitch(std::vector<int16_t>(out.begin() + long(first), out.begin() + long(split)));
    const double takePitch = MedianPitch(std::vector<int16_t>(out.begin() + long(split), out.begin() + long(last)));
    EXPECT_GT(modelPitch, 70);
    EXPECT_LT(modelPitch, 135); // the man
    EXPECT_GT(takePitch, 150);  // then the woman
    EXPECT_LT(takePitch, 260);

    // The page's Play stops the view's playback.
    ASSERT_TRUE(view->PlayStretch(0));
    m_page->SendCommand(CRecPage::IDC_PLAY);
    EXPECT_FALSE(view->IsPlaying());

    // Leaving the page closes the view.
    m_page->hide();
    EXPECT_EQ(m_page->CompareView(), nullptr);
    Shot(m_page, "ss_rec_after_leaving.png");
}

TEST_F(VoiceCompareTest, AShortTakeShowsItsMessageAndTheViewFollowsTheNextTake) {
    Open();
    // A take of an eighth of a second.
    m_page->SendCommand(CRecPage::IDC_REC);
    ASSERT_TRUE(PumpUntil([&] {
        CRecordWave* w = m_main->m_recorder.m_pWave;
        return w && w->m_dwTotalBytes.load() >= 176400 / 8;
    }));
    m_page->SendCommand(CRecPage::IDC_REC);
    m_page->SendCommand(CRecPage::IDC_COMPARE);
    CVoiceCompareView* view = m_page->CompareView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsBusy(); }, 60000));
    // Depending on how much of the first word the fifth of a second caught: too short, too
    // quiet, or too short beside the model.
    EXPECT_TRUE(view->ScoreText() == QString::fromUtf8("녹음이 너무 짧습니다.") ||
                view->ScoreText() == QString::fromUtf8("녹음된 소리가 너무 작습니다.") ||
                view->ScoreText() == QString::fromUtf8("녹음과 원어민 음성의 길이가 너무 달라 비교할 수 없습니다."))
        << view->ScoreText().toStdString();
    EXPECT_TRUE(view->StretchRect(0).isEmpty());
    // While recording the button is off; the new take reaches the open view by itself.
    m_page->SendCommand(CRecPage::IDC_REC);
    EXPECT_FALSE(Enabled(CRecPage::IDC_COMPARE));
    ASSERT_TRUE(PumpUntil([&] {
        CRecordWave* w = m_main->m_recorder.m_pWave;
        return w && w->m_dwTotalBytes.load() >= m_micBytes * 9 / 10;
    }));
    m_page->SendCommand(CRecPage::IDC_REC);
    ASSERT_EQ(m_page->CompareView(), view);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsBusy(); }, 60000));
    ASSERT_NE(view->Result(), nullptr);
    EXPECT_EQ(view->Result()->status, VoiceStatus::kOk) << view->ScoreText().toStdString();
}
