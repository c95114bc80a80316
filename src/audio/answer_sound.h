// The right and wrong sounds of the tests (resources 228 and 229): short sounds made in
// code, played asynchronously through the shared output alongside the players.
#pragma once
#include <cstdint>
#include <vector>

constexpr int kRightSoundId = 228;
constexpr int kWrongSoundId = 229;

// Starts the right sound when right is nonzero, else the wrong one, and returns at
// once. A sound already sounding starts again from its beginning.
void PlayAnswerSound(int right);

// The samples of a sound (44100 Hz, interleaved stereo, 16-bit).
const std::vector<int16_t>& AnswerSoundSamples(int right);
