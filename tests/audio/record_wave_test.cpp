/*
 * Checks the capture thread, which reads the microphone and hands its data to an ISyncWave. Sink
 * stands at the receiving end: it counts the start and stop calls, collects the bytes and notes
 * which thread delivered them. The tests steer the thread through StartCapture, StopCapture and
 * posted messages, then compare its events, flags and byte total with what Sink saw. Sink must
 * outlive the CRecordWave that reports to it, so each test declares it first.
 */
#include "audio/record_wave.h"
#include "../test_support.h"

#include "audio_test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

using namespace audiotest;
namespace fs = std::filesystem;

namespace {
struct Sink : ISyncWave {
    void OnWaveStart() override { ++starts; }
    void OnWaveStop() override { ++stops; }
    void OnWaveData(const void* data, unsigned bytes) override {
        std::lock_guard<std::mutex> lock(m);
        // main is taken when the Sink is constructed, so a Sink has to be built on the test's own
        // thread for this comparison to mean anything.
        if (std::this_thread::get_id() == main) onMainThread = true;
        if (bytes > 4096) tooBig = true;
        const char* p = static_cast<const char*>(data);
        captured.insert(captured.end(), p, p + bytes);
        ++calls;
    }
    std::mutex m;
    std::thread::id main = std::this_thread::get_id();
    std::vector<char> captured;
    std::atomic<int> starts{0}, stops{0}, calls{0};
    bool onMainThread = false, tooBig = false;
};
} // namespace

TEST(RecordWave, BytesToMsTruncates) {
    // One second is 44100 frames of 4 bytes, or 176400 bytes. 4096 bytes are 23.2 ms and give 23;
    // 176399 bytes are just short of a second and give 999, not 1000.
    const std::pair<uint64_t, int> cases[] = {{0, 0}, {4096, 23}, {176400, 1000}, {176399, 999}, {352800, 2000}};
    for (auto [bytes, ms] : cases) EXPECT_EQ(BytesToMs(bytes), ms) << bytes;
    Sink sink;
    std::unique_ptr<CRecordWave> wave(CreateCaptureThread(&sink, 20, 4096));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->BytesToMs(4096), 23);
    EXPECT_EQ(wave->m_wfx.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(wave->m_wfx.nBlockAlign, 4);
}

TEST(RecordWave, RefusesSizesOutOfRange) {
    Sink sink;
    // 4097 is not a whole number of 4-byte frames. Twenty buffers of 1 << 30 bytes exceed 32 bits,
    // so a check on a plain int product would overflow.
    const std::pair<int, int> bad[] = {{0, 4096}, {-1, 4096}, {20, 0}, {20, 4097}, {100000, 4096}, {20, 1 << 30}};
    for (auto [count, size] : bad) EXPECT_EQ(CreateCaptureThread(&sink, count, size), nullptr) << count << "x" << size;
}

TEST(RecordWave, CapturesTheMicrophoneOnItsOwnThread) {
    fs::path dir = TempFolder("capture");
    std::vector<int16_t> voice = VoiceLike(0.5);
    WriteFile(dir / "in.raw", voice.data(), voice.size() * 2);
    UseDiskDriver(dir / "out.raw", dir / "in.raw");
    Sink sink;
    std::unique_ptr<CRecordWave> wave(CreateCaptureThread(&sink, 20, 4096));
    ASSERT_NE(wave, nullptr);
    EXPECT_FALSE(wave->m_hStarted.IsSet());
    ASSERT_EQ(wave->StartCapture(), 1);
    EXPECT_TRUE(wave->m_hStarted.IsSet());
    EXPECT_FALSE(wave->m_hStopped.IsSet());
    EXPECT_EQ(wave->StartCapture(), 1); // already capturing
    // Two buffers of 4096 bytes more than the microphone file holds, so the whole voice has been
    // delivered before the stop. Capture therefore has to go on after the file's end.
    const uint32_t want = uint32_t(voice.size() * 2) + 8192;
    ASSERT_TRUE(WaitUntil([&] { return wave->m_dwTotalBytes.load() >= want; }));
    ASSERT_EQ(wave->StopCapture(), 1);
    EXPECT_FALSE(wave->m_bCapturing.load());
    EXPECT_TRUE(wave->m_hStopped.IsSet());
    EXPECT_FALSE(wave->m_hStarted.IsSet());
    // StopCapture returns only after the last data was counted, so ending the thread must not add
    // any.
    uint32_t atStop = wave->m_dwTotalBytes.load();
    // Once Quit has ended the thread, nothing else writes to the sink, and its plain members can
    // be read below without the lock.
    wave->Quit();
    EXPECT_EQ(wave->m_dwTotalBytes.load(), atStop);
    EXPECT_EQ(sink.starts.load(), 1);
    EXPECT_EQ(sink.stops.load(), 1);
    EXPECT_FALSE(sink.onMainThread);
    EXPECT_FALSE(sink.tooBig);
    ASSERT_EQ(sink.captured.size(), size_t(wave->m_dwTotalBytes.load()));
    EXPECT_EQ(sink.captured.size() % 4, 0u);
    // The microphone's samples arrive whole and in order.
    ASSERT_GE(sink.captured.size(), voice.size() * 2);
    EXPECT_EQ(std::memcmp(sink.captured.data(), voice.data(), voice.size() * 2), 0);
    StopOutput();
}

TEST(RecordWave, AStopWhileIdleLeavesTheEventsAlone) {
    UseDriver("dummy");
    Sink sink;
    std::unique_ptr<CRecordWave> wave(CreateCaptureThread(&sink, 20, 4096));
    ASSERT_NE(wave, nullptr);
    // The message is posted directly, bypassing StopCapture, so that the thread itself has to
    // ignore a stop when it is not capturing. The sink must not get an OnWaveStop for it either.
    EXPECT_TRUE(wave->PostThreadMessage(WM_WAVE_CONTROL, kWaveStop));
    wave->Quit(); // handles the messages in order, then ends
    EXPECT_TRUE(wave->HasEnded());
    EXPECT_FALSE(wave->m_hStarted.IsSet());
    EXPECT_FALSE(wave->m_hStopped.IsSet());
    EXPECT_EQ(sink.stops.load(), 0);
    EXPECT_FALSE(wave->PostThreadMessage(WM_WAVE_CONTROL, kWaveStart));
    EXPECT_EQ(wave->StartCapture(), 0); // an ended thread cannot start
    StopOutput();
}

// m_hStarted says only that the thread has dealt with the start request. Whether capture runs is
// told by the return value and m_bCapturing, so waiting on the event alone is not enough.
TEST(RecordWave, AMicrophoneThatCannotOpenFailsTheStart) {
    fs::path dir = TempFolder("capture_fail");
    UseDiskDriver(dir / "out.raw", dir / "missing.raw");
    Sink sink;
    std::unique_ptr<CRecordWave> wave(CreateCaptureThread(&sink, 20, 4096));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->StartCapture(), 0);
    EXPECT_TRUE(wave->m_hStarted.IsSet()); // the thread answered
    EXPECT_FALSE(wave->m_bCapturing.load());
    EXPECT_EQ(sink.starts.load(), 0);
    EXPECT_EQ(wave->StopCapture(), 0);
    StopOutput();
}
