#include "audio/mp3_encoder.h"

#include "audio_test_util.h"

#include <gtest/gtest.h>

using namespace audiotest;
namespace fs = std::filesystem;

TEST(Mp3Encoder, InitFillsTheConfigurationTable) {
    CMP3Encoder e;
    ASSERT_NE(e.Init(32, 44100, 0), 0);
    const CMP3Config& c = e.m_config;
    EXPECT_EQ(c.dwConfig, 256u);
    EXPECT_EQ(c.dwStructVersion, 1u);
    EXPECT_EQ(c.dwStructSize, 331u);
    EXPECT_EQ(c.dwSampleRate, 44100u);
    EXPECT_EQ(c.dwReSampleRate, 0u);
    EXPECT_EQ(c.nMode, 1);
    EXPECT_EQ(c.dwBitrate, 32u);
    EXPECT_EQ(c.dwMaxBitrate, 0u);
    EXPECT_EQ(c.nPreset, 12);
    EXPECT_EQ(c.dwMpegVersion, 0u);
    EXPECT_EQ(c.bPrivate, 1);
    EXPECT_EQ(c.bCRC, 0);
    EXPECT_EQ(c.bCopyright, 1);
    EXPECT_EQ(c.bOriginal, 1);
    EXPECT_EQ(c.bWriteVBRHeader, 0);
    EXPECT_EQ(c.bEnableVBR, 0);
    EXPECT_EQ(c.bNoRes, 1);
    EXPECT_EQ(c.bStrictIso, 0);
    EXPECT_GT(e.m_dwSamples, 0u);
    EXPECT_TRUE(e.IsOpen());
    // Above 32 kbit/s the MPEG-1 selector is set; Init again closes the old stream.
    ASSERT_NE(e.Init(64, 44100, 0), 0);
    EXPECT_EQ(e.m_config.dwMpegVersion, 1u);
    EXPECT_EQ(e.Init(32, 0, 0), 0);
    EXPECT_FALSE(e.IsOpen());
}

TEST(Mp3Encoder, OutputIsWholeFramesWithTheHeaderBitsAndDecodes) {
    CMP3Encoder e;
    ASSERT_NE(e.Init(32, 44100, 0), 0);
    std::vector<int16_t> pcm = VoiceLike(1.0);
    std::vector<unsigned char> out(1 << 20);
    std::vector<char> stream;
    for (size_t at = 0; at < pcm.size(); at += 2048) {
        unsigned count = unsigned(std::min<size_t>(2048, pcm.size() - at));
        unsigned bytes = unsigned(out.size());
        ASSERT_EQ(e.EncodeChunk(&pcm[at], count, out.data(), &bytes), 0);
        stream.insert(stream.end(), out.begin(), out.begin() + bytes);
    }
    unsigned bytes = unsigned(out.size());
    ASSERT_EQ(e.Flush(out.data(), &bytes), 0);
    stream.insert(stream.end(), out.begin(), out.begin() + bytes);

    FrameInfo info;
    ASSERT_TRUE(ParseFrames(stream, &info)) << "not a whole number of frames";
    EXPECT_EQ(info.bitrate, 32);
    EXPECT_NE(info.version, 1); // 32 kbit/s stereo: a half-rate stream
    EXPECT_EQ(info.rate, e.OutputRate());
    EXPECT_FALSE(info.crc);
    EXPECT_TRUE(info.privateBit);
    EXPECT_TRUE(info.copyright);
    EXPECT_TRUE(info.original);
    EXPECT_EQ(info.mode, 1); // joint stereo
    EXPECT_FALSE(info.xing);
    EXPECT_FALSE(info.id3);

    fs::path dir = TempFolder("encoder_stream");
    WriteFile(dir / "rec", stream.data(), stream.size());
    long rate = 0;
    std::vector<int16_t> decoded = DecodeMp3(dir / "rec", &rate);
    EXPECT_EQ(rate, info.rate);
    double seconds = double(decoded.size() / 2) / double(rate);
    EXPECT_NEAR(seconds, 1.0, 0.12);
}

TEST(Mp3Encoder, RefusesWorkWithoutAStreamOrRoom) {
    CMP3Encoder e;
    int16_t samples[8] = {};
    unsigned char out[16];
    unsigned bytes = sizeof out;
    EXPECT_NE(e.EncodeChunk(samples, 8, out, &bytes), 0);
    EXPECT_EQ(bytes, 0u);
    ASSERT_NE(e.Init(32, 44100, 0), 0);
    bytes = sizeof out;
    EXPECT_EQ(e.EncodeChunk(samples, 0, out, &bytes), 0);
    EXPECT_EQ(bytes, 0u);
    EXPECT_NE(e.EncodeChunk(samples, 8, out, nullptr), 0);
}
