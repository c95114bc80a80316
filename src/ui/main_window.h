// What every module sheet and page reaches through the main window: the session record,
// the lesson records and result holders of each module, the shared players and recorder,
// the mixer, the right/wrong marks, and the main window's services. The main window of
// the program derives from it; tests give pages a small stand-in.
#pragma once

#include "settings/study_info.h"
#include "audio/media_player.h"
#include "audio/mixer.h"
#include "audio/mp3_recorder.h"
#include "audio/tts_lib.h"
#include "data/ls_records.h"
#include "data/ss_records.h"
#include "data/vs_records.h"
#include "data/ws_records.h"
#include "ui/bitmap.h"

#include <string>

class CZeSheet;

class CZeMainWindow {
public:
    CZeMainWindow();
    virtual ~CZeMainWindow();
    CZeMainWindow(const CZeMainWindow&) = delete;
    CZeMainWindow& operator=(const CZeMainWindow&) = delete;

    // The main window of the run (set by the constructor, cleared by the destructor).
    static CZeMainWindow* Get();

    // Pauses ms milliseconds with the window's input disabled while painting goes on.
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
    // The text-to-speech client of the application.
    virtual CTTSLib& GetTts() = 0;
    // The session query of module that every study-server request carries, with or without id.
    std::string BuildStudyQuery(int withId, int module) const;

    CZeMCIPlayer m_player;
    CZeMCIPlayer m_player2;
    CZeRecorder m_recorder;
    CZeMixer m_mixer;
    CStudyInfo m_studyInfo;
    CZeVsFile m_vsFile;
    CZeVsUFile m_vsUFile;
    CZeLsFile m_lsFile;
    CZeLsUFile m_lsUFile;
    CZeSsFile m_ssFile;
    CZeSsUFile m_ssUFile;
    CZeWsFile m_wsFile;
    CZeWsUFile m_wsUFile;
    CKsBitmap m_bmpCheck;  // bitmap 194
    CKsBitmap m_bmpRight;  // bitmap 197, the O mark
    CKsBitmap m_bmpWrong;  // bitmap 196, the X mark
    int m_nCheckWidth = 0;
    int m_nCheckHeight = 0;

    // Loads the three marks; false when one is missing.
    bool LoadMarks();
};
