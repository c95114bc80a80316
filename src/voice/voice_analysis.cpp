/*
 * Turns a voice signal into per-frame level, peak, pitch, spectrum and MFCC features. The level
 * pass comes first, because the speech span, the silence test and the voicing floor all derive
 * from the loudest frame. Spectra are stored with the features, so ComputeMfcc can run again with
 * another warp without a new FFT; it also needs the span for its normalisation.
 * SemitonesFromMedian works later on the finished pitch track and span.
 */
#include "voice/voice_analysis.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace {

constexpr uint_t kPitchWindow = 512; // 32 ms: two periods of the 62.5 Hz floor, as YIN needs
constexpr uint_t kMfccWindow = 512;   // 32 ms
constexpr uint_t kMelFilters = 26;
constexpr double kMelLowHz = 100.0, kMelHighHz = 5500.0;

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// Copies the window of length n centred on sample centre into v (zeros outside the signal).
void Window(const std::vector<float>& s, long centre, uint_t n, fvec_t* v) {
    // For centre 0 and n = 512 the window starts at -256, so its first half is zeros.
    long start = centre - long(n / 2);
    for (uint_t k = 0; k < n; ++k) {
        long i = start + long(k);
        v->data[k] = (i >= 0 && i < long(s.size())) ? s[size_t(i)] : 0.0f;
    }
}

// These deleters free the aubio objects on every return, including the early ones on cancel or
// failed allocation.
struct FvecDel {
    void operator()(fvec_t* v) const { del_fvec(v); }
};
struct CvecDel {
    void operator()(cvec_t* v) const { del_cvec(v); }
};
struct PitchDel {
    void operator()(aubio_pitch_t* p) const { del_aubio_pitch(p); }
};
struct FftDel {
    void operator()(aubio_fft_t* p) const { del_aubio_fft(p); }
};
struct MfccDel {
    void operator()(aubio_mfcc_t* p) const { del_aubio_mfcc(p); }
};

} // namespace

