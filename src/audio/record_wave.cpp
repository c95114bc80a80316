/*
 * Captures sound from the default SDL input device and passes it to a sink in blocks. Callers post
 * start, stop and quit messages; the capture thread, in Run, handles them in order, owns the
 * device and the ring, and makes all calls to the sink. SDL's callback does no more than copy
 * bytes into the ring. Two events tell a waiting caller that a start or stop has been handled,
 * while m_bCapturing holds the actual state.
 */
#include "audio/record_wave.h"

#include "audio/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

// ---- CManualResetEvent ----

void CManualResetEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
    }
    m_cv.notify_all();
}

void CManualResetEvent::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool CManualResetEvent::IsSet() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_set;
}

// The flag stays set until Reset, so a waiter that arrives after Set returns at once. The
// predicate also covers spurious wakeups; false means the time ran out.
bool CManualResetEvent::WaitFor(int ms) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_set; });
}

// ---- the ring between the device callback (producer) and the capture thread ----

class CByteRing {
public:
    // The capacity is rounded up to a power of two so that m_mask can replace a modulo: 81920
    // bytes become 131072.
    explicit CByteRing(size_t minBytes) {
        size_t cap = 4096;
        while (cap < minBytes) cap <<= 1;
        m_buf.reset(new unsigned char[cap]);
        m_mask = cap - 1;
    }
    size_t Capacity() const { return m_mask + 1; }
    // Both counters only grow and are masked when used as an index, so their difference is the
    // fill level, and full and empty stay distinct. The producer alone moves m_head and the
    // consumer alone moves m_tail, which is why no lock is needed.
    size_t Available() const { return m_head.load(std::memory_order_acquire) - m_tail.load(std::memory_order_acquire); }
    size_t Write(const unsigned char* data, size_t n) {
        size_t head = m_head.load(std::memory_order_relaxed);
        size_t tail = m_tail.load(std::memory_order_acquire);
        // Bytes beyond the free space are not written; the caller learns this from the returned
        // count.
        n = std::min(n, Capacity() - (head - tail));
        for (size_t i = 0; i < n;) {
            size_t at = (head + i) & m_mask;
            // A write across the end is split: with a capacity of 4096, 200 bytes at offset 4000
            // go in as 96 and then 104.
            size_t run = std::min(n - i, Capacity() - at);
            std::memcpy(&m_buf[at], data + i, run);
            i += run;
        }
        // The release store comes after the copy, so a reader that sees the new head also sees the
        // bytes.
        m_head.store(head + n, std::memory_order_release);
        return n;
    }
    size_t Read(unsigned char* data, size_t n) {
        size_t tail = m_tail.load(std::memory_order_relaxed);
        size_t head = m_head.load(std::memory_order_acquire);
        n = std::min(n, head - tail);
        for (size_t i = 0; i < n;) {
            size_t at = (tail + i) & m_mask;
            size_t run = std::min(n - i, Capacity() - at);
            std::memcpy(data + i, &m_buf[at], run);
            i += run;
        }
        // Space is handed back only after the bytes are copied out, or the producer could
        // overwrite them.
        m_tail.store(tail + n, std::memory_order_release);
        return n;
    }
    // Moves the consumer's counter, so it belongs on the capture thread.
    void Clear() { m_tail.store(m_head.load()); }
    std::atomic<uint64_t> m_dropped{0};

private:
    std::unique_ptr<unsigned char[]> m_buf;
    size_t m_mask = 0;
    std::atomic<size_t> m_head{0};
    std::atomic<size_t> m_tail{0};
};

// ---- CRecordWave ----

int BytesToMs(uint64_t bytes) { return int(double(bytes) * 1000.0 / (4.0 * 44100.0)); }

CRecordWave::CRecordWave() = default;

CRecordWave::~CRecordWave() { Quit(); }

