#include "app/zelstudy_app.h"

#include "app/main_dlg.h"
#include "settings/config.h"
#include "settings/work_folder.h"
#include "audio/mp3_encoder.h"
#include "net/study_api.h"
#include "text/cp949.h"
#include "text/message_box.h"

#include <cerrno>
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
    return ran ? 0 : 1;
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
    const CNetResult session = LoadStudyInfo(m_args, dlg.Services().StudyInfo(), m_config);
    if (!session) {
        if (session.m_failure) MessageBox(StudyMessage(*session.m_failure), MB_OK);
        return false;
    }
    if (!dlg.InitDialog()) return false;
    RunMainWindow(dlg);
    return true;
}

int CZelStudyApp::ExitInstance() {
    if (m_bStarted) CleanTempFolder(m_config.m_bNetwork, m_config.m_bAutoDelete);
    m_bStarted = false;
    UnlockWorkFolder();
    return 0;
}
