/*
 * Accepts connections and answers them on threads of their own, one request per connection. Run
 * counts a connection under the mutex and starts Serve, which reads header and text, calls the
 * engine and writes the answer; when all places are taken, TurnAway reads the request and answers
 * busy instead. The sockets do not block: ReadSome and WriteAll wait in poll until a deadline, so
 * a slow client holds a thread for a limited time. The threads are detached, and the destructor
 * waits on two counters until none is left. Listen must succeed before Run.
 */
#include "tts_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

namespace tts {
namespace {

using Clock = std::chrono::steady_clock;

// Stays within 0 to 60000: not negative, which poll would take as no time limit, and small enough
// for int. Less than one millisecond counts as expired.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60000));
}

// Reads what is available into buf (appending at most max bytes). 0 on progress,
// -1 on time-out, error or end of stream (eof set on a clean end).
int ReadSome(int fd, std::string& buf, std::size_t max, Clock::time_point deadline, bool* eof = nullptr) {
    for (;;) {
        int left = MsLeft(deadline);
        if (left == 0) return -1;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, left);
        // A signal only interrupts the wait; the next round computes the time left again, so the
        // deadline does not move.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return -1;
        char tmp[4096];
        ssize_t n = recv(fd, tmp, std::min(sizeof tmp, max), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // recv returns 0 when the client has closed its side. max must be above 0, as a recv of 0
        // bytes would look like the same end.
        if (n == 0 && eof) *eof = true;
        if (n <= 0) return -1;
        buf.append(tmp, static_cast<std::size_t>(n));
        return 0;
    }
}

bool WriteAll(int fd, const char* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        int left = MsLeft(deadline);
        if (left == 0) return false;
        pollfd p{fd, POLLOUT, 0};
        int r = poll(&p, 1, left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        // send may take only a part, so data and size move on by n. MSG_NOSIGNAL turns a closed
        // peer into an error instead of SIGPIPE.
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// After an early answer, stops sending and reads a little of what the client still
// sends, so that closing does not reset the connection before the answer arrives.
void CloseGently(int fd) {
    shutdown(fd, SHUT_WR);
    std::string sink;
    auto deadline = Clock::now() + std::chrono::milliseconds(500);
    std::size_t total = 0;
    // Ends at whichever comes first: the client's close, 500 ms, or 1 MiB read.
    while (total < (1u << 20)) {
        sink.clear();
        if (ReadSome(fd, sink, 4096, deadline) != 0) break;
        total += sink.size();
    }
    close(fd);
}

std::string PeerName(const sockaddr_storage& ss) {
    char host[NI_MAXHOST] = "";
    char serv[NI_MAXSERV] = "";
    // The numeric flags keep this from asking a name server, which could hold up the accept loop.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&ss), sizeof ss, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    return std::string(host) + ":" + serv;
}

// A null r stands for a request whose fields are not at hand, so busy answers and early hang-ups
// get the malformed line as well.
void LogLine(const std::string& peer, const Request* r, std::size_t textBytes, int code,
             std::size_t waveBytes, long long ms) {
    char when[32] = "";
    std::time_t now = std::time(nullptr);
    std::tm tmv{};
    gmtime_r(&now, &tmv);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tmv);
    if (r)
        std::fprintf(stderr,
                     "%s %s speaker=%d format=%d textformat=%d volume=%d speed=%d pitch=%d index=%d text=%zu "
                     "-> %d wave=%zu %lldms\n",
                     when, peer.c_str(), r->speaker, r->voiceFormat, r->textFormat, r->volume, r->speed,
                     r->pitch, r->index, textBytes, code, waveBytes, ms);
    else
        std::fprintf(stderr, "%s %s malformed request -> %d %lldms\n", when, peer.c_str(), code, ms);
}

} // namespace

CTtsServer::CTtsServer(CTtsEngine& engine, ServerOptions options)
    : m_engine(engine), m_opt(std::move(options)) {}

CTtsServer::~CTtsServer() {
    // Closed first, so no new client connects while the threads that use this object and the
    // engine finish.
    if (m_listenFd >= 0) close(m_listenFd);
    WaitIdle();
}

void CTtsServer::WaitIdle() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_nActive == 0 && m_nTurningAway == 0; });
}

