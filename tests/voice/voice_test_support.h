// Fixtures of the voice tests: speech from espeak-ng, a synthetic vowel glide with a known
// pitch, wave files.
#pragma once
#include "voice/voice_signal.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace voicetest {

// A fresh folder under the system's temporary folder for one test.
std::filesystem::path TempFolder(const std::string& name);

// Speaks text with espeak-ng (voice such as "en-us" or "en-us+f3", speed in words a
// minute) into the wave file path. False when espeak-ng failed.
bool Speak(const std::string& text, const std::string& voice, int speed, const std::filesystem::path& path);

// Writes a 16-bit RIFF wave of mono samples (-1..1), duplicated into channels.
void WriteWave(const std::filesystem::path& path, const std::vector<float>& samples, int rate, int channels = 1);

// A sung vowel whose pitch glides exponentially from f0a to f0b over seconds (harmonics
// shaped by three formants of /a/), with 0.2 s of silence at both ends.
struct Glide {
    CVoiceSignal signal;
    double startS = 0.2, endS = 0;
    double f0a = 0, f0b = 0;
    // The true pitch at time t (seconds), 0 outside the vowel.
    double PitchAt(double t) const;
};
Glide MakeGlide(double seconds, double f0a, double f0b, int rate);

} // namespace voicetest
