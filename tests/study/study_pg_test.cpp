// Several zelstudy-server processes on one PostgreSQL database: what one process stores
// the other serves, new lessons and the quota of new learners hold across processes, the
// schema is made once by processes starting together and a newer one is refused, and a
// password in --database is refused without being printed.
#include "study_pg_support.h"

using namespace studytest;

namespace {

const std::string kBase = "/onlinestudy_v2_proc/";
const std::string kDay = "semester=ESL5&volumn=Vol04&date=20080619";

TEST_F(StudyPgTest, APasswordInTheDatabaseValueIsRefusedAndNeverPrinted) {
    const std::string values[] = {
        "postgresql://zelstudy:s3cretPw@127.0.0.1/course",
        "host=127.0.0.1 dbname=course password=s3cretPw",
    };
    for (const std::string& v : values) {
        std::string output;
        int status = RunServerToEnd({"--course", course.string(), "--data", (root / "d").string(), "--database", v},
                                    output);
        EXPECT_NE(status, 0) << v;
        EXPECT_NE(output.find("password"), std::string::npos) << output;
        EXPECT_EQ(output.find("s3cretPw"), std::string::npos) << output;
    }
    // Without a password the same server starts and says which store it uses, not how it
    // reaches it.
    ServerProcess a;
    ASSERT_TRUE(a.Start(ServerArgs())) << a.output;
    EXPECT_NE(a.output.find("PostgreSQL database"), std::string::npos) << a.output;
    EXPECT_EQ(a.output.find(PgClusterFolder()), std::string::npos) << a.output;
}

TEST_F(StudyPgTest, ProcessesStartingTogetherMakeTheSchemaOnceAndANewerSchemaIsRefused) {
    PgTestDatabase fresh;
    ASSERT_EQ(fresh.Error(), "");
    auto init = [&](std::string& error) {
        StudyServerOptions o;
        o.course = course;
        o.data = root / "unused";
        o.database = fresh.ConnInfo();
        CStudyServer s(o);
        return s.Init(error);
    };
    std::vector<std::thread> threads;
    std::vector<std::string> errors(4);
    std::vector<int> ok(4, 0);
    for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { ok[i] = init(errors[i]); });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ok[i]) << errors[i];
    EXPECT_EQ(fresh.Query("SELECT count(*) FROM zelstudy_schema"), "1");
    // Keys and texts are bytes in the database, never text.
    EXPECT_EQ(fresh.Query("SELECT count(*) FROM information_schema.columns WHERE table_schema = 'public' "
                          "AND table_name IN ('lesson', 'progress', 'rc_result', 'new_learner') "
                          "AND data_type = 'text'"),
              "0");

    EXPECT_EQ(fresh.Query("INSERT INTO zelstudy_schema(version) VALUES (99)"), "");
    std::string error;
    EXPECT_FALSE(init(error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

TEST_F(StudyPgTest, WhatOneProcessStoresTheOtherServes) {
    ServerProcess a, b;
    ASSERT_TRUE(a.Start(ServerArgs())) << a.output;
    ASSERT_TRUE(b.Start(ServerArgs())) << b.output;
    const std::string id = Utf8ToCp949("김민수");
    std::string bytes;  // every byte value, twice
    for (int round = 0; round < 2; ++round)
        for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    const std::string session = Session("VS", id);

    // VS: the lesson, a test and a recording, each step on the other process.
    CArgParse pa = DownloadFrom(a.port, "VS", id);
    CArgParse pb = DownloadFrom(b.port, "VS", id);
    ASSERT_GT(pa.GetInt("pIdx"), 0);
    EXPECT_EQ(pa.GetInt("pIdx"), pb.GetInt("pIdx"));
    EXPECT_EQ(GetFrom(a.port, kBase + "study_upload.asp?" + session + "&" + Index(pa) +
                                  "&test=1&result=2&answer=101&upload=test"),
              "TRUE");
    EXPECT_EQ(PostTo(b.port, "rec_upload.asp", "ESL5_Vol04_20080619_VS_REC_1_" + id, bytes), 200);
    pb = DownloadFrom(b.port, "VS", id);
    EXPECT_EQ(pb.GetInt("test1"), 2);
    ASSERT_NE(pb.GetValue("answer1"), nullptr);
    EXPECT_EQ(*pb.GetValue("answer1"), "101");
    EXPECT_EQ(DownloadFrom(a.port, "VS", id).GetInt("recording"), 1);
    EXPECT_EQ(GetFrom(a.port, kBase + "rec_download.asp?" + session + "&rec=1&" + Index(pa)), bytes);

    // LS: answers uploaded to one process, fetched from the other.
    const std::string block = std::string("borrow\x08\x08library", 15) + Utf8ToCp949("도서관");
    EXPECT_EQ(PostTo(a.port, "lns_upload.asp", "ESL5_Vol04_20080619_LS_ANS_2_" + id, block), 200);
    CArgParse ls = DownloadFrom(b.port, "LS", id);
    EXPECT_EQ(GetFrom(b.port, kBase + "study_upload.asp?" + Session("LS", id) + "&" + Index(ls) +
                                  "&test=2&result=4&upload=fillout"),
              "TRUE");
    EXPECT_EQ(DownloadFrom(a.port, "LS", id).GetInt("study2"), 4);
    EXPECT_EQ(GetFrom(b.port, kBase + "lns_download.asp?" + kDay + "&" + Index(ls) + "&lect=LS&id=" + Pct(id) +
                                  "&topic=2"),
              block);

    // WS: result files and the stage they set, across the two.
    const std::string name = "ESL5_Vol04_20080619_WS_TEST_";
    EXPECT_EQ(PostTo(b.port, "wns_upload.asp", name + "1_" + id, "result-1"), 200);
    EXPECT_EQ(PostTo(a.port, "wns_upload.asp", name + "3_" + id, bytes), 200);
    EXPECT_EQ(PostTo(b.port, "wns_upload.asp", name + "2_" + id, "result-2"), 200);
    CArgParse ws = DownloadFrom(b.port, "WS", id);
    EXPECT_EQ(ws.GetInt("Study2"), 2);  // the highest stage stays
    std::string wns = kBase + "wns_download.asp?" + kDay + "&" + Index(ws) + "&lect=WS&file=";
    EXPECT_EQ(GetFrom(b.port, wns + "3"), bytes);
    EXPECT_EQ(GetFrom(a.port, wns + "1"), "result-1");
    // An upload of a name again replaces it whole.
    EXPECT_EQ(PostTo(b.port, "wns_upload.asp", name + "3_" + id, "short"), 200);
    EXPECT_EQ(GetFrom(a.port, wns + "3"), "short");
}

TEST_F(StudyPgTest, TwentyNewIdsAtOnceOverTwoProcessesGetExactlyTheQuota) {
    ServerProcess a, b;
    ASSERT_TRUE(a.Start(ServerArgs({"--new-learners-per-day", "5"}))) << a.output;
    ASSERT_TRUE(b.Start(ServerArgs({"--new-learners-per-day", "5"}))) << b.output;
    // Several rounds, each a fresh day's worth of new learners, so a race has its chances.
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(pg->Query("DELETE FROM progress; DELETE FROM upload; DELETE FROM lesson; DELETE FROM new_learner"), "");
        std::vector<std::pair<int, std::string>> requests;
        for (int i = 0; i < 20; ++i)
            requests.emplace_back(i % 2 ? a.port : b.port,
                                  kBase + "study_download.asp?" + Session("VS", "newcomer" + std::to_string(i)));
        std::vector<int> status = SimultaneousGets(requests);
        EXPECT_EQ(std::count(status.begin(), status.end(), 200), 5) << "round " << round;
        EXPECT_EQ(std::count(status.begin(), status.end(), 429), 15) << "round " << round;
        EXPECT_EQ(pg->Query("SELECT count(DISTINCT id) FROM lesson"), "5") << "round " << round;
        // Known learners go on through either process.
        for (int i = 0; i < 20; ++i) {
            if (status[i] == 200) {
                EXPECT_GT(DownloadFrom(i % 2 ? b.port : a.port, "WS", "newcomer" + std::to_string(i)).GetInt("pIdx"), 0);
            }
        }
    }
}

TEST_F(StudyPgTest, ALearnersFirstRequestToBothProcessesAtOnceMakesOnePIdx) {
    ServerProcess a, b;
    ASSERT_TRUE(a.Start(ServerArgs())) << a.output;
    ASSERT_TRUE(b.Start(ServerArgs())) << b.output;
    // Ten learners, each asking both processes for the same lesson at once.
    std::vector<std::pair<int, std::string>> requests;
    for (int i = 0; i < 10; ++i) {
        const std::string path = kBase + "study_download.asp?" + Session("SS", "twin" + std::to_string(i));
        requests.emplace_back(a.port, path);
        requests.emplace_back(b.port, path);
    }
    std::vector<std::string> bodies;
    std::vector<int> status = SimultaneousGets(requests, &bodies);
    for (int i = 0; i < 10; ++i) {
        CArgParse pa, pb;
        pa.Parse(bodies[2 * i], ';');
        pb.Parse(bodies[2 * i + 1], ';');
        EXPECT_EQ(status[2 * i], 200);
        EXPECT_GT(pa.GetInt("pIdx"), 0) << i;
        EXPECT_EQ(pa.GetInt("pIdx"), pb.GetInt("pIdx")) << i;
    }
    EXPECT_EQ(pg->Query("SELECT count(*) FROM lesson"), "10");
}

}  // namespace
