// A mono signal for the voice analysis: loading a sound file (MP3 or wave, mono or stereo,
// 8-48 kHz) and resampling it with libsoxr to the analysis rate.
#pragma once
#include "voice/voice_status.h"

#include <filesystem>
#include <vector>

// The rate every signal is analysed at.
constexpr int kVoiceRate = 16000;
// The rates a signal may come in.
constexpr int kVoiceMinRate = 8000;
constexpr int kVoiceMaxRate = 48000;
// The longest side a compare takes, in seconds.
constexpr double kVoiceMaxSeconds = 120.0;

struct CVoiceSignal {
    std::vector<float> samples; // mono, -1..1
    int rate = 0;
    double Seconds() const { return rate > 0 ? double(samples.size()) / rate : 0.0; }
};

// Reads path (MP3 or RIFF wave) into out, channels averaged; with beginMs/endMs only that
// part (endMs < 0: to the end), as the LS page's sentence inside its passage. kUnreadable
// when it cannot be decoded, the part is empty or the rate lies outside 8-48 kHz; kTooLong
// when the part is longer than maxSeconds (known before anything is decoded). out is
// changed only on kOk.
VoiceStatus LoadVoiceFile(const std::filesystem::path& path, CVoiceSignal* out,
                          double maxSeconds = kVoiceMaxSeconds, int beginMs = 0, int endMs = -1);

// in at rate into mono float at the same rate (interleaved 16-bit, channels 1 or 2).
CVoiceSignal VoiceSignalFromPcm(const int16_t* interleaved, size_t frames, int channels, int rate);

// signal resampled to rate (libsoxr, high quality); the signal itself when it already has
// it. An empty signal when the resampler fails.
CVoiceSignal ResampleVoice(const CVoiceSignal& signal, int rate);
