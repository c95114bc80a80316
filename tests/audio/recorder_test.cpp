/*
 * Records from a microphone that is really a file, then decodes the MP3 the recorder wrote and
 * compares it with that input. LeftAt brings both signals to one rate and BestCorrelation finds
 * the delay at which they match best, since encoding shifts the sound. The other tests cover calls
 * out of order, appending, and failures of the device, the disk and the encoder. The usual order
 * is OpenRecording, Start, Stop, Close, and the file is examined only after Close.
 */
#include "audio/media_player.h"
#include "../test_support.h"
#include "audio/mp3_recorder.h"

#include "audio_test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace audiotest;
namespace fs = std::filesystem;

namespace {
// The left channel of interleaved stereo at rate `from`, linearly resampled to `to`.
std::vector<double> LeftAt(const std::vector<int16_t>& s, int from, int to) {
    size_t n = s.size() / 2;
    // With an empty input this is 0 and the loop is skipped, so n - 1 below cannot wrap around.
    size_t m = size_t(double(n) * to / from);
    std::vector<double> out(m);
    for (size_t i = 0; i < m; ++i) {
        // Output sample i lies at input position x, between frames k and k + 1. From 44100 to
        // 16000 Hz, i = 3 gives x = 8.27, so frames 8 and 9 are blended with f = 0.27. At the end
        // both indexes are held at the last frame. With equal rates f is 0 and the samples pass
        // unchanged.
        double x = double(i) * from / to;
        size_t k = size_t(x);
        double f = x - double(k);
        double a = s[std::min(k, n - 1) * 2], b = s[std::min(k + 1, n - 1) * 2];
        out[i] = a + (b - a) * f;
    }
    return out;
}

// Best normalised correlation of ref against sig delayed by 0..maxLag samples.
double BestCorrelation(const std::vector<double>& ref, const std::vector<double>& sig, int maxLag, int* lagOut) {
    // No correlation is below -1, so the first lag that is tried normally becomes the best. If the
    // overlap is too short from the start, -1 is returned and *lagOut is left as it was.
    double best = -1;
    for (int lag = 0; lag <= maxLag; ++lag) {
        // The comparison with lag keeps the unsigned subtraction from wrapping when the delay
        // exceeds the signal.
        size_t n = std::min(ref.size(), sig.size() > size_t(lag) ? sig.size() - size_t(lag) : 0);
        // Fewer than 1000 samples could match by chance. The overlap can only shrink as the lag
        // grows, so stopping here skips nothing useful.
        if (n < 1000) break;
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 0; i < n; ++i) {
            double x = ref[i], y = sig[i + size_t(lag)];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        // Dividing by both energies makes the result independent of loudness. The small term
        // avoids a division by zero when one side is silent.
        double c = xy / std::sqrt(xx * yy + 1e-9);
        if (c > best) {
            best = c;
            *lagOut = lag;
        }
    }
    return best;
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        recorder.SetWorkFolder(dir);
    }
    void TearDown() override {
        recorder.Close();
        StopOutput();
    }
    // Has to run before Start, because the file and the driver must be in place when the device
    // opens. The size is doubled since WriteFile counts bytes, not samples.
    void Microphone(const std::vector<int16_t>& pcm) {
        WriteFile(dir / "in.raw", pcm.data(), pcm.size() * 2);
        UseDiskDriver(dir / "out.raw", dir / "in.raw");
    }
    fs::path dir;
    CZeRecorder recorder;
};
} // namespace

