/*
 * Checks the HTTP client down to the bytes: URL splitting, GET downloads to a string, a byte
 * vector or a file, and multipart uploads. The tests start loopback servers with scripted raw
 * answers, then compare the return value, what reached the caller and the requests the server
 * recorded. A GET needs a 2xx answer with a valid Content-Length and a complete body; a failure
 * empties the string but leaves an existing file as it was. The time-outs are one global setting,
 * so tests that shorten them do it through ShortTimeouts, which puts them back.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <httplib.h>

#include "loopback_server.h"

namespace fs = std::filesystem;

namespace {

// Shortens the time-outs for one test and puts them back afterwards.
class ShortTimeouts {
public:
    // m_saved is a copy taken in the initialiser list, before the body changes the global values.
    // The destructor also runs when a failed ASSERT leaves the test early, so later tests get the
    // old time-outs.
    ShortTimeouts(int connectMs, int stallMs) : m_saved(HttpTimeouts()) {
        HttpTimeouts().m_nConnectMs = connectMs;
        HttpTimeouts().m_nStallMs = stallMs;
    }
    ~ShortTimeouts() { HttpTimeouts() = m_saved; }

private:
    CHttpTimeouts m_saved;
};

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path TempDir() {
    fs::path dir = fs::temp_directory_path() / ("zel_net_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// A server that always answers with the same raw bytes.
CLoopbackServer::Responder Raw(std::string bytes) {
    // The bytes are captured by value, because the server calls the responder long after the
    // argument of Raw is gone.
    return [bytes](CLoopbackServer&, int fd, const std::string&) { CLoopbackServer::SendAll(fd, bytes); };
}

std::string AgentOfThisProgram() {
    // The client names itself after the running executable; /proc/self/exe gives that name on
    // Linux, whatever the test binary is called.
    return fs::read_symlink("/proc/self/exe").filename().string();
}

}  // namespace

TEST(HttpUrl, SplitsHostPortAndPath) {
    struct Case {
        const char* rest;
        // Chooses the colon that ends the host. With the last one "a:b:8080" gives host "a:b" and
        // port 8080; with the first one "a:8080:9" leaves "8080:9" as the port, which is not a
        // number and is refused.
        bool firstColon;
        bool ok;
        const char* host;
        // A port has to be in 1 to 65535, so 0 and 70000 are refused; without one it is 80.
        int port;
        const char* path;
    } cases[] = {
        {"example.com:8080/a/b?x=1", false, true, "example.com", 8080, "/a/b?x=1"},
        {"example.com", false, true, "example.com", 80, "/"},
        {"example.com/", false, true, "example.com", 80, "/"},
        {"example.com:0/x", false, false, "", 0, ""},
        {"example.com:70000/x", false, false, "", 0, ""},
        {"example.com:80x/x", false, false, "", 0, ""},
        {":8080/x", false, false, "", 0, ""},
        {"a:b:8080/x", false, true, "a:b", 8080, "/x"},   // the last colon for a GET
        {"a:8080:9/x", true, false, "", 0, ""},            // the first colon for an upload
        {"ev il@host/x", false, false, "", 0, ""},
        {"host/a\r\nX-Evil: 1", false, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        std::string host, path;
        int port = 0;
        bool ok = SplitHostPortPath(c.rest, host, port, path, c.firstColon);
        EXPECT_EQ(ok, c.ok) << c.rest;
        // After a refusal the output values are not compared. The second half of the condition
        // keeps a wrong success from adding follow-up failures.
        if (ok && c.ok) {
            EXPECT_EQ(host, c.host) << c.rest;
            EXPECT_EQ(port, c.port) << c.rest;
            EXPECT_EQ(path, c.path) << c.rest;
        }
    }
}

TEST(HttpUrl, CompletesSchemeOnlyWhenMissing) {
    EXPECT_EQ(CompleteHttpUrl("host/x"), "http://host/x");
    EXPECT_EQ(CompleteHttpUrl("HTTP://host/x"), "HTTP://host/x");
    EXPECT_EQ(CompleteHttpUrl("Http://host/x"), "Http://host/x");
    EXPECT_EQ(CompleteHttpUrl("https://host/x"), "http://https://host/x");
}

// The GET goes out exactly like this, whatever way the scheme is written.
TEST(HttpGet, SendsExactRequestForEverySchemeSpelling) {
    CLoopbackServer server(Raw(CLoopbackServer::Answer("hello")));
    const std::string expected = "GET /a/b.asp?x=1&y=%EA HTTP/1.0\r\nHost: 127.0.0.1:" +
                                 std::to_string(server.Port()) + "\r\nUser-Agent: " + AgentOfThisProgram() +
                                 "\r\n\r\n";
    // The last prefix is empty, so the scheme is also tested when it is left out.
    for (std::string prefix : {"http://", "HTTP://", "hTtP://", ""}) {
        std::string text;
        ASSERT_EQ(DownloadToString(prefix + server.Base() + "/a/b.asp?x=1&y=%EA", text), 1) << prefix;
        EXPECT_EQ(text, "hello");
    }
    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 4u);
    for (const auto& r : reqs) EXPECT_EQ(r, expected);
}

// Bytes a request line cannot carry are escaped; escapes already there stay as they are.
TEST(HttpGet, PathBytesAreEscapedForTheRequestLine) {
    CLoopbackServer server(Raw(CLoopbackServer::Answer("x")));
    std::string text;
    ASSERT_EQ(DownloadToString(server.Base() + "/a b/\xB1\xE8#frag?q=%41\"<>", text), 1);
    ASSERT_EQ(server.RequestCount(), 1u);
    // The blank becomes %20, the two high bytes %B1%E8 and the quote and angle brackets %22%3C%3E.
    // "#" is sent as %23 instead of cutting off a fragment, and %41 is not escaped a second time.
    EXPECT_EQ(server.Requests()[0].rfind("GET /a%20b/%B1%E8%23frag?q=%41%22%3C%3E HTTP/1.0\r\n", 0), 0u);
}

TEST(HttpGet, HostAloneRequestsRoot) {
    CLoopbackServer server(Raw(CLoopbackServer::Answer("x")));
    std::string text;
    ASSERT_EQ(DownloadToString(server.Base(), text), 1);
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].rfind("GET / HTTP/1.0\r\n", 0), 0u);
}

// The failure table: each answer shape gives success or failure, and what arrives.
TEST(HttpGet, AnswerTable) {
    // Five bytes with a zero in the middle. A file or byte vector has to hold all five, while the
    // string result ends before the zero and is "ab".
    const std::string zeroBody("ab\0cd", 5);
    struct Case {
        const char* name;
        // The raw answer. In the forged length, 4294967296 is 2 to the power of 32 and would
        // become 0 in 32 bits, so a narrowed length would look like an empty body and pass as a
        // success.
        std::string answer;
        bool ok;
        std::string fileBytes;   // what DownloadToFile writes
        std::string text;        // what DownloadToString yields
    } cases[] = {
        {"plain 200", CLoopbackServer::Answer("hello"), true, "hello", "hello"},
        {"201 over HTTP/1.1", "HTTP/1.1 201 Created\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok", true, "ok", "ok"},
        {"empty body", CLoopbackServer::Answer(""), true, "", ""},
        {"zero byte in body", CLoopbackServer::Answer(zeroBody), true, zeroBody, "ab"},
        {"no Content-Length", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello", false, "", ""},
        {"Content-Length not a number", "HTTP/1.0 200 OK\r\nContent-Length: 5x\r\n\r\nhello", false, "", ""},
        {"404", CLoopbackServer::Answer("missing", "404 Not Found"), false, "", ""},
        {"500", CLoopbackServer::Answer("oops", "500 Internal Server Error"), false, "", ""},
        {"302 is not followed", "HTTP/1.0 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n", false, "", ""},
        {"body shorter than announced", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly this", false, "", ""},
        {"forged 4 GiB length", "HTTP/1.0 200 OK\r\nContent-Length: 4294967296\r\n\r\nsmall", false, "", ""},
        {"absurd length", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nsmall", false, "", ""},
    };
    const fs::path dir = TempDir();
    for (const Case& c : cases) {
        CLoopbackServer server(Raw(c.answer));
        // The old text must not survive a failure: the string is expected empty then, not
        // "previous".
        std::string text = "previous";
        EXPECT_EQ(DownloadToString(server.Base() + "/x", text), c.ok ? 1 : 0) << c.name;
        EXPECT_EQ(text, c.ok ? c.text : std::string()) << c.name;
        std::vector<char> bytes = {'o', 'l', 'd'};
        EXPECT_EQ(DownloadToBytes(server.Base() + "/x", bytes), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.fileBytes) << c.name;
        }

        const fs::path file = dir / "out.bin";
        // Removed first, since a file left by an earlier successful case would make the exists()
        // check below meaningless.
        fs::remove(file);
        EXPECT_EQ(DownloadToFile(server.Base() + "/x", file), c.ok ? 1 : 0) << c.name;
        EXPECT_EQ(fs::exists(file), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(ReadFile(file), c.fileBytes) << c.name;
        }
        // The name a partly written download would have; nothing under it may remain after success
        // or failure.
        EXPECT_FALSE(fs::exists(dir / "out.bin.part")) << c.name;
        EXPECT_EQ(server.RequestCount(), 3u) << c.name;  // nothing retried, no redirect followed
    }
    fs::remove_all(dir);
}

TEST(HttpGet, ConnectionRefusedFails) {
    std::string text;
    EXPECT_EQ(DownloadToString("127.0.0.1:" + std::to_string(CLoopbackServer::DeadPort()) + "/x", text), 0);
    EXPECT_TRUE(text.empty());
}

TEST(HttpGet, StallEndsTheTransfer) {
    // The stall limit of 300 ms ends these transfers. Connecting keeps a longer limit of 2000 ms,
    // as the connection itself succeeds.
    ShortTimeouts t(2000, 300);
    // One server stalls before its head, the other in the middle of the body.
    CLoopbackServer silent([](CLoopbackServer& s, int, const std::string&) { s.WaitForStop(); });
    CLoopbackServer halfway([](CLoopbackServer& s, int fd, const std::string&) {
        // Ten bytes are announced and three sent, so the transfer stalls with seven still due.
        CLoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc");
        s.WaitForStop();
    });
    for (CLoopbackServer* s : {&silent, &halfway}) {
        std::string text;
        EXPECT_EQ(DownloadToString(s->Base() + "/x", text), 0);
        EXPECT_EQ(s->RequestCount(), 1u);
    }
}

TEST(HttpGet, FailedDownloadKeepsTheOldFile) {
    const fs::path dir = TempDir();
    const fs::path file = dir / "keep.zel";
    std::ofstream(file, std::ios::binary) << "old";
    CLoopbackServer server(Raw(CLoopbackServer::Answer("nope", "404 Not Found")));
    EXPECT_EQ(DownloadToFile(server.Base() + "/x", file), 0);
    EXPECT_EQ(ReadFile(file), "old");
    // A file that cannot be written fails without leaving anything.
    CLoopbackServer good(Raw(CLoopbackServer::Answer("new")));
    // The missing folder is not created on the way: the download fails and leaves the disk as it
    // was.
    EXPECT_EQ(DownloadToFile(good.Base() + "/x", dir / "no_such_dir" / "f"), 0);
    EXPECT_FALSE(fs::exists(dir / "no_such_dir"));
    EXPECT_EQ(DownloadToFile(good.Base() + "/x", file), 1);
    EXPECT_EQ(ReadFile(file), "new");
    fs::remove_all(dir);
}

namespace {
class CountingDown : public CKsHttpDown {
public:
    int OnProgress(int64_t total, int64_t received) override {
        totals.push_back(total);
        last = received;
        ++calls;
        // calls has been raised already, so refuseAt is the number of the first refused report: 1
        // refuses at once, and the default is too high to be reached here.
        return calls < refuseAt ? 1 : 0;
    }
    std::vector<int64_t> totals;
    int64_t last = 0;
    int calls = 0;
    int refuseAt = 1 << 30;
};
}  // namespace

TEST(HttpGet, ReadAllReportsProgressAndStopsWhenRefused) {
    const std::string body(300000, 'z');
    CLoopbackServer server(Raw(CLoopbackServer::Answer(body)));
    {
        CountingDown down;
        ASSERT_EQ(down.Open("http://" + server.Base() + "/big"), 1);
        EXPECT_EQ(down.m_nLength, 300000);
        EXPECT_EQ(down.m_szServer, "127.0.0.1");
        EXPECT_EQ(down.m_nPort, server.Port());
        EXPECT_EQ(down.m_szObject, "/big");
        // The buffer comes back one byte longer than the body, 300001 for 300000, with a zero as
        // its last byte.
        auto buf = down.ReadAll(down.m_nLength + 10, down.m_nLength, true, 1024);
        ASSERT_TRUE(buf);
        EXPECT_EQ(down.m_nLength, 300000);
        ASSERT_EQ(buf->size(), 300001u);
        EXPECT_EQ(buf->back(), '\0');
        EXPECT_EQ(std::string(buf->data(), 300000), body);
        EXPECT_GE(down.calls, 1);
        EXPECT_EQ(down.last, 300000);
        for (int64_t t : down.totals) EXPECT_EQ(t, 300000);
    }
    {
        CountingDown down;
        // The first progress report returns 0, and ReadAll then gives an empty pointer instead of
        // a part of the body.
        down.refuseAt = 1;
        ASSERT_EQ(down.Open(server.Base() + "/big"), 1);
        EXPECT_FALSE(down.ReadAll(1024, 1024, true, 1024));
    }
}

// ---------------------------------------------------------------------------------
// Upload

namespace {

// contentLength is the length of the whole body, which is part head, data and closing text
// together, not of the data alone.
std::string UploadHead(int port, size_t contentLength) {
    return "POST /onlinestudy_v2_proc/rec_upload.asp HTTP/1.1\r\n"
           "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"
           "User-Agent: HttpFileUp\r\n"
           "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-powerpoint, "
           "application/vnd.ms-excel, application/msword, */*\r\n"
           "Accept-Language: ko\r\n"
           "Content-Type: multipart/form-data; boundary=---------------------------7d16d3Kesto\r\n"
           "Accept-Encoding: gzip, deflate\r\n"
           "Content-Length: " + std::to_string(contentLength) + "\r\n\r\n";
}

