// Helpers for the text-to-speech tests: the real server as a child process, raw socket
// exchanges, a scripted fake server, and a small wave reader.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace ttstest {

// zelstudy-tts started from the build's bin folder on a port it picks itself.
class ServerProcess {
public:
    ~ServerProcess() { Stop(); }
    // Starts the server with --port 0 and the extra arguments; waits for its ready line.
    // quiet sends the server's log to /dev/null instead of this process's standard error.
    bool Start(const std::vector<std::string>& extraArgs = {}, bool quiet = false);
    void Stop();
    bool Running();
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// A loopback port on which nothing listens (bound once, then released).
int UnusedPort();

// Connects to 127.0.0.1:port; -1 on failure. The socket is blocking.
int ConnectLoopback(int port);

// Sends bytes (errors ignored: the server may close early), then reads until the server
// closes or timeoutMs passes. Returns what was read.
std::string Exchange(int port, const std::string& bytes, int timeoutMs = 5000, bool closeWrite = true);

// Reads from fd until it closes or timeoutMs passes; eof tells whether it closed.
std::string ReadUntilClosed(int fd, int timeoutMs, bool* eof = nullptr);

// A server on a loopback port that serves one connection at a time with a handler,
// for answers the real server never gives.
class FakeServer {
public:
    using Handler = std::function<void(int fd)>;
    explicit FakeServer(Handler handler);
    ~FakeServer();
    int Port() const { return m_port; }

private:
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    Handler m_handler;
    std::thread m_thread;
};

// Reads the request's header line and text as the protocol frames them; returns false
// when the client sent something else.
bool ReadRequest(int fd, std::string& header, std::string& text);

struct WaveInfo {
    bool ok = false;
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    std::size_t dataBytes = 0;
    int peak = 0; // largest absolute 16-bit sample
    double Seconds() const {
        return ok && sampleRate > 0 && channels > 0 && bits > 0
                   ? static_cast<double>(dataBytes) / (sampleRate * channels * (bits / 8))
                   : 0.0;
    }
};
WaveInfo ReadWave(const unsigned char* data, std::size_t size);

// A small valid wave file: 16-bit mono, the given samples.
std::string MakeWave(const std::vector<std::int16_t>& samples, int sampleRate = 22050);

// A request of the protocol for text with the given numbers.
std::string RequestBytes(const std::string& text, int speaker = 100, int format = 11, int textFormat = 0,
                         int volume = 100, int speed = 100, int pitch = 100, int index = 1);

} // namespace ttstest
