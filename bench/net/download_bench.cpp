// Downloads a 64 MiB body from a loopback server with DownloadToFile and with the curl
// command line tool (`curl -s -o`), in the same run, and prints the ratio of their times.
// Goal: DownloadToFile takes at most 1.2 times curl's time.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "loopback_server.h"
#include "net/http_client.h"

// Both benchmarks fetch the same URL from one in-process server, each into its own temporary file,
// so the transfer code and curl's process start are what differ. The reporter collects each run's
// time by benchmark name while the table prints. After the runs, main looks both names up and
// divides one time by the other, or lists what was collected if either is missing.
extern char** environ;

namespace {

constexpr size_t kBody = 64u << 20;

CLoopbackServer& Server() {
    // The whole response is built once, so a request costs only the sending. Byte i is the low 8
    // bits of the shifted product: i = 1 gives 324027, stored as 187.
    static const std::string answer = [] {
        std::string body(kBody, '\0');
        for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 2654435761u) >> 13);
        return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nContent-Type: application/octet-stream\r\n\r\n" + body;
    }();
    // The handler uses answer without capturing it because it is static; declared first, it is
    // also destroyed after the server.
    static CLoopbackServer server(
        [](CLoopbackServer&, int fd, const std::string&) { CLoopbackServer::SendAll(fd, answer); });
    return server;
}

std::string Url() { return "http://" + Server().Base() + "/big.zel"; }

std::filesystem::path OutFile(const char* name) {
    return std::filesystem::temp_directory_path() / (std::string("zel_bench_") + name + std::to_string(::getpid()));
}

void BM_DownloadToFile(benchmark::State& state) {
    const auto out = OutFile("ours");
    const std::string url = Url();
    for (auto _ : state) {
        if (!DownloadToFile(url, out)) state.SkipWithError("DownloadToFile failed");
    }
    // Checks only what the last iteration left on disk, outside the timed loop.
    if (std::filesystem::file_size(out) != kBody) state.SkipWithError("wrong size");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBody));
    std::filesystem::remove(out);
}

void BM_CurlTool(benchmark::State& state) {
    const auto out = OutFile("curl");
    std::string url = Url(), path = out.string();
    std::string a0 = "curl", a1 = "-s", a2 = "-o";
    // These pointers refer to the strings' own buffers, so the strings must stay alive and
    // unchanged through the loop.
    char* argv[] = {a0.data(), a1.data(), a2.data(), path.data(), url.data(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // Waiting inside the loop makes an iteration last until curl exits.
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("curl failed");
    }
    if (std::filesystem::file_size(out) != kBody) state.SkipWithError("wrong size");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBody));
    std::filesystem::remove(out);
}

BENCHMARK(BM_DownloadToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// Curl works in a child process, so this process's CPU time would miss it; wall time counts it.
BENCHMARK(BM_CurlTool)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Prints the usual table and remembers each benchmark's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Builds the body and starts the server before any timing.
    Server();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The suffixes come from MinTime(2.0) and UseRealTime() in the registrations; change them
    // together, or the lookup finds nothing and no ratio is printed.
    auto ours = reporter.times.find("BM_DownloadToFile/min_time:2.000/real_time");
    auto curl = reporter.times.find("BM_CurlTool/min_time:2.000/real_time");
    if (ours != reporter.times.end() && curl != reporter.times.end() && curl->second > 0) {
        double ratio = ours->second / curl->second;
        std::printf("DownloadToFile / curl -o = %.2f (goal: at most 1.20) %s\n", ratio,
                    ratio <= 1.2 ? "MET" : "NOT MET");
    } else {
        for (auto& [name, t] : reporter.times) std::printf("%s: %.1f\n", name.c_str(), t);
    }
    return 0;
}
