// The player and the servers end when the desktop asks: SIGTERM (logout, shutdown),
// SIGINT and SIGHUP end them cleanly with status 0 in every state, through the same
// clean-up as closing the window. The player runs as its own process (zelstudy_end_child:
// the application object, the main window and the program's signal handling) against a
// study server, and is put into each state before the signal.
#include <gtest/gtest.h>
#include "../test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Longer than any clean end needs, far shorter than the 20 s a caught-and-ignored SIGTERM
// held the player: a process still there after it hangs.
constexpr int kHangMs = 5000;

// A child process with its standard output (and error) on a pipe.
struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string text;

    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        pid = ::fork();
        if (pid < 0) return false;
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out = fds[0];
        return true;
    }

    // Waits for a line starting with prefix; the rest of that line, or false when the
    // child ends or ms pass first.
    bool WaitLine(const std::string& prefix, int ms, std::string& rest) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        size_t from = 0;
        for (;;) {
            size_t nl;
            while ((nl = text.find('\n', from)) != std::string::npos) {
                const std::string line = text.substr(from, nl - from);
                from = nl + 1;
                if (line.rfind(prefix, 0) == 0) {
                    rest = line.substr(prefix.size());
                    return true;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(out, buf, sizeof buf);
            if (n <= 0) return false;
            text.append(buf, size_t(n));
        }
    }

    // Waits for the end; false when it has not ended within ms (it is killed then).
    bool WaitExit(int ms, int& status, long& tookMs, Clock::time_point since) {
        const auto until = since + std::chrono::milliseconds(ms);
        for (;;) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                tookMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
                pid = -1;
                return true;
            }
            if (Clock::now() > until) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                pid = -1;
                return false;
            }
            ::usleep(2000);
        }
    }

    void Drain() {
        char buf[4096];
        pollfd p{out, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0) {
            const ssize_t n = ::read(out, buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, size_t(n));
        }
    }

    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0) ::close(out);
    }
};


// A server that takes connections and never answers: a transfer to it stalls.
struct SilentServer {
    int fd = -1;
    int port = 0;
    SilentServer() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 16) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    ~SilentServer() { ::close(fd); }
};

fs::path NewHome(const std::string& what) {
    std::random_device rd;
    const fs::path home = fs::temp_directory_path() / ("zelstudy-end-" + what + "-" + std::to_string(rd()));
    fs::create_directories(home);
    return home;
}

// Every regular file under dir, by relative path, with its content.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return files;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        files[fs::relative(it->path(), dir, ec).string()] = content.str();
    }
    return files;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& [name, content] : files) names.push_back(name);
    return names;
}

const char* SignalName(int sig) { return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP"; }

// One study server for the whole program, with the sample course.
class EndSignalTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_home = NewHome("server");
        s_port = FreePort();
        s_server = new Child;
        const bool started =
            s_server->Start({std::string(ZEL_BIN_DIR) + "/zelstudy-server", "--port", std::to_string(s_port),
                             "--course", ZEL_SAMPLE_COURSE, "--data", (s_home / "data").string(), "--quiet"},
                            {});
        std::string rest;
        s_ready = started && s_server->WaitLine("zelstudy-server: listening", 20000, rest);
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
        std::error_code ec;
        fs::remove_all(s_home, ec);
    }

    static inline Child* s_server = nullptr;
    static inline fs::path s_home;
    static inline int s_port = 0;
    static inline bool s_ready = false;
};

struct EndCase {
    const char* state;
    int signal;
};

