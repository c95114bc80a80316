// The server's protocol parsing and text preparation, without a network.
#include "text/cp949.h"
#include "tts_engine.h"
#include "tts_protocol.h"

#include <gtest/gtest.h>

namespace {

// After the protocol mark come speaker, voice format, text format, volume, speed, pitch, index and
// text length, parted by single spaces.
TEST(TtsProtocol, ParsesWellFormedHeaders) {
    tts::Request r;
    ASSERT_EQ(tts::ParseRequestHeader("ZTTS/1 101 11 2 300 150 80 7 12", r), tts::kOk);
    EXPECT_EQ(r.speaker, 101);
    EXPECT_EQ(r.voiceFormat, 11);
    EXPECT_EQ(r.textFormat, 2);
    EXPECT_EQ(r.volume, 300);
    EXPECT_EQ(r.speed, 150);
    EXPECT_EQ(r.pitch, 80);
    EXPECT_EQ(r.index, 7);
    EXPECT_EQ(r.textLength, 12u);
    EXPECT_EQ(tts::ValidateRequest(r), tts::kOk);
    EXPECT_EQ(tts::FormatRequestHeader(r), "ZTTS/1 101 11 2 300 150 80 7 12\n");
    // One carriage return at the end is accepted, though a trailing space is not.
    ASSERT_EQ(tts::ParseRequestHeader("ZTTS/1 100 11 0 100 100 100 1 5\r", r), tts::kOk);
    EXPECT_EQ(r.textLength, 5u);
}

TEST(TtsProtocol, RefusesMalformedHeaders) {
    // The numbers are strict: a plus sign, an exponent, a negative length, a tab as separator and
    // a value too large for an int are all refused.
    const char* bad[] = {
        "", "ZTTS/1", "ZTTS/2 100 11 0 100 100 100 1 5", "ztts/1 100 11 0 100 100 100 1 5",
        "ZTTS/1 100 11 0 100 100 100 1", "ZTTS/1 100 11 0 100 100 100 1 5 6", "ZTTS/1 100 11 0 100 100 100 1 5 ",
        "ZTTS/1 100 11 0 100 +100 100 1 5", "ZTTS/1 100 11 0 100 1e2 100 1 5", "ZTTS/1 100 11 0 100 100 100 1 -5",
        "ZTTS/1 99999999999 11 0 100 100 100 1 5", "ZTTS/1\t100 11 0 100 100 100 1 5",
    };
    for (const char* line : bad) {
        tts::Request r;
        // A marker: a parser that filled the request field by field would have overwritten it
        // before meeting the bad part.
        r.speaker = 42;
        EXPECT_EQ(tts::ParseRequestHeader(line, r), tts::kAbnormalError) << line;
        EXPECT_EQ(r.speaker, 42) << "the request is untouched: " << line;
    }
}

TEST(TtsProtocol, ValidatesRangesAtTheirEdges) {
    struct Case {
        // A pointer to member lets one loop try each field, while the others keep their valid
        // defaults.
        int tts::Request::*field;
        int lo, hi;
    };
    const Case cases[] = {
        {&tts::Request::speaker, 0, 400}, {&tts::Request::textFormat, 0, 3}, {&tts::Request::volume, 0, 500},
        {&tts::Request::speed, 50, 400},  {&tts::Request::pitch, 50, 200},   {&tts::Request::index, 0, 100},
    };
    for (const Case& c : cases) {
        tts::Request r;
        // A length of 0 is refused by itself and would hide the result for the field under test.
        r.textLength = 1;
        for (int v : {c.lo, c.hi}) {
            r.*(c.field) = v;
            EXPECT_EQ(tts::ValidateRequest(r), tts::kOk) << v;
        }
        for (int v : {c.lo - 1, c.hi + 1}) {
            r.*(c.field) = v;
            EXPECT_EQ(tts::ValidateRequest(r), tts::kParameterError) << v;
        }
    }
    tts::Request r;
    r.textLength = 0;
    EXPECT_EQ(tts::ValidateRequest(r), tts::kTextError);
    r.textLength = tts::kMaxTextBytes + 1;
    EXPECT_EQ(tts::ValidateRequest(r), tts::kTextError);
    // The largest allowed length, so that only the voice format can be at fault.
    r.textLength = tts::kMaxTextBytes;
    r.voiceFormat = 12;
    EXPECT_EQ(tts::ValidateRequest(r), tts::kVoiceFormatError);
}

TEST(TtsProtocol, AnswerHeadersRoundTrip) {
    int code = 1;
    unsigned long long len = 1;
    // "ZTTS/1 -10 0" is 12 characters, so the cut drops the newline, which the parser does not
    // expect.
    ASSERT_TRUE(tts::ParseAnswerHeader(tts::FormatAnswerHeader(-10, 0).substr(0, 12), code, len));
    EXPECT_EQ(code, -10);
    EXPECT_EQ(len, 0u);
    EXPECT_FALSE(tts::ParseAnswerHeader("ZTTS/1 0", code, len));
}

TEST(TtsEngineText, ControlBytesBecomeSpacesAndKoreanBecomesUtf8) {
    // The length 10 is given because the text holds a NUL. The literal is split after \x01 and
    // \x7F, since a hex escape would swallow the letter that follows. Tab and newline stay as they
    // are.
    EXPECT_EQ(tts::CTtsEngine::PrepareText(std::string("a\0b\x01" "c\x7F" "d\te\n", 10)), "a b c d\te\n");
    EXPECT_EQ(tts::CTtsEngine::PrepareText(Utf8ToCp949("사과 apple")), "사과 apple");
    std::string broken = tts::CTtsEngine::PrepareText("\xFF\x81");
    EXPECT_EQ(broken.find('\0'), std::string::npos);
    EXPECT_FALSE(broken.empty());
}

TEST(TtsEngineVoices, MapHasTheProgramsSpeaker) {
    ASSERT_NE(tts::FindVoice(100), nullptr);
    EXPECT_STREQ(tts::FindVoice(100)->voiceName, "en-us");
    // 150 lies within the 0 to 400 that ValidateRequest accepts, yet has no voice: a valid request
    // still needs this lookup checked for null.
    EXPECT_EQ(tts::FindVoice(150), nullptr);
    EXPECT_EQ(tts::FindVoice(-1), nullptr);
}

TEST(TtsEngineWave, HeaderDescribesMonoPcm) {
    std::string h = tts::WaveHeader(22050, 1000);
    ASSERT_EQ(h.size(), 44u);
    EXPECT_EQ(h.substr(0, 4), "RIFF");
    EXPECT_EQ(h.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(h.substr(36, 4), "data");
    auto le32 = [&](std::size_t o) {
        // Bytes go through unsigned char so that values from 0x80 up are not sign-extended; the
        // top one is widened to unsigned so that the shift by 24 cannot overflow an int.
        return static_cast<unsigned char>(h[o]) | (static_cast<unsigned char>(h[o + 1]) << 8) |
               (static_cast<unsigned char>(h[o + 2]) << 16) | (static_cast<unsigned>(static_cast<unsigned char>(h[o + 3])) << 24);
    };
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 + 1000 = 1036.
    EXPECT_EQ(le32(4), 1036u);
    EXPECT_EQ(le32(24), 22050u);
    // Bytes per second: 22050 samples of 2 bytes, one channel.
    EXPECT_EQ(le32(28), 44100u);
    EXPECT_EQ(le32(40), 1000u);
}

} // namespace
