/*
 * Checks how study requests are built, how the server's answers become a success or a message to
 * the user, and how an address is handed to the browser. The tests that need a server start a
 * CLoopbackServer with a prepared answer and put its Base() into the config. They then compare the
 * request it recorded and the texts gathered in m_messages. A failed request only returns its
 * failure; the fixture's Show turns that into a message, as a caller would. Expected texts are
 * UTF-8, while the code under test works in CP949, so the fixture converts on the way in and out.
 */
#include "net/study_api.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "settings/config.h"
#include "settings/study_info.h"
#include "loopback_server.h"
#include "net/data_transfer.h"
#include "net/http_client.h"
#include "text/cp949.h"
#include "text/message_box.h"

namespace fs = std::filesystem;

namespace {

// Keeps the settings and the message-box handler of one test, and records every message.
class StudyFixture : public ::testing::Test {
protected:
    // The timeouts and the message-box handler are global, so both are saved here and put back in
    // TearDown; otherwise a test that shortens the stall timeout would affect the next one. The
    // handler captures this and must not stay installed after the fixture is gone.
    void SetUp() override {
        m_timeouts = HttpTimeouts();
        m_oldHandler = SetMessageBoxHandler([this](const std::string& text, unsigned) {
            m_messages.push_back(Cp949ToUtf8(text));
            return IDOK;
        });
    }
    void TearDown() override {
        SetMessageBoxHandler(m_oldHandler);
        HttpTimeouts() = m_timeouts;
    }

    // The id comes in as UTF-8 and is stored as CP949, so a test can pass Korean text directly.
    // The session is editable, which MayReport requires.
    static CStudyInfo Session(const std::string& idUtf8 = "kim01") {
        CStudyInfo info;
        info.m_strSemester = "ESL5";
        info.m_strVolume = "Vol04";
        info.m_strDate = "20080619";
        info.m_strId = Utf8ToCp949(idUtf8);
        info.m_nEditable = 1;
        return info;
    }

    // What a caller does with a request's result: shows the failure's message.
    CNetResult Show(CNetResult r) {
        // Adds a message only when the request failed and carries a failure, so an empty
        // m_messages after a call means that the user would see nothing.
        if (!r.m_bOk && r.m_failure) m_messages.push_back(Cp949ToUtf8(StudyMessage(*r.m_failure)));
        return r;
    }

    std::vector<std::string> m_messages;
    CConfig m_config;

private:
    CHttpTimeouts m_timeouts;
    MessageBoxHandler m_oldHandler;
};

}  // namespace

