// Proportional memory (PSS, /proc/<pid>/smaps_rollup) of the player and every web-engine
// helper process it started, while it shows the study site's pages as a learner opens
// them, side by side with a bare QWebEngineView program (webmem_bare) that loads the same
// pages in turn. Both run on an Xvfb of the benchmark's own against a zelstudy-server on a
// free loopback port serving the sample course; the dictionary is served under another
// host name ("localhost") than the study site ("127.0.0.1"), as it is a site of its own.
//
// The player is driven by real clicks (xdotool): the RC page, the SS lecture, the
// dictionary (closed again with its close box before the next page), in turn. The totals are read
// after the first three pages and again after 51 more switches (a multiple of three: the
// same page, the dictionary over the SS lecture, shows at both readings).
// Goals: the player's total at most 1.3 times the bare program's after the first three
// pages; the player's total after the 50 switches within 5 % of where it was.
//
// ZEL_BENCH_SWITCHES sets the number of further switches (default 50). Runs as root need
// QTWEBENGINE_DISABLE_SANDBOX=1 (set for the children here when running as root).
#include <benchmark/benchmark.h>

#include "support/bench_child.h"

#include <X11/Xlib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 90000;   // liveness bound for a window or a page fetch
constexpr int kSettleMs = 1500;  // after a page was fetched, for it to load and paint
constexpr int kQuietMs = 3000;   // before a memory reading

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Runs a short command to its end; its standard output.
std::string RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    Child c = Spawn(argv, env, "/dev/null");
    if (c.pid <= 0) return {};
    std::string out;
    char chunk[512];
    ssize_t n;
    while ((n = ::read(c.out, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<size_t>(n));
    ::close(c.out);
    waitpid(c.pid, nullptr, 0);
    return out;
}

// The process and all its descendants (the web engine's zygotes, renderers, utilities).
std::vector<pid_t> ProcessTree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
            if (pid <= 0) continue;
            std::ifstream in("/proc/" + std::string(e->d_name) + "/stat");
            std::string stat;
            std::getline(in, stat);
            const size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(stat.substr(close + 2));
            char state;
            pid_t ppid = 0;
            rest >> state >> ppid;
            children.emplace(ppid, pid);
        }
        closedir(d);
    }
    std::vector<pid_t> tree{root};
    for (size_t i = 0; i < tree.size(); ++i) {
        auto range = children.equal_range(tree[i]);
        for (auto it = range.first; it != range.second; ++it) tree.push_back(it->second);
    }
    return tree;
}

struct Memory {
    double pssMiB = 0;      // proportional set size
    double privateMiB = 0;  // pages mapped by this process alone (clean and dirty)
    double anonMiB = 0;     // their own heaps and stacks
    double uniqueMiB = -1;  // the physical pages they map, each counted once (-1: unknown)
    int processes = 0;
    std::string detail;     // one line per process
};

// The process's --type (a web-engine helper) or "main"; a zygote's children are the
// renderers it forked (they keep its command line).
std::string ProcessKind(pid_t pid, const std::string& parentKind) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t t = cmd.find("--type=");
    if (t == std::string::npos) return "main";
    const std::string kind = cmd.substr(t + 7, cmd.find('\0', t) - t - 7);
    return kind == "zygote" && parentKind == "zygote" ? "renderer" : kind;
}