CRecordWave* CreateCaptureThread(ISyncWave* sink, int bufferCount, int bufferSize) {
    // Block sizes are multiples of 4 so that a full block holds whole 16-bit stereo frames. The
    // product has its own limit of 64 MiB, since both maximums together would ask for 1 GiB.
    if (bufferCount <= 0 || bufferCount > 1024 || bufferSize < 4 || bufferSize > (1 << 20) ||
        bufferSize % 4 != 0 ||
        int64_t(bufferCount) * bufferSize > (64LL << 20))
        return nullptr;
    CRecordWave* wave = new (std::nothrow) CRecordWave;
    if (!wave) return nullptr;
    wave->m_nBufferCount = bufferCount;
    wave->m_nBufferSize = bufferSize;
    wave->m_pSink = sink;
    try {
        // The fields above must be set first, because Run reads them as soon as the thread starts.
        wave->m_thread = std::thread([wave] { wave->Run(); });
    } catch (...) {
        delete wave;
        return nullptr;
    }
    return wave;
}

bool CRecordWave::PostThreadMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    // Once Run has ended nobody reads the queue, so the message is refused.
    if (m_bEnded.load() || !m_thread.joinable()) return false;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back({message, wParam, lParam});
    }
    m_queueCv.notify_one();
    return true;
}

int CRecordWave::StartCapture() {
    if (m_bCapturing.load()) return 1;
    // A stale signal from an earlier failed start must not answer for this one.
    m_hStarted.Reset();
    if (!PostThreadMessage(WM_WAVE_CONTROL, kWaveStart)) return 0;
    if (!m_hStarted.WaitFor(kEventWaitMs)) return 0;
    // The event is also set when the device fails to open, so the flag decides the result.
    return m_bCapturing.load() ? 1 : 0;
}

int CRecordWave::StopCapture() {
    if (!m_bCapturing.load()) return 0;
    if (!PostThreadMessage(WM_WAVE_CONTROL, kWaveStop)) return 0;
    m_hStopped.WaitFor(kEventWaitMs);
    return m_bCapturing.load() ? 0 : 1;
}

// The quit message queues behind the stop, so the stop is handled in full first. A second call
// finds nothing to join and returns. Must not be called from a sink callback: the capture thread
// would be joining itself.
void CRecordWave::Quit() {
    if (!m_thread.joinable()) return;
    if (m_bCapturing.load()) PostThreadMessage(WM_WAVE_CONTROL, kWaveStop);
    PostThreadMessage(WM_QUIT_THREAD, 0);
    m_thread.join();
}

int CRecordWave::BytesToMs(uint64_t bytes) const {
    double perSecond = double(m_wfx.nBlockAlign) * double(m_wfx.nSamplesPerSec);
    return int(double(bytes) * 1000.0 / perSecond);
}

// Runs on SDL's audio thread and so never waits: what does not fit in the ring is dropped and
// counted.
void CRecordWave::Callback(void* self, uint8_t* stream, int len) {
    CRecordWave* wave = static_cast<CRecordWave*>(self);
    size_t n = len > 0 ? size_t(len) : 0;
    size_t put = wave->m_ring->Write(stream, n);
    if (put < n) wave->m_ring->m_dropped.fetch_add(n - put, std::memory_order_relaxed);
}

