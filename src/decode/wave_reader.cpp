/*
 * Walks the chunks of a RIFF file to its PCM data and hands the samples out as 16-bit. Open needs
 * "fmt " before "data" and leaves the file on the first frame. Seek and Read keep m_pos, counted
 * in frames, in step with the file position.
 */
#include "decode/wave_reader.h"

#include <algorithm>
#include <cstring>

namespace {
// Built byte by byte, so host byte order and alignment do not matter: 44 AC 00 00 gives 0xAC44, or
// 44100.
uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
} // namespace

CWaveReader::~CWaveReader() { Close(); }

void CWaveReader::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    m_rate = m_channels = m_bits = m_blockAlign = 0;
    m_frames = m_dataOffset = m_pos = 0;
}

bool CWaveReader::LooksLikeWave(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char head[12];
    bool ok = std::fread(head, 1, 12, f) == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
              std::memcmp(head + 8, "WAVE", 4) == 0;
    std::fclose(f);
    return ok;
}

bool CWaveReader::Open(const std::filesystem::path& path) {
    Close();
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file) return false;
    std::error_code ec;
    uint64_t fileSize = std::filesystem::file_size(path, ec);
    unsigned char head[12];
    if (ec || std::fread(head, 1, 12, m_file) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        Close();
        return false;
    }
    bool haveFormat = false;
    uint64_t pos = 12;
    // The walk is bounded by the real file size, not by the size in the RIFF header. Each round
    // seeks afresh, because reading a chunk body moves the file position.
    while (pos + 8 <= fileSize) {
        unsigned char ch[8];
        if (std::fseek(m_file, long(pos), SEEK_SET) != 0 || std::fread(ch, 1, 8, m_file) != 8) break;
        uint64_t size = Le32(ch + 4);
        uint64_t body = pos + 8;
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            if (size < 16) break;
            unsigned char fmt[40] = {};
            size_t want = size_t(std::min<uint64_t>(size, sizeof fmt));
            if (std::fread(fmt, 1, want, m_file) != want) break;
            uint16_t tag = Le16(fmt);
            // The sub-format starts at byte 24 and its first two bytes hold the plain tag, hence
            // at least 26 bytes.
            if (tag == kFormatExtensible && want >= 26) tag = Le16(fmt + 24); // sub-format
            m_channels = Le16(fmt + 2);
            uint32_t rate = Le32(fmt + 4);
            m_blockAlign = Le16(fmt + 12);
            m_bits = Le16(fmt + 14);
            // 16-bit stereo must give 2 * 16 / 8 = 4 bytes per frame. Passing this test also means
            // the block size is not zero when the data chunk divides by it.
            if (tag != kFormatPcm || (m_channels != 1 && m_channels != 2) ||
                (m_bits != 8 && m_bits != 16) || rate < 1000 || rate > 192000 ||
                m_blockAlign != m_channels * m_bits / 8)
                break;
            m_rate = int(rate);
            haveFormat = true;
        } else if (std::memcmp(ch, "data", 4) == 0) {
            if (!haveFormat) break;
            // A size past the end of the file (a stream that was never finished) is
            // cut to what is there.
            uint64_t avail = fileSize - body;
            m_dataOffset = body;
            // An incomplete last frame is dropped: 1003 bytes at 4 per frame give 250 frames.
            m_frames = std::min(size, avail) / uint64_t(m_blockAlign);
            if (m_frames == 0) break;
            m_pos = 0;
            if (std::fseek(m_file, long(m_dataOffset), SEEK_SET) != 0) break;
            return true;
        }
        // Chunks are padded to an even length: a body at 20 with size 5 puts the next chunk at 26.
        pos = body + size + (size & 1);
    }
    Close();
    return false;
}

bool CWaveReader::Seek(uint64_t frame) {
    if (!m_file) return false;
    frame = std::min(frame, m_frames);
    if (std::fseek(m_file, long(m_dataOffset + frame * uint64_t(m_blockAlign)), SEEK_SET) != 0)
        return false;
    m_pos = frame;
    return true;
}

size_t CWaveReader::Read(int16_t* out, size_t frames) {
    if (!m_file) return 0;
    // Stops at the end of the data chunk, so chunks stored after it are not read as sound. m_pos
    // never exceeds m_frames, so the difference cannot wrap.
    frames = size_t(std::min<uint64_t>(frames, m_frames - m_pos));
    if (frames == 0) return 0;
    m_raw.resize(frames * size_t(m_blockAlign));
    size_t got = std::fread(m_raw.data(), size_t(m_blockAlign), frames, m_file);
    size_t samples = got * size_t(m_channels);
    if (m_bits == 16) {
        for (size_t i = 0; i < samples; ++i) out[i] = int16_t(Le16(&m_raw[i * 2]));
    } else {
        // Unsigned 8-bit silence is 128 and becomes 0; 0 becomes -32768 and 255 becomes 32512.
        for (size_t i = 0; i < samples; ++i) out[i] = int16_t((int(m_raw[i]) - 128) << 8);
    }
    m_pos += got;
    return got;
}
