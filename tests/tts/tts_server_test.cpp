// The real zelstudy-tts, started from the build's bin folder, spoken to through the
// client library and through raw sockets.
#include "audio/speech_buffer.h"
#include "audio/tts_client.h"
#include "audio/tts_lib.h"
#include "text/cp949.h"
#include "tts_test_support.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace ttstest;

namespace {

// The defaults equal those of RequestBytes, so a test that sets one field differs from a normal
// request in that field alone.
struct Settings {
    int speaker = 100, format = 11, textFormat = 0, volume = 100, speed = 100, pitch = 100, index = 1;
};

// A refused request leaves wave empty and info.ok false, because Ask fills them only when the
// library hands back a block.
struct Result {
    int code = 0;
    std::string wave;
    WaveInfo info;
};

Result Ask(int port, const std::string& text, Settings s = {}) {
    Result r;
    // err starts at 1, which is not the success code, so a call that never wrote it would not pass
    // for a good answer.
    int handle = -1, len = 0, err = 1;
    unsigned char* block = TTSRequestBufferEx(
        &handle, "127.0.0.1", port, text.data(), static_cast<int>(text.size()), &len, s.speaker, s.format,
        s.textFormat, s.volume, s.speed, s.pitch, s.index, 1, 1, &err, nullptr);
    r.code = err;
    EXPECT_EQ(handle, -1);
    if (block) {
        EXPECT_EQ(err, 0);
        // The bytes are copied before TTSBufferFree takes the block back, so a Result stays usable
        // for as long as the test keeps it.
        r.wave.assign(reinterpret_cast<char*>(block), static_cast<std::size_t>(len));
        r.info = ReadWave(block, static_cast<std::size_t>(len));
        EXPECT_EQ(TTSBufferFree(block), 1);
    }
    return r;
}

// The code of a raw answer's header line, or 1 when there is none.
int AnswerCode(const std::string& answer) {
    // The prefix is seven characters long, so atoi starts at the code and stops at the next space:
    // "ZTTS/1 -12 0" gives -12. The fallback is 1 rather than 0 so that a missing answer does not
    // count as success.
    if (answer.rfind("ZTTS/1 ", 0) != 0) return 1;
    return std::atoi(answer.c_str() + 7);
}

const char kSentence[] = "The quick brown fox jumps over the lazy dog near the river bank.";

// The tests of a suite share one server process, so a test must leave it able to serve the next
// one. GoogleTest runs SetUpTestSuite again for the derived TtsLibTest, which puts a fresh process
// in the same static pointer. SetUp fails a test at once when the server has already gone.
class TtsServerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_server = std::make_unique<ServerProcess>();
        ASSERT_TRUE(s_server->Start()) << "zelstudy-tts did not start";
    }
    static void TearDownTestSuite() { s_server.reset(); }
    void SetUp() override {
        ASSERT_TRUE(s_server && s_server->Running());
        TTSSetTimeouts(3000, 10000);
    }
    // The server still answers a normal request with a wave file.
    void ExpectServing() {
        // A failed ASSERT leaves only this helper; the calling test records the failure and goes
        // on.
        ASSERT_TRUE(s_server->Running());
        Result r = Ask(Port(), "hello");
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.info.ok);
    }
    static int Port() { return s_server->Port(); }
    static std::unique_ptr<ServerProcess> s_server;
};
std::unique_ptr<ServerProcess> TtsServerTest::s_server;

