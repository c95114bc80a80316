// The recording page of the LS module: per topic the learner records the passage sentence
// by sentence after hearing each native sentence; once every sentence has a take the
// topic is completed: the takes are joined into one MP3 that is stored as the topic's
// recording, uploaded, and the unit's completion checked. A completed topic only plays.
#pragma once
#include "ui/rec_page.h"

#include <QRect>

class CLsSheet;
class CLsTopic;
class CZeLsFile;
class CZeLsUFile;
struct LsRecButtons;

class CLsRecPage : public CRecPage {
    Q_OBJECT
  public:
    enum : int { IDC_TOPIC1 = 1038, IDC_TOPIC5 = 1042, IDC_SHOW_TEXT = 1036 };

    CLsRecPage();
    ~CLsRecPage() override;

    int GetTemplateId() override { return 139; }
    void InitPage() override;
    void ActivatePage(int flag) override;
    void DrawPage(QPainter& dc) override;
    void OnCommand(int id) override;
    void OnTimer(unsigned id) override;

    void SelectItem(int index, int force) override;
    void UpdateButtons() override;
    int CompleteRecording() override;

    void SelectTopic(int k, int forced);
    void PlayNative();

    int TopicCount() const;
    int SentenceCount() const;
    // The states UpdateButtons gives the buttons now.
    LsRecButtons ButtonStates() const;
    using CRecPage::Button;

    static QRect CounterRect() { return QRect(QPoint(105, 690), QPoint(191, 708)); }
    static QRect TimeRect() { return QRect(QPoint(657, 13), QPoint(838, 51)); }
    static QRect SentenceRect() { return QRect(QPoint(15, 35), QPoint(847, 654)); }
    // Where a completed topic lists its sentences: the sentence area below the time box.
    static QRect CompletedListRect() { return QRect(QPoint(15, 62), QPoint(847, 654)); }

    int m_nTopic = -1;
    CLsTopic* m_pTopic = nullptr;
    int m_bShowText = 0;
    int m_bPaused = 0;
    CZeLsFile* m_pFile = nullptr;
    CZeLsUFile* m_pUFile = nullptr;

  protected:
    bool OnInitDialog() override;
    void ReadItem() override { PlayNative(); }
    bool StoreJoinedRecording(const std::filesystem::path& path, long long size) override;
    QRect GetTimeRect() const override { return TimeRect(); }
    bool GetModelVoice(CModelVoice* out) override;

  private:
    CLsSheet* Sheet() const;
    void OnComplete();
    void OnPlay();
    void OnPause();
    void OnStop();
    void StopPlayers();
};
