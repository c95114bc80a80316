// The player as the end-signal tests run it: the application object, its main window and
// the same signal handling as the program, against a study server, with the window put
// into one state (playing, recording, a stalled transfer, a box open...) before it tells
// the test "ready" on standard output.
//
//   zelstudy_end_child STATE HOME STUDY_SERVER [STALLED_URL]
//
// HOME holds the program folder (its working folder is HOME/program/temp) and the tone the
// players and the microphone use.
#include "app/end_signals.h"
#include "app/main_dlg.h"
#include "app/zelstudy_app.h"
#include "audio/mp3_recorder.h"
#include "audio/record_wave.h"
#include "settings/config.h"
#include "settings/work_folder.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "ui/message_box_qt.h"

#include <QApplication>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Two seconds of a 440 Hz tone as a 44.1 kHz 16-bit stereo wave file.
void WriteToneWave(const fs::path& path) {
    const uint32_t frames = 44100 * 2, data = frames * 4;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(data);
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t v = int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / 44100.0));
        u16(uint16_t(v));
        u16(uint16_t(v));
    }
}

// Tells the test the state is reached, and where the working folder is.
void Ready() {
    std::printf("ready %s\n", GetWorkFolder().c_str());
    std::fflush(stdout);
}

// Calls done once check() holds, looking every 20 ms.
void When(std::function<bool()> check, std::function<void()> done) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, check, done]() {
        if (!check()) return;
        timer->stop();
        timer->deleteLater();
        done();
    });
    timer->start(20);
}

class CEndChildApp : public CZelStudyApp {
  public:
    CEndChildApp(std::vector<std::string> args, std::string state, fs::path home, std::string server,
                 std::string stalled)
        : CZelStudyApp(std::move(args)), m_state(std::move(state)), m_home(std::move(home)),
          m_server(std::move(server)), m_stalled(std::move(stalled)) {}

  protected:
    void LoadSettings() override {
        m_config.m_strStudyServer = m_server;
        m_config.m_strWebHost = m_server;
        m_config.m_strDictionaryHost = m_server;
        m_config.m_strTtsServer = "127.0.0.1";
        m_config.m_bNetwork = 1;
        // Idle, the working folder is cleaned at the end as at every end; in the other
        // states it is kept, so the test can see that nothing in it changed.
        m_config.m_bAutoDelete = m_state == "idle" ? 1 : 0;
        m_config.m_bResendUnsent = 1;
    }

    int RunMainWindow(CMainDlg& dlg) override {
        QTimer::singleShot(0, &dlg, [this, &dlg]() { EnterState(dlg); });
        return dlg.DoModal();
    }

  private:
    void EnterState(CMainDlg& dlg) {
        const fs::path tone = m_home / "tone.wav";
        if (m_state == "idle") {
            Ready();
        } else if (m_state == "playing" || m_state == "paused" || m_state == "stopped") {
            WriteToneWave(tone);
            if (!dlg.Services().Player().OpenFile(tone, 0) || !dlg.Services().Player().Play(0)) return;
            When([&dlg]() { return dlg.Services().Player().GetPosition() > 100; },
                 [this, &dlg]() {
                     if (m_state == "paused") dlg.Services().Player().Pause();
                     if (m_state == "stopped") dlg.Services().Player().Stop();
                     Ready();
                 });
        } else if (m_state == "recording") {
            if (!dlg.Services().Recorder().OpenRecording() || !dlg.Services().Recorder().Start()) return;
            When([&dlg]() { return dlg.Services().Recorder().m_pWave && dlg.Services().Recorder().m_pWave->m_dwTotalBytes.load() > 0; },
                 Ready);
        } else if (m_state == "transfer") {
            When([&dlg]() { return dlg.Services().Transfers().IsRunning() != 0; }, Ready);
            dlg.Services().Transfers().DownloadText("stalled", m_stalled);
        } else if (m_state == "box") {
            When([]() { return MessageBoxDepth() > 0; }, Ready);
            if (MessageBox(Utf8ToCp949("계속할까요?"), MB_YESNO) == IDYES)
                std::ofstream(m_home / "answered-yes") << "yes";
        }
    }

    std::string m_state;
    fs::path m_home;
    std::string m_server;
    std::string m_stalled;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtMessageBoxHandler();
    if (argc < 4) {
        std::fprintf(stderr, "usage: zelstudy_end_child STATE HOME STUDY_SERVER [STALLED_URL]\n");
        return 2;
    }
    const fs::path home = argv[2];
    SetProgramFolder(home / "program");
    const std::string session = "semester=ESL5;volumn=Vol04;date=20080619;id=endtest;editable=1;lect=VS";
    CEndChildApp zelstudy({session}, argv[1], home, argv[3], argc > 4 ? argv[4] : "");
    InstallEndSignals([&zelstudy](int) { zelstudy.EndAtOnce(); });
    return zelstudy.Run();
}
