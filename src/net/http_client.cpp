/*
 * Runs HTTP GETs and multipart file POSTs over libcurl, each on its own CurlTransfer, which owns
 * the handles and keeps the progress. Drive pumps a transfer in the calling thread while the Down
 * and Up callbacks update its fields. A download takes two steps: Open or Request runs until the
 * head is judged, then a single ReadInto or ReadAll takes the body and closes the transfer. An
 * upload is one call, with UpRead producing head, data and closing text piece by piece. The free
 * functions wrap both, and all transfers share the time-outs and the abort flag.
 */
#include "net/http_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "text/strutil.h"

namespace {

using Clock = std::chrono::steady_clock;

// libcurl wants its global set-up done before other use and not by two threads at once, hence the
// call_once.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The executable's base name: the user agent of every GET.
const std::string& AgentName() {
    static const std::string name = [] {
        std::error_code ec;
        // If the link cannot be read, ec is set and the fixed name is used, so the agent is not
        // empty.
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        std::string base = ec ? std::string() : exe.filename().string();
        return base.empty() ? std::string("ZelStudy") : base;
    }();
    return name;
}

// Loopback never goes through a proxy, whatever the environment says.
std::string NoProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* var : {"no_proxy", "NO_PROXY"}) {
        const char* v = std::getenv(var);
        // The lower-case name wins; an empty variable counts as unset and lets the next one be
        // tried.
        if (v && *v) {
            list = std::string(v) + "," + list;
            break;
        }
    }
    return list;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// Parses a port text: decimal digits only, 1..65535.
bool ParsePort(std::string_view text, int& port) {
    // At most five characters keep v at 99999 or below, so it cannot overflow before the range
    // test. port is written only on success.
    if (text.empty() || text.size() > 5) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > 65535) return false;
    port = v;
    return true;
}

