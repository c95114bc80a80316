/*
 * Runs the real server as a child process, exchanges raw bytes with it over loopback sockets, and
 * builds and parses requests and wave files without the client library. ServerProcess::Start must
 * succeed before its port is of use, since the port is read from the child's ready line. Exchange
 * then connects, sends, and reads until the other side closes or time runs out. FakeServer takes
 * the server's role on a thread of its own, where a handler can use ReadRequest to take a request
 * apart.
 */
#include "tts_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace ttstest {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative time-out as "wait for ever". Callers ask again
// before each wait, so data arriving in small pieces cannot stretch the total time.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The global object's constructor runs before main, so a write to a closed connection returns an
// error instead of ending the test program. An ignored signal stays ignored across exec, so the
// child starts that way too.
struct IgnoreSigpipe {
    IgnoreSigpipe() { signal(SIGPIPE, SIG_IGN); }
} g_ignoreSigpipe;

} // namespace

bool ServerProcess::Start(const std::vector<std::string>& extraArgs, bool quiet) {
    Stop();
    int out[2];
    // Close-on-exec keeps stray copies of the pipe out of started programs; a leftover write end
    // would hide the end of the output from the reader.
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    std::string program = std::string(ZEL_BIN_DIR) + "/zelstudy-tts";
    std::vector<std::string> args = {program, "--port", "0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // The pointers refer to the strings in args, which must not change from here until execv.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (pid == 0) {
        // The copy made by dup2 does not carry the close-on-exec flag, so standard output survives
        // the exec.
        dup2(out[1], 1);
        if (quiet) {
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
        }
        execv(program.c_str(), argv.data());
        // _exit skips the exit handlers and buffered output inherited from the parent. It also
        // closes the pipe, which ends the parent's wait at once.
        _exit(127);
    }
    // While the parent held its own write end, read would not report the end of output after a
    // child that died early.
    close(out[1]);
    m_pid = pid;
    // The ready line: "zelstudy-tts listening on ADDRESS PORT".
    std::string line;
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, MsLeft(deadline)) <= 0) break;
        char buf[256];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    std::size_t nl = line.find('\n');
    std::size_t sp = line.rfind(' ', nl);
    if (nl == std::string::npos || sp == std::string::npos || line.rfind("zelstudy-tts listening on ", 0) != 0) {
        Stop();
        return false;
    }
    m_port = std::atoi(line.substr(sp + 1, nl - sp - 1).c_str());
    return m_port > 0;
}

void ServerProcess::Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    // waitpid gives 0 while the child still runs, and collects it once it has ended. After ten
    // seconds SIGKILL and a blocking wait take over, so no zombie is left.
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (MsLeft(deadline) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        usleep(10000);
    }
    m_pid = -1;
    m_port = 0;
}

bool ServerProcess::Running() {
    if (m_pid <= 0) return false;
    int status = 0;
    // The call that finds the child ended also collects it; later calls get -1, which still reads
    // as not running.
    return waitpid(m_pid, &status, WNOHANG) == 0;
}

int UnusedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    close(fd);
    return port;
}

int ConnectLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string ReadUntilClosed(int fd, int timeoutMs, bool* eof) {
    std::string data;
    if (eof) *eof = false;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, MsLeft(deadline)) <= 0) break;
        char buf[65536];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            // A reset counts as closed as well, since recv then returns -1. Only running out of
            // time leaves eof false.
            if (eof) *eof = true;
            break;
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
    return data;
}

std::string Exchange(int port, const std::string& bytes, int timeoutMs, bool closeWrite) {
    int fd = ConnectLoopback(port);
    if (fd < 0) return "<no connection>";
    std::size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        // A failed send does not end the exchange, because an early answer may already be waiting
        // to be read.
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
    }
    // Closes only the sending side: the server sees the end of the request and can still answer.
    if (closeWrite) shutdown(fd, SHUT_WR);
    std::string answer = ReadUntilClosed(fd, timeoutMs);
    close(fd);
    return answer;
}

