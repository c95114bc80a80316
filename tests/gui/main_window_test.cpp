// The player end to end: start-up against a study server started as a child process on a
// free port, the main window offscreen, module switching and the lesson downloads.
#include "app/main_dlg.h"
#include "../test_support.h"
#include "audio/audio_output.h"
#include "audio/mp3_recorder.h"
#include "audio/record_wave.h"
#include "settings/config.h"
#include "settings/work_folder.h"
#include "settings/study_info.h"
#include "app/zelstudy_app.h"
#include "data/ls_records.h"
#include "data/ss_records.h"
#include "data/vs_records.h"
#include "data/ws_records.h"
#include "modules/ls/ls_sheet.h"
#include "modules/rc/rc_sheet.h"
#include "modules/vs/vs_rules.h"
#include "modules/vs/vs_sheet.h"
#include "modules/ws/ws_sheet.h"
#include "modules/vs/vs_rec_page.h"
#include "modules/vs/vs_test_page.h"
#include "net/http_client.h"
#include "net/outbox.h"
#include "net/study_api.h"
#include "text/arg_parse.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "ui/image_button.h"
#include "ui/page.h"
#include "ui/sheet.h"
#include "ui/web_browser.h"
#include "ui/web_engine.h"
#include "../tone_microphone.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The window's sheet of a module: where the module's lesson record and result holder live.
template <class Sheet>
Sheet& SheetOf(CMainDlg& dlg, int module) {
    auto* sheet = dynamic_cast<Sheet*>(dlg.GetSheet(module));
    if (!sheet) throw std::logic_error("the window has no such sheet");
    return *sheet;
}
// The control ids of the module buttons (V & S ... L & C).
enum : int { IDC_VS = 1008, IDC_LS, IDC_SS, IDC_WS, IDC_RC, IDC_LC };

CVsSheet& VsSheet(CMainDlg& dlg) { return SheetOf<CVsSheet>(dlg, MODULE_VS); }
CLsSheet& LsSheet(CMainDlg& dlg) { return SheetOf<CLsSheet>(dlg, MODULE_LS); }
CWsSheet& WsSheet(CMainDlg& dlg) { return SheetOf<CWsSheet>(dlg, MODULE_WS); }

const std::string kLearner = "learner7";

void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::string U(const char* utf8) { return Utf8ToCp949(utf8); }

// The lessons of one day, made with the records' own writers.
void WriteLessons(const fs::path& day, bool withSs) {
    CZeVsFile vs;
    for (const char* w : {"borrow", "lend", "library"}) {
        auto word = std::make_unique<CVcWord>();
        word->SetField(1, w);
        word->SetField(3, U("뜻"));
        vs.m_words.Add(std::move(word));
    }
    vs.m_nTestCount = 2;
    vs.m_nTestKind = {1, 2, 0, 0, 0};
    vs.m_nTestTime = {5, 5, 0, 0, 0};
    ASSERT_TRUE(vs.Save(day / "VS.zel"));

    CZeLsFile ls;
    auto topic = std::make_unique<CLsTopic>();
    auto sentence = std::make_unique<CLsSentence>();
    sentence->m_strText = "I <B>like</B> it.";
    topic->m_sentences.Add(std::move(sentence));
    ls.m_topics.Add(std::move(topic));
    ASSERT_TRUE(ls.Save(day / "LS.zel"));

    if (withSs) {
        CZeSsFile ss;
        auto s = std::make_unique<CSsSentence>();
        s->m_strText = "I <B>used to</B> walk.";
        ss.m_sentences.Add(std::move(s));
        ASSERT_TRUE(ss.Save(day / "SS.zel"));
    }

    CZeWsFile ws;
    ws.m_strTask = "Write about your weekend.";
    ws.m_bCheckup = 1;
    ws.m_strCheckup = "I <B>went</B> home.";
    ASSERT_TRUE(ws.Save(day / "WS.zel"));
}

// The server, its log and the course, shared by every test of the program.
struct ServerRun {
    fs::path root;
    QProcess* process = nullptr;
    int port = 0;
    std::string log;

