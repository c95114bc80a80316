// The player's start-up against a bare Qt Widgets window of the same size, side by side in
// one run: the time from exec to the first painted window, and the resident memory two
// seconds after it appeared (the player on the sample course's VS day, served by its own
// zelstudy-server on a free loopback port). Runs alternate between the programs, and the
// medians are compared.
// Goals: the player's time at most 2 times the bare window's; its memory at most 3 times
// the bare window's plus the bytes of the lesson it opened; on a screen scaled by 2
// (QT_SCALE_FACTOR=2, the artwork drawn with twice the detail) its time to the first paint
// at most 1.3 times its time at scale 1. The bare window also runs at scale 2: what the
// larger window costs Qt itself (four times the pixels to allocate, paint and send to the
// X server) is printed beside the player's figure.
// With ZEL_BENCH_REFERENCE_PLAYER naming another build's zelstudy (an earlier commit), that
// player runs in the same rounds, and its ratio to the bare window is the yardstick for
// this one's: at most 10 % more. It also runs at scale 2, for the before and after there.
//
// Without a display the benchmark starts its own Xvfb (large enough for the scaled window).
// ZEL_BENCH_RUNS sets the number of runs of each program (default 5).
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
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 60000;   // for a window to appear
constexpr int kSettleMs = 2000;     // from the first paint to the memory reading

enum class Program { Bare, Player, PlayerScale2, Reference, BareScale2, ReferenceScale2 };

