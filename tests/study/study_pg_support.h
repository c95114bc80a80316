// Study servers as processes of their own (the zelstudy-server program) on the fixture's
// PostgreSQL database, and requests to a given port.
#pragma once
#include <arpa/inet.h>
#include "../test_support.h"
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "study_fixture.h"

namespace studytest {

// A zelstudy-server process; its output is read until it says where it listens.
class ServerProcess {
public:
    pid_t pid = -1;
    int port = 0;
    std::string output;

    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess() { Stop(); }

    // Starts the program with args; true once it listens (port set), false when it ended
    // or said nothing within 15 s.
    bool Start(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            std::vector<std::string> all = {ZEL_BIN_DIR "/zelstudy-server"};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        m_out = fds[0];
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        const std::string mark = "listening on http://127.0.0.1:";
        while (std::chrono::steady_clock::now() < deadline) {
            size_t at = output.find(mark);
            if (at != std::string::npos && output.find('\n', at) != std::string::npos) {
                port = std::atoi(output.c_str() + at + mark.size());
                return port > 0;
            }
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[4096];
            ssize_t n = read(m_out, buf, sizeof buf);
            if (n <= 0) break;  // it ended
            output.append(buf, static_cast<size_t>(n));
        }
        return false;
    }

    void Kill(int sig) {
        if (pid > 0) kill(pid, sig);
    }

    // Ends the process (SIGTERM) and waits for it; its exit status.
    int Stop() {
        int status = -1;
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
            pid = -1;
        }
        if (m_out >= 0) close(m_out);
        m_out = -1;
        return status;
    }

private:
    int m_out = -1;
};

// Runs zelstudy-server with args to its end; its exit status, with what it printed in output.
inline int RunServerToEnd(const std::vector<std::string>& args, std::string& output) {
    ServerProcess p;
    if (p.Start(args)) {
        output = p.output;
        return 0;  // it started: not what a refusal test expects
    }
    int status = 0;
    waitpid(p.pid, &status, 0);
    p.pid = -1;
    output = p.output;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline httplib::Client ClientOf(int port) {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(5, 0);
    c.set_read_timeout(15, 0);
    c.set_write_timeout(15, 0);
    return c;
}

// GET path from the server on port; the body on 200, "" otherwise, the status in *status.
inline std::string GetFrom(int port, const std::string& path, int* status = nullptr) {
    auto c = ClientOf(port);
    auto r = c.Get(path.c_str());
    if (status) *status = r ? r->status : -1;
    return r && r->status == 200 ? r->body : std::string();
}

// An upload under fileName to page ("rec_upload.asp" ...); the status, with the body in *body.
inline int PostTo(int port, const std::string& page, const std::string& fileName, const std::string& content,
                  std::string* body = nullptr) {
    auto c = ClientOf(port);
    httplib::MultipartFormDataItems items = {{"upload", content, fileName, "application/octet-stream"}};
    auto r = c.Post(("/onlinestudy_v2_proc/" + page).c_str(), items);
    if (body) *body = r ? r->body : std::string();
    return r ? r->status : -1;
}

inline CArgParse DownloadFrom(int port, const std::string& lect, const std::string& id) {
    CArgParse p;
    p.Parse(GetFrom(port, "/onlinestudy_v2_proc/study_download.asp?semester=ESL5&volumn=Vol04&date=20080619&lect=" +
                              lect + "&id=" + Pct(id)),
            ';');
    return p;
}

// GETs sent as nearly at once as a test can: every connection is made first, then each
// thread sends its whole request at one signal. The status of each answer (-1: none),
// with the bodies in *bodies.
inline std::vector<int> SimultaneousGets(const std::vector<std::pair<int, std::string>>& requests,
                                         std::vector<std::string>* bodies = nullptr) {
    const size_t n = requests.size();
    std::vector<int> fds(n, -1), status(n, -1);
    std::vector<std::string> answers(n);
    for (size_t i = 0; i < n; ++i) {
        fds[i] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(requests[i].first));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fds[i], reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fds[i]);
            fds[i] = -1;
        }
    }
    std::atomic<size_t> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < n; ++i) {
        threads.emplace_back([&, i] {
            const std::string req = "GET " + requests[i].second + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            ++ready;
            while (!go.load()) std::this_thread::yield();
            if (fds[i] < 0 || send(fds[i], req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size()))
                return;
            char buf[4096];
            for (ssize_t got; (got = recv(fds[i], buf, sizeof buf, 0)) > 0;) answers[i].append(buf, static_cast<size_t>(got));
        });
    }
    while (ready.load() < n) std::this_thread::yield();
    go.store(true);
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < n; ++i) {
        if (fds[i] >= 0) close(fds[i]);
        if (answers[i].rfind("HTTP/1.", 0) == 0 && answers[i].size() > 12) status[i] = std::atoi(answers[i].c_str() + 9);
        size_t body = answers[i].find("\r\n\r\n");
        answers[i] = body == std::string::npos ? std::string() : answers[i].substr(body + 4);
    }
    if (bodies) *bodies = answers;
    return status;
}


