// The blocking HTTP client of the study player: GET into memory, into a file or as text,
// and the multipart POST that uploads one file. Built on libcurl's easy interface, driven
// one transfer at a time on the calling thread.
//
// Every transfer has a connect time-out and a stall time-out (no byte moved for that
// long); both come from HttpTimeouts(), which the application fills from its settings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct CHttpTimeouts {
    int m_nConnectMs = 10000;   // from the start of a transfer until the connection stands
    int m_nStallMs = 30000;     // longest time without any byte moving either way
};

// The time-outs every transfer uses. The application copies its settings here at start;
// tests shorten them.
CHttpTimeouts& HttpTimeouts();

// Ends every transfer at once as failed without an answer: those running within a poll
// (50 ms), later ones before they connect. The program calls it when it must end now;
// there is no way back.
void AbortTransfers();
bool TransfersAborted();

// Splits "host[:port][/path]" (scheme already removed). The port follows the last ":"
// of the host part; 80 without one. False when the host is empty or the port is not
// 1..65535.
bool SplitHostPortPath(std::string_view rest, std::string& host, int& port, std::string& path,
                       bool portAfterFirstColon);

// True when url starts with "http://" in any letter case.
bool HasHttpScheme(std::string_view url);
// url with "http://" put in front when it does not start with it (any letter case).
std::string CompleteHttpUrl(std::string_view url);

struct CurlTransfer;   // the libcurl handles of one transfer (private)

// One GET: Open sends the request and checks the status and the Content-Length header;
// ReadAll then takes the body.
class CKsHttpDown {
public:
    CKsHttpDown();
    virtual ~CKsHttpDown();
    CKsHttpDown(const CKsHttpDown&) = delete;
    CKsHttpDown& operator=(const CKsHttpDown&) = delete;

    // Called after each block of the body when ReadAll reports; nonzero continues.
    virtual int OnProgress(int64_t total, int64_t received);

    // Nonzero when the server answered 2xx with a Content-Length and the body can be read.
    int Open(const std::string& url);
    // Sends the GET for path on the stored server and port.
    int Request(const std::string& path);
    // The whole body, or nullptr on failure (read error, connection dropped before the
    // announced length, refused progress, body larger than the limit). The buffer holds
    // m_nLength bytes and a zero byte after them. initial is only a hint, capped to a
    // modest size: the buffer grows as bytes arrive, never from the server's word.
    // growth and chunk are kept for callers of the classic form; libcurl chooses the
    // block sizes, and report calls OnProgress after each block it delivers.
    std::unique_ptr<std::vector<char>> ReadAll(int64_t initial, int64_t growth, bool report,
                                               int chunk);
    // Hands the body to sink block by block as it arrives (false from sink fails the
    // transfer). True when the whole announced body was taken; m_nLength then holds it.
    bool ReadInto(const std::function<bool(const char*, size_t)>& sink, bool report);

    std::string m_szServer;
    int m_nPort = 80;
    std::string m_szObject;
    int64_t m_nLength = 0;   // announced length after Open, bytes received after ReadAll
    long m_nStatus = 0;      // the answer's HTTP status after Open (0: no answer at all)

    // Largest body this client accepts (a larger Content-Length fails the GET).
    static constexpr int64_t kMaxBody = int64_t(1) << 30;

private:
    void Close();
    std::unique_ptr<CurlTransfer> m_pXfer;
};

// One multipart POST carrying one file part.
class CKsHttpFileUp {
public:
    CKsHttpFileUp();
    virtual ~CKsHttpFileUp();

    virtual void OnBegin(int64_t total);
    virtual int OnProgress(int64_t sent, int64_t total);
    virtual void OnEnd(int64_t total);

    // Nonzero when the whole body was sent and the server answered 2xx. response gets
    // the answer (at most 10240 bytes) whenever one was read.
    int Upload(const void* data, size_t size, const std::string& url, const std::string& field,
               const std::string& fileName, std::string& response);

    // The part head for field and file name. Quotes, backslashes and line breaks in
    // them are escaped so a name cannot leave its quotes or add a header.
    static std::string PartHead(const std::string& field, const std::string& fileName);

    static constexpr const char* kBoundary = "---------------------------7d16d3Kesto";
    // The closing delimiter line (46 bytes); the announced length counts all of it.
    static constexpr const char* kClosing = "\r\n-----------------------------7d16d3Kesto--\r\n";
    static constexpr size_t kMaxAnswer = 10240;

    int m_nReserved1 = 0, m_nReserved2 = 0, m_nReserved3 = 0;
    std::string m_strError;
    long m_nStatus = 0;  // the answer's HTTP status after Upload (0: no answer at all)
    int m_nChunk = 4096;
};

// What one request came to: whether it did what it was for, whether the server answered
// at all (an HTTP status came back), that status, and the answer's text.
struct CHttpResult {
    bool m_bOk = false;
    bool m_bAnswered = false;
    long m_nStatus = 0;
    std::string m_strBody;
    explicit operator bool() const { return m_bOk; }
};

// GET url ("http://" put in front when it lacks it) as text, cut at the first zero byte;
// m_bOk when a 2xx answer came whole.
CHttpResult HttpGetText(const std::string& url);
// The multipart POST of one file part (data, size) as field under fileName; m_bOk when the
// whole body was sent and the server answered 2xx. m_strBody holds the server's reply.
CHttpResult HttpUploadFile(const std::string& url, const std::string& field, const std::string& fileName,
                           const void* data, size_t size);

// 1 when the body was received and written to path, else 0 (no file is left behind).
int HttpGetToFile(const std::string& url, const std::filesystem::path& path);
// HttpGetToFile with "http://" put in front when url lacks it.
int DownloadToFile(const std::string& url, const std::filesystem::path& path);
// GET into text; the text ends at the first zero byte of the body. 1 on success.
int DownloadToString(const std::string& url, std::string& text);
// GET into bytes, whole (zero bytes kept). True on success; bytes untouched on failure.
bool DownloadToBytes(const std::string& url, std::vector<char>& bytes);
