// What the LS page tests share: a small lesson with real MP3 audio, the sheet on a test
// main window, a recorded message box, and a study server of our own on a free port.
#pragma once
#include "settings/config.h"
#include "settings/work_folder.h"
#include "audio/mp3_encoder.h"
#include "data/ls_records.h"
#include "modules/ls/ls_sheet.h"
#include "net/http_client.h"
#include "net/study_api.h"
#include "study_server.h"
#include "upload_name.h"
#include "test_main_window.h"
#include "../test_support.h"
#include "text/arg_parse.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lstest {

namespace fs = std::filesystem;

inline std::string K(const char* utf8) {
    return Utf8ToCp949(utf8);
}

// Runs the event loop for ms milliseconds (timers fire, posted messages arrive).
inline void PumpFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// ms milliseconds of silence as MP3 frames (44100 Hz stereo, 32 kbit/s).
inline std::vector<char> SilentMp3(int ms) {
    CMP3Encoder enc;
    if (!enc.Init(32, 44100, 0)) return {};
    std::vector<int16_t> pcm(static_cast<size_t>(44100) * ms / 1000 * 2, 0);
    std::vector<char> out;
    std::vector<unsigned char> buf(pcm.size() * 2 + 8192);
    for (size_t at = 0; at < pcm.size(); at += 1152 * 2) {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(1152 * 2, pcm.size() - at));
        unsigned bytes = static_cast<unsigned>(buf.size());
        if (enc.EncodeChunk(pcm.data() + at, n, buf.data(), &bytes) != 0) return {};
        out.insert(out.end(), buf.begin(), buf.begin() + bytes);
    }
    unsigned bytes = static_cast<unsigned>(buf.size());
    if (enc.Flush(buf.data(), &bytes) != 0) return {};
    out.insert(out.end(), buf.begin(), buf.begin() + bytes);
    return out;
}

struct SentenceDef {
    std::string text;
    int start, end;
};

// A topic: its sentences, questions (right choice 1..4 each) and audio of audioMs.
inline CLsTopic* MakeTopic(const std::vector<SentenceDef>& sentences, const std::vector<int>& answers,
                           const std::vector<char>& audio) {
    auto* t = new CLsTopic;
    for (const auto& d : sentences) {
        auto* s = new CLsSentence;
        s->m_strText = d.text;
        s->m_nStartMs = d.start;
        s->m_nEndMs = d.end;
        t->m_sentences.Add(s);
    }
    int q = 1;
    for (int a : answers) {
        auto* e = new CZeExam;
        e->m_strQuestion = StrFormat("Question number %d?", q++);
        for (int c = 0; c < 4; ++c)
            e->m_strChoice[static_cast<size_t>(c)] = StrFormat("choice %d", c + 1);
        e->m_nAnswer = a;
        t->m_exams.Add(e);
    }
    t->m_audio.SetData(audio.data(), audio.size());
    t->m_strVocabulary = K("trip 여행\r\nbudget 예산");
    t->m_nFontSize = 16;
    return t;
}

// The three sentences of a 3000 ms passage with four blanks in all.
inline std::vector<SentenceDef> ThreeSentences() {
    return {{"Minho's family is planning a <B>trip</B> to Jeju.", 0, 1000},
            {"His father wants to <B>reserve</B> a hotel.", 1000, 2000},
            {"They have a small <B>budget</B> and <B>four days</B>.", 2000, 3000}};
}

