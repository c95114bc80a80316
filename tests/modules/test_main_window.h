// A stand-in for the program's main window in page tests: it owns the records, players,
// recorder, settings and transfer runner through CZeServices and records what pages ask
// of it. Sheets are built on it: CVsSheet sheet(window).
#pragma once
#include "settings/config.h"
#include "ui/services.h"

#include <QWidget>

#include <string>
#include <vector>

class CTestMainWindow : public CZeServices {
  public:
    CTestMainWindow() {
        m_widget.resize(1024, 768);
        LoadMarks();
        m_transfers.Attach(&m_widget, [this]() { ++m_noteChanges; });
    }
    void PumpWait(int ms) override { m_waits.push_back(ms); }
    void PlayAnswerSound(int right) override { m_answerSounds.push_back(right); }
    void ShowDictionary(const std::string& word) override { m_dictionaryWords.push_back(word); }
    void ShowPage(int page, int forced) override { m_shownPages.push_back(page); }
    int GetLineLevel() override { return m_level; }
    void SetLineLevel(int value) override {
        m_level = value;
        m_levelsSet.push_back(value);
    }
    CTTSLib& GetTts() override { return m_tts; }
    CConfig& Config() override { return m_config; }

    // The parent of the pages under test (the work area of the real window).
    QWidget m_widget;
    CTTSLib m_tts;
    CConfig m_config;
    int m_level = 50;
    int m_noteChanges = 0;
    std::vector<int> m_waits, m_answerSounds, m_shownPages, m_levelsSet;
    std::vector<std::string> m_dictionaryWords;
};
