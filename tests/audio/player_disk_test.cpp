// The players on SDL's disk output: what was played is read back from the file.
#include "audio/answer_sound.h"
#include "../test_support.h"
#include "audio/media_player.h"

#include "audio_test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

using namespace audiotest;
namespace fs = std::filesystem;

namespace {
void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// First and last frame with a sound in the left or right channel.
std::pair<long, long> SoundSpan(const std::vector<int16_t>& s) {
    long first = -1, last = -1;
    for (size_t i = 0; i < s.size() / 2; ++i) {
        if (s[i * 2] != 0 || s[i * 2 + 1] != 0) {
            if (first < 0) first = long(i);
            last = long(i);
        }
    }
    return {first, last};
}

class DiskPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        out = dir / "out.raw";
        UseDiskDriver(out, dir / "in.raw");
        player.SetWorkFolder(dir);
        player2.SetWorkFolder(dir);
    }
    void TearDown() override {
        player.Close();
        player2.Close();
        StopOutput();
    }
    fs::path MakeMp3(const std::string& name, const std::vector<int16_t>& pcm) {
        std::vector<char> mp3 = EncodeMp3(pcm, 44100, 128);
        WriteFile(dir / name, mp3.data(), mp3.size());
        return dir / name;
    }
    std::vector<int16_t> Output() {
        player.Close();
        player2.Close();
        StopOutput();
        return ReadRawPcm(out);
    }
    fs::path dir, out;
    CZeMCIPlayer player, player2;
};
} // namespace

TEST_F(DiskPlayerTest, AnMp3ComesOutAsItsDecodedSamples) {
    fs::path mp3 = MakeMp3("a.mp3", Tone(0.5, 440, 660));
    std::vector<int16_t> decoded = DecodeMp3(mp3);
    ASSERT_EQ(decoded.size(), size_t(22050 * 2));
    ASSERT_EQ(player.OpenFile(mp3, 1), 1);
    ASSERT_EQ(player.SeekToStart(), 1);
    ASSERT_EQ(player.Play(0), 1);
    ASSERT_TRUE(WaitUntil([&] { return player.GetPosition() >= player.m_nLength; }));
    Sleep(50);
    std::vector<int16_t> played = Output();
    long at = FindFrames(played, decoded);
    ASSERT_GE(at, 0) << "the decoded samples are not in the output";
    // Nothing but silence around them.
    auto span = SoundSpan(played);
    EXPECT_GE(span.first, at);
    EXPECT_LT(span.second, at + long(decoded.size() / 2));
}

TEST_F(DiskPlayerTest, SegmentPlayStopsWhereThePollingStopsIt) {
    fs::path mp3 = MakeMp3("a.mp3", Tone(1.0, 440, 660));
    std::vector<int16_t> decoded = DecodeMp3(mp3);
    ASSERT_EQ(player.OpenFile(mp3, 1), 1);
    const unsigned start = 300, end = 550;
    ASSERT_EQ(player.SeekTo(int(start)), 1);
    EXPECT_EQ(player.GetPosition(), start);
    ASSERT_EQ(player.Play(0), 1);
    unsigned polled = 0;
    ASSERT_TRUE(WaitUntil([&] { return (polled = player.GetPosition()) >= end; }));
    ASSERT_EQ(player.Stop(), 1);
    unsigned stopped = player.GetPosition();
    EXPECT_GE(stopped, end);
    EXPECT_LT(stopped - polled, 100u);
    Sleep(80);
    EXPECT_EQ(player.GetPosition(), stopped);

    std::vector<int16_t> played = Output();
    auto span = SoundSpan(played);
    ASSERT_GE(span.first, 0);
    // What came out is the segment from start to where Stop caught it: its first
    // samples are the file's at start, and its length is the distance travelled.
    long frames = span.second - span.first + 1;
    long expected = long(stopped - start) * 44100 / 1000;
    EXPECT_NEAR(double(frames), double(expected), 44100 * 0.03);
    std::vector<int16_t> head(decoded.begin() + long(start) * 441 / 10 * 2,
                              decoded.begin() + (long(start) * 441 / 10 + 2000) * 2);
    double diff = 0;
    for (size_t i = 0; i < head.size(); ++i) diff += std::abs(head[i] - played[size_t(span.first) * 2 + i]);
    EXPECT_LT(diff / double(head.size()), 100.0) << "the segment does not start at the seek position";
}

TEST_F(DiskPlayerTest, TwoPlayersAndAnAnswerSoundAreMixed) {
    fs::path a = MakeMp3("a.mp3", Tone(0.8, 440, 440, 44100, 0.3));
    std::vector<int16_t> b = Tone(0.8, 1000, 1000, 44100, 0.3);
    std::vector<char> wave = MakeWave(b, 44100, 2, 16);
    ASSERT_EQ(player.OpenFile(a, 1), 1);
    ASSERT_EQ(player2.OpenBuffer(wave, 0), 1);
    ASSERT_EQ(player.Play(0), 1);
    ASSERT_EQ(player2.Play(0), 1);
    PlayAnswerSound(0);
    ASSERT_TRUE(WaitUntil([&] {
        return player.GetPosition() >= player.m_nLength && player2.GetPosition() >= player2.m_nLength;
    }));
    std::vector<int16_t> played = Output();
    auto span = SoundSpan(played);
    ASSERT_GE(span.first, 0);
    // The three start one after another, and on a busy machine tens of milliseconds can
    // lie between the starts: the checks look for the stretches they describe within the
    // first second rather than at fixed times after the first sound.
    const size_t n = 4410, step = 441, end = size_t(span.first) + 44100;
    auto glide = [&](size_t at) {
        // The wrong sound glides from 220 Hz down to 196 Hz in its first 160 ms.
        double low = 0;
        for (double f = 196; f <= 220; f += 2) low = std::max(low, ToneLevel(played, at, 1470, f, 44100));
        return low;
    };
    auto tones = [&](size_t at) {
        return ToneLevel(played, at, n, 440, 44100) > 0.2 && ToneLevel(played, at, n, 1000, 44100) > 0.2;
    };
    const size_t none = SIZE_MAX;
    size_t together = none;
    for (size_t at = size_t(span.first); at + n < end && together == none; at += step)
        if (tones(at) && glide(at) > 0.05) together = at;
    ASSERT_NE(together, none) << "no stretch where the two players and the answer sound sound together";
    // Later the answer sound is over and the two tones go on.
    bool after = false;
    for (size_t at = together + n; at + n < end && !after; at += step)
        after = tones(at) && ToneLevel(played, at, n, 208, 44100) < 0.02;
    EXPECT_TRUE(after) << "the two players do not go on alone after the answer sound";
}
