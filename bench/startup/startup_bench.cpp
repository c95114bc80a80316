// The player's start-up against a bare Qt Widgets window of the same size, side by side in
// one run: the time from exec to the first painted window, and the resident memory two
// seconds after it appeared (the player on the sample course's VS day, served by its own
// zelstudy-server on a free loopback port). Runs alternate between the two programs, and
// the medians are compared.
// Goals: the player's time at most 2 times the bare window's; its memory at most 3 times
// the bare window's plus the bytes of the lesson it opened.
//
// Without a display the benchmark starts its own Xvfb. ZEL_BENCH_RUNS sets the number of
// runs of each program (default 5).
#include <benchmark/benchmark.h>

#include "support/bench_child.h"
#include "text/first_paint_probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 60000;   // for a window to appear
constexpr int kSettleMs = 2000;     // from the first paint to the memory reading

std::vector<std::string> BaseEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        if (var.rfind("ZELSTUDY_FIRST_PAINT=", 0) == 0) continue;
        env.push_back(var);
    }
    return env;
}

void Stop(Child& child) {
    if (child.pid > 0) {
        ::kill(child.pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(child.pid, nullptr, WNOHANG) == child.pid) {
                child.pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (child.pid > 0) {
            ::kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
        }
    }
    if (child.out >= 0) ::close(child.out);
    child = Child{};
}

// Reads the child's output until a line that starts with prefix; the line, or empty.
std::string ReadLineStarting(const Child& child, const std::string& prefix, int timeoutMs) {
    std::string buffer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{child.out, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char chunk[512];
        const ssize_t n = ::read(child.out, chunk, sizeof chunk);
        if (n <= 0) return {};
        buffer.append(chunk, static_cast<size_t>(n));
        size_t start = 0, nl;
        while ((nl = buffer.find('\n', start)) != std::string::npos) {
            const std::string line = buffer.substr(start, nl - start);
            if (line.rfind(prefix, 0) == 0) return line;
            start = nl + 1;
        }
        buffer.erase(0, start);
    }
    return {};
}

// VmRSS of the process in KiB; -1 when it cannot be read.
long ResidentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

bool PortAnswers(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// What the run needs around the two programs: a display, the study server, a program
// folder for the player with its settings.
class CStage {
  public:
    bool Up(std::string& error) {
        root = fs::path(ZEL_BENCH_WORK_DIR) / ("startup-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(root / "bin", ec);
        fs::create_directories(root / "home", ec);
        env = BaseEnvironment();
        auto set = [this](const std::string& name, const std::string& value) {
            env.erase(std::remove_if(env.begin(), env.end(),
                                     [&](const std::string& v) { return v.rfind(name + "=", 0) == 0; }),
                      env.end());
            env.push_back(name + "=" + value);
        };
        // The learner's files of these runs stay under the stage.
        for (const char* xdg : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) set(xdg, (root / "home").string());
        if (::geteuid() == 0) set("QTWEBENGINE_DISABLE_SANDBOX", "1");
        set("ZELSTUDY_FIRST_PAINT", "1");

        const char* display = std::getenv("DISPLAY");
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if ((!display || !*display) && !(platform && std::strcmp(platform, "offscreen") == 0)) {
            // Xvfb picks a free display and writes its number to the descriptor.
            xvfb = Spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                         BaseEnvironment(), root / "xvfb.log");
            if (xvfb.pid <= 0) {
                error = "no display and Xvfb did not start";
                return false;
            }
            pollfd p{xvfb.out, POLLIN, 0};
            std::string number;
            char c;
            while (poll(&p, 1, 10000) > 0 && ::read(xvfb.out, &c, 1) == 1 && c != '\n') number += c;
            if (number.empty()) {
                error = "Xvfb gave no display number";
                return false;
            }
            set("DISPLAY", ":" + number);
        }

        const int port = FreePort();
        server = Spawn({std::string(ZEL_BIN_DIR) + "/zelstudy-server", "--port", std::to_string(port), "--bind",
                        "127.0.0.1", "--course", ZEL_SAMPLE_COURSE_DIR, "--data", (root / "study-data").string()},
                       BaseEnvironment(), root / "server.log");
        for (int i = 0; i < 100 && !PortAnswers(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (server.pid <= 0 || !PortAnswers(port)) {
            error = "zelstudy-server did not come up (" + (root / "server.log").string() + ")";
            return false;
        }

        // The player runs from a folder of its own so that its settings there name this
        // server; a hard link keeps it the same file as build/bin/zelstudy.
        player = root / "bin" / "zelstudy";
        fs::create_hard_link(fs::path(ZEL_BIN_DIR) / "zelstudy", player, ec);
        if (ec) fs::copy_file(fs::path(ZEL_BIN_DIR) / "zelstudy", player, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = "cannot place the player: " + ec.message();
            return false;
        }
        const std::string host = "127.0.0.1:" + std::to_string(port);
        std::ofstream(root / "bin" / "ZelStudy.ini")
            << "[Settings]\r\nStudyServer=" << host << "\r\nWebHost=" << host << "\r\nDictionaryHost=" << host
            << "\r\nTtsServer=127.0.0.1\r\n";
        lessonBytes = static_cast<double>(
            fs::file_size(fs::path(ZEL_SAMPLE_COURSE_DIR) / "ESL5" / "Vol04" / "20080619" / "VS.zel", ec));
        if (ec) {
            error = "the sample course has no VS lesson for 20080619";
            return false;
        }
        return true;
    }

    void Down() {
        Stop(server);
        Stop(xvfb);
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }

    // One start of the program: milliseconds from exec to its first paint, and its
    // resident memory in MiB two seconds later. False when no window appeared.
    bool Measure(bool isPlayer, double& ms, double& mib) {
        const std::vector<std::string> argv =
            isPlayer ? std::vector<std::string>{player.string(),
                                                "semester=ESL5;volumn=Vol04;date=20080619;id=zelbench01;editable=1;lect=VS"}
                     : std::vector<std::string>{ZEL_BARE_WINDOW};
        const int64_t start = MonotonicMicroseconds();
        Child child = Spawn(argv, env, root / (isPlayer ? "player.log" : "bare.log"));
        const std::string line = ReadLineStarting(child, "first-paint ", kTimeoutMs);
        const int64_t painted = ParseFirstPaintMonotonicUs(line);
        bool ok = painted > start;
        if (ok) {
            ms = static_cast<double>(painted - start) / 1000.0;
            std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
            const long kib = ResidentKiB(child.pid);
            ok = kib > 0;
            mib = static_cast<double>(kib) / 1024.0;
        }
        Stop(child);
        return ok;
    }

    fs::path root;
    fs::path player;
    std::vector<std::string> env;
    Child xvfb, server;
    double lessonBytes = 0;
};

struct Results {
    double playerMs = 0, bareMs = 0, playerMiB = 0, bareMiB = 0, lessonMiB = 0;
    bool valid = false;
} g_results;

void BM_StartUpSideBySide(benchmark::State& state) {
    int runs = 5;
    if (const char* r = std::getenv("ZEL_BENCH_RUNS")) runs = std::max(1, std::atoi(r));
    CStage stage;
    std::string error;
    if (!stage.Up(error)) {
        stage.Down();
        state.SkipWithError(error.c_str());
        for (auto _ : state) {
        }
        return;
    }
    std::vector<double> playerMs, bareMs, playerMiB, bareMiB;
    double ms = 0, mib = 0;
    // One start of each, not counted: the files are in the page cache for both.
    stage.Measure(true, ms, mib);
    stage.Measure(false, ms, mib);
    for (auto _ : state) {
        for (int i = 0; i < runs; ++i) {
            // Alternating, and which one goes first alternates too.
            for (int k = 0; k < 2; ++k) {
                const bool isPlayer = (i + k) % 2 == 0;
                if (!stage.Measure(isPlayer, ms, mib)) {
                    state.SkipWithError(isPlayer ? "the player showed no window" : "the bare window did not appear");
                    stage.Down();
                    return;
                }
                (isPlayer ? playerMs : bareMs).push_back(ms);
                (isPlayer ? playerMiB : bareMiB).push_back(mib);
            }
        }
        state.SetIterationTime(Median(playerMs) / 1000.0);
    }
    stage.Down();
    g_results.playerMs = Median(playerMs);
    g_results.bareMs = Median(bareMs);
    g_results.playerMiB = Median(playerMiB);
    g_results.bareMiB = Median(bareMiB);
    g_results.lessonMiB = stage.lessonBytes / (1024.0 * 1024.0);
    g_results.valid = true;
    state.counters["player_ms"] = g_results.playerMs;
    state.counters["bare_ms"] = g_results.bareMs;
    state.counters["player_MiB"] = g_results.playerMiB;
    state.counters["bare_MiB"] = g_results.bareMiB;
    state.counters["lesson_MiB"] = g_results.lessonMiB;
    state.counters["runs"] = runs;
}

BENCHMARK(BM_StartUpSideBySide)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!g_results.valid || g_results.bareMs <= 0 || g_results.bareMiB <= 0) return 1;
    const Results& r = g_results;
    const double timeRatio = r.playerMs / r.bareMs;
    const double memoryBudget = 3 * r.bareMiB + r.lessonMiB;
    std::printf("exec to first paint (medians): player %.0f ms, bare window %.0f ms\n", r.playerMs, r.bareMs);
    std::printf("time: player / bare window = %.2f (goal: at most 2.00) %s\n", timeRatio,
                timeRatio <= 2.0 ? "MET" : "NOT MET");
    std::printf("resident memory 2 s after the window appeared (medians): player %.1f MiB, bare window %.1f MiB, "
                "lesson %.2f MiB\n",
                r.playerMiB, r.bareMiB, r.lessonMiB);
    std::printf("memory: player / bare window = %.2f; player / (3 x bare window + lesson) = %.2f (goal: at most 1.00) %s\n",
                r.playerMiB / r.bareMiB, r.playerMiB / memoryBudget, r.playerMiB <= memoryBudget ? "MET" : "NOT MET");
    return 0;
}
