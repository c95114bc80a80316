#include "audio/answer_sound.h"

#include "audio/audio_output.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {
constexpr double kPi = 3.14159265358979323846;

void AddTone(std::vector<double>& mono, double startSec, double lengthSec, double freqFrom,
             double freqTo, double amplitude, double decay, bool bright) {
    size_t start = size_t(startSec * kOutputRate);
    size_t count = size_t(lengthSec * kOutputRate);
    if (mono.size() < start + count) mono.resize(start + count, 0.0);
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        double t = double(i) / kOutputRate;
        double f = freqFrom + (freqTo - freqFrom) * (double(i) / double(count));
        phase += 2.0 * kPi * f / kOutputRate;
        double attack = std::min(1.0, t / 0.005);            // 5 ms rise, no click
        double release = std::min(1.0, double(count - i) / (0.01 * kOutputRate));
        double env = attack * release * std::exp(-decay * t);
        double v = std::sin(phase);
        if (bright) v = 0.6 * v + 0.25 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase);
        else v = 0.8 * v + 0.2 * std::sin(3 * phase); // a hollow buzz
        mono[start + i] += amplitude * env * v;
    }
}

std::vector<int16_t> ToStereo(const std::vector<double>& mono) {
    std::vector<int16_t> out(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) {
        double v = std::clamp(mono[i], -1.0, 1.0);
        out[i * 2] = out[i * 2 + 1] = int16_t(std::lround(v * 32767.0));
    }
    return out;
}

// Right: a bright rising two-note chime. Wrong: a low falling double buzz.
std::vector<int16_t> MakeRight() {
    std::vector<double> m;
    AddTone(m, 0.00, 0.12, 880.0, 880.0, 0.35, 8.0, true);
    AddTone(m, 0.10, 0.30, 1318.5, 1318.5, 0.35, 7.0, true);
    return ToStereo(m);
}

std::vector<int16_t> MakeWrong() {
    std::vector<double> m;
    AddTone(m, 0.00, 0.16, 220.0, 196.0, 0.40, 3.0, false);
    AddTone(m, 0.20, 0.26, 196.0, 164.8, 0.40, 3.0, false);
    return ToStereo(m);
}

// A fixed sound the device mixes from its start to its end. The read position doubles
// as the on/off state: at or past the end the sound is silent. The user-interface thread
// restarts it by storing 0; the device thread advances it only when nobody restarted it
// in the meantime.
class CSoundSource : public CAudioSource {
public:
    explicit CSoundSource(const std::vector<int16_t>& samples)
        : m_samples(samples), m_frames(samples.size() / 2), m_pos(samples.size() / 2) {}
    void Restart() { m_pos.store(0, std::memory_order_release); }
    void MixInto(int32_t* acc, int frames) override {
        size_t p = m_pos.load(std::memory_order_acquire);
        if (p >= m_frames) return;
        size_t n = std::min(m_frames - p, size_t(frames));
        const int16_t* s = &m_samples[p * 2];
        for (size_t i = 0; i < n * 2; ++i) acc[i] += s[i];
        m_pos.compare_exchange_strong(p, p + n, std::memory_order_acq_rel);
    }
    uint64_t m_generation = 0; // the output opening it is registered with

private:
    const std::vector<int16_t>& m_samples;
    size_t m_frames;
    std::atomic<size_t> m_pos;
};

CSoundSource& Source(int right) {
    static CSoundSource* sources[2] = {new CSoundSource(AnswerSoundSamples(0)),
                                       new CSoundSource(AnswerSoundSamples(1))};
    return *sources[right ? 1 : 0];
}
} // namespace

const std::vector<int16_t>& AnswerSoundSamples(int right) {
    // Never destroyed: the device thread may still be mixing one while the program ends.
    static const std::vector<int16_t>* wrongSound = new std::vector<int16_t>(MakeWrong());
    static const std::vector<int16_t>* rightSound = new std::vector<int16_t>(MakeRight());
    return right ? *rightSound : *wrongSound;
}

void PlayAnswerSound(int right) {
    CAudioOutput& out = CAudioOutput::Instance();
    if (!out.Start()) return;
    CSoundSource& s = Source(right);
    if (s.m_generation != out.Generation()) {
        if (!out.AddSource(&s)) return;
        s.m_generation = out.Generation();
    }
    s.Restart();
}