TEST(StudyQuery, UrlEncodeKeepsOnlyUnreservedBytes) {
    // Letters, digits and - _ . ~ pass unchanged; other bytes become % and two upper-case hex
    // digits. Encoding works on CP949 bytes, so one Korean syllable gives two escapes. The last
    // input is built with an explicit length because a plain literal would end at its zero byte.
    struct {
        std::string in, out;
    } cases[] = {
        {"ESL5-Vol_04.x~", "ESL5-Vol_04.x~"},
        {"a&lect=WS", "a%26lect%3DWS"},
        {"two words", "two%20words"},
        {"100%;#?/+", "100%25%3B%23%3F%2F%2B"},
        {Utf8ToCp949("김"), "%B1%E8"},
        {std::string("\0\r\n", 3), "%00%0D%0A"},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}

// Case does not matter, but nothing is trimmed: a line break or a space around the word already
// makes the answer a failure.
TEST(StudyQuery, IsTrueAnswerNeedsExactlyTrue) {
    struct {
        const char* answer;
        bool ok;
    } cases[] = {{"TRUE", true}, {"true", true}, {"TrUe", true}, {"TRUE\r\n", false}, {" TRUE", false},
                 {"FALSE", false}, {"", false}, {"TRUEX", false}};
    for (const auto& c : cases) EXPECT_EQ(IsTrueAnswer(c.answer), c.ok) << c.answer;
}

// Every address of the catalogue, built from a session whose values need escaping.
TEST_F(StudyFixture, CatalogueAddresses) {
    m_config.m_strStudyServer = "study.example:8080";
    m_config.m_strWebHost = "web.example";
    // Left unescaped, the & in this id would end the id parameter and add a second lect. Escaped,
    // the space becomes %20, & becomes %26 and = becomes %3D.
    CStudyInfo info = Session("김 a&lect=WS");
    info.m_strVolume = "Vol 04";
    const std::string id = "%B1%E8%20a%26lect%3DWS";
    const std::string s = "semester=ESL5&volumn=Vol%2004&date=20080619";
    // The index part is passed in as finished query text and is appended as it stands, without
    // further escaping.
    const std::string idx = "tIdx=7&sIdx=8&pIdx=9";
    const std::string b = "study.example:8080/onlinestudy_v2_proc";
    struct {
        std::string got, want;
    } cases[] = {
        {StudyServerBase(m_config.m_strStudyServer), b},
        {BuildStudyQuery(info, 0, false), s},
        {BuildStudyQuery(info, MODULE_WS, false), s + "&lect=WS"},
        {BuildStudyQuery(info, MODULE_SS, true), s + "&lect=SS&id=" + id},
        {BuildStudyQuery(info, 0, true), s + "&id=" + id},
        {DayStudyInfoUrl(m_config.m_strStudyServer, info), b + "/daystudy_info.asp?" + s},
        {StudyDownloadUrl(m_config.m_strStudyServer, info, MODULE_LS), b + "/study_download.asp?" + s + "&lect=LS&id=" + id},
        {LectFileUrl(m_config.m_strStudyServer, info, MODULE_VS, idx), b + "/lect_file.asp?" + s + "&lect=VS&" + idx},
        {RecDownloadUrl(m_config.m_strStudyServer, info, MODULE_LS, idx, 2), b + "/rec_download.asp?" + s + "&lect=LS&id=" + id + "&rec=2&" + idx},
        {RecDownloadUrl(m_config.m_strStudyServer, info, MODULE_VS, idx, 1), b + "/rec_download.asp?" + s + "&lect=VS&id=" + id + "&rec=1&" + idx},
        {RecUploadUrl(m_config.m_strStudyServer), b + "/rec_upload.asp"},
        {StudyUploadUrl(m_config.m_strStudyServer, info, MODULE_VS, idx), b + "/study_upload.asp?" + s + "&lect=VS&id=" + id + "&" + idx},
        {StudyCompleteUrl(m_config.m_strStudyServer, info, MODULE_WS, idx), b + "/study_complete.asp?" + s + "&lect=WS&id=" + id + "&" + idx},
    };
    // Module 0 leaves out the lect part, and the flag decides whether the id follows. For
    // recordings, rec comes after the id and before the index part.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(StudyFixture, UploadFileNames) {
    CStudyInfo info = Session("kim01");
    EXPECT_EQ(RecUploadName(info, MODULE_VS, 1), "ESL5_Vol04_20080619_VS_REC_1_kim01");
    EXPECT_EQ(RecUploadName(info, MODULE_LS, 3), "ESL5_Vol04_20080619_LS_REC_3_kim01");
    // For SS the number passed in does not reach the name: 9 still gives REC_1, while LS keeps its
    // 3.
    EXPECT_EQ(RecUploadName(info, MODULE_SS, 9), "ESL5_Vol04_20080619_SS_REC_1_kim01");
    EXPECT_EQ(RecUploadName(info, MODULE_WS, 1), "ESL5_Vol04_20080619_WS_REC_1_kim01");
}

TEST(StudyMessages, AreTheSystemsTexts) {
    struct {
        StudyMsg msg;
        const char* utf8;
    } cases[] = {
        {StudyMsg::DayInfoFailed, "서버에서 학습정보를 가져오지 못했습니다."},
        {StudyMsg::DayInfoBad, "서버로부터 잘못된 결과를 받았습니다."},
        {StudyMsg::StudyDownloadFailed, "서버에서 정보를 읽어오지 못했습니다."},
        {StudyMsg::LectFileFailed, "강좌파일 수신에러"},
        {StudyMsg::LectFileBad, "잘못된 강좌파일을 받았습니다."},
        {StudyMsg::WsResultFailed, "W&S 결과파일 수신에러"},
        {StudyMsg::WsResultBad, "잘못된 W&S 결과파일을 수신하였습니다."},
        {StudyMsg::RecUploadFailed, "녹음파일을 전송하지 못했습니다."},
        {StudyMsg::LsAnswerUploadFailed, "채점결과를 전송하지 못했습니다."},
        {StudyMsg::WsFileNotWritten, "결과파일을 만들 수 없습니다."},
        {StudyMsg::WsUploadFailed, "결과파일 업로드를 실패하였습니다."},
        {StudyMsg::ResultSendFailed, "결과전송 실패"},
        {StudyMsg::StudyResultFailed, "학습결과를 전송하지 못했습니다."},
        {StudyMsg::TestResultFailed, "테스트결과를 전송하지 못했습니다."},
        {StudyMsg::CheckupFailed, "결과를 전송하지 못했습니다."},
        {StudyMsg::FeedbackUploadFailed, "Feedback 파일을 전송 하지 못했습니다."},
        {StudyMsg::CompleteFailed, "학습완료를 전송하지 못했습니다."},
        {StudyMsg::BadStart, "잘못된 실행입니다."},
    };
    for (const auto& c : cases) {
        // Both sides are CP949 here, so a character missing from that code page could be lost on
        // both and still compare equal. The next check compares in UTF-8 and would show the loss.
        EXPECT_EQ(StudyMessage(c.msg), Utf8ToCp949(c.utf8));
        EXPECT_EQ(Cp949ToUtf8(StudyMessage(c.msg)), c.utf8);  // survives the CP949 round trip
    }
}

// A report succeeds only with a good status and a body that IsTrueAnswer accepts. The second case
// fails because of the trailing line break, the third because of status 500 although its body is
// TRUE.
TEST_F(StudyFixture, ReportCountsOnlyTrue) {
    struct {
        std::string answer;
        bool ok;
    } cases[] = {{CLoopbackServer::Answer("true"), true},
                 {CLoopbackServer::Answer("TRUE\r\n"), false},
                 {CLoopbackServer::Answer("TRUE", "500 Internal Server Error"), false}};
    for (const auto& c : cases) {
        m_messages.clear();
        // Each case has its own server, so the request count starts at zero. The responder refers
        // to c, which stays valid because the server is destroyed, and its thread joined, at the
        // end of the same pass.
        CLoopbackServer server(
            [&](CLoopbackServer&, int fd, const std::string&) { CLoopbackServer::SendAll(fd, c.answer); });
        m_config.m_strStudyServer = server.Base();
        // The caller names the message for a failure, so the same SendReport serves different
        // kinds of report. The extra upload parameter is simply added to the end of the finished
        // address.
        EXPECT_EQ(Show(SendReport(StudyUploadUrl(m_config.m_strStudyServer, Session(), MODULE_SS, "tIdx=1&sIdx=2&pIdx=3") + "&upload=st", StudyMsg::StudyResultFailed)).m_bOk, c.ok);
        EXPECT_EQ(m_messages, c.ok ? std::vector<std::string>{}
                                   : std::vector<std::string>{"학습결과를 전송하지 못했습니다."});
        // Exactly one request also shows that a refused report is not sent again. The assertion
        // stops the test before Requests()[0] could read an empty list.
        ASSERT_EQ(server.RequestCount(), 1u);
        // rfind with start position 0 can match only at the very beginning, so this tests the
        // request line and leaves the headers after it free to differ.
        EXPECT_EQ(server.Requests()[0].rfind("GET /onlinestudy_v2_proc/study_upload.asp?semester=ESL5&volumn=Vol04&"
                                             "date=20080619&lect=SS&id=kim01&tIdx=1&sIdx=2&pIdx=3&upload=st HTTP/1.0\r\n",
                                             0),
                  0u);
    }
    m_messages.clear();
    // Nobody listens on this port, so the connection itself fails; the user still gets the message
    // that the caller chose.
    m_config.m_strStudyServer = "127.0.0.1:" + std::to_string(CLoopbackServer::DeadPort());
    EXPECT_FALSE(Show(SendReport(StudyCompleteUrl(m_config.m_strStudyServer, Session(), MODULE_VS, "tIdx=1&sIdx=2&pIdx=3"), StudyMsg::CompleteFailed)));
    EXPECT_EQ(m_messages, std::vector<std::string>{"학습완료를 전송하지 못했습니다."});
}

TEST_F(StudyFixture, MayReportNeedsNetworkAndEditable) {
    CStudyInfo info = Session();
    m_config.m_bNetwork = 1;
    EXPECT_TRUE(MayReport(m_config.m_bNetwork, info));
    info.m_nEditable = 0;
    EXPECT_FALSE(MayReport(m_config.m_bNetwork, info));
    // Editable is switched back on so that the last check fails because of the network setting
    // alone.
    info.m_nEditable = 1;
    m_config.m_bNetwork = 0;
    EXPECT_FALSE(MayReport(m_config.m_bNetwork, info));
}

// ---------------------------------------------------------------------------------
// Start-up

namespace {
const std::vector<std::string> kArgs = {"semester=ESL5;volumn=Vol04;date=20080619;id=kim01;editable=1;lect=LS"};
// The day's information is asked for without lect and id, although kArgs contains both.
const char* const kDayInfoRequest =
    "GET /onlinestudy_v2_proc/daystudy_info.asp?semester=ESL5&volumn=Vol04&date=20080619 HTTP/1.0\r\n";
}  // namespace

// The answer is a list of name=value pairs separated by semicolons. Order, letter case and
// surrounding white space do not matter, unknown names are skipped, and the first of two equal
// names counts. All six names must be present: a list without LC fails like an empty one. Values
// are kept as numbers, so vs =2 gives 2 and not 1.
TEST_F(StudyFixture, LoadStudyInfoReadsTheDayStudyAnswer) {
    struct {
        const char* name;
        std::string body;
        bool ok;
        // In the order VS, LS, SS, WS, RC, LC, the same order in which got is filled below.
        // Failing cases leave it empty because their flags are not compared.
        int flags[6];
        const char* message;
    } cases[] = {
        {"full answer", "VS=1;LS=0;SS=1;WS=1;RC=0;LC=1", true, {1, 0, 1, 1, 0, 1}, nullptr},
        {"other case, spaces, reversed", " lc = 0 ;\r\n\trc=1 ; Ws = 0;ss=1;\nLs=1; vs =2 ;extra=9", true,
         {2, 1, 1, 0, 1, 0}, nullptr},
        {"first occurrence counts", "VS=1;LS=1;SS=1;WS=1;RC=1;LC=1;VS=0", true, {1, 1, 1, 1, 1, 1}, nullptr},
        {"LC missing", "VS=1;LS=1;SS=1;WS=1;RC=1", false, {}, "서버로부터 잘못된 결과를 받았습니다."},
        {"empty answer", "", false, {}, "서버로부터 잘못된 결과를 받았습니다."},
    };
    for (const auto& c : cases) {
        m_messages.clear();
        CLoopbackServer server([&](CLoopbackServer&, int fd, const std::string&) {
            CLoopbackServer::SendAll(fd, CLoopbackServer::Answer(c.body));
        });
        m_config.m_strStudyServer = server.Base();
        // Set again for each case because LoadStudyInfo can change the config: a Network=no
        // argument clears this setting.
        m_config.m_bNetwork = 1;
        m_config.m_bKestoHome = 0;
        CStudyInfo info;
        EXPECT_EQ(Show(LoadStudyInfo(kArgs, info, m_config)).m_bOk, c.ok) << c.name;
        ASSERT_EQ(server.RequestCount(), 1u) << c.name;
        EXPECT_EQ(server.Requests()[0].rfind(kDayInfoRequest, 0), 0u) << c.name;
        if (c.ok) {
            EXPECT_TRUE(m_messages.empty()) << c.name;
            const int got[6] = {info.m_bVS, info.m_bLS, info.m_bSS, info.m_bWS, info.m_bRC, info.m_bLC};
            for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.flags[i]) << c.name << " module " << i + 1;
            EXPECT_EQ(info.m_nLect, MODULE_LS);
        } else {
            EXPECT_EQ(m_messages, std::vector<std::string>{c.message}) << c.name;
        }
    }
}