// The physical pages the processes map, each page counted once however many of them map
// it: what the processes occupy together, which (unlike PSS) other programs mapping the same
// libraries do not change. Frame numbers need root (CAP_SYS_ADMIN); -1 without them.
double UniqueMiB(const std::vector<pid_t>& pids) {
    std::unordered_set<uint64_t> frames;
    bool seen = false;
    for (pid_t pid : pids) {
        const std::string dir = "/proc/" + std::to_string(pid);
        const int pagemap = ::open((dir + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
        if (pagemap < 0) continue;
        std::ifstream smaps(dir + "/smaps");
        std::string line;
        uint64_t start = 0, end = 0;
        std::vector<uint64_t> entries(1 << 14);
        while (std::getline(smaps, line)) {
            if (std::sscanf(line.c_str(), "%" SCNx64 "-%" SCNx64 " ", &start, &end) == 2 &&
                line.find(':') > line.find(' '))
                continue;  // a mapping's first line; its Rss follows
            if (line.rfind("Rss:", 0) != 0 || std::strtol(line.c_str() + 4, nullptr, 10) == 0) continue;
            // Resident pages in [start, end): their page-map entries.
            for (uint64_t page = start / 4096; page < end / 4096;) {
                const size_t count = static_cast<size_t>(std::min<uint64_t>(entries.size(), end / 4096 - page));
                const ssize_t n = ::pread(pagemap, entries.data(), count * 8, static_cast<off_t>(page * 8));
                if (n <= 0) break;
                for (ssize_t i = 0; i < n / 8; ++i) {
                    const uint64_t e = entries[static_cast<size_t>(i)];
                    const uint64_t pfn = e & ((uint64_t(1) << 55) - 1);
                    if ((e >> 63) & 1) {
                        if (pfn) frames.insert(pfn), seen = true;
                    }
                }
                page += static_cast<uint64_t>(n / 8);
            }
        }
        ::close(pagemap);
    }
    return seen ? static_cast<double>(frames.size()) * 4096 / (1024.0 * 1024.0) : -1;
}

Memory TreeMemory(pid_t root) {
    Memory m;
    const std::vector<pid_t> tree = ProcessTree(root);
    m.uniqueMiB = UniqueMiB(tree);
    std::map<pid_t, std::string> kinds;
    for (pid_t pid : tree) {
        std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        std::getline(st, stat);
        pid_t ppid = 0;
        if (const size_t close = stat.rfind(')'); close != std::string::npos)
            ppid = static_cast<pid_t>(std::atoi(stat.c_str() + close + 4));
        const std::string kind = kinds[pid] = ProcessKind(pid, kinds.count(ppid) ? kinds[ppid] : std::string());
        std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string line;
        double pss = 0, priv = 0, anon = 0;
        bool any = false;
        while (std::getline(in, line)) {
            const long kib = std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
            if (line.rfind("Pss:", 0) == 0) {
                pss = kib / 1024.0;
                any = true;
            } else if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0) {
                priv += kib / 1024.0;
            } else if (line.rfind("Anonymous:", 0) == 0) {
                anon = kib / 1024.0;
            }
        }
        if (!any) continue;
        m.pssMiB += pss;
        m.privateMiB += priv;
        m.anonMiB += anon;
        ++m.processes;
        char buf[160];
        std::snprintf(buf, sizeof buf, "    %-8d %-10s PSS %7.1f MiB  private %7.1f MiB  anonymous %7.1f MiB\n",
                      pid, kind.c_str(), pss, priv, anon);
        m.detail += buf;
    }
    return m;
}

void Stop(Child& child) {
    if (child.in >= 0) ::close(child.in);
    if (child.pid > 0) {
        const std::vector<pid_t> tree = ProcessTree(child.pid);
        ::kill(child.pid, SIGTERM);
        for (int i = 0; i < 250 && child.pid > 0; ++i) {
            if (waitpid(child.pid, nullptr, WNOHANG) == child.pid) child.pid = -1;
            else Sleep(20);
        }
        if (child.pid > 0) {
            ::kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
        }
        // Helpers left behind by a hard end.
        Sleep(500);
        for (size_t i = 1; i < tree.size(); ++i) ::kill(tree[i], SIGKILL);
    }
    if (child.out >= 0) ::close(child.out);
    child = Child{};
}

bool ReadLineStarting(const Child& child, const std::string& prefix, int timeoutMs) {
    std::string buffer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{child.out, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        if (::read(child.out, &c, 1) != 1) return false;
        if (c != '\n') {
            buffer += c;
            continue;
        }
        if (buffer.rfind(prefix, 0) == 0) return true;
        buffer.clear();
    }
    return false;
}

// What the close box in the window's title bar does: asks the window's owner to close it
// (WM_DELETE_WINDOW). There is no window manager on the benchmark's display to do it.
bool AskToClose(const std::string& display, unsigned long window) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x, window, False, NoEventMask, &e) != 0;
    XCloseDisplay(x);
    return sent;
}

// How often the server's log names a path (case-insensitive).
int Fetches(const fs::path& log, const std::string& path) {
    std::ifstream in(log);
    std::string line, low = path;
    std::transform(low.begin(), low.end(), low.begin(), ::tolower);
    int n = 0;
    while (std::getline(in, line)) {
        std::transform(line.begin(), line.end(), line.begin(), ::tolower);
        if (line.find(low) != std::string::npos) ++n;
    }
    return n;
}

