// CZeServices: what the main window offers every module sheet and page. A sheet gets it
// at construction and its pages reach it through their sheet (CZePage::Services()):
// the session record, the shared players and recorder, the mixer, the right/wrong marks, the settings, text-to-speech,
// the transfer runner and the window's own services (page switch, dictionary, answer
// sounds, pauses, speakers level). The program's main window implements it; tests give
// pages a small stand-in (tests/modules/test_main_window.h).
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
    CZeServices();
    virtual ~CZeServices();
    CZeServices(const CZeServices&) = delete;
    CZeServices& operator=(const CZeServices&) = delete;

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
    // The text-to-speech client of the application (speak through Transfers().Speak).
    virtual CTTSLib& GetTts() = 0;
    // The settings of the run (after the session argument's overrides).
    virtual CConfig& Config() = 0;

    // The one transfer runner: every download, upload, report and speech request.
    CZeTransferRunner& Transfers() { return m_transfers; }

    // The StudyServer setting (host[:port]) every study-server address is built on.
    const std::string& StudyServer();
    // The WebHost setting of the study-site pages.
    const std::string& WebHost();
    // Network on (the setting after the argument's override).
    bool NetworkOn();
    // Uploads and reports go out: Network on and a session that may store results.
    bool MayReport();
    // The session query of module that every study-server request carries, with or without id.
    std::string BuildStudyQuery(int withId, int module) const;

    CZeMCIPlayer m_player;
    CZeMCIPlayer m_player2;
    CZeRecorder m_recorder;
    CZeMixer m_mixer;
    CStudyInfo m_studyInfo;
    CKsBitmap m_bmpCheck; // bitmap 194
    CKsBitmap m_bmpRight; // bitmap 197, the O mark
    CKsBitmap m_bmpWrong; // bitmap 196, the X mark
    int m_nCheckWidth = 0;
    int m_nCheckHeight = 0;

    // Loads the three marks; false when one is missing.
    bool LoadMarks();

  protected:
    CZeTransferRunner m_transfers;
};
