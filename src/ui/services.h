// CZeServices: what the main window offers every module sheet and page, as an interface
// without data. A sheet gets it at construction and its pages reach it through their
// sheet (CZePage::Services()): the session record, the shared players and recorder, the
// mixer, the right/wrong marks, the settings, text-to-speech, the transfer runner and the
// window's own services (page switch, dictionary, answer sounds, pauses, speakers level).
// The program's main window offers it through a member object (CZeWindowServices,
// ui/window_services.h); tests give pages a small stand-in
// (tests/modules/test_main_window.h). A module's own lesson record and result holder are
// its sheet's, not the window's.
#pragma once

#include "audio/media_player.h"
#include "audio/mixer.h"
#include "audio/mp3_recorder.h"
#include "audio/tts_lib.h"
#include "settings/study_info.h"
#include "ui/bitmap.h"
#include "ui/transfer_runner.h"

#include <string>

class CConfig;

class CZeServices {
  public:
    CZeServices() = default;
    virtual ~CZeServices() = default;
    CZeServices(const CZeServices&) = delete;
    CZeServices& operator=(const CZeServices&) = delete;

    // The two shared players, the shared microphone recorder and the mixer.
    virtual CZeMCIPlayer& Player() = 0;
    virtual CZeMCIPlayer& Player2() = 0;
    virtual CZeRecorder& Recorder() = 0;
    virtual CZeMixer& Mixer() = 0;
    // The marks the pages draw: bitmap 194 (a check), 197 (the O mark), 196 (the X mark).
    virtual CKsBitmap& BmpCheck() = 0;
    virtual CKsBitmap& BmpRight() = 0;
    virtual CKsBitmap& BmpWrong() = 0;
    // The session record of the run.
    virtual CStudyInfo& StudyInfo() = 0;
    // The settings of the run (after the session argument's overrides).
    virtual CConfig& Config() = 0;
    // The text-to-speech client of the application (speak through Transfers().Speak).
    virtual CTTSLib& GetTts() = 0;
    // The one transfer runner: every download, upload, report and speech request.
    virtual CZeTransferRunner& Transfers() = 0;

    // Pauses ms milliseconds with the window's input blocked while painting goes on.
    virtual void PumpWait(int ms) = 0;
    // Plays the right (nonzero) or wrong sound, asynchronously.
    virtual void PlayAnswerSound(int right) = 0;
    // Shows the dictionary dialog on word (CP949; empty for none).
    virtual void ShowDictionary(const std::string& word) = 0;
    // Moves to page p of the current module; forced skips the page's QueryStop.
    virtual void ShowPage(int page, int forced) = 0;
    // The speakers level 0..100 (0 when there is no mixer) and setting it.
    virtual int GetLineLevel() = 0;
    virtual void SetLineLevel(int value) = 0;
};

// The StudyServer setting (host[:port]) every study-server address is built on.
const std::string& StudyServer(CZeServices& services);
// The WebHost setting of the study-site pages.
const std::string& WebHost(CZeServices& services);
// Network on (the setting after the argument's override).
bool NetworkOn(CZeServices& services);
// Uploads and reports go out: Network on and a session that may store results.
bool MayReport(CZeServices& services);
// The session query of module that every study-server request carries, with or without id.
std::string BuildStudyQuery(CZeServices& services, int withId, int module);