// The three pages: a module button of the main window (its top-left corner in window
// coordinates) and the path the page is fetched from.
struct Page {
    const char* name;
    int x, y;
    const char* path;
};
const Page kPages[3] = {{"RC", 15, 178, "/Rc_onlineStudy.asp"},
                        {"SS lecture", 15, 106, "/SS_Lect_OnlineStudy.asp"},
                        {"dictionary", 20, 585, "/small_index.nhn"}};

// The three pages in turn (show(k) shows page k % 3), a reading, `switches` more, a
// second reading.
bool Walk(int switches, const std::function<bool(int)>& show, pid_t pid, Memory& first, Memory& last) {
    for (int k = 0; k < 3; ++k)
        if (!show(k)) return false;
    Sleep(kQuietMs);
    first = TreeMemory(pid);
    for (int k = 3; k < 3 + switches; ++k)
        if (!show(k)) return false;
    Sleep(kQuietMs);
    last = TreeMemory(pid);
    return true;
}

class CStage {
  public:
    bool Up(std::string& error) {
        root = fs::path(ZEL_BENCH_WORK_DIR) / ("webmem-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(root / "bin", ec);
        fs::create_directories(root / "home", ec);
        for (char** e = environ; *e; ++e) env.push_back(*e);
        for (const char* xdg : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) Set(xdg, (root / "home").string());
        if (::geteuid() == 0) Set("QTWEBENGINE_DISABLE_SANDBOX", "1");
        Set("SDL_AUDIODRIVER", "dummy");
        Unset("QT_QPA_PLATFORM");
        Unset("QTWEBENGINE_CHROMIUM_FLAGS");

        xvfb = Spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, env,
                     root / "xvfb.log");
        pollfd p{xvfb.out, POLLIN, 0};
        std::string number;
        char c;
        while (xvfb.pid > 0 && poll(&p, 1, 10000) > 0 && ::read(xvfb.out, &c, 1) == 1 && c != '\n') number += c;
        if (number.empty()) {
            error = "Xvfb did not start";
            return false;
        }
        display = ":" + number;
        Set("DISPLAY", display);

        port = FreePort();
        serverLog = root / "server.log";
        // The server logs each request to its standard output.
        server = Spawn({std::string(ZEL_BIN_DIR) + "/zelstudy-server", "--port", std::to_string(port), "--bind",
                        "127.0.0.1", "--course", ZEL_SAMPLE_COURSE_DIR, "--data", (root / "study-data").string()},
                       env, serverLog);
        serverLogReader = std::thread([this] {
            std::ofstream out(serverLog, std::ios::app);
            char chunk[4096];
            ssize_t n;
            while ((n = ::read(server.out, chunk, sizeof chunk)) > 0) {
                out.write(chunk, n);
                out.flush();
            }
        });
        for (int i = 0; i < 100 && Fetches(serverLog, "listening") == 0; ++i) Sleep(100);
        if (Fetches(serverLog, "listening") == 0) {
            error = "zelstudy-server did not come up (" + serverLog.string() + ")";
            return false;
        }

        // The player in a folder of its own (its settings beside it), the web module too.
        for (const char* f : {"zelstudy", "libzelstudy_web.so"}) {
            fs::create_hard_link(fs::path(ZEL_BIN_DIR) / f, root / "bin" / f, ec);
            if (ec) fs::copy_file(fs::path(ZEL_BIN_DIR) / f, root / "bin" / f, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                error = std::string("cannot place ") + f + ": " + ec.message();
                return false;
            }
        }
        const std::string site = "127.0.0.1:" + std::to_string(port);
        const std::string dictionary = "localhost:" + std::to_string(port);
        std::ofstream(root / "bin" / "ZelStudy.ini") << "[Settings]\r\nStudyServer=" << site << "\r\nWebHost=" << site
                                                     << "\r\nDictionaryHost=" << dictionary
                                                     << "\r\nTtsServer=127.0.0.1\r\n";
        // The same addresses the player builds, for the bare program.
        std::ifstream day(fs::path(ZEL_SAMPLE_COURSE_DIR) / "ESL5" / "Vol04" / "20080619" / "day.json");
        const std::string json((std::istreambuf_iterator<char>(day)), std::istreambuf_iterator<char>());
        std::smatch m;
        if (!std::regex_search(json, m, std::regex("\"sIdx\"\\s*:\\s*([0-9]+)"))) {
            error = "the sample course's day has no sIdx";
            return false;
        }
        urls = {"http://" + site + "/onlinestudy_v2_proc/Rc_onlineStudy.asp?semester=ESL5&id=memory01&date=20080619",
                "http://" + site + "/OnlineStudy_V2_Proc/SS_Lect_OnlineStudy.asp?sIdx=" + m[1].str() + "&semester=ESL5",
                "http://" + dictionary + "/small_index.nhn"};
        return true;
    }

