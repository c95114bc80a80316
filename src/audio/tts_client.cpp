/*
 * Sends one text-to-speech request over a fresh TCP connection and returns the answer's wave file
 * in a malloc block. TTSRequestBufferEx calls Request, which checks the settings, resolves and
 * connects, sends a header line plus the text, then reads the answer's header line and body. The
 * sockets are non-blocking, and calls that would block go through WaitFor, which applies the time
 * limit and the abort flag. The limits and that flag are process-wide atomics; a request reads its
 * limits once, so a change affects later requests.
 */
#include "audio/tts_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kMagic = "ZTTS/1";
constexpr std::size_t kMaxAnswerHeader = 64;

std::atomic<int> g_connectMs{3000};
std::atomic<int> g_ioMs{10000};

// Closes the descriptor when the request ends, whichever way.
struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) close(fd);
    }
};

// Requests end at once after TTSAbortRequests.
std::atomic<bool> g_aborted{false};

// Waits until fd is ready for events; false on time-out, error or abort (checked every
// 50 ms).
bool WaitFor(int fd, short events, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so repeated polls and EINTR retries do not extend it, and a
    // steady clock ignores changes of the system time.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (g_aborted.load()) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        // Short slices let the abort flag be noticed: with 120 ms left, the polls last at most 50,
        // 50 and 20 ms.
        int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
        if (r == 0) continue;
        if (r < 0 && errno == EINTR) continue;
        // Error and hang-up events count as ready too; the caller's next socket call then reports
        // the failure.
        return r > 0;
    }
}

// Connects to one address within the time limit; the socket stays non-blocking.
int ConnectOne(const addrinfo* a, int timeoutMs, int& error) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
        error = TTS_SOCKET_ERROR;
        return -1;
    }
    int r = connect(fd, a->ai_addr, a->ai_addrlen);
    // Writability only says that the connection attempt has ended, so SO_ERROR must tell success
    // from failure.
    if (r != 0 && errno == EINPROGRESS) {
        if (WaitFor(fd, POLLOUT, timeoutMs)) {
            int soerr = 0;
            socklen_t len = sizeof soerr;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len) == 0 && soerr == 0) r = 0;
        }
    }
    if (r != 0) {
        close(fd);
        error = TTS_CONNECT_ERROR;
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const char* data, std::size_t size, int ioMs) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE, which by default
        // ends the process.
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Each wait gets the full ioMs again, so the limit bounds a stall and not the whole
        // transfer.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, ioMs)) continue;
        return false;
    }
    return true;
}

// Reads up to size bytes; returns the count (0 at the end of the stream), -1 on error or
// when nothing arrives within the time limit.
ssize_t RecvSome(int fd, char* data, std::size_t size, int ioMs) {
    for (;;) {
        ssize_t n = recv(fd, data, size, 0);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLIN, ioMs)) continue;
        return -1;
    }
}

// The whole text must be the number: "12x" fails because p stops before the end, and an empty or
// out-of-range field fails as well.
template <typename T>
bool ParseNumber(std::string_view s, T& v) {
    if (s.empty() || s.size() > 20) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

// "ZTTS/1 <code> <length>"
bool ParseAnswerHeader(std::string_view line, int& code, unsigned long long& length) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t a = line.find(' ');
    if (a == std::string_view::npos || line.substr(0, a) != kMagic) return false;
    // For "ZTTS/1 0 48044", a is 6 and b is 8, so the code is "0" and the length "48044". A
    // further field would stay in the length text and make its parse fail.
    std::size_t b = line.find(' ', a + 1);
    if (b == std::string_view::npos) return false;
    return ParseNumber(line.substr(a + 1, b - a - 1), code) && ParseNumber(line.substr(b + 1), length);
}

