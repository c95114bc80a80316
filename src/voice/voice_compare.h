// Compares a learner's take with a model voice: both are resampled to one rate, analysed
// (voice_analysis.h), their speech spans aligned by dynamic time warping on the MFCCs, and
// the alignment turned into a score, the stretches where the two differ most and the two
// pitch contours on the model's time axis.
//
// The score maps the mean MFCC distance along the alignment linearly onto 0-100 between
// kScoreDistanceBest and kScoreDistanceWorst. The two ends were calibrated on speech that
// espeak-ng makes (several voices, speeds and texts; the table is in the voice tests) and
// are provisional until recordings of people are at hand.
#pragma once
#include "voice/voice_align.h"
#include "voice/voice_analysis.h"
#include "voice/voice_signal.h"
#include "voice/voice_status.h"

#include <atomic>
#include <filesystem>
#include <vector>

// Provisional calibration on espeak-ng speech (see above).
constexpr double kScoreDistanceBest = 1.4;
constexpr double kScoreDistanceWorst = 3.7;
// Spans longer than this use a 20 ms hop instead of 10 ms.
constexpr double kLongSpanSeconds = 20.0;
// Speech shorter than this after trimming gives a message.
constexpr double kMinSpeechSeconds = 0.15;
// Spans whose lengths differ by more than this ratio give a message.
constexpr double kMaxSpanRatio = 2.5;
constexpr int kMaxStretches = 3;
// The vocal-tract length factors tried on the take's mel filter bank.
constexpr double kWarpGrid[] = {0.75, 0.83, 0.91, 1.0, 1.1, 1.21, 1.33};

struct CVoiceStretch {
    int modelBeginMs = 0, modelEndMs = 0; // in the model
    int takeBeginMs = 0, takeEndMs = 0;   // the aligned part of the take
    double cost = 0;                      // mean distance over the stretch
};

struct CVoiceCompare {
    VoiceStatus status = VoiceStatus::kUnreadable;
    int score = -1;        // 0-100 with kOk
    double distance = 0;   // mean MFCC distance along the alignment
    double warp = 1.0;     // the take's filter-bank factor that aligned best
    int hopMs = 10;
    CVoiceFeatures model, take;
    // Alignment of the spans, in whole-signal frames: (model frame, take frame).
    std::vector<std::pair<int, int>> path;
    std::vector<CVoiceStretch> stretches; // at most kMaxStretches, in model time order
    // Semitones from each speaker's median per model frame (NaN unvoiced); the take's
    // contour is mapped onto the model's frames through the alignment.
    std::vector<float> modelSemitones, takeSemitonesOnModel;
    // RMS difference in semitones of the two contours over model frames both voice; -1
    // when fewer than 10 such frames exist.
    double pitchShapeDistance = -1;
};

// Maps a mean distance onto the score.
int ScoreFromDistance(double distance);

// A voice does not move this many semitones from one frame to the next: a larger step is
// the pitch tracker jumping an octave.
constexpr float kMaxContourStepSemitones = 6.0f;
// The runs of a contour (semitones per frame, NaN unvoiced) to draw as lines: [first, last]
// frame pairs of at least two voiced frames, broken at unvoiced frames and at steps larger
// than maxStep, so a stray octave frame is left out instead of drawn as a spike.
std::vector<std::pair<size_t, size_t>> ContourRuns(const std::vector<float>& semitones,
                                                   float maxStep = kMaxContourStepSemitones);

// Compares take with model (any rates 8-48 kHz). cancel, when set, is checked between the
// stages; the result then has kCancelled.
CVoiceCompare CompareVoices(const CVoiceSignal& model, const CVoiceSignal& take,
                            const std::atomic<bool>* cancel = nullptr);
// The same from files (MP3 or wave): kUnreadable or kTooLong from either file first. The
// model may be a part of its file (modelBeginMs to modelEndMs; modelEndMs < 0: the end).
CVoiceCompare CompareVoiceFiles(const std::filesystem::path& model, const std::filesystem::path& take,
                                const std::atomic<bool>* cancel = nullptr, int modelBeginMs = 0,
                                int modelEndMs = -1);
