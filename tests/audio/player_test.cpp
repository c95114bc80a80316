// The players on SDL's dummy output: positions move with time, nothing is heard.
#include "audio/media_player.h"
#include "../test_support.h"
#include "audio/rec_buffer.h"
#include "audio/speech_buffer.h"
#include "data/data_file.h"

#include "audio_test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

using namespace audiotest;
namespace fs = std::filesystem;

namespace {
// Fixed sleeps here only show that a position stands still. Progress is awaited with WaitUntil, so
// a slow machine makes a test take longer but does not fail it.
void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls cond every 10 ms for at most limitMs (a bound against hanging, not a timing check).
class PlayerTest : public ::testing::Test {
protected:
    // The driver is chosen before a player opens anything. The two files differ in length on
    // purpose: 0.6 s of MP3 reads back as an m_nLength of 600 and 0.4 s of wave as 400, so the
    // length alone tells which file a player holds.
    void SetUp() override {
        UseDriver("dummy");
        dir = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        pcm = Tone(0.6, 440, 660);
        mp3 = EncodeMp3(pcm, 44100, 128);
        WriteFile(dir / "a.mp3", mp3.data(), mp3.size());
        wave = MakeWave(Tone(0.4, 300, 300, 22050), 22050, 2, 16);
        WriteFile(dir / "a.wav", wave.data(), wave.size());
        player.SetWorkFolder(dir);
        player2.SetWorkFolder(dir);
    }
    // Both players are closed before StopOutput, so neither still holds media when the output they
    // play on ends. A test may leave a player running and rely on this.
    void TearDown() override {
        player.Close();
        player2.Close();
        StopOutput();
    }
    fs::path dir;
    std::vector<int16_t> pcm;
    std::vector<char> mp3, wave;
    // The two share one work folder. The number given to OpenDataFile ends the name of the file it
    // writes, so 1 and 2 keep their data apart.
    CZeMCIPlayer player, player2;
};
} // namespace

TEST_F(PlayerTest, OpenReadsTheLengthOfMp3AndWave) {
    ASSERT_EQ(player.OpenFile(dir / "a.mp3", 1), 1);
    EXPECT_NE(player.m_nDeviceId, -1);
    EXPECT_EQ(player.m_nLength, 600u);
    EXPECT_EQ(player.GetPosition(), 0u);
    EXPECT_EQ(player.GetVolume(), 100);
    ASSERT_EQ(player.OpenFile(dir / "a.wav", 0), 1);
    EXPECT_EQ(player.m_nLength, 400u);
    // A wave file also opens as "MPEG" (as the platform's MPEG device would); an MP3 does
    // not open as wave data.
    EXPECT_EQ(player.OpenFile(dir / "a.wav", 1), 1);
    // A failed open does not fall back to the wave opened just before: that one is closed too,
    // hence the -1 below.
    EXPECT_EQ(player.OpenFile(dir / "a.mp3", 0), 0);
    EXPECT_EQ(player.m_nDeviceId, -1);
}

// A good file is opened first, so the -1 after the junk shows that a failed open also closes what
// was open. The calls that follow pin what a closed player answers: 0 from each of them, even from
// GetVolume, which gives 100 once a file is open.
TEST_F(PlayerTest, AFileThatCannotBeDecodedLeavesThePlayerClosed) {
    ASSERT_EQ(player.OpenFile(dir / "a.mp3", 1), 1);
    const std::string junk(5000, 'x');
    WriteFile(dir / "junk", junk.data(), junk.size());
    EXPECT_EQ(player.OpenFile(dir / "junk", 1), 0);
    EXPECT_EQ(player.m_nDeviceId, -1);
    EXPECT_EQ(player.OpenFile(dir / "missing", 1), 0);
    EXPECT_EQ(player.Play(0), 0);
    EXPECT_EQ(player.m_bPlaying, 0);
    EXPECT_EQ(player.GetPosition(), 0u);
    EXPECT_EQ(player.SeekTo(100), 0);
    EXPECT_EQ(player.SeekToStart(), 0);
    EXPECT_EQ(player.GetVolume(), 0);
}

// Stop and Pause on an open but idle player count as successes, and neither rewinds: the position
// set by SeekTo survives both.
TEST_F(PlayerTest, StopBeforePlayChangesNothing) {
    ASSERT_EQ(player.OpenFile(dir / "a.mp3", 1), 1);
    ASSERT_EQ(player.SeekTo(250), 1);
    EXPECT_EQ(player.Stop(), 1);
    EXPECT_EQ(player.Pause(), 1);
    EXPECT_EQ(player.m_bPlaying, 0);
    EXPECT_EQ(player.GetPosition(), 250u);
    // A position that was running would have moved on from 250 by now.
    Sleep(60);
    EXPECT_EQ(player.GetPosition(), 250u);
}