// The delimiter has two dashes more than the boundary named in the request head, as multipart
// requires; the closing line has another two at its end.
const std::string kPartHead =
    "-----------------------------7d16d3Kesto\r\n"
    "Content-Disposition: form-data; name=\"upload\"; filename=\"ESL5_Vol04_20080619_VS_REC_1_kim\"\r\n"
    "Content-Type: image/jpeg\r\n\r\n";
// 46 bytes: CR LF, 29 dashes, the 11 characters of the name, two dashes and CR LF. The expected
// Content-Length values below count on this.
const std::string kClosing = "\r\n-----------------------------7d16d3Kesto--\r\n";

// Writes the callbacks down as text in the order they come, so one vector comparison covers order,
// number and values. With refuse set, the first progress report stops the upload.
class RecordingUp : public CKsHttpFileUp {
public:
    void OnBegin(int64_t total) override { events.push_back("begin " + std::to_string(total)); }
    int OnProgress(int64_t sent, int64_t total) override {
        events.push_back(std::to_string(sent) + "/" + std::to_string(total));
        return refuse ? 0 : 1;
    }
    void OnEnd(int64_t total) override { events.push_back("end " + std::to_string(total)); }
    std::vector<std::string> events;
    bool refuse = false;
};

}  // namespace

TEST(HttpUpload, SendsExactBytes) {
    ASSERT_EQ(kClosing.size(), 46u);
    CLoopbackServer server(Raw(CLoopbackServer::Answer("TRUE")));
    const std::string name = "ESL5_Vol04_20080619_VS_REC_1_kim";
    // The 16 bytes include a zero and 0xff, so an upload that treated the data as text would be
    // cut short or changed. The second round sends no data.
    for (const std::string& data : {std::string("ID3\0\x01\xff mp3 bytes", 16), std::string()}) {
        CKsHttpFileUp up;
        std::string answer;
        ASSERT_EQ(up.Upload(data.data(), data.size(), "http://" + server.Base() + "/onlinestudy_v2_proc/rec_upload.asp",
                            "upload", name, answer),
                  1)
            << up.m_strError;
        EXPECT_EQ(answer, "TRUE");
        EXPECT_TRUE(up.m_strError.empty());
    }
    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    const std::string data("ID3\0\x01\xff mp3 bytes", 16);
    // The whole request is compared, so the order of the header lines and their spelling matter,
    // not just their presence. Here the body length is the part head plus 46 plus 16.
    EXPECT_EQ(reqs[0], UploadHead(server.Port(), kPartHead.size() + 46 + 16) + kPartHead + data + kClosing);
    // A 0-byte upload: the head and the closing text only.
    EXPECT_EQ(reqs[1], UploadHead(server.Port(), kPartHead.size() + 46) + kPartHead + kClosing);
}

