// The Revision page. By stage and role: a reviewer at stage 1 marks the draft (the marking
// dialog, stage 2); the learner at stage 2 corrects every marked stretch (stage 3); a
// reviewer at stage 3 gives feedback and a score (stage 4); from stage 3 on everyone sees
// the corrected text, the feedback and read-only views of the marks.
#pragma once
#include "modules/ws/ws_page.h"
#include "modules/ws/ws_segment_rules.h"
#include "data/ws_records.h"
#include "ui/modeless_dialog.h"

#include <QRect>

#include <string>

class CZeRichEdit;
class QScrollBar;

class CWsRevisionPage : public CWsPage {
    Q_OBJECT
  public:
    enum {
        IDC_FIRST_DRAFT = 1057,
        IDC_SELF_REVISION = 1058,
        IDC_TEACHER_REVISION = 1046,
        IDC_FEEDBACK = 1060,
        IDC_OK = 1012,
        IDC_CONFIRM = 1056,
    };
    static const QRect kTextArea;
    static const QRect kCorrectionRect;

    int GetTemplateId() override { return 231; }
    void InitPage() override;
    void ActivatePage(int flag) override;
    int QueryStop(int module, int page) override;
    void DrawPage(QPainter& dc) override;
    void OnCommand(int id) override;
    qintptr OnMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    void LoadRevision();
    void LayoutRevision();
    void SelectCheck(int segment, int force);
    void UpdateControls();
    void Confirm();
    void TeacherRevision();
    void Feedback();
    void OnLButtonDown(const QPoint& pt);
    void OnRButtonDown(const QPoint& pt);
    // The text-area point as a point of the laid-out text (the scroll added).
    QPoint ToText(const QPoint& pt) const;

    std::string m_strDraft;
    CWsRevision m_working;
    CWsRevision m_sources;
    CWsSentenceArray m_segments;
    int m_nCurSegment = -1;
    int m_nTextHeight = 0; // height the laid-out text needs
    CZeRichEdit* m_pCorrection = nullptr;
    QScrollBar* m_pScroll = nullptr;
    CModelessHolder m_draftView, m_selfView, m_teacherView, m_commentView;

  protected:
    bool OnInitDialog() override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    QFont TextFont() const;
    // The stage the working copy was loaded at; -1 when the record was (re)loaded since.
    int m_nLoadedStage = -1;
};
