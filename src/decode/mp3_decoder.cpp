/*
 * Decodes MPEG audio through one mpg123 handle and picks the decoder for a sound file. Open sets
 * the handle up, scans the stream and rewinds it; Seek and Read then work on that handle and
 * refuse once it is closed. Data that starts as a RIFF wave goes to CWaveReader first, whatever
 * the caller asked for.
 */
#include "decode/mp3_decoder.h"

#include "decode/wave_reader.h"

#include <mpg123.h>

#include <mutex>

namespace {
// call_once lets several threads open decoders while the library is initialised a single time.
void InitMpg123() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}
} // namespace

CMp3Decoder::~CMp3Decoder() { Close(); }

// Nulling the handle makes a second call harmless and lets Open start with it.
void CMp3Decoder::Close() {
    if (m_handle) {
        mpg123_close(m_handle);
        mpg123_delete(m_handle);
    }
    m_handle = nullptr;
    m_rate = m_channels = 0;
    m_frames = m_pos = 0;
}

bool CMp3Decoder::Open(const std::filesystem::path& path) {
    Close();
    InitMpg123();
    int err = MPG123_OK;
    m_handle = mpg123_new(nullptr, &err);
    if (!m_handle) return false;
    mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // 16-bit samples only, at whatever rate the stream has; mono stays mono.
    mpg123_format_none(m_handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_open(m_handle, path.c_str()) != MPG123_OK ||
        mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK ||
        (channels != 1 && channels != 2) || encoding != MPG123_ENC_SIGNED_16 || rate <= 0) {
        Close();
        return false;
    }
    // Scanning the whole stream gives the exact length and a complete seek index.
    if (mpg123_scan(m_handle) != MPG123_OK) {
        Close();
        return false;
    }
    // The length counts samples per channel, which is what Frames() means by frames.
    off_t length = mpg123_length(m_handle);
    if (length <= 0 || mpg123_seek(m_handle, 0, SEEK_SET) < 0) {
        Close();
        return false;
    }
    m_rate = int(rate);
    m_channels = channels;
    m_frames = uint64_t(length);
    m_pos = 0;
    return true;
}

bool CMp3Decoder::Seek(uint64_t frame) {
    if (!m_handle) return false;
    if (frame > m_frames) frame = m_frames;
    off_t at = mpg123_seek(m_handle, off_t(frame), SEEK_SET);
    if (at < 0) return false;
    // Takes the position the library reports, not the one requested.
    m_pos = uint64_t(at);
    return true;
}

size_t CMp3Decoder::Read(int16_t* out, size_t frames) {
    if (!m_handle || frames == 0) return 0;
    unsigned char* dest = reinterpret_cast<unsigned char*>(out);
    size_t frameBytes = size_t(m_channels) * sizeof(int16_t);
    size_t want = frames * frameBytes;
    size_t total = 0;
    while (total < want) {
        size_t done = 0;
        int rc = mpg123_read(m_handle, dest + total, want - total, &done);
        // Added before rc is tested, so bytes delivered together with an end code still count. A
        // format notice may bring no bytes and must not end the loop.
        total += done;
        if (rc == MPG123_NEW_FORMAT || (rc == MPG123_OK && done > 0)) continue;
        if (rc != MPG123_OK || done == 0) break; // the end, or a stream that stops decoding
    }
    size_t got = total / frameBytes;
    m_pos += got;
    return got;
}

// With mpeg zero, a wave file that CWaveReader refuses gives null; otherwise CMp3Decoder tries the
// same file.
std::unique_ptr<CAudioDecoder> OpenAudioDecoder(const std::filesystem::path& path, int mpeg) {
    if (CWaveReader::LooksLikeWave(path)) {
        auto wave = std::make_unique<CWaveReader>();
        if (wave->Open(path)) return wave;
        if (!mpeg) return nullptr; // a RIFF file may still wrap MPEG audio
    }
    if (!mpeg) return nullptr;
    auto mp3 = std::make_unique<CMp3Decoder>();
    if (mp3->Open(path)) return mp3;
    return nullptr;
}
