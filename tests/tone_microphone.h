// SDL's disk audio driver with a steady tone as the microphone, for tests that record.
#pragma once
#include "audio/audio_output.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// Writes two seconds of a 440 Hz tone (44.1 kHz, 16-bit stereo) to mic and switches SDL to
// its disk driver, reading the microphone from mic and writing the speaker to speaker. The
// running output is shut first, so the next device opened uses the driver.
inline void UseToneMicrophone(const std::filesystem::path& mic, const std::filesystem::path& speaker) {
    {
        std::ofstream out(mic, std::ios::binary);
        for (int i = 0; i < 44100 * 2; ++i) {
            const int16_t v = int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / 44100.0));
            out.write(reinterpret_cast<const char*>(&v), 2);
            out.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    CAudioOutput::Instance().Shutdown();
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", speaker.c_str(), 1);
    ::setenv("SDL_DISKAUDIOFILEIN", mic.c_str(), 1);
}