// A study server of our own over a course folder with one day whose LS lesson has
// `topics` topics.
class StudyServer {
  public:
    // port: the port of a server stopped before (0: any free port).
    StudyServer(const fs::path& dir, int topics, int port = 0) {
        fs::path day = dir / "course" / "ESL5" / "Vol04" / "20080619";
        fs::create_directories(day);
        std::ofstream(day / "day.json") << StrFormat(
            R"({"modules":{"VS":1,"LS":1,"SS":0,"WS":0,"RC":0,"LC":0},"tIdx":{"VS":5101,"LS":5102},"sIdx":7,"lecture":0,"lsTopics":%d})",
            topics);
        StudyServerOptions opt;
        opt.course = dir / "course";
        opt.data = dir / "data";
        m_data = opt.data;
        opt.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_log.push_back(line);
        };
        m_server = std::make_unique<CStudyServer>(opt);
        std::string error;
        EXPECT_TRUE(m_server->Init(error)) << error;
        m_port = port > 0 ? (m_server->Bind("127.0.0.1", port) ? port : -1) : m_server->BindToAnyPort("127.0.0.1");
        m_thread = std::thread([this] { m_server->Run(); });
        for (int i = 0; i < 500 && !m_server->IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~StudyServer() { Stop(); }
    void Stop() {
        if (m_server) m_server->Stop();
        if (m_thread.joinable()) m_thread.join();
        m_server.reset();
    }
    int Port() const { return m_port; }
    // Requests to path (".../study_complete.asp") answered with status. The server logs a
    // request after its answer has gone out, so the count is read once it holds still.
    int Requests(const std::string& path, int status = 200) {
        int last = -1;
        for (int i = 0; i < 20; ++i) {
            const int now = CountNow(path, status);
            if (now == last) return now;
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return last;
    }
    // "METHOD path" of every request answered, in order.
    std::vector<std::string> Paths() {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> lock(m_mutex);
        return RequestPaths(m_log);
    }
    // The stored upload of the learner's LS lesson (empty when none).
    std::string Upload(const std::string& id, UploadKind kind, int n) const {
        std::ifstream in(UploadPath(m_data, "ESL5", "Vol04", "20080619", id, "LS", kind, n),
                         std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    int CountNow(const std::string& path, int status) {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const std::string& line : m_log)
            if (line.find(" " + path + " " + std::to_string(status) + " ") != std::string::npos) ++n;
        return n;
    }

    std::mutex m_mutex;
    std::vector<std::string> m_log;
    fs::path m_data;
    std::unique_ptr<CStudyServer> m_server;
    std::thread m_thread;
    int m_port = -1;
};

// The page tests' fixture: settings saved and restored, messages recorded and answered,
// a test main window whose players write into a fresh folder.
class LsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / StrFormat("ls-test-%d-%d", static_cast<int>(getpid()), ++s_count);
        fs::create_directories(m_dir);
        SetWorkFolder(m_dir);
        m_oldHandler = SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            m_messages.push_back(text);
            if (m_inBox) m_inBox();
            return (type & MB_YESNO) ? m_answer : IDOK;
        });
        m_main = std::make_unique<CTestMainWindow>();
        m_sheet = std::make_unique<CLsSheet>(*m_main);
        Config().m_bNetwork = 0;
        m_main->m_player.SetWorkFolder(m_dir);
        m_main->m_player2.SetWorkFolder(m_dir);
        m_main->m_recorder.SetWorkFolder(m_dir);
        CStudyInfo& info = m_main->m_studyInfo;
        info.m_strSemester = "ESL5";
        info.m_strVolume = "Vol04";
        info.m_strDate = "20080619";
        info.m_strId = "zeltest01";
        info.m_nEditable = 1;
    }
    void TearDown() override {
        m_sheet.reset();
        m_main.reset();
        m_server.reset();
        SetModalDialogHook(nullptr);
        SetMessageBoxHandler(m_oldHandler);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    CConfig& Config() { return m_main->m_config; }

    // Topics of the lesson; the result holder reset for them.
    void AddTopic(CLsTopic* topic) {
        m_sheet->m_lsFile.m_topics.Add(topic);
        m_sheet->m_lsUFile.Reset(m_sheet->m_lsFile.GetTopicCount());
    }
    // A fresh sheet (its pages not yet made) over the records the last one held: a new
    // run of the module.
    void NewSheet() {
        auto fresh = std::make_unique<CLsSheet>(*m_main);
        fresh->m_lsFile = std::move(m_sheet->m_lsFile);
        fresh->m_lsUFile = std::move(m_sheet->m_lsUFile);
        m_sheet = std::move(fresh);
    }
    // The sheet's pages created and the sheet loaded (pages hidden, none active).
    void MakeSheet() {
        ASSERT_EQ(m_sheet->CreatePages(&m_main->m_widget, QRect(151, 27, 864, 732)), 1);
        ASSERT_EQ(m_sheet->Load(), 1);
    }
    // A study server for `topics` topics, used by the settings, with the learner's
    // lesson numbers taken from its study_download as the main window does.
    void StartServer(int topics) {
        m_server = std::make_unique<StudyServer>(m_dir / "server", topics);
        Config().m_strStudyServer = StrFormat("127.0.0.1:%d", m_server->Port());
        Config().m_bNetwork = 1;
        std::string text;
        ASSERT_TRUE(DownloadToString(StudyDownloadUrl(m_main->StudyServer(), m_main->m_studyInfo, 2), text));
        CArgParse p;
        p.Parse(text, ';');
        m_sheet->m_lsUFile.m_nTIdx = p.GetInt("tIdx");
        m_sheet->m_lsUFile.m_nSIdx = p.GetInt("sIdx");
        m_sheet->m_lsUFile.m_nPIdx = p.GetInt("pIdx");
        ASSERT_GT(m_sheet->m_lsUFile.m_nPIdx, 0);
    }
    // What the server holds for the learner's LS lesson.
    CArgParse Progress() {
        std::string text;
        EXPECT_TRUE(DownloadToString(StudyDownloadUrl(m_main->StudyServer(), m_main->m_studyInfo, 2), text));
        CArgParse p;
        p.Parse(text, ';');
        return p;
    }
    int Count(const std::string& text) const {
        return static_cast<int>(std::count(m_messages.begin(), m_messages.end(), text));
    }
    // A study-server address where nothing listens.
    static std::string DeadServer() { return "127.0.0.1:9"; }

    static inline int s_count = 0;
    fs::path m_dir;
    MessageBoxHandler m_oldHandler;
    std::vector<std::string> m_messages;
    std::function<void()> m_inBox;
    int m_answer = IDYES;
    std::unique_ptr<CTestMainWindow> m_main;
    std::unique_ptr<CLsSheet> m_sheet;
    std::unique_ptr<StudyServer> m_server;
};

} // namespace lstest
