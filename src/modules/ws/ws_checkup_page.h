// The comprehension check-up: the check-up text, then the reading passage, with every
// marked word a blank. The learner fills each blank in a small answer box that opens over
// it, may listen to the lesson's audio, and confirms once; the answers are scored, the
// right answers shown over the wrong ones, and the score and answers stored and reported.
// After the check the page is read-only for good.
#pragma once
#include "layout/word_layout.h"
#include "modules/ws/ws_page.h"

#include <QRect>

#include <string>
#include <vector>

class CZeEdit;

class CWsCheckupPage : public CWsPage {
    Q_OBJECT
  public:
    enum { IDC_PLAY = 1011, IDC_CONFIRM = 1056, IDC_ANSWER = 0xFFFF };
    static const QRect kTextArea;
    static const QRect kBlankCountBox, kRightCountBox, kWrongCountBox;

    int GetTemplateId() override { return 229; }
    void InitPage() override;
    void ActivatePage(int flag) override;
    int QueryStop(int module, int page) override;
    void DrawPage(QPainter& dc) override;
    void OnCommand(int id) override;
    qintptr OnMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    void SelectBlank(int index, int force);
    void UpdateControls();
    void Confirm();
    void Play();
    void OnLButtonDown(const QPoint& pt);
    // The learner's answers in blank order.
    std::vector<std::string> Answers() const;

    CZeSentence m_sentence;
    CZeBlankMgr m_blanks;
    int m_nBlankCount = 0;
    int m_nScore = -1;
    int m_nCurBlank = -1;
    CZeEdit* m_pAnswerBox = nullptr;

  protected:
    bool OnInitDialog() override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QFont TextFont() const;
    QFont AnswerFont() const;
};