TEST_F(TtsServerTest, WordAndSentenceComeBackAsWavesGrowingWithTheText) {
    Result word = Ask(Port(), "apple");
    Result sentence = Ask(Port(), kSentence);
    ASSERT_EQ(word.code, 0);
    ASSERT_EQ(sentence.code, 0);
    for (const Result* r : {&word, &sentence}) {
        ASSERT_TRUE(r->info.ok);
        EXPECT_TRUE(TTSIsWaveFile(reinterpret_cast<const unsigned char*>(r->wave.data()),
                                  static_cast<long long>(r->wave.size())));
        EXPECT_EQ(r->info.channels, 1);
        EXPECT_EQ(r->info.bits, 16);
        EXPECT_EQ(r->info.sampleRate, 22050);
        // The samples follow 44 bytes: 12 of RIFF header, 8 + 16 of format chunk and 8 of data
        // chunk header. Equality therefore rules out extra chunks and trailing bytes.
        EXPECT_EQ(r->info.dataBytes + 44, r->wave.size());
        EXPECT_GT(r->info.peak, 1000) << "the wave should not be silence";
    }
    // At 22050 Hz in 16-bit mono, 0.2 seconds is 8820 bytes of samples.
    EXPECT_GT(word.info.Seconds(), 0.2);
    EXPECT_GT(sentence.info.Seconds(), 3 * word.info.Seconds());
}

TEST_F(TtsServerTest, HigherSpeedGivesShorterWave) {
    double previous = 1e9;
    // The speeds must stay in rising order, since each wave is compared with the one before. 50
    // and 400 are the ends of the accepted range: 49 and 401 are refused in
    // BadParametersGiveTheirCodes.
    for (int speed : {50, 100, 200, 400}) {
        Settings s;
        s.speed = speed;
        Result r = Ask(Port(), kSentence, s);
        // This has to stop the test: a failed answer lasts 0 seconds and would pass the comparison
        // below.
        ASSERT_EQ(r.code, 0) << speed;
        EXPECT_LT(r.info.Seconds(), previous) << "speed " << speed;
        previous = r.info.Seconds();
    }
}

TEST_F(TtsServerTest, VolumeAndPitchAndSpeakerChangeTheSound) {
    Settings quiet, normal, loud;
    quiet.volume = 30;
    loud.volume = 400;
    Result q = Ask(Port(), kSentence, quiet), n = Ask(Port(), kSentence, normal),
           l = Ask(Port(), kSentence, loud);
    ASSERT_EQ(q.code + n.code + l.code, 0);
    // The peak is the largest absolute sample, so it follows the volume without the waves having
    // to match in any other way.
    EXPECT_LT(q.info.peak, n.info.peak);
    EXPECT_LT(n.info.peak, l.info.peak);

    Settings silent;
    silent.volume = 0;
    EXPECT_EQ(Ask(Port(), kSentence, silent).info.peak, 0);

    Settings high, female;
    high.pitch = 200;
    female.speaker = 101;
    Result h = Ask(Port(), kSentence, high), f = Ask(Port(), kSentence, female);
    ASSERT_EQ(h.code + f.code, 0);
    // Pitch and speaker have no simple measure here, so the test only asks that the bytes differ
    // from the normal wave of the same sentence.
    EXPECT_NE(h.wave, n.wave);
    EXPECT_NE(f.wave, n.wave);
}

TEST_F(TtsServerTest, EveryMappedSpeakerSpeaks) {
    // Being within the numeric range is not enough for a speaker: 150 is refused as unknown, while
    // 401 is refused as a bad parameter.
    for (int speaker : {0, 100, 101, 102, 200, 201}) {
        Settings s;
        s.speaker = speaker;
        Result r = Ask(Port(), "good morning", s);
        EXPECT_EQ(r.code, 0) << speaker;
        EXPECT_TRUE(r.info.ok) << speaker;
    }
}

