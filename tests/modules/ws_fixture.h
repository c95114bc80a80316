// A WS sheet on a stand-in main window, a study server of our own on a free loopback port
// (its request log kept), and what the server holds for the learner.
#pragma once
#include "settings/config.h"
#include "settings/work_folder.h"
#include "data/ws_records.h"
#include "modules/ws/ws_rules.h"
#include "modules/ws/ws_sheet.h"
#include "net/http_client.h"
#include "net/study_api.h"
#include "study_server.h"
#include "test_main_window.h"
#include "../test_support.h"
#include "text/arg_parse.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "ui/image_button.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace wstest {

namespace fs = std::filesystem;

inline std::string K(const char* utf8) {
    return Utf8ToCp949(utf8);
}

class WsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        m_oldHandler = SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            m_messages.push_back(text);
            if (m_inBox) m_inBox(text);
            return type == MB_YESNO ? m_answer : IDOK;
        });
        m_dir = fs::temp_directory_path() /
                StrFormat("ws-test-%d-%d", static_cast<int>(getpid()), static_cast<int>(++Counter()));
        fs::create_directories(m_dir / "work");
        // The teacher's code list lives beside a program folder of the test's own, and the
        // user's configuration folder is the test's too.
        fs::create_directories(m_dir / "bin");
        m_oldProgram = GetProgramFolder();
        m_oldWork = GetWorkFolder();
        SetWorkFolder(m_dir / "work");
        SetProgramFolder(m_dir / "bin");
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        m_oldXdg = xdg ? xdg : "";
        m_hadXdg = xdg != nullptr;
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        m_config.m_bNetwork = 0;
        m_config.m_nConnectTimeout = 2;
        m_config.m_nStallTimeout = 5;
        ApplyHttpTimeouts(m_config);
        NewWindow();
    }
    void TearDown() override {
        m_sheet.reset();
        m_main.reset();
        StopServer();
        SetMessageBoxHandler(m_oldHandler);
        SetProgramFolder(m_oldProgram);
        SetWorkFolder(m_oldWork);
        if (m_hadXdg)
            setenv("XDG_CONFIG_HOME", m_oldXdg.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        ApplyHttpTimeouts(CConfig());
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    static int& Counter() {
        static int n = 0;
        return n;
    }

    // A fresh window (a restart of the player): the session, the lesson, no result yet.
    void NewWindow(int editable = 1, int reviewer = 0) {
        m_sheet.reset();
        m_main.reset(); // one main window at a time
        m_main = std::make_unique<CTestMainWindow>();
        m_sheet = std::make_unique<CWsSheet>(*m_main);
        m_main->m_config = m_config;
        m_main->m_player.SetWorkFolder(m_dir / "work");
        m_main->m_player2.SetWorkFolder(m_dir / "work");
        m_main->m_recorder.SetWorkFolder(m_dir / "work");
        CStudyInfo& info = m_main->m_studyInfo;
        info.m_strSemester = "ESL5";
        info.m_strVolume = "Vol04";
        info.m_strDate = "20080619";
        info.m_strId = "kim";
        info.m_nEditable = editable;
        info.m_bReviewer = reviewer;
        CZeWsFile& f = m_sheet->m_wsFile;
        f.m_bCheckup = 1;
        f.m_nTextPoint = 14;
        f.m_nAnswerPoint = 12;
        f.m_strCheckup = "1. The trip was <B>two</B> days long.\n2. They went by <B>school bus</B>.\n";
        f.m_strReading = "My class went on a two-day trip by school bus.";
        f.m_strTask = K("Write about a trip. 여행에 대해 쓰세요.");
        f.m_strRecInstruction = K("Read your corrected paragraph aloud. 고친 글을 읽으세요.");
        f.m_bRecTextAllowed = 1;
        f.m_bRecTeacherViewAllowed = 1;
        m_sheet->m_wsUFile = CZeWsUFile();
        if (m_server) SetIds();
    }
    // A restart of the player in a role: the window takes the progress and the newest
    // result file from the server as the main window does, then the sheet loads.
    void Restart(int editable, int reviewer) {
        NewWindow(editable, reviewer);
        CArgParse p = Progress();
        const int study1 = p.GetInt("Study1"), study2 = p.GetInt("Study2");
        int resultNo = 0;
        if (study2 >= 1)
            resultNo = study2 + 1;
        else if (study1 >= 0)
            resultNo = 1;
        if (resultNo > 0) {
            ASSERT_TRUE(ServerResult(resultNo, U()));
        }
        U().Study1 = study1;
        U().Study2 = study2;
        U().Study3 = p.GetInt("Study3");
        U().Recording = p.GetInt("Recording");
        MakeSheet();
    }
    // The sheet's pages created and the sheet loaded.
    void MakeSheet() {
        ASSERT_TRUE(m_sheet->CreatePages(&m_main->m_widget, QRect(151, 27, 864, 732)));
        ASSERT_TRUE(m_sheet->Load());
    }
    CZeWsUFile& U() { return m_sheet->m_wsUFile; }
    // Network on or off in the window's settings (kept for the next window too).
    void Network(int on) {
        m_config.m_bNetwork = on;
        m_main->m_config.m_bNetwork = on;
    }
    const std::string& Server() const { return m_config.m_strStudyServer; }

    // ---- The study server
    // port: the port of a server stopped before (0: any free port).
    void StartServer(int port = 0) {
        fs::path day = m_dir / "course" / "ESL5" / "Vol04" / "20080619";
        fs::create_directories(day);
        std::ofstream(day / "day.json") << R"({"modules":{"VS":0,"LS":0,"SS":0,"WS":1,"RC":0,"LC":0},
            "tIdx":{"WS":5104},"sIdx":7,"lecture":0})";
        StudyServerOptions opt;
        opt.course = m_dir / "course";
        opt.data = m_dir / "data";
        opt.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_log.push_back(line);
        };
        m_server = std::make_unique<CStudyServer>(opt);
        std::string error;
        ASSERT_TRUE(m_server->Init(error)) << error;
        if (port > 0)
            m_port = m_server->Bind("127.0.0.1", port) ? port : -1;
        else
            m_port = m_server->BindToAnyPort("127.0.0.1");
        ASSERT_GT(m_port, 0);
        m_thread = std::thread([this] { m_server->Run(); });
        for (int i = 0; i < 500 && !m_server->IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_config.m_strStudyServer = StrFormat("127.0.0.1:%d", m_port);
        m_config.m_bNetwork = 1;
        m_main->m_config = m_config;
        SetIds();
    }
    void StopServer() {
        if (m_server) m_server->Stop();
        if (m_thread.joinable()) m_thread.join();
        m_server.reset();
    }
    // The learner's lesson numbers, as the main window takes them from study_download.
    void SetIds() {
        CArgParse p = Progress();
        U().m_nTIdx = p.GetInt("tIdx");
        U().m_nSIdx = p.GetInt("sIdx");
        U().m_nPIdx = p.GetInt("pIdx");
        ASSERT_GT(U().m_nPIdx, 0);
    }
    // What study_download answers for the learner's WS lesson.
    CArgParse Progress() {
        std::string text;
        EXPECT_TRUE(DownloadToString(StudyDownloadUrl(Server(), m_main->m_studyInfo, 4), text));
        CArgParse p;
        p.Parse(text, ';');
        return p;
    }
    // Result file n as the server holds it; false when it has none.
    bool ServerResult(int n, CZeWsUFile& out) {
        const fs::path path = m_dir / StrFormat("fetched-%d", n);
        std::error_code ec;
        fs::remove(path, ec);
        if (!DownloadToFile(WnsDownloadUrl(Server(), m_main->m_studyInfo, U().BuildIndexQuery(), n), path))
            return false;
        return out.LoadArchiveFile(path) != 0;
    }
    // Requests the server saw whose line holds text.
    int Requests(const std::string& text) {
        // The server logs a request after it has answered: give the line time to land.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> lock(m_logMutex);
        return static_cast<int>(std::count_if(m_log.begin(), m_log.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        }));
    }
    // "METHOD path" of every request the server answered, in order.
    std::vector<std::string> Paths() {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> lock(m_logMutex);
        return RequestPaths(m_log);
    }
    // The window's outbox opened for the session, as the main window opens it.
    void OpenOutbox() {
        ASSERT_TRUE(m_main->Transfers().Outbox().Open(m_dir / "outbox", Server(), m_main->m_studyInfo.m_strId));
    }
    int Count(const std::string& text) const {
        return static_cast<int>(std::count(m_messages.begin(), m_messages.end(), text));
    }
    // A screenshot of a widget into $ZEL_SHOTS_DIR/<name>.png (else into the test's folder).
    void Shot(QWidget* w, const std::string& name) {
        const char* dir = std::getenv("ZEL_SHOTS_DIR");
        const fs::path to = dir && *dir ? fs::path(dir) : m_dir / "shots";
        fs::create_directories(to);
        ASSERT_TRUE(w->grab().save(QString::fromStdString((to / (name + ".png")).string())));
    }
    bool Enabled(CZePage* page, int id) {
        auto* b = dynamic_cast<CKsImgButton*>(page->GetDlgItem(id));
        return b && b->isEnabled();
    }

    std::unique_ptr<CTestMainWindow> m_main;
    std::unique_ptr<CWsSheet> m_sheet;
    std::vector<std::string> m_messages;
    std::function<void(const std::string&)> m_inBox;
    int m_answer = IDYES;
    MessageBoxHandler m_oldHandler;
    CConfig m_config;
    fs::path m_dir;
    std::unique_ptr<CStudyServer> m_server;
    std::thread m_thread;
    int m_port = -1;
    fs::path m_oldProgram, m_oldWork;
    std::string m_oldXdg;
    bool m_hadXdg = false;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

} // namespace wstest