std::uint32_t Le32(const unsigned char* p) {
    // p[3] is made unsigned before the shift because its top bit would otherwise land in the sign
    // bit of int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

int Request(const char* szServer, int nPort, const char* szText, int nTextLen, int nSpeaker, int nVoiceFormat,
            int nTextFormat, int nVolume, int nSpeed, int nPitch, int nIndex, unsigned char*& block, int& outLen) {
    // The settings are checked here, before anything goes on the wire; the server checks
    // them again.
    if (!szText || nTextLen <= 0 || nTextLen > TTS_MAX_TEXT_BYTES) return TTS_TEXT_ERROR;
    if (nVoiceFormat != TTS_FORMAT_WAVE) return TTS_VOICE_FORMAT_ERROR;
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    if (!in(nSpeaker, 0, 400) || !in(nTextFormat, 0, 3) || !in(nVolume, 0, 500) || !in(nSpeed, 50, 400) ||
        !in(nPitch, 50, 200) || !in(nIndex, 0, 100))
        return TTS_PARAMETER_ERROR;
    if (!szServer || !*szServer) return TTS_HOSTNAME_ERROR;
    if (nPort <= 0 || nPort > 65535) return TTS_CONNECT_ERROR;

    const int connectMs = g_connectMs.load();
    const int ioMs = g_ioMs.load();

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* res = nullptr;
    std::string port = std::to_string(nPort);
    if (getaddrinfo(szServer, port.c_str(), &hints, &res) != 0 || !res) return TTS_HOSTNAME_ERROR;
    Socket sock;
    int error = TTS_CONNECT_ERROR;
    // The resolved addresses are tried in order until one connects. Each gets the full connect
    // limit, and error keeps the failure of the last one tried.
    for (addrinfo* a = res; a && sock.fd < 0; a = a->ai_next) sock.fd = ConnectOne(a, connectMs, error);
    freeaddrinfo(res);
    if (sock.fd < 0) return error;

    std::string request(kMagic);
    // The field order is part of the protocol. With the defaults of CTTSLib and a 5-byte text the
    // line is "ZTTS/1 100 11 0 100 100 100 1 5".
    for (int v : {nSpeaker, nVoiceFormat, nTextFormat, nVolume, nSpeed, nPitch, nIndex, nTextLen}) {
        request += ' ';
        request += std::to_string(v);
    }
    request += '\n';
    request.append(szText, static_cast<std::size_t>(nTextLen));
    if (!SendAll(sock.fd, request.data(), request.size(), ioMs)) return TTS_READ_WRITE_ERROR;

    // The answer's header line, read byte by byte up to its newline so that nothing of the
    // body is taken with it.
    std::string head;
    for (;;) {
        char ch;
        ssize_t n = RecvSome(sock.fd, &ch, 1, ioMs);
        // A stream that ends before the newline (n is 0) is a failure here, just like an error.
        if (n <= 0) return TTS_READ_WRITE_ERROR;
        if (ch == '\n') break;
        head += ch;
        // At most 63 characters may precede the newline, so an endless line cannot grow head
        // without limit.
        if (head.size() >= kMaxAnswerHeader) return TTS_RESULT_ERROR;
    }
    int code = 0;
    unsigned long long length = 0;
    if (!ParseAnswerHeader(head, code, length)) return TTS_RESULT_ERROR;
    // Listed codes -15 to -1 pass through unchanged; any other nonzero code becomes
    // TTS_RESULT_ERROR.
    if (code != 0) return code >= TTS_ABNORMAL_ERROR && code <= TTS_HOSTNAME_ERROR ? code : TTS_RESULT_ERROR;
    // Checked before the allocation: 12 bytes is the least TTSIsWaveFile can examine, and the
    // upper bound also lets the length fit the int outLen.
    if (length < 12 || length > static_cast<unsigned long long>(TTS_MAX_ANSWER_BYTES)) return TTS_RESULT_ERROR;

    auto* data = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length)));
    if (!data) return TTS_MEMORY_ERROR;
    std::size_t got = 0;
    while (got < length) {
        ssize_t n = RecvSome(sock.fd, reinterpret_cast<char*>(data) + got,
                             std::min<std::size_t>(static_cast<std::size_t>(length) - got, 1 << 16), ioMs);
        if (n <= 0) {
            std::free(data);
            return TTS_READ_WRITE_ERROR;
        }
        got += static_cast<std::size_t>(n);
    }
    // From the malloc on, each failure path frees data itself; block and outLen are set only once
    // the file has passed this check.
    if (!TTSIsWaveFile(data, static_cast<long long>(length))) {
        std::free(data);
        return TTS_RESULT_ERROR;
    }
    block = data;
    outLen = static_cast<int>(length);
    return 0;
}

} // namespace