TEST_F(TtsServerTest, BadParametersGiveTheirCodes) {
    struct Case {
        const char* what;
        std::string text;
        Settings s;
        int code;
    };
    // Applies one change to default Settings, so each row that uses it has a single wrong value
    // and its code can only come from that value.
    auto with = [](auto set) {
        Settings s;
        set(s);
        return s;
    };
    // Several rows sit one step past a value that other tests see accepted: speed 50 and 400 pass
    // but 49 and 401 do not, and pitch 200 passes but 201 does not.
    const Case cases[] = {
        {"unknown speaker", "hi", with([](Settings& s) { s.speaker = 150; }), TTS_SPEAKER_ERROR},
        {"speaker out of range", "hi", with([](Settings& s) { s.speaker = 401; }), TTS_PARAMETER_ERROR},
        {"voice format", "hi", with([](Settings& s) { s.format = 4; }), TTS_VOICE_FORMAT_ERROR},
        {"text format", "hi", with([](Settings& s) { s.textFormat = 4; }), TTS_PARAMETER_ERROR},
        {"volume", "hi", with([](Settings& s) { s.volume = 501; }), TTS_PARAMETER_ERROR},
        {"speed low", "hi", with([](Settings& s) { s.speed = 49; }), TTS_PARAMETER_ERROR},
        {"speed high", "hi", with([](Settings& s) { s.speed = 401; }), TTS_PARAMETER_ERROR},
        {"pitch", "hi", with([](Settings& s) { s.pitch = 201; }), TTS_PARAMETER_ERROR},
        {"index", "hi", with([](Settings& s) { s.index = -1; }), TTS_PARAMETER_ERROR},
        {"empty text", "", Settings{}, TTS_TEXT_ERROR},
        {"only blanks", "  \t ", Settings{}, TTS_TEXT_ERROR},
        {"text too long", std::string(TTS_MAX_TEXT_BYTES + 1, 'a'), Settings{}, TTS_TEXT_ERROR},
    };
    for (const Case& c : cases) {
        Result r = Ask(Port(), c.text, c.s);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_TRUE(r.wave.empty()) << c.what;
    }
    ExpectServing();
}

// The last number of the header line is the text length in bytes. A length of 10485760 is refused
// as a text error although no text follows, while one of 26 digits, a missing field or a doubled
// space makes the line itself abnormal. Bytes beyond the stated length are abnormal too.
TEST_F(TtsServerTest, ServerChecksRequestsItself) {
    // Requests the client library would refuse to send.
    const std::pair<std::string, int> cases[] = {
        {RequestBytes("hi", 401), TTS_PARAMETER_ERROR},
        {RequestBytes("hi", -1), TTS_PARAMETER_ERROR},
        {RequestBytes("hi", 100, 12), TTS_VOICE_FORMAT_ERROR},
        {RequestBytes("hi", 100, 11, 0, 100, 100, 49), TTS_PARAMETER_ERROR},
        {RequestBytes("hi", 150), TTS_SPEAKER_ERROR},
        {RequestBytes(""), TTS_TEXT_ERROR},
        {"ZTTS/1 100 11 0 100 100 100 1 10485760\n", TTS_TEXT_ERROR},
        {"ZTTS/1 100 11 0 100 100 100 1 99999999999999999999999999\n", TTS_ABNORMAL_ERROR},
        {"ZTTS/1 100 11 0 100 100 100 1\n", TTS_ABNORMAL_ERROR},
        {"ZTTS/1 100 11 0 100 x 100 1 2\nhi", TTS_ABNORMAL_ERROR},
        {"ZTTS/1  100 11 0 100 100 100 1 2\nhi", TTS_ABNORMAL_ERROR},
        {"GET / HTTP/1.0\r\n\r\n", TTS_ABNORMAL_ERROR},
        {std::string(300, 'x'), TTS_ABNORMAL_ERROR},
        {RequestBytes("hi") + "extra", TTS_ABNORMAL_ERROR},
    };
    for (const auto& [bytes, code] : cases) {
        std::string answer = Exchange(Port(), bytes);
        // The whole answer is compared: a refusal is one header line with a length of 0 and
        // nothing after it. The message shows at most 60 bytes of the request.
        EXPECT_EQ(answer, "ZTTS/1 " + std::to_string(code) + " 0\n") << bytes.substr(0, 60);
    }
    std::string ok = Exchange(Port(), RequestBytes("hi"));
    EXPECT_EQ(AnswerCode(ok), 0);
    ExpectServing();
}

