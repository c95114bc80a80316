// CZelStudyApp: the start-up sequence of the study player, the single-run lock of the
// working folder and the clean-up at exit.
#pragma once
#include "audio/tts_lib.h"

#include <string>
#include <vector>

class CConfig;
class CMainDlg;

class CZelStudyApp {
public:
    // args: the arguments after the program name (Qt's own already taken out), in the
    // locale's charset.
    explicit CZelStudyApp(std::vector<std::string> args);
    virtual ~CZelStudyApp();
    CZelStudyApp(const CZelStudyApp&) = delete;
    CZelStudyApp& operator=(const CZelStudyApp&) = delete;

    // The whole run: InitInstance, then ExitInstance. The process's exit code.
    int Run();

    // The start-up sequence, the main window's run included. True when the main window
    // ran (and was closed); false when start-up ended on one of its failure paths.
    bool InitInstance();
    // The clean-up at exit: the working folder (with the flags in force after the
    // argument), then the lock.
    int ExitInstance();

    // Ends the run now, as closing the window does but without waiting or asking (the
    // desktop's SIGTERM at logout, Ctrl+C): transfers and speech requests fail at once,
    // open message boxes and dialogs close as their Cancel or No and later ones are not
    // shown, the players stop, a take being recorded is dropped, and the window's run
    // ends; ExitInstance then cleans up as at every end. Run's exit code is 0.
    void EndAtOnce();
    bool IsEnding() const { return m_bEnding; }

    // Takes the working folder's lock; false when another copy holds it.
    bool LockWorkFolder();
    void UnlockWorkFolder();

    CConfig& m_config;
    CTTSLib m_tts;
    std::string m_strProgramDir;
    std::string m_strTempDir;

protected:
    // Whether the MP3 encoder can be set up as the recorder will use it.
    virtual bool CheckEncoder();
    // Runs the initialised main window until it is closed (tests drive it instead).
    virtual int RunMainWindow(CMainDlg& dlg);
    // Loads the settings (tests point them elsewhere first).
    virtual void LoadSettings();

private:
    std::vector<std::string> m_args;
    int m_nLockFd = -1;
    CMainDlg* m_pMainDlg = nullptr;  // while InitInstance has the window
    bool m_bEnding = false;
    bool m_bStarted = false;  // past the working folder: ExitInstance cleans it
};

// The one settings object of the process; the main window hands it to the sheets.
CConfig& AppConfig();

// Messages of the start-up (CP949).
std::string WorkFolderFailedMessage(const std::string& folder);
const std::string& CodecMissingMessage();
const std::string& AlreadyRunningMessage();