TEST_F(PlayerTest, PositionsAdvanceAndTheEndKeepsPlayingSet) {
    ASSERT_EQ(player.OpenFile(dir / "a.mp3", 1), 1);
    ASSERT_EQ(player.SeekToStart(), 1);
    ASSERT_EQ(player.Play(0), 1);
    EXPECT_EQ(player.m_bPlaying, 1);
    ASSERT_TRUE(WaitUntil([&] { return player.GetPosition() > 0; }));
    ASSERT_TRUE(WaitUntil([&] { return player.GetPosition() >= player.m_nLength; }));
    // The position ends exactly on the length and does not run past it with the clock. Since
    // m_bPlaying stays 1, comparing these two values is how the end is noticed.
    EXPECT_EQ(player.GetPosition(), player.m_nLength);
    EXPECT_EQ(player.m_bPlaying, 1); // the end of the media does not clear it
    // Play again from the end plays nothing; SeekToStart and Play start over.
    ASSERT_EQ(player.SeekToStart(), 1);
    EXPECT_EQ(player.GetPosition(), 0u);
    ASSERT_EQ(player.Play(0), 1);
    ASSERT_TRUE(WaitUntil([&] { return player.GetPosition() > 0; }));
}

TEST_F(PlayerTest, PauseKeepsPlayingSetAndPlayResumes) {
    // Three seconds instead of the fixture's 0.6 s leave plenty to play after the pause near 100
    // ms, even when the polling thread is held up.
    std::vector<char> longer = EncodeMp3(Tone(3.0, 440, 660), 44100, 128);
    ASSERT_EQ(player.OpenDataFile(longer, 1), 1);
    ASSERT_EQ(player.Play(0), 1);
    ASSERT_TRUE(WaitUntil([&] { return player.GetPosition() >= 100; }));
    ASSERT_EQ(player.Pause(), 1);
    EXPECT_EQ(player.m_bPlaying, 1);
    unsigned held = player.GetPosition();
    Sleep(100);
    EXPECT_EQ(player.GetPosition(), held);
    // A precondition for the resume below: with the position already at the end, nothing would be
    // left to play and it could never pass held.
    ASSERT_LT(held, player.m_nLength);
    // Play stops (keeping the position) and plays on from there.
    ASSERT_EQ(player.Play(0), 1);
    // Equality is allowed because no time need have passed since Play; the wait that follows
    // proves the movement.
    EXPECT_GE(player.GetPosition(), held);
    ASSERT_TRUE(WaitUntil([&] { return player.GetPosition() > held; }));
    EXPECT_EQ(player.Stop(), 1);
    EXPECT_EQ(player.m_bPlaying, 0);
    unsigned stopped = player.GetPosition();
    Sleep(60);
    EXPECT_EQ(player.GetPosition(), stopped); // Stop keeps the position
}

// Targets out of range are clamped, not refused, so SeekTo still returns 1: in the 400 ms wave,
// 99999 lands on 400 and -5 on 0.
TEST_F(PlayerTest, SeekClampsToTheLength) {
    ASSERT_EQ(player.OpenFile(dir / "a.wav", 0), 1);
    ASSERT_EQ(player.SeekTo(123), 1);
    EXPECT_EQ(player.GetPosition(), 123u);
    ASSERT_EQ(player.SeekTo(99999), 1);
    EXPECT_EQ(player.GetPosition(), player.m_nLength);
    ASSERT_EQ(player.SeekTo(-5), 1);
    EXPECT_EQ(player.GetPosition(), 0u);
}

TEST_F(PlayerTest, OpenTwiceAndCloseTwice) {
    ASSERT_EQ(player.OpenFile(dir / "a.mp3", 1), 1);
    int first = player.m_nDeviceId;
    ASSERT_EQ(player.Play(0), 1);
    ASSERT_EQ(player.OpenFile(dir / "a.wav", 0), 1); // closes the playing file first
    // The new open gets an id different from the one just closed, so an id kept from before does
    // not match the new media.
    EXPECT_NE(player.m_nDeviceId, first);
    EXPECT_EQ(player.m_bPlaying, 0);
    EXPECT_EQ(player.m_nLength, 400u);
    player.Close();
    EXPECT_EQ(player.m_nDeviceId, -1);
    EXPECT_EQ(player.m_bPlaying, 0);
    player.Close();
    EXPECT_EQ(player.m_nDeviceId, -1);
}

TEST_F(PlayerTest, BothPlayersPlayAtOnceFromTheirOwnFiles) {
    ASSERT_EQ(player.OpenDataFile(mp3, 1), 1);
    // This overload takes a pointer and a size, and the last argument is the slot: 2 writes play2.
    // Comparing both files with their sources shows that neither open overwrote the other's data.
    ASSERT_EQ(player2.OpenDataFile(wave.data(), wave.size(), 2), 1);
    EXPECT_EQ(ReadFile(dir / "play1"), mp3);
    EXPECT_EQ(ReadFile(dir / "play2"), wave);
    ASSERT_EQ(player.Play(0), 1);
    ASSERT_EQ(player2.Play(0), 1);
    ASSERT_TRUE(WaitUntil([&] { return player.GetPosition() > 50 && player2.GetPosition() > 50; }));
    EXPECT_EQ(player.m_bPlaying, 1);
    EXPECT_EQ(player2.m_bPlaying, 1);
}