TEST_F(TtsServerTest, KoreanAndControlBytesDoNotBreakAnything) {
    // The last two strings give their lengths, 13 and 23. For the first of them this is essential,
    // since without it the string would end at the embedded zero byte, after "one".
    const std::string texts[] = {
        Utf8ToCp949("사과 apple"),
        Utf8ToCp949("학교에 갑니다."),
        std::string("one\0two\x01three", 13),
        std::string("\xFF\xFE\x81 broken lead bytes \x81", 23),
    };
    for (const std::string& t : texts) {
        Result r = Ask(Port(), t);
        // Text the engine may have nothing to say for can end in audio or in a text error; both
        // are fine here. The mixed text below must speak, because it holds an English word.
        EXPECT_TRUE(r.code == 0 || r.code == TTS_TEXT_ERROR) << r.code;
        if (r.code == 0) {
            EXPECT_TRUE(r.info.ok);
        }
    }
    Result mixed = Ask(Port(), Utf8ToCp949("사과 apple"));
    EXPECT_EQ(mixed.code, 0);
    ExpectServing();
}

TEST_F(TtsServerTest, TextFormatsAreHonoured) {
    Settings ssml, punct;
    ssml.textFormat = 1;
    punct.textFormat = 3;
    Result markup = Ask(Port(), "<speak>hello <break time=\"1s\"/> world</speak>", ssml);
    Result plain = Ask(Port(), "hello world");
    ASSERT_EQ(markup.code, 0);
    ASSERT_EQ(plain.code, 0);
    // Half a second is asked for, not the full one, to leave room for the two readings to differ
    // in their own timing.
    EXPECT_GT(markup.info.Seconds(), plain.info.Seconds() + 0.5) << "the break adds a second";

    Result spoken = Ask(Port(), "hello, world.", punct);
    Result silentPunct = Ask(Port(), "hello, world.");
    ASSERT_EQ(spoken.code + silentPunct.code, 0);
    EXPECT_GT(spoken.info.Seconds(), silentPunct.info.Seconds()) << "comma and period are spoken";
}

TEST_F(TtsServerTest, SsmlThatNamesAFileOrAddressIsRefusedAndTheServerLives) {
    // A file whose name is a shell command: an engine that handed it to a converter
    // through a shell would run it.
    namespace fs = std::filesystem;
    // The process id keeps test programs that run at the same time from sharing a marker or a
    // folder.
    const std::string marker = "zel-ssml-probe-" + std::to_string(getpid());
    const fs::path folder = fs::temp_directory_path() / marker;
    fs::create_directories(folder);
    // The file really exists, so a refusal cannot be put down to a missing file.
    const std::string trap = (folder / ("$(touch " + marker + ")")).string();
    { std::ofstream(trap) << "not a wave file"; }
    // The rows vary how the reference is written: upper case, a tab and single quotes, a relative
    // name under xml:base, a base address without any audio element, and a path inside a voice
    // name.
    const std::string texts[] = {
        "<speak><audio src=\"" + trap + "\">x</audio>hi</speak>",
        "<speak><audio src=\"/etc/passwd\">x</audio>hi</speak>",
        "<speak><AUDIO\tSRC='/etc/passwd'/>hi</speak>",
        "<speak xml:base=\"/etc/\"><audio src=\"passwd\"/>hi</speak>",
        "<speak xml:base=\"http://example.invalid/\">hi</speak>",
        "<speak><voice name=\"en+../../../../../etc/passwd\">hi</voice></speak>",
        "<speak><img src=\"/etc/passwd\"/>hi</speak>",
    };
    Settings ssml;
    ssml.textFormat = 1;
    for (const std::string& t : texts) {
        Result r = Ask(Port(), t, ssml);
        EXPECT_EQ(r.code, TTS_SSML_ERROR) << t;
        EXPECT_TRUE(r.wave.empty()) << t;
        EXPECT_TRUE(s_server->Running()) << t;
        // With the server gone, the remaining texts would only report failed connections.
        if (!s_server->Running()) break;
    }
    // The marker is a relative name, and touch would create it in the working directory, which the
    // server inherits from this process. That is why it is looked up here and not in the temporary
    // folder.
    EXPECT_FALSE(fs::exists(marker)) << "a file name ran as a command";
    // The request exactly as an attacker would type it.
    EXPECT_EQ(Exchange(Port(), RequestBytes(texts[1], 100, 11, 1)), "ZTTS/1 -13 0\n");
    fs::remove(marker);
    fs::remove_all(folder);
    // Markup that names no file still speaks, a voice of the map included.
    EXPECT_EQ(
        Ask(Port(), "<speak><voice name=\"en-us+f3\">hello</voice><break time=\"200ms\"/></speak>", ssml)
            .code,
        0);
    ExpectServing();
}