TEST_F(RecorderTest, ARecordingDecodesToWhatTheMicrophoneHeard) {
    std::vector<int16_t> voice = VoiceLike(1.0);
    Microphone(voice);
    ASSERT_EQ(recorder.OpenRecording(), 1);
    ASSERT_EQ(recorder.Start(), 1);
    // A fifth of a second more than the voice: 1.0 s plus 0.2 s gives the 1200 ms expected below,
    // and the voice is captured to its end.
    const uint32_t want = uint32_t(voice.size() * 2) + 176400 / 5;
    ASSERT_TRUE(WaitUntil([&] { return recorder.m_pWave->m_dwTotalBytes.load() >= want; }));
    ASSERT_NE(recorder.Stop(), 0);
    // Read between Stop and Close: after Stop the total is final, and Close sets m_pWave to null.
    uint32_t captured = recorder.m_pWave->m_dwTotalBytes.load();
    int ms = recorder.m_pWave->BytesToMs(captured);
    EXPECT_GE(ms, 1200);
    ASSERT_EQ(recorder.Close(), 1);
    EXPECT_EQ(recorder.m_pWave, nullptr);

    std::vector<char> rec = ReadFile(recorder.RecordingPath());
    FrameInfo info;
    ASSERT_TRUE(ParseFrames(rec, &info)) << "rec must hold nothing but whole MP3 frames";
    EXPECT_FALSE(info.xing);
    EXPECT_FALSE(info.id3);
    EXPECT_FALSE(info.crc);
    EXPECT_EQ(info.bitrate, 32);

    long rate = 0;
    std::vector<int16_t> decoded = DecodeMp3(recorder.RecordingPath(), &rate);
    ASSERT_GT(rate, 0);
    ASSERT_FALSE(decoded.empty());
    // The length: what was captured, plus at most the encoder's delay and one frame of
    // padding (576 samples a frame at this rate, 1105 of delay).
    double capturedFrames = double(captured / 4) * double(rate) / 44100.0;
    double decodedFrames = double(decoded.size() / 2);
    // The captured frames are converted to the decoder's rate first: 52920 frames at 44100 Hz
    // would be 26460 at 22050 Hz. One frame is allowed for rounding.
    EXPECT_GE(decodedFrames, capturedFrames - 1.0);
    EXPECT_LE(decodedFrames, capturedFrames + 576 + 1105 + 576);
    // The sound: the microphone's signal, once both are at the same rate.
    std::vector<double> ref = LeftAt(voice, 44100, int(rate));
    std::vector<double> got = LeftAt(decoded, int(rate), int(rate));
    int lag = -1;
    // Up to 3000 samples of delay are tried, well above the encoder's 1105.
    double corr = BestCorrelation(ref, got, 3000, &lag);
    EXPECT_GT(corr, 0.9) << "lag " << lag;
    // These go into the test report, so the margins can be seen even when the test passes.
    RecordProperty("output_rate", int(rate));
    RecordProperty("lag", lag);
    RecordProperty("correlation_x1000", int(corr * 1000));
    RecordProperty("decoded_minus_captured_frames", int(decodedFrames - capturedFrames));
}

TEST_F(RecorderTest, EdgeCasesOfTheCallingOrder) {
    std::vector<int16_t> voice = VoiceLike(0.3);
    Microphone(voice);
    EXPECT_EQ(recorder.Start(), 1); // before Open: nothing to start, nothing recorded
    EXPECT_EQ(recorder.Stop(), 0);
    EXPECT_EQ(recorder.Close(), 1);
    ASSERT_EQ(recorder.OpenRecording(), 1);
    CRecordWave* wave = recorder.m_pWave;
    EXPECT_EQ(recorder.Open(recorder.RecordingPath(), 1), 1); // already open: unchanged
    // The same pointer shows that the second Open did not replace the capture object.
    EXPECT_EQ(recorder.m_pWave, wave);
    EXPECT_EQ(recorder.Stop(), 0); // Stop without Start
    // A recording that captured nothing leaves an empty file.
    EXPECT_EQ(recorder.Close(), 1);
    EXPECT_EQ(recorder.Close(), 1);
    ASSERT_TRUE(fs::exists(recorder.RecordingPath()));
    EXPECT_EQ(fs::file_size(recorder.RecordingPath()), 0u);
}

