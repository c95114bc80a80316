// Round trip of one sentence through zelstudy-tts (what the player waits for when a page
// speaks) against `espeak-ng -w` of the same sentence with the same voice, measured in the
// same run. Prints the ratio at the end; the goal is at most 1.2.
//
//   build/bin/tts_bench [--benchmark_repetitions=5 ...]
#include "audio/tts_client.h"
#include "tts_engine.h"
#include "tts_test_support.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

extern char** environ;

namespace {

const std::string kSentence = "Could you tell me the way to the nearest subway station, please?";

// Set by main before any benchmark runs and reset after the last one, so BM_ServerRoundTrip uses
// it without a check.
std::unique_ptr<ttstest::ServerProcess> g_server;

void BM_ServerRoundTrip(benchmark::State& state) {
    std::int64_t bytes = 0;
    for (auto _ : state) {
        int handle = -1, len = 0, err = 0;
        unsigned char* block = TTSRequestBufferEx(&handle, "127.0.0.1", g_server->Port(), kSentence.data(),
                                                  static_cast<int>(kSentence.size()), &len, 100, 11, 0, 100, 100, 100,
                                                  1, 1, 1, &err, nullptr);
        // A null block means the request failed and err holds the reason; otherwise the block is
        // ours until TTSBufferFree, which is part of the timed loop.
        if (!block) {
            state.SkipWithError(("request failed with " + std::to_string(err)).c_str());
            break;
        }
        bytes += len;
        TTSBufferFree(block);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ServerRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same synthesis inside this process: what the server adds on top of espeak-ng.
void BM_EngineInProcess(benchmark::State& state) {
    // Statics, so repeated calls of this function share one initialised engine, and its start-up
    // stays outside the timed loop. The error text is kept too, for later calls that find ready
    // false.
    static tts::CTtsEngine engine;
    static std::string error;
    static bool ready = engine.Init(error);
    if (!ready) {
        state.SkipWithError(error.c_str());
        return;
    }
    tts::Request req;
    req.textLength = kSentence.size();
    std::string wave;
    for (auto _ : state) {
        wave.clear();
        if (engine.Synthesize(req, kSentence, wave) != tts::kOk) {
            state.SkipWithError("synthesis failed");
            break;
        }
    }
}
BENCHMARK(BM_EngineInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EspeakNgToFile(benchmark::State& state) {
    std::string out = "/tmp/tts_bench_" + std::to_string(getpid()) + ".wav";
    std::string program = ESPEAK_NG_PROGRAM;
    // argv points into these strings, so args must stay alive and unchanged while the loop runs.
    std::vector<std::string> args = {program, "-v", "en-us", "-w", out, kSentence};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        // posix_spawn does not search PATH, so ESPEAK_NG_PROGRAM has to be a path to the program.
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("espeak-ng could not start");
            break;
        }
        int status = 0;
        // Waiting here makes an iteration cover the whole life of the process, from start to
        // finished file, and reaps the child.
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("espeak-ng failed");
            break;
        }
    }
    unlink(out.c_str());
}
BENCHMARK(BM_EspeakNgToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's mean real time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the library also reports aggregates such as mean and median; only plain
        // iteration runs are kept, so these do not enter the average again. The key is the bare
        // function name, without the suffix that UseRealTime adds to the printed name. Times come
        // in each benchmark's own unit, so the two being compared must both use milliseconds.
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration && r.iterations > 0)
                m_times[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    double Mean(const std::string& name) const {
        auto it = m_times.find(name);
        // 0 stands for no successful run, for example when a filter left the benchmark out; main
        // tests for it before dividing.
        if (it == m_times.end() || it->second.empty()) return 0;
        double sum = 0;
        for (double t : it->second) sum += t;
        return sum / it->second.size();
    }

private:
    std::map<std::string, std::vector<double>> m_times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_server = std::make_unique<ttstest::ServerProcess>();
    if (!g_server->Start({}, true)) {
        std::fprintf(stderr, "zelstudy-tts did not start\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Ends the server as soon as the measuring is over, rather than leaving it to the destruction
    // of globals at exit.
    g_server.reset();
    double server = reporter.Mean("BM_ServerRoundTrip");
    double cli = reporter.Mean("BM_EspeakNgToFile");
    // Needs both means: 11 ms against 10 ms prints 1.100 and MET. A MISSED goal is only printed;
    // the exit code stays 0.
    if (server > 0 && cli > 0)
        std::printf("round trip / espeak-ng -w = %.3f (goal: at most 1.2) %s\n", server / cli,
                    server / cli <= 1.2 ? "MET" : "MISSED");
    benchmark::Shutdown();
    return 0;
}
