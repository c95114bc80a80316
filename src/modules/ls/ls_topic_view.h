// CLSTopicViewDlg: the passage window of the LS test page ("지문보기"). It shows the
// whole text of the topic as plain text, without the blank marks, filled in half a second
// after it opens. Escape and its close box ask the owner to destroy it.
#pragma once
#include "ui/modeless_dialog.h"

#include <QRect>
#include <QTimer>

#include <string>

class CLsTopic;
class QPlainTextEdit;

class CLSTopicViewDlg : public CModelessDlg {
    Q_OBJECT
  public:
    enum : int { IDD = 225, IDC_TEXT = 1054 };
    enum { kWidth = 500, kHeight = 400, kMargin = 10, kFillDelayMs = 500 };

    // lowerRows: where in the owner the window may lie when the screen has no room
    // beside the main window (owner coordinates; empty: the owner's lower half).
    CLSTopicViewDlg(const CLsTopic* topic, QWidget* owner, const QRect& lowerRows = QRect());

    // The passage: every sentence without "<B>" and "</B>", joined by LsJoinSentences.
    static std::string PassageText(const CLsTopic* topic);

    QPlainTextEdit* TextBox() const { return m_pText; }
    const std::string& Text() const { return m_strText; }

  protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void PlaceTextBox();
    void FillText();

    void PlaceWindow();

    const CLsTopic* m_pTopic;
    QRect m_lowerRows;
    std::string m_strText;
    QPlainTextEdit* m_pText = nullptr;
    QTimer m_fill;
};
