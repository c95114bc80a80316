// Frame features of one utterance at the analysis rate: pitch (aubio's YIN), level,
// peak, MFCC (aubio's), and the speech span.
//
// Frames are hop samples apart and frame i is centred on sample i * hop. The pitch window
// is 32 ms (two periods of the lowest pitch YIN can then find, 62.5 Hz: a longer window
// smears the movement of speech pitch and lowers YIN's confidence on voiced frames). A
// frame is voiced when aubio's YIN confidence (one minus the aperiodicity at the chosen
// period) is at least kVoicedConfidence, the pitch lies in 65-600 Hz and the frame's
// level is within kVoicedLevelDb of the loudest frame (as Praat's silence threshold of
// 0.03 of the peak is). The values are fixed; the comparison with Praat in the voice
// tests checks them on sentences they were not chosen on.
#pragma once
#include "voice/voice_signal.h"

#include <atomic>
#include <vector>

constexpr float kVoicedConfidence = 0.7f;
constexpr float kVoicedLevelDb = 30.0f;
constexpr float kMinPitchHz = 65.0f;
constexpr float kMaxPitchHz = 600.0f;
// Below this peak frame level (dBFS) a signal counts as silence.
constexpr float kSilenceDb = -50.0f;
// The speech span: frames within this many dB of the loudest frame.
constexpr float kSpanLevelDb = 35.0f;
constexpr int kMfccCoefs = 13;

struct CVoiceFeatures {
    int hop = 0;                // samples at kVoiceRate
    int hopMs = 0;
    size_t frames = 0;
    std::vector<float> pitchHz;    // 0 for unvoiced frames
    std::vector<float> confidence; // aubio's pitch confidence
    std::vector<float> levelDb;    // RMS over 32 ms, dBFS
    std::vector<float> peak;       // absolute peak over the hop around the frame, 0..1
    std::vector<float> mfcc;       // frames x kMfccCoefs, mean and variance normalised over the span
    std::vector<float> spectrum;   // frames x bins magnitudes (32 ms Hann window)
    unsigned bins = 0;
    size_t spanBegin = 0, spanEnd = 0; // speech frames [spanBegin, spanEnd), 30 ms of margin each side
    size_t speechFrames = 0;           // the span without its margins
    float maxLevelDb = -200.0f;
    double durationMs = 0;

    bool Silent() const { return maxLevelDb < kSilenceDb; }
    double SpanMs() const { return double(spanEnd - spanBegin) * hopMs; }
    double SpeechMs() const { return double(speechFrames) * hopMs; }
    int FrameMs(size_t frame) const { return int(frame) * hopMs; }
};

// Analyses signal (at kVoiceRate) with a hop of hopMs (10 or 20). Returns false when
// cancel was set between stages.
bool AnalyseVoice(const CVoiceSignal& signal, int hopMs, CVoiceFeatures* out,
                  const std::atomic<bool>* cancel = nullptr);

// Recomputes f's MFCCs from its spectra with the mel filter bank's edges (100-5500 Hz)
// scaled by warp (a vocal-tract length factor, 0.75-1.4), normalised over the span.
bool ComputeMfcc(CVoiceFeatures* f, double warp);

// Semitones of each frame's pitch relative to the median of the voiced frames of the span;
// NaN for unvoiced frames. All NaN without voiced frames.
std::vector<float> SemitonesFromMedian(const CVoiceFeatures& f);
