// The study server driven by the player's own HTTP client and its own request builders:
// what the player sends is what the server understands, and what the server answers is
// what the player expects.
#include "study_fixture.h"

#include "course.h"

#include "settings/config.h"
#include "settings/study_info.h"
#include "settings/work_folder.h"
#include "data/data_file.h"
#include "modules/ls/ls_rules.h"
#include "modules/ss/ss_rules.h"
#include "modules/vs/vs_rules.h"
#include "modules/ws/ws_rules.h"
#include "net/data_transfer.h"
#include "net/http_client.h"
#include "net/study_api.h"
#include "text/message_box.h"

using namespace studytest;

namespace {

// Sets the player's side up around the fixture's server: a config that points at its port, one
// learner on the day 20080619, a work folder of its own, and a recorder for message boxes. The
// helpers below wrap the player's calls, so a test reads as a list of requests and the progress
// they leave.
class StudyClientTest : public StudyStoresTest {
protected:
    CStudyInfo info;
    std::vector<std::string> messages;
    MessageBoxHandler previousHandler;
    CConfig config;
    // The work folder is shared by the whole process; the value found at the start is kept so that
    // later tests get it back.
    fs::path savedWork;

    void SetUp() override {
        // Has to run first: port and root, used on the next lines, are set only by the base class.
        StudyServerTest::SetUp();
        config.m_strStudyServer = "127.0.0.1:" + std::to_string(port);
        config.m_strWebHost = "127.0.0.1:" + std::to_string(port);
        config.m_bNetwork = 1;
        savedWork = GetWorkFolder();
        // Lies under root, so the base class's clean-up removes it too.
        fs::create_directories(root / "temp");
        SetWorkFolder(root / "temp");
        info.m_strSemester = "ESL5";
        info.m_strVolume = "Vol04";
        info.m_strDate = "20080619";
        info.m_strId = "kim01";
        info.m_nEditable = 1;
        // The handler holds this, so it must be replaced before the test object is gone; TearDown
        // does that first.
        previousHandler = SetMessageBoxHandler([this](const std::string& text, unsigned) {
            // The player's messages are CP949, while the tests compare with UTF-8 literals.
            messages.push_back(Cp949ToUtf8(text));
            return IDOK;
        });
    }

    void TearDown() override {
        SetMessageBoxHandler(previousHandler);
        SetWorkFolder(savedWork);
        StudyServerTest::TearDown();
    }

    // study_download as the main window sends it; the answer parsed.
    CArgParse Open(int module) {
        // A failed download is reported but doesn't end the test; the caller then gets the parse
        // of whatever text arrived.
        std::string answer;
        EXPECT_TRUE(DownloadToString(StudyDownloadUrl(config.m_strStudyServer, info, module), answer));
        CArgParse p;
        p.Parse(answer, ';');
        return p;
    }

    // True only if the request went through and the server's text counts as a yes, so a refusal
    // sent as a normal page still fails.
    bool Report(const std::string& url) {
        std::string answer;
        return DownloadToString(url, answer) && IsTrueAnswer(answer);
    }

    bool Upload(const std::string& url, const std::string& name, const std::string& bytes) {
        CZeDataFile block;
        block.SetData(bytes.data(), bytes.size());
        return UploadDataFile(url, name, block).m_bOk;
    }

