// What the SS page tests share: a stand-in window whose pause can run code, a lesson
// built in memory, a scripted text-to-speech server, a study server inside the test
// program, and message boxes recorded and answered.
#pragma once
#include "settings/config.h"
#include "settings/work_folder.h"
#include "data/ss_records.h"
#include "modules/ss/ss_sheet.h"
#include "net/http_client.h"
#include "net/study_api.h"
#include "study_server.h"
#include "test_main_window.h"
#include "../test_support.h"
#include "text/arg_parse.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "text/tick_count.h"
#include "tts_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sstest {

namespace fs = std::filesystem;

inline std::string K(const char* utf8) {
    return Utf8ToCp949(utf8);
}

// Saves a screenshot of the page for a person to look at (ShotPath's folder "ss").
inline void Shot(QWidget* page, const std::string& name) {
    page->grab().save(QString::fromStdString(ShotPath("ss", name).string()));
}

class Window : public CTestMainWindow {
  public:
    void PumpWait(int ms) override {
        CTestMainWindow::PumpWait(ms);
        if (m_onPump) m_onPump(ms);
    }
    std::function<void(int)> m_onPump;
};

// A text-to-speech server that answers every text with a silent wave of m_nMs
// milliseconds (or an error when m_bFail is set) and keeps the texts it was asked for.
class ScriptedTts {
  public:
    ScriptedTts()
        : m_server([this](int fd) {
              std::string header, text;
              if (!ttstest::ReadRequest(fd, header, text)) return;
              std::string answer;
              {
                  std::lock_guard<std::mutex> lock(m_mutex);
                  m_texts.push_back(text);
                  if (m_bFail) {
                      answer = "ZTTS/1 -6 0\n";
                  } else {
                      const std::string wave = ttstest::MakeWave(
                          std::vector<std::int16_t>(static_cast<size_t>(22050 * m_nMs / 1000), 0));
                      answer = "ZTTS/1 0 " + std::to_string(wave.size()) + "\n" + wave;
                  }
              }
              size_t sent = 0;
              while (sent < answer.size()) {
                  ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                  if (n <= 0) break;
                  sent += static_cast<size_t>(n);
              }
          }) {}
    int Port() const { return m_server.Port(); }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }
    void SetFail(bool fail) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bFail = fail;
    }
    int m_nMs = 1000;

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
    bool m_bFail = false;
    ttstest::FakeServer m_server;
};

class SsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        m_oldHandler = SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            m_messages.push_back(text);
            if (m_inBox) m_inBox();
            return type == MB_YESNO ? m_answer : IDOK;
        });
        m_dir = fs::temp_directory_path() / StrFormat("ss-test-%d", static_cast<int>(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_main = std::make_unique<Window>();
        m_sheet = std::make_unique<CSsSheet>(*m_main);
        m_main->m_config.m_bNetwork = 0;
        m_savedFolder = GetWorkFolder();
        SetWorkFolder(m_dir); // "dn.tmp" of the data-block downloads
        m_main->m_player.SetWorkFolder(m_dir);
        m_main->m_recorder.SetWorkFolder(m_dir);
        m_main->m_tts.SetServer("127.0.0.1", m_tts.Port());
        m_main->m_tts.SetTimeouts(2000, 5000);
        m_main->m_studyInfo.m_strSemester = "ESL5";
        m_main->m_studyInfo.m_strVolume = "Vol04";
        m_main->m_studyInfo.m_strDate = "20080619";
        m_main->m_studyInfo.m_strId = "learner01";
        m_main->m_studyInfo.m_nEditable = 1;
    }
    void TearDown() override {
        m_sheet.reset();
        StopServer();
        m_main.reset();
        SetMessageBoxHandler(m_oldHandler);
        SetWorkFolder(m_savedFolder);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // n sentences "I <B>like</B> apples number i." without recorded audio, each with
    // `items` test items.
    void AddSentences(int n, int items = 0) {
        for (int i = 0; i < n; ++i) {
            auto* s = new CSsSentence;
            s->m_strText = StrFormat("I <B>like</B> apples number %d.", i);
            s->m_strMeaning = K("좋아한다");
            for (int k = 0; k < items; ++k) {
                s->m_items.Add(StrFormat("Item %d <B>word%d</B> here.", k, k));
                s->m_choices[static_cast<size_t>(k)].Add(StrFormat("other%d", k));
            }
            m_sheet->m_ssFile.m_sentences.Add(s);
        }
    }
    // A fresh sheet (its pages not yet made) over the records the last one held: a new
    // run of the module.
    void NewSheet() {
        auto fresh = std::make_unique<CSsSheet>(*m_main);
        fresh->m_ssFile = std::move(m_sheet->m_ssFile);
        fresh->m_ssUFile = std::move(m_sheet->m_ssUFile);
        m_sheet = std::move(fresh);
    }
    // The sheet's pages created in the stand-in window and the sheet loaded.
    void Load() {
        ASSERT_EQ(m_sheet->CreatePages(&m_main->m_widget, QRect(151, 27, 864, 732)), 1);
        ASSERT_EQ(m_sheet->Load(), 1);
    }
    int Count(const std::string& text) const {
        return static_cast<int>(std::count(m_messages.begin(), m_messages.end(), text));
    }

    // ---- A study server inside the test program, logging one line per request.
    void StartServer() {
        fs::path day = m_dir / "course" / "ESL5" / "Vol04" / "20080619";
        fs::create_directories(day);
        std::ofstream(day / "day.json") << R"({"modules":{"VS":0,"LS":0,"SS":1,"WS":0,"RC":0,"LC":0},
            "tIdx":{"SS":5301},"sIdx":7,"lecture":1})";
        std::ofstream(day / "lecture.json")
            << R"({"title":"Lecture","intro":"Hello","sections":[],"outro":"Bye"})";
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
        m_port = m_server->BindToAnyPort("127.0.0.1");
        ASSERT_GT(m_port, 0);
        m_thread = std::thread([this] { m_server->Run(); });
        for (int i = 0; i < 500 && !m_server->IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_main->m_config.m_strStudyServer = StrFormat("127.0.0.1:%d", m_port);
        m_main->m_config.m_strWebHost = StrFormat("127.0.0.1:%d", m_port);
        m_main->m_config.m_bNetwork = 1;
        // The learner's lesson numbers and progress, as the main window takes them.
        Refresh();
        ASSERT_GT(m_sheet->m_ssUFile.m_nPIdx, 0);
    }
    void StopServer() {
        if (m_server) m_server->Stop();
        if (m_thread.joinable()) m_thread.join();
        m_server.reset();
    }
    // study_download for SS into the result holder, as a new visit of the module does.
    void Refresh() {
        std::string text;
        ASSERT_TRUE(
            DownloadToString(StudyDownloadUrl(m_main->StudyServer(), m_main->m_studyInfo, MODULE_SS), text));
        CArgParse p;
        p.Parse(text, ';');
        CZeSsUFile& u = m_sheet->m_ssUFile;
        u.m_nTIdx = p.GetInt("tIdx");
        u.m_nSIdx = p.GetInt("sIdx");
        u.m_nPIdx = p.GetInt("pIdx");
        u.Study1 = p.GetInt("Study1");
        u.Study2 = p.GetInt("Study2");
        u.test = p.GetInt("test");
        u.Recording = p.GetInt("Recording");
    }
    // Requests whose line in the server's log holds needle (the server logs a request
    // after answering it, so a line may arrive a moment after the answer).
    // Waits up to a second for `expected` of them, then gives the count.
    int Requests(const std::string& needle, int expected = 1) {
        WaitUntil([&] { return LoggedRequests(needle) >= expected; }, 1000);
        return LoggedRequests(needle);
    }
    int LoggedRequests(const std::string& needle) {
        std::lock_guard<std::mutex> lock(m_logMutex);
        return static_cast<int>(std::count_if(m_log.begin(), m_log.end(), [&](const std::string& l) {
            return l.find(needle) != std::string::npos;
        }));
    }

    CTestClock m_clock;
    ScriptedTts m_tts;
    std::unique_ptr<Window> m_main;
    std::unique_ptr<CSsSheet> m_sheet;
    std::vector<std::string> m_messages;
    std::function<void()> m_inBox;
    int m_answer = IDNO;
    MessageBoxHandler m_oldHandler;
    fs::path m_dir;
    fs::path m_savedFolder;
    std::unique_ptr<CStudyServer> m_server;
    std::thread m_thread;
    int m_port = -1;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

} // namespace sstest
