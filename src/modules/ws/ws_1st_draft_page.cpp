/*
 * Lets the learner write a draft and hand it in once, with Study2 in the result record deciding
 * between editing and reading. InitPage binds the records, and ActivatePage then copies the stored
 * first draft part into the box. Typed text stays in the box until Confirm writes it to the
 * record, raises Study2 to 1 and uploads. The reading passage opens in a separate viewer whose
 * closing comes back through OnMessage.
 */
#include "modules/ws/ws_1st_draft_page.h"

#include "data/ws_records.h"
#include "modules/ws/ws_rules.h"
#include "modules/ws/ws_sheet.h"
#include "modules/ws/ws_views.h"
#include "resources/skin_bitmaps.h"
#include "text/message_box.h"
#include "ui/command_ids.h"
#include "ui/font.h"
#include "ui/qt_text.h"
#include "ui/rich_edit.h"
#include "ui/text_draw.h"

#include <QPainter>

const QRect CWs1StDraftPage::kTaskRect(QPoint(13, 10), QPoint(851, 84));
const QRect CWs1StDraftPage::kDraftRect(QPoint(13, 102), QPoint(851, 656));

bool CWs1StDraftPage::OnInitDialog() {
    if (!m_bmpSkin.Load(292)) return false;
    if (!AddButton(IDC_PASSAGE, 322, 130, 678) || !AddButton(IDC_CONFIRM, 289, 771, 678)) return false;
    m_pDraft = new CZeRichEdit(this);
    if (!m_pDraft->CreateRich(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL |
                                  WS_VSCROLL,
                              kDraftRect, this, 0xFFFF))
        return false;
    m_pDraft->SetBkColor(QColor(0, 0, 0));
    CZeFont font;
    font.SetFontEx(-PointsToPixels(9), false, kWsFaceGulim);
    m_pDraft->SetDefaultFont(font, QColor(255, 255, 255));
    UpdateControls();
    return true;
}

void CWs1StDraftPage::InitPage() {
    m_passage.Close();
    BindFiles();
}

// The box is reloaded from the record on each activation, and a Study2 above 0 locks it. With flag
// 0, or while the record or the box is missing, only the Confirm button is refreshed.
void CWs1StDraftPage::ActivatePage(int flag) {
    if (flag && m_pUFile && m_pDraft) {
        m_bReadOnly = m_pUFile->Study2 > 0 ? 1 : 0;
        m_pDraft->setReadOnly(m_bReadOnly != 0);
        m_pDraft->ReplaceAllText(m_pUFile->m_strDraftPart[0]);
        EnableButton(IDC_PASSAGE, m_pFile && !m_pFile->m_strReading.empty());
    }
    UpdateControls();
}

void CWs1StDraftPage::UpdateControls() {
    const bool reviewer = Sheet() && Sheet()->IsReviewer();
    EnableButton(IDC_CONFIRM, !m_bReadOnly && m_pUFile && !reviewer);
}

// Returns 1 when the page may be left and 0 when it may not. An unreachable target is refused
// first, so the learner is not asked about a move that cannot take place.
int CWs1StDraftPage::QueryStop(int module, int page) {
    CWsSheet* sheet = Sheet();
    if (module == 4 && sheet && (page == kWsRevisionPage || page == kWsRecPage) &&
        !sheet->PageReachable(page))
        return 0;
    if (m_pUFile && m_pUFile->Study2 <= 0)
        return MessageBox(Cp949("작성이 완료되지 않았습니다. 중지 하시겠습니까?"), MB_YESNO) == IDYES ? 1 : 0;
    return 1;
}

void CWs1StDraftPage::DrawPage(QPainter& dc) {
    CZePage::DrawPage(dc);
    if (!m_pFile) return;
    CZeFont font;
    font.SetFontEx(-PointsToPixels(9), false, kWsFaceGulim, QColor(255, 255, 255));
    font.DrawTextColoured(dc, m_pFile->m_strTask, kTaskRect, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
}

void CWs1StDraftPage::OnCommand(int id) {
    if (id == IDC_CONFIRM)
        Confirm();
    else if (id == IDC_PASSAGE)
        TogglePassage();
    else
        CWsPage::OnCommand(id);
}

void CWs1StDraftPage::Confirm() {
    CWsSheet* sheet = Sheet();
    if (m_bReadOnly || !m_pUFile || !m_pDraft || !sheet || sheet->IsReviewer()) return;
    const std::string text = DraftForStorage(m_pDraft->GetText());
    if (text.empty()) {
        MessageBox(Cp949("입력을 완료하세요"), MB_OK);
        return;
    }
    if (MessageBox(Cp949("학습완료 하면 더 이상 수정을 할 수 없습니다.\n학습을 완료 하시겠습니까?"),
                   MB_YESNO) != IDYES)
        return;
    // The whole text goes into part 0 and the other two parts are emptied, so nothing from an
    // earlier state remains beside it when the draft is composed.
    m_pUFile->m_strDraftPart[0] = text;
    m_pUFile->m_strDraftPart[1].clear();
    m_pUFile->m_strDraftPart[2].clear();
    m_pUFile->ComposeDraft(m_pUFile->m_strDraft);
    // The stage is set before the upload so that the record is complete by then. m_bReadOnly has
    // to follow by hand, because it is otherwise derived from Study2 only in ActivatePage.
    m_pUFile->Study2 = 1;
    m_bReadOnly = 1;
    m_pDraft->setReadOnly(true);
    sheet->UploadResultFile(2);
    UpdateControls();
}

void CWs1StDraftPage::TogglePassage() {
    if (m_passage.Get()) {
        m_passage.Close();
        return;
    }
    if (!m_pFile || m_pFile->m_strReading.empty()) return;
    auto* dlg = new CWsFirstDraftDlg(this);
    dlg->m_nMode = 0;
    dlg->SetText(m_pFile->m_strReading);
    m_passage.Open(dlg, this);
}

// The holder must learn that the viewer has closed, since TogglePassage chooses between opening
// and closing by what m_passage.Get() returns.
qintptr CWs1StDraftPage::OnMessage(unsigned msg, quintptr wParam, qintptr lParam) {
    if (msg == WM_MODELESS_CLOSED && wParam == 1) {
        m_passage.OnClosedNotice(lParam);
        return 0;
    }
    return CWsPage::OnMessage(msg, wParam, lParam);
}
