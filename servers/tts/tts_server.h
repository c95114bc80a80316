// The network side of zelstudy-tts: a listening socket, one short-lived thread per
// connection (bounded in number), every read and write bounded in time, one request and
// one answer per connection. Synthesis itself is serialised by the engine.
#pragma once
#include "tts_engine.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace tts {

struct ServerOptions {
    std::string bindAddress = "127.0.0.1";
    int port = 7000;             // 0 picks a free port (see CTtsServer::Port)
    int requestTimeoutMs = 5000; // the whole request must arrive within this time
    int writeTimeoutMs = 10000;  // the whole answer must leave within this time
    int maxConnections = 32;     // more at once are answered "busy" and closed
    int busyReadMs = 500;        // how long a turned-away client may take to send its request
};

class CTtsServer {
  public:
    CTtsServer(CTtsEngine& engine, ServerOptions options);
    ~CTtsServer(); // waits for the connections still being served
    CTtsServer(const CTtsServer&) = delete;
    CTtsServer& operator=(const CTtsServer&) = delete;

    bool Listen(std::string& error);
    int Port() const { return m_nPort; }
    const std::string& Address() const { return m_opt.bindAddress; }

    // Accepts and serves connections until stop becomes true.
    void Run(const std::atomic<bool>& stop);

  private:
    void Serve(int fd, std::string peer);
    void TurnAway(int fd, std::string peer);
    void WaitIdle();

    CTtsEngine& m_engine;
    ServerOptions m_opt;
    int m_listenFd = -1;
    int m_nPort = 0;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_nActive = 0;
    int m_nTurningAway = 0; // connections being answered "busy"
};

} // namespace tts