    void Down() {
        Stop(server);
        if (serverLogReader.joinable()) serverLogReader.join();
        Stop(xvfb);
        std::error_code ec;
        if (!root.empty() && !std::getenv("ZEL_BENCH_KEEP")) fs::remove_all(root, ec);
    }

    std::string Xdo(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"/usr/bin/xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCommand(argv, env);
    }

    // The first visible window whose name matches; empty when there is none.
    std::string FindWindow(const std::string& name) {
        std::istringstream ids(Xdo({"search", "--onlyvisible", "--name", name}));
        std::string id;
        ids >> id;
        return id;
    }

    // The player: the three pages, then `switches` more; the readings after each stage.
    bool RunPlayer(int switches, Memory& first, Memory& last, std::string& error) {
        Child player = Spawn({(root / "bin" / "zelstudy").string(),
                              "semester=ESL5;volumn=Vol04;date=20080619;id=memory01;editable=1;lect=VS"},
                             env, root / "player.log");
        std::string window;
        for (int i = 0; i < kWaitMs / 200 && window.empty(); ++i) {
            window = FindWindow("Vocabulary & Speaking");
            if (window.empty()) Sleep(200);
        }
        if (window.empty()) {
            error = "the player showed no window (" + (root / "player.log").string() + ")";
            Stop(player);
            return false;
        }
        Sleep(1000);
        std::istringstream geometry(Xdo({"getwindowgeometry", "--shell", window}));
        int x = 0, y = 0;
        for (std::string line; std::getline(geometry, line);) {
            if (line.rfind("X=", 0) == 0) x = std::atoi(line.c_str() + 2);
            if (line.rfind("Y=", 0) == 0) y = std::atoi(line.c_str() + 2);
        }
        bool dictionaryOpen = false;
        auto show = [&](int k) {
            const Page& page = kPages[k % 3];
            if (dictionaryOpen) {
                // Its close box.
                const std::string dict = FindWindow("^사전$");
                if (!dict.empty()) {
                    AskToClose(display, std::strtoul(dict.c_str(), nullptr, 10));
                    for (int i = 0; i < 50 && !FindWindow("^사전$").empty(); ++i) Sleep(100);
                    if (!FindWindow("^사전$").empty()) {
                        error = "the dictionary did not close";
                        return false;
                    }
                }
                dictionaryOpen = false;
            }
            const int before = Fetches(serverLog, page.path);
            Xdo({"mousemove", std::to_string(x + page.x + 12), std::to_string(y + page.y + 10), "click", "1"});
            for (int i = 0; i < kWaitMs / 100 && Fetches(serverLog, page.path) == before; ++i) Sleep(100);
            if (Fetches(serverLog, page.path) == before) {
                error = std::string("no page was fetched after the click on ") + page.name;
                return false;
            }
            dictionaryOpen = k % 3 == 2;
            Sleep(kSettleMs);
            return true;
        };
        const bool ok = Walk(switches, show, player.pid, first, last);
        Stop(player);
        return ok;
    }

    // The bare program: the same addresses in one view.
    bool RunBare(int switches, Memory& first, Memory& last, std::string& error) {
        Child bare = Spawn({ZEL_WEBMEM_BARE}, env, root / "bare.log", true);
        auto show = [&](int k) {
            const std::string line = urls[k % 3] + "\n";
            if (::write(bare.in, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
                !ReadLineStarting(bare, "loaded", kWaitMs)) {
                error = "the bare program did not load " + urls[k % 3];
                return false;
            }
            Sleep(kSettleMs);
            return true;
        };
        const bool ok = Walk(switches, show, bare.pid, first, last);
        Stop(bare);
        return ok;
    }

    fs::path root, serverLog;
    std::vector<std::string> env, urls;
    std::string display;
    Child xvfb, server;
    std::thread serverLogReader;
    int port = 0;

  private:
    void Unset(const std::string& name) {
        env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& v) { return v.rfind(name + "=", 0) == 0; }),
                  env.end());
    }
    void Set(const std::string& name, const std::string& value) {
        Unset(name);
        env.push_back(name + "=" + value);
    }
};