TEST(HttpUpload, ProgressInBlocksOfTheChunkSize) {
    CLoopbackServer server(Raw(CLoopbackServer::Answer("TRUE")));
    const std::string data(10000, 'd');
    RecordingUp up;
    std::string answer;
    ASSERT_EQ(up.Upload(data.data(), data.size(), server.Base() + "/u", "upload", "f", answer), 1);
    // The sent count adds up and leaves out the multipart text: 4096, then 8192, then the
    // remaining 1808 bytes make 10000.
    EXPECT_EQ(up.events, (std::vector<std::string>{"begin 10000", "4096/10000", "8192/10000", "10000/10000",
                                                   "end 10000"}));
    RecordingUp refusing;
    refusing.refuse = true;
    EXPECT_EQ(refusing.Upload(data.data(), data.size(), server.Base() + "/u", "upload", "f", answer), 0);
    // After a refusal there is no further block and no end event, so code that relies on OnEnd
    // must not expect it for a stopped upload.
    EXPECT_EQ(refusing.events, (std::vector<std::string>{"begin 10000", "4096/10000"}));
}

TEST(HttpUpload, AnswerIsCutAt10240Bytes) {
    const std::string big(20000, 'a');
    CLoopbackServer server(Raw(CLoopbackServer::Answer(big)));
    CKsHttpFileUp up;
    std::string answer;
    ASSERT_EQ(up.Upload("x", 1, server.Base() + "/u", "upload", "f", answer), 1);
    // The rest of the 20000 bytes is dropped without making the upload fail.
    EXPECT_EQ(answer, std::string(10240, 'a'));
}

