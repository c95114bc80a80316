// The 1st Draft page: the writing task at the top, the draft box below it, the reading
// passage in a viewer beside it. Confirm stores the trimmed draft, moves the assignment to
// stage 1 and uploads result file 2; the page is read-only from then on.
#pragma once
#include "modules/ws/ws_page.h"
#include "ui/modeless_dialog.h"

#include <QRect>

class CZeRichEdit;

class CWs1StDraftPage : public CWsPage {
    Q_OBJECT
  public:
    enum { IDC_PASSAGE = 1057, IDC_CONFIRM = 1056 };
    static const QRect kTaskRect;
    static const QRect kDraftRect;

    int GetTemplateId() override { return 230; }
    void InitPage() override;
    void ActivatePage(int flag) override;
    int QueryStop(int module, int page) override;
    void DrawPage(QPainter& dc) override;
    void OnCommand(int id) override;
    qintptr OnMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    void Confirm();
    void TogglePassage();
    void UpdateControls();

    CZeRichEdit* m_pDraft = nullptr;
    CModelessHolder m_passage;
    int m_bReadOnly = 0;

  protected:
    bool OnInitDialog() override;
};
