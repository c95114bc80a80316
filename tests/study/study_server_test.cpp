// The study-server catalogue: answers for a new learner, progress written by reports and
// uploads read back by study_download, identities, refusals.
#include "study_fixture.h"

using namespace studytest;

namespace {

const std::string kBase = "/onlinestudy_v2_proc/";
const std::string kDay = "semester=ESL5&volumn=Vol04&date=20080619";

class StudyRequestTest : public StudyStoresTest {};
ZEL_BOTH_STORES(StudyRequestTest);

TEST_P(StudyRequestTest, DayStudyInfoGivesTheModuleFlagsOfTheDay) {
    CArgParse p;
    p.Parse(Get(kBase + "daystudy_info.asp?" + kDay), ';');
    const char* names[] = {"VS", "LS", "SS", "WS", "RC", "LC"};
    const int want[] = {1, 1, 1, 1, 1, 0};
    for (int i = 0; i < 6; ++i) {
        int v = -1;
        ASSERT_TRUE(p.GetInt(names[i], v)) << names[i];
        EXPECT_EQ(v, want[i]) << names[i];
    }
    int status = 0;
    Get(kBase + "daystudy_info.asp?semester=ESL5&volumn=Vol04&date=20990101", &status);
    EXPECT_EQ(status, 404);
    Get(kBase + "daystudy_info.asp?semester=ESL5&volumn=..&date=20080619", &status);
    EXPECT_EQ(status, 404);
}

TEST_P(StudyRequestTest, NewLearnerGetsTheStartingValuesOfEachModule) {
    struct Case {
        const char* lect;
        std::vector<std::pair<const char*, int>> keys;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"VS", {{"tIdx", 5101}, {"sIdx", 7}, {"study", 0}, {"recording", 0}}, {"test1", "answer1"}},
        {"LS", {{"tIdx", 5102}, {"topic", 3}, {"study1", -1}, {"test1", -1}, {"recording1", -1},
                {"study3", -1}, {"test3", -1}, {"recording3", -1}}, {"study4"}},
        {"SS", {{"tIdx", 5103}, {"Study1", 1}, {"Study2", 0}, {"test", 0}, {"Recording", 0}}, {}},
        {"WS", {{"tIdx", 5104}, {"Study1", -1}, {"Study2", 0}, {"Recording", 0}, {"Study3", -1}}, {}},
    };
    for (const Case& c : cases) {
        CArgParse p = Download(c.lect, "kim01");
        EXPECT_GT(p.GetInt("pIdx"), 0) << c.lect;
        for (auto [name, value] : c.keys) {
            int v = -99;
            EXPECT_TRUE(p.GetInt(name, v)) << c.lect << " " << name;
            EXPECT_EQ(v, value) << c.lect << " " << name;
        }
        for (const char* name : c.absent) EXPECT_EQ(p.Find(name), nullptr) << c.lect << " " << name;
    }
    // A day without a lecture: Study1 = 0.
    EXPECT_EQ(Download("SS", "kim01", "20080620").GetInt("Study1"), 0);
}

TEST_P(StudyRequestTest, EachLearnerHasAPIdxOfTheirOwnThatStays) {
    int a = Download("WS", "kim01").GetInt("pIdx");
    int b = Download("WS", "lee02").GetInt("pIdx");
    std::string korean = Utf8ToCp949("홍길동");
    int c = Download("WS", korean).GetInt("pIdx");
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(b, c);
    EXPECT_NE(a, Download("VS", "kim01").GetInt("pIdx"));  // another module, another lesson
    EXPECT_EQ(a, Download("WS", "kim01").GetInt("pIdx"));
    Restart();
    EXPECT_EQ(c, Download("WS", korean).GetInt("pIdx"));
    // sIdx names the day within the semester.
    EXPECT_EQ(Download("SS", "kim01", "20080620").GetInt("sIdx"), 8);
}

