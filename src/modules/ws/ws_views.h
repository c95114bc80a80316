// The WS module's floating text views: the 1st Draft / Reading Passage viewer, the
// self-revision and teacher-revision views of a marked draft, and the S-check comment
// viewer. Each is a resizable modeless dialog holding one read-only rich edit that fills
// its client area less a margin; closing one asks its owner (WM_MODELESS_CLOSED).
#pragma once
#include <QRect>
#include "modules/ws/ws_segment_rules.h"
#include "ui/modeless_dialog.h"

#include <string>

class CZeRichEdit;
class CZeWsUFile;

// Sets the rich edit's text to the segments' texts and colours each marked stretch:
// G-checks RGB(255, 255, 0), S-checks RGB(255, 0, 0); no selection, scrolled to the top.
void ShowSegments(CZeRichEdit& edit, const CWsSentenceArray& segments);

class CWsTextViewDlg : public CModelessDlg {
    Q_OBJECT
  public:
    // caption CP949; the rich edit in "굴림" at points (bold or not), white on black.
    CWsTextViewDlg(int templateId, QWidget* parent, int margin, int points, bool bold);
    CZeRichEdit* Edit() const { return m_pEdit; }
    // The text shown (CP949), with the caret at the start.
    void SetText(const std::string& text);

  protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
    // The caption and what the view shows once its edit exists.
    virtual std::string Caption() const = 0;
    virtual void Fill();
    // Where the view opens: beside the main window when the screen has room, so it
    // covers none of the page's text (WsViewerBeside).
    virtual void PlaceWindow();

    std::string m_strText;
    CZeRichEdit* m_pEdit = nullptr;
    int m_nMargin;
    int m_nPoints;
    bool m_bBold;
};

// Template 234: a text with the caption "1st Draft" (mode nonzero) or "Reading Passage".
class CWsFirstDraftDlg : public CWsTextViewDlg {
    Q_OBJECT
  public:
    enum { kTemplate = 234 };
    explicit CWsFirstDraftDlg(QWidget* parent = nullptr) : CWsTextViewDlg(kTemplate, parent, 5, 12, true) {}
    int m_nMode = 1;

  protected:
    std::string Caption() const override;
};

// Templates 239 "Self Revision" (the learner's own words, marked) and 235 "Teacher
// Revision" (the teacher's answers in place, marked), over the teacher's checks.
class CWsRevisionViewDlg : public CWsTextViewDlg {
    Q_OBJECT
  public:
    enum { kSelfTemplate = 239, kTeacherTemplate = 235 };
    CWsRevisionViewDlg(bool teacher, const CZeWsUFile& file, QWidget* parent = nullptr);
    const CWsSentenceArray& Segments() const { return m_segments; }

  protected:
    std::string Caption() const override;
    void Fill() override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    bool m_bTeacher;
    CWsSentenceArray m_segments;
};
using CWsSRevisionDlg = CWsRevisionViewDlg;
using CWsTRevisionDlg = CWsRevisionViewDlg;

// Template 241 "S-Check Comment": one comment, no margin, "굴림" 14 pt normal.
class CWsSCheckCommentDlg : public CWsTextViewDlg {
    Q_OBJECT
  public:
    enum { kTemplate = 241 };
    explicit CWsSCheckCommentDlg(QWidget* parent = nullptr)
        : CWsTextViewDlg(kTemplate, parent, 0, 14, false) {}
    // The marked stretch the comment is about (screen coordinates): the view opens next
    // to it, sized to its text.
    void SetServed(const QRect& stretch) { m_served = stretch; }
    // The comment shown; an open view takes the size of the new text.
    void ShowComment(const std::string& text);

  protected:
    std::string Caption() const override;
    void PlaceWindow() override;

  private:
    QRect m_served;
};
