// Fixtures made in the tests: tones, wave files, MP3 streams, and the SDL driver set-up.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace audiotest {

// A fresh folder under /tmp for one test.
std::filesystem::path TempFolder(const std::string& name);

// Interleaved stereo: a tone of freqL on the left and freqR on the right.
std::vector<int16_t> Tone(double seconds, double freqL, double freqR, int rate = 44100,
                          double amplitude = 0.5);
// A voice-like test signal: a few tones under a slow envelope, below 3 kHz.
std::vector<int16_t> VoiceLike(double seconds, int rate = 44100);

void WriteFile(const std::filesystem::path& path, const void* data, size_t size);
std::vector<char> ReadFile(const std::filesystem::path& path);
std::vector<int16_t> ReadRawPcm(const std::filesystem::path& path);

// A RIFF wave file of samples (interleaved, 16-bit values; 8-bit files are converted).
std::vector<char> MakeWave(const std::vector<int16_t>& samples, int rate, int channels, int bits);

// Encodes interleaved stereo at rate to MP3 with libmp3lame at kbps, output rate kept.
std::vector<char> EncodeMp3(const std::vector<int16_t>& stereo, int rate, int kbps);
// Decodes an MP3 file with libmpg123 (stereo 16-bit), rate and channels of the stream.
std::vector<int16_t> DecodeMp3(const std::filesystem::path& path, long* rate = nullptr,
                               int* channels = nullptr);

// Selects SDL's disk driver for this process (output to outFile, microphone from
// inFile) and restarts the shared output. delayMs < 0 keeps real time.
void UseDiskDriver(const std::filesystem::path& outFile, const std::filesystem::path& inFile);
void UseDriver(const char* name);
// Closes the shared output so that the disk file is complete.
void StopOutput();

// Frame offset of needle inside haystack (both interleaved stereo), or -1.
long FindFrames(const std::vector<int16_t>& haystack, const std::vector<int16_t>& needle);
// Power of a frequency in the left channel of frames [from, from + count).
double ToneLevel(const std::vector<int16_t>& stereo, size_t from, size_t count, double freq, int rate);

// The MP3 frames of a stream: returns false when the bytes are not a whole number of
// frames. Fills the header fields of the first frame.
struct FrameInfo {
    int version = 0; // 1: MPEG-1, 2: MPEG-2, 25: MPEG-2.5
    int layer = 0;
    int bitrate = 0; // kbit/s
    int rate = 0;
    bool crc = false;
    bool privateBit = false;
    bool copyright = false;
    bool original = false;
    int mode = 0; // 0 stereo, 1 joint, 2 dual, 3 mono
    int frames = 0;
    bool xing = false;
    bool id3 = false;
};
bool ParseFrames(const std::vector<char>& bytes, FrameInfo* info);

} // namespace audiotest
