/*
 * Runs the zelvoice compare command inside the test process and checks its exit codes, its text
 * output and its JSON output. The suite first makes a model MP3, a take of the same sentence, a
 * take of another sentence and a silent take, and the tests share these files. Exit code 0 goes
 * with a score, 2 with a silent take, and 1 with unreadable input or a wrong command line.
 */
#include "zelvoice.h"

#include "voice_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <spawn.h>
#include <sys/wait.h>

#include <sstream>

using namespace voicetest;
namespace fs = std::filesystem;

extern char** environ;

namespace {

struct ToolRun {
    int code;
    std::string out, err;
};

// Calls the command's entry function with string streams in place of the standard ones, so code,
// output and errors can be checked apart.
ToolRun RunTool(std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = RunZelvoice(args, out, err);
    return {code, out.str(), err.str()};
}

// The score line's number, or -1.
int PrintedScore(const std::string& out) {
    // sscanf matches from the start of the output, so the score has to be the first thing printed.
    int score = -1;
    if (std::sscanf(out.c_str(), "score %d", &score) != 1) return -1;
    return score;
}

// The lame command turns a wave file into an MP3 (as a model of the lesson would be).
bool EncodeMp3(const fs::path& wav, const fs::path& mp3) {
    const char* argv[] = {ZEL_LAME, "--quiet", "-b", "64", wav.c_str(), mp3.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, ZEL_LAME, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ZelvoiceCompare : public ::testing::Test {
protected:
    // Runs once for the suite, not once a test. The order matters for the first two steps, since
    // the MP3 is encoded from the model wave. A failure here is fatal because the tests need these
    // files.
    static void SetUpTestSuite() {
        dir_ = TempFolder("zelvoice");
        ASSERT_TRUE(Speak("I would like a glass of water, please.", "en-us+m3", 160, dir_ / "model.wav"));
        ASSERT_TRUE(EncodeMp3(dir_ / "model.wav", dir_ / "model.mp3"));
        // Voice and speed differ from the model's, so a high score cannot come from identical
        // audio.
        ASSERT_TRUE(Speak("I would like a glass of water, please.", "en-us+f2", 150, dir_ / "same.wav"));
        ASSERT_TRUE(Speak("The bus leaves at seven in the morning.", "en-us+f2", 150, dir_ / "other.wav"));
        // One second of zeros, written in stereo.
        WriteWave(dir_ / "silence.wav", std::vector<float>(22050, 0.0f), 22050, 2);
    }
    static inline fs::path dir_;
};

} // namespace

TEST_F(ZelvoiceCompare, SameTextScoresAboveOtherTextFromAnMp3Model) {
    ToolRun same = RunTool({"compare", (dir_ / "model.mp3").string(), (dir_ / "same.wav").string()});
    ToolRun other = RunTool({"compare", (dir_ / "model.mp3").string(), (dir_ / "other.wav").string()});
    ASSERT_EQ(same.code, 0) << same.out << same.err;
    ASSERT_EQ(other.code, 0) << other.out << other.err;
    // The margin is strict: if the other sentence scores 40, the same sentence needs at least 56.
    EXPECT_GT(PrintedScore(same.out), PrintedScore(other.out) + 15) << same.out << other.out;
    // Durations and spans follow.
    EXPECT_NE(same.out.find("\nmodel "), std::string::npos) << same.out;
    EXPECT_NE(same.out.find("\ntake "), std::string::npos) << same.out;
    EXPECT_NE(other.out.find("\ndiffers "), std::string::npos) << other.out;
}

TEST_F(ZelvoiceCompare, SilenceExitsTwoWithItsMessage) {
    ToolRun r = RunTool({"compare", (dir_ / "model.mp3").string(), (dir_ / "silence.wav").string()});
    EXPECT_EQ(r.code, 2);
    // Only the first line is compared; what is printed after the message is left open.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "녹음된 소리가 너무 작습니다.");
    ToolRun j = RunTool({"compare", (dir_ / "model.mp3").string(), (dir_ / "silence.wav").string(), "--json"});
    EXPECT_EQ(j.code, 2);
    auto parsed = nlohmann::json::parse(j.out);
    EXPECT_EQ(parsed["status"], "silent-take");
    // A silent take has no score at all, which a reader of the JSON can tell from a score of 0.
    EXPECT_FALSE(parsed.contains("score"));
}

TEST_F(ZelvoiceCompare, JsonParsesAndCarriesThePrintedScoreWithTracksAndPath) {
    std::vector<std::string> args = {"compare", (dir_ / "model.mp3").string(), (dir_ / "other.wav").string()};
    ToolRun text = RunTool(args);
    args.push_back("--json");
    ToolRun json = RunTool(args);
    ASSERT_EQ(json.code, 0) << json.err;
    auto j = nlohmann::json::parse(json.out);
    // The two outputs come from separate runs, so this also needs the comparison to give the same
    // result twice.
    EXPECT_EQ(j["score"].get<int>(), PrintedScore(text.out));
    EXPECT_EQ(j["status"], "ok");
    const auto& path = j["path"];
    // Fatal, because the loop would check nothing on a very short path and back() needs an entry.
    ASSERT_GT(path.size(), 10u);
    // The path is monotone and the pitch tracks have one value a frame.
    for (size_t k = 1; k < path.size(); ++k) {
        EXPECT_GE(path[k][0].get<int>(), path[k - 1][0].get<int>());
        EXPECT_GE(path[k][1].get<int>(), path[k - 1][1].get<int>());
    }
    // A duration of 2000 ms with a hop of 10 ms gives 200 frames; the next line accepts 199 to
    // 201.
    size_t frames = size_t(std::lround(j["model"]["duration_ms"].get<double>() / j["hop_ms"].get<double>()));
    EXPECT_NEAR(double(j["model"]["pitch_hz"].size()), double(frames), 1.0);
    // On a path that never steps back the last pair is the largest, so checking it bounds the
    // whole path.
    EXPECT_LT(path.back()[0].get<size_t>(), j["model"]["pitch_hz"].size());
    EXPECT_LT(path.back()[1].get<size_t>(), j["take"]["pitch_hz"].size());
}

TEST_F(ZelvoiceCompare, UnreadableInputAndAWrongCommandLineExitOne) {
    fs::path bad = dir_ / "bad.mp3";
    WriteWave(bad, {}, 8000); // a wave header without samples, under an MP3 name
    ToolRun r = RunTool({"compare", (dir_ / "model.mp3").string(), bad.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("소리 파일을 읽지 못했습니다."), std::string::npos);
    // Three wrong command lines follow: a file missing, an unknown command, and no arguments.
    EXPECT_EQ(RunTool({"compare", (dir_ / "model.mp3").string()}).code, 1);
    EXPECT_EQ(RunTool({"score", "a", "b"}).code, 1);
    EXPECT_EQ(RunTool({}).code, 1);
}
