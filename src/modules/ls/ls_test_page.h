// The test page of the LS module: the current topic's multiple-choice questions one after
// another. The first answer to each question scores; the test finishes when the last
// question is answered right, and its first answers and score are stored and sent. The
// question can be heard through text-to-speech and the passage read in its own window.
#pragma once
#include "audio/speech_buffer.h"
#include "modules/ls/ls_rules.h"
#include "text/tick_count.h"
#include "ui/modeless_dialog.h"
#include "ui/page.h"

#include <QRect>

class CKsImgButton;
class CLSTopicViewDlg;
class CLsSheet;
class CLsTopic;
class CZeExam;
class CZeLsFile;
class CZeLsUFile;

class CLsTestPage : public CZePage, public CLsTestState {
    Q_OBJECT
  public:
    enum : int {
        IDC_TOPIC1 = 1038,
        IDC_TOPIC5 = 1042,
        IDC_AUTO = 1016,
        IDC_PREV = 1009,
        IDC_NEXT = 1013,
        IDC_PLAY = 1011,
        IDC_VIEW = 1010,
    };
    enum : unsigned { kTimerAdvance = 1 };
    enum { kAdvanceDelayMs = 1500, kRowHeight = 108 };

    CLsTestPage();
    ~CLsTestPage() override;

    int GetTemplateId() override { return 223; }
    void InitPage() override;
    void ActivatePage(int flag) override;
    int QueryStop(int module, int page) override;
    void DrawPage(QPainter& dc) override;

    void OnCommand(int id) override;
    void OnTimer(unsigned id) override;
    // A transfer held the timers: the automatic move comes as long after the right answer
    // as it would have without the transfer.
    void OnTimersHeld(TickMs spent) override;
    qintptr OnMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    void OnLButtonDown(const QPoint& pt);

    void SelectTopic(int k, int forced);
    void GoToQuestion(int i, int forced);
    void Answer(int c);
    void FinishTest();
    void SpeakQuestion();
    void UpdateControls();

    int TopicCount() const;
    // The questions asked of the current topic (at most 30).
    int QuestionCount() const;
    // The current question, or null.
    const CZeExam* CurrentExam() const;
    // The right choice of the current question (1..4), -1 without one.
    int RightChoice() const;
    CKsImgButton* Button(int id) const;
    // The open passage window, or null.
    CLSTopicViewDlg* TopicView() const;

    static QRect QuestionRect() { return QRect(QPoint(24, 47), QPoint(710, 165)); }
    static QRect RowRect(int r) { return QRect(24, 210 + kRowHeight * r, 840 - 24, kRowHeight); }
    static QRect NumberCell(int r) { return QRect(34, 210 + kRowHeight * r, 50, kRowHeight); }
    // Where a choice number is drawn, right-aligned: its cell short of the divider.
    static QRect NumberTextRect(int r) { return NumberCell(r).adjusted(0, 0, -kNumberGap, 0); }
    // Texts inside their panels; the number's right end before the divider; how far the
    // choice check's transparent edge may reach under the number.
    enum { kTextMargin = 8, kNumberGap = 6, kCheckOverlap = 2 };
    static QRect ChoiceTextRect(int r) {
        return QRect(QPoint(84, 210 + kRowHeight * r), QPoint(839, 210 + kRowHeight * (r + 1) - 1));
    }
    static QRect CountRect() { return QRect(QPoint(53, 692), QPoint(106, 708)); }
    static QRect RightRect() { return QRect(QPoint(126, 692), QPoint(178, 708)); }
    static QRect WrongRect() { return QRect(QPoint(224, 692), QPoint(269, 708)); }
    static QPoint MarkAt() { return QPoint(743, 35); }
    // The third and fourth choice rows: where the passage window may lie when the screen
    // has no room beside the main window.
    static QRect LowerChoiceRows() { return RowRect(2).united(RowRect(3)); }

    int m_nTopic = -1;
    CLsTopic* m_pTopic = nullptr;
    int m_nQuestion = -1;
    int m_bDone = 0;
    int m_bAutoNext = 1;
    TickMs m_dwAdvanceAt = 0;
    SpeechBuffer m_speech;
    int m_nTtsWord = -1;
    // Synthesis requests made (each one a request to the server).
    int m_nSynthesisCount = 0;

    CZeLsFile* m_pFile = nullptr;
    CZeLsUFile* m_pUFile = nullptr;

  protected:
    bool OnInitDialog() override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    CLsSheet* Sheet() const;
    void SetHighlight(int id, bool on);
    void Enable(int id, bool on);
    void OnViewButton();

    CModelessHolder m_topicView;
};
