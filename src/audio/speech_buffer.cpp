/*
 * Moves a wave block between SpeechBuffer objects and frees it with the deallocator that its
 * ownership flag selects, leaving the emptied object reusable.
 */
#include "audio/speech_buffer.h"

#include "audio/tts_client.h"

#include <utility>

SpeechBuffer::SpeechBuffer(SpeechBuffer&& other) noexcept
    : m_bTtsOwned(other.m_bTtsOwned), m_pData(std::exchange(other.m_pData, nullptr)),
      m_nSize(std::exchange(other.m_nSize, 0)) {}

SpeechBuffer& SpeechBuffer::operator=(SpeechBuffer&& other) noexcept {
    if (this != &other) {
        // The old block goes first, while m_bTtsOwned still describes it; the next line overwrites
        // the flag.
        FreeSpeechBuffer();
        m_bTtsOwned = other.m_bTtsOwned;
        m_pData = std::exchange(other.m_pData, nullptr);
        m_nSize = std::exchange(other.m_nSize, 0);
    }
    return *this;
}

int SpeechBuffer::FreeSpeechBuffer() {
    if (!m_pData) {
        m_nSize = 0;
        return 0;
    }
    int result = 1;
    if (m_bTtsOwned)
        result = TTSBufferFree(m_pData);
    else
        delete[] m_pData;
    m_pData = nullptr;
    m_nSize = 0;
    return result;
}