TEST_F(StudyFixture, LoadStudyInfoServerDown) {
    // An unreachable server gives a different message from an answer that arrives but cannot be
    // used.
    m_config.m_strStudyServer = "127.0.0.1:" + std::to_string(CLoopbackServer::DeadPort());
    m_config.m_bNetwork = 1;
    CStudyInfo info;
    EXPECT_FALSE(Show(LoadStudyInfo(kArgs, info, m_config)));
    EXPECT_EQ(m_messages, std::vector<std::string>{"서버에서 학습정보를 가져오지 못했습니다."});
}

TEST_F(StudyFixture, LoadStudyInfoStalledServerFailsWithTheTimeout) {
    // The responder reads the request and then sends nothing, so only the client's stall timeout
    // can end the call. The server's destructor later wakes the responder.
    CLoopbackServer server([](CLoopbackServer& s, int, const std::string&) { s.WaitForStop(); });
    m_config.m_strStudyServer = server.Base();
    m_config.m_bNetwork = 1;
    m_config.m_nStallTimeout = 1;
    CStudyInfo info;
    EXPECT_FALSE(Show(LoadStudyInfo(kArgs, info, m_config)));
    // The setting is in seconds and the HTTP timeout in milliseconds: 1 becomes 1000.
    EXPECT_EQ(HttpTimeouts().m_nStallMs, 1000);
    EXPECT_EQ(m_messages, std::vector<std::string>{"서버에서 학습정보를 가져오지 못했습니다."});
}

