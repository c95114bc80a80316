/*
 * Runs an HTTP/1.1 front with one poll loop and a pool of worker threads. Run starts the workers
 * and turns its calling thread into the event thread, which alone touches the connections and the
 * buffered-bytes count. A complete request travels to a worker through jobs, its answer comes back
 * through done, and an eventfd wakes the loop to collect it. Bind must succeed before Run, and
 * Stop ends the loop by setting a flag and waking it.
 */
#include "http_front.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// A connection moves through these in order, except that a refusal jumps from Head or Body
// straight to Write. In Working it is neither polled nor subject to a deadline.
enum class Phase { Head, Body, Working, Write, Drain };

struct Conn {
    int fd = -1;
    std::string peerIp;
    int peerPort = 0;
    Phase phase = Phase::Head;
    Clock::time_point phaseStart;
    // Fixed at accept for the head, moved forward as body bytes arrive, and set anew for Write and
    // Drain.
    Clock::time_point deadline;
    std::string in;       // the request as received: head, then body
    std::size_t scan = 0; // start of the first head line not looked at yet
    int lines = 0;        // header lines so far (the request line not counted)
    bool haveLength = false;
    unsigned long long length = 0; // Content-Length
    bool expectContinue = false;
    std::size_t want = 0;     // head and body bytes, once the head is complete
    std::size_t reserved = 0; // body bytes counted against the buffered budget
    std::string out;          // the answer being sent
    std::size_t sent = 0;
    std::size_t drainLimit = 0; // bytes still read and dropped before the close
};

std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return std::string(s);
}