bool AnalyseVoice(const CVoiceSignal& signal, int hopMs, CVoiceFeatures* out, const std::atomic<bool>* cancel) {
    CVoiceFeatures f;
    f.hopMs = hopMs;
    f.hop = kVoiceRate * hopMs / 1000;
    const auto& s = signal.samples;
    f.durationMs = double(s.size()) * 1000.0 / kVoiceRate;
    // Rounds up so that a partial hop still gets a frame: with a hop of 160, 160 samples make one
    // frame and 161 make two.
    f.frames = s.empty() ? 0 : (s.size() + size_t(f.hop) - 1) / size_t(f.hop);
    const size_t n = f.frames;
    f.pitchHz.assign(n, 0.0f);
    f.confidence.assign(n, 0.0f);
    f.levelDb.assign(n, -200.0f);
    f.peak.assign(n, 0.0f);
    f.mfcc.assign(n * kMfccCoefs, 0.0f);

    // Level and peak.
    for (size_t i = 0; i < n; ++i) {
        long c = long(i) * f.hop;
        long a = std::max(0L, c - long(kMfccWindow / 2)), b = std::min(long(s.size()), c + long(kMfccWindow / 2));
        double sum = 0;
        for (long k = a; k < b; ++k) sum += double(s[size_t(k)]) * s[size_t(k)];
        // Divides by the full window even where it was clipped at the signal's ends. The missing
        // part counts as silence, so a steady sound reads about 3 dB lower in frame 0, where half
        // the window is absent.
        double rms = std::sqrt(sum / double(kMfccWindow));
        // The cutoff matches the floor, since 20 * log10(1e-10) is -200, and log10 never sees
        // zero.
        f.levelDb[i] = rms > 1e-10 ? float(20.0 * std::log10(rms)) : -200.0f;
        f.maxLevelDb = std::max(f.maxLevelDb, f.levelDb[i]);
        // Takes in both ends: a hop of 160 covers c - 80 to c + 80, so neighbouring frames share a
        // sample and no peak falls between them.
        long pa = std::max(0L, c - f.hop / 2), pb = std::min(long(s.size()), c + f.hop / 2 + 1);
        float pk = 0;
        for (long k = pa; k < pb; ++k) pk = std::max(pk, std::fabs(s[size_t(k)]));
        f.peak[i] = std::min(pk, 1.0f);
    }
    // Speech span: the first to the last frame within kSpanLevelDb of the loudest, padded
    // by 30 ms each side.
    if (!f.Silent()) {
        // A signal that is not silent has at least its loudest frame above this floor, so first
        // and last are set below. Quiet frames between them stay in the span.
        float floor = f.maxLevelDb - kSpanLevelDb;
        size_t first = n, last = 0;
        for (size_t i = 0; i < n; ++i)
            if (f.levelDb[i] >= floor) {
                first = std::min(first, i);
                last = i;
            }
        f.speechFrames = last + 1 - first;
        // Whole frames only: 3 at a 10 ms hop, 1 at 20 ms. With a 10 ms hop, first 12 and last 80
        // give 69 speech frames and the span [9, 84), if the signal is long enough.
        size_t pad = size_t(30 / hopMs);
        f.spanBegin = first > pad ? first - pad : 0;
        f.spanEnd = std::min(n, last + 1 + pad);
    }
    if (Cancelled(cancel)) return false;

    // Pitch: each frame's window is handed to aubio's YIN ("yinfast", YIN's difference
    // function computed through the FFT) with a hop equal to its window, so the estimate
    // belongs to exactly that window, centred on the frame. ("yinfft" reports no confidence
    // and is a fraction of a semitone off on a plain tone.)
    std::unique_ptr<aubio_pitch_t, PitchDel> pitch(new_aubio_pitch("yinfast", kPitchWindow, kPitchWindow, kVoiceRate));
    std::unique_ptr<fvec_t, FvecDel> pin(new_fvec(kPitchWindow)), pout(new_fvec(1));
    if (!pitch || !pin || !pout) return false;
    aubio_pitch_set_unit(pitch.get(), "Hz");
    aubio_pitch_set_silence(pitch.get(), -90.0f); // the level rule below decides
    const float voicedFloor = f.maxLevelDb - kVoicedLevelDb;
    for (size_t i = 0; i < n; ++i) {
        // Skipped frames keep pitch 0 and confidence 0, which later code reads as unvoiced. With
        // the loudest frame at -20 dB, those below -50 dB are skipped.
        if (f.levelDb[i] < voicedFloor || f.Silent()) continue;
        Window(s, long(i) * f.hop, kPitchWindow, pin.get());
        aubio_pitch_do(pitch.get(), pin.get(), pout.get());
        float hz = pout->data[0];
        float conf = aubio_pitch_get_confidence(pitch.get());
        // The confidence is kept even when the frame fails the voicing test on the next line.
        f.confidence[i] = conf;
        if (conf >= kVoicedConfidence && hz >= kMinPitchHz && hz <= kMaxPitchHz) f.pitchHz[i] = hz;
        if ((i & 63) == 0 && Cancelled(cancel)) return false;
    }
    if (Cancelled(cancel)) return false;

    // Magnitude spectra (Hann window, aubio's FFT) for the MFCCs.
    std::unique_ptr<aubio_fft_t, FftDel> fft(new_aubio_fft(kMfccWindow));
    std::unique_ptr<fvec_t, FvecDel> win(new_fvec(kMfccWindow));
    std::unique_ptr<cvec_t, CvecDel> spec(new_cvec(kMfccWindow));
    if (!fft || !win || !spec) return false;
    std::vector<float> hann(kMfccWindow);
    for (uint_t k = 0; k < kMfccWindow; ++k)
        hann[k] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * k / double(kMfccWindow)));
    // The bin count comes from aubio, 257 for a window of 512, and is the row stride of the
    // spectrum array.
    f.bins = spec->length;
    f.spectrum.assign(n * f.bins, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        Window(s, long(i) * f.hop, kMfccWindow, win.get());
        for (uint_t k = 0; k < kMfccWindow; ++k) win->data[k] *= hann[k];
        aubio_fft_do(fft.get(), win.get(), spec.get());
        std::copy(spec->norm, spec->norm + f.bins, f.spectrum.begin() + long(i * f.bins));
        if ((i & 63) == 0 && Cancelled(cancel)) return false;
    }
    if (!ComputeMfcc(&f, 1.0)) return false;
    *out = std::move(f);
    return true;
}