TEST(HttpUpload, FailureTable) {
    // Needed for the stalled answer, which would otherwise hold the test for the normal time-out.
    ShortTimeouts t(2000, 300);
    struct Case {
        const char* name;
        CLoopbackServer::Responder responder;
        std::string path;     // after the host; empty: the URL is the host alone
        // 0 shows that the URL was refused before a connection was made. An upload needs a path,
        // unlike a GET, which asks for "/" when the host stands alone.
        size_t requests;      // requests the server saw
        // An error page still reaches the caller although the upload counts as failed. Where no
        // answer came, the caller's string stays "untouched".
        const char* answer;   // the answer text afterwards
        const char* error;    // expected m_strError, or nullptr for any
    } cases[] = {
        {"error page", Raw(CLoopbackServer::Answer("<html>error</html>", "500 Internal Server Error")), "/u", 1,
         "<html>error</html>", nullptr},
        {"404", Raw(CLoopbackServer::Answer("", "404 Not Found")), "/u", 1, "", nullptr},
        {"no slash", Raw(CLoopbackServer::Answer("TRUE")), "", 0, "untouched", "Invalid server url"},
        {"stalled answer", [](CLoopbackServer& s, int, const std::string&) { s.WaitForStop(); }, "/u", 1,
         "untouched", nullptr},
    };
    for (const Case& c : cases) {
        CLoopbackServer server(c.responder);
        CKsHttpFileUp up;
        std::string answer = "untouched";
        EXPECT_EQ(up.Upload("abc", 3, server.Base() + c.path, "upload", "f", answer), 0) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(server.RequestCount(), c.requests) << c.name;
        if (c.error) {
            EXPECT_EQ(up.m_strError, c.error) << c.name;
        } else {
            EXPECT_FALSE(up.m_strError.empty()) << c.name;
        }
    }
    CKsHttpFileUp up;
    std::string answer;
    EXPECT_EQ(up.Upload("abc", 3, "127.0.0.1:" + std::to_string(CLoopbackServer::DeadPort()) + "/u", "upload", "f",
                        answer),
              0);
    // Port 0 is refused for an upload just as in a GET address.
    EXPECT_EQ(up.Upload("abc", 3, "127.0.0.1:0/u", "upload", "f", answer), 0);
}