bool TTSIsWaveFile(const unsigned char* p, long long size) {
    if (!p || size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
    // The RIFF size leaves out the first 8 bytes: a file with a 44-byte header and 176400 data
    // bytes stores 176436, and 176436 + 8 = 176444. Extra bytes behind the file are accepted.
    if (static_cast<long long>(Le32(p + 4)) + 8 > size) return false;
    bool haveFmt = false;
    long long pos = 12;
    while (pos + 8 <= size) {
        const unsigned char* c = p + pos;
        long long len = Le32(c + 4);
        // The room left is computed by subtraction after the 8-byte chunk header, so the chunk
        // fields read below lie inside the buffer.
        if (len > size - pos - 8) return false;
        if (std::memcmp(c, "fmt ", 4) == 0) {
            if (len < 16) return false;
            unsigned tag = Le16(c + 8), channels = Le16(c + 10), bits = Le16(c + 22);
            std::uint32_t rate = Le32(c + 12);
            if ((tag != 1 && tag != 3 && tag != 0xFFFE) || channels < 1 || channels > 8 || rate < 1000 ||
                rate > 384000 || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
                return false;
            haveFmt = true;
        } else if (std::memcmp(c, "data", 4) == 0) {
            // The format chunk must come before the data chunk; the walk stops here, so later
            // chunks are not examined.
            return haveFmt;
        }
        // Chunks are padded to an even length: a 5-byte chunk at 12 puts the next one at 12 + 8 +
        // 5 + 1 = 26.
        pos += 8 + len + (len & 1);
    }
    return false;
}

unsigned char* TTSRequestBufferEx(int* pHandle, const char* szServer, int nPort, const char* szText, int nTextLen,
                                  int* pnOutLen, int nSpeaker, int nVoiceFormat, int nTextFormat, int nVolume,
                                  int nSpeed, int nPitch, int nIndex, int /*nReserved1*/, int /*nReserved2*/,
                                  int* pnError, void* /*pOptional*/) {
    unsigned char* block = nullptr;
    int outLen = 0;
    // This code stands when pnOutLen is null: nothing is sent, since the length could not be
    // returned.
    int code = TTS_PARAMETER_ERROR;
    if (pnOutLen) {
        // Exceptions such as a failed string allocation become error codes, so callers need to
        // handle only the null result.
        try {
            code = Request(szServer, nPort, szText, nTextLen, nSpeaker, nVoiceFormat, nTextFormat, nVolume, nSpeed,
                           nPitch, nIndex, block, outLen);
        } catch (const std::bad_alloc&) {
            code = TTS_MEMORY_ERROR;
        } catch (...) {
            code = TTS_UNKNOWN_ERROR;
        }
    }
    if (pHandle) *pHandle = -1;
    if (pnError) *pnError = code;
    if (code != 0) return nullptr;
    *pnOutLen = outLen;
    return block;
}

int TTSBufferFree(void* pBlock) {
    if (!pBlock) return 0;
    std::free(pBlock);
    return 1;
}

void TTSSetTimeouts(int nConnectMs, int nIoMs) {
    g_connectMs.store(std::clamp(nConnectMs, 1, 600000));
    g_ioMs.store(std::clamp(nIoMs, 1, 600000));
}

void TTSAbortRequests() { g_aborted.store(true); }

void TTSGetTimeouts(int& nConnectMs, int& nIoMs) {
    nConnectMs = g_connectMs.load();
    nIoMs = g_ioMs.load();
}
