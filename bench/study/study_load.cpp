// study_load: a fixed mix of study-server requests from many clients at once, against one
// address (a study server, or HAProxy in front of several), with a warm-up and a measured
// window. bench/study/cluster-bench runs it against SQLite x1 direct, PostgreSQL x1
// through HAProxy and PostgreSQL x2 through HAProxy and prints them side by side.
//
//   study_load --port N [--clients 200] [--warmup 10] [--seconds 60] [--label NAME]
//              [--cpu NAME=PID ...] [--cpu NAME=+PID ...] [--pg CONNINFO]
//
// Each client is a learner of its own and loops without pause: study_download 50 %,
// study_upload (a VS test result) 35 %, rec_upload of a 100 KB recording 15 %, a new
// connection each (the server answers one request per connection). An error is a missing
// answer, a status other than 200, or an answer other than "TRUE" for a report or upload.
// --cpu: a process whose CPU time is reported under NAME (+PID: with its children at the
// window's start, e.g. the database's postmaster and its sessions); --pg: the database whose active sessions are sampled every 100 ms for what
// they wait on. One result line: label, requests/s, p50, p99, errors, then CPU and waits.
#include <httplib.h>
#include <libpq-fe.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int port = 0, clients = 200, warmup = 10, seconds = 60;
    std::string label = "run", pg;
    std::vector<std::pair<std::string, std::string>> cpu;  // name, "PID" or "+PID"
};

// pid and, when tree, its children (one level: a postmaster's sessions).
std::vector<int> Processes(const std::string& spec) {
    bool tree = !spec.empty() && spec[0] == '+';
    int pid = std::stoi(tree ? spec.substr(1) : spec);
    std::vector<int> out = {pid};
    if (!tree) return out;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == pid) out.push_back(std::stoi(name));
    }
    return out;
}

// CPU seconds (user + system) of a process and its children that were waited for.
double CpuSeconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string Session(const std::string& id) {
    return "semester=ESL5&volumn=Vol04&date=20080619&lect=VS&id=" + id;
}

