// The transfer runner's outbox against a loopback server: what is kept, the order of the
// re-sends, refused entries set aside without blocking the rest, a report kept behind
// its upload, the re-send after the next transfer that succeeds, and its caption note.
#include "ui/transfer_runner.h"

#include "../net/loopback_server.h"
#include "data/data_file.h"
#include "text/cp949.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class OutboxRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("outbox_runner_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }
    // The outbox of learner kim on server.
    void Open(const std::string& server) { ASSERT_TRUE(runner.Outbox().Open(root, server, "kim")); }
    // "GET path" or "POST path" of each request the server got.
    static std::vector<std::string> Lines(CLoopbackServer& server) {
        std::vector<std::string> out;
        for (const std::string& r : server.Requests()) out.push_back(r.substr(0, r.find(" HTTP/")));
        return out;
    }
    static std::string Dead() { return "127.0.0.1:" + std::to_string(CLoopbackServer::DeadPort()); }

    fs::path root;
    CZeTransferRunner runner;
};

}  // namespace

TEST_F(OutboxRunnerTest, KeptWhenTheServerDidNotAnswerOrFailedNotWhenItRefused) {
    struct {
        const char* name;
        std::string answer;  // empty: nobody listens
        bool kept;
    } cases[] = {
        {"no answer at all", "", true},
        {"5xx", CLoopbackServer::Answer("oops", "500 Internal Server Error"), true},
        {"503", CLoopbackServer::Answer("", "503 Service Unavailable"), true},
        {"FALSE", CLoopbackServer::Answer("FALSE"), false},
        {"another answer", CLoopbackServer::Answer("maybe"), false},
        {"4xx", CLoopbackServer::Answer("no", "404 Not Found"), false},
        {"TRUE", CLoopbackServer::Answer("TRUE"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        CLoopbackServer server([&](CLoopbackServer&, int fd, const std::string&) { CLoopbackServer::SendAll(fd, c.answer); });
        const std::string host = c.answer.empty() ? Dead() : server.Base();
        Open(host);
        const CNetResult r = runner.Report("x", host + "/onlinestudy_v2_proc/study_upload.asp?test=1",
                                           StudyMsg::ResultSendFailed);
        EXPECT_EQ(r.m_bOk, c.name == std::string("TRUE"));
        EXPECT_EQ(runner.UnsentCount(), c.kept ? 1 : 0);
        CZeDataFile block;
        block.SetData("abc", 3);
        runner.Upload("x", host + "/onlinestudy_v2_proc/rec_upload.asp", "f", block, StudyMsg::RecUploadFailed);
        // An upload counts on any 2xx, as before: only the kept cases keep it.
        EXPECT_EQ(runner.UnsentCount(), c.kept ? 2 : 0);
    }
}

TEST_F(OutboxRunnerTest, ResentOldestFirstARefusedOneSetAsideAndTheRestStillSent) {
    const std::string dead = Dead();
    Open(dead);
    for (const char* t : {"1", "2", "3"})
        runner.Report("x", dead + "/p/study_upload.asp?test=" + std::string(t), StudyMsg::ResultSendFailed);
    ASSERT_EQ(runner.UnsentCount(), 3);
    // The server is back (the entries keep the address they were made for: point them at it).
    CLoopbackServer server([](CLoopbackServer&, int fd, const std::string& req) {
        CLoopbackServer::SendAll(fd, CLoopbackServer::Answer(req.find("test=2") != std::string::npos ? "FALSE" : "TRUE"));
    });
    COutbox& box = runner.Outbox();
    std::vector<std::string> names = box.List();
    for (const std::string& name : names) {
        COutboxEntry e;
        ASSERT_TRUE(box.Read(name, e));
        box.Remove(name);
        const size_t q = e.m_strUrl.find("/p/");
        box.AddReport(server.Base() + e.m_strUrl.substr(q));
    }
    names = box.List();
    std::string noteDuring;
    runner.m_nNoteDelayMs = 0;
    QTimer::singleShot(1, [&]() { noteDuring = runner.NoteText(); });
    EXPECT_EQ(runner.ResendOutbox(), 2);
    EXPECT_EQ(Lines(server), (std::vector<std::string>{"GET /p/study_upload.asp?test=1", "GET /p/study_upload.asp?test=2",
                                                       "GET /p/study_upload.asp?test=3"}));
    EXPECT_EQ(runner.UnsentCount(), 0);
    EXPECT_TRUE(box.IsAside(names[1]));
    EXPECT_EQ(noteDuring, Utf8ToCp949("보내지 못한 학습결과를 보내는 중..."));
}

TEST_F(OutboxRunnerTest, AReportWaitsBehindItsUploadAndGoesAsideWithIt) {
    for (bool uploadRefused : {false, true}) {
        SCOPED_TRACE(uploadRefused);
        fs::remove_all(root);
        CLoopbackServer server([&](CLoopbackServer&, int fd, const std::string& req) {
            const bool upload = req.rfind("POST", 0) == 0;
            CLoopbackServer::SendAll(fd, CLoopbackServer::Answer(upload && uploadRefused ? "FALSE" : "TRUE"));
        });
        // Made while the server was away: the upload, and the report the page sends next.
        Open(server.Base());
        COutbox& box = runner.Outbox();
        const std::string up = box.AddUpload(server.Base() + "/p/lns_upload.asp", "ESL5_Vol04_20080619_LS_ANS_1_kim", "ans", 3);
        box.AddReport(server.Base() + "/p/study_upload.asp?upload=fillout", up);
        runner.ResendOutbox();
        if (uploadRefused) {
            EXPECT_EQ(Lines(server), std::vector<std::string>{"POST /p/lns_upload.asp"});
        } else {
            EXPECT_EQ(Lines(server), (std::vector<std::string>{"POST /p/lns_upload.asp", "GET /p/study_upload.asp?upload=fillout"}));
            EXPECT_NE(server.Requests()[0].find("ans"), std::string::npos);
        }
        EXPECT_EQ(runner.UnsentCount(), 0);
    }
    // A page's upload that the server did not get keeps the report behind it.
    fs::remove_all(root);
    const std::string dead = Dead();
    Open(dead);
    CZeDataFile block;
    block.SetData("ans", 3);
    runner.Upload("x", dead + "/p/lns_upload.asp", "f", block, StudyMsg::LsAnswerUploadFailed,
                  dead + "/p/study_upload.asp?upload=fillout");
    ASSERT_EQ(runner.UnsentCount(), 2);
    COutboxEntry first, second;
    ASSERT_TRUE(runner.Outbox().Read(runner.Outbox().List()[0], first));
    ASSERT_TRUE(runner.Outbox().Read(runner.Outbox().List()[1], second));
    EXPECT_EQ(first.m_strKind, "upload");
    EXPECT_EQ(second.m_strAfter, first.m_strName);
}

TEST_F(OutboxRunnerTest, TheNextTransferThatSucceedsSendsWhatWaits) {
    CLoopbackServer server([](CLoopbackServer&, int fd, const std::string&) {
        CLoopbackServer::SendAll(fd, CLoopbackServer::Answer("TRUE"));
    });
    Open(server.Base());
    runner.Outbox().AddReport(server.Base() + "/p/study_upload.asp?test=1");
    int changes = 0;
    runner.m_onOutboxChanged = [&]() { ++changes; };
    const CNetResult r = runner.Report("x", server.Base() + "/p/study_complete.asp", StudyMsg::CompleteFailed);
    EXPECT_TRUE(r.m_bOk);
    EXPECT_EQ(Lines(server), (std::vector<std::string>{"GET /p/study_complete.asp", "GET /p/study_upload.asp?test=1"}));
    EXPECT_EQ(runner.UnsentCount(), 0);
    EXPECT_GT(changes, 0);
    // A server still away ends the pass and keeps everything in order.
    const std::string dead = Dead();
    runner.Outbox().AddReport(dead + "/p/a");
    runner.Outbox().AddReport(dead + "/p/b");
    EXPECT_EQ(runner.ResendOutbox(), 0);
    EXPECT_EQ(runner.UnsentCount(), 2);
}

TEST_F(OutboxRunnerTest, AClosedOutboxKeepsNothing) {
    const std::string dead = Dead();
    runner.Report("x", dead + "/p/a", StudyMsg::ResultSendFailed);
    EXPECT_EQ(runner.UnsentCount(), 0);
    EXPECT_EQ(runner.ResendOutbox(), 0);
    EXPECT_FALSE(fs::exists(root));
}

// A completion notice made while the recording upload it follows waits in the outbox is
// not sent, even to a server that now answers: it waits behind the upload, the page hears
// "not sent" with its message, and the re-send keeps the order.
TEST_F(OutboxRunnerTest, ANoticeMadeBehindAWaitingUploadIsKeptNotSentAndKeepsItsPlace) {
    std::atomic<bool> uploadsFail{true};
    CLoopbackServer server([&](CLoopbackServer&, int fd, const std::string& req) {
        const bool upload = req.rfind("POST", 0) == 0;
        CLoopbackServer::SendAll(fd, upload && uploadsFail ? CLoopbackServer::Answer("", "503 Service Unavailable")
                                                           : CLoopbackServer::Answer("TRUE"));
    });
    Open(server.Base());
    CZeDataFile recording;
    recording.SetData("mp3!", 4);
    const CNetResult up = runner.Upload("x", server.Base() + "/p/rec_upload.asp", "ESL5_Vol04_20080619_VS_REC_1_kim",
                                        recording, StudyMsg::RecUploadFailed);
    ASSERT_FALSE(up.m_bOk);
    ASSERT_FALSE(up.m_strKept.empty());
    const CNetResult notice =
        runner.Report("x", server.Base() + "/p/study_complete.asp?lect=VS", StudyMsg::CompleteFailed, up.m_strKept);
    EXPECT_FALSE(notice.m_bOk);
    EXPECT_FALSE(notice.m_bAnswered);
    ASSERT_TRUE(notice.m_failure.has_value());
    EXPECT_EQ(*notice.m_failure, StudyMsg::CompleteFailed);
    EXPECT_EQ(Lines(server), std::vector<std::string>{"POST /p/rec_upload.asp"});
    ASSERT_EQ(runner.Outbox().List(), (std::vector<std::string>{up.m_strKept, notice.m_strKept}));
    COutboxEntry kept;
    ASSERT_TRUE(runner.Outbox().Read(notice.m_strKept, kept));
    EXPECT_EQ(kept.m_strKind, "report");
    EXPECT_EQ(kept.m_strAfter, "");  // in order behind it, yet sent even if the upload is refused

    uploadsFail = false;
    EXPECT_EQ(runner.ResendOutbox(), 2);
    EXPECT_EQ(Lines(server), (std::vector<std::string>{"POST /p/rec_upload.asp", "POST /p/rec_upload.asp",
                                                       "GET /p/study_complete.asp?lect=VS"}));
    EXPECT_EQ(runner.UnsentCount(), 0);
    // Once the upload has gone, a notice behind it goes at once.
    EXPECT_TRUE(runner.Report("x", server.Base() + "/p/study_complete.asp?lect=SS", StudyMsg::CompleteFailed,
                              up.m_strKept)
                    .m_bOk);
    EXPECT_EQ(Lines(server).back(), "GET /p/study_complete.asp?lect=SS");
}

// An upload with a chain of reports behind it (the LS fill-out and the completion it makes
// due, the WS feedback and completion): kept in that order, each waiting for the one
// before; a refusal anywhere sets aside what waits for it, and nothing else.
TEST_F(OutboxRunnerTest, AChainOfReportsBehindAKeptUploadGoesInOrderAndStopsAtARefusal) {
    struct {
        const char* name;
        const char* refused;  // the start of the request the server refuses ("" for none)
        std::vector<std::string> resent;
        int sent;
    } cases[] = {
        {"all taken", "", {"POST /p/lns_upload.asp", "GET /p/a.asp", "GET /p/b.asp"}, 3},
        {"the upload refused", "POST", {"POST /p/lns_upload.asp"}, 0},
        {"the first report refused", "GET /p/a.asp", {"POST /p/lns_upload.asp", "GET /p/a.asp"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        std::atomic<bool> away{true};
        CLoopbackServer server([&](CLoopbackServer&, int fd, const std::string& req) {
            const bool refuse = *c.refused && req.rfind(c.refused, 0) == 0;
            CLoopbackServer::SendAll(fd, away ? CLoopbackServer::Answer("", "503 Service Unavailable")
                                              : CLoopbackServer::Answer(refuse ? "FALSE" : "TRUE"));
        });
        Open(server.Base());
        CZeDataFile block;
        block.SetData("ans", 3);
        const CNetResult up =
            runner.Upload("x", server.Base() + "/p/lns_upload.asp", "f", block, StudyMsg::LsAnswerUploadFailed,
                          std::vector<std::string>{server.Base() + "/p/a.asp", server.Base() + "/p/b.asp"});
        EXPECT_FALSE(up.m_bOk);
        EXPECT_EQ(Lines(server), std::vector<std::string>{"POST /p/lns_upload.asp"});  // the reports were not sent
        const std::vector<std::string> names = runner.Outbox().List();
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(names[0], up.m_strKept);
        std::vector<std::string> after;
        for (const std::string& name : names) {
            COutboxEntry e;
            ASSERT_TRUE(runner.Outbox().Read(name, e));
            after.push_back(e.m_strAfter);
        }
        EXPECT_EQ(after, (std::vector<std::string>{"", names[0], names[1]}));

        away = false;
        EXPECT_EQ(runner.ResendOutbox(), c.sent);
        std::vector<std::string> lines = Lines(server);
        lines.erase(lines.begin());
        EXPECT_EQ(lines, c.resent);
        EXPECT_EQ(runner.UnsentCount(), 0);
        int aside = 0;
        for (const std::string& name : names) aside += runner.Outbox().IsAside(name) ? 1 : 0;
        EXPECT_EQ(aside, 3 - c.sent);
    }
}