TEST_P(StudyRequestTest, VsProgressIsReadBackAfterARestart) {
    EXPECT_EQ(Report("VS", "kim01", "&test=2&result=2&answer=101&upload=test"), "TRUE");
    EXPECT_EQ(Post("rec_upload.asp", "ESL5_Vol04_20080619_VS_REC_1_kim01", "ID3-mp3-bytes"), 200);
    CArgParse p = Download("VS", "kim01");
    EXPECT_EQ(Get(kBase + "study_complete.asp?" + Session("VS", "kim01") + "&" + Index(p)), "TRUE");
    Restart();
    p = Download("VS", "kim01");
    EXPECT_EQ(p.GetInt("test2"), 2);
    ASSERT_NE(p.GetValue("answer2"), nullptr);
    EXPECT_EQ(*p.GetValue("answer2"), "101");
    EXPECT_EQ(p.Find("test1"), nullptr);
    EXPECT_EQ(p.GetInt("recording"), 1);
    EXPECT_EQ(p.GetInt("study"), 1);
    EXPECT_EQ(Get(kBase + "rec_download.asp?" + Session("VS", "kim01") + "&rec=1&" + Index(p)), "ID3-mp3-bytes");
    // Another learner sees none of it.
    CArgParse other = Download("VS", "lee02");
    EXPECT_EQ(other.GetInt("recording"), 0);
    EXPECT_EQ(other.Find("test2"), nullptr);
}

TEST_P(StudyRequestTest, LsFillInAnswersTestsAndRecordingsPerTopic) {
    std::string block = std::string("borrow\x08\x08library", 15);
    EXPECT_EQ(Post("lns_upload.asp", "ESL5_Vol04_20080619_LS_ANS_2_kim01", block), 200);
    EXPECT_EQ(Report("LS", "kim01", "&test=2&result=4&upload=fillout"), "TRUE");
    EXPECT_EQ(Report("LS", "kim01", "&test=3&result=5&upload=test"), "TRUE");
    EXPECT_EQ(Post("rec_upload.asp", "ESL5_Vol04_20080619_LS_REC_1_kim01", "rec-topic-1"), 200);
    EXPECT_NE(Report("LS", "kim01", "&test=4&result=1&upload=test"), "TRUE");  // only 3 topics
    CArgParse p = Download("LS", "kim01");
    EXPECT_EQ(p.GetInt("study2"), 4);
    EXPECT_EQ(p.GetInt("study1"), -1);
    EXPECT_EQ(p.GetInt("test3"), 5);
    EXPECT_EQ(p.GetInt("recording1"), 1);
    EXPECT_EQ(p.GetInt("recording2"), -1);
    std::string lns = kBase + "lns_download.asp?" + kDay + "&" + Index(p) + "&lect=LS&id=kim01&topic=";
    EXPECT_EQ(Get(lns + "2"), block);
    int status = 0;
    Get(lns + "1", &status);
    EXPECT_EQ(status, 404);
    EXPECT_EQ(Get(kBase + "rec_download.asp?" + Session("LS", "kim01") + "&rec=1&" + Index(p)), "rec-topic-1");
}

TEST_P(StudyRequestTest, SsReportsSetStudyTestAndRecording) {
    EXPECT_EQ(Report("SS", "kim01", "&upload=st"), "TRUE");
    EXPECT_EQ(Report("SS", "kim01", "&upload=test"), "TRUE");
    EXPECT_EQ(Post("rec_upload.asp", "ESL5_Vol04_20080619_SS_REC_1_kim01", "ss-rec"), 200);
    CArgParse p = Download("SS", "kim01");
    EXPECT_EQ(p.GetInt("Study1"), 1);
    EXPECT_EQ(p.GetInt("Study2"), 1);
    EXPECT_EQ(p.GetInt("test"), 1);
    EXPECT_EQ(p.GetInt("Recording"), 1);
}

