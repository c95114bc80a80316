// The client library on its own: settings, error texts, the speech buffer, and answers
// the real server never gives, from a scripted fake server.
#include "settings/config.h"
#include "audio/speech_buffer.h"
#include "audio/tts_client.h"
#include "audio/tts_lib.h"
#include "tts_test_support.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace ttstest;

namespace {

// Speak sends these values: the header "ZTTS/1 100 11 0 100 100 100 1 12" expected further down is
// speaker, voice format, text format, volume, speed, pitch and index in that order, then the
// text's length.
TEST(TtsLib, ConstructorSetsTheFixedVoiceSettings) {
    CTTSLib tts;
    EXPECT_EQ(tts.m_nSpeaker, 100);
    EXPECT_EQ(tts.m_nVoiceFormat, 11);
    EXPECT_EQ(tts.m_nTextFormat, 0);
    EXPECT_EQ(tts.m_nVolume, 100);
    EXPECT_EQ(tts.m_nSpeed, 100);
    EXPECT_EQ(tts.m_nPitch, 100);
    EXPECT_EQ(tts.m_nIndex, 1);
    EXPECT_EQ(tts.m_nLastError, 0);
    EXPECT_TRUE(tts.CreateHidden());
    EXPECT_FALSE(tts.CreateHidden()) << "the object is created once";
}

TEST(TtsLib, SetSpeedClamps) {
    // The range is 50 to 400 with both ends included, so 49 rises to 50 and 1000 falls to 400.
    const std::pair<int, int> cases[] = {{10, 50}, {49, 50}, {50, 50}, {150, 150}, {400, 400}, {1000, 400}, {-5, 50}};
    CTTSLib tts;
    for (auto [in, out] : cases) {
        tts.SetSpeed(in);
        EXPECT_EQ(tts.m_nSpeed, out) << in;
    }
}

TEST(TtsLib, SetServerStoresAddressAndPort) {
    CTTSLib tts;
    tts.SetServer("tts.example", 7000);
    EXPECT_EQ(tts.m_strServer, "tts.example");
    EXPECT_EQ(tts.m_nPort, 7000);
    // A null address is stored as an empty string, and Speak then fails with the hostname error.
    tts.SetServer(nullptr, 7001);
    EXPECT_EQ(tts.m_strServer, "");
    EXPECT_EQ(tts.m_nPort, 7001);
    SpeechBuffer buffer;
    EXPECT_FALSE(tts.Speak("apple", buffer));
    EXPECT_EQ(tts.m_nLastError, TTS_HOSTNAME_ERROR);
}

TEST(TtsLib, UseSettingsTakesServerAndTimeout) {
    // Seconds become milliseconds held between 1000 and 600000: 2 gives 2000, 0 gives 1000 and
    // 100000 gives 600000. The lower bound is stricter than that of TTSSetTimeouts, which lets 1
    // ms through.
    const std::pair<int, int> cases[] = {{10, 10000}, {2, 2000}, {0, 1000}, {-3, 1000}, {100000, 600000}};
    for (auto [seconds, ms] : cases) {
        CConfig config;
        config.m_strTtsServer = "tts.local";
        config.m_nTtsTimeout = seconds;
        CTTSLib tts;
        tts.UseSettings(config);
        EXPECT_EQ(tts.m_strServer, "tts.local");
        EXPECT_EQ(tts.m_nPort, 7000);
        int connectMs = 0, ioMs = 0;
        TTSGetTimeouts(connectMs, ioMs);
        EXPECT_EQ(connectMs, ms) << seconds;
        EXPECT_EQ(ioMs, ms) << seconds;
    }
    // The timeouts belong to the whole library, not to one CTTSLib, so without this the tests that
    // follow would inherit the 600000 ms of the last case.
    TTSSetTimeouts(3000, 10000);
}

TEST(TtsLib, ErrorTextsCoverTheTableAndFormatTheRest) {
    // The table runs from -1 to -15; any other code, 0 and positive ones included, is printed as a
    // number. The last row is the smallest int, written as a subtraction because 2147483648 does
    // not fit an int. A lookup that negated the code first would overflow on it.
    const std::pair<int, const char*> cases[] = {
        {-1, "Hostname Error"},   {-2, "Socket Error"},   {-3, "Connect Error"},      {-4, "Read/Write Error"},
        {-5, "Memory Error"},     {-6, "Text Error"},     {-7, "Voice Format Error"}, {-8, "Parameter Error"},
        {-9, "Result Error"},     {-10, "Speaker Error"}, {-11, "Disk Error"},        {-12, "Unknown Error"},
        {-13, "SSML Error"},      {-14, "ENC Error"},     {-15, "Abnormal Error"},
        {-16, "Undefined Error errno(-16)"}, {0, "Undefined Error errno(0)"}, {1, "Undefined Error errno(1)"},
        {-2147483647 - 1, "Undefined Error errno(-2147483648)"},
    };
    for (auto [code, text] : cases) {
        // The old content shows that the text is replaced, not appended to.
        std::string out = "old";
        TtsErrorText(code, out);
        EXPECT_EQ(out, text) << code;
        EXPECT_EQ(TtsErrorText(code), text) << code;
    }
}

TEST(TtsLib, ServerDownGivesConnectError) {
    CTTSLib tts;
    tts.SetServer("127.0.0.1", UnusedPort());
    SpeechBuffer buffer;
    EXPECT_FALSE(tts.Speak("apple", buffer));
    EXPECT_EQ(tts.m_nLastError, TTS_CONNECT_ERROR);
    // A failed request leaves the buffer without a block, so there is nothing to free and
    // FreeSpeechBuffer answers 0.
    EXPECT_FALSE(buffer.HasData());
    EXPECT_EQ(buffer.FreeSpeechBuffer(), 0);
}

TEST(TtsClient, RefusesBadArgumentsBeforeConnecting) {
    int port = UnusedPort(); // nothing listens: a request that went out would give -3
    struct Case {
        const char* server;
        const char* text;
        int len, speaker, format, textFormat, volume, speed, pitch, index, code;
    };
    // Each refused row differs from a good request in one argument. The last row is that good
    // request: it gets as far as the connection and fails there, which shows that the closed port
    // alone does not produce the other codes.
    const Case cases[] = {
        {"127.0.0.1", nullptr, 3, 100, 11, 0, 100, 100, 100, 1, TTS_TEXT_ERROR},
        {"127.0.0.1", "abc", 0, 100, 11, 0, 100, 100, 100, 1, TTS_TEXT_ERROR},
        {"127.0.0.1", "abc", -1, 100, 11, 0, 100, 100, 100, 1, TTS_TEXT_ERROR},
        {"127.0.0.1", "abc", 3, 100, 1, 0, 100, 100, 100, 1, TTS_VOICE_FORMAT_ERROR},
        {"127.0.0.1", "abc", 3, 401, 11, 0, 100, 100, 100, 1, TTS_PARAMETER_ERROR},
        {"127.0.0.1", "abc", 3, 100, 11, -1, 100, 100, 100, 1, TTS_PARAMETER_ERROR},
        {"127.0.0.1", "abc", 3, 100, 11, 0, 501, 100, 100, 1, TTS_PARAMETER_ERROR},
        {"127.0.0.1", "abc", 3, 100, 11, 0, 100, 401, 100, 1, TTS_PARAMETER_ERROR},
        {"127.0.0.1", "abc", 3, 100, 11, 0, 100, 100, 49, 1, TTS_PARAMETER_ERROR},
        {"127.0.0.1", "abc", 3, 100, 11, 0, 100, 100, 100, 101, TTS_PARAMETER_ERROR},
        {nullptr, "abc", 3, 100, 11, 0, 100, 100, 100, 1, TTS_HOSTNAME_ERROR},
        {"", "abc", 3, 100, 11, 0, 100, 100, 100, 1, TTS_HOSTNAME_ERROR},
        {"no such host.invalid", "abc", 3, 100, 11, 0, 100, 100, 100, 1, TTS_HOSTNAME_ERROR},
        {"127.0.0.1", "abc", 3, 100, 11, 0, 100, 100, 100, 1, TTS_CONNECT_ERROR},
    };
    for (const Case& c : cases) {
        // The 77 is a marker that no request would produce here, so a write to the length on
        // failure would show.
        int handle = -1, len = 77, err = 0;
        unsigned char* block = TTSRequestBufferEx(&handle, c.server, port, c.text, c.len, &len, c.speaker, c.format,
                                                  c.textFormat, c.volume, c.speed, c.pitch, c.index, 1, 1, &err, nullptr);
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(err, c.code) << (c.server ? c.server : "null") << " " << c.len << " " << c.speaker;
        EXPECT_EQ(len, 77) << "the length is written only on success";
    }
    int len = 0;
    EXPECT_EQ(TTSRequestBufferEx(nullptr, "127.0.0.1", port, "abc", 3, &len, 100, 11, 0, 100, 100, 100, 1, 1, 1,
                                 nullptr, nullptr),
              nullptr)
        << "null handle and error addresses are allowed";
}

TEST(TtsClient, TimeoutsAreClampedAndKept) {
    int c = 0, io = 0;
    // Both limits share the range 1 to 600000 ms: 0 rises to 1 and 1000000 falls to 600000.
    TTSSetTimeouts(0, 1000000);
    TTSGetTimeouts(c, io);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(io, 600000);
    TTSSetTimeouts(3000, 10000);
    TTSGetTimeouts(c, io);
    EXPECT_EQ(c, 3000);
    EXPECT_EQ(io, 10000);
}

TEST(SpeechBufferTest, FreeReleasesEitherKindOfBlockOnce) {
    SpeechBuffer empty;
    EXPECT_EQ(empty.FreeSpeechBuffer(), 0);
    EXPECT_TRUE(empty.Bytes().empty());

    SpeechBuffer own;
    // The flag says how the block must be released: false stands for an array made with new[], as
    // here. The block further down keeps the default flag and therefore comes from malloc. Mixing
    // the two pairs is undefined behaviour.
    own.m_bTtsOwned = false;
    own.m_pData = new unsigned char[4]{'R', 'I', 'F', 'F'};
    own.m_nSize = 4;
    EXPECT_TRUE(own.HasData());
    EXPECT_EQ(own.Bytes().size(), 4u);
    EXPECT_EQ(own.FreeSpeechBuffer(), 1);
    EXPECT_EQ(own.m_pData, nullptr);
    EXPECT_EQ(own.m_nSize, 0);
    // The first call cleared the pointer and the size, so a second one finds nothing and cannot
    // free the block twice.
    EXPECT_EQ(own.FreeSpeechBuffer(), 0);

    SpeechBuffer lib;
    lib.m_pData = static_cast<unsigned char*>(std::malloc(8));
    lib.m_nSize = 8;
    SpeechBuffer moved(std::move(lib));
    // Reading the moved-from object is intended: its pointer must be null, or both destructors
    // would release the same block.
    EXPECT_EQ(lib.m_pData, nullptr);
    EXPECT_EQ(moved.m_nSize, 8);
    SpeechBuffer target;
    target = std::move(moved);
    EXPECT_EQ(target.m_nSize, 8);
    EXPECT_EQ(target.FreeSpeechBuffer(), 1);
}

TEST(TtsClient, WaveCheckRefusesMalformedFiles) {
    std::string good = MakeWave({0, 100, -100, 0});
    auto check = [](const std::string& s) {
        return TTSIsWaveFile(reinterpret_cast<const unsigned char*>(s.data()), static_cast<long long>(s.size()));
    };
    EXPECT_TRUE(check(good));
    // Overwrites bytes in place and keeps the length, so each bad file differs from the good one
    // in a single header field.
    auto changed = [&](std::size_t at, const std::string& bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    // The offsets are those of the 44-byte header: 4 is the RIFF size, 16 the fmt chunk's size, 20
    // the format, 22 the channels, 34 the bits per sample and 40 the data size. Strings with zero
    // bytes need an explicit length, or they would end at the first zero. The fmt size is
    // 0xFFFFFFF0: added to the chunk's start at 20 in 32 bits it would wrap to 4 and seem to fit.
    const std::pair<const char*, std::string> bad[] = {
        {"empty", ""},
        {"truncated", good.substr(0, 40)},
        {"not RIFF", changed(0, "RIFX")},
        {"not WAVE", changed(8, "AVI ")},
        {"RIFF size beyond the bytes", changed(4, std::string("\xFF\xFF\xFF\x7F", 4))},
        {"data chunk beyond the bytes", changed(40, std::string("\xFF\xFF\xFF\xFF", 4))},
        {"fmt chunk beyond the bytes", changed(16, std::string("\xF0\xFF\xFF\xFF", 4))},
        {"no fmt chunk", changed(12, "junk")},
        {"not PCM", changed(20, std::string("\x55\x00", 2))},
        {"no channels", changed(22, std::string("\x00\x00", 2))},
        {"odd sample size", changed(34, std::string("\x0C\x00", 2))},
        {"no data chunk", changed(36, "DATA")},
    };
    for (const auto& [what, bytes] : bad) EXPECT_FALSE(check(bytes)) << what;
    // A null pointer is refused even with a size that would hold a header.
    EXPECT_FALSE(TTSIsWaveFile(nullptr, 44));
}

// What the fake server answers, and the code the client must give for it.
struct FakeCase {
    const char* what;
    std::string answer;
    int code;
};

TEST(TtsClient, TrustsNothingTheServerSays) {
    std::string wave = MakeWave({0, 1000, -1000, 0});
    std::string notWave(64, 'x');
    // Two kinds of failure are told apart. When the connection ends before the announced bytes or
    // the header's newline have come, the code is the read/write error. When the bytes did come
    // but make no sense, it is the result error; 500 bytes without a newline count as this kind,
    // so the client does not collect a header without limit. A size above the bound is refused
    // although a good wave follows. A server's own code is passed on only if the table has it: -10
    // is, -99 and 7 are not.
    const FakeCase cases[] = {
        {"a valid answer", "ZTTS/1 0 " + std::to_string(wave.size()) + "\n" + wave, 0},
        {"above the size bound", "ZTTS/1 0 " + std::to_string(TTS_MAX_ANSWER_BYTES + 1) + "\n" + wave, TTS_RESULT_ERROR},
        {"an absurd size", "ZTTS/1 0 99999999999999999999999\n", TTS_RESULT_ERROR},
        {"not a wave file", "ZTTS/1 0 64\n" + notWave, TTS_RESULT_ERROR},
        {"too small to be a wave", "ZTTS/1 0 4\nRIFF", TTS_RESULT_ERROR},
        {"a broken wave", "ZTTS/1 0 40\n" + wave.substr(0, 40), TTS_RESULT_ERROR},
        {"another protocol", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nRIFF", TTS_RESULT_ERROR},
        {"a header without end", std::string(500, 'Z'), TTS_RESULT_ERROR},
        {"a code outside the table", "ZTTS/1 -99 0\n", TTS_RESULT_ERROR},
        {"a positive code", "ZTTS/1 7 0\n", TTS_RESULT_ERROR},
        {"a server error", "ZTTS/1 -10 0\n", TTS_SPEAKER_ERROR},
        {"a short body", "ZTTS/1 0 1000\n" + wave, TTS_READ_WRITE_ERROR},
        {"a hang-up", "", TTS_READ_WRITE_ERROR},
        {"half a header", "ZTTS/1 0", TTS_READ_WRITE_ERROR},
    };
    for (const FakeCase& c : cases) {
        // Declared before the server, so they outlive it: its handler writes to them through
        // references.
        std::string header, text;
        bool framed = false;
        FakeServer fake([&](int fd) {
            framed = ReadRequest(fd, header, text);
            // The client may hang up early on an answer it refuses; without MSG_NOSIGNAL the
            // resulting SIGPIPE could end the whole test program.
            send(fd, c.answer.data(), c.answer.size(), MSG_NOSIGNAL);
        });
        CTTSLib tts;
        tts.SetServer("127.0.0.1", fake.Port());
        SpeechBuffer buffer;
        bool ok = tts.Speak("good morning", buffer);
        EXPECT_EQ(ok, c.code == 0) << c.what;
        // The last error is compared only after a failure; for a success the case expects 0.
        EXPECT_EQ(ok ? 0 : tts.m_nLastError, c.code) << c.what;
        EXPECT_TRUE(framed) << c.what;
        // The final 12 is the byte count of "good morning", by which the server knows where the
        // text ends.
        EXPECT_EQ(header, "ZTTS/1 100 11 0 100 100 100 1 12") << c.what;
        EXPECT_EQ(text, "good morning") << c.what;
        if (ok) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.m_pData), buffer.m_nSize), wave);
        }
    }
}

