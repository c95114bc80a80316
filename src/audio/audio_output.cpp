/*
 * Mixes the program's sounds into one SDL device. Sources sit in a fixed table of atomic slots;
 * the SDL callback walks it, lets each source add into a 32-bit accumulator and clamps the sums to
 * 16 bits. Opening, closing and changes to the table go through m_deviceMutex, which the callback
 * never takes. CFrameRing is a lock-free queue between two threads, whose two counters grow until
 * Clear and tell how much is ready. Start has to succeed before AddSource can.
 */
#include "audio/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

// ---- CFrameRing ----

CFrameRing::CFrameRing(size_t minFrames) {
    // The capacity is a power of two so that a mask can replace the division: 16384 stays as
    // asked, while 20000 becomes 32768.
    size_t cap = 1024;
    while (cap < minFrames) cap <<= 1;
    m_buf.reset(new int16_t[cap * kOutputChannels]());
    m_mask = cap - 1;
}

size_t CFrameRing::Available() const {
    // The counters are not wrapped to the buffer, so their difference is the fill: 0 means empty,
    // Capacity() means full.
    return m_head.load(std::memory_order_acquire) - m_tail.load(std::memory_order_acquire);
}

size_t CFrameRing::Space() const { return Capacity() - Available(); }

size_t CFrameRing::Write(const int16_t* frames, size_t count) {
    size_t head = m_head.load(std::memory_order_relaxed);
    size_t tail = m_tail.load(std::memory_order_acquire);
    size_t n = std::min(count, Capacity() - (head - tail));
    for (size_t i = 0; i < n;) {
        size_t at = (head + i) & m_mask;
        // A copy that meets the end of the buffer goes in two runs: with a capacity of 1024, 100
        // frames from index 1000 are copied as 24, then 76 at index 0.
        size_t run = std::min(n - i, Capacity() - at);
        std::memcpy(&m_buf[at * kOutputChannels], frames + i * kOutputChannels,
                    run * kOutputChannels * sizeof(int16_t));
        i += run;
    }
    // Published only after the copy, so a consumer that sees the new head also sees the samples
    // behind it.
    m_head.store(head + n, std::memory_order_release);
    return n;
}

size_t CFrameRing::Read(int16_t* frames, size_t count) {
    size_t tail = m_tail.load(std::memory_order_relaxed);
    size_t head = m_head.load(std::memory_order_acquire);
    size_t n = std::min(count, head - tail);
    for (size_t i = 0; i < n;) {
        size_t at = (tail + i) & m_mask;
        size_t run = std::min(n - i, Capacity() - at);
        std::memcpy(frames + i * kOutputChannels, &m_buf[at * kOutputChannels],
                    run * kOutputChannels * sizeof(int16_t));
        i += run;
    }
    m_tail.store(tail + n, std::memory_order_release);
    return n;
}

size_t CFrameRing::MixInto(int32_t* acc, size_t count) {
    size_t tail = m_tail.load(std::memory_order_relaxed);
    size_t head = m_head.load(std::memory_order_acquire);
    size_t n = std::min(count, head - tail);
    for (size_t i = 0; i < n; ++i) {
        const int16_t* s = &m_buf[((tail + i) & m_mask) * kOutputChannels];
        acc[i * 2] += s[0];
        acc[i * 2 + 1] += s[1];
    }
    m_tail.store(tail + n, std::memory_order_release);
    return n;
}

void CFrameRing::Clear() {
    m_head.store(0);
    m_tail.store(0);
}

// ---- CAudioOutput ----

CAudioOutput& CAudioOutput::Instance() {
    // Never destroyed: players owned by static objects may still unregister at exit.
    static CAudioOutput* output = new CAudioOutput;
    return *output;
}

CAudioOutput::~CAudioOutput() { Shutdown(); }

bool CAudioOutput::OpenDevice() {
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = kOutputChannels;
    want.samples = 1024;
    want.callback = &CAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to the device's own format behind the callback.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) return false;
    // The accumulator is allocated here so that the callback never has to; Mix splits a longer
    // request to fit it.
    m_accFrames = std::max<int>(have.samples, 1024);
    m_acc.reset(new int32_t[size_t(m_accFrames) * kOutputChannels]);
    m_device = dev;
    ++m_generation;
    // SDL opens a device paused, so the callback first runs from here on, once the accumulator is
    // in place.
    SDL_PauseAudioDevice(dev, 0);
    return true;
}

bool CAudioOutput::Start() {
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    if (m_device) return true;
    m_fallback = false;
    // Starting SDL's audio starts its event layer too, which would catch SIGINT and
    // SIGTERM only to queue a quit event nobody reads: the program handles its signals.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        m_subsystem = true;
        if (OpenDevice()) return true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
    // No sound device: the dummy driver keeps time so that positions still move.
    if (SDL_AudioInit("dummy") != 0) return false;
    m_fallback = true;
    if (OpenDevice()) return true;
    SDL_AudioQuit();
    return false;
}

void CAudioOutput::Shutdown() {
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    if (!m_device) return;
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    // The closed device makes no more callbacks, so the slots can be emptied; sources have to
    // register again after the next Start.
    for (auto& slot : m_slots) slot.store(nullptr);
    if (m_subsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else
        SDL_AudioQuit();
    m_subsystem = false;
    m_fallback = false;
}

bool CAudioOutput::AddSource(CAudioSource* source) {
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    if (!m_device || !source) return false;
    // A source added twice keeps its one slot, so it is not mixed at double level.
    for (auto& slot : m_slots)
        if (slot.load() == source) return true;
    for (auto& slot : m_slots) {
        CAudioSource* expected = nullptr;
        if (slot.compare_exchange_strong(expected, source)) return true;
    }
    return false;
}

void CAudioOutput::RemoveSource(CAudioSource* source) {
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    bool found = false;
    for (auto& slot : m_slots) {
        CAudioSource* expected = source;
        if (source && slot.compare_exchange_strong(expected, nullptr)) found = true;
    }
    if (found && m_device) {
        // The callback runs with the device lock held: taking it once waits out a
        // callback that may still be reading the source.
        SDL_LockAudioDevice(m_device);
        SDL_UnlockAudioDevice(m_device);
    }
}

void CAudioOutput::Callback(void* self, uint8_t* stream, int len) {
    // len counts bytes: 4096 bytes are 1024 frames of two 16-bit channels.
    static_cast<CAudioOutput*>(self)->Mix(reinterpret_cast<int16_t*>(stream),
                                          len / int(sizeof(int16_t) * kOutputChannels));
}

void CAudioOutput::Mix(int16_t* out, int frames) {
    while (frames > 0) {
        int n = std::min(frames, m_accFrames);
        int32_t* acc = m_acc.get();
        std::memset(acc, 0, size_t(n) * kOutputChannels * sizeof(int32_t));
        for (auto& slot : m_slots) {
            CAudioSource* s = slot.load(std::memory_order_acquire);
            if (s) s->MixInto(acc, n);
        }
        // Clamped after all sources are added: 30000 + 10000 gives 40000 and is held at 32767
        // instead of wrapping to a negative sample.
        for (int i = 0; i < n * kOutputChannels; ++i)
            out[i] = int16_t(std::clamp<int32_t>(acc[i], -32768, 32767));
        out += n * kOutputChannels;
        frames -= n;
    }
}