TEST_P(StudyRequestTest, WsStagesFollowTheUploadedResultFiles) {
    CArgParse p = Download("WS", "kim01");
    std::string name = "ESL5_Vol04_20080619_WS_TEST_";
    EXPECT_EQ(Post("wns_upload.asp", name + "1_kim01", "result-1"), 200);
    EXPECT_EQ(Report("WS", "kim01", "&upload=checkup&result=3"), "TRUE");
    p = Download("WS", "kim01");
    EXPECT_EQ(p.GetInt("Study1"), 3);
    EXPECT_EQ(p.GetInt("Study2"), 0);
    const struct { int file; int stage; } steps[] = {{2, 1}, {3, 2}, {4, 3}, {5, 4}};
    for (auto s : steps) {
        EXPECT_EQ(Post("wns_upload.asp", name + std::to_string(s.file) + "_kim01", "result-" + std::to_string(s.file)), 200);
        EXPECT_EQ(Download("WS", "kim01").GetInt("Study2"), s.stage) << s.file;
    }
    EXPECT_EQ(Report("WS", "kim01", "&result=88&upload=feedback"), "TRUE");
    EXPECT_EQ(Post("rec_upload.asp", "ESL5_Vol04_20080619_WS_REC_1_kim01", "ws-rec"), 200);
    p = Download("WS", "kim01");
    EXPECT_EQ(p.GetInt("Study3"), 88);
    EXPECT_EQ(p.GetInt("Recording"), 1);
    // wns_download carries no id: the learner is found by pIdx.
    std::string wns = kBase + "wns_download.asp?" + kDay + "&" + Index(p) + "&lect=WS&file=";
    EXPECT_EQ(Get(wns + "3"), "result-3");
    EXPECT_EQ(Get(wns + "1"), "result-1");
    // Another learner's pIdx gets another learner's files, never kim01's.
    CArgParse lee = Download("WS", "lee02");
    int status = 0;
    EXPECT_EQ(Get(kBase + "wns_download.asp?" + kDay + "&" + Index(lee) + "&lect=WS&file=3", &status), "");
    EXPECT_EQ(status, 404);
}

TEST_P(StudyRequestTest, ReportsWithAnotherLearnersOrAnUnknownPIdxAreRefused) {
    CArgParse kim = Download("VS", "kim01");
    CArgParse lee = Download("VS", "lee02");
    const std::string bad[] = {
        kBase + "study_upload.asp?" + Session("VS", "kim01") + "&" + Index(lee) + "&test=1&result=1&answer=1&upload=test",
        kBase + "study_upload.asp?" + Session("VS", "kim01") + "&tIdx=1&sIdx=7&pIdx=99999&test=1&result=1&answer=1&upload=test",
        kBase + "study_upload.asp?" + Session("LS", "kim01") + "&" + Index(kim) + "&test=1&result=1&upload=test",
        kBase + "study_upload.asp?" + Session("VS", "kim01") + "&" + Index(kim) + "&test=9&result=1&answer=1&upload=test",
        kBase + "study_upload.asp?" + Session("VS", "kim01") + "&" + Index(kim) + "&test=1&result=1&answer=1%3B&upload=test",
        kBase + "study_upload.asp?" + Session("VS", "kim01") + "&" + Index(kim) + "&test=1&result=1&answer=10&upload=test",
        kBase + "study_upload.asp?" + Session("VS", "kim01") + "&" + Index(kim) + "&upload=nonsense",
        kBase + "study_complete.asp?" + Session("VS", "kim01") + "&" + Index(lee),
    };
    for (const std::string& url : bad) {
        int status = 0;
        auto c = Client();
        auto r = c.Get(url.c_str());
        ASSERT_TRUE(r) << url;
        EXPECT_NE(r->body, "TRUE") << url;
        EXPECT_GE(r->status, 400) << url;
        (void)status;
    }
    EXPECT_EQ(Download("VS", "kim01").Find("test1"), nullptr);
    EXPECT_EQ(Download("VS", "lee02").GetInt("study"), 0);
}

TEST_P(StudyRequestTest, LectFileServesTheModulesLessonBytes) {
    std::string vs = Get(kBase + "lect_file.asp?" + kDay + "&lect=VS&tIdx=5101&sIdx=7&pIdx=1");
    EXPECT_EQ(vs, std::string("LF\0vs-lesson", 12));
    EXPECT_EQ(Get(kBase + "lect_file.asp?" + kDay + "&lect=ws&tIdx=5104&sIdx=7&pIdx=1"), "ws-lesson");
    int status = 0;
    Get(kBase + "lect_file.asp?" + kDay + "&lect=RC&tIdx=0&sIdx=7&pIdx=1", &status);
    EXPECT_EQ(status, 400);
    Get(kBase + "lect_file.asp?semester=ESL5&volumn=Vol04&date=20080620&lect=VS", &status);
    EXPECT_EQ(status, 404);  // the day has no built lesson
}

