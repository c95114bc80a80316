/*
 * Makes the inputs of the voice tests: a fresh folder, spoken wave files, hand-written 16-bit wave
 * files and a synthetic vowel of known pitch. Speak starts an external program and waits for it,
 * so the wave file is complete when it returns true. MakeGlide draws its signal from the same
 * PitchAt that a test can query, so the sound and the expected pitch come from one formula.
 */
#include "voice_test_support.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <cstdio>
#include <numbers>
#include <random>

extern char** environ;

namespace voicetest {

std::filesystem::path TempFolder(const std::string& name) {
    // The process id keeps test programs that run at the same time out of each other's folders.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zel_voice_" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

bool Speak(const std::string& text, const std::string& voice, int speed, const std::filesystem::path& path) {
    std::string speedArg = std::to_string(speed);
    std::string out = path.string();
    const char* argv[] = {ZEL_ESPEAK, "-v", voice.c_str(), "-s", speedArg.c_str(), "-w", out.c_str(), text.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, ZEL_ESPEAK, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // A wave header as written by WriteWave is 44 bytes long, so a larger file holds at least some
    // sound.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::file_size(path) > 44;
}

void WriteWave(const std::filesystem::path& path, const std::vector<float>& samples, int rate, int channels) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    auto le32 = [&](uint32_t v) {
        unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto le16 = [&](uint16_t v) {
        unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    uint32_t data = uint32_t(samples.size() * size_t(channels) * 2);
    std::fwrite("RIFF", 1, 4, f);
    // 36 is what stands between this size field and the samples: 4 for WAVE, 8 + 16 for the format
    // chunk, 8 for the data chunk's head.
    le32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    le32(16);
    le16(1);
    le16(uint16_t(channels));
    le32(uint32_t(rate));
    le32(uint32_t(rate * channels * 2));
    le16(uint16_t(channels * 2));
    le16(16);
    std::fwrite("data", 1, 4, f);
    le32(data);
    for (float s : samples) {
        // Clamping comes before the conversion, so 1.5 becomes 32767 instead of wrapping to a
        // negative sample.
        long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        for (int c = 0; c < channels; ++c) le16(uint16_t(int16_t(v)));
    }
    std::fclose(f);
}

double Glide::PitchAt(double t) const {
    if (t < startS || t > endS) return 0;
    // u runs from 0 to 1. A glide from 100 to 200 Hz is at about 141.4 Hz for u = 0.5, equal
    // ratios in equal times.
    double u = (t - startS) / (endS - startS);
    return f0a * std::pow(f0b / f0a, u);
}

Glide MakeGlide(double seconds, double f0a, double f0b, int rate) {
    Glide g;
    g.f0a = f0a;
    g.f0b = f0b;
    g.endS = g.startS + seconds;
    g.signal.rate = rate;
    const size_t total = size_t((seconds + 0.4) * rate);
    g.signal.samples.assign(total, 0.0f);
    const double formants[3] = {730, 1090, 2440}, widths[3] = {90, 110, 170};
    double phase = 0;
    for (size_t k = 0; k < total; ++k) {
        double t = double(k) / rate;
        double f0 = g.PitchAt(t);
        if (f0 <= 0) continue;
        // The phase is summed sample by sample, which keeps the wave continuous while f0 changes.
        phase += 2 * std::numbers::pi * f0 / rate;
        double v = 0;
        // Harmonics stop below 0.45 of the rate, under the limit of half the rate, so none folds
        // back: at 8000 Hz and f0 = 250 the last is the 14th.
        for (int h = 1; h * f0 < 0.45 * rate && h <= 40; ++h) {
            double fh = h * f0, amp = 0;
            for (int i = 0; i < 3; ++i) amp += 1.0 / (1.0 + std::pow((fh - formants[i]) / widths[i], 2));
            v += amp / h * std::sin(h * phase);
        }
        // 20 ms fades in and out.
        double fade = std::min({1.0, (t - g.startS) / 0.02, (g.endS - t) / 0.02});
        g.signal.samples[k] = float(fade * v);
    }
    float peak = 0;
    for (float s : g.signal.samples) peak = std::max(peak, std::fabs(s));
    if (peak > 0)
        for (float& s : g.signal.samples) s *= 0.5f / peak;
    return g;
}

} // namespace voicetest
