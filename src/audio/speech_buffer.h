// SpeechBuffer: a complete wave file in memory, as the text-to-speech client returns it.
// Each page that speaks keeps one and plays it through the main player as bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

struct SpeechBuffer {
    // The block came from the text-to-speech library and goes back with TTSBufferFree;
    // otherwise it was allocated with new[] and is released with delete[].
    bool m_bTtsOwned = true;
    unsigned char* m_pData = nullptr; // the wave file; null when empty
    int m_nSize = 0;                  // its size in bytes

    SpeechBuffer() = default;
    ~SpeechBuffer() { FreeSpeechBuffer(); }
    SpeechBuffer(const SpeechBuffer&) = delete;
    SpeechBuffer& operator=(const SpeechBuffer&) = delete;
    SpeechBuffer(SpeechBuffer&& other) noexcept;
    SpeechBuffer& operator=(SpeechBuffer&& other) noexcept;

    // Releases the block (as m_bTtsOwned says) and empties the buffer. Returns the
    // release result (non-zero), or 0 when there was nothing to release.
    int FreeSpeechBuffer();

    bool HasData() const { return m_pData != nullptr && m_nSize > 0; }
    // The wave file's bytes, empty when there is none.
    std::span<const std::uint8_t> Bytes() const {
        return HasData() ? std::span<const std::uint8_t>(m_pData, static_cast<std::size_t>(m_nSize))
                         : std::span<const std::uint8_t>();
    }
};