bool CTtsServer::Listen(std::string& error) {
    if (m_opt.port < 0 || m_opt.port > 65535) {
        error = "port out of range";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* res = nullptr;
    std::string port = std::to_string(m_opt.port);
    int gai = getaddrinfo(m_opt.bindAddress.c_str(), port.c_str(), &hints, &res);
    if (gai != 0) {
        error = std::string("cannot resolve ") + m_opt.bindAddress + ": " + gai_strerror(gai);
        return false;
    }
    error = "no address to bind";
    for (addrinfo* a = res; a; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error = std::string("socket: ") + std::strerror(errno);
            continue;
        }
        int one = 1;
        // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 64) != 0) {
            error = "cannot listen on " + m_opt.bindAddress + " port " + port + ": " + std::strerror(errno);
            close(fd);
            continue;
        }
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        // With port 0 the system picks the port, so the real one is asked back.
        getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
        m_nPort = ss.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port)
                                           : ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
        // A client can vanish between poll and accept4; on a blocking socket accept4 would then
        // hang and Run would miss stop.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_listenFd = fd;
        break;
    }
    freeaddrinfo(res);
    if (m_listenFd < 0) return false;
    error.clear();
    return true;
}

void CTtsServer::Run(const std::atomic<bool>& stop) {
    while (!stop.load()) {
        pollfd p{m_listenFd, POLLIN, 0};
        // The limit of 200 ms is what lets the loop see stop when no client comes.
        int r = poll(&p, 1, 200);
        if (r <= 0) continue;
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        int fd = accept4(m_listenFd, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors and the like: wait a moment instead of spinning.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        std::string peer = PeerName(ss);
        bool busy, turnAway = false;
        {
            // Both counts go up here and not in the new thread, so the next accept and WaitIdle
            // see the connection at once. With 32 places, up to 64 clients are turned away in
            // parallel.
            std::lock_guard<std::mutex> lock(m_mutex);
            busy = m_nActive >= m_opt.maxConnections;
            if (!busy) ++m_nActive;
            // A turned-away client is read before its answer, so that it sees "busy" and
            // not a reset; as many of them at once as there are places, the rest are cut.
            else if (m_nTurningAway < std::max(m_opt.maxConnections, 64))
                turnAway = true, ++m_nTurningAway;
        }
        if (busy) {
            bool started = false;
            if (turnAway) {
                try {
                    // peer is copied, as the fallback below still needs it when the thread cannot
                    // start.
                    std::thread([this, fd, peer]() mutable {
                        TurnAway(fd, std::move(peer));
                        // Last use of the server by this thread: when both counts reach 0, the
                        // destructor may go on.
                        std::lock_guard<std::mutex> lock(m_mutex);
                        --m_nTurningAway;
                        if (m_nActive == 0 && m_nTurningAway == 0) m_idle.notify_all();
                    }).detach();
                    started = true;
                } catch (const std::exception&) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    --m_nTurningAway;
                }
            }
            if (!started) {
                std::string answer = FormatAnswerHeader(kUnknownError, 0);
                // One attempt without waiting, because this runs in the accept loop.
                send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                close(fd);
                LogLine(peer, nullptr, 0, kUnknownError, 0, 0);
            }
            continue;
        }
        try {
            std::thread([this, fd, peer = std::move(peer)]() mutable {
                Serve(fd, std::move(peer));
                std::lock_guard<std::mutex> lock(m_mutex);
                if (--m_nActive == 0) m_idle.notify_all();
            }).detach();
        } catch (const std::exception&) {
            close(fd);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (--m_nActive == 0) m_idle.notify_all();
        }
    }
}

void CTtsServer::TurnAway(int fd, std::string peer) {
    // Reads the request (header line and the text it announces) for a short while, then
    // answers "busy" and closes gently: nothing unread is left to turn the close into a reset.
    auto deadline = Clock::now() + std::chrono::milliseconds(m_opt.busyReadMs);
    std::string buf;
    // Before the header is known, want is the longest header line; afterwards it is the size of
    // the whole request.
    std::size_t want = kMaxHeaderLine;
    try {
        while (buf.size() < want) {
            if (ReadSome(fd, buf, want - buf.size(), deadline) != 0) break;
            std::size_t nl = buf.find('\n');
            Request req;
            if (nl != std::string::npos && want == kMaxHeaderLine) {
                bool ok = ParseRequestHeader(std::string_view(buf).substr(0, nl), req) == kOk &&
                          req.textLength <= kMaxTextBytes;
                // A newline at 40 with length 300 gives 341 bytes. For a bad header want becomes
                // what is already there, which ends the loop.
                want = ok ? nl + 1 + req.textLength : buf.size();
            }
        }
    } catch (const std::exception&) {
    }
    std::string head = FormatAnswerHeader(kUnknownError, 0);
    WriteAll(fd, head.data(), head.size(), Clock::now() + std::chrono::milliseconds(m_opt.busyReadMs));
    CloseGently(fd);
    LogLine(peer, nullptr, 0, kUnknownError, 0, 0);
}

