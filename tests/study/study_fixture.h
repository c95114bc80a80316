// A study server on a free loopback port, serving a small course written into a fresh
// temporary folder, with its data folder beside the course; or, for the tests that run
// against both stores, with a PostgreSQL database of its own in the test run's cluster.
#pragma once
#include <httplib.h>
#include <libpq-fe.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "study_server.h"
#include "text/arg_parse.h"
#include "text/cp949.h"

namespace studytest {

namespace fs = std::filesystem;

// Makes the missing parent folders first, so the course's files can be written in any order.
inline void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Percent-encodes every byte that is not a letter or digit.
inline std::string Pct(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // unsigned char matters: a byte above 127 in a signed char would be negative, and so would the
    // index c >> 4. The byte 0xB1 becomes "%B1", from the digits 11 and 1.
    for (unsigned char c : bytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The files under root, relative, sorted.
inline std::vector<std::string> FilesUnder(const fs::path& root) {
    std::vector<std::string> files;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root).string());
    // Directory order is unspecified; sorting makes two listings comparable and fit for
    // std::set_difference.
    std::sort(files.begin(), files.end());
    return files;
}

enum class StoreKind { Sqlite, Postgres };

// How a test's store shows in its name and in ctest's list.
inline void PrintTo(StoreKind kind, std::ostream* os) { *os << (kind == StoreKind::Sqlite ? "SQLite" : "PostgreSQL"); }

// Ends the test's name, as in ".../Sqlite". GoogleTest accepts only letters, digits and
// underscores here, and each value needs a name of its own.
inline std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

// The folder of the test run's PostgreSQL cluster, which ctest starts before the tests
// that need it (scripts/pg-cluster, recorded in ZEL_PG_STATE); empty when there is none.
inline std::string PgClusterFolder() {
    std::ifstream in(ZEL_PG_STATE);
    std::string folder;
    // If the state file can't be opened, nothing is read and folder stays empty, which PgAdmin
    // takes to mean no cluster.
    std::getline(in, folder);
    return folder;
}

// Runs sql on the cluster's maintenance database; libpq's message on failure.
inline std::string PgAdmin(const std::string& sql) {
    // An empty result means success, so callers can compare it with "" and show the text
    // otherwise.
    const std::string folder = PgClusterFolder();
    if (folder.empty())
        return "no PostgreSQL cluster for the tests: ctest starts one; by hand: scripts/pg-cluster start " ZEL_PG_STATE
               " --fast";
    // libpq takes a host that begins with a slash as the folder of a Unix socket, so no TCP port
    // is needed.
    PGconn* c = PQconnectdb(("host=" + folder + " user=zelstudy dbname=postgres").c_str());
    std::string error;
    if (PQstatus(c) != CONNECTION_OK) {
        error = PQerrorMessage(c);
    } else {
        PGresult* r = PQexec(c, sql.c_str());
        // A statement without rows ends as COMMAND_OK and a query as TUPLES_OK; both count as
        // success.
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) error = PQresultErrorMessage(r);
        PQclear(r);
    }
    // Needed after a failed connection too, since libpq still hands out an object. The message was
    // copied into error before, as its memory goes with the connection.
    PQfinish(c);
    return error;
}

// A database of its own in the test run's cluster, dropped at the end.
class PgTestDatabase {
public:
    // A constructor can't use ASSERT, so the outcome is kept in m_error for SetUp to check.
    PgTestDatabase() {
        std::random_device rd;
        // Lower-case letters in front and only digits and underscores after them make a name that
        // SQL accepts without quotes.
        m_name = "zt_" + std::to_string(rd()) + "_" + std::to_string(rd());
        m_error = PgAdmin("CREATE DATABASE " + m_name);
    }
    ~PgTestDatabase() {
        // Nothing to drop if the creation failed. FORCE ends sessions that are still open, which
        // would otherwise make the DROP fail.
        if (m_error.empty()) PgAdmin("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
    }
    // A copy would drop the same database a second time, while the other object may still need it.
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    const std::string& Error() const { return m_error; }
    std::string ConnInfo() const { return "host=" + PgClusterFolder() + " user=zelstudy dbname=" + m_name; }

    // The first column of the first row of sql's answer, as text ("" when none).
    std::string Query(const std::string& sql) const {
        // Opens its own connection for each call, so it sees what the server has committed and not
        // what is still pending there.
        PGconn* c = PQconnectdb(ConnInfo().c_str());
        std::string out;
        if (PQstatus(c) == CONNECTION_OK) {
            PGresult* r = PQexec(c, sql.c_str());
            // A NULL value and an empty answer both give "". Errors come back as text starting
            // with "error: ", so a comparison in a test shows the reason.
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) out = PQgetvalue(r, 0, 0);
            else if (PQresultStatus(r) != PGRES_COMMAND_OK) out = "error: " + std::string(PQresultErrorMessage(r));
            PQclear(r);
        } else {
            out = "error: " + std::string(PQerrorMessage(c));
        }
        PQfinish(c);
        return out;
    }

private:
    std::string m_name, m_error;
};

