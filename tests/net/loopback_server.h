// A tiny HTTP server for tests: raw sockets on a free loopback port, one thread, one
// connection at a time. It records every request byte for byte and lets each test shape
// the answer byte by byte.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One background thread runs Run: it polls the listening socket, accepts a connection, reads one
// request, records it, calls the responder and closes the connection. The responder runs on that
// same thread, so no further connection is served until it returns.
class CLoopbackServer {
public:
    // Writes the answer to one request on fd. request holds the head and the body.
    using Responder = std::function<void(CLoopbackServer& server, int fd, const std::string& request)>;

    explicit CLoopbackServer(Responder responder) : m_responder(std::move(responder)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 16) != 0)
            return;
        // bind was given port 0, so the system picked a free one, and getsockname reads it back.
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Started last, once the port is known. If bind or listen fails, the constructor has
        // already returned, so the port stays 0 and there is no thread to join.
        m_thread = std::thread([this] { Run(); });
    }

    ~CLoopbackServer() {
        {
            // The flag changes under the mutex so that WaitForStop cannot miss the wake-up between
            // testing m_stop and going to sleep. The thread is joined before the socket is closed,
            // because Run still polls it.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable()) m_thread.join();
        if (m_listen >= 0) ::close(m_listen);
    }

    int Port() const { return m_port; }
    std::string Base() const { return "127.0.0.1:" + std::to_string(m_port); }

    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    size_t RequestCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests.size();
    }

    // For a responder that holds the line open: waits until the server stops.
    void WaitForStop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_stop; });
    }

    static bool SendAll(int fd, const std::string& bytes) {
        size_t off = 0;
        while (off < bytes.size()) {
            // send may take only part of the bytes: if it takes 4000 of 10000, the next call
            // starts at offset 4000. MSG_NOSIGNAL makes a closed peer show up as an error here
            // instead of a SIGPIPE that would end the test process.
            ssize_t w = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (w <= 0) return false;
            off += static_cast<size_t>(w);
        }
        return true;
    }

    // A complete answer with a Content-Length.
    static std::string Answer(const std::string& body, const std::string& status = "200 OK") {
        return "HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nContent-Type: text/plain\r\n\r\n" + body;
    }

    // A port on which nobody listens (bound once, then closed).
    static int DeadPort() {
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(s);
        return ntohs(addr.sin_port);
    }

private:
    bool Stopping() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stop;
    }

    // Reads one request: the head up to the blank line, then Content-Length body bytes.
    static bool ReadRequest(int fd, std::string& req, const std::function<bool()>& stopping) {
        // npos means that the blank line has not been seen yet. The search covers all of req after
        // each read, so a terminator split between two reads is still found.
        size_t need = std::string::npos;
        char buf[65536];
        for (;;) {
            if (need == std::string::npos) {
                size_t end = req.find("\r\n\r\n");
                if (end != std::string::npos) {
                    size_t body = 0;
                    std::string head = req.substr(0, end);
                    for (size_t p = 0; p < head.size();) {
                        size_t e = head.find("\r\n", p);
                        if (e == std::string::npos) e = head.size();
                        std::string line = head.substr(p, e - p);
                        if (line.size() > 15 && strncasecmp(line.c_str(), "Content-Length:", 15) == 0)
                            body = std::stoul(line.substr(15));
                        p = e + 2;
                    }
                    // With the blank line at offset 40 and a Content-Length of 5, the request is
                    // complete at 40 + 4 + 5 = 49 bytes; without that header it ends at 44.
                    need = end + 4 + body;
                }
            }
            if (need != std::string::npos && req.size() >= need) return true;
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, 50);
            if (r == 0) {
                if (stopping()) return false;
                continue;
            }
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            // A peer that closes after sending something still yields a request, even a partial
            // one; a peer that sent nothing yields none.
            if (n <= 0) return need != std::string::npos || !req.empty();
            req.append(buf, static_cast<size_t>(n));
        }
    }

    void Run() {
        while (!Stopping()) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string req;
            if (ReadRequest(fd, req, [this] { return Stopping(); })) {
                {
                    // Recorded before the responder runs, so a client that has its answer finds
                    // the request already counted. The lock ends with this block because a
                    // responder may call WaitForStop, which takes the same mutex.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_requests.push_back(req);
                }
                m_responder(*this, fd, req);
            }
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }

    Responder m_responder;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    std::vector<std::string> m_requests;
};
