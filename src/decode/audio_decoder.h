// Decoders that turn a sound file into 16-bit PCM for the players.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

class CAudioDecoder {
public:
    virtual ~CAudioDecoder() = default;
    int Rate() const { return m_rate; }
    int Channels() const { return m_channels; } // 1 or 2
    uint64_t Frames() const { return m_frames; } // exact length in frames
    // Moves to frame (clamped to the length); false when the file cannot seek.
    virtual bool Seek(uint64_t frame) = 0;
    // Reads up to frames frames of interleaved 16-bit samples (Channels() per frame);
    // returns the frames read, 0 at the end or on a read error.
    virtual size_t Read(int16_t* out, size_t frames) = 0;

protected:
    int m_rate = 0;
    int m_channels = 0;
    uint64_t m_frames = 0;
};

// Opens path as MP3 (mpeg nonzero) or wave data. A RIFF wave file is read as wave data
// either way. Null when the file cannot be opened or decoded.
std::unique_ptr<CAudioDecoder> OpenAudioDecoder(const std::filesystem::path& path, int mpeg);