TEST(TtsServerLimits, TurnedAwayClientsHearBusyNotAReset) {
    ServerProcess server;
    // The 30 second request time-out keeps the silent holder in its place while the other clients
    // are turned away.
    ASSERT_TRUE(server.Start({"--max-connections", "1", "--request-timeout", "30000"}, true));
    TTSSetTimeouts(3000, 10000);
    // A silent client holds the one place.
    int holder = ConnectLoopback(server.Port());
    ASSERT_GE(holder, 0);
    // Turned-away clients that send a whole request, one after another and then in a burst.
    int busy = 0, other = 0;
    // The lock is taken after Ask returns, so it guards the two counters without forcing the
    // burst's requests to run one by one.
    auto ask = [&](std::mutex& m) {
        Result r = Ask(server.Port(), kSentence);
        std::lock_guard<std::mutex> lock(m);
        (r.code == TTS_UNKNOWN_ERROR ? busy : other)++;
    };
    std::mutex m;
    for (int i = 0; i < 10; ++i)
        ask(m);
    std::vector<std::thread> burst;
    for (int i = 0; i < 16; ++i)
        burst.emplace_back([&] { ask(m); });
    for (auto& t : burst)
        t.join();
    // 10 requests in a row plus 16 in the burst make 26, and all must hear "busy" rather than a
    // connection error.
    EXPECT_EQ(busy, 26);
    EXPECT_EQ(other, 0);
    // A client that sends its header line and its text apart: the text still goes through
    // (no reset) and the answer is "busy".
    const std::string request = RequestBytes(kSentence);
    // One past the newline, so this is the size of the header line: 33 bytes for the 64-byte
    // sentence.
    const std::size_t nl = request.find('\n') + 1;
    for (int i = 0; i < 5; ++i) {
        int fd = ConnectLoopback(server.Port());
        ASSERT_GE(fd, 0);
        EXPECT_EQ(send(fd, request.data(), nl, MSG_NOSIGNAL), static_cast<ssize_t>(nl));
        // The pause lets the server see the header line alone, and perhaps answer it, before the
        // text arrives.
        usleep(20000);
        // Had the server closed with a reset, this send could fail. MSG_NOSIGNAL makes that an
        // error code instead of a signal that ends the test program.
        EXPECT_EQ(send(fd, request.data() + nl, request.size() - nl, MSG_NOSIGNAL),
                  static_cast<ssize_t>(request.size() - nl))
            << "the text was refused: " << std::strerror(errno);
        EXPECT_EQ(ReadUntilClosed(fd, 5000), "ZTTS/1 -12 0\n");
        close(fd);
    }
    close(holder);
    EXPECT_TRUE(server.Running());
}