// Builds everything afresh for each test in the order of need: database, folders, course, server.
// TearDown takes it down the other way round. Derived fixtures choose the store by overriding
// Store().
class StudyServerTest : public ::testing::Test {
protected:
    fs::path root, course, data;
    std::unique_ptr<PgTestDatabase> pg;  // the PostgreSQL store's database
    std::unique_ptr<CStudyServer> server;
    std::thread thread;
    // Stays -1 until Start has bound a port, and changes with each new start.
    int port = -1;
    // Changes to the server's options before Start (time-outs, bounds).
    std::function<void(StudyServerOptions&)> tune;

    // The store the server keeps progress and uploads in.
    virtual StoreKind Store() const { return StoreKind::Sqlite; }

    void SetUp() override {
        if (Store() == StoreKind::Postgres) {
            pg = std::make_unique<PgTestDatabase>();
            // A fatal failure in SetUp skips the test body, yet TearDown still runs, so the
            // clean-up must cope with a server that was never made.
            ASSERT_EQ(pg->Error(), "");
        }
        std::random_device rd;
        root = fs::temp_directory_path() / ("zelstudy-server-test-" + std::to_string(rd()));
        fs::create_directories(root);
        course = root / "course";
        data = root / "data";
        WriteCourse();
        Start();
    }

    void TearDown() override {
        // The server goes first, because it may still be using the database and the files removed
        // next.
        Stop();
        pg.reset();
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing during the clean-up.
        fs::remove_all(root, ec);
    }