TEST_F(PlayerTest, ReopeningTheSlotFileItHoldsWorks) {
    ASSERT_EQ(player.OpenDataFile(mp3, 1), 1);
    ASSERT_EQ(player.Play(0), 1);
    ASSERT_TRUE(WaitUntil([&] { return player.GetPosition() > 0; }));
    // play1 is rewritten while this player had it open: the player closes it first.
    ASSERT_EQ(player.OpenDataFile(wave, 1), 1);
    // 400 instead of 600 shows that the new bytes were decoded and not the MP3 that was in play1
    // before.
    EXPECT_EQ(player.m_nLength, 400u);
    EXPECT_EQ(ReadFile(dir / "play1"), wave);
    ASSERT_EQ(player.Play(0), 1);
    ASSERT_TRUE(WaitUntil([&] { return player.GetPosition() >= player.m_nLength; }));
}

TEST_F(PlayerTest, RecordingAndSpeechBuffers) {
    CZeRecBuffer empty;
    ASSERT_EQ(player.OpenFile(dir / "a.mp3", 1), 1);
    // An empty buffer is refused, yet the MP3 opened above is closed all the same.
    EXPECT_EQ(player.OpenRecBuffer(empty, 1), 0);
    EXPECT_EQ(player.m_nDeviceId, -1);

    CZeRecBuffer take;
    // The size and the array must agree, since the player writes m_nSize bytes from m_pData to
    // play1, as the comparison below confirms.
    take.m_nSize = int(mp3.size());
    take.m_pData = new unsigned char[mp3.size()];
    std::memcpy(take.m_pData, mp3.data(), mp3.size());
    ASSERT_EQ(player.OpenRecBuffer(take, 1), 1);
    EXPECT_EQ(player.m_nLength, 600u);
    EXPECT_EQ(ReadFile(dir / "play1"), mp3);

    ASSERT_EQ(player.OpenBuffer(wave, 0), 1);
    EXPECT_EQ(player.m_nLength, 400u);
    // OpenBuffer writes to a file named play, apart from the numbered slots, so play1 is not
    // touched by it.
    EXPECT_EQ(ReadFile(dir / "play"), wave);
    // Garbage speech fails and leaves the player closed.
    const char junk[] = "RIFF....WAVEjunk";
    // The text has RIFF and WAVE at their usual offsets but no format chunk after them. sizeof
    // also counts the closing zero, giving 17 bytes.
    EXPECT_EQ(player.OpenBuffer(junk, sizeof junk, 0), 0);
    EXPECT_EQ(player.m_nDeviceId, -1);
    // A folder that cannot be written.
    player.SetWorkFolder(dir / "a.mp3" / "sub");
    // a.mp3 is a regular file, so no folder can exist below it. Unlike a folder without write
    // permission, this fails for a privileged user as well.
    EXPECT_EQ(player.OpenDataFile(mp3, 1), 0);
}

TEST_F(PlayerTest, LessonDataBlocksAndSpeechBuffersOpenFromTheirBytes) {
    CZeDataFile block;
    ASSERT_TRUE(block.SetData(mp3.data(), mp3.size()));
    ASSERT_EQ(player2.OpenDataFile(block, 2), 1);
    EXPECT_EQ(player2.m_nLength, 600u);
    EXPECT_EQ(ReadFile(dir / "play2"), mp3);
    CZeDataFile empty;
    // An empty block is refused and the block opened before it is closed, the same rule as for an
    // empty recording.
    EXPECT_EQ(player2.OpenDataFile(empty, 2), 0);
    EXPECT_EQ(player2.m_nDeviceId, -1);

    SpeechBuffer speech;
    speech.m_bTtsOwned = false;
    speech.m_pData = new unsigned char[wave.size()];
    speech.m_nSize = int(wave.size());
    std::memcpy(speech.m_pData, wave.data(), wave.size());
    ASSERT_EQ(player.OpenBuffer(speech, 0), 1);
    EXPECT_EQ(player.m_nLength, 400u);
    EXPECT_EQ(ReadFile(dir / "play"), wave);
    SpeechBuffer none;
    EXPECT_EQ(player.OpenBuffer(none, 0), 0);
    EXPECT_EQ(player.m_nDeviceId, -1);
}

TEST_F(PlayerTest, ResampledWaveReachesItsEnd) {
    std::vector<int16_t> mono(8000 * 3 / 10);
    // A sawtooth from 0 to 19500 that repeats every 40 samples, 200 Hz at this rate, and stays
    // within 16 bits.
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = int16_t((i % 40) * 500);
    std::vector<char> w = MakeWave(mono, 8000, 1, 16);
    ASSERT_EQ(player.OpenBuffer(w, 0), 1);
    // 2400 mono frames at 8000 Hz are 300 ms: the length follows the file's own rate. If the
    // conversion to the output rate lost the last milliseconds, the wait below would run into its
    // limit.
    EXPECT_EQ(player.m_nLength, 300u);
    ASSERT_EQ(player.Play(0), 1);
    ASSERT_TRUE(WaitUntil([&] { return player.GetPosition() >= player.m_nLength; }));
    EXPECT_EQ(player.GetPosition(), 300u);
}