// The path as it goes on the request line: bytes a URL cannot carry as they are
// (spaces, non-ASCII bytes, "#" and the like) become %XX; everything else, "%" included,
// goes out unchanged.
std::string RequestPath(std::string_view path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    // The bytes must be unsigned: a negative value would give c >> 4 an invalid index. "/a b"
    // becomes "/a%20b", and byte 0xB1 becomes "%B1" (0xB1 >> 4 is 11, 0xB1 & 15 is 1).
    for (unsigned char c : path) {
        if (c <= ' ' || c >= 0x7F || std::strchr("\"#<>\\^`{|}", c) != nullptr) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

// The libcurl handles and the state of one transfer.
struct CurlTransfer {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // True once easy is attached to multi; the destructor detaches it only then.
    bool added = false;

    // progress of the transfer
    Clock::time_point lastActivity = Clock::now();
    bool connected = false;
    bool done = false;
    // Sets a stall apart from other failures, so that Upload can name it "Timed out".
    bool stalled = false;
    CURLcode result = CURLE_OK;

    // GET: response head
    bool headersDone = false;
    bool hasLength = false;
    int64_t contentLength = -1;
    bool badHead = false;

    // GET: body
    bool reading = false;
    // Points at the caller's function and is no copy. ReadInto sets it and closes the transfer
    // before it returns.
    const std::function<bool(const char*, size_t)>* sink = nullptr;
    int64_t received = 0;
    bool sinkFailed = false;
    bool report = false;
    CKsHttpDown* down = nullptr;
    bool refused = false;

    // POST: the body to send
    std::string head;
    const char* data = nullptr;
    size_t dataSize = 0;
    size_t chunk = 4096;
    size_t pos = 0;        // bytes of the whole body handed to libcurl
    size_t blockDone = 0;  // bytes of the current data block handed
    // Grows by whole data blocks only, so it can lag behind pos. This is the figure OnProgress
    // gets.
    int64_t sentCount = 0;
    bool begun = false;
    CKsHttpFileUp* up = nullptr;
    std::string answer;
    bool answerCut = false;

    CurlTransfer() {
        GlobalInit();
        multi = curl_multi_init();
        easy = curl_easy_init();
    }
    ~CurlTransfer() {
        // The easy handle leaves multi before either is cleaned up. The header list goes last,
        // because libcurl holds only a pointer to it.
        if (added) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        if (headers) curl_slist_free_all(headers);
    }
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    bool Ok() const { return multi && easy; }
    void Touch() { lastActivity = Clock::now(); }
    long Status() const {
        // Stays 0 until a status line has arrived, which is how callers tell "no answer" from an
        // HTTP error.
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    // Options every transfer shares.
    void Common(const std::string& url, const char* agent) {
        const CHttpTimeouts& t = HttpTimeouts();
        static const std::string noProxy = NoProxyList();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http");
        // A redirect is not followed; its 3xx status then fails the 2xx test like any other error.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for time-outs, which do not go together with several
        // threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, agent);
        curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
        // A value of 0 would select libcurl's own default, hence at least 1 ms.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, t.m_nConnectMs)));
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024L);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    }

    bool Start() {
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) return false;
        added = true;
        Touch();
        return true;
    }

    // Runs the transfer until it ends, stalls, or (untilHead) the response head is in.
    void Drive(bool untilHead) {
        const CHttpTimeouts& t = HttpTimeouts();
        // Restarts the stall clock, so the pause between Request and ReadInto does not count as
        // silence.
        Touch();
        while (!done) {
            // Looked at on every turn. A turn waits at most 50 ms in the poll below, so an abort
            // takes effect soon without a wake-up call.
            if (TransfersAborted()) {
                done = true;
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                done = true;
                result = CURLE_FAILED_INIT;
                break;
            }
            int left = 0;
            // The end of a transfer and its result code are reported only through this queue.
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                    done = true;
                    result = msg->data.result;
                }
            }
            // With untilHead the loop leaves while the transfer is still attached, and a second
            // Drive continues it from there.
            if (done || (untilHead && headersDone)) break;
            if (!connected) {
                curl_off_t ct = 0;
                // A connect time above 0 shows that the connection stands; the stall clock starts
                // anew from that moment.
                if (curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &ct) == CURLE_OK && ct > 0) {
                    connected = true;
                    Touch();
                }
            }
            // Until the connection is seen standing, the connect time-out runs first; the
            // stall limit then still ends a transfer that never got going.
            const int64_t limit = static_cast<int64_t>(std::max(1, t.m_nStallMs)) +
                                  (connected ? 0 : static_cast<int64_t>(std::max(1, t.m_nConnectMs)));
            // With 5000 ms to connect and 20000 ms to stall, silence may last 25000 ms before the
            // connection stands and 20000 ms after it. Every callback resets the clock through
            // Touch, so a slow transfer that keeps moving is not cut off.
            if (Clock::now() - lastActivity > std::chrono::milliseconds(limit)) {
                stalled = true;
                done = true;
                result = CURLE_OPERATION_TIMEDOUT;
                break;
            }
            curl_multi_poll(multi, nullptr, 0, 50, nullptr);
        }
    }
};

namespace {

// A header line of a GET's answer. At the blank line ending the head the status and the
// Content-Length are judged; a head that fails ends the transfer at once.
size_t DownHeader(char* ptr, size_t size, size_t n, void* user) {
    auto* x = static_cast<CurlTransfer*>(user);
    size_t len = size * n;
    x->Touch();
    std::string_view line(ptr, len);
    if (StartsWithNoCase(line, "HTTP/")) {  // a new status line starts a new head
        x->hasLength = false;
        x->contentLength = -1;
        return len;
    }
    if (StartsWithNoCase(line, "content-length:")) {
        std::string v = TrimWs(line.substr(15));
        // Eighteen digits always fit an int64_t, so strtoll cannot overflow. An empty value, a
        // sign or a list of numbers marks the head as bad.
        bool digits = !v.empty() && v.size() <= 18 &&
                      std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits) {
            x->hasLength = true;
            x->contentLength = std::strtoll(v.c_str(), nullptr, 10);
        } else {
            x->hasLength = false;
            x->badHead = true;
        }
        return len;
    }
    if (line == "\r\n" || line == "\n") {
        // Judged at the blank line, once every header has been seen. A 404, or a 200 without
        // Content-Length, returns 0 here; libcurl takes that as a write error and stops.
        long status = x->Status();
        if (status < 200 || status > 299 || !x->hasLength || x->badHead ||
            x->contentLength > CKsHttpDown::kMaxBody) {
            x->badHead = true;
            return 0;  // ends the transfer: a failed GET
        }
        // Lets Drive(true) return while the body is still to come.
        x->headersDone = true;
    }
    return len;
}