TEST_P(StudyRequestTest, EveryAnswerCarriesContentLength) {
    const std::string paths[] = {
        kBase + "daystudy_info.asp?" + kDay,
        kBase + "daystudy_info.asp?semester=X",
        kBase + "study_download.asp?" + Session("VS", "kim01"),
        kBase + "lect_file.asp?" + kDay + "&lect=VS",
        kBase + "no_such_page.asp",
        "/small_index.nhn?query=borrow",
    };
    for (const std::string& path : paths) {
        auto c = Client();
        auto r = c.Get(path.c_str());
        ASSERT_TRUE(r) << path;
        ASSERT_TRUE(r->has_header("Content-Length")) << path << " status " << r->status;
        EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size())) << path;
    }
}

TEST_P(StudyRequestTest, UploadNamesThatDoNotMatchOrLeaveTheFolderAreRefused) {
    auto before = FilesUnder(root);
    const struct { const char* page; std::string name; } bad[] = {
        {"rec_upload.asp", "../../../../tmp/zel-escape"},
        {"rec_upload.asp", "ESL5_Vol04_20080619_VS_REC_1_../../escape"},
        {"rec_upload.asp", "ESL5_.._20080619_VS_REC_1_kim01"},
        {"rec_upload.asp", "ESL5_Vol04_20080619_VS_REC_1_a/b"},
        {"rec_upload.asp", "ESL5_Vol04_20080619_VS_REC_2_kim01"},     // VS has one recording
        {"rec_upload.asp", "ESL5_Vol04_20080619_LS_REC_6_kim01"},     // at most five topics
        {"rec_upload.asp", "ESL5_Vol04_20080619_WS_TEST_1_kim01"},    // a result file, not a recording
        {"lns_upload.asp", "ESL5_Vol04_20080619_VS_ANS_1_kim01"},
        {"wns_upload.asp", "ESL5_Vol04_20080619_WS_TEST_0_kim01"},
        {"wns_upload.asp", "ESL5_Vol04_20990101_WS_TEST_1_kim01"},    // no such day
        {"wns_upload.asp", "ESL5_Vol04_20080619_WS_TEST_1_"},         // no id
        {"wns_upload.asp", "/etc/passwd"},
    };
    for (const auto& b : bad) {
        int status = Post(b.page, b.name, "payload");
        EXPECT_GE(status, 400) << b.page << " " << b.name;
        EXPECT_LT(status, 500) << b.page << " " << b.name;
    }
    // Nothing new anywhere but the database files.
    auto after = FilesUnder(root);
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    for (const std::string& f : added) EXPECT_EQ(f.rfind("data/progress.sqlite", 0), 0u) << f;
    EXPECT_FALSE(fs::exists("/tmp/zel-escape"));
}

TEST_P(StudyRequestTest, AnOversizedRequestIsRefusedAndNothingIsStored) {
    std::string big(200 * 1024, 'x');  // the fixture allows 64 KiB
    int status = Post("rec_upload.asp", "ESL5_Vol04_20080619_VS_REC_1_kim01", big);
    EXPECT_EQ(status, 413);
    EXPECT_FALSE(fs::exists(data / "uploads" / "ESL5"));
    EXPECT_EQ(Download("VS", "kim01").GetInt("recording"), 0);
    // A small one afterwards still works.
    EXPECT_EQ(Post("rec_upload.asp", "ESL5_Vol04_20080619_VS_REC_1_kim01", "small"), 200);
    EXPECT_EQ(Download("VS", "kim01").GetInt("recording"), 1);
}

TEST_P(StudyRequestTest, AKoreanIdArrivesPercentEncodedAsCp949) {
    std::string id = Utf8ToCp949("홍길동");
    EXPECT_EQ(Report("VS", id, "&test=1&result=3&answer=111&upload=test"), "TRUE");
    std::string name = "ESL5_Vol04_20080619_VS_REC_1_" + id;
    EXPECT_EQ(Post("rec_upload.asp", name, "korean-rec"), 200);
    CArgParse p = Download("VS", id);
    EXPECT_EQ(p.GetInt("test1"), 3);
    EXPECT_EQ(Get(kBase + "rec_download.asp?" + Session("VS", id) + "&rec=1&" + Index(p)), "korean-rec");
}

}  // namespace