const char* Name(Program p) {
    switch (p) {
    case Program::Bare: return "bare";
    case Program::Player: return "player";
    case Program::PlayerScale2: return "player-scale2";
    case Program::Reference: return "reference";
    case Program::BareScale2: return "bare-scale2";
    case Program::ReferenceScale2: return "reference-scale2";
    }
    return "";
}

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
            xvfb = Spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "2560x1600x24", "-nolisten", "tcp"},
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
        if (const char* ref = std::getenv("ZEL_BENCH_REFERENCE_PLAYER"); ref && *ref) {
            // Beside the player, so that it reads the same settings.
            reference = root / "bin" / "zelstudy-reference";
            fs::copy_file(ref, reference, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                error = std::string("cannot place the reference player ") + ref + ": " + ec.message();
                return false;
            }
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

    // One start of a program: milliseconds from exec to its first paint, and its
    // resident memory in MiB two seconds later. False when no window appeared.
    bool Measure(Program program, double& ms, double& mib) {
        const std::string session = "semester=ESL5;volumn=Vol04;date=20080619;id=zelbench01;editable=1;lect=VS";
        std::vector<std::string> argv{ZEL_BARE_WINDOW};
        std::vector<std::string> programEnv = env;
        if (program == Program::Player || program == Program::PlayerScale2) argv = {player.string(), session};
        if (program == Program::Reference || program == Program::ReferenceScale2) argv = {reference.string(), session};
        if (program == Program::PlayerScale2 || program == Program::BareScale2 || program == Program::ReferenceScale2)
            programEnv.push_back("QT_SCALE_FACTOR=2");
        const int64_t start = MonotonicMicroseconds();
        Child child = Spawn(argv, programEnv, root / (std::string(Name(program)) + ".log"));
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
    fs::path reference;  // empty: no reference player this run
    std::vector<std::string> env;
    Child xvfb, server;
    double lessonBytes = 0;
};

struct Results {
    double playerMs = 0, bareMs = 0, playerMiB = 0, bareMiB = 0, lessonMiB = 0;
    double scale2Ms = 0, scale2MiB = 0, bareScale2Ms = 0;
    double referenceMs = 0, referenceMiB = 0, referenceScale2Ms = 0;  // 0: no reference player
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
    std::vector<Program> programs{Program::Player, Program::Bare, Program::PlayerScale2, Program::BareScale2};
    if (!stage.reference.empty()) {
        programs.push_back(Program::Reference);
        programs.push_back(Program::ReferenceScale2);
    }
    std::vector<std::vector<double>> times(6), memory(6);
    double ms = 0, mib = 0;
    // One start of each, not counted: the files are in the page cache for all.
    for (const Program p : programs) stage.Measure(p, ms, mib);
    for (auto _ : state) {
        // Every program once a round, in an order shuffled round by round (the same for
        // every run of the benchmark). A start finds the memory the one before it freed, and
        // on a virtual machine whose host takes back memory left unused, memory never
        // used before costs far more to fault in: in a fixed order each program would
        // always follow the same one and carry its share of that.
        std::mt19937 shuffle(20081);
        std::vector<Program> order = programs;
        for (int i = 0; i < runs; ++i) {
            std::shuffle(order.begin(), order.end(), shuffle);
            for (const Program p : order) {
                if (!stage.Measure(p, ms, mib)) {
                    const std::string what = std::string(Name(p)) + " showed no window";
                    state.SkipWithError(what.c_str());
                    stage.Down();
                    return;
                }
                times[static_cast<size_t>(p)].push_back(ms);
                memory[static_cast<size_t>(p)].push_back(mib);
            }
        }
        state.SetIterationTime(Median(times[static_cast<size_t>(Program::Player)]) / 1000.0);
    }
    stage.Down();
    auto medianTime = [&](Program p) { return Median(times[static_cast<size_t>(p)]); };
    auto medianMemory = [&](Program p) { return Median(memory[static_cast<size_t>(p)]); };
    g_results.playerMs = medianTime(Program::Player);
    g_results.bareMs = medianTime(Program::Bare);
    g_results.playerMiB = medianMemory(Program::Player);
    g_results.bareMiB = medianMemory(Program::Bare);
    g_results.scale2Ms = medianTime(Program::PlayerScale2);
    g_results.scale2MiB = medianMemory(Program::PlayerScale2);
    g_results.bareScale2Ms = medianTime(Program::BareScale2);
    g_results.referenceMs = medianTime(Program::Reference);
    g_results.referenceMiB = medianMemory(Program::Reference);
    g_results.referenceScale2Ms = medianTime(Program::ReferenceScale2);
    g_results.lessonMiB = stage.lessonBytes / (1024.0 * 1024.0);
    g_results.valid = true;
    state.counters["player_ms"] = g_results.playerMs;
    state.counters["bare_ms"] = g_results.bareMs;
    state.counters["player_MiB"] = g_results.playerMiB;
    state.counters["bare_MiB"] = g_results.bareMiB;
    state.counters["lesson_MiB"] = g_results.lessonMiB;
    state.counters["scale2_ms"] = g_results.scale2Ms;
    state.counters["bare_scale2_ms"] = g_results.bareScale2Ms;
    if (g_results.referenceMs > 0) state.counters["reference_ms"] = g_results.referenceMs;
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
    const double scale2Ratio = r.scale2Ms / r.playerMs;
    std::printf("scale 2 (QT_SCALE_FACTOR=2): first paint %.0f ms, %.1f MiB; scale 2 / scale 1 = %.2f (goal: at most 1.30) %s\n",
                r.scale2Ms, r.scale2MiB, scale2Ratio, scale2Ratio <= 1.3 ? "MET" : "NOT MET");
    std::printf("bare window at scale 2: %.0f ms; its scale 2 / scale 1 = %.2f (what Qt itself pays for the larger "
                "window)\n",
                r.bareScale2Ms, r.bareScale2Ms / r.bareMs);
    if (r.referenceMs > 0) {
        const double before = r.referenceMs / r.bareMs;
        const double growth = timeRatio / before;
        std::printf("reference player: %.0f ms, %.1f MiB; its ratio to the bare window %.2f; this player's ratio / "
                    "the reference's = %.2f (goal: at most 1.10) %s\n",
                    r.referenceMs, r.referenceMiB, before, growth, growth <= 1.1 ? "MET" : "NOT MET");
        std::printf("reference player at scale 2: %.0f ms; its scale 2 / scale 1 = %.2f\n", r.referenceScale2Ms,
                    r.referenceScale2Ms / r.referenceMs);
    }
    return 0;
}