    std::string Fetch(const std::string& url) {
        CZeDataFile block;
        if (!DownloadDataFile(url, block)) return "<none>";
        return std::string(block.View());
    }
};
// Runs each TEST_P of this suite twice, once with SQLite and once with PostgreSQL.
ZEL_BOTH_STORES(StudyClientTest);

TEST_P(StudyClientTest, ThePlayersStartUpReadsTheDayStudyInfo) {
    // The whole start-up line is one argument, with its fields parted by semicolons.
    std::vector<std::string> args = {"semester=ESL5;volumn=Vol04;date=20080619;id=kim01;editable=1;lect=WS"};
    CStudyInfo started;
    ASSERT_TRUE(LoadStudyInfo(args, started, config));
    EXPECT_TRUE(messages.empty());
    // The flags are 0 or 1, so a sum of 5 means that all five modules are on.
    EXPECT_EQ(started.m_bVS + started.m_bLS + started.m_bSS + started.m_bWS + started.m_bRC, 5);
    EXPECT_EQ(started.m_bLC, 0);
    // A day the course does not have: the player's own failure message.
    args = {"semester=ESL5;volumn=Vol04;date=20990101;id=kim01;editable=1;lect=VS"};
    const CNetResult failed = LoadStudyInfo(args, started, config);
    EXPECT_FALSE(failed);
    if (failed.m_failure) messages.push_back(Cp949ToUtf8(StudyMessage(*failed.m_failure)));
    // The test added the one message itself, so a count of 1 also shows that LoadStudyInfo put up
    // no box of its own.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "서버에서 학습정보를 가져오지 못했습니다.");
}

TEST_P(StudyClientTest, VsResultsUploadedByThePlayerComeBackInTheNextSession) {
    CArgParse p = Open(MODULE_VS);
    // The server hands out these three numbers in its study_download answer, and the reports and
    // downloads below must carry them back to reach the same progress.
    std::string index = "tIdx=" + std::to_string(p.GetInt("tIdx")) + "&sIdx=" + std::to_string(p.GetInt("sIdx")) +
                        "&pIdx=" + std::to_string(p.GetInt("pIdx"));
    fs::path lesson = root / "VS.zel";
    ASSERT_TRUE(DownloadToFile(LectFileUrl(config.m_strStudyServer, info, MODULE_VS, index), lesson));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(lesson, bytes));
    // The length is given because the text has a zero byte after "LF", where a plain literal would
    // end: 3 + 9 = 12 bytes. It shows that the download keeps zero bytes.
    EXPECT_EQ(bytes, std::string("LF\0vs-lesson", 12));
    // Test 4 with a result of 2 and the answers "011"; they come back below as test4 and answer4.
    EXPECT_TRUE(Report(VsTestResultUrl(config.m_strStudyServer, info, index, 4, 2, "011")));
    EXPECT_TRUE(Upload(RecUploadUrl(config.m_strStudyServer), RecUploadName(info, MODULE_VS, 1), "vs-recording"));
    EXPECT_TRUE(Report(StudyCompleteUrl(config.m_strStudyServer, info, MODULE_VS, index)));
    p = Open(MODULE_VS);
    EXPECT_EQ(p.GetInt("test4"), 2);
    EXPECT_EQ(*p.GetValue("answer4"), "011");
    EXPECT_EQ(p.GetInt("recording"), 1);
    EXPECT_EQ(p.GetInt("study"), 1);
    EXPECT_EQ(Fetch(RecDownloadUrl(config.m_strStudyServer, info, MODULE_VS, index, 1)), "vs-recording");
}

// What the player's outbox sends again may reach the server twice (a re-send after an
// answer that got lost on the way back): the second copy changes nothing.
TEST_P(StudyClientTest, RequestsSentTwiceCountOnce) {
    CArgParse p = Open(MODULE_VS);
    const std::string index = "tIdx=" + std::to_string(p.GetInt("tIdx")) + "&sIdx=" + std::to_string(p.GetInt("sIdx")) +
                              "&pIdx=" + std::to_string(p.GetInt("pIdx"));
    std::string once;
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(Report(VsTestResultUrl(config.m_strStudyServer, info, index, 1, 2, "011")));
        EXPECT_TRUE(Upload(RecUploadUrl(config.m_strStudyServer), RecUploadName(info, MODULE_VS, 1), "vs-recording"));
        EXPECT_TRUE(Report(StudyCompleteUrl(config.m_strStudyServer, info, MODULE_VS, index)));
        std::string answer;
        ASSERT_TRUE(DownloadToString(StudyDownloadUrl(config.m_strStudyServer, info, MODULE_VS), answer));
        // The first round's answer is kept whole, so the second round catches a change in any
        // field and not just in those the test names.
        if (round == 0) once = answer;
        else EXPECT_EQ(answer, once);  // the same progress, nothing added up
    }
    EXPECT_EQ(Fetch(RecDownloadUrl(config.m_strStudyServer, info, MODULE_VS, index, 1)), "vs-recording");
    p = Open(MODULE_LS);
    const std::string ls = "tIdx=" + std::to_string(p.GetInt("tIdx")) + "&sIdx=" + std::to_string(p.GetInt("sIdx")) +
                           "&pIdx=" + std::to_string(p.GetInt("pIdx"));
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(Report(LsFilloutResultUrl(config.m_strStudyServer, info, ls, 1, 3)));
        EXPECT_TRUE(Report(LsTestResultUrl(config.m_strStudyServer, info, ls, 1, 4)));
    }
    // Both reports went out twice, so results that were added up would read 6 and 8 instead of 3
    // and 4.
    p = Open(MODULE_LS);
    EXPECT_EQ(p.GetInt("study1"), 3);
    EXPECT_EQ(p.GetInt("test1"), 4);
}

