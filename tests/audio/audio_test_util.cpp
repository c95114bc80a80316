#include "audio_test_util.h"

#include "audio/audio_output.h"

#include <lame/lame.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace audiotest {

fs::path TempFolder(const std::string& name) {
    fs::path p = fs::temp_directory_path() / ("zel_audio_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::vector<int16_t> Tone(double seconds, double freqL, double freqR, int rate, double amplitude) {
    size_t n = size_t(seconds * rate);
    std::vector<int16_t> s(n * 2);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        s[i * 2] = int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * freqL * t)));
        s[i * 2 + 1] = int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * freqR * t)));
    }
    return s;
}

std::vector<int16_t> VoiceLike(double seconds, int rate) {
    size_t n = size_t(seconds * rate);
    std::vector<int16_t> s(n * 2);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        double env = 0.55 + 0.45 * std::sin(2 * M_PI * 3.0 * t);
        double v = 0.5 * std::sin(2 * M_PI * 220 * t) + 0.3 * std::sin(2 * M_PI * 660 * t + 0.5) +
                   0.2 * std::sin(2 * M_PI * 1330 * t + 1.0);
        int16_t x = int16_t(std::lround(0.6 * 32767 * env * v));
        s[i * 2] = x;
        s[i * 2 + 1] = int16_t(x / 2);
    }
    return s;
}

void WriteFile(const fs::path& path, const void* data, size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(data), std::streamsize(size));
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

std::vector<char> ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::vector<int16_t> ReadRawPcm(const fs::path& path) {
    std::vector<char> b = ReadFile(path);
    std::vector<int16_t> s(b.size() / 2);
    std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
}

namespace {
void Put32(std::vector<char>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(char((x >> (8 * i)) & 0xFF));
}
void Put16(std::vector<char>& v, uint16_t x) {
    v.push_back(char(x & 0xFF));
    v.push_back(char(x >> 8));
}
} // namespace

std::vector<char> MakeWave(const std::vector<int16_t>& samples, int rate, int channels, int bits) {
    uint32_t bytesPerSample = uint32_t(bits / 8);
    uint32_t dataSize = uint32_t(samples.size()) * bytesPerSample;
    std::vector<char> v;
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    Put32(v, 36 + dataSize);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, uint16_t(channels));
    Put32(v, uint32_t(rate));
    Put32(v, uint32_t(rate) * uint32_t(channels) * bytesPerSample);
    Put16(v, uint16_t(channels * int(bytesPerSample)));
    Put16(v, uint16_t(bits));
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    Put32(v, dataSize);
    for (int16_t x : samples) {
        if (bits == 8)
            v.push_back(char(uint8_t((x >> 8) + 128)));
        else
            Put16(v, uint16_t(x));
    }
    return v;
}

std::vector<char> EncodeMp3(const std::vector<int16_t>& stereo, int rate, int kbps) {
    lame_t gf = lame_init();
    lame_set_num_channels(gf, 2);
    lame_set_in_samplerate(gf, rate);
    lame_set_out_samplerate(gf, rate);
    lame_set_brate(gf, kbps);
    lame_set_VBR(gf, vbr_off);
    lame_set_quality(gf, 5);
    lame_set_write_id3tag_automatic(gf, 0);
    if (lame_init_params(gf) < 0) throw std::runtime_error("lame_init_params");
    int frames = int(stereo.size() / 2);
    std::vector<unsigned char> out(size_t(frames) * 5 / 4 + 7200 + 16384);
    int n = lame_encode_buffer_interleaved(gf, const_cast<short*>(stereo.data()), frames, out.data(),
                                           int(out.size()));
    if (n < 0) throw std::runtime_error("lame_encode_buffer");
    int m = lame_encode_flush(gf, out.data() + n, int(out.size()) - n);
    if (m < 0) throw std::runtime_error("lame_encode_flush");
    // The Info frame at the start tells a decoder the encoder's delay and padding.
    unsigned char tag[4096];
    size_t tagSize = lame_get_lametag_frame(gf, tag, sizeof tag);
    if (tagSize > 0 && tagSize <= size_t(n + m)) std::memcpy(out.data(), tag, tagSize);
    lame_close(gf);
    return std::vector<char>(out.begin(), out.begin() + n + m);
}

