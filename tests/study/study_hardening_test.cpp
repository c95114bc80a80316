// The study server under hostile input, slow clients, bursts and faults: every slow or
// oversized request is cut off without holding back anybody else, a burst of a classroom
// is taken in, uploads of one name at once never mix, a full disk still lets known
// learners open their modules, and one learner cannot reach another's files.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>

#include "sqlite_progress_store.h"
#include "study_fixture.h"
#include "../test_support.h"
#include "upload_name.h"

using namespace studytest;

namespace {

// Drives a running study server from the client's side and judges it by the answers it sends and
// the files it leaves. Connect, SendAll and ReadUntilClosed carry raw traffic where pace or size
// matters, and StatusOf reduces an answer to its number; ordinary requests go through httplib or
// the fixture's helpers. Cases that need other settings stop the server first, set the options and
// then start it again, because the fixture's server, port and data folder are shared by all the
// steps of a case.
const std::string kBase = "/onlinestudy_v2_proc/";
const std::string kDay = "semester=ESL5&volumn=Vol04&date=20080619";

// The constructor of this global runs before main, so the signal is already ignored when the first
// test writes to a socket the server has closed. With the default action that write would end the
// whole test process instead of returning an error.
struct IgnoreSigpipe {
    IgnoreSigpipe() { signal(SIGPIPE, SIG_IGN); }
} g_ignoreSigpipe;

// Returns a descriptor the caller must close, or -1. With nonBlocking set, the connection may
// still be in progress on return, so the caller has to poll for POLLOUT and read SO_ERROR before
// counting it as established.
int Connect(int port, bool nonBlocking = false) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends what the socket takes (errors ignored: the server may close early).
void SendAll(int fd, const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        // Besides a closed connection this also ends on EAGAIN, so on a non-blocking socket a full
        // send buffer would silently drop the rest of the bytes. Callers hand in blocking sockets.
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}

// Reads until the server closes or limitMs pass; *closed tells which.
std::string ReadUntilClosed(int fd, int limitMs, bool* closed = nullptr) {
    std::string data;
    if (closed) *closed = false;
    // The deadline is fixed once, and each poll gets only the time left. A server that keeps
    // trickling bytes therefore cannot stretch the wait beyond limitMs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) break;
        char buf[65536];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        // An orderly close (0) and a reset (negative) both count as closed, and what arrived
        // earlier is still returned. A timeout leaves through the breaks above, with *closed still
        // false.
        if (n <= 0) {
            if (closed) *closed = true;
            break;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    return data;
}

int StatusOf(const std::string& answer) {
    // In "HTTP/1.1 431 ..." the code starts at index 9 and ends at index 11, hence the minimum of
    // 12 characters; atoi stops at the space after it. An empty or cut answer gives -1, which
    // matches no expected status.
    if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return -1;
    return std::atoi(answer.c_str() + 9);
}

std::string RawGet(const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

class StudyHardeningTest : public StudyServerTest {};
// Identities and the quota of new learners, against both stores.
class StudyIdentityTest : public StudyStoresTest {};
ZEL_BOTH_STORES(StudyIdentityTest);

TEST_F(StudyHardeningTest, AHundredSlowClientsLeaveOrdinaryRequestsAnswered) {
    // Each slow client sends a request head one byte at a time and never finishes it.
    std::vector<int> slow;
    for (int i = 0; i < 100; ++i) {
        int fd = Connect(port);
        ASSERT_GE(fd, 0);
        slow.push_back(fd);
    }
    // The vector of sockets is complete before the thread starts, so the thread can walk it
    // without a lock; this flag is the only thing both sides change or watch.
    std::atomic<bool> done{false};
    std::thread dribble([&] {
        const std::string head = "GET " + kBase + "daystudy_info.asp?" + kDay + " HTTP/1.1\r\nHost: x\r\n";
        // The index wraps from the last byte back to "GET", so the text never holds the blank line
        // that would end the head. At one byte every 200 ms each client sends about 5 bytes a
        // second. MSG_DONTWAIT keeps one full socket from stalling the other 99.
        for (size_t k = 0; !done.load(); k = (k + 1) % head.size()) {
            for (int fd : slow)
                send(fd, head.data() + k, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    // Meanwhile ordinary requests are answered (the client gives up after 5 s).
    for (int i = 0; i < 10; ++i) {
        httplib::Client c("127.0.0.1", port);
        c.set_connection_timeout(5, 0);
        c.set_read_timeout(5, 0);
        c.set_write_timeout(5, 0);
        auto r = c.Get((kBase + "daystudy_info.asp?" + kDay).c_str());
        EXPECT_TRUE(r) << "request " << i << " got no answer while slow clients were connected";
        // Leaves the loop instead of the test: returning here would destroy dribble while it is
        // still joinable, which terminates the process. It also keeps the next line from using an
        // empty result.
        if (!r) break;
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(Download("VS", "kim" + std::to_string(i)).GetInt("tIdx"), 5101);
    }
    done.store(true);
    // The join comes before the sockets are closed, otherwise the thread could write to a
    // descriptor number that has been reused for something else.
    dribble.join();
    for (int fd : slow)
        close(fd);
}

TEST_F(StudyHardeningTest, AHeadOrBodyThatArrivesTooSlowlyIsCutOff) {
    Stop();
    // The server reads its options when it starts, so tune is set between Stop and Start. The drip
    // below is about 10 bytes a second against a minRate of 1024, and both time limits of 1000 ms
    // fall well within the 20 s bound.
    tune = [](StudyServerOptions& o) {
        o.front.headTimeoutMs = 1000;
        o.front.graceMs = 1000;
        o.front.minRate = 1024;
    };
    Start();
    struct Case {
        const char* what;
        std::string first; // sent at once
        std::string drip;  // then one byte every 100 ms, over and over
    };
    // The head is complete but promises 50000 bytes of body. At most 200 drips follow, so the
    // request can never finish, and an answer can only come from the server giving up on it.
    const std::string upload = "POST " + kBase +
                               "rec_upload.asp HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
                               "Content-Length: 50000\r\n\r\n";
    const Case cases[] = {
        {"slow head", "GET " + kBase + "daystudy_info.asp?", "semester=ESL5&x=1&"},
        {"slow body", upload, "abcdefgh"},
    };
    for (const Case& c : cases) {
        int fd = Connect(port);
        ASSERT_GE(fd, 0);
        SendAll(fd, c.first);
        bool closed = false;
        std::string answer;
        // Bounded: a server that never cuts the client off fails after 200 drips (20 s).
        for (int i = 0; i < 200 && !closed; ++i) {
            send(fd, c.drip.data() + i % c.drip.size(), 1, MSG_NOSIGNAL);
            // This read is also the pause between two drips: it waits up to 100 ms, or less if the
            // server closes. Appending keeps a 408 that arrives in one round and the close that
            // arrives in a later one.
            answer += ReadUntilClosed(fd, 100, &closed);
        }
        EXPECT_TRUE(closed) << c.what << ": the server kept the slow client";
        EXPECT_EQ(StatusOf(answer), 408) << c.what << ": " << answer.substr(0, 60);
        close(fd);
    }
    EXPECT_EQ(Get(kBase + "daystudy_info.asp?" + kDay).substr(0, 5), "VS=1;");
}

TEST_F(StudyHardeningTest, OversizedHeadsAreRefusedWithoutReadingThemWhole) {
    const std::string path = kBase + "daystudy_info.asp?" + kDay;
    // 200 headers of about 8000 bytes make roughly 1.6 MB, so this head is refused for its size.
    std::string bomb = "GET " + path + " HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 200; ++i)
        bomb += "X-Filler-" + std::to_string(i) + ": " + std::string(8000, 'a') + "\r\n";
    bomb += "\r\n";
    // These 150 headers come to only about 1.4 KB together, so here it is their number that must
    // be refused, not their size.
    std::string many = "GET " + path + " HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 150; ++i)
        many += "X-" + std::to_string(i) + ": 1\r\n";
    many += "\r\n";
    const std::string longLine =
        "GET " + path + "&pad=" + std::string(20000, 'b') + " HTTP/1.1\r\nHost: x\r\n\r\n";
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"200 headers of 8 KB", bomb, 431},
        {"150 short headers", many, 431},
        {"a 20 KB request line", longLine, 414},
    };
    for (const auto& c : cases) {
        int fd = Connect(port);
        ASSERT_GE(fd, 0);
        // Sending needs its own thread. A server that stops reading early lets the socket buffers
        // fill up, and a send on this thread would then block before the answer could be read.
        std::thread sender([&] { SendAll(fd, c.request); });
        std::string answer = ReadUntilClosed(fd, 10000);
        // The shutdown wakes a send that is still blocked, so the join returns. Closing waits
        // until after the join, since the sender uses the same descriptor.
        shutdown(fd, SHUT_RDWR);
        sender.join();
        close(fd);
        EXPECT_EQ(StatusOf(answer), c.status) << c.what << ": " << answer.substr(0, 60);
    }
    EXPECT_EQ(Get(path).substr(0, 5), "VS=1;");
}

TEST_F(StudyHardeningTest, AClassroomConnectingAtOnceIsTakenInAndAnswered) {
    // The server is bound but not yet serving: every connection must still be taken in
    // by the listen backlog, then answered once the server runs.
    Stop();
    StudyServerOptions opt;
    opt.course = course;
    opt.data = data;
    // Built by hand because the test needs the gap between BindToAnyPort, after which connections
    // queue up, and Run, which is called only further down.
    server = std::make_unique<CStudyServer>(opt);
    std::string error;
    ASSERT_TRUE(server->Init(error)) << error;
    port = server->BindToAnyPort("127.0.0.1");
    ASSERT_GT(port, 0);
    // Linux caps a listen backlog at somaxconn, so a host set to 128 is tried with 128 connections
    // instead of 200. If the file cannot be opened, the starting value of 128 stands.
    int somaxconn = 128;
    std::ifstream("/proc/sys/net/core/somaxconn") >> somaxconn;
    const int count = std::min(200, somaxconn);
    std::vector<int> fds;
    for (int i = 0; i < count; ++i)
        fds.push_back(Connect(port, true));
    int established = 0;
    WaitUntil(
        [&] {
            // The condition is evaluated again and again, so the count starts from zero each time;
            // otherwise the same connection would be counted twice.
            established = 0;
            for (int fd : fds) {
                // POLLOUT alone is not enough, because a failed connect also makes a socket
                // writable; SO_ERROR must be 0 as well. A descriptor of -1 is never counted.
                pollfd p{fd, POLLOUT, 0};
                int err = 1;
                socklen_t len = sizeof err;
                if (fd >= 0 && poll(&p, 1, 0) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
                    err == 0)
                    ++established;
            }
            return established == count;
        },
        3000);
    EXPECT_EQ(established, count) << "connections left waiting outside a full backlog";
    thread = std::thread([this] { server->Run(); });
    const std::string request = RawGet(kBase + "daystudy_info.asp?" + kDay);
    for (int fd : fds) {
        int flags = fcntl(fd, F_GETFL);
        // The sockets were opened non-blocking so that all the connects could be started at once.
        // Back in blocking mode, SendAll waits for buffer space instead of giving up.
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        SendAll(fd, request);
    }
    int answered = 0;
    for (int fd : fds) {
        if (StatusOf(ReadUntilClosed(fd, 10000)) == 200) ++answered;
        close(fd);
    }
    EXPECT_EQ(answered, count);
}

TEST_F(StudyHardeningTest, UploadsOfOneNameAtOnceNeverMix) {
    const std::string name = "ESL5_Vol04_20080619_VS_REC_1_kim01";
    // The path is worked out from the same parts as the upload name, so the file can be read
    // straight from disk without going through the server.
    const fs::path stored =
        UploadPath(data, "ESL5", "Vol04", "20080619", "kim01", "VS", UploadKind::Recording, 1);
    Stop();
    Start(1 << 20);
    for (int round = 0; round < 8; ++round) {
        std::vector<std::string> bodies;
        for (int i = 0; i < 16; ++i)
            bodies.push_back(std::string(300 * 1024, static_cast<char>('A' + i)));
        // Sized before the threads start, so each thread writes only its own element and no lock
        // is needed. The index is captured by value because the loop variable moves on.
        std::vector<int> status(bodies.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < bodies.size(); ++i)
            threads.emplace_back([&, i] { status[i] = Post("rec_upload.asp", name, bodies[i]); });
        for (auto& t : threads)
            t.join();
        for (size_t i = 0; i < bodies.size(); ++i)
            EXPECT_EQ(status[i], 200) << "round " << round << " upload " << i;
        auto kept = ReadAll(stored);
        std::string keptText(kept.begin(), kept.end());
        // Any of the 16 uploads may win. Each body is a single letter repeated 307200 times, so a
        // file holding two letters, or one of another length, equals none of them.
        EXPECT_NE(std::find(bodies.begin(), bodies.end(), keptText), bodies.end())
            << "round " << round << ": the stored file is not one whole upload (" << keptText.size()
            << " bytes)";
        for (const std::string& f : FilesUnder(data / "uploads"))
            EXPECT_EQ(f.find(".part"), std::string::npos) << f;
    }
}

TEST_F(StudyHardeningTest, TemporaryFilesLeftByACrashAreRemovedAtStartAndProgressIsSyncedFully) {
    // This upload comes first because it also creates the folder in which the leftovers are
    // planted.
    EXPECT_EQ(Post("rec_upload.asp", "ESL5_Vol04_20080619_VS_REC_1_kim01", "kept"), 200);
    const fs::path folder =
        UploadPath(data, "ESL5", "Vol04", "20080619", "kim01", "VS", UploadKind::Recording, 1).parent_path();
    WriteText(folder / "VS_REC_1.part", "cut off");
    // A second form of temporary name, with a suffix after ".part", and for a slot that has no
    // finished file beside it.
    WriteText(folder / "LS_ANS_2.part-0123456789abcdef", "cut off");
    Restart();
    std::vector<std::string> files;
    for (auto& e : fs::directory_iterator(folder))
        files.push_back(e.path().filename().string());
    // The whole listing is compared, so the test fails both when a leftover survives and when the
    // finished recording is swept away with them.
    EXPECT_EQ(files, std::vector<std::string>{"VS_REC_1"});
    CArgParse p = Download("VS", "kim01");
    EXPECT_EQ(Get(kBase + "rec_download.asp?" + Session("VS", "kim01") + "&rec=1&" + Index(p)), "kept");

    // The progress database commits with full synchronisation.
    Stop();
    CSqliteProgressStore store;
    std::string error;
    ASSERT_TRUE(store.Open(data / "progress.sqlite", error)) << error;
    // SQLite numbers its synchronous setting 0 for off, 1 for normal and 2 for full.
    EXPECT_EQ(store.SynchronousLevel(), 2);
}

// A full disk, stood in for by a file-size limit of 0 bytes for this process: nothing
// can be written anywhere, everything can still be read.
class NoFileWrites {
  public:
    // The limit covers the whole process, so it reaches the server, which runs on a thread of the
    // test; sockets are not affected and requests still work. SIGXFSZ is ignored before the limit
    // drops, because its default action ends the process, while an ignored one lets the write fail
    // with an error.
    NoFileWrites() {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit none = m_saved;
        // Only the soft limit is lowered. An unprivileged process cannot raise its hard limit
        // again, so the destructor could not undo a change to that.
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoFileWrites() {
        // The limit goes back before the handler, so no write can meet the zero limit with the
        // default action in force.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_oldHandler);
    }

  private:
    rlimit m_saved{};
    sighandler_t m_oldHandler;
};

TEST_F(StudyHardeningTest, AFullDiskStillLetsKnownLearnersOpenTheirModules) {
    // Everything the full disk must not block is stored beforehand: a result for test 1, and a
    // pIdx for each of the four modules.
    EXPECT_EQ(Report("VS", "kim01", "&test=1&result=2&answer=110&upload=test"), "TRUE");
    for (const char* lect : {"LS", "SS", "WS"})
        EXPECT_GT(Download(lect, "kim01").GetInt("pIdx"), 0);
    CArgParse before = Download("VS", "kim01");
    {
        // The limit lasts exactly as long as this block; the checks after it need writes to work
        // again.
        NoFileWrites full;
        for (int i = 0; i < 3; ++i) {
            int status = 0;
            std::string body = Get(kBase + "study_download.asp?" + Session("VS", "kim01"), &status);
            EXPECT_EQ(status, 200) << "study_download of a known learner on a full disk";
            CArgParse p;
            p.Parse(body, ';');
            EXPECT_EQ(p.GetInt("pIdx"), before.GetInt("pIdx"));
            // The result=2 reported for test=1 before the disk filled up must still be read back.
            EXPECT_EQ(p.GetInt("test1"), 2);
            for (const char* lect : {"LS", "SS", "WS"}) {
                Get(kBase + "study_download.asp?" + Session(lect, "kim01"), &status);
                EXPECT_EQ(status, 200) << lect;
            }
        }
        EXPECT_EQ(Get(kBase + "lect_file.asp?" + kDay + "&lect=ws&" + Index(before)), "ws-lesson");
        // Writes fail plainly: no TRUE for what could not be stored.
        EXPECT_NE(Get(kBase + "study_upload.asp?" + Session("VS", "kim01") + "&" + Index(before) +
                      "&test=2&result=3&answer=111&upload=test"),
                  "TRUE");
        EXPECT_NE(Post("rec_upload.asp", "ESL5_Vol04_20080619_VS_REC_1_kim01", "no room"), 200);
        int status = 0;
        // A learner never seen before needs a new stored record, so this request fails where the
        // known learner's succeeded. The same id is asked again after the block and must then get
        // its pIdx, so the failure leaves nothing behind that blocks it.
        Get(kBase + "study_download.asp?" + Session("VS", "newcomer"), &status);
        EXPECT_EQ(status, 500);
    }
    // Once there is room again, everything works.
    EXPECT_EQ(Report("VS", "kim01", "&test=2&result=3&answer=111&upload=test"), "TRUE");
    EXPECT_GT(Download("VS", "newcomer").GetInt("pIdx"), 0);
}

TEST_P(StudyIdentityTest, PIdxValuesAreRandomAndFilesNeedTheIdThatOwnsThem) {
    std::set<int> seen;
    for (int i = 0; i < 20; ++i) {
        int p = Download("VS", "learner" + std::to_string(i)).GetInt("pIdx");
        EXPECT_GE(p, 1);
        seen.insert(p);
    }
    EXPECT_EQ(seen.size(), 20u);
    // Twenty values handed out in sequence would span only 19. The set is sorted, so its last
    // element minus its first is the span.
    EXPECT_GT(*seen.rbegin() - *seen.begin(), 100000) << "pIdx values are handed out in sequence";

    EXPECT_EQ(Post("rec_upload.asp", "ESL5_Vol04_20080619_VS_REC_1_kim01", "kim-rec"), 200);
    EXPECT_EQ(Post("rec_upload.asp", "ESL5_Vol04_20080619_LS_REC_1_kim01", "kim-ls-rec"), 200);
    EXPECT_EQ(Post("lns_upload.asp", "ESL5_Vol04_20080619_LS_ANS_1_kim01", "kim-answers"), 200);
    CArgParse vs = Download("VS", "kim01");
    CArgParse ls = Download("LS", "kim01");
    // VS and LS each have their own pIdx, so the LS files are asked for with lsIdx and the VS
    // recording with idx.
    const std::string idx = Index(vs), lsIdx = Index(ls);
    // The owner gets the files.
    EXPECT_EQ(Get(kBase + "rec_download.asp?" + Session("VS", "kim01") + "&rec=1&" + idx), "kim-rec");
    EXPECT_EQ(Get(kBase + "lns_download.asp?" + kDay + "&" + lsIdx + "&lect=LS&id=kim01&topic=1"),
              "kim-answers");
    // Without the id, or with another one, the pIdx alone opens nothing.
    const std::string refused[] = {
        kBase + "rec_download.asp?" + kDay + "&lect=VS&rec=1&" + idx,
        kBase + "rec_download.asp?" + Session("VS", "lee02") + "&rec=1&" + idx,
        kBase + "rec_download.asp?" + kDay + "&lect=LS&rec=1&" + lsIdx,
        kBase + "lns_download.asp?" + kDay + "&" + lsIdx + "&lect=LS&topic=1",
        kBase + "lns_download.asp?" + kDay + "&" + lsIdx + "&lect=LS&id=lee02&topic=1",
    };
    for (const std::string& url : refused) {
        int status = 0;
        // Both are checked: the status says the request was refused, and the empty body shows that
        // no part of the file came with it.
        EXPECT_EQ(Get(url, &status), "") << url;
        EXPECT_EQ(status, 400) << url;
    }
}

TEST_P(StudyIdentityTest, NewLearnersPerDayAreBoundedWithAClearRefusal) {
    Stop();
    // With a limit of 3, a1 to a3 use up the day. Then a4 is refused on a download and a5 on an
    // upload, so neither way of becoming known gets around the limit.
    tune = [](StudyServerOptions& o) {
        o.newLearnersPerDay = 3;
        o.newLearnersPerDayGiven = true;
    };
    Start();
    for (const char* id : {"a1", "a2", "a3"})
        EXPECT_GT(Download("VS", id).GetInt("pIdx"), 0) << id;
    // A plain client is used here because the text of the refusal is checked along with its
    // status.
    auto c = Client();
    auto r = c.Get((kBase + "study_download.asp?" + Session("VS", "a4")).c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 429);
    EXPECT_NE(r->body.find("new learners"), std::string::npos) << r->body;
    EXPECT_EQ(Post("rec_upload.asp", "ESL5_Vol04_20080619_VS_REC_1_a5", "rec"), 429);
    // Learners already known go on: another module, another day, a restart.
    EXPECT_GT(Download("WS", "a1").GetInt("pIdx"), 0);
    EXPECT_GT(Download("SS", "a2", "20080620").GetInt("pIdx"), 0);
    Restart();
    EXPECT_GT(Download("LS", "a3").GetInt("pIdx"), 0);
    // After the restart a4 is still turned away, so the day's count has to outlive the process. A
    // refused answer carries no pIdx, hence the null result of Find.
    EXPECT_EQ(Download("VS", "a4").Find("pIdx"), nullptr);
}

} // namespace