// Runs a shell command; true when it exits 0.
inline bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// HAProxy with the deploy configuration made for loopback (scripts/haproxy-config) in
// front of the given study server ports.
class HaproxyProcess {
public:
    int port = 0;  // the study front
    ~HaproxyProcess() { Stop(); }

    bool Start(const fs::path& folder, const std::vector<int>& studyPorts) {
        port = FreePort();
        const fs::path cfg = folder / "haproxy.cfg";
        std::string command = "sh " ZEL_HAPROXY_CONFIG_SCRIPT " --study-front 127.0.0.1:" + std::to_string(port) +
                              " --tts-front 127.0.0.1:" + std::to_string(FreePort());
        for (int p : studyPorts) command += " --study 127.0.0.1:" + std::to_string(p);
        if (!Shell(command + " > " + cfg.string())) return false;
        m_pid = fork();
        if (m_pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("haproxy", "haproxy", "-db", "-f", cfg.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Up once every process has passed its checks: /healthz answers through the front
        // as often in a row as there are processes (the balancer takes turns).
        for (int i = 0, good = 0; i < 100; ++i) {
            int status = 0;
            GetFrom(port, "/healthz", &status);
            good = status == 200 ? good + 1 : 0;
            if (good >= static_cast<int>(studyPorts.size()) * 4) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    void Stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

// A PostgreSQL cluster of its own (scripts/pg-cluster), for a test that stops it.
class OwnPgCluster {
public:
    explicit OwnPgCluster(const fs::path& state) : m_state(state.string()) {
        m_ok = Shell("sh " ZEL_PG_CLUSTER_SCRIPT " start " + m_state + " --fast");
    }
    ~OwnPgCluster() {
        if (m_ok) Shell("sh " ZEL_PG_CLUSTER_SCRIPT " stop " + m_state);
    }
    bool Ok() const { return m_ok; }
    bool Down() { return Shell("sh " ZEL_PG_CLUSTER_SCRIPT " down " + m_state); }
    bool Up() { return Shell("sh " ZEL_PG_CLUSTER_SCRIPT " up " + m_state); }
    std::string ConnInfo() const {
        std::ifstream in(m_state);
        std::string folder;
        std::getline(in, folder);
        return "host=" + folder + " user=zelstudy dbname=postgres";
    }

private:
    std::string m_state;
    bool m_ok = false;
};

// The fixture's course and a PostgreSQL database of its own, for server processes.
class StudyPgTest : public StudyServerTest {
protected:
    StoreKind Store() const override { return StoreKind::Postgres; }

    std::vector<std::string> ServerArgs(std::vector<std::string> more = {}) const {
        std::vector<std::string> args = {"--port", "0", "--quiet", "--course", course.string(),
                                         "--database", pg->ConnInfo()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

}  // namespace studytest
