// zelstudy-server in this process on a loopback port with a one-day course:
//   BM_DayStudyInfo/0 and /100   one ordinary GET, alone and while 100 clients each send a
//                                request head one byte every 200 ms (never finishing it)
//   BM_DurableUpload             a 300 KiB recording upload: written, synced, renamed, the
//                                folder synced, the progress committed with full sync
// Goal: the ordinary request with 100 slow clients takes at most twice its time alone.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "study_server.h"

namespace fs = std::filesystem;

namespace {

// TheServer builds one of these and every benchmark talks to it over loopback. The process id in
// the folder name keeps two runs at the same time out of each other's files.
struct Bench {
    fs::path root = fs::temp_directory_path() / ("zel-study-bench-" + std::to_string(getpid()));
    std::unique_ptr<CStudyServer> server;
    std::thread thread;
    int port = 0;

    Bench() {
        // The folder names are the semester, volumn and date values that BM_DayStudyInfo sends in
        // its query, so they must change together.
        fs::path day = root / "course" / "ESL5" / "Vol04" / "20080619";
        fs::create_directories(day);
        std::ofstream(day / "day.json") << R"({"modules":{"VS":1,"LS":0,"SS":0,"WS":0,"RC":0,"LC":0},
            "tIdx":{"VS":1},"sIdx":1,"lecture":0})";
        std::ofstream(day / "VS.zel") << "vs";
        StudyServerOptions opt;
        opt.course = root / "course";
        opt.data = root / "data";
        server = std::make_unique<CStudyServer>(opt);
        std::string error;
        if (!server->Init(error)) return;
        // Binding happens here, before the thread exists, so the port is known to callers as soon
        // as the constructor returns.
        port = server->BindToAnyPort("127.0.0.1");
        thread = std::thread([this] { server->Run(); });
        while (!server->IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Bench() {
        // Stop comes first because the thread ends only when Run returns, and the folder goes
        // last, when that thread no longer works in it.
        server->Stop();
        thread.join();
        fs::remove_all(root);
    }
};

// The library may call a benchmark function several times to settle its iteration count; the
// function static keeps server start-up to the first call.
Bench& TheServer() {
    static Bench b;
    return b;
}

// Clients that keep a request head coming one byte at a time.
class SlowClients {
  public:
    SlowClients(int port, int count) {
        for (int i = 0; i < count; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                m_fds.push_back(fd);
            else
                close(fd);
        }
        // Byte k goes to every socket, then the thread sleeps. The head is 70 bytes, so one pass
        // takes about 14 s; the next pass continues as the value of the X header, and since no
        // blank line is ever sent, the head never ends.
        m_thread = std::thread([this] {
            const std::string head =
                "GET /onlinestudy_v2_proc/daystudy_info.asp?semester=ESL5 HTTP/1.1\r\nX: ";
            for (size_t k = 0; !m_stop.load(); ++k) {
                // MSG_NOSIGNAL keeps a connection closed by the server from killing the process
                // with SIGPIPE, and MSG_DONTWAIT keeps one full socket from holding up the others.
                for (int fd : m_fds)
                    send(fd, head.data() + k % head.size(), 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    }
    // The join has to precede the closes, or the thread could send on a descriptor already closed
    // or reused. It can wait out one 200 ms sleep.
    ~SlowClients() {
        m_stop.store(true);
        m_thread.join();
        for (int fd : m_fds)
            close(fd);
    }

  private:
    // Filled before the thread starts and not changed afterwards, so it needs no lock; only m_stop
    // changes while both threads run.
    std::vector<int> m_fds;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void BM_DayStudyInfo(benchmark::State& state) {
    Bench& b = TheServer();
    SlowClients slow(b.port, static_cast<int>(state.range(0)));
    httplib::Client c("127.0.0.1", b.port);
    c.set_read_timeout(5, 0);
    for (auto _ : state) {
        auto r = c.Get("/onlinestudy_v2_proc/daystudy_info.asp?semester=ESL5&volumn=Vol04&date=20080619");
        if (!r || r->status != 200) state.SkipWithError("no answer");
    }
}
// Real time is what counts, because the server works on other threads, which this thread's CPU
// time would leave out.
BENCHMARK(BM_DayStudyInfo)->Arg(0)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DurableUpload(benchmark::State& state) {
    Bench& b = TheServer();
    httplib::Client c("127.0.0.1", b.port);
    const std::string body(300 * 1024, 'r');
    httplib::MultipartFormDataItems items = {
        {"upload", body, "ESL5_Vol04_20080619_VS_REC_1_bench01", "audio/mpeg"}};
    for (auto _ : state) {
        auto r = c.Post("/onlinestudy_v2_proc/rec_upload.asp", items);
        if (!r || r->status != 200) state.SkipWithError("upload failed");
    }
    // Counts the recording alone, 307200 bytes per iteration, without the multipart framing around
    // it.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DurableUpload)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