TEST_F(RecorderTest, OpenRecordingEmptiesTheOldTakeAndOpenCanAppend) {
    Microphone(VoiceLike(0.1));
    WriteFile(recorder.RecordingPath(), "old", 3);
    // With 0 as its second argument Open keeps what the file holds, so the 3 old bytes survive a
    // session without sound. OpenRecording below empties the same file.
    ASSERT_EQ(recorder.Open(recorder.RecordingPath(), 0), 1);
    EXPECT_EQ(recorder.Close(), 1);
    EXPECT_EQ(fs::file_size(recorder.RecordingPath()), 3u);
    ASSERT_EQ(recorder.OpenRecording(), 1);
    EXPECT_EQ(recorder.Close(), 1);
    EXPECT_EQ(fs::file_size(recorder.RecordingPath()), 0u);
    recorder.SetWorkFolder(dir / "in.raw" / "sub"); // cannot be created
    EXPECT_EQ(recorder.OpenRecording(), 0);
    EXPECT_EQ(recorder.m_pWave, nullptr);
}

TEST_F(RecorderTest, AMicrophoneThatCannotStartFailsTheStart) {
    UseDiskDriver(dir / "out.raw", dir / "missing.raw");
    // Opening succeeds without a microphone; the device is first needed by Start, which is where
    // the failure shows.
    ASSERT_EQ(recorder.OpenRecording(), 1);
    EXPECT_EQ(recorder.Start(), 0);
    EXPECT_EQ(recorder.Close(), 1);
    EXPECT_EQ(fs::file_size(recorder.RecordingPath()), 0u);
}

TEST_F(RecorderTest, AFailedWriteIsReportedByClose) {
    Microphone(VoiceLike(0.3));
    // On Linux this device can be opened but fails each write as if the disk were full, so the
    // error arises only while recording.
    ASSERT_EQ(recorder.Open("/dev/full", 1), 1);
    ASSERT_EQ(recorder.Start(), 1);
    ASSERT_TRUE(WaitUntil([&] { return recorder.m_pWave->m_dwTotalBytes.load() >= 176400 / 2; }));
    recorder.Stop();
    EXPECT_EQ(recorder.Close(), 0);
    EXPECT_TRUE(fs::exists("/dev/full")); // only a regular file is removed
}

TEST_F(RecorderTest, ACutTakeIsRemovedSoItCannotBeReadAsGood) {
    // The encoder refuses to run once its stream is gone: every chunk then fails.
    Microphone(VoiceLike(0.3));
    ASSERT_EQ(recorder.OpenRecording(), 1);
    recorder.m_encoder.CloseStream();
    ASSERT_EQ(recorder.Start(), 1);
    ASSERT_TRUE(WaitUntil([&] { return recorder.m_pWave->m_dwTotalBytes.load() >= 176400 / 4; }));
    recorder.Stop();
    // Unlike a session that captured nothing, which leaves an empty file and closes with 1, a
    // session whose encoding failed returns 0 and loses its file.
    EXPECT_EQ(recorder.Close(), 0);
    EXPECT_FALSE(fs::exists(recorder.RecordingPath()));
}

// Without a usable driver, playback still has to reach its end, because callers wait for the
// position to get to m_nLength. Recording has no such substitute: OpenRecording works, but Start
// returns 0.
TEST(NoSoundDevice, PlayersKeepTimeAndRecordingFails) {
    UseDriver("no_such_driver");
    fs::path dir = TempFolder("no_device");
    std::vector<char> mp3 = EncodeMp3(Tone(0.3, 440, 440), 44100, 128);
    CZeMCIPlayer player;
    player.SetWorkFolder(dir);
    ASSERT_EQ(player.OpenDataFile(mp3, 1), 1);
    EXPECT_EQ(player.m_nLength, 300u);
    ASSERT_EQ(player.Play(0), 1);
    EXPECT_TRUE(WaitUntil([&] { return player.GetPosition() >= player.m_nLength; }));
    player.Close();
    CZeRecorder recorder;
    recorder.SetWorkFolder(dir);
    ASSERT_EQ(recorder.OpenRecording(), 1);
    EXPECT_EQ(recorder.Start(), 0);
    EXPECT_EQ(recorder.Close(), 1);
    StopOutput();
}