TEST_P(StudyClientTest, LsAnswersTestsAndRecordingsPerTopic) {
    CArgParse p = Open(MODULE_LS);
    std::string index = "tIdx=" + std::to_string(p.GetInt("tIdx")) + "&sIdx=" + std::to_string(p.GetInt("sIdx")) +
                        "&pIdx=" + std::to_string(p.GetInt("pIdx"));
    // 4 + 2 + 7 = 13 bytes. The control bytes in the middle must come back unchanged in the
    // download below.
    std::string block = std::string("lend\x08\x08library", 13);
    ASSERT_TRUE(Upload(LnsUploadUrl(config.m_strStudyServer), LsAnswerUploadName(info, 3), block));
    EXPECT_TRUE(Report(LsFilloutResultUrl(config.m_strStudyServer, info, index, 3, 2)));
    EXPECT_TRUE(Report(LsTestResultUrl(config.m_strStudyServer, info, index, 1, 4)));
    EXPECT_TRUE(Upload(RecUploadUrl(config.m_strStudyServer), RecUploadName(info, MODULE_LS, 2), "ls-rec-2"));
    p = Open(MODULE_LS);
    EXPECT_EQ(p.GetInt("topic"), 3);
    EXPECT_EQ(p.GetInt("study3"), 2);
    EXPECT_EQ(p.GetInt("test1"), 4);
    EXPECT_EQ(p.GetInt("recording2"), 1);
    // Only topic 2 was recorded. Topic 1 reads as -1 here, whereas the single recording field of
    // VS reads 0 when there is none.
    EXPECT_EQ(p.GetInt("recording1"), -1);
    EXPECT_EQ(Fetch(LnsDownloadUrl(config.m_strStudyServer, info, index, 3)), block);
    EXPECT_EQ(Fetch(RecDownloadUrl(config.m_strStudyServer, info, MODULE_LS, index, 2)), "ls-rec-2");
}

TEST_P(StudyClientTest, SsAndWsReportsAndTheWritingStages) {
    CArgParse ss = Open(MODULE_SS);
    std::string ssIndex = "tIdx=" + std::to_string(ss.GetInt("tIdx")) + "&sIdx=" + std::to_string(ss.GetInt("sIdx")) +
                          "&pIdx=" + std::to_string(ss.GetInt("pIdx"));
    // Study and test are reported apart; the second must not undo the first, so all the fields are
    // read only after both.
    EXPECT_TRUE(Report(SsStudyDoneUrl(config.m_strStudyServer, info, ssIndex)));
    EXPECT_TRUE(Report(SsTestDoneUrl(config.m_strStudyServer, info, ssIndex)));
    ss = Open(MODULE_SS);
    EXPECT_EQ(ss.GetInt("Study1"), 1);
    EXPECT_EQ(ss.GetInt("Study2"), 1);
    EXPECT_EQ(ss.GetInt("test"), 1);
    // The lecture page the player would show for this sIdx.
    std::string lecture;
    ASSERT_TRUE(DownloadToString(SsLectureUrl(config.m_strWebHost, info, ss.GetInt("sIdx")), lecture));
    EXPECT_NE(lecture.find("used to"), std::string::npos);

    CArgParse ws = Open(MODULE_WS);
    std::string wsIndex = "tIdx=" + std::to_string(ws.GetInt("tIdx")) + "&sIdx=" + std::to_string(ws.GetInt("sIdx")) +
                          "&pIdx=" + std::to_string(ws.GetInt("pIdx"));
    ASSERT_TRUE(Upload(WnsUploadUrl(config.m_strStudyServer), WsTestUploadName(info, 1), "check-up result"));
    EXPECT_TRUE(Report(WsCheckupResultUrl(config.m_strStudyServer, info, wsIndex, 6)));
    ASSERT_TRUE(Upload(WnsUploadUrl(config.m_strStudyServer), WsTestUploadName(info, 2), "first draft"));
    ws = Open(MODULE_WS);
    EXPECT_EQ(ws.GetInt("Study1"), 6);
    // Result files are numbered 1 to 3 in this test: check-up, draft, checks. Study2 runs one
    // behind the newest: 1 after file 2 is uploaded, 2 after file 3.
    EXPECT_EQ(ws.GetInt("Study2"), 1);
    // The main window fetches result file Study2 + 1 ... which the reviewer uploads next.
    ASSERT_TRUE(Upload(WnsUploadUrl(config.m_strStudyServer), WsTestUploadName(info, 3), "teacher's checks"));
    ws = Open(MODULE_WS);
    EXPECT_EQ(ws.GetInt("Study2"), 2);
    fs::path file = root / "WS1.zel";
    // Study2 is 2 by now, so this asks for file 3, the one with the checks.
    ASSERT_TRUE(DownloadToFile(WnsDownloadUrl(config.m_strStudyServer, info, wsIndex, ws.GetInt("Study2") + 1), file));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(file, bytes));
    EXPECT_EQ(bytes, "teacher's checks");
    EXPECT_TRUE(Report(WsFeedbackUrl(config.m_strStudyServer, info, wsIndex, 90)));
    EXPECT_EQ(Open(MODULE_WS).GetInt("Study3"), 90);
}