void CRecordWave::Run() {
    try {
        m_ring = std::make_unique<CByteRing>(size_t(m_nBufferCount) * size_t(m_nBufferSize));
        m_block.resize(size_t(m_nBufferSize));
    } catch (...) {
        m_bEnded.store(true);
        return;
    }
    for (;;) {
        bool have = false;
        Message msg{};
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            auto ready = [this] { return !m_queue.empty(); };
            // The callback does not signal the queue, so while capturing the thread wakes at least
            // every 10 ms to empty the ring. When idle it sleeps until a message comes.
            if (m_bCapturing.load())
                m_queueCv.wait_for(lock, std::chrono::milliseconds(10), ready);
            else
                m_queueCv.wait(lock, ready);
            if (!m_queue.empty()) {
                msg = m_queue.front();
                m_queue.pop_front();
                have = true;
            }
        }
        if (m_bCapturing.load()) Deliver(false);
        if (!have) continue;
        if (msg.message == WM_WAVE_CONTROL) {
            if (msg.wParam == kWaveStart)
                OnStart();
            else if (msg.wParam == kWaveStop)
                OnStop();
        } else if (msg.message == WM_QUIT_THREAD) {
            break;
        }
    }
    // Reached with an open device when the quit arrives during capture. The device must be closed
    // before the ring is freed, because the callback writes into it.
    if (m_device) {
        std::lock_guard<std::mutex> lock(CAudioOutput::Instance().DeviceMutex());
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
        m_bCapturing.store(false);
    }
    Deliver(true);
    m_ring.reset();
    std::vector<unsigned char>().swap(m_block);
    m_bEnded.store(true);
}

void CRecordWave::OnStart() {
    if (m_bCapturing.load()) return;
    bool ok = false;
    CAudioOutput& output = CAudioOutput::Instance();
    if (output.Start() && output.HasSoundDevice()) {
        SDL_AudioSpec want{};
        want.freq = int(m_wfx.nSamplesPerSec);
        want.format = AUDIO_S16LSB;
        want.channels = uint8_t(m_wfx.nChannels);
        int frames = std::max(1, m_nBufferSize / int(m_wfx.nBlockAlign));
        // Finds the largest power of two from 64 to 8192 that fits one block: 4096 bytes are 1024
        // frames, so 64 doubles up to 1024.
        uint16_t samples = 64;
        while (samples < 8192 && samples * 2 <= frames) samples = uint16_t(samples * 2);
        want.samples = samples;
        want.callback = &CRecordWave::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No device is open yet, so nothing writes while leftovers of an earlier capture are
        // discarded.
        m_ring->Clear();
        std::lock_guard<std::mutex> lock(output.DeviceMutex());
        // The final 0 allows no format changes: SDL converts where necessary and the sink gets the
        // format asked for.
        SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (dev != 0) {
            m_device = dev;
            // SDL opens devices paused; this starts the callbacks.
            SDL_PauseAudioDevice(dev, 0);
            ok = true;
        }
    }
    // Set before the event, as StartCapture reads the flag as soon as it wakes.
    if (ok) m_bCapturing.store(true);
    m_hStarted.Set();
    m_hStopped.Reset();
    if (ok && m_pSink) m_pSink->OnWaveStart();
}

void CRecordWave::OnStop() {
    if (!m_bCapturing.load()) return;
    {
        std::lock_guard<std::mutex> lock(CAudioOutput::Instance().DeviceMutex());
        SDL_CloseAudioDevice(m_device); // no callback runs after this
    }
    m_device = 0;
    m_bCapturing.store(false);
    // What the device had captured, the last buffer partly filled, reaches the sink
    // before anyone is told that capture stopped.
    Deliver(true);
    m_hStarted.Reset();
    m_hStopped.Set();
    if (m_pSink) m_pSink->OnWaveStop();
}

// Without all, a partial block stays in the ring: of 10000 bytes in blocks of 4096, two blocks go
// out and 1808 bytes wait. With all, those go out too as a short block.
void CRecordWave::Deliver(bool all) {
    if (!m_ring) return;
    const size_t size = m_block.size();
    for (;;) {
        size_t avail = m_ring->Available();
        if (avail == 0 || (avail < size && !all)) break;
        size_t n = m_ring->Read(m_block.data(), std::min(avail, size));
        // m_block is reused for the next read, so the sink must finish with the data before it
        // returns.
        if (m_pSink) m_pSink->OnWaveData(m_block.data(), unsigned(n));
        m_dwTotalBytes.fetch_add(uint32_t(n));
    }
}