void CTtsServer::Serve(int fd, std::string peer) {
    auto start = Clock::now();
    auto elapsed = [&] {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    };
    // Shared end of the errors that still get an answer; it closes fd, so callers must return at
    // once.
    auto answerError = [&](int code, const Request* r, std::size_t textBytes) {
        std::string head = FormatAnswerHeader(code, 0);
        WriteAll(fd, head.data(), head.size(),
                 Clock::now() + std::chrono::milliseconds(m_opt.writeTimeoutMs));
        CloseGently(fd);
        LogLine(peer, r, textBytes, code, 0, elapsed());
    };
    try {
        // One deadline for header and text together, so sending a byte now and then does not
        // extend it.
        auto deadline = start + std::chrono::milliseconds(m_opt.requestTimeoutMs);
        std::string buf;
        std::size_t nl;
        // The header line: at most kMaxHeaderLine bytes with its newline.
        while ((nl = buf.find('\n')) == std::string::npos) {
            // A full buffer without a newline can no longer become a valid line; the test also
            // keeps the read size below from reaching 0.
            if (buf.size() >= kMaxHeaderLine) return answerError(kAbnormalError, nullptr, 0);
            bool eof = false;
            if (ReadSome(fd, buf, kMaxHeaderLine - buf.size(), deadline, &eof) != 0) {
                // Silence, a half request or a hang-up: nobody is waiting for an answer.
                close(fd);
                LogLine(peer, nullptr, 0, kReadWriteError, 0, elapsed());
                return;
            }
        }
        if (nl >= kMaxHeaderLine) return answerError(kAbnormalError, nullptr, 0);
        Request req;
        if (ParseRequestHeader(std::string_view(buf).substr(0, nl), req) != kOk)
            return answerError(kAbnormalError, nullptr, 0);
        // Refused before the rest of the text is waited for, so a huge length costs no memory.
        if (req.textLength == 0 || req.textLength > kMaxTextBytes) return answerError(kTextError, &req, 0);
        // The header read may have fetched the start of the text: with the newline at 40, up to
        // 128 - 41 = 87 bytes.
        std::string text = buf.substr(nl + 1);
        while (text.size() < req.textLength) {
            if (ReadSome(fd, text, req.textLength - text.size(), deadline) != 0) {
                close(fd);
                LogLine(peer, &req, text.size(), kReadWriteError, 0, elapsed());
                return;
            }
        }
        // The reads above ask only for what is missing, so extra bytes can come only with the
        // header.
        if (text.size() > req.textLength) return answerError(kAbnormalError, &req, text.size());
        int code = ValidateRequest(req);
        std::string wave;
        if (code == kOk) code = m_engine.Synthesize(req, text, wave);
        if (code != kOk) return answerError(code, &req, text.size());
        // Header and wave leave in one piece, so the header never waits alone for an ACK.
        const std::size_t waveBytes = wave.size();
        std::string answer = FormatAnswerHeader(kOk, waveBytes);
        answer += wave;
        // Frees the buffer, which clear() need not do, so a slow client does not keep two copies
        // of the wave in memory.
        std::string().swap(wave);
        // The time for writing starts now; synthesis and the wait for the engine lock do not use
        // it up.
        bool sent = WriteAll(fd, answer.data(), answer.size(),
                             Clock::now() + std::chrono::milliseconds(m_opt.writeTimeoutMs));
        close(fd);
        LogLine(peer, &req, text.size(), sent ? kOk : kReadWriteError, waveBytes, elapsed());
    } catch (const std::exception&) {
        close(fd);
        LogLine(peer, nullptr, 0, kMemoryError, 0, elapsed());
    }
}

} // namespace tts