struct Results {
    Memory playerFirst, playerLast, bareFirst, bareLast;
    int switches = 0;
    bool valid = false;
} g_results;

void BM_WebPagesMemory(benchmark::State& state) {
    int switches = 51;
    if (const char* s = std::getenv("ZEL_BENCH_SWITCHES")) switches = std::max(0, std::atoi(s));
    CStage stage;
    std::string error;
    bool ok = stage.Up(error);
    Results r;
    r.switches = switches;
    for (auto _ : state) {
        // One after the other: pages of shared libraries mapped by both would otherwise
        // be split between them.
        ok = ok && stage.RunPlayer(switches, r.playerFirst, r.playerLast, error) &&
             stage.RunBare(switches, r.bareFirst, r.bareLast, error);
        state.SetIterationTime(1);
    }
    stage.Down();
    if (!ok) {
        state.SkipWithError(error.c_str());
        return;
    }
    r.valid = true;
    g_results = r;
    state.counters["player_MiB"] = r.playerFirst.pssMiB;
    state.counters["bare_MiB"] = r.bareFirst.pssMiB;
    state.counters["player_after_MiB"] = r.playerLast.pssMiB;
    state.counters["bare_after_MiB"] = r.bareLast.pssMiB;
}

BENCHMARK(BM_WebPagesMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void Print(const char* what, const Memory& m) {
    std::printf("  %-8s PSS %7.1f MiB (private %7.1f MiB, anonymous %7.1f MiB, unique pages %7.1f MiB) in %d processes\n%s",
                what, m.pssMiB, m.privateMiB, m.anonMiB, m.uniqueMiB, m.processes, m.detail.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Results& r = g_results;
    if (!r.valid || r.bareFirst.pssMiB <= 0 || r.playerFirst.pssMiB <= 0) return 1;
    std::printf("after the RC page, the SS lecture and the dictionary in turn:\n");
    Print("player", r.playerFirst);
    Print("bare", r.bareFirst);
    const double ratio = r.playerFirst.pssMiB / r.bareFirst.pssMiB;
    std::printf("PSS: player / bare = %.2f (goal: at most 1.30) %s\n", ratio, ratio <= 1.3 ? "MET" : "NOT MET");
    std::printf("after %d more switches:\n", r.switches);
    Print("player", r.playerLast);
    Print("bare", r.bareLast);
    const double growth = (r.playerLast.pssMiB / r.playerFirst.pssMiB - 1) * 100;
    std::printf("PSS growth over the switches: player %+.1f %% (goal: within 5 %%) %s, bare %+.1f %%\n", growth,
                std::abs(growth) <= 5 ? "MET" : "NOT MET", (r.bareLast.pssMiB / r.bareFirst.pssMiB - 1) * 100);
    std::printf("PSS after the switches: player / bare = %.2f\n", r.playerLast.pssMiB / r.bareLast.pssMiB);
    // PSS shares the libraries' pages among every process that maps them, other programs
    // on the machine included; the unique pages and the anonymous memory are the
    // processes' own.
    if (r.playerFirst.uniqueMiB > 0 && r.bareFirst.uniqueMiB > 0)
        std::printf("unique pages: player / bare = %.2f first, %.2f after the switches; player growth %+.1f %%, bare "
                    "%+.1f %%\n",
                    r.playerFirst.uniqueMiB / r.bareFirst.uniqueMiB, r.playerLast.uniqueMiB / r.bareLast.uniqueMiB,
                    (r.playerLast.uniqueMiB / r.playerFirst.uniqueMiB - 1) * 100,
                    (r.bareLast.uniqueMiB / r.bareFirst.uniqueMiB - 1) * 100);
    std::printf("anonymous: player / bare = %.2f first, %.2f after the switches; player growth %+.1f %%, bare %+.1f %%\n",
                r.playerFirst.anonMiB / r.bareFirst.anonMiB, r.playerLast.anonMiB / r.bareLast.anonMiB,
                (r.playerLast.anonMiB / r.playerFirst.anonMiB - 1) * 100,
                (r.bareLast.anonMiB / r.bareFirst.anonMiB - 1) * 100);
    return 0;
}
