/*
 * Checks the wave and MP3 decoders directly, without a player or a sound device. Each test builds
 * a file in memory, writes it to a temporary folder, opens it and compares frame counts, samples
 * and seeks with the source. Wave data must come back bit for bit, while MP3 is compared with a
 * full decode of the same file. Damaged headers and data that is not audio must be refused by
 * Open, except for a wave whose data is merely cut short.
 */
#include "decode/mp3_decoder.h"
#include "decode/wave_reader.h"

#include "audio_test_util.h"

#include <gtest/gtest.h>

using namespace audiotest;
namespace fs = std::filesystem;

struct WaveCase {
    int rate, channels, bits;
};

TEST(WaveReader, ReadsPcmOfEveryKindExactly) {
    const WaveCase cases[] = {{44100, 2, 16}, {22050, 1, 16}, {8000, 1, 8}, {11025, 2, 8}, {48000, 1, 16}};
    fs::path dir = TempFolder("wave_kinds");
    for (const auto& c : cases) {
        std::vector<int16_t> st = Tone(0.1, 440, 660, c.rate);
        std::vector<int16_t> samples;
        // Tone yields stereo pairs, so a mono case keeps just the left sample of each.
        for (size_t i = 0; i < st.size(); i += 2) {
            samples.push_back(st[i]);
            if (c.channels == 2) samples.push_back(st[i + 1]);
        }
        if (c.bits == 8)
            for (auto& s : samples) s = int16_t(s & 0xFF00); // what 8 bits keep
        std::vector<char> file = MakeWave(samples, c.rate, c.channels, c.bits);
        fs::path p = dir / "w.wav";
        WriteFile(p, file.data(), file.size());
        CWaveReader r;
        ASSERT_TRUE(r.Open(p)) << c.rate << "/" << c.channels << "/" << c.bits;
        EXPECT_EQ(r.Rate(), c.rate);
        EXPECT_EQ(r.Channels(), c.channels);
        EXPECT_EQ(r.Frames(), samples.size() / size_t(c.channels));
        // Room for a few samples more than the file has, so a reader that runs past the end shows
        // up as a wrong count.
        std::vector<int16_t> out(samples.size() + 8);
        size_t got = r.Read(out.data(), out.size() / size_t(c.channels));
        ASSERT_EQ(got, r.Frames());
        out.resize(samples.size());
        EXPECT_EQ(out, samples) << c.rate << "/" << c.channels << "/" << c.bits;
        // A seek lands on the exact frame.
        ASSERT_TRUE(r.Seek(100));
        int16_t one[2] = {};
        ASSERT_EQ(r.Read(one, 1), 1u);
        // The reader was at the end, so this seek goes backwards. Frame 100 starts at sample 100
        // in mono and 200 in stereo, and even the 8000 Hz case has 800 frames.
        EXPECT_EQ(one[0], samples[100 * size_t(c.channels)]);
    }
}

// The header is 44 bytes long: the fmt size stands at 16, the format tag at 20, the channels at 22
// and the bits per sample at 34. Each case spoils one thing in a copy of a playable file, so a
// refusal can be traced to that one thing.
TEST(WaveReader, RejectsWhatItCannotPlay) {
    fs::path dir = TempFolder("wave_bad");
    std::vector<int16_t> s = Tone(0.05, 440, 440, 8000);
    std::vector<char> good = MakeWave(s, 8000, 2, 16);
    struct Bad {
        const char* what;
        std::vector<char> bytes;
    };
    std::vector<Bad> bad;
    bad.push_back({"not riff", std::vector<char>(good.begin() + 4, good.end())});
    std::vector<char> adpcm = good;
    adpcm[20] = 2; // format tag: not PCM
    bad.push_back({"adpcm", adpcm});
    std::vector<char> bits24 = good;
    bits24[34] = 24;
    bad.push_back({"24-bit", bits24});
    std::vector<char> six = good;
    six[22] = 6;
    bad.push_back({"six channels", six});
    bad.push_back({"header only", std::vector<char>(good.begin(), good.begin() + 44)});
    // The fmt chunk's 16 bytes run from 20 to 35, so a file of 30 bytes ends inside it.
    bad.push_back({"cut fmt", std::vector<char>(good.begin(), good.begin() + 30)});
    std::vector<char> huge = good;
    // Little-endian 0x7FFFFFF0. Adding the chunk's offset of 20 to it exceeds a signed 32-bit
    // integer, so a bounds check done in that type would overflow.
    huge[16] = char(0xF0); huge[17] = char(0xFF); huge[18] = char(0xFF); huge[19] = char(0x7F); // fmt size past the end
    bad.push_back({"fmt size", huge});
    for (const auto& b : bad) {
        fs::path p = dir / "bad.wav";
        WriteFile(p, b.bytes.data(), b.bytes.size());
        CWaveReader r;
        EXPECT_FALSE(r.Open(p)) << b.what;
        EXPECT_EQ(OpenAudioDecoder(p, 0), nullptr) << b.what;
    }
}

