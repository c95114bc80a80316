#include "app/zelstudy_app.h"

#include "app/main_dlg.h"
#include "resources/skin_bitmaps.h"
#include "settings/config.h"
#include "settings/work_folder.h"
#include "audio/mp3_encoder.h"
#include "audio/tts_client.h"
#include "net/http_client.h"
#include "ui/dialog.h"
#include "net/study_api.h"
#include "text/cp949.h"
#include "text/message_box.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CConfig& AppConfig() {
    static CConfig config;
    return config;
}

std::string WorkFolderFailedMessage(const std::string& folder) {
    return Utf8ToCp949("작업 폴더를 만들 수 없습니다.\n") + folder;
}

const std::string& CodecMissingMessage() {
    static const std::string text = Utf8ToCp949("코덱파일을 찾을 수 없습니다.");
    return text;
}

const std::string& AlreadyRunningMessage() {
    static const std::string text = Utf8ToCp949("이미 학습 프로그램이 실행 중입니다.");
    return text;
}

CZelStudyApp::CZelStudyApp(std::vector<std::string> args) : m_config(AppConfig()), m_args(std::move(args)) {}

CZelStudyApp::~CZelStudyApp() { UnlockWorkFolder(); }

int CZelStudyApp::Run() {
    bool ran = false;
    try {
        ran = InitInstance();
    } catch (...) {
        ran = false;
    }
    ExitInstance();
    FinishSkinPrefetch();
    return ran || m_bEnding ? 0 : 1;
}

void CZelStudyApp::LoadSettings() { m_config.Load(); }

bool CZelStudyApp::CheckEncoder() {
    // The recorder's set-up: 32 kbit/s from 44100 Hz stereo.
    CMP3Encoder encoder;
    const bool ok = encoder.Init(32, 44100, 0) != 0;
    encoder.CloseStream();
    return ok;
}

int CZelStudyApp::RunMainWindow(CMainDlg& dlg) { return dlg.DoModal(); }

bool CZelStudyApp::LockWorkFolder() {
    if (m_nLockFd >= 0) return true;
    const int fd = ::open(GetWorkFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;  // a folder that cannot be opened cannot be shared either
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_nLockFd = fd;
    return true;
}

void CZelStudyApp::UnlockWorkFolder() {
    if (m_nLockFd < 0) return;
    ::flock(m_nLockFd, LOCK_UN);
    ::close(m_nLockFd);
    m_nLockFd = -1;
}

bool CZelStudyApp::InitInstance() {
    CMainDlg::PrefetchArtwork();
    // The working folder beside the program (or the user's cache folder).
    std::string failed;
    if (!InitWorkFolder(&failed)) {
        MessageBox(WorkFolderFailedMessage(failed), MB_OK);
        return false;
    }
    m_strProgramDir = GetProgramFolder().string();
    m_strTempDir = GetWorkFolder().string();

    LoadSettings();
    ApplyHttpTimeouts(m_config);

    if (!CheckEncoder()) {
        MessageBox(CodecMissingMessage(), MB_OK);
        return false;
    }

    if (!m_tts.CreateHidden()) return false;
    m_tts.SetServer(m_config.m_strTtsServer.c_str(), 7000);
    if (m_config.m_nTtsTimeout > 0) m_tts.SetTimeouts(m_config.m_nTtsTimeout * 1000, m_config.m_nTtsTimeout * 1000);

    // One copy per working folder: a second one would clean away the first one's files.
    if (!LockWorkFolder()) {
        MessageBox(AlreadyRunningMessage(), MB_OK);
        return false;
    }
    m_bStarted = true;
    CleanTempFolder(m_config.m_bNetwork, m_config.m_bAutoDelete);

    CMainDlg dlg(m_tts, m_config);
    struct Forget {
        CMainDlg*& p;
        ~Forget() { p = nullptr; }
    } forget{m_pMainDlg};
    m_pMainDlg = &dlg;
    const CNetResult session = LoadStudyInfo(m_args, dlg.Services().StudyInfo(), m_config);
    if (!session) {
        if (session.m_failure) MessageBox(StudyMessage(*session.m_failure), MB_OK);
        return false;
    }
    if (m_bEnding || !dlg.InitDialog()) return false;
    if (!m_bEnding) RunMainWindow(dlg);
    return true;
}

int CZelStudyApp::ExitInstance() {
    if (m_bStarted) CleanTempFolder(m_config.m_bNetwork, m_config.m_bAutoDelete);
    m_bStarted = false;
    UnlockWorkFolder();
    return 0;
}

void CZelStudyApp::EndAtOnce() {
    if (m_bEnding) return;
    m_bEnding = true;
    // Nothing waits on the network any more: the transfer running now fails within a
    // poll, the page's failure path runs without its box, and no later one starts.
    AbortTransfers();
    TTSAbortRequests();
    // No question is asked from here on: a Yes/No box answers No, a dialog is cancelled.
    SetMessageBoxHandler([](const std::string&, unsigned type) { return (type & MB_YESNO) ? IDNO : IDOK; });
    SetModalDialogHook([](QDialog&) { return int(QDialog::Rejected); });
    // The boxes and dialogs open now close as their Cancel or No (a box's Yes is never
    // its result), innermost first, each when its own loop resumes.
    std::vector<QPointer<QDialog>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) open.emplace_back(d);
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (*it) (*it)->reject();
    if (!m_pMainDlg) return;
    CMainDlg& dlg = *m_pMainDlg;
    CZeServices& services = dlg.Services();
    services.Player().Close();
    services.Player2().Close();
    // A take being recorded is not the learner's work yet (it is kept only once the page
    // has read it back): it is dropped, never left half-written.
    CZeRecorder& recorder = services.Recorder();
    if (recorder.m_pWave) {
        recorder.Close();
        std::error_code ec;
        std::filesystem::remove(recorder.RecordingPath(), ec);
    }
    dlg.EndDialog(IDOK);
}
