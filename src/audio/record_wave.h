// Microphone capture on a thread of its own. The thread owns the capture device for one
// recording and hands every filled buffer (44100 Hz, 16-bit, stereo) to an ISyncWave
// sink on the capture thread itself. The user-interface thread talks to it only by
// posting messages and by waiting (bounded) on two manual-reset events.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

constexpr unsigned WM_WAVE_CONTROL = 1045; // wParam 1 start, 2 stop
constexpr unsigned WM_QUIT_THREAD = 0x0012;
constexpr uintptr_t kWaveStart = 1;
constexpr uintptr_t kWaveStop = 2;

struct ISyncWave {
    virtual void OnWaveStart() = 0;
    virtual void OnWaveStop() = 0;
    // One filled buffer; data is valid only during the call. bytes may be 0.
    virtual void OnWaveData(const void* data, unsigned bytes) = 0;
    // Not called by the capture thread.
    virtual int OnWaveQuery(int, int) { return 0; }
    virtual void OnWaveReserved1() {}
    virtual void OnWaveReserved2() {}
    virtual void OnWaveReserved3() {}
    virtual ~ISyncWave() = default;
};

// A manual-reset event.
class CManualResetEvent {
public:
    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event is (or becomes) signalled within ms milliseconds.
    bool WaitFor(int ms) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    bool m_set = false;
};

struct CWaveFormat {
    uint16_t wFormatTag = 1; // PCM
    uint16_t nChannels = 2;
    uint32_t nSamplesPerSec = 44100;
    uint32_t nAvgBytesPerSec = 176400;
    uint16_t nBlockAlign = 4;
    uint16_t wBitsPerSample = 16;
};

class CByteRing;

class CRecordWave {
public:
    ~CRecordWave(); // Quit, then the events go
    CRecordWave(const CRecordWave&) = delete;
    CRecordWave& operator=(const CRecordWave&) = delete;

    // Starts capture and waits (bounded) until the thread says whether it could: the
    // result is m_bCapturing. 1 at once when already capturing.
    int StartCapture();
    // Asks for a stop and waits (bounded) for it; nonzero when capture has stopped.
    int StopCapture();
    // Stops capture if needed and ends the thread; every captured byte has been
    // delivered to the sink when this returns.
    void Quit();
    // Posts a message to the capture thread (WM_WAVE_CONTROL or WM_QUIT_THREAD).
    bool PostThreadMessage(unsigned message, uintptr_t wParam, intptr_t lParam = 0);
    // bytes of the capture format as milliseconds, truncated.
    int BytesToMs(uint64_t bytes) const;
    // The thread has ended (after Quit, or when it could not set itself up).
    bool HasEnded() const { return m_bEnded.load(); }

    CWaveFormat m_wfx;
    int m_nBufferCount = 0;
    int m_nBufferSize = 0;
    ISyncWave* m_pSink = nullptr;
    std::atomic<bool> m_bCapturing{false};
    std::atomic<uint32_t> m_dwTotalBytes{0}; // bytes delivered to the sink
    CManualResetEvent m_hStarted;
    CManualResetEvent m_hStopped;

    // How long the user-interface thread waits for the start or stop event.
    static constexpr int kEventWaitMs = 5000;

private:
    friend CRecordWave* CreateCaptureThread(ISyncWave*, int, int);
    CRecordWave();
    struct Message {
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    void Run();
    void OnStart();
    void OnStop();
    void Deliver(bool all);
    static void Callback(void* self, uint8_t* stream, int len);

    std::thread m_thread;
    std::mutex m_queueMutex;
    std::condition_variable m_queueCv;
    std::deque<Message> m_queue;
    std::atomic<bool> m_bEnded{false};
    uint32_t m_device = 0; // capture thread only
    std::unique_ptr<CByteRing> m_ring;
    std::vector<unsigned char> m_block; // one buffer handed to the sink
};

// Creates the capture thread for sink with bufferCount buffers of bufferSize bytes
// (the ring it queues at the device). Null when the thread cannot be started or the
// sizes are out of range.
CRecordWave* CreateCaptureThread(ISyncWave* sink, int bufferCount, int bufferSize);

// bytes of 44100 Hz 16-bit stereo as milliseconds, truncated (176400 bytes -> 1000).
int BytesToMs(uint64_t bytes);