TEST(WaveReader, DataSizePastTheEndIsCutToTheFile) {
    fs::path dir = TempFolder("wave_cut");
    std::vector<int16_t> s = Tone(0.05, 440, 440, 8000);
    std::vector<char> file = MakeWave(s, 8000, 2, 16);
    // The data size becomes 0xFFFFFFFF, so the reader has to go by the real end of the file.
    file[40] = char(0xFF); file[41] = char(0xFF); file[42] = char(0xFF); file[43] = char(0xFF);
    fs::path p = dir / "w.wav";
    // Removing 3 of a frame's 4 bytes leaves one stray byte. That frame is not counted: 400 frames
    // become 399.
    WriteFile(p, file.data(), file.size() - 3); // and a partial last frame
    CWaveReader r;
    ASSERT_TRUE(r.Open(p));
    EXPECT_EQ(r.Frames(), s.size() / 2 - 1);
}

TEST(Mp3Decoder, ExactLengthAndSampleAccurateSeek) {
    fs::path dir = TempFolder("mp3_decoder");
    std::vector<int16_t> pcm = Tone(0.7, 440, 880);
    std::vector<char> mp3 = EncodeMp3(pcm, 44100, 128);
    fs::path p = dir / "a.mp3";
    WriteFile(p, mp3.data(), mp3.size());
    std::vector<int16_t> ref = DecodeMp3(p);
    CMp3Decoder d;
    ASSERT_TRUE(d.Open(p));
    EXPECT_EQ(d.Rate(), 44100);
    EXPECT_EQ(d.Channels(), 2);
    EXPECT_EQ(d.Frames(), ref.size() / 2);
    // The encoder's delay and padding are removed: the length is the input's.
    EXPECT_EQ(d.Frames(), pcm.size() / 2);
    // 32 spare frames let the read loop end on a read that returns 0, and would expose a decoder
    // that delivers too much.
    std::vector<int16_t> all(ref.size() + 64);
    size_t got = 0;
    while (size_t n = d.Read(all.data() + got * 2, (all.size() / 2) - got)) got += n;
    all.resize(got * 2);
    EXPECT_EQ(all, ref);
    ASSERT_TRUE(d.Seek(12345));
    std::vector<int16_t> after(2000);
    ASSERT_EQ(d.Read(after.data(), 1000), 1000u);
    // After a seek the decoder restarts mid-stream; the samples match to within the
    // decoder's settling, and lie at the right place.
    double err = 0;
    // Frame 12345 starts at sample 24690 of the interleaved reference. The limit below applies to
    // the mean difference over 1000 stereo frames.
    for (size_t i = 0; i < after.size(); ++i) err += std::abs(after[i] - ref[12345 * 2 + i]);
    EXPECT_LT(err / double(after.size()), 200.0);
}

namespace {
// The fixed seed gives the same bytes on each run, so a failure can be repeated. The top byte is
// taken because the low bits of such a generator repeat after short periods.
std::string Noise(size_t n) {
    std::string s(n, '\0');
    uint32_t seed = 99;
    for (auto& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return s;
}
} // namespace

TEST(Mp3Decoder, RejectsWhatIsNotMpegAudio) {
    fs::path dir = TempFolder("mp3_bad");
    std::string text;
    for (int i = 0; i < 400; ++i) text += "this is not audio at all. ";
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"text", text}, {"empty", ""}, {"zeros", std::string(20000, '\0')}, {"noise", Noise(20000)}};
    // Noise is the hardest case: an 11-bit frame sync can be expected about ten times in 20000
    // random bytes, so a single sync must not be enough for Open.
    for (const auto& c : cases) {
        fs::path p = dir / "x.mp3";
        WriteFile(p, c.bytes.data(), c.bytes.size());
        CMp3Decoder d;
        EXPECT_FALSE(d.Open(p)) << c.what;
    }
    CMp3Decoder d;
    EXPECT_FALSE(d.Open(dir / "missing.mp3"));
}