TEST(HttpUpload, FileNameCannotLeaveItsQuotes) {
    // The quote becomes %22 and CR LF becomes %0D%0A. Sent as they are, the quote would end the
    // file name early and the line break would start a header line of its own.
    EXPECT_EQ(CKsHttpFileUp::PartHead("upload", "a\"; name=\"x\r\nX: y"),
              "-----------------------------7d16d3Kesto\r\n"
              "Content-Disposition: form-data; name=\"upload\"; filename=\"a%22; name=%22x%0D%0AX: y\"\r\n"
              "Content-Type: image/jpeg\r\n\r\n");
}

// The study server is built on cpp-httplib: its multipart parser takes our body whole.
TEST(HttpUpload, HttplibServerReadsThePart) {
    httplib::Server srv;
    std::string gotName, gotField, gotType, gotContent;
    srv.Post("/onlinestudy_v2_proc/rec_upload.asp", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.has_file("upload")) {
            auto f = req.get_file_value("upload");
            gotField = f.name;
            gotName = f.filename;
            gotType = f.content_type;
            gotContent = f.content;
        }
        res.set_content("TRUE", "text/plain");
    });
    // Bound before the thread starts, so the port number is known here and the first upload need
    // not wait for the thread.
    int port = srv.bind_to_any_port("127.0.0.1");
    std::thread t([&] { srv.listen_after_bind(); });
    // 30 bytes with a zero and a line that starts with two dashes like a delimiter; the parser
    // must not end the part there. The 9000 letters added next make the data longer than one block
    // of 4096.
    std::string data("\xff\xfb\x90\x00 frame\r\n--not a boundary\r\n", 30);
    data += std::string(9000, 'm');
    for (const std::string& payload : {data, std::string()}) {
        // Set anew for each payload: with the empty one, just a handler that really found the
        // field can turn "unset" into an empty string.
        gotContent = "unset";
        CKsHttpFileUp up;
        std::string answer;
        EXPECT_EQ(up.Upload(payload.data(), payload.size(),
                            "127.0.0.1:" + std::to_string(port) + "/onlinestudy_v2_proc/rec_upload.asp", "upload",
                            "ESL5_Vol04_20080619_VS_REC_1_kim", answer),
                  1)
            << up.m_strError;
        EXPECT_EQ(answer, "TRUE");
        EXPECT_EQ(gotField, "upload");
        EXPECT_EQ(gotName, "ESL5_Vol04_20080619_VS_REC_1_kim");
        EXPECT_EQ(gotType, "image/jpeg");
        EXPECT_TRUE(gotContent == payload) << gotContent.size() << " bytes arrived";
    }
    // stop() makes listen_after_bind return. The join has to follow, because the thread uses srv
    // and destroying a thread that is still joinable ends the program.
    srv.stop();
    t.join();
}