size_t DownWrite(char* ptr, size_t size, size_t n, void* user) {
    auto* x = static_cast<CurlTransfer*>(user);
    size_t len = size * n;
    x->Touch();
    // libcurl keeps the piece it could not deliver and offers it again after the unpause in
    // ReadInto, so nothing is lost between the two steps.
    if (!x->reading || !x->sink) return CURL_WRITEFUNC_PAUSE;  // the reader takes the body
    if (x->received + static_cast<int64_t>(len) > x->contentLength) {
        x->sinkFailed = true;  // never more than announced
        return 0;
    }
    bool ok = false;
    // The sink may throw, for instance when memory runs out, and an exception must not pass
    // through libcurl's C code.
    try {
        ok = (*x->sink)(ptr, len);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        x->sinkFailed = true;
        return 0;
    }
    x->received += static_cast<int64_t>(len);
    // Asked after the sink has taken the piece, so the count covers only bytes handed on. An
    // answer of 0 makes the whole read fail.
    if (x->report && x->down && x->down->OnProgress(x->contentLength, x->received) == 0) {
        x->refused = true;
        return 0;
    }
    return len;
}

}  // namespace

CHttpTimeouts& HttpTimeouts() {
    // The one shared set. Drive holds a reference to it, so a changed stall limit reaches a
    // running transfer too, while the connect limit given to libcurl stays as Common read it.
    static CHttpTimeouts t;
    return t;
}

namespace {
// Visible in this file only, and nothing lowers it again: after AbortTransfers, later transfers
// also end on Drive's first turn.
std::atomic<bool> g_aborted{false};
}  // namespace

void AbortTransfers() { g_aborted.store(true); }

bool TransfersAborted() { return g_aborted.load(); }

bool HasHttpScheme(std::string_view url) { return StartsWithNoCase(url, "http://"); }

std::string CompleteHttpUrl(std::string_view url) {
    if (HasHttpScheme(url)) return std::string(url);
    return "http://" + std::string(url);
}

// Expects the address without its scheme. "study.local:8080/a?x=1" gives host "study.local", port
// 8080 and path "/a?x=1"; without a slash the path is "/", without a colon the port is 80. The
// outputs may be partly written when it returns false.
bool SplitHostPortPath(std::string_view rest, std::string& host, int& port, std::string& path,
                       bool portAfterFirstColon) {
    size_t slash = rest.find('/');
    std::string_view hostPart = slash == std::string_view::npos ? rest : rest.substr(0, slash);
    path = slash == std::string_view::npos ? std::string("/") : std::string(rest.substr(slash));
    port = 80;
    // This matters for IPv6: in "::1:8080" the last colon gives host "::1" and port 8080, while
    // the first one leaves ":1:8080", which ParsePort rejects.
    size_t colon = portAfterFirstColon ? hostPart.find(':') : hostPart.rfind(':');
    if (colon != std::string_view::npos) {
        if (!ParsePort(hostPart.substr(colon + 1), port)) return false;
        hostPart = hostPart.substr(0, colon);
    }
    host = std::string(hostPart);
    if (host.empty()) return false;
    // A host is a name or an address: nothing that could change the meaning of the URL.
    for (unsigned char c : host) {
        // "user@host" and "host?x" fail here instead of turning into log-in data or a query.
        if (c <= ' ' || c == '/' || c == '?' || c == '#' || c == '@' || c == '\\' || c >= 0x7F)
            return false;
    }
    for (unsigned char c : path) {
        if (c < ' ' || c == 0x7F) return false;  // no line breaks or controls on the request line
    }
    return true;
}

// ---------------------------------------------------------------------------------
// CKsHttpDown

CKsHttpDown::CKsHttpDown() { GlobalInit(); }

CKsHttpDown::~CKsHttpDown() { Close(); }

// The default lets the transfer run on; an override returns 0 to stop it.
int CKsHttpDown::OnProgress(int64_t, int64_t) { return 1; }

void CKsHttpDown::Close() { m_pXfer.reset(); }