    void WriteCourse() {
        fs::path day = course / "ESL5" / "Vol04" / "20080619";
        WriteText(day / "day.json", R"({"modules":{"VS":1,"LS":1,"SS":1,"WS":1,"RC":1,"LC":0},
            "tIdx":{"VS":5101,"LS":5102,"SS":5103,"WS":5104},"sIdx":7,"lecture":1})");
        WriteText(day / "VS.zel", std::string("LF\0vs-lesson", 12));
        WriteText(day / "LS.zel", "ls-lesson");
        WriteText(day / "SS.zel", "ss-lesson");
        WriteText(day / "WS.zel", "ws-lesson");
        // Three empty topics: this day's day.json names no lsTopics, so the count can only be read
        // from this list.
        WriteText(day / "LS.json", R"({"kind":"LS","topics":[{},{},{}]})");
        // The third word has no field2 on purpose of variety in the data, so the course also holds
        // an incomplete entry.
        WriteText(day / "VS.json", R"({"kind":"VS","words":[
            {"field1":"borrow","field2":"Can I borrow your pen?","field3":"빌리다"},
            {"field1":"lend","field2":"She will lend me a book.","field3":"빌려주다"},
            {"field1":"library","field3":"도서관"}]})");
        WriteText(day / "rc.json", R"({"title":"A Day at the Library","instruction":"글을 읽고 답하세요.",
            "passage":["Mina went to the library after school."],
            "questions":[{"question":"Where did Mina go?","choices":["Home","The library","A park","A shop"],"answer":2},
                         {"question":"When did she go?","choices":["Before school","At lunch","After school","At night"],"answer":3}]})");
        WriteText(day / "lecture.json", R"({"title":"Lecture: used to","intro":"오늘은 used to를 배웁니다.",
            "sections":[{"heading":"used to + 동사원형","body":"과거의 습관을 말합니다.",
              "examples":[{"en":"I <B>used to</B> walk to school.","ko":"나는 예전에 걸어서 학교에 다녔다."}]}]})");
        fs::path day2 = course / "ESL5" / "Vol04" / "20080620";
        // A second day with other modules on and its own tIdx and sIdx. LS is off and has no file
        // here, yet lsTopics gives a count outright.
        WriteText(day2 / "day.json", R"({"modules":{"VS":1,"LS":0,"SS":1,"WS":0,"RC":0,"LC":0},
            "tIdx":{"VS":5201,"SS":5203},"sIdx":8,"lecture":0,"lsTopics":2})");
        WriteText(course / "gcheck.json", R"({"001":{"label":"To부정사","text":"to 다음에는 동사원형을 씁니다.",
            "wrong":"I want to going.","right":"I want to go."}})");
    }

    // The default limit is 65,536 bytes, low enough for a test to go over it with a small upload.
    void Start(size_t maxRequest = 64 * 1024) {
        StudyServerOptions opt;
        opt.course = course;
        opt.data = data;
        opt.maxRequestBytes = maxRequest;
        // Only the PostgreSQL runs have pg; otherwise the database option keeps its default.
        if (pg) opt.database = pg->ConnInfo();
        // Comes last, so a test's own changes win over every option set above.
        if (tune) tune(opt);
        server = std::make_unique<CStudyServer>(opt);
        std::string error;
        ASSERT_TRUE(server->Init(error)) << error;
        // Binding before the thread starts means that port is final before any client is made.
        port = server->BindToAnyPort("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->Run(); });
        // Waits at most 500 * 2 ms, about a second, so that requests and Stop meet a running
        // server. Running out of time is not reported here.
        for (int i = 0; i < 500 && !server->IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    void Stop() {
        if (server) server->Stop();
        // The thread works on *server, so it has to end before the object is destroyed. The checks
        // allow a second call, or one after a failed start.
        if (thread.joinable()) thread.join();
        server.reset();
    }

    // Course, data folder and database stay, so this shows what outlives the server. The port may
    // be a new one and the request limit goes back to the default; an address put together earlier
    // can be out of date.
    void Restart() {
        Stop();
        Start();
    }

    httplib::Client Client() {
        httplib::Client c("127.0.0.1", port);
        c.set_connection_timeout(5, 0);
        c.set_read_timeout(10, 0);
        return c;
    }

    // GET path; the body on 200, "" otherwise, status in *status.
    std::string Get(const std::string& path, int* status = nullptr) {
        auto c = Client();
        auto r = c.Get(path.c_str());
        // -1 stands for no answer at all, which no HTTP status can be confused with.
        if (status) *status = r ? r->status : -1;
        return r && r->status == 200 ? r->body : std::string();
    }

    int Post(const std::string& page, const std::string& fileName, const std::string& content) {
        auto c = Client();
        // The fields are form name, content, file name and content type. The type is the same
        // whatever the content.
        httplib::MultipartFormDataItems items = {{"upload", content, fileName, "image/jpeg"}};
        auto r = c.Post(("/onlinestudy_v2_proc/" + page).c_str(), items);
        return r ? r->status : -1;
    }

    static std::string Session(const std::string& lect, const std::string& id,
                               const std::string& date = "20080619") {
        // Pct works on raw bytes, so an id already in CP949 goes into the URL as it is, with each
        // non-ASCII byte as %XX.
        return "semester=ESL5&volumn=Vol04&date=" + date + "&lect=" + lect + "&id=" + Pct(id);
    }

    // study_download for the learner; the answer parsed.
    CArgParse Download(const std::string& lect, const std::string& id, const std::string& date = "20080619") {
        std::string body = Get("/onlinestudy_v2_proc/study_download.asp?semester=ESL5&volumn=Vol04&date=" + date +
                               "&lect=" + lect + "&id=" + Pct(id));
        CArgParse p;
        p.Parse(body, ';');
        return p;
    }

    static std::string Index(const CArgParse& p) {
        return "tIdx=" + std::to_string(p.GetInt("tIdx")) + "&sIdx=" + std::to_string(p.GetInt("sIdx")) +
               "&pIdx=" + std::to_string(p.GetInt("pIdx"));
    }

    // Asks for the day first, since the report must carry the index numbers from the server's own
    // answer. rest is appended as it stands, so it has to begin with "&".
    std::string Report(const std::string& lect, const std::string& id, const std::string& rest) {
        CArgParse p = Download(lect, id);
        return Get("/onlinestudy_v2_proc/study_upload.asp?" + Session(lect, id) + "&" + Index(p) + rest);
    }
};

// The tests that run against both stores.
class StudyStoresTest : public StudyServerTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    StoreKind Store() const override { return GetParam(); }
};

// StoreKind and StoreName are used without their namespace, so a file that uses this macro needs
// studytest in scope.
#define ZEL_BOTH_STORES(suite) \
    INSTANTIATE_TEST_SUITE_P(Stores, suite, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), StoreName)

}  // namespace studytest
