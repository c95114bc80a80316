// The one sound output of the program: a single SDL audio device at 44100 Hz, 16-bit
// stereo, that mixes every playing source (the two players, the answer sounds). The
// device callback only reads samples that other threads prepared; it never allocates,
// decodes or waits.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;

// Something the output device mixes. MixInto runs on the device thread.
class CAudioSource {
public:
    virtual ~CAudioSource() = default;
    // Adds up to frames stereo frames into acc (interleaved). Must not block or allocate.
    virtual void MixInto(int32_t* acc, int frames) = 0;
};

// A single-producer, single-consumer ring of interleaved stereo 16-bit frames. The
// producer and the consumer may run on different threads without a lock.
class CFrameRing {
public:
    explicit CFrameRing(size_t minFrames);
    size_t Capacity() const { return m_mask + 1; }
    size_t Available() const; // frames ready to read
    size_t Space() const;     // frames that can be written
    size_t Write(const int16_t* frames, size_t count); // producer
    size_t Read(int16_t* frames, size_t count);        // consumer
    // Adds up to count frames into acc and consumes them; returns the frames taken.
    size_t MixInto(int32_t* acc, size_t count); // consumer
    // Only while neither side runs.
    void Clear();

private:
    std::unique_ptr<int16_t[]> m_buf;
    size_t m_mask = 0;
    std::atomic<size_t> m_head{0}; // frames written
    std::atomic<size_t> m_tail{0}; // frames read
};

class CAudioOutput {
public:
    static CAudioOutput& Instance();

    // Starts the audio subsystem and opens the output device once. When no real output
    // can be opened the dummy driver stands in, so playback positions still advance.
    // False only when not even that works.
    bool Start();
    // Closes the device and the audio subsystem; every source is dropped. The next
    // Start opens them again (tests switch drivers this way).
    void Shutdown();

    bool IsOpen() const { return m_device != 0; }
    // False when the output runs on the stand-in dummy driver because no sound device
    // was found; capture is refused then.
    bool HasSoundDevice() const { return m_device != 0 && !m_fallback; }
    // Counts the openings of the device, so that a source knows when to register again.
    uint64_t Generation() const { return m_generation; }

    // Registers a source; false when the device is not open or every slot is taken.
    bool AddSource(CAudioSource* source);
    // Unregisters a source; when it returns the device callback no longer touches it.
    void RemoveSource(CAudioSource* source);

    // Serialises opening and closing SDL audio devices across threads.
    std::mutex& DeviceMutex() { return m_deviceMutex; }

private:
    CAudioOutput() = default;
    ~CAudioOutput();
    static void Callback(void* self, uint8_t* stream, int len);
    void Mix(int16_t* out, int frames);
    bool OpenDevice();

    static constexpr int kSlots = 8;
    std::mutex m_deviceMutex;
    uint32_t m_device = 0;
    bool m_fallback = false;
    bool m_subsystem = false; // started through SDL_InitSubSystem (else SDL_AudioInit)
    uint64_t m_generation = 0;
    std::atomic<CAudioSource*> m_slots[kSlots] = {};
    std::unique_ptr<int32_t[]> m_acc;
    int m_accFrames = 0;
};