    bool Start() {
        std::random_device rd;
        root = fs::temp_directory_path() / ("zelstudy-gui-test-" + std::to_string(rd()));
        const fs::path course = root / "course" / "ESL5" / "Vol04";
        // Day 1: every module. Day 2: LS not offered today. Day 3: no SS lesson on the server.
        WriteText(course / "20080619" / "day.json",
                  R"({"modules":{"VS":1,"LS":1,"SS":1,"WS":1,"RC":1,"LC":0},
                      "tIdx":{"VS":601,"LS":602,"SS":603,"WS":604},"sIdx":9,"lecture":0,"lsTopics":1})");
        WriteText(course / "20080620" / "day.json",
                  R"({"modules":{"VS":1,"LS":0,"SS":1,"WS":1,"RC":1,"LC":0},
                      "tIdx":{"VS":701,"LS":702,"SS":703,"WS":704},"sIdx":10,"lecture":1,"lsTopics":1})");
        WriteText(course / "20080621" / "day.json",
                  R"({"modules":{"VS":1,"LS":1,"SS":1,"WS":1,"RC":1,"LC":1},
                      "tIdx":{"VS":801,"LS":802,"SS":803,"WS":804},"sIdx":11,"lecture":1,"lsTopics":1})");
        for (const char* d : {"20080619", "20080620", "20080621"}) {
            WriteText(course / d / "LS.json", R"({"kind":"LS","topics":[{}]})");
            WriteText(course / d / "rc.json",
                      R"({"title":"A Day at the Library","instruction":"글을 읽고 답하세요.",
                          "passage":["Mina went to the library after school."],
                          "questions":[{"question":"Where did Mina go?","choices":["Home","The library","A park","A shop"],"answer":2}]})");
        }
        WriteLessons(course / "20080619", true);
        WriteLessons(course / "20080620", true);
        WriteLessons(course / "20080621", false);

        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
        port = probe.serverPort();
        probe.close();
        return Launch();
    }

    // Starts the server process on the port and folders it had (again, after Halt).
    bool Launch() {
        const size_t from = log.size();
        process = new QProcess;
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QString::fromStdString(std::string(ZEL_BIN_DIR) + "/zelstudy-server"),
                       {"--port", QString::number(port), "--course", QString::fromStdString((root / "course").string()),
                        "--data", QString::fromStdString((root / "data").string())});
        if (!process->waitForStarted(10000)) return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000) {
            process->waitForReadyRead(100);
            log += process->readAll().toStdString();
            if (log.find("listening on", from) != std::string::npos) return true;
            if (process->state() == QProcess::NotRunning) return false;
        }
        return false;
    }

    // The request lines logged since mark, as "METHOD path".
    std::vector<std::string> Requests(size_t mark) {
        if (process) {
            process->waitForReadyRead(50);
            log += process->readAll().toStdString();
        }
        std::vector<std::string> out;
        size_t pos = mark;
        while (pos < log.size()) {
            size_t end = log.find('\n', pos);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(pos, end - pos);
            for (const char* method : {" GET ", " POST "}) {
                size_t m = line.find(method);
                if (m == std::string::npos) continue;
                size_t pathEnd = line.find(' ', m + std::string(method).size());
                std::string path = line.substr(m + std::string(method).size(),
                                               pathEnd == std::string::npos ? std::string::npos
                                                                            : pathEnd - m - std::string(method).size());
                const size_t slash = path.rfind('/');
                out.push_back(std::string(method).substr(1, std::string(method).size() - 2) + " " +
                              (slash == std::string::npos ? path : path.substr(slash + 1)));
            }
            pos = end + 1;
        }
        return out;
    }
    size_t Mark() {
        if (process) {
            process->waitForReadyRead(50);
            log += process->readAll().toStdString();
        }
        return log.size();
    }

    // Ends the server process; its course, data and log stay for a later Launch.
    void Halt() {
        if (process) {
            process->terminate();
            if (!process->waitForFinished(5000)) process->kill();
            process->waitForFinished(2000);
            log += process->readAll().toStdString();
            delete process;
            process = nullptr;
        }
    }

    void Stop() {
        Halt();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

ServerRun* g_server = nullptr;

// The application with its settings pointed at the test server, and the main window's
// run replaced by the test's own steps.
class TestApp : public CZelStudyApp {
public:
    TestApp(std::vector<std::string> args, std::function<void(CMainDlg&)> steps)
        : CZelStudyApp(std::move(args)), m_steps(std::move(steps)) {}
    bool m_bEncoderOk = true;
    int m_nRuns = 0;

protected:
    bool CheckEncoder() override { return m_bEncoderOk && CZelStudyApp::CheckEncoder(); }
    void LoadSettings() override {
        const fs::path folder = GetProgramFolder();
        m_config.SetFiles(folder / "ZelStudy.ini", folder / "user-ZelStudy.ini");
        CZelStudyApp::LoadSettings();
    }
    int RunMainWindow(CMainDlg& dlg) override {
        ++m_nRuns;
        dlg.show();
        QCoreApplication::processEvents();
        if (m_steps) m_steps(dlg);
        return IDOK;
    }

private:
    std::function<void(CMainDlg&)> m_steps;
};

// The sample day's session record for learner id.
CStudyInfo SampleDay(const std::string& id) {
    CStudyInfo info;
    info.m_strSemester = "ESL5";
    info.m_strVolume = "Vol04";
    info.m_strDate = "20080619";
    info.m_strId = id;
    return info;
}

// What the study server answers to the learner's study_download of the VS module.
CArgParse VsStudyDownload(const std::string& server, const CStudyInfo& info) {
    std::string answer;
    EXPECT_TRUE(DownloadToString(StudyDownloadUrl(server, info, MODULE_VS), answer));
    CArgParse p;
    p.Parse(answer, ';');
    return p;
}

class PlayerRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_server = new ServerRun;
        if (!g_server->Start()) {
            g_server->Stop();
            delete g_server;
            g_server = nullptr;
        }
    }
    static void TearDownTestSuite() {
        if (g_server) g_server->Stop();
        delete g_server;
        g_server = nullptr;
    }

    fs::path program;
    std::vector<std::string> messages;

    void SetUp() override {
        ASSERT_NE(g_server, nullptr) << "zelstudy-server did not start";
        std::random_device rd;
        program = g_server->root / ("program-" + std::to_string(rd()));
        // The learner's outbox of this test, not the user's.
        ::setenv("XDG_DATA_HOME", (program / "data-home").c_str(), 1);
        fs::create_directories(program);
        SetProgramFolder(program);
        WriteText(program / "ZelStudy.ini", "[Settings]\r\nStudyServer=127.0.0.1:" + std::to_string(g_server->port) +
                                                "\r\nWebHost=127.0.0.1:" + std::to_string(g_server->port) +
                                                "\r\nDictionaryHost=127.0.0.1:" + std::to_string(g_server->port) +
                                                "\r\nTtsServer=127.0.0.1\r\n");
        AppConfig() = CConfig();
        SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            messages.push_back(text);
            return type == MB_YESNO ? yesNo : IDOK;
        });
    }
    void TearDown() override { SetMessageBoxHandler(nullptr); }

    // The answer to Yes/No questions (a page asking before the learner leaves it).
    int yesNo = IDNO;

    static std::string Session(const std::string& date, const std::string& lect, const std::string& extra = "") {
        return "semester=ESL5;volume=Vol04;date=" + date + ";id=" + kLearner + ";editable=1;lect=" + lect + extra;
    }

    static std::string Base() { return "127.0.0.1:" + std::to_string(g_server->port) + "/onlinestudy_v2_proc"; }

    // What a learner's earlier session left on the server.
    static void ServerGet(const std::string& pathAndQuery) {
        std::string answer;
        ASSERT_TRUE(DownloadToString(Base() + pathAndQuery, answer)) << pathAndQuery;
        ASSERT_EQ(answer, "TRUE") << pathAndQuery;
    }
    static void UploadWsResult(const std::string& date, const std::string& id, int n, const std::string& draft) {
        CZeWsUFile result;
        result.m_strDraftPart[0] = draft;
        const std::string body = result.SerializeBody();
        CKsHttpFileUp up;
        std::string response;
        ASSERT_TRUE(up.Upload(body.data(), body.size(), "http://" + Base() + "/wns_upload.asp", "upload",
                              "ESL5_Vol04_" + date + "_WS_TEST_" + std::to_string(n) + "_" + id, response));
    }
};

int Count(const std::vector<std::string>& v, const std::string& what) {
    return static_cast<int>(std::count(v.begin(), v.end(), what));
}

