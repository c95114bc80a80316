// Faults of a course's set-up, kept short: a study server killed (kill -9) during uploads
// through HAProxy loses no upload it acknowledged, and a database stopped under load
// gives 503s, never "TRUE", leaves nothing half-written and is used again at once when it
// is back.
#include <mutex>

#include "study_pg_support.h"

using namespace studytest;

namespace {

// Runs study servers as separate processes and breaks one part of the set-up while clients are
// busy: first a server behind HAProxy, then the PostgreSQL database. Client threads note what they
// were told, and after the fault the notes are compared with what a running server hands out. The
// rule behind both cases is that "TRUE" is a promise: what was acknowledged must be there
// afterwards, while an upload without that answer may or may not be.
const std::string kBase = "/onlinestudy_v2_proc/";

TEST_F(StudyPgTest, AProcessKilledDuringUploadsThroughTheBalancerLosesNoAcknowledgedUpload) {
    ServerProcess a, b;
    ASSERT_TRUE(a.Start(ServerArgs({"--max-request", "1048576"}))) << a.output;
    ASSERT_TRUE(b.Start(ServerArgs({"--max-request", "1048576"}))) << b.output;
    HaproxyProcess balancer;
    ASSERT_TRUE(balancer.Start(root, {a.port, b.port}));

    const int count = 40;
    std::vector<std::string> bodies(count), answers(count);
    std::vector<int> status(count, 0);
    for (int i = 0; i < count; ++i) {
        bodies[i].resize(100 * 1024);
        // Gives every upload its own bytes: upload 0 starts 0, 31, 62 and upload 1 starts 7, 38,
        // 69. A recording stored under the wrong learner, or mixed from two, would not compare
        // equal.
        for (size_t k = 0; k < bodies[i].size(); ++k) bodies[i][k] = static_cast<char>((k * 31 + i * 7) & 0xFF);
    }
    std::atomic<int> answered{0}, ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            // Each thread reports in and then spins until all 40 have done so, so that the uploads
            // overlap instead of running one after another.
            ++ready;
            while (ready.load() < count) std::this_thread::yield();
            status[i] = PostTo(balancer.port, "rec_upload.asp", "ESL5_Vol04_20080619_VS_REC_1_up" + std::to_string(i),
                               bodies[i], &answers[i]);
            ++answered;
        });
    }
    // One process dies while the uploads are under way.
    while (answered.load() < 5) std::this_thread::yield();
    // At least 5 uploads have been answered by now, and up to 35 can still be under way. SIGKILL
    // cannot be caught, so the process gets no chance to finish or tidy up.
    a.Kill(SIGKILL);
    for (auto& t : threads) t.join();

    int acknowledged = 0;
    for (int i = 0; i < count; ++i) {
        // Without both the 200 and the "TRUE" nothing was promised, so such an upload is not
        // checked.
        if (status[i] != 200 || answers[i] != "TRUE") continue;
        ++acknowledged;
        const std::string id = "up" + std::to_string(i);
        CArgParse p = DownloadFrom(b.port, "VS", id);
        EXPECT_EQ(p.GetInt("recording"), 1) << id;
        // Asks the survivor directly, not through the balancer, so uploads that the killed process
        // had taken must be served by the other one. Comparing inside EXPECT_TRUE also keeps 100
        // KB of binary data out of a failure message.
        EXPECT_TRUE(GetFrom(b.port, kBase + "rec_download.asp?" + Session("VS", id) + "&rec=1&" + Index(p)) ==
                    bodies[i])
            << id << ": the surviving process does not serve the acknowledged upload";
    }
    std::printf("uploads acknowledged: %d of %d\n", acknowledged, count);
    // Without this, a run in which no upload was acknowledged would skip every check above and
    // pass.
    EXPECT_GT(acknowledged, 0);
    // The balancer sends everything to the survivor now.
    for (int i = 0; i < 20; ++i) {
        int s = 0;
        GetFrom(balancer.port, kBase + "study_download.asp?" + Session("VS", "after" + std::to_string(i)), &s);
        EXPECT_EQ(s, 200) << "request " << i << " after the kill";
    }
}