class PlayerEndsOnSignal : public EndSignalTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(PlayerEndsOnSignal, EndsCleanlyWithStatusZero) {
    ASSERT_TRUE(s_ready) << "the study server did not start: " << (s_server ? s_server->text : "");
    const EndCase c = GetParam();
    const fs::path home = NewHome(c.state);
    SilentServer silent;
    ASSERT_GT(silent.port, 0);
    const fs::path mic = home / "mic.raw";
    {
        // The microphone of SDL's disk driver: a steady tone (44.1 kHz, 16-bit stereo).
        std::ofstream out(mic, std::ios::binary);
        for (int i = 0; i < 44100 * 4; ++i) {
            const int16_t v = int16_t((i / 50) % 2 ? 6000 : -6000);
            out.write(reinterpret_cast<const char*>(&v), 2);
            out.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    std::vector<std::string> env = {"XDG_DATA_HOME=" + (home / "data").string(),
                                    "XDG_CONFIG_HOME=" + (home / "config").string(),
                                    "XDG_CACHE_HOME=" + (home / "cache").string()};
    if (std::string(c.state) == "recording")
        env.insert(env.end(), {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILEIN=" + mic.string(),
                               "SDL_DISKAUDIOFILE=" + (home / "speaker.raw").string()});

    Child player;
    ASSERT_TRUE(player.Start({std::string(ZEL_BIN_DIR) + "/zelstudy_end_child", c.state, home.string(),
                              "127.0.0.1:" + std::to_string(s_port),
                              "http://127.0.0.1:" + std::to_string(silent.port) + "/onlinestudy_v2_proc/x.asp"},
                             env));
    std::string workText;
    ASSERT_TRUE(player.WaitLine("ready ", 60000, workText)) << "the player never reached " << c.state << ":\n"
                                                           << player.text;
    const fs::path work = workText;
    const fs::path outbox = home / "data" / "zelstudy" / "outbox";
    const bool idle = std::string(c.state) == "idle";
    // Idle, the settings have the working folder cleaned at every end: a download left in
    // it must go. In the other states the lesson files of the first module are there.
    if (idle) std::ofstream(work / "dn.tmp") << "a download";
    const auto workBefore = Snapshot(work);
    const auto outboxBefore = Snapshot(outbox);
    ASSERT_FALSE(workBefore.empty()) << "nothing in " << work;
    if (std::string(c.state) == "recording") {
        ASSERT_EQ(workBefore.count("rec"), 1u) << "no take being recorded";
    }

    const auto sent = Clock::now();
    ASSERT_EQ(::kill(player.pid, c.signal), 0);
    int status = 0;
    long took = 0;
    const bool ended = player.WaitExit(kHangMs, status, took, sent);
    player.Drain();
    ASSERT_TRUE(ended) << c.state << ": still running " << kHangMs << " ms after " << SignalName(c.signal) << "\n"
                       << player.text;
    std::printf("[ figure ] %s in state %s: ended after %ld ms\n", SignalName(c.signal), c.state, took);
    RecordProperty("end_ms", int(took));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                   << player.text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << player.text;

    // The outbox is as it was; nothing was answered Yes on the learner's behalf.
    EXPECT_EQ(Snapshot(outbox), outboxBefore);
    EXPECT_FALSE(fs::exists(home / "answered-yes"));
    const auto workAfter = Snapshot(work);
    EXPECT_EQ(workAfter.count("rec.mp3"), 0u);
    if (idle) {
        // Cleaned as at every end.
        EXPECT_TRUE(workAfter.empty()) << ::testing::PrintToString(Names(workAfter));
    } else {
        // Everything stays as it was, but a take in progress, which is dropped.
        auto expected = workBefore;
        expected.erase("rec");
        EXPECT_EQ(Names(workAfter), Names(expected));
        EXPECT_TRUE(workAfter == expected) << "a file in the working folder changed";
    }
    std::error_code ec;
    fs::remove_all(home, ec);
}

INSTANTIATE_TEST_SUITE_P(States, PlayerEndsOnSignal,
                         ::testing::Values(EndCase{"idle", SIGTERM}, EndCase{"playing", SIGTERM},
                                           EndCase{"paused", SIGTERM}, EndCase{"stopped", SIGTERM},
                                           EndCase{"recording", SIGTERM}, EndCase{"transfer", SIGTERM},
                                           EndCase{"box", SIGTERM}, EndCase{"idle", SIGINT},
                                           EndCase{"paused", SIGHUP}),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.state) + "_" + SignalName(info.param.signal);
                         });

struct ServerCase {
    const char* program;
    int signal;
};

class ServerEndsOnSignal : public ::testing::TestWithParam<ServerCase> {};

TEST_P(ServerEndsOnSignal, EndsWithStatusZero) {
    const ServerCase c = GetParam();
    const fs::path home = NewHome(c.program);
    Child server;
    const std::string program = c.program;
    std::string rest;
    if (program == "zelstudy-server") {
        ASSERT_TRUE(server.Start({std::string(ZEL_BIN_DIR) + "/zelstudy-server", "--port",
                                  std::to_string(FreePort()), "--course", ZEL_SAMPLE_COURSE, "--data",
                                  (home / "data").string(), "--quiet"},
                                 {}));
        ASSERT_TRUE(server.WaitLine("zelstudy-server: listening", 20000, rest)) << server.text;
    } else {
        ASSERT_TRUE(server.Start({std::string(ZEL_BIN_DIR) + "/zelstudy-tts", "--port", "0"}, {}));
        ASSERT_TRUE(server.WaitLine("zelstudy-tts listening", 20000, rest)) << server.text;
    }
    const auto sent = Clock::now();
    ASSERT_EQ(::kill(server.pid, c.signal), 0);
    int status = 0;
    long took = 0;
    ASSERT_TRUE(server.WaitExit(kHangMs, status, took, sent)) << program << " still running after " << SignalName(c.signal);
    std::printf("[ figure ] %s after %s: ended after %ld ms\n", c.program, SignalName(c.signal), took);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::error_code ec;
    fs::remove_all(home, ec);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerEndsOnSignal,
                         ::testing::Values(ServerCase{"zelstudy-server", SIGTERM}, ServerCase{"zelstudy-server", SIGHUP},
                                           ServerCase{"zelstudy-tts", SIGTERM}, ServerCase{"zelstudy-tts", SIGHUP}),
                         [](const ::testing::TestParamInfo<ServerCase>& info) {
                             std::string name = info.param.program;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name + "_" + SignalName(info.param.signal);
                         });

}  // namespace