TEST_P(StudyClientTest, AKoreanIdTravelsAsCp949) {
    // The id goes as CP949 bytes both in the URLs and in the upload's file name. The recording is
    // found again only if the server reads the two as the same learner.
    info.m_strId = Utf8ToCp949("김민호");
    CArgParse p = Open(MODULE_VS);
    std::string index = "tIdx=" + std::to_string(p.GetInt("tIdx")) + "&sIdx=" + std::to_string(p.GetInt("sIdx")) +
                        "&pIdx=" + std::to_string(p.GetInt("pIdx"));
    EXPECT_TRUE(Report(VsTestResultUrl(config.m_strStudyServer, info, index, 1, 3, "111")));
    EXPECT_TRUE(Upload(RecUploadUrl(config.m_strStudyServer), RecUploadName(info, MODULE_VS, 1), "korean"));
    EXPECT_EQ(Fetch(RecDownloadUrl(config.m_strStudyServer, info, MODULE_VS, index, 1)), "korean");
    EXPECT_EQ(Open(MODULE_VS).GetInt("test1"), 3);
    info.m_strId = "kim01";
    // Another id on the same day must not see the first learner's result, so the field is missing
    // altogether rather than 0.
    EXPECT_EQ(Open(MODULE_VS).Find("test1"), nullptr);
}

TEST_P(StudyClientTest, RefusedUploadsCountAsFailuresForThePlayer) {
    // FilesUnder returns sorted lists, which set_difference below relies on.
    auto before = FilesUnder(root);
    info.m_strId = "../../../escape";  // the upload name's id part
    EXPECT_FALSE(Upload(RecUploadUrl(config.m_strStudyServer), RecUploadName(info, MODULE_VS, 1), "x"));
    info.m_strId = "kim01";
    EXPECT_FALSE(Upload(RecUploadUrl(config.m_strStudyServer), WsTestUploadName(info, 1), "x"));  // wrong endpoint
    // 100 KiB is above the 64 KiB request limit that Start sets by default, so the size alone is
    // reason to refuse it.
    EXPECT_FALSE(Upload(RecUploadUrl(config.m_strStudyServer), RecUploadName(info, MODULE_VS, 1), std::string(100 * 1024, 'x')));
    auto after = FilesUnder(root);
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    // rfind at position 0 tests for a prefix. The SQLite file and files named after it, such as a
    // journal, may appear; anything else would be a refused upload that was stored after all.
    for (const std::string& f : added) EXPECT_EQ(f.rfind("data/progress.sqlite", 0), 0u) << f;
    EXPECT_EQ(Open(MODULE_VS).GetInt("recording"), 0);
}

}  // namespace