std::vector<int16_t> DecodeMp3(const fs::path& path, long* rateOut, int* channelsOut) {
    mpg123_init();
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_STEREO, 0);
    std::vector<int16_t> out;
    long rate = 0;
    int channels = 0, enc = 0;
    if (mpg123_open(h, path.c_str()) == MPG123_OK && mpg123_getformat(h, &rate, &channels, &enc) == MPG123_OK) {
        mpg123_format_none(h);
        mpg123_format(h, rate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
        std::vector<unsigned char> buf(65536);
        for (;;) {
            size_t done = 0;
            int rc = mpg123_read(h, buf.data(), buf.size(), &done);
            size_t at = out.size();
            out.resize(at + done / 2);
            std::memcpy(out.data() + at, buf.data(), done / 2 * 2);
            if (rc == MPG123_DONE || (rc != MPG123_OK && rc != MPG123_NEW_FORMAT)) break;
        }
    }
    mpg123_close(h);
    mpg123_delete(h);
    if (rateOut) *rateOut = rate;
    if (channelsOut) *channelsOut = channels;
    return out;
}

void UseDiskDriver(const fs::path& outFile, const fs::path& inFile) {
    StopOutput();
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", outFile.c_str(), 1);
    ::setenv("SDL_DISKAUDIOFILEIN", inFile.c_str(), 1);
    ::unsetenv("SDL_DISKAUDIODELAY");
}

void UseDriver(const char* name) {
    StopOutput();
    ::setenv("SDL_AUDIODRIVER", name, 1);
}

void StopOutput() { CAudioOutput::Instance().Shutdown(); }

long FindFrames(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle) {
    size_t hn = hay.size() / 2, nn = needle.size() / 2;
    if (nn == 0 || hn < nn) return -1;
    for (size_t i = 0; i + nn <= hn; ++i) {
        if (std::memcmp(&hay[i * 2], needle.data(), nn * 4) == 0) return long(i);
    }
    return -1;
}

double ToneLevel(const std::vector<int16_t>& s, size_t from, size_t count, double freq, int rate) {
    // Goertzel on the left channel, normalised to the amplitude of a full-scale tone.
    double w = 2 * M_PI * freq / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    size_t end = std::min(from + count, s.size() / 2);
    for (size_t i = from; i < end; ++i) {
        double x = s[i * 2] / 32768.0;
        double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    double n = double(end > from ? end - from : 1);
    return 2 * std::sqrt(std::max(power, 0.0)) / n;
}

bool ParseFrames(const std::vector<char>& bytes, FrameInfo* info) {
    static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    static const int kBr1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kBr2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    *info = FrameInfo{};
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), pos = 0;
    info->id3 = (n >= 3 && std::memcmp(b, "ID3", 3) == 0) || (n >= 128 && std::memcmp(b + n - 128, "TAG", 3) == 0);
    while (pos < n) {
        if (pos + 4 > n || b[pos] != 0xFF || (b[pos + 1] & 0xE0) != 0xE0) return false;
        int ver = (b[pos + 1] >> 3) & 3, layer = (b[pos + 1] >> 1) & 3;
        int bri = b[pos + 2] >> 4, sri = (b[pos + 2] >> 2) & 3, pad = (b[pos + 2] >> 1) & 1;
        if (ver == 1 || layer != 1 || bri == 0 || bri == 15 || sri == 3) return false;
        int vi = ver == 3 ? 0 : ver == 2 ? 1 : 2;
        int br = vi == 0 ? kBr1[bri] : kBr2[bri];
        int rate = kRates[vi][sri];
        size_t len = size_t((vi == 0 ? 144 : 72) * br * 1000 / rate + pad);
        if (info->frames == 0) {
            info->version = vi == 0 ? 1 : vi == 1 ? 2 : 25;
            info->layer = 3;
            info->bitrate = br;
            info->rate = rate;
            info->crc = (b[pos + 1] & 1) == 0;
            info->privateBit = b[pos + 2] & 1;
            info->mode = b[pos + 3] >> 6;
            info->copyright = (b[pos + 3] >> 3) & 1;
            info->original = (b[pos + 3] >> 2) & 1;
            for (size_t i = pos; i + 4 <= std::min(n, pos + len); ++i)
                if (std::memcmp(b + i, "Xing", 4) == 0 || std::memcmp(b + i, "Info", 4) == 0) info->xing = true;
        }
        if (pos + len > n) return false;
        pos += len;
        ++info->frames;
    }
    return true;
}

} // namespace audiotest