// Overwrites f's MFCCs in place and leaves its spectra and span alone, so it can be called
// repeatedly with different factors. A caller that wants to keep a result must copy it first.
bool ComputeMfcc(CVoiceFeatures* f, double warp) {
    const size_t n = f->frames;
    f->mfcc.assign(n * kMfccCoefs, 0.0f);
    if (n == 0) return true;
    std::unique_ptr<aubio_mfcc_t, MfccDel> mfcc(new_aubio_mfcc(kMfccWindow, kMelFilters, kMfccCoefs, kVoiceRate));
    std::unique_ptr<fvec_t, FvecDel> mout(new_fvec(kMfccCoefs));
    std::unique_ptr<cvec_t, CvecDel> spec(new_cvec(kMfccWindow));
    // The stored rows are read with the stride f->bins, so a spectrum of another length cannot be
    // used.
    if (!mfcc || !mout || !spec || spec->length != f->bins) return false;
    // A warp of 1.1 moves the edges to 110 and 6050 Hz.
    if (aubio_mfcc_set_mel_coeffs(mfcc.get(), smpl_t(kMelLowHz * warp), smpl_t(kMelHighHz * warp)) != 0) return false;
    for (size_t i = 0; i < n; ++i) {
        const float* from = f->spectrum.data() + i * f->bins;
        // A floor under the spectrum keeps the logarithm of digital silence finite.
        for (uint_t k = 0; k < spec->length; ++k) spec->norm[k] = std::max(from[k], 1e-6f);
        aubio_mfcc_do(mfcc.get(), spec.get(), mout.get());
        for (int c = 0; c < kMfccCoefs; ++c) {
            float v = mout->data[c];
            // One NaN or infinity would spoil the mean and deviation of this coefficient, and
            // through them every frame.
            f->mfcc[i * kMfccCoefs + size_t(c)] = std::isfinite(v) ? v : 0.0f;
        }
    }
    // Mean and variance normalisation over the span.
    if (f->spanEnd > f->spanBegin) {
        // The statistics come from the span alone, so surrounding silence does not shift them, but
        // they are applied to all frames. An empty span leaves the values unnormalised.
        const size_t m = f->spanEnd - f->spanBegin;
        for (int c = 0; c < kMfccCoefs; ++c) {
            double sum = 0, sq = 0;
            for (size_t i = f->spanBegin; i < f->spanEnd; ++i) sum += f->mfcc[i * kMfccCoefs + size_t(c)];
            double mean = sum / double(m);
            for (size_t i = f->spanBegin; i < f->spanEnd; ++i) {
                double d = f->mfcc[i * kMfccCoefs + size_t(c)] - mean;
                sq += d * d;
            }
            double sd = std::sqrt(sq / double(m));
            // A coefficient that hardly varies is only centred, as dividing by a deviation near
            // zero would blow up rounding noise.
            if (sd < 1e-6) sd = 1.0;
            for (size_t i = 0; i < n; ++i) {
                float& v = f->mfcc[i * kMfccCoefs + size_t(c)];
                v = float((v - mean) / sd);
            }
        }
    }
    return true;
}

std::vector<float> SemitonesFromMedian(const CVoiceFeatures& f) {
    std::vector<float> st(f.frames, std::numeric_limits<float>::quiet_NaN());
    std::vector<float> voiced;
    for (size_t i = f.spanBegin; i < f.spanEnd; ++i)
        if (f.pitchHz[i] > 0) voiced.push_back(f.pitchHz[i]);
    if (voiced.empty()) return st;
    // Partial ordering is enough to find the median. For an even count this is the upper middle
    // value: 100, 120, 200 and 220 Hz give 200.
    std::nth_element(voiced.begin(), voiced.begin() + long(voiced.size() / 2), voiced.end());
    const float median = voiced[voiced.size() / 2];
    // Voiced frames outside the span get a value too. A pitch of twice the median becomes 12, half
    // of it -12.
    for (size_t i = 0; i < f.frames; ++i)
        if (f.pitchHz[i] > 0) st[i] = float(12.0 * std::log2(f.pitchHz[i] / median));
    return st;
}
