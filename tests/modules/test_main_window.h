// A stand-in for the program's main window in page tests: it implements the window's
// services (CZeServices) over records, players, recorder, settings and a transfer runner
// of its own and records what pages ask of it. Sheets are built on it: CVsSheet sheet(window).
#pragma once
#include "settings/config.h"
#include "ui/services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

// Runs the event loop until ready holds or limitMs pass (queued results arrive meanwhile).
inline bool PumpUntil(const std::function<bool()>& ready, int limitMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (!ready() && t.elapsed() < limitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return ready();
}

class CTestMainWindow : public CZeServices {
  public:
    CTestMainWindow() {
        m_widget.resize(1024, 768);
        m_bmpCheck.LoadBitmap(194);
        m_bmpRight.LoadBitmap(197);
        m_bmpWrong.LoadBitmap(196);
        m_transfers.Attach(&m_widget, [this]() { ++m_noteChanges; });
    }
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

    void PumpWait(int ms) override { m_waits.push_back(ms); }
    void PlayAnswerSound(int right) override { m_answerSounds.push_back(right); }
    void ShowDictionary(const std::string& word) override { m_dictionaryWords.push_back(word); }
    void ShowPage(int page, int forced) override { m_shownPages.push_back(page); }
    int GetLineLevel() override { return m_level; }
    void SetLineLevel(int value) override {
        m_level = value;
        m_levelsSet.push_back(value);
    }

    // The addresses and flags the pages read through the services, for the tests' own
    // requests.
    const std::string& StudyServer() { return ::StudyServer(*this); }
    const std::string& WebHost() { return ::WebHost(*this); }
    bool MayReport() { return ::MayReport(*this); }

    // The parent of the pages under test (the work area of the real window).
    QWidget m_widget;
    CZeMCIPlayer m_player;
    CZeMCIPlayer m_player2;
    CZeRecorder m_recorder;
    CZeMixer m_mixer;
    CStudyInfo m_studyInfo;
    CKsBitmap m_bmpCheck, m_bmpRight, m_bmpWrong;
    CTTSLib m_tts;
    CConfig m_config;
    CZeTransferRunner m_transfers;
    int m_level = 50;
    int m_noteChanges = 0;
    std::vector<int> m_waits, m_answerSounds, m_shownPages, m_levelsSet;
    std::vector<std::string> m_dictionaryWords;
};