TEST_F(TtsServerTest, HostileClientsLeaveTheServerServing) {
    // Garbage bytes.
    std::string garbage;
    // The pattern is fixed, so a failure can be repeated. The multiplier is odd, so each run of
    // 256 steps produces every byte value once.
    for (int i = 0; i < 5000; ++i)
        garbage += static_cast<char>((i * 7919) & 0xFF);
    Exchange(Port(), garbage);
    ExpectServing();

    // A half request that hangs up.
    std::string half = RequestBytes(kSentence).substr(0, 50);
    // The header line takes 33 bytes, so 50 bytes carry 17 of the 64 text bytes. Exchange then
    // closes its sending side, and the server learns that the other 47 will not come.
    EXPECT_EQ(Exchange(Port(), half), "") << "nobody is left to answer";
    ExpectServing();

    // A 10 MB request: garbage, and a header that claims 10 MB of text. The server answers
    // early and stops reading, so the client may see its answer or only a reset.
    std::string big(10u << 20, 'a');
    std::string answer = Exchange(Port(), big);
    EXPECT_TRUE(answer.empty() || AnswerCode(answer) == TTS_ABNORMAL_ERROR) << answer.substr(0, 40);
    ExpectServing();
    // Unlike the block of plain letters above, this has a well-formed header line, so the refusal
    // concerns the text length and has a different code.
    std::string claim = "ZTTS/1 100 11 0 100 100 100 1 " + std::to_string(big.size()) + "\n" + big;
    answer = Exchange(Port(), claim);
    EXPECT_TRUE(answer.empty() || AnswerCode(answer) == TTS_TEXT_ERROR) << answer.substr(0, 40);
    ExpectServing();
}

