// The MP3 encoder of the learner's recordings: LAME, configured as the recorder needs
// (32 kbit/s constant bit rate, 44100 Hz input, joint stereo, private, copyright and
// original bits set, no CRC, no bit reservoir, no VBR/Info header and no ID3 tag), so
// that its output is nothing but MP3 frames and takes can be joined by concatenation.
#pragma once
#include <cstdint>

struct lame_global_struct;

// The encoder settings, in the order of the configuration record of the encoder
// interface.
struct CMP3Config {
    uint32_t dwConfig = 0;          // 256: the LAME format block
    uint32_t dwStructVersion = 0;
    uint32_t dwStructSize = 0;
    uint32_t dwSampleRate = 0;
    uint32_t dwReSampleRate = 0;    // 0: the encoder chooses the output rate
    int32_t nMode = 0;              // 1: joint stereo
    uint32_t dwBitrate = 0;
    uint32_t dwMaxBitrate = 0;
    int32_t nPreset = 0;            // 12: constant bit rate
    uint32_t dwMpegVersion = 0;     // 1 above 32 kbit/s, else 0
    uint32_t dwPsyModel = 0;
    uint32_t dwEmphasis = 0;
    int32_t bPrivate = 0;
    int32_t bCRC = 0;
    int32_t bCopyright = 0;
    int32_t bOriginal = 0;
    int32_t bWriteVBRHeader = 0;
    int32_t bEnableVBR = 0;
    int32_t nVBRQuality = 0;
    uint32_t dwVbrAbr_bps = 0;
    int32_t nVbrMethod = 0;
    int32_t bNoRes = 0;
    int32_t bStrictIso = 0;
    uint16_t nQuality = 0;
};

class CMP3Encoder {
public:
    CMP3Encoder() = default;
    virtual ~CMP3Encoder();
    CMP3Encoder(const CMP3Encoder&) = delete;
    CMP3Encoder& operator=(const CMP3Encoder&) = delete;

    // Closes a stream still open, fills m_config and opens a new stream for 16-bit
    // stereo input. Nonzero on success.
    int Init(unsigned bitrate, unsigned sampleRate, unsigned resampleRate);
    // Encodes sampleCount 16-bit values (both channels, interleaved) into out; outBytes
    // is the capacity on entry and the bytes produced on return. 0 on success.
    int EncodeChunk(const int16_t* samples, unsigned sampleCount, unsigned char* out, unsigned* outBytes);
    // Encodes what the encoder still holds, padded to whole frames. 0 on success.
    int Flush(unsigned char* out, unsigned* outBytes);
    // Closes the stream (also done by the destructor).
    void CloseStream();
    bool IsOpen() const { return m_hStream != nullptr; }
    // The output sample rate the encoder chose (0 when no stream).
    int OutputRate() const;

    CMP3Config m_config;
    lame_global_struct* m_hStream = nullptr;
    unsigned m_dwSamples = 0;   // samples per chunk (both channels)
    unsigned m_dwBufferSize = 0; // the least output capacity for one chunk
};
