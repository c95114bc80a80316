// The study server's resident memory under a real browser engine: a QWebEngineView
// (offscreen) loads the three study-site pages the player shows (the RC page, the SS
// lecture, the dictionary) in turn, 500 loads in all, from a zelstudy-server of its own on
// a free loopback port serving the sample course. The server's VmRSS is read after the
// first load, after 50 and after 500.
// Goal: after 500 loads the server's RSS is within 2 MiB of where it was after 50 (what
// grows before that is its worker threads warming up, and must not go on growing).
//
// ZEL_BENCH_LOADS sets the number of loads (default 500). Runs as root need
// QTWEBENGINE_DISABLE_SANDBOX=1, as the tests do.
#include <benchmark/benchmark.h>

#include "support/bench_child.h"
#include "support/bench_qt_main.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

bool Answers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

double RssMiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

void BM_StudyServerUnderBrowser(benchmark::State& state) {
    const int loads = std::getenv("ZEL_BENCH_LOADS") ? std::max(60, std::atoi(std::getenv("ZEL_BENCH_LOADS"))) : 500;
    const int port = FreePort();
    const fs::path data = fs::temp_directory_path() / ("zelstudy-fetch-bench-" + std::to_string(::getpid()));
    const std::string server = std::string(ZEL_BIN_DIR) + "/zelstudy-server";
    const std::string portText = std::to_string(port);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(server.c_str(), server.c_str(), "--port", portText.c_str(), "--course", ZEL_SAMPLE_COURSE_DIR,
                "--data", data.c_str(), "--quiet", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int i = 0; i < 200 && !Answers(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!Answers(port)) {
        state.SkipWithError("zelstudy-server did not start");
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const QStringList pages = {base + "/onlinestudy_v2_proc/Rc_onlineStudy.asp?semester=ESL5&id=fetch01&date=20080619",
                               base + "/OnlineStudy_V2_Proc/SS_Lect_OnlineStudy.asp?sIdx=419&semester=ESL5",
                               base + "/small_index.nhn"};
    double first = 0, after50 = 0, last = 0;
    int failed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QWebEngineView view;
        view.resize(860, 720);
        view.show();
        for (int i = 0; i < loads; ++i) {
            QEventLoop loop;
            bool ok = false;
            auto c = QObject::connect(&view, &QWebEngineView::loadFinished, &loop, [&](bool done) {
                ok = done;
                loop.quit();
            });
            QTimer::singleShot(30000, &loop, &QEventLoop::quit);
            view.load(QUrl(pages[i % pages.size()]));
            loop.exec();
            QObject::disconnect(c);
            if (!ok) ++failed;
            if (i == 0) first = RssMiB(pid);
            if (i == 49) after50 = RssMiB(pid);
        }
        last = RssMiB(pid);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    std::error_code ec;
    fs::remove_all(data, ec);
    state.counters["loads"] = loads;
    state.counters["failed_loads"] = failed;
    state.counters["rss_first_MiB"] = first;
    state.counters["rss_after_50_MiB"] = after50;
    state.counters["rss_after_all_MiB"] = last;
    state.counters["growth_MiB"] = last - after50;
    std::printf("study server RSS: %.1f MiB after the first load, %.1f after 50, %.1f after %d (growth %.2f MiB; "
                "goal at most 2): %s\n",
                first, after50, last, loads, last - after50, last - after50 <= 2.0 ? "met" : "NOT met");
}

BENCHMARK(BM_StudyServerUnderBrowser)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

ZEL_BENCH_QT_MAIN()
