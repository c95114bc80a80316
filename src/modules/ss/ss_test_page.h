// The test page of the SS module: up to four fill-in items per sentence. The items are
// laid out with their blanks as grey boxes, each item's word bank is shown above them as
// a hint, and the learner picks a blank and types its answer in the answer box. Confirm
// checks every blank of the sentence at once; the learner corrects and checks again until
// the sentence is right, then goes on. The last right sentence reports the test.
//
// The page works on the sheet's current sentence, the one the study page shows.
#pragma once
#include "layout/word_layout.h"
#include "modules/ss/ss_rules.h"
#include "ui/page.h"

#include <QPoint>
#include <QRect>

#include <array>
#include <random>
#include <string>

class CSsSheet;
class CSsSentence;
class CZeEdit;
class CZeSsFile;
class CZeSsUFile;
class QMouseEvent;

class CSsTestPage : public CZePage {
    Q_OBJECT
  public:
    enum : int { IDC_CONFIRM = 1056, IDC_NEXT = 1013, IDC_OK = 1012, IDC_ANSWER = 0xFFF1 };
    enum { kTemplateId = 227, kSkinId = 263, kMaxBankChoices = 2 };
    // Inside a word-bank cell, left and right of its text.
    enum { kBankMargin = 8 };

    static const QRect kAnswerRect;
    static const QRect kCounterRect;
    static const QRect kBlankNumberRect;
    static const QPoint kMarkAt;

    CSsTestPage();
    ~CSsTestPage() override;

    int GetTemplateId() override { return kTemplateId; }
    void InitPage() override;
    void ActivatePage(int flag) override;
    int QueryStop(int module, int page) override;
    void OnTabKey() override;
    void DrawPage(QPainter& dc) override;

    void OnCommand(int id) override;
    qintptr OnMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    // A left click at p (page coordinates).
    void OnLButtonDown(const QPoint& p);

    // Lays out the current sentence's items, their blanks and word banks; no blank
    // answered, the first selected.
    void BuildTest();
    // Makes item index's blank the one the answer box edits (-1: none), committing what
    // was typed for the previous one.
    void SelectBlank(int index, int force);
    // Takes the answer box's text as the selected blank's answer.
    void CommitAnswer();
    // Checks every blank of the sentence.
    void Confirm();
    void FinishTest();
    void UpdateControls();
    // After a message box: the answer box on the first blank still without an answer, or
    // on the current one.
    void FocusFirstEmptyBlank();

    CZeEdit* m_edAnswer = nullptr;
    CZeSsFile* m_pFile = nullptr;
    CZeSsUFile* m_pUFile = nullptr;
    const CSsSentence* m_pSentence = nullptr;
    int m_nItemCount = 0;
    std::array<std::string, kSsSlots> m_expected;
    std::array<std::string, kSsSlots> m_answers;
    std::array<CKsStringArray, kSsSlots> m_wordBank;
    CZeSentenceArray m_itemLayouts;
    std::array<SsBlankArea, kSsSlots> m_blanks; // per item: its runs and its first-line box
    int m_nCurBlank = -1;
    int m_nResult = 0;
    // Orders every word bank the page shows; seeded once, when the page is made.
    std::minstd_rand m_bankOrder;

  protected:
    bool OnInitDialog() override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    CSsSheet* Sheet() const;
    void EnableControl(int id, bool enable);
};