FakeServer::FakeServer(Handler handler) : m_handler(std::move(handler)) {
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    bind(m_listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(m_listenFd, 8);
    socklen_t len = sizeof a;
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    // Started last, once the socket listens and the port is known, since the thread uses the
    // socket at once.
    m_thread = std::thread([this] {
        while (!m_stop.load()) {
            pollfd p{m_listenFd, POLLIN, 0};
            // The short wait lets the loop notice m_stop within about 50 ms when no client comes.
            if (poll(&p, 1, 50) <= 0) continue;
            int fd = accept(m_listenFd, nullptr, nullptr);
            if (fd < 0) continue;
            m_handler(fd);
            close(fd);
        }
    });
}

FakeServer::~FakeServer() {
    m_stop.store(true);
    // Joining first keeps the socket open while the thread may still use it. A handler that is
    // still running is waited for.
    m_thread.join();
    close(m_listenFd);
}

bool ReadRequest(int fd, std::string& header, std::string& text) {
    header.clear();
    text.clear();
    char ch;
    // Reading one byte at a time leaves the text in the socket for the loop below.
    while (recv(fd, &ch, 1, 0) == 1) {
        if (ch == '\n') break;
        header += ch;
        if (header.size() > 200) return false;
    }
    std::size_t sp = header.rfind(' ');
    if (header.rfind("ZTTS/1 ", 0) != 0 || sp == std::string::npos) return false;
    std::size_t len = static_cast<std::size_t>(std::atol(header.c_str() + sp + 1));
    while (text.size() < len) {
        char buf[4096];
        ssize_t n = recv(fd, buf, std::min(sizeof buf, len - text.size()), 0);
        if (n <= 0) return false;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

WaveInfo ReadWave(const unsigned char* p, std::size_t size) {
    WaveInfo w;
    auto le32 = [&](std::size_t o) { return p[o] | (p[o + 1] << 8) | (p[o + 2] << 16) | (uint32_t(p[o + 3]) << 24); };
    auto le16 = [&](std::size_t o) { return p[o] | (p[o + 1] << 8); };
    if (!p || size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return w;
    std::size_t pos = 12;
    bool fmt = false;
    while (pos + 8 <= size) {
        std::size_t len = le32(pos + 4);
        // Subtracting from size, which the loop condition keeps at pos + 8 or more, avoids an
        // overflow that adding a huge len could cause.
        if (len > size - pos - 8) return w;
        if (std::memcmp(p + pos, "fmt ", 4) == 0 && len >= 16) {
            w.channels = le16(pos + 10);
            w.sampleRate = static_cast<int>(le32(pos + 12));
            w.bits = le16(pos + 22);
            fmt = true;
        } else if (std::memcmp(p + pos, "data", 4) == 0 && fmt) {
            w.dataBytes = len;
            if (w.bits == 16)
                for (std::size_t i = 0; i + 1 < len; i += 2) {
                    // The cast restores the sign: 0xFFFF becomes -1. Peak is an int, so the sample
                    // -32768 can count as 32768.
                    int v = static_cast<int16_t>(le16(pos + 8 + i));
                    w.peak = std::max(w.peak, v < 0 ? -v : v);
                }
            w.ok = true;
            return w;
        }
        // Chunks are padded to an even length: one of 5 bytes moves pos by 8 + 5 + 1 = 14.
        pos += 8 + len + (len & 1);
    }
    return w;
}

std::string MakeWave(const std::vector<std::int16_t>& samples, int sampleRate) {
    std::string s;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF); };
    auto put16 = [&](uint16_t v) { s += char(v & 0xFF); s += char(v >> 8); };
    uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    s += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 + 24 + 8 = 36 plus the samples. Two
    // samples give 40 in a file of 48 bytes.
    put32(36 + data);
    s += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(static_cast<uint32_t>(sampleRate));
    put32(static_cast<uint32_t>(sampleRate * 2));
    put16(2);
    put16(16);
    s += "data";
    put32(data);
    for (int16_t v : samples) put16(static_cast<uint16_t>(v));
    return s;
}

std::string RequestBytes(const std::string& text, int speaker, int format, int textFormat, int volume, int speed,
                         int pitch, int index) {
    // Nothing is checked, so tests can send numbers out of range. RequestBytes("hi") gives "ZTTS/1
    // 100 11 0 100 100 100 1 2", a newline and "hi".
    std::string s = "ZTTS/1";
    for (long long v : {speaker, format, textFormat, volume, speed, pitch, index}) s += " " + std::to_string(v);
    s += " " + std::to_string(text.size()) + "\n" + text;
    return s;
}

} // namespace ttstest