TEST_F(StudyFixture, LoadStudyInfoWithNetworkOffAsksNobody) {
    // This server would report every module as 0. Finding them all at 1 below therefore shows that
    // the values did not come from it.
    CLoopbackServer server([](CLoopbackServer&, int fd, const std::string&) {
        CLoopbackServer::SendAll(fd, CLoopbackServer::Answer("VS=0;LS=0;SS=0;WS=0;RC=0;LC=0"));
    });
    m_config.m_strStudyServer = server.Base();
    // Network off in the settings, or turned off by the argument.
    for (bool byArgument : {false, true}) {
        // In the second pass the setting starts at 1, so the 0 expected afterwards can only come
        // from the argument.
        m_config.m_bNetwork = byArgument ? 1 : 0;
        std::vector<std::string> args = kArgs;
        if (byArgument) args[0] += ";Network=no";
        CStudyInfo info;
        EXPECT_TRUE(Show(LoadStudyInfo(args, info, m_config)));
        EXPECT_EQ(m_config.m_bNetwork, 0);
        for (int m = MODULE_VS; m <= MODULE_LC; ++m) EXPECT_EQ(info.IsModuleAvailable(m), 1);
    }
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(StudyFixture, LoadStudyInfoBadArgumentAsksNobody) {
    CLoopbackServer server([](CLoopbackServer&, int fd, const std::string&) {
        CLoopbackServer::SendAll(fd, CLoopbackServer::Answer("VS=1;LS=1;SS=1;WS=1;RC=1;LC=1"));
    });
    m_config.m_strStudyServer = server.Base();
    m_config.m_bNetwork = 1;
    m_config.m_bKestoHome = 0;
    CStudyInfo info;
    EXPECT_FALSE(Show(LoadStudyInfo({"semester=ESL5;volumn=Vol04;date=20080619;id=kim01;lect=XX"}, info, m_config)));
    EXPECT_FALSE(Show(LoadStudyInfo({}, info, m_config)));
    // Both calls add to the same list, one for lect=XX and one for the empty argument list. Each
    // fails before any request is made.
    EXPECT_EQ(m_messages, (std::vector<std::string>{"잘못된 실행입니다.", "잘못된 실행입니다."}));
    EXPECT_EQ(server.RequestCount(), 0u);
}

// ---------------------------------------------------------------------------------
// Browser and tags

TEST(OpenInBrowser, PassesTheUrlAsOneArgument) {
    const fs::path dir = fs::temp_directory_path() / ("zel_browser_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path out = dir / "args.txt";
    {
        // The stream must be closed before the script is run: that writes out its text, and Linux
        // refuses to execute a file that is still open for writing.
        std::ofstream script(dir / "xdg-open");
        // Stands in for the real xdg-open and writes down its argument count and first argument.
        // It writes to args.tmp and then renames it, so the waiting test never reads a
        // half-written args.txt.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << (dir / "args.tmp").string() << "\"\nmv \""
               << (dir / "args.tmp").string() << "\" \"" << out.string() << "\"\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    // The test folder comes first so that this xdg-open is found before an installed one. The old
    // path stays behind it because the script needs mv.
    setenv("PATH", (dir.string() + ":" + savedPath).c_str(), 1);

    struct {
        std::string url, passed;
    } cases[] = {
        {"host:8080/onlinestudy_v2_proc/gcheck_popup.asp?name=G1 $(touch x);`id`&a=\"b\"",
         "http://host:8080/onlinestudy_v2_proc/gcheck_popup.asp?name=G1 $(touch x);`id`&a=\"b\""},
        {"HTTP://Host/x", "HTTP://Host/x"},
    };
    for (const auto& c : cases) {
        // Removes the previous case's result; otherwise the wait below would end at once and read
        // the old address.
        fs::remove(out);
        ASSERT_TRUE(OpenInBrowser(c.url));
        // The script runs in a separate process, so its result is awaited for up to 1000 steps of
        // 10 ms, about ten seconds.
        for (int i = 0; i < 1000 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::string got((std::istreambuf_iterator<char>(in)), {});
        // The leading 1 is the argument count: the address arrived whole, despite its space,
        // quotes and backquotes.
        EXPECT_EQ(got, "1\n" + c.passed + "\n");
    }
    // A file named x would mean that a shell had run the $(touch x) inside the address.
    EXPECT_FALSE(fs::exists("x"));
    setenv("PATH", savedPath.c_str(), 1);
    fs::remove_all(dir);
}