struct Totals {
    std::mutex mutex;
    std::vector<double> latenciesMs;
    long errors = 0;
    std::map<std::string, long> errorKinds;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--port") o.port = std::stoi(v);
        else if (a == "--clients") o.clients = std::stoi(v);
        else if (a == "--warmup") o.warmup = std::stoi(v);
        else if (a == "--seconds") o.seconds = std::stoi(v);
        else if (a == "--label") o.label = v;
        else if (a == "--pg") o.pg = v;
        else if (a == "--cpu" && v.find('=') != std::string::npos)
            o.cpu.emplace_back(v.substr(0, v.find('=')), v.substr(v.find('=') + 1));
        else {
            std::fprintf(stderr, "study_load: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (o.port <= 0) {
        std::fprintf(stderr, "usage: study_load --port N [--clients 200] [--warmup 10] [--seconds 60] ...\n");
        return 2;
    }
    const std::string base = "/onlinestudy_v2_proc/";
    const std::string recording(100 * 1024, '\x55');

    // Every learner's lesson first; its index goes into every report.
    std::vector<std::string> index(o.clients);
    const std::string run = std::to_string(getpid());
    for (int c = 0; c < o.clients; ++c) {
        httplib::Client cl("127.0.0.1", o.port);
        auto r = cl.Get((base + "study_download.asp?" + Session("b" + run + "x" + std::to_string(c))).c_str());
        std::string body = r && r->status == 200 ? r->body : "";
        size_t at = body.find("pIdx=");
        if (at == std::string::npos) {
            std::fprintf(stderr, "study_load: no lesson for client %d (status %d)\n", c, r ? r->status : -1);
            return 1;
        }
        index[c] = "tIdx=1&sIdx=1&pIdx=" + body.substr(at + 5, body.find(';', at) - at - 5);
    }

    std::atomic<bool> measuring{false}, stop{false};
    Totals totals;
    std::vector<std::thread> threads;
    for (int c = 0; c < o.clients; ++c) {
        threads.emplace_back([&, c] {
            const std::string id = "b" + run + "x" + std::to_string(c);
            std::mt19937 rng(static_cast<unsigned>(c) * 7919u + 1);
            std::vector<double> mine;
            long errors = 0;
            std::map<std::string, long> kinds;
            while (!stop.load()) {
                int pick = static_cast<int>(rng() % 100);
                auto t0 = Clock::now();
                httplib::Client cl("127.0.0.1", o.port);
                cl.set_connection_timeout(10, 0);
                cl.set_read_timeout(30, 0);
                cl.set_write_timeout(30, 0);
                httplib::Result r{nullptr, httplib::Error::Unknown};
                bool report = true;
                const char* kind = "study_download";
                if (pick < 50) {
                    report = false;
                    r = cl.Get((base + "study_download.asp?" + Session(id)).c_str());
                } else if (pick < 85) {
                    kind = "study_upload";
                    r = cl.Get((base + "study_upload.asp?" + Session(id) + "&" + index[c] + "&test=" +
                                std::to_string(1 + pick % 5) + "&result=" + std::to_string(pick % 20) +
                                "&answer=1011&upload=test")
                                   .c_str());
                } else {
                    kind = "rec_upload";
                    httplib::MultipartFormDataItems items = {
                        {"upload", recording, "ESL5_Vol04_20080619_VS_REC_1_" + id, "application/octet-stream"}};
                    r = cl.Post((base + "rec_upload.asp").c_str(), items);
                }
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                bool ok = r && r->status == 200 && (!report || r->body == "TRUE") &&
                          (report || r->body.find("pIdx=") != std::string::npos);
                if (measuring.load()) {
                    mine.push_back(ms);
                    if (!ok) {
                        ++errors;
                        ++kinds[std::string(kind) + " " + (r ? std::to_string(r->status) : "no answer")];
                    }
                }
            }
            std::lock_guard lock(totals.mutex);
            totals.latenciesMs.insert(totals.latenciesMs.end(), mine.begin(), mine.end());
            totals.errors += errors;
            for (auto& [k, n] : kinds) totals.errorKinds[k] += n;
        });
    }

    std::this_thread::sleep_for(std::chrono::seconds(o.warmup));
    std::vector<std::vector<int>> groups;
    std::vector<double> cpuBefore;
    for (auto& [name, spec] : o.cpu) {
        groups.push_back(Processes(spec));
        double sum = 0;
        for (int pid : groups.back()) sum += CpuSeconds(pid);
        cpuBefore.push_back(sum);
    }
    rusage selfBefore{};
    getrusage(RUSAGE_SELF, &selfBefore);
    measuring.store(true);
    const auto start = Clock::now();

    // What the database's active sessions wait on, sampled every 100 ms.
    std::map<std::string, long> waits;
    long samples = 0;
    std::thread sampler([&] {
        if (o.pg.empty()) return;
        PGconn* db = PQconnectdb(o.pg.c_str());
        while (!stop.load() && PQstatus(db) == CONNECTION_OK) {
            PGresult* r = PQexec(db,
                                 "SELECT COALESCE(wait_event_type || ':' || wait_event, 'CPU') FROM pg_stat_activity "
                                 "WHERE application_name = 'zelstudy-server' AND state = 'active'");
            for (int i = 0; i < PQntuples(r); ++i) ++waits[PQgetvalue(r, i, 0)];
            PQclear(r);
            ++samples;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        PQfinish(db);
    });
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    measuring.store(false);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> cpu;
    for (size_t i = 0; i < groups.size(); ++i) {
        double sum = 0;
        for (int pid : groups[i]) sum += CpuSeconds(pid);
        cpu.push_back(sum - cpuBefore[i]);
    }
    rusage selfAfter{};
    getrusage(RUSAGE_SELF, &selfAfter);
    stop.store(true);
    for (auto& t : threads) t.join();
    sampler.join();

    auto& l = totals.latenciesMs;
    std::sort(l.begin(), l.end());
    auto pct = [&](double p) { return l.empty() ? 0.0 : l[std::min(l.size() - 1, static_cast<size_t>(p * l.size()))]; };
    auto secs = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    double self = secs(selfAfter.ru_utime) + secs(selfAfter.ru_stime) - secs(selfBefore.ru_utime) -
                  secs(selfBefore.ru_stime);
    std::printf("%-28s %9.1f req/s  p50 %7.1f ms  p99 %7.1f ms  errors %ld of %zu\n", o.label.c_str(),
                l.size() / elapsed, pct(0.50), pct(0.99), totals.errors, l.size());
    std::printf("    CPU over the window (cores): load generator %.2f", self / elapsed);
    for (size_t i = 0; i < groups.size(); ++i) std::printf(", %s %.2f", o.cpu[i].first.c_str(), cpu[i] / elapsed);
    std::printf("\n");
    if (samples > 0) {
        std::printf("    database sessions active per sample (%ld samples):", samples);
        std::vector<std::pair<long, std::string>> sorted;
        for (auto& [k, n] : waits) sorted.emplace_back(n, k);
        std::sort(sorted.rbegin(), sorted.rend());
        for (size_t i = 0; i < sorted.size() && i < 6; ++i)
            std::printf(" %s %.2f", sorted[i].second.c_str(), static_cast<double>(sorted[i].first) / samples);
        std::printf("\n");
    }
    for (auto& [k, n] : totals.errorKinds) std::printf("    error: %s x%ld\n", k.c_str(), n);
    return 0;
}
