#include "voice/voice_signal.h"

#include "decode/audio_decoder.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

CVoiceSignal VoiceSignalFromPcm(const int16_t* interleaved, size_t frames, int channels, int rate) {
    CVoiceSignal s;
    s.rate = rate;
    if (channels < 1) return s;
    s.samples.resize(frames);
    const float scale = 1.0f / (32768.0f * float(channels));
    for (size_t i = 0; i < frames; ++i) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) sum += interleaved[i * size_t(channels) + size_t(c)];
        s.samples[i] = float(sum) * scale;
    }
    return s;
}

VoiceStatus LoadVoiceFile(const std::filesystem::path& path, CVoiceSignal* out, double maxSeconds, int beginMs,
                          int endMs) {
    std::unique_ptr<CAudioDecoder> dec = OpenAudioDecoder(path, 1);
    if (!dec) return VoiceStatus::kUnreadable;
    const int rate = dec->Rate(), channels = dec->Channels();
    if (rate < kVoiceMinRate || rate > kVoiceMaxRate || dec->Frames() == 0) return VoiceStatus::kUnreadable;
    const uint64_t first = std::min<uint64_t>(dec->Frames(), uint64_t(std::max(0, beginMs)) * uint64_t(rate) / 1000);
    uint64_t last = dec->Frames();
    if (endMs >= 0) last = std::min(last, uint64_t(endMs) * uint64_t(rate) / 1000);
    if (last <= first) return VoiceStatus::kUnreadable;
    const uint64_t want = last - first;
    if (double(want) / rate > maxSeconds) return VoiceStatus::kTooLong;
    if (first > 0 && !dec->Seek(first)) return VoiceStatus::kUnreadable;
    CVoiceSignal s;
    s.rate = rate;
    s.samples.reserve(size_t(want));
    std::vector<int16_t> chunk(4096 * size_t(channels));
    const float scale = 1.0f / (32768.0f * float(channels));
    for (;;) {
        size_t got = dec->Read(chunk.data(), 4096);
        if (got == 0) break;
        got = std::min<size_t>(got, size_t(want - s.samples.size()));
        for (size_t i = 0; i < got; ++i) {
            int sum = 0;
            for (int c = 0; c < channels; ++c) sum += chunk[i * size_t(channels) + size_t(c)];
            s.samples.push_back(float(sum) * scale);
        }
        // The part's length bounds the read: a stream that decodes longer stops there.
        if (s.samples.size() >= want) break;
    }
    if (s.samples.empty()) return VoiceStatus::kUnreadable;
    *out = std::move(s);
    return VoiceStatus::kOk;
}

CVoiceSignal ResampleVoice(const CVoiceSignal& signal, int rate) {
    if (signal.rate == rate || signal.samples.empty()) {
        CVoiceSignal same = signal;
        same.rate = rate;
        return same;
    }
    CVoiceSignal r;
    r.rate = rate;
    size_t outLen = size_t(std::ceil(double(signal.samples.size()) * rate / signal.rate)) + 16;
    r.samples.resize(outLen);
    size_t done = 0;
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t err = soxr_oneshot(double(signal.rate), double(rate), 1, signal.samples.data(),
                                    signal.samples.size(), nullptr, r.samples.data(), outLen, &done, &io, &q,
                                    nullptr);
    if (err) return CVoiceSignal{{}, rate};
    r.samples.resize(done);
    return r;
}
