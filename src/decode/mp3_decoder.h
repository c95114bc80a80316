// MP3 decoding through libmpg123: 16-bit output at the stream's own rate, the exact
// length found by scanning the whole stream, and sample-accurate seeking.
#pragma once
#include "decode/audio_decoder.h"

struct mpg123_handle_struct;

class CMp3Decoder : public CAudioDecoder {
public:
    CMp3Decoder() = default;
    ~CMp3Decoder() override;
    CMp3Decoder(const CMp3Decoder&) = delete;
    CMp3Decoder& operator=(const CMp3Decoder&) = delete;

    // False when the file holds no decodable MPEG audio; the decoder is then closed.
    bool Open(const std::filesystem::path& path);
    void Close();

    bool Seek(uint64_t frame) override;
    size_t Read(int16_t* out, size_t frames) override;

private:
    mpg123_handle_struct* m_handle = nullptr;
    uint64_t m_pos = 0;
};
