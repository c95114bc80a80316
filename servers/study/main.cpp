// zelstudy-server [--port N] [--bind ADDR] [--course DIR] [--data DIR] [--max-request BYTES]
//                 [--new-learners-per-day N] [--database CONNINFO] [--database-connections N]
//                 [--quiet]
// The reference study server. Binds to 127.0.0.1:8080 by default and serves the sample
// course built beside the program; progress in SQLite in the data folder unless
// --database names a PostgreSQL database.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "course.h"
#include "study_server.h"

namespace fs = std::filesystem;

namespace {

// The link /proc/self/exe names the running program, so the folder does not depend on the working
// directory or on how the program was called. When the link cannot be read, the current directory
// is used.
fs::path ProgramFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

void Usage() {
    std::cout
        << "usage: zelstudy-server [--port N] [--bind ADDR] [--course DIR] [--data DIR]\n"
           "                       [--max-request BYTES] [--new-learners-per-day N]\n"
           "                       [--database CONNINFO] [--database-connections N] [--quiet]\n"
           "  --port N         port to listen on (default 8080; 0: any free port)\n"
           "  --bind ADDR      address to bind (default 127.0.0.1, loopback only)\n"
           "  --course DIR     course folder (default: the sample course built beside the program)\n"
           "  --data DIR       progress database and uploads (default: study-data beside the build)\n"
           "  --max-request N  largest request body in bytes (default 16777216)\n"
           "  --new-learners-per-day N  ids never seen before accepted per day (default 2000, 0: no bound)\n"
           "  --database CONNINFO  keep progress and uploads in this PostgreSQL database (a libpq\n"
           "                   connection string or URI, without a password: use PGPASSFILE,\n"
           "                   a service file or peer authentication); default: SQLite in --data\n"
           "  --database-connections N  connections to the database of this process (default 8)\n"
           "  --quiet          no request log\n";
}

// Digits alone are accepted, so "-1" and "+5" are refused, and the limit of 12 of them keeps atoll
// well inside long long. out is written before the range test: "70000" with hi 65535 leaves 70000
// in out and returns false, so use out just after a true result.
bool ParseNumber(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty() || text.size() > 12) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::atoll(text.c_str());
    return out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
    // One level above the program's folder: /x/build/bin/zelstudy-server gives /x/build, and the
    // default course and data folders lie below that.
    fs::path base = ProgramFolder().parent_path();
    StudyServerOptions opt;
    opt.course = base / "content" / "sample" / "course";
    opt.data = base / "study-data";
    std::string bind = "127.0.0.1";
    int port = 8080;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes an option's value by moving i, so the loop's own ++i continues behind it. At the
        // end of the arguments it returns false and leaves i where it was.
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else if (a == "--port" && next(v) && ParseNumber(v, 0, 65535, n)) {
            port = static_cast<int>(n);
        } else if (a == "--bind" && next(v) && !v.empty()) {
            bind = v;
        } else if (a == "--course" && next(v) && !v.empty()) {
            opt.course = v;
        } else if (a == "--data" && next(v) && !v.empty()) {
            opt.data = v;
        } else if (a == "--max-request" && next(v) && ParseNumber(v, 1024, 1LL << 30, n)) {
            opt.maxRequestBytes = static_cast<size_t>(n);
        } else if (a == "--new-learners-per-day" && next(v) && ParseNumber(v, 0, 100000000, n)) {
            opt.newLearnersPerDay = static_cast<int>(n);
            opt.newLearnersPerDayGiven = true;
        } else if (a == "--database" && next(v)) {
            opt.database = v;  // empty: SQLite in the data folder, as without the option
        } else if (a == "--database-connections" && next(v) && ParseNumber(v, 1, 1000, n)) {
            opt.databaseConnections = static_cast<int>(n);
        } else if (a == "--quiet") {
            quiet = true;
        } else {
            // A missing or refused value ends here too, because it makes the option's own branch
            // fail: "--port 70000" reports --port as the bad argument. Status 2 marks a usage
            // error, 1 a server that could not start or run.
            std::cerr << "zelstudy-server: bad argument: " << a << "\n";
            Usage();
            return 2;
        }
    }
    // The lambda holds this pointer by value, so copies of it share one mutex and keep it alive;
    // lines from different threads do not mix.
    auto logMutex = std::make_shared<std::mutex>();
    if (!quiet) {
        opt.log = [logMutex](const std::string& line) {
            std::lock_guard lock(*logMutex);
            std::cout << line << std::endl;
        };
    }

    // Course problems are reported but do not stop the start.
    for (const std::string& problem : CCourse(opt.course).Check())
        std::cerr << "zelstudy-server: course: " << problem << "\n";

    // SIGINT, SIGTERM and SIGHUP end the server through a thread that waits for them.
    sigset_t sigs;
    // The signals must be blocked before any thread that is to inherit the mask is created.
    // Otherwise one of them could reach such a thread with its default action and end the process
    // before sigwait sees it.
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    sigaddset(&sigs, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
    // A write beyond a file-size limit fails with an error instead of ending the server.
    signal(SIGXFSZ, SIG_IGN);
    // A write to a socket the client has closed then returns an error instead of killing the
    // process.
    signal(SIGPIPE, SIG_IGN);

    CStudyServer server(opt);
    std::string error;
    if (!server.Init(error)) {
        std::cerr << "zelstudy-server: " << error << "\n";
        return 1;
    }
    // port is overwritten below, by the port chosen for 0 or by -1 on failure, so the error
    // message needs the number first asked for.
    const int asked = port;
    if (port == 0) port = server.BindToAnyPort(bind);
    else if (!server.Bind(bind, port)) port = -1;
    if (port <= 0) {
        std::cerr << "zelstudy-server: cannot listen on " << bind << ":" << asked
                  << " (address in use or not available)\n";
        return 1;
    }
    if (bind != "127.0.0.1" && bind != "::1" && bind != "localhost")
        std::cerr << "zelstudy-server: warning: listening on " << bind
                  << ", not only on loopback; anyone who can reach it can read and write progress\n";
    // The connection string is never printed: it may name users and hosts.
    std::cout << "zelstudy-server: listening on http://" << bind << ":" << port << " (course "
              << opt.course.string() << ", "
              << (opt.database.empty() ? "data " + opt.data.string() : std::string("PostgreSQL database")) << ")"
              << std::endl;

    // Stop runs on an ordinary thread, free of the limits on what a signal handler may call. A
    // signal that comes before this thread waits stays pending, since it is blocked, and is picked
    // up by sigwait.
    std::thread waiter([&server, sigs]() {
        int sig = 0;
        sigwait(&sigs, &sig);
        server.Stop();
    });
    bool ok = server.Run();
    // Wake the waiter when the server ended on its own.
    pthread_kill(waiter.native_handle(), SIGTERM);
    // SIGTERM is blocked in the waiter as well, so sigwait takes it and the process goes on. The
    // join must come before server is destroyed, because the waiter calls Stop on it by reference.
    waiter.join();
    std::cout << "zelstudy-server: stopped" << std::endl;
    return ok ? 0 : 1;
}