TEST_F(StudyPgTest, TheDatabaseStoppedUnderLoadGivesNoTrueAndIsUsedAgainAtOnce) {
    // The case stops its database, so it works on a cluster of its own.
    OwnPgCluster cluster(root / "own-cluster");
    ASSERT_TRUE(cluster.Ok());
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--port", "0", "--quiet", "--course", course.string(), "--database", cluster.ConnInfo()}))
        << server.output;

    using Clock = std::chrono::steady_clock;
    // One request as its client saw it. The number n is also the value that was sent, either as
    // the reported result or inside the recording, so a stored value can be traced back to its
    // attempt.
    struct Attempt {
        int n;
        bool upload;
        Clock::time_point start, end;
        int status;
        bool isTrue;
    };
    const int clients = 8;
    // Each client thread appends only to its own list, and the lists are read after the joins, so
    // they need no lock.
    std::vector<std::vector<Attempt>> attempts(clients);
    std::vector<std::string> pIdx(clients);
    for (int c = 0; c < clients; ++c) {
        CArgParse p = DownloadFrom(server.port, "WS", "out" + std::to_string(c));
        ASSERT_GT(p.GetInt("pIdx"), 0);
        pIdx[c] = Index(p);
    }
    // The content follows from client and number alone, so the checks at the end can rebuild any
    // recording instead of keeping it.
    auto body = [](int c, int n) { return "rec-" + std::to_string(c) + "-" + std::to_string(n) + std::string(8000, 'x'); };
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            const std::string id = "out" + std::to_string(c);
            for (int n = 1; !stop.load(); ++n) {
                // Odd numbers send a report and even ones an upload, so the values of each kind
                // only ever rise for a given client.
                Attempt at{n, n % 2 == 0, Clock::now(), {}, 0, false};
                std::string answer;
                if (at.upload) {
                    at.status = PostTo(server.port, "rec_upload.asp", "ESL5_Vol04_20080619_WS_REC_1_" + id, body(c, n),
                                       &answer);
                } else {
                    answer = GetFrom(server.port,
                                     kBase + "study_upload.asp?" + Session("WS", id) + "&" + pIdx[c] +
                                         "&upload=checkup&result=" + std::to_string(n),
                                     &at.status);
                }
                at.end = Clock::now();
                at.isTrue = answer == "TRUE";
                attempts[c].push_back(at);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(cluster.Down());
    // Taken after Down has returned, just as upAsked is taken before Up is called: between the two
    // the database is certainly stopped.
    const Clock::time_point down = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    int healthWhileDown = 0;
    GetFrom(server.port, "/healthz", &healthWhileDown);
    const Clock::time_point upAsked = Clock::now();
    ASSERT_TRUE(cluster.Up());
    const Clock::time_point up = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stop.store(true);
    for (auto& t : threads) t.join();
    EXPECT_EQ(healthWhileDown, 503);

    int refusedWhileDown = 0;
    double slowest = 0;  // from the database's return to each client's first "TRUE"
    for (int c = 0; c < clients; ++c) {
        int lastTrueReport = 0, lastTrueUpload = 0;
        bool recovered = false;
        for (const Attempt& at : attempts[c]) {
            // Only attempts lying wholly within the outage are judged. One that began before the
            // stop or ended after the restart was asked for could rightly go either way.
            if (at.start >= down && at.end <= upAsked) {
                EXPECT_FALSE(at.isTrue) << "client " << c << " got TRUE while the database was stopped";
                EXPECT_EQ(at.status, 503) << "client " << c;
                ++refusedWhileDown;
            }
            // There is no grace period: even the first request that starts after the database is
            // back must succeed.
            if (at.start >= up) {
                EXPECT_TRUE(at.isTrue) << "client " << c << " attempt " << at.n << " after the return";
            }
            if (at.isTrue && at.start >= up && !recovered) {
                recovered = true;
                slowest = std::max(slowest, std::chrono::duration<double>(at.end - up).count());
            }
            // The condition picks which of the two variables is assigned. If 1 and 2 are answered
            // "TRUE" and 3 is not, lastTrueReport ends as 1 and lastTrueUpload as 2.
            if (at.isTrue) (at.upload ? lastTrueUpload : lastTrueReport) = at.n;
        }
        EXPECT_TRUE(recovered) << "client " << c;
        // What is stored is the last acknowledged value or one sent after it (whose
        // answer was lost), never anything older: nothing acknowledged was lost.
        const std::string id = "out" + std::to_string(c);
        CArgParse p = DownloadFrom(server.port, "WS", id);
        // At least, not equal: a later report may have been stored although its answer never
        // arrived.
        EXPECT_GE(p.GetInt("Study1"), lastTrueReport) << id;
        EXPECT_EQ(p.GetInt("Recording"), lastTrueUpload > 0 ? 1 : 0) << id;
        std::string rec = GetFrom(server.port, kBase + "rec_download.asp?" + Session("WS", id) + "&rec=1&" + pIdx[c]);
        bool fromTrueOrLater = false;
        for (const Attempt& at : attempts[c])
            if (at.upload && at.n >= lastTrueUpload && rec == body(c, at.n)) fromTrueOrLater = true;
        EXPECT_TRUE(fromTrueOrLater) << id << ": the stored recording is not the last acknowledged one or a later one";
    }
    // Makes sure some attempts really fell within the outage, since otherwise the 503 checks would
    // never have run.
    EXPECT_GT(refusedWhileDown, 0);
    std::printf("answered 503 while the database was stopped: %d; slowest client's first TRUE after its return: %.3f s\n",
                refusedWhileDown, slowest);
}

}  // namespace