TEST(TtsClient, ABadAnswerKeepsTheEarlierAudio) {
    std::string wave = MakeWave({0, 1000, -1000, 0});
    std::string answer = "ZTTS/1 0 " + std::to_string(wave.size()) + "\n" + wave;
    FakeServer fake([&](int fd) {
        std::string header, text;
        ReadRequest(fd, header, text);
        // The text chooses the answer, so one server can give a good wave first and then 64 bytes
        // that are no wave.
        std::string a = text == "bad" ? "ZTTS/1 0 64\n" + std::string(64, 'x') : answer;
        send(fd, a.data(), a.size(), MSG_NOSIGNAL);
    });
    CTTSLib tts;
    tts.SetServer("127.0.0.1", fake.Port());
    SpeechBuffer buffer;
    ASSERT_TRUE(tts.Speak("good", buffer));
    // Comparing the address as well as the bytes shows that the old block was neither released nor
    // swapped for a copy; a client must check the new answer before it touches the buffer.
    unsigned char* kept = buffer.m_pData;
    EXPECT_FALSE(tts.Speak("bad", buffer));
    EXPECT_EQ(tts.m_nLastError, TTS_RESULT_ERROR);
    EXPECT_EQ(buffer.m_pData, kept);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.m_pData), buffer.m_nSize), wave);
}

TEST(TtsClient, ASilentServerGivesReadWriteErrorInsteadOfHanging) {
    // Lives longer than the server, whose handler keeps polling it.
    std::atomic<bool> release{false};
    FakeServer fake([&](int fd) {
        // Accepts, reads the request, and never answers until the test is over.
        std::string header, text;
        ReadRequest(fd, header, text);
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // Connecting succeeds at once, so it is the 300 ms limit on reading that ends the wait.
    TTSSetTimeouts(1000, 300);
    CTTSLib tts;
    tts.SetServer("127.0.0.1", fake.Port());
    SpeechBuffer buffer;
    EXPECT_FALSE(tts.Speak("hello", buffer));
    EXPECT_EQ(tts.m_nLastError, TTS_READ_WRITE_ERROR);
    // Lets the handler leave its loop; nothing else in this test would end it.
    release.store(true);
    TTSSetTimeouts(3000, 10000);
}

} // namespace
