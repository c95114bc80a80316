// CZeWindowServices: the services of the program's main window, as an object the window
// keeps as a member (it does not derive from the interface). It owns what the window
// shares with every page (the session record, the players and recorder, the mixer, the
// marks, the transfer runner), uses the application's settings and text-to-speech, and
// hands the page switch and the dictionary to the window through two callbacks.
#pragma once
#include "ui/services.h"

#include <functional>
#include <string>

class CZeWindowServices final : public CZeServices {
  public:
    // tts and config: the application's text-to-speech object and settings (both outlive
    // the services).
    CZeWindowServices(CTTSLib& tts, CConfig& config) : m_tts(tts), m_config(config) {}

    CZeMCIPlayer& Player() override { return m_player; }
    CZeMCIPlayer& Player2() override { return m_player2; }
    CZeRecorder& Recorder() override { return m_recorder; }
    CZeMixer& Mixer() override { return m_mixer; }
    CKsBitmap& BmpCheck() override { return m_bmpCheck; }
    CKsBitmap& BmpRight() override { return m_bmpRight; }
    CKsBitmap& BmpWrong() override { return m_bmpWrong; }
    CStudyInfo& StudyInfo() override { return m_studyInfo; }
    CConfig& Config() override { return m_config; }
    CTTSLib& GetTts() override { return m_tts; }
    CZeTransferRunner& Transfers() override { return m_transfers; }

    // A pause is the transfer runner's (input blocked, painting and timers going on).
    void PumpWait(int ms) override;
    void PlayAnswerSound(int right) override;
    void ShowDictionary(const std::string& word) override;
    void ShowPage(int page, int forced) override;
    // Through a mixer made for the call, as the level may change outside the program.
    int GetLineLevel() override;
    void SetLineLevel(int value) override;

    // Loads the three marks; false when one is missing.
    bool LoadMarks();
    // Closes the players and the recorder (before the window's pages go).
    void CloseAudio();

    // The window's page switch and dictionary (nothing happens while they are unset).
    std::function<void(int page, int forced)> m_onShowPage;
    std::function<void(const std::string& word)> m_onShowDictionary;

  private:
    CTTSLib& m_tts;
    CConfig& m_config;
    CZeMCIPlayer m_player;
    CZeMCIPlayer m_player2;
    CZeRecorder m_recorder;
    CZeMixer m_mixer;
    CStudyInfo m_studyInfo;
    CKsBitmap m_bmpCheck;
    CKsBitmap m_bmpRight;
    CKsBitmap m_bmpWrong;
    CZeTransferRunner m_transfers;
};