int CKsHttpDown::Open(const std::string& url) {
    std::string_view rest(url);
    if (rest.size() > 7 && HasHttpScheme(rest)) rest.remove_prefix(7);
    std::string host, path;
    int port = 80;
    // An earlier transfer is dropped even when the new address turns out to be invalid.
    Close();
    if (!SplitHostPortPath(rest, host, port, path, false)) return 0;
    m_szServer = host;
    m_nPort = port;
    return Request(path);
}

// Uses the server and port that Open stored. m_pXfer is set only on success, so after a 0 every
// read fails at once.
int CKsHttpDown::Request(const std::string& path) {
    Close();
    m_szObject = path;
    m_nLength = 0;
    try {
        auto x = std::make_unique<CurlTransfer>();
        if (!x->Ok()) return 0;
        std::string host = m_szServer;
        // A plain IPv6 address needs brackets in a URL, or its colons would run into the port:
        // "::1" becomes "[::1]".
        if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
        std::string url = "http://" + host + ":" + std::to_string(m_nPort) + RequestPath(m_szObject);
        x->Common(url, AgentName().c_str());
        x->headers = curl_slist_append(nullptr, "Accept:");  // no accept types
        curl_easy_setopt(x->easy, CURLOPT_HTTPHEADER, x->headers);
        // An HTTP/1.0 client is not sent a chunked answer, which would come without the
        // Content-Length that DownHeader insists on.
        curl_easy_setopt(x->easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(x->easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(x->easy, CURLOPT_HEADERFUNCTION, DownHeader);
        curl_easy_setopt(x->easy, CURLOPT_HEADERDATA, x.get());
        curl_easy_setopt(x->easy, CURLOPT_WRITEFUNCTION, DownWrite);
        curl_easy_setopt(x->easy, CURLOPT_WRITEDATA, x.get());
        x->down = this;
        m_nStatus = 0;
        if (!x->Start()) return 0;
        x->Drive(true);
        // Stored ahead of the checks, so a refused answer such as 404 still leaves its status to
        // the caller.
        m_nStatus = x->Status();
        if (!x->headersDone || x->badHead) return 0;
        // An answer with an empty body can already be over at this point; only a failed end counts
        // against it.
        if (x->done && x->result != CURLE_OK) return 0;
        m_nLength = x->contentLength;
        m_pXfer = std::move(x);
        return 1;
    } catch (...) {
        Close();
        return 0;
    }
}

// Takes the body once: whatever the outcome, the transfer is closed and a further read returns
// false. Afterwards m_nLength holds the bytes received instead of those announced.
bool CKsHttpDown::ReadInto(const std::function<bool(const char*, size_t)>& sink, bool report) {
    if (!m_pXfer) return false;
    CurlTransfer& x = *m_pXfer;
    // The three fields are set before the unpause, because libcurl may call DownWrite from inside
    // curl_easy_pause.
    x.sink = &sink;
    x.report = report;
    x.reading = true;
    if (!x.done) {
        curl_easy_pause(x.easy, CURLPAUSE_CONT);  // hands over what arrived meanwhile
        x.Drive(false);
    }
    // The byte count is compared as well, so a body that stops early does not pass as complete.
    bool ok = x.done && x.result == CURLE_OK && !x.sinkFailed && !x.refused && x.received == x.contentLength;
    m_nLength = x.received;
    Close();
    return ok;
}

std::unique_ptr<std::vector<char>> CKsHttpDown::ReadAll(int64_t initial, int64_t growth, bool report,
                                                        int chunk) {
    if (!m_pXfer) return nullptr;
    try {
        auto buf = std::make_unique<std::vector<char>>();
        // A hint only: never more than 1 MiB up front, whatever the server announced.
        int64_t reserve = std::clamp<int64_t>(initial, 0, int64_t(1) << 20);
        // A hint of 5242890 reserves 1048577 bytes, the extra one for the terminating zero. The
        // vector grows from there as data arrives.
        buf->reserve(static_cast<size_t>(reserve) + 1);
        std::vector<char>* b = buf.get();
        std::function<bool(const char*, size_t)> sink = [b](const char* p, size_t n) {
            b->insert(b->end(), p, p + n);
            return true;
        };
        if (!ReadInto(sink, report)) return nullptr;
        // The zero is not part of the body; callers that need the exact bytes take it off again.
        buf->push_back('\0');
        return buf;
    } catch (...) {
        Close();
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------
// CKsHttpFileUp

namespace {

// Hands over the next bytes of head, data and closing text from wherever pos stands; one call may
// cross from one section into the next. OnProgress is told of whole blocks: 10000 bytes in blocks
// of 4096 report 4096, 8192 and 10000.
size_t UpRead(char* buffer, size_t size, size_t n, void* user) {
    auto* x = static_cast<CurlTransfer*>(user);
    size_t room = size * n;
    size_t out = 0;
    x->Touch();
    const size_t headLen = x->head.size();
    const size_t closeLen = std::strlen(CKsHttpFileUp::kClosing);
    while (out < room) {
        if (x->pos < headLen) {
            size_t k = std::min(room - out, headLen - x->pos);
            std::memcpy(buffer + out, x->head.data() + x->pos, k);
            out += k;
            x->pos += k;
            continue;
        }
        // Happens once, after the head and before the first data byte, and for an empty data block
        // too.
        if (!x->begun) {
            x->begun = true;
            x->up->OnBegin(static_cast<int64_t>(x->dataSize));
        }
        size_t dataPos = x->pos - headLen;
        if (dataPos < x->dataSize) {
            // dataPos - blockDone is where the current block began, so its length stays the same
            // when libcurl takes it in several pieces. At dataPos 9000 with blockDone 808 the
            // block began at 8192, and 10000 - 8192 leaves 1808 bytes.
            size_t blockLen = std::min(x->chunk, x->dataSize - (dataPos - x->blockDone));
            size_t k = std::min(room - out, blockLen - x->blockDone);
            std::memcpy(buffer + out, x->data + dataPos, k);
            out += k;
            x->pos += k;
            x->blockDone += k;
            if (x->blockDone == blockLen) {
                x->blockDone = 0;
                x->sentCount += static_cast<int64_t>(blockLen);
                // An answer of 0 stops the POST. The closing text has not gone out by then, so pos
                // is below total even after the last block.
                if (x->up->OnProgress(x->sentCount, static_cast<int64_t>(x->dataSize)) == 0) {
                    x->refused = true;
                    return CURL_READFUNC_ABORT;
                }
            }
            continue;
        }
        size_t closePos = dataPos - x->dataSize;
        if (closePos < closeLen) {
            size_t k = std::min(room - out, closeLen - closePos);
            std::memcpy(buffer + out, CKsHttpFileUp::kClosing + closePos, k);
            out += k;
            x->pos += k;
            continue;
        }
        break;  // everything handed over
    }
    return out;
}

size_t UpWrite(char* ptr, size_t size, size_t n, void* user) {
    auto* x = static_cast<CurlTransfer*>(user);
    size_t len = size * n;
    x->Touch();
    // The answer is never longer than kMaxAnswer, so this cannot wrap below zero.
    size_t room = CKsHttpFileUp::kMaxAnswer - x->answer.size();
    if (len > room) {
        x->answer.append(ptr, room);
        // Returning 0 makes libcurl report a write error; this flag tells Upload that the cut was
        // intended and the answer counts.
        x->answerCut = true;
        return 0;  // the answer is read once, up to its limit
    }
    x->answer.append(ptr, len);
    return len;
}

// Keeps the stall clock alive while headers come in; their content is not looked at.
size_t UpHeader(char*, size_t size, size_t n, void* user) {
    static_cast<CurlTransfer*>(user)->Touch();
    return size * n;
}

}  // namespace

CKsHttpFileUp::CKsHttpFileUp() { GlobalInit(); }
CKsHttpFileUp::~CKsHttpFileUp() = default;
void CKsHttpFileUp::OnBegin(int64_t) {}
int CKsHttpFileUp::OnProgress(int64_t, int64_t) { return 1; }
// Reached only after the whole body was sent and a 2xx answer came, not after a failure.
void CKsHttpFileUp::OnEnd(int64_t) {}

std::string CKsHttpFileUp::PartHead(const std::string& field, const std::string& fileName) {
    // A quote or line break in a name would end the header line early, so a"b goes out as a%22b.
    auto quoted = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            if (c == '"') out += "%22";
            else if (c == '\r') out += "%0D";
            else if (c == '\n') out += "%0A";
            else if (c == '\0') out += "%00";
            else out += c;
        }
        return out;
    };
    // The delimiter is the boundary from Upload's Content-Type header with two more dashes in
    // front, as multipart bodies require. The two have to change together.
    return "-----------------------------7d16d3Kesto\r\nContent-Disposition: form-data; name=\"" +
           quoted(field) + "\"; filename=\"" + quoted(fileName) +
           "\"\r\nContent-Type: image/jpeg\r\n\r\n";
}

int CKsHttpFileUp::Upload(const void* data, size_t size, const std::string& url, const std::string& field,
                          const std::string& fileName, std::string& response) {
    m_nStatus = 0;
    m_strError.clear();
    try {
        std::string_view rest(url);
        if (HasHttpScheme(rest)) rest.remove_prefix(7);
        size_t slash = rest.find('/');
        if (slash == std::string_view::npos || slash == 0) {
            m_strError = "Invalid server url";
            return 0;
        }
        std::string host, path;
        int port = 80;
        if (!SplitHostPortPath(rest, host, port, path, true)) return 0;
        if (size > 0 && data == nullptr) return 0;

        CurlTransfer x;
        if (!x.Ok()) {
            m_strError = "Failed to open session";
            return 0;
        }
        if (host.find(':') != std::string::npos) host = "[" + host + "]";
        std::string full = "http://" + host + ":" + std::to_string(port) + RequestPath(path);
        x.Common(full, "HttpFileUp");
        // The empty "Expect:" removes the header libcurl may add to larger POSTs, so the body goes
        // out without waiting for a 100 answer.
        for (const char* h :
             {"Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-powerpoint, "
              "application/vnd.ms-excel, application/msword, */*",
              "Accept-Language: ko",
              "Content-Type: multipart/form-data; boundary=---------------------------7d16d3Kesto",
              "Accept-Encoding: gzip, deflate", "Expect:"}) {
            // On failure the append leaves the old list intact, and x.headers still points to it
            // for the destructor to free.
            curl_slist* next = curl_slist_append(x.headers, h);
            if (!next) return 0;
            x.headers = next;
        }
        x.head = PartHead(field, fileName);
        x.data = static_cast<const char*>(data);
        x.dataSize = size;
        // At least 1: with blocks of length 0, UpRead would go round without moving forward.
        x.chunk = static_cast<size_t>(std::max(1, m_nChunk));
        x.up = this;
        // Has to match to the byte what UpRead yields, since it is announced as the body's length
        // and compared with pos afterwards.
        const size_t total = x.head.size() + std::strlen(kClosing) + size;
        curl_easy_setopt(x.easy, CURLOPT_HTTPHEADER, x.headers);
        curl_easy_setopt(x.easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        // The header above stays where it is; this only makes libcurl unpack a packed answer.
        curl_easy_setopt(x.easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        curl_easy_setopt(x.easy, CURLOPT_POST, 1L);
        curl_easy_setopt(x.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(total));
        curl_easy_setopt(x.easy, CURLOPT_READFUNCTION, UpRead);
        curl_easy_setopt(x.easy, CURLOPT_READDATA, &x);
        curl_easy_setopt(x.easy, CURLOPT_WRITEFUNCTION, UpWrite);
        curl_easy_setopt(x.easy, CURLOPT_WRITEDATA, &x);
        curl_easy_setopt(x.easy, CURLOPT_HEADERFUNCTION, UpHeader);
        curl_easy_setopt(x.easy, CURLOPT_HEADERDATA, &x);
        if (!x.Start()) {
            m_strError = "Failed to open session";
            return 0;
        }
        x.Drive(false);
        m_nStatus = x.Status();
        // A server may answer before it has taken the whole body; that counts as not sent.
        bool sent = x.pos == total && !x.refused;
        bool finished = x.result == CURLE_OK || (x.result == CURLE_WRITE_ERROR && x.answerCut);
        // Filled before the status is judged, so the text of an error answer reaches the caller
        // together with the result 0.
        if (sent && finished) response = x.answer;
        long status = x.Status();
        if (!finished || !sent) {
            if (m_strError.empty())
                m_strError = x.stalled ? std::string("Timed out") : std::string(curl_easy_strerror(x.result));
            return 0;
        }
        if (status < 200 || status > 299) {
            m_strError = "HTTP status " + std::to_string(status);
            return 0;
        }
        OnEnd(static_cast<int64_t>(size));
        return 1;
    } catch (...) {
        m_strError = "Out of memory";
        return 0;
    }
}

// ---------------------------------------------------------------------------------
// Free functions

namespace {

bool GetBody(const std::string& url, std::vector<char>& bytes) {
    CKsHttpDown down;
    if (!down.Open(url)) return false;
    int64_t len = down.m_nLength;
    // The sizes only steer ReadAll's first reservation: an announced 2000 asks for 2010.
    auto buf = len < 1 ? down.ReadAll(5242890, 5242880, false, 1024) : down.ReadAll(len + 10, len, false, 1024);
    if (!buf) return false;
    buf->pop_back();  // the terminating zero
    // Reached only on success, so a failed fetch leaves the caller's bytes as they were.
    bytes = std::move(*buf);
    return true;
}

bool WriteAllFd(int fd, const char* p, size_t n) {
    while (n > 0) {
        // write may take only part of the data, so the loop goes on with the rest; a call
        // interrupted by a signal is simply repeated.
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

bool DownloadToBytes(const std::string& url, std::vector<char>& bytes) {
    return GetBody(CompleteHttpUrl(url), bytes);
}

int HttpGetToFile(const std::string& url, const std::filesystem::path& path) {
    CKsHttpDown down;
    // The head is accepted before any file is made, so a refused request does not touch the disk.
    if (!down.Open(url)) return 0;
    // The body goes to a file beside the target as it arrives and is renamed over the
    // target when it is complete: a failed transfer or write leaves neither a partial
    // file nor a damaged earlier one.
    std::filesystem::path part = path;
    // "dn.tmp" is written as "dn.tmp.part" in the same folder, because rename works only within
    // one file system.
    part += ".part";
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    std::function<bool(const char*, size_t)> sink = [fd](const char* p, size_t n) { return WriteAllFd(fd, p, n); };
    bool ok = down.ReadInto(sink, false);
    // Some file systems report a failed write only on closing, so this result counts and the
    // rename waits for it.
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(part.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(part.c_str());
        return 0;
    }
    return 1;
}

int DownloadToFile(const std::string& url, const std::filesystem::path& path) {
    return HttpGetToFile(CompleteHttpUrl(url), path);
}

CHttpResult HttpGetText(const std::string& url) {
    CHttpResult r;
    CKsHttpDown down;
    const bool open = down.Open(CompleteHttpUrl(url)) != 0;
    // Copied before the early return: a 404 gives m_bAnswered true with m_bOk false, while a
    // server that cannot be reached leaves both false.
    r.m_nStatus = down.m_nStatus;
    r.m_bAnswered = down.m_nStatus != 0;
    if (!open) return r;
    const int64_t len = down.m_nLength;
    auto buf = len < 1 ? down.ReadAll(5242890, 5242880, false, 1024) : down.ReadAll(len + 10, len, false, 1024);
    if (!buf) return r;
    buf->pop_back();  // the terminating zero
    // The text ends at the first zero byte, if the body has one.
    auto zero = std::find(buf->begin(), buf->end(), '\0');
    r.m_strBody.assign(buf->begin(), zero);
    r.m_bOk = true;
    return r;
}

CHttpResult HttpUploadFile(const std::string& url, const std::string& field, const std::string& fileName,
                           const void* data, size_t size) {
    CHttpResult r;
    CKsHttpFileUp up;
    // m_strBody can hold the server's answer although m_bOk is false.
    r.m_bOk = up.Upload(data, size, url, field, fileName, r.m_strBody) != 0;
    r.m_nStatus = up.m_nStatus;
    r.m_bAnswered = up.m_nStatus != 0;
    return r;
}

int DownloadToString(const std::string& url, std::string& text) {
    // Cleared first, so a failed fetch leaves an empty text, whereas DownloadToBytes keeps the old
    // content.
    text.clear();
    std::vector<char> bytes;
    if (!GetBody(CompleteHttpUrl(url), bytes)) return 0;
    auto zero = std::find(bytes.begin(), bytes.end(), '\0');
    text.assign(bytes.begin(), zero);
    return 1;
}
