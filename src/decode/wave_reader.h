// A reader of RIFF wave files holding PCM: 8-bit unsigned or 16-bit signed samples, mono
// or stereo, at any rate from 1000 to 192000 Hz.
#pragma once
#include "decode/audio_decoder.h"

#include <cstdio>
#include <vector>

class CWaveReader : public CAudioDecoder {
public:
    CWaveReader() = default;
    ~CWaveReader() override;
    CWaveReader(const CWaveReader&) = delete;
    CWaveReader& operator=(const CWaveReader&) = delete;

    // False when the file is not a wave file of that kind; the reader is then closed.
    bool Open(const std::filesystem::path& path);
    void Close();
    int BitsPerSample() const { return m_bits; }

    bool Seek(uint64_t frame) override;
    size_t Read(int16_t* out, size_t frames) override;

    // True when the first bytes say "RIFF....WAVE".
    static bool LooksLikeWave(const std::filesystem::path& path);

private:
    std::FILE* m_file = nullptr;
    int m_bits = 0;
    int m_blockAlign = 0;
    uint64_t m_dataOffset = 0;
    uint64_t m_pos = 0; // frame
    std::vector<unsigned char> m_raw;
};