// Compares without regard to ASCII case, as HTTP header names require, and independently of the
// locale.
bool NameIs(std::string_view name, std::string_view want) {
    if (name.size() != want.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char a = name[i], b = want[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

const char* Reason(int status) {
    switch (status) {
    case 400:
        return "Bad Request";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Service Unavailable";
    }
}

std::string StatusAnswer(int status) {
    std::string body = std::to_string(status) + " " + Reason(status) + "\n";
    return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The time by which bytes must have passed at the given rate. With a grace of 10000 ms and a rate
// of 1024, 65536 bytes give 10 s + 64 s = 74 s after start. A rate of 0 counts as 1 to avoid
// dividing by zero.
Clock::time_point RateDeadline(Clock::time_point start, int graceMs, std::size_t bytes, std::size_t rate) {
    return start + Ms(graceMs) + Ms(static_cast<long long>(bytes * 1000 / std::max<std::size_t>(rate, 1)));
}

} // namespace

struct CHttpFront::Impl {
    HttpFrontOptions opt;
    Handler handler;
    Logger log;
    int listenFd = -1;
    int wakeFd = -1;
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::unordered_map<int, Conn> conns;
    // Sum of reserved over all connections. Every path that ends a request's hold on its body goes
    // through Release to keep this true.
    std::size_t buffered = 0;

    // Work handed to the workers and answers coming back.
    struct Job {
        int fd;
        std::string request, ip;
        int port;
    };
    // Guards jobs, done and workersStop while workers are running; the other members need no lock
    // because workers only read handler and wakeFd.
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Job> jobs;
    std::deque<std::pair<int, std::string>> done;
    bool workersStop = false;
    std::vector<std::thread> workers;

    void Log(const Conn& c, const std::string& what) {
        if (log) log(c.peerIp + " " + what);
    }

    // The eventfd adds wakes together, so several answers may cause a single wake-up. The result
    // can be ignored: a write refused because the counter is full means the descriptor is readable
    // anyway.
    void Wake() {
        std::uint64_t one = 1;
        ssize_t n = write(wakeFd, &one, sizeof one);
        (void)n;
    }

    void Worker() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                cv.wait(lock, [&] { return workersStop || !jobs.empty(); });
                // An empty queue after the wait means workersStop was set. Jobs still queued are
                // taken first, which is why Run clears the queue when it stops.
                if (jobs.empty()) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            std::string answer;
            try {
                answer = handler(job.request, job.ip, job.port);
            } catch (...) {
                answer.clear();
            }
            // Each job must yield some answer, because a connection in Working has no deadline and
            // would otherwise stay open until shutdown.
            if (answer.empty()) answer = StatusAnswer(500);
            {
                std::lock_guard lock(mutex);
                done.emplace_back(job.fd, std::move(answer));
            }
            Wake();
        }
    }

    // Setting reserved to 0 makes a second call harmless, as when Close follows Refuse.
    void Release(Conn& c) {
        buffered -= c.reserved;
        c.reserved = 0;
    }

    // Answers with status and closes after the answer (and a drain of what still comes).
    void Refuse(Conn& c, int status, const char* why) {
        Log(c, std::to_string(status) + " refused: " + why);
        Release(c);
        // Swapping with a temporary gives the memory back at once; clear() could keep the
        // capacity.
        std::string().swap(c.in);
        StartWrite(c, StatusAnswer(status), opt.maxBodyBytes + (1u << 20));
    }

    void StartWrite(Conn& c, std::string answer, std::size_t drainLimit) {
        c.out = std::move(answer);
        c.sent = 0;
        c.phase = Phase::Write;
        c.phaseStart = Clock::now();
        // Based on the full answer size, so partial sends do not extend the time.
        c.deadline = RateDeadline(c.phaseStart, opt.graceMs, c.out.size(), opt.minRate);
        c.drainLimit = drainLimit;
    }

    // Looks at the head lines received so far. Returns 0 to wait for more, -1 when the
    // head is complete and accepted, or a status to refuse the request with.
    int ScanHead(Conn& c) {
        for (;;) {
            // scan stays at the start of the first unfinished line, so a line split over several
            // reads is parsed only once its newline is in.
            std::size_t nl = c.in.find('\n', c.scan);
            if (nl == std::string::npos) break;
            std::string_view line(c.in.data() + c.scan, nl - c.scan);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // Only the request line can start at 0, since finishing it moves scan past its
            // newline.
            if (c.scan == 0) {
                if (line.size() > opt.maxRequestLine) return 414;
            } else if (line.empty()) {
                c.scan = nl + 1;
                return HeadComplete(c);
            } else {
                if (++c.lines > opt.maxHeaderLines) return 431;
                std::size_t colon = line.find(':');
                if (colon != std::string_view::npos) {
                    std::string_view name = line.substr(0, colon);
                    std::string value = Trim(line.substr(colon + 1));
                    if (NameIs(name, "Content-Length")) {
                        // At most 18 digits always fit in 64 bits, so stoull below cannot throw.
                        // Signs and lists such as "5, 5" fail the digit test.
                        if (value.empty() || value.size() > 18 ||
                            value.find_first_not_of("0123456789") != std::string::npos)
                            return 400;
                        unsigned long long v = std::stoull(value);
                        // Repeated lengths must agree, or the end of the body would be ambiguous.
                        if (c.haveLength && v != c.length) return 400;
                        c.haveLength = true;
                        c.length = v;
                    } else if (NameIs(name, "Transfer-Encoding")) {
                        // There is no chunked decoder here; the end of a body is known from
                        // Content-Length alone.
                        return 411;
                    } else if (NameIs(name, "Expect")) {
                        // Answered here; the handler sees the body already received.
                        if (NameIs(value, "100-continue")) c.expectContinue = true;
                        // Once the line is cut out, the next one begins at the same scan, hence
                        // the continue instead of advancing. line and name point into c.in and
                        // must not be used after this.
                        c.in.erase(c.scan, nl + 1 - c.scan);
                        continue;
                    }
                }
            }
            c.scan = nl + 1;
        }
        // These two checks bound a head that is still incomplete, so a line or head that never
        // ends cannot grow without limit.
        if (c.scan == 0 && c.in.size() > opt.maxRequestLine) return 414;
        if (c.in.size() > opt.maxHeadBytes) return 431;
        return 0;
    }

    int HeadComplete(Conn& c) {
        // Needed besides the check in ScanHead, which a head completed within one read never
        // reaches. scan is now the exact head length, so body bytes received with it are not
        // counted.
        if (c.scan > opt.maxHeadBytes) return 431;
        if (c.length > opt.maxBodyBytes) return 413;
        // The whole declared length is reserved before the body arrives. With 250 MiB reserved of
        // 256 MiB, a 10 MiB body gets 503 even if its bytes would come slowly.
        if (buffered + c.length > opt.maxBufferedBytes) return 503;
        c.reserved = static_cast<std::size_t>(c.length);
        buffered += c.reserved;
        c.want = c.scan + static_cast<std::size_t>(c.length);
        c.phase = Phase::Body;
        c.phaseStart = Clock::now();
        // A client that sent the body without waiting needs no interim answer. The send is a best
        // effort that neither blocks nor raises SIGPIPE.
        if (c.expectContinue && c.in.size() < c.want) {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            ssize_t n = send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            (void)n;
        }
        return -1;
    }

    // Called after each read from the moment the head is accepted. Without a body, want equals
    // scan and the request goes to a worker at once.
    void BodyProgress(Conn& c) {
        if (c.in.size() >= c.want) {
            c.in.resize(c.want); // anything after the body is not looked at
            c.phase = Phase::Working;
            {
                std::lock_guard lock(mutex);
                // The descriptor is the key that leads the answer back. It cannot be reused for
                // another client meanwhile, because a connection in Working is not closed before
                // its answer is taken or the workers have been joined.
                jobs.push_back(Job{c.fd, std::move(c.in), c.peerIp, c.peerPort});
            }
            std::string().swap(c.in);
            cv.notify_one();
            return;
        }
        // Each received body byte buys time: after 20480 bytes at the default settings the
        // deadline is 10 s + 20 s after the head was completed.
        c.deadline = RateDeadline(c.phaseStart, opt.graceMs, c.in.size() - c.scan, opt.minRate);
    }

    // Reads what the client sent. False when the connection is to be closed at once.
    bool OnReadable(Conn& c) {
        char buf[16384];
        // At most 16 reads of 16 KiB, 256 KiB in all, so one fast sender cannot hold the event
        // thread. poll reports the remaining data again in the next round.
        for (int round = 0; round < 16; ++round) {
            std::size_t room = sizeof buf;
            if (c.phase == Phase::Drain) room = std::min(room, c.drainLimit);
            if (room == 0) return false;
            ssize_t n = recv(c.fd, buf, room, 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false; // the client closed or failed: nobody waits for an answer
            if (c.phase == Phase::Drain) {
                c.drainLimit -= static_cast<std::size_t>(n);
                continue;
            }
            c.in.append(buf, static_cast<std::size_t>(n));
            if (c.phase == Phase::Head) {
                int r = ScanHead(c);
                if (r > 0) {
                    Refuse(c, r, "head");
                    return true;
                }
                if (r == 0) continue;
            }
            BodyProgress(c);
            if (c.phase != Phase::Body) return true;
        }
        return true;
    }

    // Sends what is left of the answer. False when the connection is to be closed at once.
    bool OnWritable(Conn& c) {
        while (c.sent < c.out.size()) {
            ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                c.deadline = RateDeadline(c.phaseStart, opt.graceMs, c.out.size(), opt.minRate);
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            c.sent += static_cast<std::size_t>(n);
        }
        // All sent: stop writing and read what the client may still send until it closes,
        // so the close does not turn into a reset that could drop the answer.
        std::string().swap(c.out);
        shutdown(c.fd, SHUT_WR);
        c.phase = Phase::Drain;
        // Set once; bytes that arrive while draining do not extend it.
        c.deadline = Clock::now() + Ms(2000);
        return true;
    }

    // Destroys the Conn, so references to it are dead afterwards. An unknown descriptor is
    // ignored.
    void Close(int fd) {
        auto it = conns.find(fd);
        if (it == conns.end()) return;
        Release(it->second);
        close(fd);
        conns.erase(it);
    }

    void Accept() {
        for (int i = 0; i < 64; ++i) {
            sockaddr_storage ss{};
            socklen_t len = sizeof ss;
            int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // The waiting connection keeps the listening socket readable, so without the pause
                // poll would return at once and the loop would spin.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    std::this_thread::sleep_for(Ms(20)); // out of descriptors: let some close
                return;
            }
            if (static_cast<int>(conns.size()) >= opt.maxConnections) {
                std::string busy = StatusAnswer(503);
                ssize_t n = send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                (void)n;
                close(fd);
                continue;
            }
            char host[NI_MAXHOST] = "";
            char serv[NI_MAXSERV] = "";
            // The numeric flags avoid a name lookup, which could block the event thread.
            getnameinfo(reinterpret_cast<sockaddr*>(&ss), len, host, sizeof host, serv, sizeof serv,
                        NI_NUMERICHOST | NI_NUMERICSERV);
            Conn c;
            c.fd = fd;
            c.peerIp = host;
            c.peerPort = std::atoi(serv);
            c.phaseStart = Clock::now();
            // Nothing extends this during Head, so sending a byte now and then does not prolong
            // it.
            c.deadline = c.phaseStart + Ms(opt.headTimeoutMs);
            conns.emplace(fd, std::move(c));
        }
    }

    void TakeAnswers() {
        std::uint64_t count = 0;
        // Reset the counter before taking the answers. In the opposite order, the wake for an
        // answer queued in between would be swallowed and that answer would wait for another wake.
        ssize_t n = read(wakeFd, &count, sizeof count);
        (void)n;
        std::deque<std::pair<int, std::string>> ready;
        {
            std::lock_guard lock(mutex);
            ready.swap(done);
        }
        for (auto& [fd, answer] : ready) {
            auto it = conns.find(fd);
            if (it == conns.end()) continue;
            // The budget is held until now because the worker's job kept the body in memory.
            Release(it->second);
            StartWrite(it->second, std::move(answer), 64 * 1024);
            if (!OnWritable(it->second)) Close(fd);
        }
    }

    void Loop() {
        std::vector<pollfd> fds;
        while (!stop.load()) {
            auto now = Clock::now();
            auto next = now + Ms(1000);
            fds.clear();
            fds.push_back({listenFd, POLLIN, 0});
            fds.push_back({wakeFd, POLLIN, 0});
            for (auto& [fd, c] : conns) {
                // Polling it would report a client's hang-up over and over while nothing here
                // could act on it.
                if (c.phase == Phase::Working) continue;
                fds.push_back({fd, static_cast<short>(c.phase == Phase::Write ? POLLOUT : POLLIN), 0});
                next = std::min(next, c.deadline);
            }
            // A negative timeout would make poll wait forever, hence the 0. The cast drops
            // fractions, so 250.7 ms becomes 250 + 1 = 251 and poll does not wake just short of
            // the deadline.
            int waitMs = static_cast<int>(
                std::max<long long>(0, std::chrono::duration_cast<Ms>(next - now).count() + 1));
            int r = poll(fds.data(), fds.size(), waitMs);
            if (r < 0 && errno != EINTR) break;
            if (stop.load()) break;
            if (r > 0) {
                // Connections come before Accept: a descriptor closed here may be given to a new
                // client at once, and the old revents must not be applied to it.
                for (std::size_t i = 2; i < fds.size(); ++i) {
                    if (!fds[i].revents) continue;
                    auto it = conns.find(fds[i].fd);
                    if (it == conns.end()) continue;
                    Conn& c = it->second;
                    bool keep = c.phase == Phase::Write ? OnWritable(c) : OnReadable(c);
                    if (keep && c.phase == Phase::Drain && c.drainLimit == 0) keep = false;
                    if (!keep) Close(fds[i].fd);
                }
                if (fds[1].revents) TakeAnswers();
                if (fds[0].revents) Accept();
            }
            // Deadlines.
            now = Clock::now();
            // Collected first, since Close erases from conns and would break the iteration.
            std::vector<int> expired;
            for (auto& [fd, c] : conns)
                if (c.phase != Phase::Working && now >= c.deadline) expired.push_back(fd);
            for (int fd : expired) {
                Conn& c = conns[fd];
                if (c.phase == Phase::Head || c.phase == Phase::Body) {
                    Refuse(c, 408, c.phase == Phase::Head ? "head too slow" : "body too slow");
                    c.drainLimit = 0; // closed once the answer is out
                } else {
                    if (c.phase == Phase::Write) Log(c, "answer too slow, closed");
                    Close(fd);
                }
            }
        }
    }
};

CHttpFront::CHttpFront(HttpFrontOptions options, Handler handler, Logger log) : m(std::make_unique<Impl>()) {
    m->opt = options;
    m->handler = std::move(handler);
    m->log = std::move(log);
}

CHttpFront::~CHttpFront() {
    Stop();
    if (m->listenFd >= 0) close(m->listenFd);
    if (m->wakeFd >= 0) close(m->wakeFd);
}

bool CHttpFront::IsRunning() const {
    return m->running.load();
}

int CHttpFront::Bind(const std::string& address, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* res = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &res) != 0) return -1;
    int bound = -1;
    for (addrinfo* a = res; a && bound < 0; a = a->ai_next) {
        // Accept relies on the non-blocking listener to end its loop once no connection is
        // waiting.
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        int one = 1;
        // Lets a restarted server bind while connections of the previous one are still in
        // TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, m->opt.backlog) != 0) {
            close(fd);
            continue;
        }
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        // Asks the socket for its port because with port 0 the kernel chose it.
        getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
        bound = ss.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
        // An earlier listener is replaced only once the new one listens; a failed Bind keeps the
        // old one.
        if (m->listenFd >= 0) close(m->listenFd);
        m->listenFd = fd;
    }
    freeaddrinfo(res);
    return bound;
}