TEST_F(TtsServerTest, StalledClientsDoNotBlockOthers) {
    // Three clients send half a request and wait; others are served meanwhile.
    std::string half = RequestBytes(kSentence).substr(0, 40);
    // The 40 bytes sent hold the 33-byte header line and 7 bytes of text. The sockets stay open
    // until the end, so the server keeps waiting for the rest while the two normal requests are
    // made.
    int stalled[3];
    for (int& fd : stalled) {
        fd = ConnectLoopback(Port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(send(fd, half.data(), half.size(), MSG_NOSIGNAL), static_cast<ssize_t>(half.size()));
    }
    ExpectServing();
    ExpectServing();
    for (int fd : stalled)
        close(fd);
}

TEST(TtsServerLimits, SlowClientsAreCutOffAndExtraConnectionsTurnedAway) {
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--max-connections", "2", "--request-timeout", "1500"}));
    int a = ConnectLoopback(server.Port());
    int b = ConnectLoopback(server.Port());
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Both places are taken by silent clients: a third is turned away at once.
    bool eof = false;
    std::string third;
    // A connection can succeed in the kernel's queue before the server has accepted it, so the
    // first tries may come before both places count as taken.
    for (int tries = 0; tries < 50 && AnswerCode(third) != TTS_UNKNOWN_ERROR; ++tries) {
        int c = ConnectLoopback(server.Port());
        third = ReadUntilClosed(c, 2000, &eof);
        close(c);
    }
    EXPECT_EQ(third, "ZTTS/1 -12 0\n");
    // The silent clients are closed by the server after the request time-out.
    EXPECT_EQ(ReadUntilClosed(a, 10000, &eof), "");
    // An empty string alone would also result from ReadUntilClosed running out of time; eof shows
    // that the server closed the connection.
    EXPECT_TRUE(eof);
    EXPECT_EQ(ReadUntilClosed(b, 10000, &eof), "");
    EXPECT_TRUE(eof);
    close(a);
    close(b);
    // Then the places are free again.
    std::string answer;
    // A client can see its connection close slightly before the server counts the place as free,
    // hence the retries with a 20 ms pause.
    for (int tries = 0; tries < 50 && AnswerCode(answer) != 0; ++tries) {
        answer = Exchange(server.Port(), RequestBytes("hello"));
        if (AnswerCode(answer) != 0) usleep(20000);
    }
    EXPECT_EQ(AnswerCode(answer), 0);
    EXPECT_TRUE(server.Running());
}

TEST(TtsServerProgram, RefusesBadArgumentsAndABusyPort) {
    const char* program = ZEL_BIN_DIR "/zelstudy-tts";
    // Returns the program's exit status, or -1 when it did not exit normally, which matches none
    // of the expected values.
    auto run = [&](const std::string& args) {
        std::string cmd = std::string(program) + " " + args + " >/dev/null 2>&1";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("--port 70000"), 2);
    EXPECT_EQ(run("--port"), 2);
    EXPECT_EQ(run("--frobnicate"), 2);
    EXPECT_EQ(run("--voices"), 0);
    ServerProcess server;
    ASSERT_TRUE(server.Start());
    // The running server holds the port, so this start fails with 1, apart from the 2 given for
    // bad arguments.
    EXPECT_EQ(run("--port " + std::to_string(server.Port())), 1);
}

// CTTSLib against the real server.
class TtsLibTest : public TtsServerTest {};

TEST_F(TtsLibTest, SpeakFillsTheBufferAndAFailureKeepsTheEarlierAudio) {
    CTTSLib tts;
    ASSERT_TRUE(tts.CreateHidden());
    tts.SetServer("127.0.0.1", Port());
    SpeechBuffer buffer;
    ASSERT_TRUE(tts.Speak("apple", buffer));
    ASSERT_TRUE(buffer.HasData());
    EXPECT_TRUE(buffer.m_bTtsOwned);
    EXPECT_TRUE(ReadWave(buffer.m_pData, static_cast<std::size_t>(buffer.m_nSize)).ok);
    std::string first(reinterpret_cast<char*>(buffer.m_pData), static_cast<std::size_t>(buffer.m_nSize));

    // A second text replaces the audio.
    ASSERT_TRUE(tts.Speak(kSentence, buffer));
    EXPECT_GT(buffer.m_nSize, 2 * static_cast<int>(first.size()));
    ASSERT_TRUE(tts.Speak("apple", buffer));
    // Both the pointer and a copy of the bytes are kept: the pointer shows a replaced block, the
    // copy shows one overwritten in place.
    const unsigned char* kept = buffer.m_pData;
    const std::string keptBytes(reinterpret_cast<char*>(buffer.m_pData),
                                static_cast<std::size_t>(buffer.m_nSize));

    // Failures of every kind leave it as it was.
    const std::pair<std::string, int> failures[] = {{"", TTS_TEXT_ERROR},
                                                    {std::string(5000, 'a'), TTS_TEXT_ERROR}};
    for (const auto& [text, code] : failures) {
        EXPECT_FALSE(tts.Speak(text, buffer));
        EXPECT_EQ(tts.m_nLastError, code);
        EXPECT_EQ(buffer.m_pData, kept);
        EXPECT_EQ(
            std::string(reinterpret_cast<char*>(buffer.m_pData), static_cast<std::size_t>(buffer.m_nSize)),
            keptBytes);
    }
    // Nothing listens on this port, so the failure now comes from connecting and not from the
    // text.
    tts.SetServer("127.0.0.1", UnusedPort());
    EXPECT_FALSE(tts.Speak("apple", buffer));
    EXPECT_EQ(tts.m_nLastError, TTS_CONNECT_ERROR);
    EXPECT_EQ(TtsErrorText(tts.m_nLastError), "Connect Error");
    EXPECT_EQ(buffer.m_pData, kept);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.m_pData), static_cast<std::size_t>(buffer.m_nSize)),
              keptBytes);
}

TEST_F(TtsLibTest, SpeedSettingReachesTheServer) {
    CTTSLib tts;
    // A host name is used here where the other tests pass a numeric address.
    tts.SetServer("localhost", Port());
    SpeechBuffer normal, fast;
    ASSERT_TRUE(tts.Speak(kSentence, normal));
    tts.SetSpeed(200);
    ASSERT_TRUE(tts.Speak(kSentence, fast));
    // Double speed should come close to half the length. The limit of 0.75 allows for some
    // deviation, yet a setting that never arrived would give a ratio near 1 and fail.
    EXPECT_LT(ReadWave(fast.m_pData, fast.m_nSize).Seconds(),
              0.75 * ReadWave(normal.m_pData, normal.m_nSize).Seconds());
}

} // namespace
