/*
 * Turns interleaved 16-bit stereo samples into MP3 data through LAME. Init records the settings in
 * m_config and opens the stream, EncodeChunk feeds it, and Flush drains what LAME still buffers
 * before CloseStream frees it. m_hStream is set only once LAME has accepted the settings, and the
 * encoding methods refuse to work without it.
 */
#include "audio/mp3_encoder.h"

#include <lame/lame.h>

#include <climits>

CMP3Encoder::~CMP3Encoder() { CloseStream(); }

void CMP3Encoder::CloseStream() {
    if (m_hStream) lame_close(m_hStream);
    // Nulling the handle makes a repeated close harmless and IsOpen false.
    m_hStream = nullptr;
}

int CMP3Encoder::Init(unsigned bitrate, unsigned sampleRate, unsigned resampleRate) {
    CloseStream();
    m_config = CMP3Config{};
    m_dwSamples = m_dwBufferSize = 0;

    CMP3Config& c = m_config;
    c.dwConfig = 256;
    c.dwStructVersion = 1;
    c.dwStructSize = 331;
    c.dwSampleRate = sampleRate;
    c.dwReSampleRate = resampleRate;
    c.nMode = 1;
    c.dwBitrate = bitrate;
    c.dwMaxBitrate = 0;
    c.nPreset = 12;
    c.dwMpegVersion = bitrate > 32 ? 1 : 0;
    c.dwPsyModel = 0;
    c.dwEmphasis = 0;
    c.bPrivate = 1;
    c.bCRC = 0;
    c.bCopyright = 1;
    c.bOriginal = 1;
    c.bWriteVBRHeader = 0;
    c.bEnableVBR = 0;
    c.nVBRQuality = 0;
    c.dwVbrAbr_bps = 0;
    c.nVbrMethod = 0;
    c.bNoRes = 1;
    c.bStrictIso = 0;
    c.nQuality = 0;

    // LAME's setters take int, so larger values are refused before the casts. A resampleRate of 0
    // passes, as it leaves the output rate to LAME. The old stream is already closed here, so a
    // failed Init leaves none open.
    if (sampleRate == 0 || sampleRate > INT_MAX || bitrate == 0 || bitrate > INT_MAX ||
        resampleRate > INT_MAX)
        return 0;
    lame_t gf = lame_init();
    if (!gf) return 0;
    lame_set_num_channels(gf, 2);
    lame_set_in_samplerate(gf, int(c.dwSampleRate));
    lame_set_out_samplerate(gf, int(c.dwReSampleRate));
    lame_set_mode(gf, JOINT_STEREO);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, int(c.dwBitrate));
    lame_set_emphasis(gf, int(c.dwEmphasis));
    lame_set_extension(gf, c.bPrivate);
    lame_set_error_protection(gf, c.bCRC);
    lame_set_copyright(gf, c.bCopyright);
    lame_set_original(gf, c.bOriginal);
    lame_set_bWriteVbrTag(gf, c.bWriteVBRHeader);
    lame_set_disable_reservoir(gf, c.bNoRes);
    lame_set_strict_ISO(gf, c.bStrictIso);
    lame_set_write_id3tag_automatic(gf, 0);
    // Must follow all the setters, since it checks and applies them together.
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        return 0;
    }
    m_hStream = gf;
    // LAME gives the frame size per channel, hence the doubling. A frame of 576 gives 1152 samples
    // and a buffer of 1152 * 5 / 4 + 7200 = 8640 bytes.
    m_dwSamples = unsigned(lame_get_framesize(gf)) * 2;
    m_dwBufferSize = m_dwSamples * 5 / 4 + 7200;
    return 1;
}

int CMP3Encoder::EncodeChunk(const int16_t* samples, unsigned sampleCount, unsigned char* out,
                             unsigned* outBytes) {
    if (!outBytes) return -1;
    // The capacity is saved before *outBytes is zeroed, so each error return below reports no
    // output.
    unsigned capacity = *outBytes;
    *outBytes = 0;
    if (!m_hStream || !out || (sampleCount > 0 && !samples)) return -1;
    // LAME counts one value per channel: 2048 values are 1024 frames.
    unsigned frames = sampleCount / 2;
    if (frames == 0) return 0;
    if (capacity > INT_MAX) capacity = INT_MAX;
    int n = lame_encode_buffer_interleaved(m_hStream, const_cast<short*>(samples), int(frames),
                                           out, int(capacity));
    // Negative values are LAME's error codes and go to the caller unchanged. Zero is a success:
    // LAME may hold the samples back until it can complete a frame.
    if (n < 0) return n;
    *outBytes = unsigned(n);
    return 0;
}

int CMP3Encoder::Flush(unsigned char* out, unsigned* outBytes) {
    if (!outBytes) return -1;
    unsigned capacity = *outBytes;
    *outBytes = 0;
    if (!m_hStream || !out) return -1;
    if (capacity > INT_MAX) capacity = INT_MAX;
    int n = lame_encode_flush(m_hStream, out, int(capacity));
    if (n < 0) return n;
    *outBytes = unsigned(n);
    return 0;
}

int CMP3Encoder::OutputRate() const { return m_hStream ? lame_get_out_samplerate(m_hStream) : 0; }