// Blocks until the loop ends. stop is never cleared, so a Stop made before Run makes the loop end
// without serving.
bool CHttpFront::Run() {
    if (m->listenFd < 0) return false;
    if (m->wakeFd < 0) m->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m->wakeFd < 0) return false;
    {
        std::lock_guard lock(m->mutex);
        m->workersStop = false;
    }
    for (int i = 0; i < std::max(1, m->opt.workers); ++i)
        m->workers.emplace_back([this] { m->Worker(); });
    m->running.store(true);
    m->Loop();
    {
        std::lock_guard lock(m->mutex);
        m->workersStop = true;
        // Requests not yet started are dropped, while the joins below wait for handlers already
        // running. Only then are the connections closed, without sending further answers.
        m->jobs.clear();
    }
    m->cv.notify_all();
    for (auto& t : m->workers)
        t.join();
    m->workers.clear();
    m->done.clear();
    for (auto& [fd, c] : m->conns)
        close(fd);
    m->conns.clear();
    m->buffered = 0;
    m->running.store(false);
    return true;
}

// The flag is set before the wake so that the woken loop sees it. This does not wait: Run must
// have returned before the object is destroyed.
void CHttpFront::Stop() {
    m->stop.store(true);
    if (m->wakeFd >= 0) m->Wake();
}
