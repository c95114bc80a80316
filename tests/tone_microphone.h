// SDL's disk audio driver with a steady tone as the microphone, for tests that record.
#pragma once
#include "audio/audio_output.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

// Writes mono 44.1 kHz samples (-1..1) to mic as 16-bit stereo and switches SDL to its disk
// driver, reading the microphone from mic and writing the speaker to speaker. The running
// output is shut first, so the next device opened uses the driver. Returns mic's size.
inline size_t UseMicrophone(const std::filesystem::path& mic, const std::filesystem::path& speaker,
                            const std::vector<float>& mono) {
    {
        std::ofstream out(mic, std::ios::binary | std::ios::trunc);
        for (float x : mono) {
            const int16_t v = int16_t(std::lround(std::clamp(x, -1.0f, 1.0f) * 32000.0f));
            out.write(reinterpret_cast<const char*>(&v), 2);
            out.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    CAudioOutput::Instance().Shutdown();
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", speaker.c_str(), 1);
    ::setenv("SDL_DISKAUDIOFILEIN", mic.c_str(), 1);
    return mono.size() * 4;
}

// Two seconds of a 440 Hz tone as the microphone (see UseMicrophone).
inline void UseToneMicrophone(const std::filesystem::path& mic, const std::filesystem::path& speaker) {
    std::vector<float> tone(44100 * 2);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(0.25 * std::sin(2 * M_PI * 440.0 * double(i) / 44100.0));
    UseMicrophone(mic, speaker, tone);
}