TEST_F(PlayerRunTest, StartUpAsksDayInfoThenOpensTheFirstModule) {
    const size_t mark = g_server->Mark();
    bool ran = false;
    TestApp app({Session("20080619", "LS")}, [&](CMainDlg& dlg) {
        ran = true;
        EXPECT_EQ(dlg.Services().StudyInfo().m_bVS, 1);
        EXPECT_EQ(dlg.Services().StudyInfo().m_bLS, 1);
        EXPECT_EQ(dlg.Services().StudyInfo().m_bRC, 1);
        EXPECT_EQ(dlg.Services().StudyInfo().m_bLC, 0);
        EXPECT_EQ(dlg.m_nCurModule, MODULE_LS);
        EXPECT_EQ(dlg.m_pCurSheet, dlg.GetSheet(MODULE_LS));
        EXPECT_EQ(dlg.m_strTitle, "Listening & Speaking - Study");
        EXPECT_EQ(LsSheet(dlg).m_lsFile.GetTopicCount(), 1);
        EXPECT_EQ(LsSheet(dlg).m_lsUFile.m_nTIdx, 602);
        EXPECT_EQ(LsSheet(dlg).m_lsUFile.m_bLoaded, 1);
        EXPECT_TRUE(dlg.Button(IDC_LS)->GetHighlight());
        EXPECT_FALSE(dlg.Button(IDC_VS)->GetHighlight());
        // The lesson file was deleted after loading (AutoDelete).
        EXPECT_FALSE(fs::exists(GetWorkFolder() / "LS.zel"));
        // The working folder is this copy's: a second start finds it taken.
        std::vector<std::string> before = messages;
        TestApp second({Session("20080619", "LS")}, nullptr);
        EXPECT_EQ(second.Run(), 1);
        EXPECT_EQ(second.m_nRuns, 0);
        ASSERT_EQ(messages.size(), before.size() + 1);
        EXPECT_EQ(messages.back(), AlreadyRunningMessage());
        // The first copy's file in the working folder survived the second start.
        WriteText(GetWorkFolder() / "rec", "take");
        TestApp third({Session("20080619", "LS")}, nullptr);
        EXPECT_EQ(third.Run(), 1);
        EXPECT_TRUE(fs::exists(GetWorkFolder() / "rec"));
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(ran);
    const auto requests = g_server->Requests(mark);
    const std::vector<std::string> first(requests.begin(), requests.begin() + std::min<size_t>(3, requests.size()));
    EXPECT_EQ(first, (std::vector<std::string>{"GET daystudy_info.asp", "GET study_download.asp", "GET lect_file.asp"}));
    EXPECT_EQ(Count(requests, "GET daystudy_info.asp"), 1);  // the second and third copy asked nothing
    // The exit cleaned the working folder; the lock is free again.
    EXPECT_FALSE(fs::exists(GetWorkFolder() / "rec"));
    TestApp again({Session("20080619", "LS")}, nullptr);
    EXPECT_EQ(again.Run(), 0);
    EXPECT_EQ(again.m_nRuns, 1);
}

// The window is on screen before the first module's files are fetched: its first paint
// comes while a download runs, with the caption note naming it, and no module open yet.
// The web engine is not loaded for any of it.
TEST_F(PlayerRunTest, TheWindowPaintsBeforeTheFirstModulesFilesAreThere) {
    struct FirstPaint : QObject {
        bool seen = false, visible = false, drawing = false;
        int module = -1;
        std::string note;
        QImage shot;
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* dlg = event->type() == QEvent::Paint ? qobject_cast<CMainDlg*>(watched) : nullptr;
            if (dlg && !seen && !drawing) {
                seen = true;
                visible = dlg->isVisible();
                module = dlg->m_nCurModule;
                note = dlg->Services().Transfers().NoteText();
                drawing = true;
                shot = dlg->grab().toImage();
                drawing = false;
            }
            return false;
        }
    } first;
    const bool engineBefore = IsWebEngineLoaded();
    const size_t mark = g_server->Mark();
    qApp->installEventFilter(&first);
    TestApp app({Session("20080619", "VS")}, [&](CMainDlg& dlg) {
        EXPECT_EQ(dlg.m_nCurModule, MODULE_VS);
        EXPECT_EQ(dlg.m_strTitle, "Vocabulary & Speaking - Study");
        // Once the module is open the caption has no note.
        EXPECT_EQ(dlg.Services().Transfers().NoteText(), "");
        // The pages not drawn yet have not decoded their artwork.
        for (int m : {MODULE_LS, MODULE_SS, MODULE_WS}) {
            CZeSheet* sheet = dlg.GetSheet(m);
            ASSERT_NE(sheet, nullptr) << m;
            for (int p = 0; p < sheet->GetPageCount(); ++p)
                EXPECT_FALSE(sheet->GetPage(p)->m_bmpSkin.IsDecoded()) << m << "/" << p;
        }
        if (!engineBefore) {
            EXPECT_FALSE(IsWebEngineLoaded());
        }
    });
    EXPECT_EQ(app.Run(), 0);
    qApp->removeEventFilter(&first);
    ASSERT_TRUE(first.seen);
    EXPECT_TRUE(first.visible);
    EXPECT_EQ(first.module, 0);
    EXPECT_TRUE(first.note == U("학습정보 받는 중...") || first.note == U("강좌파일 받는 중...")) << first.note;
    ASSERT_FALSE(first.shot.isNull());
    first.shot.save("/tmp/zelstudy_first_paint.png");
    // The note's box is drawn in the caption strip.
    EXPECT_EQ(first.shot.pixelColor(700, 12), QColor(255, 255, 224));
    // The requests are those of every start, in the same order.
    const auto requests = g_server->Requests(mark);
    EXPECT_EQ(requests, (std::vector<std::string>{"GET daystudy_info.asp", "GET study_download.asp",
                                                   "GET lect_file.asp"}));
}

TEST_F(PlayerRunTest, StartUpFailuresEndWithTheirMessages) {
    struct Case {
        std::vector<std::string> args;
        bool encoder;
        const char* message;
    };
    const Case cases[] = {
        {{Session("20080619", "VS")}, false, "코덱파일을 찾을 수 없습니다."},
        {{}, true, "잘못된 실행입니다."},
        {{Session("20080619", "XX")}, true, "잘못된 실행입니다."},
        {{Session("19990101", "VS")}, true, "서버에서 학습정보를 가져오지 못했습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        messages.clear();
        AppConfig() = CConfig();
        const size_t mark = g_server->Mark();
        TestApp app(c.args, nullptr);
        app.m_bEncoderOk = c.encoder;
        EXPECT_EQ(app.Run(), 1);
        EXPECT_EQ(app.m_nRuns, 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], U(c.message));
        if (!c.encoder) {
            EXPECT_TRUE(g_server->Requests(mark).empty());
        }
    }
}

// The course site's link: the session arrives percent-encoded UTF-8; a Korean id reaches
// the server as its CP949 bytes (the server keeps that learner's earlier score under
// them), and the link's setting overrides change nothing. A bad link asks nothing.
TEST_F(PlayerRunTest, ALinkStartsTheSessionInCp949AndCannotChangeTheSettings) {
    CStudyInfo korean = SampleDay(U("김철수"));
    CArgParse p = VsStudyDownload("127.0.0.1:" + std::to_string(g_server->port), korean);
    const std::string index = "tIdx=" + std::to_string(p.GetInt("tIdx")) + "&sIdx=" + std::to_string(p.GetInt("sIdx")) +
                              "&pIdx=" + std::to_string(p.GetInt("pIdx"));
    ServerGet("/study_upload.asp?semester=ESL5&volumn=Vol04&date=20080619&lect=VS&id=%B1%E8%C3%B6%BC%F6&" + index +
              "&test=2&result=2&answer=101&upload=test");

    const std::string link = "ZelStudy:semester=ESL5;volumn=Vol04;date=20080619;id=%EA%B9%80%EC%B2%A0%EC%88%98"
                             "%3Beditable%3D1;lect=VS;Network=NO;ShowArgs=YES;NoStudy=YES";
    bool ran = false;
    AppConfig() = CConfig();
    TestApp app({link}, [&](CMainDlg& dlg) {
        ran = true;
        EXPECT_EQ(dlg.Services().StudyInfo().m_strId, U("김철수"));
        EXPECT_EQ(dlg.Services().StudyInfo().m_nEditable, 1);
        EXPECT_EQ(dlg.m_nCurModule, MODULE_VS);
        EXPECT_EQ(VsSheet(dlg).m_vsUFile.GetScore(2), 2);
        EXPECT_EQ(AppConfig().m_bNetwork, 1);
        EXPECT_EQ(AppConfig().m_bNoStudy, 0);
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(messages.empty()); // ShowArgs=YES from the link showed nothing

    for (const std::string bad : {"zelstudy://semester=ESL5", "zelstudy:semester=ESL5;id=a%00b;volume=V;date=d;lect=VS"}) {
        SCOPED_TRACE(bad);
        messages.clear();
        AppConfig() = CConfig();
        const size_t mark = g_server->Mark();
        TestApp failed({bad}, nullptr);
        EXPECT_EQ(failed.Run(), 1);
        EXPECT_EQ(failed.m_nRuns, 0);
        EXPECT_EQ(messages, std::vector<std::string>{U("잘못된 실행입니다.")});
        EXPECT_TRUE(g_server->Requests(mark).empty());
    }
}

TEST_F(PlayerRunTest, ModuleWhoseFlagIsZeroDoesNotOpen) {
    TestApp app({Session("20080620", "VS")}, [&](CMainDlg& dlg) {
        EXPECT_EQ(dlg.Services().StudyInfo().m_bLS, 0);
        dlg.OpenModule(MODULE_RC, 0);
        ASSERT_EQ(dlg.m_nCurModule, MODULE_RC);
        const size_t mark = g_server->Mark();
        dlg.SendCommand(IDC_LS);
        EXPECT_EQ(dlg.m_nCurModule, MODULE_RC);
        EXPECT_TRUE(g_server->Requests(mark).empty());
        EXPECT_TRUE(dlg.Button(IDC_LS)->isVisible());  // the button still shows
        // LC has no sheet: nothing happens.
        dlg.SendCommand(IDC_LC);
        EXPECT_EQ(dlg.m_nCurModule, MODULE_RC);
        // SS with its lecture offered opens on the lecture page's place (page 0).
        dlg.SendCommand(IDC_SS);
        EXPECT_EQ(dlg.m_nCurModule, MODULE_SS);
        EXPECT_EQ(dlg.m_strTitle, "Sentence & Speaking - Lecture");
        EXPECT_TRUE(dlg.Button(CMainDlg::IDC_PAGE0)->isEnabled());
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PlayerRunTest, VsResultsFromTheServerAndNoStudy) {
    // An earlier session finished test 2 with two right answers.
    std::string info;
    ASSERT_TRUE(DownloadToString(Base() + "/study_download.asp?semester=ESL5&volumn=Vol04&date=20080619&lect=VS&id=" +
                                     kLearner,
                                 info));
    CArgParse p;
    p.Parse(info, ';');
    const std::string index = "tIdx=" + std::to_string(p.GetInt("tIdx")) + "&sIdx=" + std::to_string(p.GetInt("sIdx")) +
                              "&pIdx=" + std::to_string(p.GetInt("pIdx"));
    ServerGet("/study_upload.asp?semester=ESL5&volumn=Vol04&date=20080619&lect=VS&id=" + kLearner + "&" + index +
              "&test=2&result=2&answer=101&upload=test");

    struct Case {
        std::string extra;
        int score2;
        int answer0, answer1;
    };
    for (const Case& c : {Case{"", 2, 1, 0}, Case{";NoStudy=YES", -1, 0, 0}}) {
        SCOPED_TRACE(c.extra);
        AppConfig() = CConfig();
        TestApp app({Session("20080619", "SS", c.extra)}, [&](CMainDlg& dlg) {
            ASSERT_EQ(dlg.LoadModuleFiles(MODULE_VS), 1);
            EXPECT_EQ(VsSheet(dlg).m_vsUFile.m_nWordCount, 3);
            EXPECT_EQ(VsSheet(dlg).m_vsUFile.GetScore(1), -1);
            EXPECT_EQ(VsSheet(dlg).m_vsUFile.GetScore(2), c.score2);
            EXPECT_EQ(VsSheet(dlg).m_vsUFile.GetAnswer(2, 0), c.answer0);
            EXPECT_EQ(VsSheet(dlg).m_vsUFile.GetAnswer(2, 1), c.answer1);
            EXPECT_EQ(VsSheet(dlg).m_vsUFile.m_bStudyDone, 0);
            EXPECT_EQ(VsSheet(dlg).m_vsUFile.m_bRecordingDone, 0);
            // Loaded once per run: a second call asks nothing.
            const size_t mark = g_server->Mark();
            EXPECT_EQ(dlg.LoadModuleFiles(MODULE_VS), 1);
            EXPECT_TRUE(g_server->Requests(mark).empty());
        });
        EXPECT_EQ(app.Run(), 0);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(PlayerRunTest, WsResultFileFollowsStudy1AndStudy2) {
    const std::string date = "20080619";
    // Each case is a learner of its own whose server-side progress is set first.
    struct Case {
        std::string id;
        std::function<void(const std::string&)> prepare;
        bool fetched;
        std::string draft;
        int study1, study2;
    };
    const std::string dl = "/study_download.asp?semester=ESL5&volumn=Vol04&date=" + date + "&lect=WS&id=";
    auto index = [&](const std::string& id) {
        std::string info;
        EXPECT_TRUE(DownloadToString(Base() + dl + id, info));
        CArgParse p;
        p.Parse(info, ';');
        return "tIdx=" + std::to_string(p.GetInt("tIdx")) + "&sIdx=" + std::to_string(p.GetInt("sIdx")) +
               "&pIdx=" + std::to_string(p.GetInt("pIdx"));
    };
    const Case cases[] = {
        {"wsnew", [](const std::string&) {}, false, "", -1, 0},
        {"wscheck",
         [&](const std::string& id) {
             UploadWsResult(date, id, 1, "checkup only");
             ServerGet("/study_upload.asp?semester=ESL5&volumn=Vol04&date=" + date + "&lect=WS&id=" + id + "&" +
                       index(id) + "&upload=checkup&result=3");
         },
         true, "checkup only", 3, 0},
        {"wsdraft",
         [&](const std::string& id) {
             UploadWsResult(date, id, 1, "checkup only");
             ServerGet("/study_upload.asp?semester=ESL5&volumn=Vol04&date=" + date + "&lect=WS&id=" + id + "&" +
                       index(id) + "&upload=checkup&result=4");
             UploadWsResult(date, id, 2, "my first draft");
         },
         true, "my first draft", 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        c.prepare(c.id);
        AppConfig() = CConfig();
        const size_t mark = g_server->Mark();
        TestApp app({"semester=ESL5;volume=Vol04;date=" + date + ";id=" + c.id + ";editable=1;lect=WS"},
                    [&](CMainDlg& dlg) {
                        EXPECT_EQ(dlg.m_nCurModule, MODULE_WS);
                        EXPECT_EQ(WsSheet(dlg).m_wsUFile.Study1, c.study1);
                        EXPECT_EQ(WsSheet(dlg).m_wsUFile.Study2, c.study2);
                        EXPECT_EQ(WsSheet(dlg).m_wsUFile.m_strDraftPart[0], c.draft);
                        EXPECT_EQ(WsSheet(dlg).m_wsUFile.m_nTIdx, 604);
                        EXPECT_EQ(dlg.m_strTitle, "Writing & Speaking - Comprehension Check-up");
                    });
        EXPECT_EQ(app.Run(), 0);
        EXPECT_EQ(Count(g_server->Requests(mark), "GET wns_download.asp"), c.fetched ? 1 : 0);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(PlayerRunTest, FailedLessonDownloadKeepsThePreviousModule) {
    yesNo = IDYES; // the LS study page asks before its open topic is left
    TestApp app({Session("20080621", "LS")}, [&](CMainDlg& dlg) {
        ASSERT_EQ(dlg.m_nCurModule, MODULE_LS);
        dlg.SendCommand(IDC_SS);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0], U("학습이 완료되지 않았습니다.\n중지하시겠습니까?"));
        EXPECT_EQ(messages[1], U("강좌파일 수신에러"));
        EXPECT_EQ(dlg.m_nCurModule, MODULE_LS);
        EXPECT_EQ(dlg.m_pCurSheet, dlg.GetSheet(MODULE_LS));
        EXPECT_EQ(dlg.m_strTitle, "Listening & Speaking - Study");
        EXPECT_TRUE(dlg.isEnabled());
        // The next attempt asks the server again (and fails again).
        const size_t mark = g_server->Mark();
        dlg.SendCommand(IDC_SS);
        EXPECT_EQ(Count(g_server->Requests(mark), "GET lect_file.asp"), 1);
        EXPECT_EQ(messages.size(), 4u);
        EXPECT_EQ(dlg.m_nCurModule, MODULE_LS);
    });
    EXPECT_EQ(app.Run(), 0);
}

// What an earlier run could not send goes to the server at the next start, after the
// day's study info and before the first module's files, and leaves the outbox.
TEST_F(PlayerRunTest, WhatAnEarlierRunCouldNotSendGoesFirstAtStartUp) {
    const std::string server = "127.0.0.1:" + std::to_string(g_server->port);
    const CStudyInfo info = SampleDay("outbox01");
    const CArgParse p = VsStudyDownload(server, info);
    const std::string index = "tIdx=" + std::to_string(p.GetInt("tIdx")) + "&sIdx=" + std::to_string(p.GetInt("sIdx")) +
                              "&pIdx=" + std::to_string(p.GetInt("pIdx"));
    {
        COutbox box;
        ASSERT_TRUE(box.Open(DefaultOutboxRoot(), server, "outbox01"));
        ASSERT_FALSE(box.AddReport(VsTestResultUrl(server, info, index, 2, 1, "010")).empty());
        // Another learner's entry stays where it is.
        COutbox other;
        ASSERT_TRUE(other.Open(DefaultOutboxRoot(), server, "someone-else"));
        ASSERT_FALSE(other.AddReport(VsTestResultUrl(server, info, index, 3, 1, "010")).empty());
    }
    const size_t mark = g_server->Mark();
    TestApp app({"semester=ESL5;volume=Vol04;date=20080619;id=outbox01;editable=1;lect=VS"}, [&](CMainDlg& dlg) {
        EXPECT_EQ(dlg.Services().Transfers().UnsentCount(), 0);
        EXPECT_EQ(dlg.m_nCurModule, MODULE_VS);
        EXPECT_TRUE(messages.empty());
    });
    EXPECT_EQ(app.Run(), 0);
    const auto requests = g_server->Requests(mark);
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 3),
              (std::vector<std::string>{"GET daystudy_info.asp", "GET study_upload.asp", "GET study_download.asp"}));
    EXPECT_EQ(Count(requests, "GET study_upload.asp"), 1);
    EXPECT_EQ(VsStudyDownload(server, info).GetInt("test2"), 1);
    COutbox other;
    ASSERT_TRUE(other.Open(DefaultOutboxRoot(), server, "someone-else"));
    EXPECT_EQ(other.Count(), 1);
}

// Nothing the learner does while the study server is down is lost. The server goes away
// after the start; the learner finishes both VS tests and completes the recording, and
// each page shows its message. The outbox then holds every request that failed, in the
// order made: the two test reports, the recording, the completion notice (behind the
// recording). With the server back on its address, the restarted player sends them at
// start-up, before the VS files: each arrives once, in order, the recording byte for byte
// as the page made it, and the outbox is left empty.
TEST_F(PlayerRunTest, WhatTheLearnerDidWhileTheServerWasDownArrivesAfterARestart) {
    ServerRun server;  // this test's own, stopped and started again on its port
    struct StopAtEnd {
        ServerRun& s;
        ~StopAtEnd() { s.Stop(); }
    } stopAtEnd{server};
    ASSERT_TRUE(server.Start());
    const std::string host = "127.0.0.1:" + std::to_string(server.port);
    WriteText(program / "ZelStudy.ini", "[Settings]\r\nStudyServer=" + host + "\r\nWebHost=" + host +
                                            "\r\nDictionaryHost=" + host + "\r\nTtsServer=127.0.0.1\r\n");
    // The microphone: two seconds of a tone through SDL's disk driver.
    const fs::path mic = program / "mic.raw";
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::string oldDriver = driver ? driver : "dummy";
    UseToneMicrophone(mic, program / "speaker.raw");
    struct RestoreAudio {
        std::string driver;
        ~RestoreAudio() {
            CAudioOutput::Instance().Shutdown();
            ::setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
        }
    } restoreAudio{oldDriver};
    yesNo = IDYES;  // "complete the recording?"
    const std::string session = "semester=ESL5;volume=Vol04;date=20080619;id=offline01;editable=1;lect=VS";
    const std::string sent = U("결과전송 실패"), recFailed = U("녹음파일을 전송하지 못했습니다."),
                      completeFailed = U("학습완료를 전송하지 못했습니다.");

    std::vector<char> recording;
    TestApp first({session}, [&](CMainDlg& dlg) {
        ASSERT_EQ(dlg.m_nCurModule, MODULE_VS);
        ASSERT_EQ(VsSheet(dlg).m_vsFile.GetTestCount(), 2);
        server.Halt();
        messages.clear();

        dlg.SendCommand(CMainDlg::IDC_PAGE1);
        auto* test = dynamic_cast<CVsTestPage*>(dlg.m_pCurSheet->GetCurrentPage());
        ASSERT_NE(test, nullptr);
        test->m_bSound = 0;
        for (int id : {CVsTestPage::IDC_TEST1, CVsTestPage::IDC_TEST2}) {
            test->SendCommand(id);
            ASSERT_EQ(test->m_bDone, 0);
            while (!test->m_bDone) {
                const int q = test->m_nQuestion;
                test->Answer(test->m_nCorrectChoice);
                if (test->m_bDone) break;
                test->SendCommand(CVsTestPage::IDC_NEXT);
                ASSERT_EQ(test->m_nQuestion, q + 1);
            }
        }
        EXPECT_EQ(VsSheet(dlg).m_vsUFile.GetScore(1), 3);
        EXPECT_EQ(VsSheet(dlg).m_vsUFile.GetScore(2), 3);

        dlg.SendCommand(CMainDlg::IDC_PAGE2);
        auto* rec = dynamic_cast<CVsRecPage*>(dlg.m_pCurSheet->GetCurrentPage());
        ASSERT_NE(rec, nullptr);
        for (int i = 0; i < rec->m_nItemCount; ++i) {
            if (i > 0) rec->SendCommand(CRecPage::IDC_NEXT);
            ASSERT_EQ(rec->m_nCurItem, i);
            rec->SendCommand(CRecPage::IDC_REC);
            ASSERT_EQ(rec->m_bRecording, 1);
            ASSERT_TRUE(WaitUntil([&] {
                CRecordWave* w = dlg.Services().Recorder().m_pWave;
                return w && w->m_dwTotalBytes.load() >= 176400 / 6;
            }));
            rec->SendCommand(CRecPage::IDC_REC);
            ASSERT_EQ(rec->m_bRecording, 0);
        }
        rec->SendCommand(CRecPage::IDC_COMPLETE);
        ASSERT_EQ(rec->m_bCompleted, 1);
        ASSERT_GT(VsSheet(dlg).m_vsUFile.m_recording.GetSize(), 0);
        recording.assign(VsSheet(dlg).m_vsUFile.m_recording.GetData(),
                         VsSheet(dlg).m_vsUFile.m_recording.GetData() + VsSheet(dlg).m_vsUFile.m_recording.GetSize());

        // Each page said so, as it always has.
        std::vector<std::string> failures;
        for (const std::string& m : messages)
            if (m == sent || m == recFailed || m == completeFailed) failures.push_back(m);
        EXPECT_EQ(failures, (std::vector<std::string>{sent, sent, recFailed, completeFailed}));

        // The outbox, in the order the pages made the requests.
        COutbox& box = dlg.Services().Transfers().Outbox();
        const std::vector<std::string> names = box.List();
        ASSERT_EQ(names.size(), 4u);
        std::vector<COutboxEntry> e(4);
        for (size_t i = 0; i < 4; ++i) ASSERT_TRUE(box.Read(names[i], e[i]));
        const std::string index = VsSheet(dlg).m_vsUFile.BuildIndexQuery();
        EXPECT_EQ(e[0].m_strUrl, VsTestResultUrl(host, dlg.Services().StudyInfo(), index, 1, 3, "111"));
        EXPECT_EQ(e[1].m_strUrl, VsTestResultUrl(host, dlg.Services().StudyInfo(), index, 2, 3, "111"));
        EXPECT_EQ(e[2].m_strKind, "upload");
        EXPECT_EQ(e[2].m_strFileName, RecUploadName(dlg.Services().StudyInfo(), MODULE_VS, 1));
        EXPECT_EQ(e[2].m_body, recording);
        EXPECT_EQ(e[3].m_strUrl, StudyCompleteUrl(host, dlg.Services().StudyInfo(), MODULE_VS, index));
        EXPECT_EQ(dlg.Services().Transfers().UnsentCount(), 4);
        // The note beside the title counts them.
        dlg.repaint();
        const QImage shot = dlg.grab().toImage();
        shot.save(QString::fromStdString(ShotPath("outbox", "title_note.png").string()));
        EXPECT_EQ(shot.pixelColor(700, 12), QColor(255, 255, 224));  // the note's box is there
    });
    EXPECT_EQ(first.Run(), 0);
    ASSERT_EQ(recording.empty(), false);

    ASSERT_TRUE(server.Launch());
    const size_t mark = server.Mark();
    messages.clear();
    TestApp second({session}, [&](CMainDlg& dlg) {
        EXPECT_EQ(dlg.Services().Transfers().UnsentCount(), 0);
        // The module opened on what the server now holds.
        EXPECT_EQ(VsSheet(dlg).m_vsUFile.GetScore(1), 3);
        EXPECT_EQ(VsSheet(dlg).m_vsUFile.GetScore(2), 3);
        EXPECT_EQ(VsSheet(dlg).m_vsUFile.m_bRecordingDone, 1);
    });
    EXPECT_EQ(second.Run(), 0);
    EXPECT_TRUE(messages.empty());

    const std::vector<std::string> requests = server.Requests(mark);
    ASSERT_GE(requests.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 6),
              (std::vector<std::string>{"GET daystudy_info.asp", "GET study_upload.asp", "GET study_upload.asp",
                                        "POST rec_upload.asp", "GET study_complete.asp", "GET study_download.asp"}));
    // Once each over the server's whole life.
    const std::vector<std::string> all = server.Requests(0);
    EXPECT_EQ(Count(all, "GET study_upload.asp"), 2);
    EXPECT_EQ(Count(all, "POST rec_upload.asp"), 1);
    EXPECT_EQ(Count(all, "GET study_complete.asp"), 1);

    const CArgParse p = VsStudyDownload(host, SampleDay("offline01"));
    EXPECT_EQ(p.GetInt("test1"), 3);
    ASSERT_NE(p.GetValue("answer1"), nullptr);
    EXPECT_EQ(*p.GetValue("answer1"), "111");
    EXPECT_EQ(p.GetInt("test2"), 3);
    EXPECT_EQ(p.GetInt("recording"), 1);
    EXPECT_EQ(p.GetInt("study"), 1);
    std::vector<fs::path> stored;
    for (const auto& f : fs::recursive_directory_iterator(server.root / "data"))
        if (f.is_regular_file() && f.path().filename() == "VS_REC_1") stored.push_back(f.path());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(ReadAll(stored[0]), recording);

    COutbox box;
    ASSERT_TRUE(box.Open(DefaultOutboxRoot(), host, "offline01"));
    EXPECT_EQ(box.Count(), 0);
    EXPECT_FALSE(fs::exists(box.Folder() / "aside"));
}

// A page whose QueryStop says no keeps the learner on it: neither a module button nor a
// page button moves him.
TEST_F(PlayerRunTest, APageThatRefusesToStopKeepsTheLearnerThere) {
    TestApp app({Session("20080619", "VS")}, [&](CMainDlg& dlg) {
        ASSERT_EQ(dlg.m_nCurModule, MODULE_VS);
        dlg.SendCommand(CMainDlg::IDC_PAGE1);
        ASSERT_EQ(dlg.m_pCurSheet->m_nCurPage, 1);
        auto* test = dynamic_cast<CVsTestPage*>(dlg.m_pCurSheet->GetCurrentPage());
        ASSERT_NE(test, nullptr);
        test->SendCommand(CVsTestPage::IDC_TEST1);
        ASSERT_EQ(test->m_nCurTest, 1);
        ASSERT_EQ(test->m_bDone, 0);
        messages.clear();
        dlg.SendCommand(IDC_LS);  // "stop the test?" answered No
        EXPECT_EQ(dlg.m_nCurModule, MODULE_VS);
        EXPECT_EQ(dlg.m_pCurSheet, dlg.GetSheet(MODULE_VS));
        dlg.SendCommand(CMainDlg::IDC_PAGE0);
        EXPECT_EQ(dlg.m_pCurSheet->m_nCurPage, 1);
        EXPECT_EQ(dlg.m_strTitle, "Vocabulary & Speaking - Test");
        EXPECT_EQ(messages, (std::vector<std::string>{U("테스트를 중지 하시겠습니까?"), U("테스트를 중지 하시겠습니까?")}));
        EXPECT_EQ(test->m_nCurTest, 1);
    });
    EXPECT_EQ(app.Run(), 0);
}

// With Network off the modules load from the lesson files in the working folder and the
// server hears nothing.
TEST_F(PlayerRunTest, NetworkOffLoadsModulesFromTheWorkingFolder) {
    fs::create_directories(program / "temp");
    WriteLessons(program / "temp", false);
    {
        std::ofstream ini(program / "ZelStudy.ini", std::ios::binary | std::ios::app);
        ini << "Network=NO\r\n";
    }
    const size_t mark = g_server->Mark();
    TestApp app({Session("20080619", "VS")}, [&](CMainDlg& dlg) {
        EXPECT_EQ(dlg.Services().Config().m_bNetwork, 0);
        EXPECT_EQ(dlg.m_nCurModule, MODULE_VS);
        EXPECT_EQ(VsSheet(dlg).m_vsFile.GetWordCount(), 3);
        EXPECT_EQ(VsSheet(dlg).m_vsUFile.m_nWordCount, 3);
        EXPECT_EQ(VsSheet(dlg).m_vsUFile.m_bLoaded, 1);
        dlg.SendCommand(IDC_WS);
        EXPECT_EQ(dlg.m_nCurModule, MODULE_WS);
        EXPECT_EQ(WsSheet(dlg).m_wsFile.m_strTask, "Write about your weekend.");
        EXPECT_TRUE(messages.empty());
        // The lesson files stay where they are.
        EXPECT_TRUE(fs::exists(GetWorkFolder() / "VS.zel"));
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(g_server->Requests(mark).empty());
}

// While a transfer runs the window keeps painting and its input is blocked without any
// control changing how it looks; the caption note shows after half a second; the work
// runs on another thread and its result comes back here.
TEST_F(PlayerRunTest, TransferKeepsPaintingWithInputBlocked) {
    TestApp app({Session("20080619", "RC")}, [&](CMainDlg& dlg) {
        ASSERT_EQ(dlg.m_nCurModule, MODULE_RC);
        bool sawBlocked = false, sawGreyed = false;
        int ticks = 0;
        std::string noteEarly = "unset", noteLate;
        QImage shot;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&]() {
            ++ticks;
            if (!dlg.Services().Transfers().IsRunning()) return;
            if (dlg.Services().Transfers().IsInputBlocked()) sawBlocked = true;
            if (!dlg.isEnabled() || !dlg.Button(IDC_VS)->isEnabled()) sawGreyed = true;
        });
        probe.start(20);
        // A click on the VS button during the transfer is swallowed.
        QTimer::singleShot(150, [&]() {
            noteEarly = dlg.Services().Transfers().NoteText();
            QTest::mouseClick(dlg.Button(IDC_VS), Qt::LeftButton);
        });
        QTimer::singleShot(800, [&]() {
            noteLate = dlg.Services().Transfers().NoteText();
            shot = dlg.grab().toImage();
        });
        const std::thread::id ui = std::this_thread::get_id();
        std::thread::id worker;
        const int got = dlg.Services().Transfers().Run(TransferKind::Download, U("강좌파일"), [&]() {
            worker = std::this_thread::get_id();
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
            return 42;
        });
        probe.stop();
        EXPECT_EQ(got, 42);
        EXPECT_NE(worker, ui);
        EXPECT_TRUE(sawBlocked);
        EXPECT_FALSE(sawGreyed);
        EXPECT_GT(ticks, 10);  // the user-interface thread kept running
        EXPECT_EQ(dlg.m_nCurModule, MODULE_RC);
        EXPECT_EQ(noteEarly, "");
        EXPECT_EQ(noteLate, U("강좌파일 받는 중..."));
        EXPECT_FALSE(dlg.Services().Transfers().IsRunning());
        EXPECT_FALSE(dlg.Services().Transfers().IsInputBlocked());
        EXPECT_EQ(dlg.Services().Transfers().NoteText(), "");
        shot.save(QString::fromStdString(ShotPath("seam", "transfer_note.png").string()));
        // Input works again.
        QTest::mouseClick(dlg.Button(IDC_VS), Qt::LeftButton);
        EXPECT_EQ(dlg.m_nCurModule, MODULE_VS);
    });
    EXPECT_EQ(app.Run(), 0);
}

// The close button pressed while a transfer runs closes the window once it has ended.
TEST_F(PlayerRunTest, CloseDuringATransferWaitsForIt) {
    TestApp app({Session("20080619", "RC")}, [&](CMainDlg& dlg) {
        bool workEnded = false, endedBeforeClose = false;
        QTimer::singleShot(0, [&]() {
            dlg.Services().Transfers().Run(TransferKind::Upload, U("녹음파일"), [&]() {
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
                workEnded = true;
            });
        });
        QTimer::singleShot(200, [&]() { dlg.SendCommand(CMainDlg::IDC_CLOSE); });
        QTimer::singleShot(10000, [&]() { dlg.EndDialog(-1); });  // a safety net only
        dlg.hide();
        const int result = dlg.DoModal();
        endedBeforeClose = workEnded;
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(endedBeforeClose);
    });
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(PlayerRunTest, WindowShapeButtonsAndScreenshots) {
    yesNo = IDYES; // leaving LS: its study page asks before its open topic is left
    TestApp app({Session("20080619", "RC")}, [&](CMainDlg& dlg) {
        EXPECT_EQ(dlg.size(), QSize(1024, 768));
        EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_FALSE(dlg.mask().contains(QPoint(0, 0)));      // rounded corners
        EXPECT_TRUE(dlg.mask().contains(QPoint(512, 384)));
        struct B {
            int id, x, y;
        };
        // The six module buttons come from the module table, in a column by module index.
        for (B b : {B{1008, 15, 34}, B{1009, 15, 70}, B{1010, 15, 106}, B{1011, 15, 142}, B{1012, 15, 178},
                    B{1013, 15, 214}, B{1014, 15, 263}, B{1055, 20, 585}, B{1000, 994, 2}}) {
            ASSERT_NE(dlg.Button(b.id), nullptr);
            EXPECT_EQ(dlg.Button(b.id)->pos(), QPoint(b.x, b.y)) << b.id;
        }
        // RC: one page button, empty title, the session's reading page in the browser.
        ASSERT_EQ(dlg.m_nCurModule, MODULE_RC);
        EXPECT_EQ(dlg.m_strTitle, "");
        EXPECT_TRUE(dlg.Button(CMainDlg::IDC_PAGE0)->isVisible());
        EXPECT_FALSE(dlg.Button(CMainDlg::IDC_PAGE1)->isVisible());
        auto* page = dynamic_cast<CRcTestPage*>(dlg.GetSheet(MODULE_RC)->GetPage(0));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->geometry(), QRect(151, 27, 864, 732));
        EXPECT_EQ(page->m_pBrowser->geometry(), QRect(12, 10, 841, 710));
        const std::string url = page->m_pBrowser->GetLocationURL();
        EXPECT_NE(url.find("/onlinestudy_v2_proc/Rc_onlineStudy.asp?semester=ESL5&id=" + kLearner + "&date=20080619"),
                  std::string::npos)
            << url;
        QElapsedTimer wait;
        wait.start();
        bool loaded = false;
        QObject::connect(page->m_pBrowser, &CWebBrowser2::DownloadComplete, [&]() { loaded = true; });
        while (!loaded && wait.elapsed() < 20000) QTest::qWait(100);
        // The page came through the web engine's module, loaded for it.
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(IsWebEngineLoaded());
        EXPECT_NE(page->m_pBrowser->View(), nullptr);
        QTest::qWait(300);
        dlg.grab().save("/tmp/zelstudy_main_rc.png");

        // Enter and Escape leave the window as it is; the page stays.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QTest::keyClick(&dlg, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());

        // Leaving RC unloads the site's page.
        dlg.SendCommand(IDC_VS);
        if (dlg.GetSheet(MODULE_VS)) {
            EXPECT_EQ(dlg.m_nCurModule, MODULE_VS);
            EXPECT_EQ(page->m_pBrowser->GetLocationURL(), "about:blank");
            EXPECT_EQ(dlg.m_strTitle, "Vocabulary & Speaking - Study");
            QTest::qWait(200);
            dlg.grab().save("/tmp/zelstudy_main_vs.png");
        }
        dlg.SendCommand(IDC_LS);
        EXPECT_EQ(dlg.m_nCurModule, MODULE_LS);
        EXPECT_EQ(page->m_pBrowser->GetLocationURL(), "about:blank");
        EXPECT_TRUE(dlg.Button(CMainDlg::IDC_PAGE0)->isVisible());  // the LS pages
        dlg.grab().save("/tmp/zelstudy_main_ls.png");
        // Back to RC loads the page again.
        dlg.SendCommand(IDC_RC);
        EXPECT_NE(page->m_pBrowser->GetLocationURL().find("Rc_onlineStudy.asp"), std::string::npos);
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(messages, std::vector<std::string>{U("학습이 완료되지 않았습니다.\n중지하시겠습니까?")});
}

// A page that greets the learner with a box on activation (the VS recording page's
// reminder) shows it under the caption of that page, whether it is reached through a
// module switch or a page button.
TEST_F(PlayerRunTest, TheCaptionNamesTheNewPageBeforeItsActivationShowsABox) {
    TestApp app({Session("20080619", "LS")}, [&](CMainDlg& dlg) {
        if (!dlg.GetSheet(MODULE_VS)) GTEST_SKIP() << "no VS sheet in this build";
        std::vector<std::pair<std::string, std::string>> boxes; // text, caption at that moment
        std::vector<bool> lit;                                   // the page's button lit then
        SetMessageBoxHandler([&](const std::string& text, unsigned type) {
            // The LS study page asks before the learner leaves its open topic: yes, leave.
            if (type == MB_YESNO) return IDYES;
            boxes.emplace_back(text, dlg.m_strTitle);
            EXPECT_EQ(dlg.windowTitle().toStdString(), dlg.m_strTitle);
            // The page column lights the page the box belongs to, not the one left.
            lit.push_back(dlg.Button(CMainDlg::IDC_PAGE2)->GetHighlight() &&
                          !dlg.Button(CMainDlg::IDC_PAGE0)->GetHighlight());
            return IDOK;
        });
        const std::string reminder =
            U("원어민의 소리를 듣고 원어민소리에 가장 가깝게 반드시 단어별 3회이상 반복 녹음 하세요.");
        const std::string recording = "Vocabulary & Speaking - Recording";

        dlg.OpenModule(MODULE_VS, 2);
        ASSERT_EQ(dlg.m_nCurModule, MODULE_VS);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], std::make_pair(reminder, recording));

        dlg.SendCommand(CMainDlg::IDC_PAGE0);
        ASSERT_EQ(dlg.m_strTitle, "Vocabulary & Speaking - Study");
        for (int t = 1; t <= VsSheet(dlg).m_vsFile.GetTestCount(); ++t)
            VsSheet(dlg).m_vsUFile.SetScore(t, 0);
        dlg.SendCommand(CMainDlg::IDC_PAGE2);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1], std::make_pair(reminder, recording));
        EXPECT_EQ(lit, (std::vector<bool>{true, true}));
        dlg.SendCommand(CMainDlg::IDC_PAGE0);
    });
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(PlayerRunTest, WhereSsAndWsOpen) {
    struct Case {
        std::string args;
        int module;
        const char* title;
        bool firstPageEnabled;
    };
    const Case cases[] = {
        // No lecture today: SS opens on its study page with the lecture button disabled.
        {Session("20080619", "SS"), MODULE_SS, "Sentence & Speaking - Study", false},
        // A reviewer lands on the WS revision page.
        {"semester=ESL5;volume=Vol04;date=20080619;id=revwr;editable=400;lect=WS", MODULE_WS,
         "Writing & Speaking - Revision", true},
        // LC has no sheet: the window shows no module and an empty title.
        {Session("20080621", "LC"), MODULE_NONE, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        AppConfig() = CConfig();
        TestApp app({c.args}, [&](CMainDlg& dlg) {
            EXPECT_EQ(dlg.m_nCurModule, c.module);
            EXPECT_EQ(dlg.m_strTitle, c.title);
            if (c.module != MODULE_NONE) {
                EXPECT_EQ(dlg.Button(CMainDlg::IDC_PAGE0)->isEnabled(), c.firstPageEnabled);
            }
        });
        EXPECT_EQ(app.Run(), 0);
    }
    EXPECT_TRUE(messages.empty());
}

}  // namespace
