/*
 * Takes a draft from the teacher's marks through the learner's corrections to the feedback, driven
 * by the stage in the record's Study2. At stage 1 a reviewer marks the draft, at stage 2 the
 * learner corrects each mark, Confirm moves on to 3 and Feedback to 4. LoadRevision fills
 * m_working with the checks being shown or edited and, at stage 2, m_sources with the untouched
 * stretches to compare against. LayoutRevision turns m_working into positioned segments, which
 * drawing and mouse hits share. Text typed in the correction box reaches m_working only through
 * SelectCheck, so it has to run before m_working is compared or saved.
 */
#include "modules/ws/ws_revision_page.h"

#include "modules/ws/ws_marking_dlg.h"
#include "modules/ws/ws_rules.h"
#include "modules/ws/ws_segment_view.h"
#include "modules/ws/ws_sheet.h"
#include "modules/ws/ws_views.h"
#include "resources/skin_bitmaps.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "ui/command_ids.h"
#include "ui/dialog.h"
#include "ui/font.h"
#include "ui/image_button.h"
#include "ui/qt_text.h"
#include "ui/rich_edit.h"
#include "ui/text_draw.h"
#include "ui/word_draw.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

const QRect CWsRevisionPage::kTextArea(QPoint(15, 13), QPoint(850, 521));
const QRect CWsRevisionPage::kCorrectionRect(QPoint(13, 546), QPoint(849, 652));

bool CWsRevisionPage::OnInitDialog() {
    if (!m_bmpSkin.Load(291)) return false;
    const struct {
        int id, bitmap, x, y;
    } buttons[] = {
        {IDC_FIRST_DRAFT, 294, 130, 678},
        {IDC_SELF_REVISION, 298, 261, 678},
        {IDC_TEACHER_REVISION, 299, 389, 678},
        {IDC_FEEDBACK, 296, 530, 678},
        {IDC_OK, 297, 678, 675},
        {IDC_CONFIRM, 295, 771, 678},
    };
    for (const auto& b : buttons)
        if (!AddButton(b.id, b.bitmap, b.x, b.y)) return false;
    // Created read-only; LoadRevision and UpdateControls open it for typing only at stage 2 with
    // at least one check.
    m_pCorrection = new CZeRichEdit(this);
    if (!m_pCorrection->CreateRich(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN | ES_READONLY |
                                       WS_VSCROLL,
                                   kCorrectionRect, this, 0xFFFF))
        return false;
    m_pCorrection->SetBkColor(QColor(0, 0, 0));
    CZeFont font;
    font.SetFontEx(-PointsToPixels(14), false, kWsFaceGulim);
    m_pCorrection->SetDefaultFont(font, QColor(255, 255, 255));
    // A text taller than the text area scrolls; the bar sits beside the area.
    m_pScroll = new QScrollBar(Qt::Vertical, this);
    m_pScroll->setGeometry(kTextArea.right() + 1, kTextArea.top(), 12, kTextArea.height());
    m_pScroll->hide();
    // Scrolling only repaints. The segments keep their unscrolled positions, and DrawPage and
    // ToText apply the offset.
    connect(m_pScroll, &QScrollBar::valueChanged, this, [this] { update(kTextArea); });
    UpdateControls();
    return true;
}

QFont CWsRevisionPage::TextFont() const {
    CZeFont font;
    // The text is one point smaller than the lesson asks for: 14 gives 13, which is also the size
    // without a lesson. The lower bound below keeps a lesson size of 1 from becoming 0.
    const int points = (m_pFile ? m_pFile->m_nTextPoint : 14) - 1;
    font.SetFontEx(-PointsToPixels(std::max(points, 1)), false, kWsFaceGulim);
    return font.GetFont();
}

void CWsRevisionPage::InitPage() {
    BindFiles();
    m_draftView.Close();
    m_selfView.Close();
    m_teacherView.Close();
    m_commentView.Close();
    // No real stage is -1, so the next activation loads the new record even if it is at stage 2
    // like the last one.
    m_nLoadedStage = -1;
    m_working.m_checks.RemoveAll();
    m_sources.m_checks.RemoveAll();
    m_segments.clear();
    m_nCurSegment = -1;
}

void CWsRevisionPage::ActivatePage(int flag) {
    if (!flag) {
        m_draftView.Close();
        m_selfView.Close();
        m_teacherView.Close();
        m_commentView.Close();
        // Selecting nothing stores the text still in the correction box, so leaving the page does
        // not lose it.
        if (Stage() == 2) SelectCheck(-1, 0);
        return;
    }
    // Corrections typed at stage 2 stay while the stage and the record are the same.
    if (!(Stage() == 2 && m_nLoadedStage == 2))
        LoadRevision();
    else
        LayoutRevision();
    if (Stage() == 4 && m_pUFile && m_pCorrection) m_pCorrection->ReplaceAllText(m_pUFile->m_strFeedback);
    UpdateControls();
    update();
}

// Rebuilds the page from the record and discards what was typed but not confirmed. Below stage 2
// there are no checks to show and the text area stays empty; at stage 2 the teacher's checks are
// loaded for editing, and from stage 3 the saved corrections.
void CWsRevisionPage::LoadRevision() {
    m_working.m_checks.RemoveAll();
    m_sources.m_checks.RemoveAll();
    m_segments.clear();
    m_nCurSegment = -1;
    m_nTextHeight = 0;
    if (m_pCorrection) {
        m_pCorrection->ReplaceAllText(std::string());
        m_pCorrection->setReadOnly(true);
    }
    m_nLoadedStage = Stage();
    if (!m_pUFile || Stage() < 2) {
        LayoutRevision();
        return;
    }
    m_strDraft = m_pUFile->ComposeDraft();
    if (Stage() == 2) {
        m_working.Copy(m_pUFile->m_teacherChecks);
        // Each counted stretch starts as the learner wrote it; a mark that does not fit
        // the draft is carried over unchanged.
        const std::vector<bool> counted = CountedChecks(m_strDraft, m_working);
        for (int i = 0; i < m_working.m_checks.GetSize(); ++i)
            if (counted[static_cast<size_t>(i)]) {
                CWsCheckInfo* c = m_working.m_checks.GetAt(i);
                c->m_strAnswer =
                    m_strDraft.substr(static_cast<size_t>(c->m_nStart), static_cast<size_t>(c->m_nLength));
            }
        // Taken after the answers were set to the learner's own words, because Confirm uses these
        // as the unchanged originals.
        m_sources.Copy(m_working);
        if (!m_working.m_checks.IsEmpty() && m_pCorrection) m_pCorrection->setReadOnly(false);
    } else {
        m_working.Copy(m_pUFile->m_corrections);
        if (Stage() == 4 && m_pCorrection) m_pCorrection->ReplaceAllText(m_pUFile->m_strFeedback);
    }
    LayoutRevision();
}

// Must run after each change to m_working, since a longer or shorter answer moves the words behind
// it. Without checks no segments are made, and DrawPage then shows a note instead.
void CWsRevisionPage::LayoutRevision() {
    m_segments.clear();
    m_nTextHeight = 0;
    if (!m_working.m_checks.IsEmpty()) {
        m_segments = BuildSegments(m_strDraft, m_working, true);
        const int bottom = LayoutSegments(m_segments, kTextArea.left(), kTextArea.top(), kTextArea.width(),
                                          CQtTextMeasure(TextFont()));
        m_nTextHeight = bottom - kTextArea.top();
    }
    if (m_pScroll) {
        // The area is 521 - 13 + 1 = 509 pixels high, so a text of 700 gives a range of 0 to 191.
        // A text of 400 gives 0, which hides the bar and brings its value back to 0.
        const int extra = std::max(0, m_nTextHeight - kTextArea.height());
        m_pScroll->setRange(0, extra);
        m_pScroll->setPageStep(kTextArea.height());
        m_pScroll->setSingleStep(std::max(1, QFontMetrics(TextFont()).height() + 2));
        m_pScroll->setVisible(extra > 0);
    }
    update();
}

// Moves the correction box from one check to another. The text in the box goes into the old check
// before the new answer replaces it; the other way round the typing would be lost. A segment of -1
// stores and deselects, and choosing the current segment again does nothing unless force is set.
void CWsRevisionPage::SelectCheck(int segment, int force) {
    if (!force && segment == m_nCurSegment) return;
    bool changed = false;
    // Yields null for -1, for an index past the end and for a segment that carries no check, so
    // callers need only one test.
    auto checkOf = [this](int seg) -> CWsCheckInfo* {
        if (seg < 0 || seg >= static_cast<int>(m_segments.size())) return nullptr;
        const int i = m_segments[static_cast<size_t>(seg)].m_nCheck;
        return i >= 0 && i < m_working.m_checks.GetSize() ? m_working.m_checks.GetAt(i) : nullptr;
    };
    if (CWsCheckInfo* old = checkOf(m_nCurSegment); old && m_pCorrection) {
        old->m_strAnswer = m_pCorrection->GetText();
        changed = true;
    }
    m_nCurSegment = checkOf(segment) ? segment : -1;
    if (m_pCorrection) {
        const CWsCheckInfo* now = checkOf(m_nCurSegment);
        m_pCorrection->ReplaceAllText(now ? now->m_strAnswer : std::string());
        // The box takes the keyboard only when there is an answer to show.
        if (now && !now->m_strAnswer.empty()) m_pCorrection->setFocus();
    }
    if (changed) LayoutRevision();
    update();
}

// At stage 2 both learner and reviewer have the OK button, but only the learner can confirm. The
// teacher's revision opens for a reviewer from stage 1, where it leads to marking, and for a
// learner from stage 3.
void CWsRevisionPage::UpdateControls() {
    const int s = Stage();
    const bool r = Sheet() && Sheet()->IsReviewer();
    EnableButton(IDC_FIRST_DRAFT, s > 0);
    EnableButton(IDC_SELF_REVISION, s > 2);
    EnableButton(IDC_TEACHER_REVISION, r ? s > 0 : s > 2);
    if (CKsImgButton* b = Button(IDC_FEEDBACK)) b->setVisible(r && s == 3);
    EnableButton(IDC_OK, s == 2);
    EnableButton(IDC_CONFIRM, s == 2 && !r);
    if (m_pCorrection) m_pCorrection->setReadOnly(!(s == 2 && !m_working.m_checks.IsEmpty()));
}

int CWsRevisionPage::QueryStop(int module, int page) {
    // Returns 0 for the recording page until Confirm has raised the stage to 3; other targets get
    // 1.
    if (module == 4 && page == kWsRecPage && Stage() < 3) return 0;
    return 1;
}

// Turns a page position into the coordinates the segments were laid out in: with the bar at 100, a
// click at y 50 looks for text at y 150.
QPoint CWsRevisionPage::ToText(const QPoint& pt) const {
    return pt + QPoint(0, m_pScroll ? m_pScroll->value() : 0);
}

void CWsRevisionPage::DrawPage(QPainter& dc) {
    CZePage::DrawPage(dc);
    const int stage = Stage();
    const bool reviewer = Sheet() && Sheet()->IsReviewer();
    if (stage == 4 && m_pUFile) {
        // The teacher's feedback below gets its title and the score, in the gap above it.
        CZeFont caption;
        caption.SetFontEx(-PointsToPixels(10), true, kWsFaceGulim, Qt::white);
        // The strip between the two areas runs from y 521 + 4 = 525 and is 546 - 521 - 7 = 18
        // high, leaving three pixels free on either side.
        const QRect gap(kCorrectionRect.left() + 2, kTextArea.bottom() + 4, kCorrectionRect.width() - 4,
                        kCorrectionRect.top() - kTextArea.bottom() - 7);
        caption.DrawTextColoured(dc, WsFeedbackCaption(), gap, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        caption.DrawTextColoured(dc, WsFeedbackScoreCaption(m_pUFile->Study3), gap,
                                 DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    if (m_segments.empty()) {
        // Nothing to correct yet: say why instead of an empty page.
        const std::string note = WsRevisionWaitingNote(stage, reviewer);
        if (!note.empty()) {
            CZeFont font;
            font.SetFontEx(-PointsToPixels(14), true, kWsFaceGulim, Qt::white);
            font.DrawTextCentred(dc, note, kTextArea.adjusted(40, 0, -40, 0), DT_CENTER | DT_WORDBREAK, true);
        }
        return;
    }
    dc.save();
    // The clip is set before the translation, so it stays on the text area while the text moves
    // beneath it.
    dc.setClipRect(kTextArea);
    dc.translate(0, -(m_pScroll ? m_pScroll->value() : 0));
    DrawSegments(dc, m_segments, TextFont(), m_nCurSegment);
    dc.restore();
}

void CWsRevisionPage::OnLButtonDown(const QPoint& pt) {
    if (Stage() != 2 || !kTextArea.contains(pt)) return;
    const QPoint at = ToText(pt);
    // A click beside the marked stretches gives a negative segment, which stores the typed text
    // and empties the box.
    SelectCheck(HitMarkedSegment(m_segments, at.x(), at.y()), 0);
}

void CWsRevisionPage::OnRButtonDown(const QPoint& pt) {
    if (Stage() < 2 || !kTextArea.contains(pt) || !m_pUFile) return;
    const QPoint at = ToText(pt);
    const int seg = HitMarkedSegment(m_segments, at.x(), at.y());
    if (seg < 0) return;
    // The index comes from the working checks but is used on the teacher's list. This holds
    // because the corrections descend from that list entry by entry, so checks must not be
    // reordered or removed on the way.
    const int index = m_segments[static_cast<size_t>(seg)].m_nCheck;
    if (index < 0 || index >= m_pUFile->m_teacherChecks.m_checks.GetSize()) return;
    const CWsCheckInfo* c = m_pUFile->m_teacherChecks.m_checks.GetAt(index);
    if (!c) return;
    if (c->m_nKind == CWsCheckInfo::kStyle) {
        if (c->m_strComment.empty()) return;
        // Next to the stretch it is about.
        QRect stretch;
        // A stretch may wrap over several lines, so the boxes of its words are united. The scroll
        // offset is taken off again because the boxes are in text coordinates.
        for (const CWsWord& w : m_segments[static_cast<size_t>(seg)].m_words)
            stretch |= ToQRect(w.m_rcBox).translated(0, -(m_pScroll ? m_pScroll->value() : 0));
        stretch = QRect(mapToGlobal(stretch.topLeft()), stretch.size());
        // An open comment window is moved and given the new text instead of opening a second one.
        if (auto* open = dynamic_cast<CWsSCheckCommentDlg*>(m_commentView.Get())) {
            open->SetServed(stretch);
            open->ShowComment(c->m_strComment);
            return;
        }
        auto* dlg = new CWsSCheckCommentDlg(this);
        dlg->SetServed(stretch);
        dlg->SetText(c->m_strComment);
        m_commentView.Open(dlg, this);
    } else if (c->m_nKind == CWsCheckInfo::kGrammar && !c->m_strCode.empty()) {
        if (CWsSheet* sheet = Sheet()) sheet->OpenGCheckPage(c->m_strCode);
    }
}

void CWsRevisionPage::mousePressEvent(QMouseEvent* event) {
    Guarded([&] {
        if (event->button() == Qt::LeftButton)
            OnLButtonDown(event->position().toPoint());
        else if (event->button() == Qt::RightButton)
            OnRButtonDown(event->position().toPoint());
    });
}

void CWsRevisionPage::wheelEvent(QWheelEvent* event) {
    if (m_pScroll && m_pScroll->isVisible() && kTextArea.contains(event->position().toPoint())) {
        // One wheel notch is 120 units and moves three single steps: with a step of 20, a notch
        // upwards lowers the value by 1 * 20 * 3 = 60.
        m_pScroll->setValue(m_pScroll->value() - event->angleDelta().y() / 120 * m_pScroll->singleStep() * 3);
        event->accept();
        return;
    }
    CWsPage::wheelEvent(event);
}

void CWsRevisionPage::OnCommand(int id) {
    const int s = Stage();
    switch (id) {
    case IDC_OK:
        // Keeps the typed correction in m_working and deselects; the record and the stage do not
        // change.
        SelectCheck(-1, 0);
        break;
    case IDC_CONFIRM:
        Confirm();
        break;
    case IDC_FIRST_DRAFT:
        // A view that is already open is left alone, so pressing the button again does nothing.
        if (s >= 1 && !m_draftView.Get() && m_pUFile) {
            auto* dlg = new CWsFirstDraftDlg(this);
            dlg->m_nMode = 1;
            dlg->SetText(m_pUFile->ComposeDraft());
            m_draftView.Open(dlg, this);
        }
        break;
    case IDC_SELF_REVISION:
        if (s >= 2 && !m_selfView.Get() && m_pUFile)
            m_selfView.Open(new CWsRevisionViewDlg(false, *m_pUFile, this), this);
        break;
    case IDC_TEACHER_REVISION:
        TeacherRevision();
        break;
    case IDC_FEEDBACK:
        Feedback();
        break;
    default:
        CWsPage::OnCommand(id);
    }
}

// One button serves two purposes: from stage 2 it shows the teacher's checks in a modeless view,
// while at stage 1 it lets a reviewer make them in the modal marking dialog.
void CWsRevisionPage::TeacherRevision() {
    CWsSheet* sheet = Sheet();
    if (!m_pUFile || !sheet) return;
    if (Stage() >= 2) {
        // Closed and built anew, so the view is made from the record as it is now.
        m_teacherView.Close();
        m_teacherView.Open(new CWsRevisionViewDlg(true, *m_pUFile, this), this);
    } else if (Stage() == 1 && sheet->IsReviewer()) {
        CWsTRevisionDlg2 dlg(*m_pUFile, CWsCodeFolders{sheet->ProgramFolder(), sheet->UserConfigFolder()},
                             this);
        if (ExecModal(dlg) != QDialog::Accepted) return;
        // Saving in the dialog has put the record at stage 2, so this loads the new checks in
        // place of the empty page.
        LoadRevision();
        sheet->UploadResultFile(3);
        UpdateControls();
    }
}

// Makes the learner's corrections final. Nothing is written to the record until every test has
// passed and the question is answered with yes, so backing out leaves the page at stage 2 with its
// typing intact.
void CWsRevisionPage::Confirm() {
    CWsSheet* sheet = Sheet();
    if (Stage() != 2 || !m_pUFile || !sheet || sheet->IsReviewer()) return;
    // Brings in the correction still in the box; otherwise the last one typed would be compared
    // and saved in its old form.
    SelectCheck(-1, 0);
    // Checks that do not fit the draft are left out of the comparison, since their answers were
    // never set to the draft's words. A result of 0 or more names the stretch quoted in the
    // message.
    const int unchanged = FirstUnchangedCheck(m_working, m_sources, CountedChecks(m_strDraft, m_working));
    if (unchanged >= 0) {
        const CWsCheckInfo* src = m_sources.m_checks.GetAt(unchanged);
        MessageBox(Cp949("체크된 부분을 모두 수정하세요.\n") + "[" +
                       (src ? src->m_strAnswer : std::string()) + "]",
                   MB_OK);
        return;
    }
    if (MessageBox(Cp949("저장된 내용은 수정 할 수 없습니다.\n저장하시겠습니까?"), MB_YESNO) != IDYES) return;
    // The corrections and the new stage go into the record before the upload is started.
    m_pUFile->m_corrections.Copy(m_working);
    m_pUFile->Study2 = 3;
    m_nLoadedStage = 3;
    sheet->UploadResultFile(4);
    // With the stage at 3 this makes the correction box read-only and turns off OK and Confirm.
    UpdateControls();
    MessageBox(Cp949("녹음 버턴을 눌러 녹음을 시작 하세요"), MB_OK);
}

void CWsRevisionPage::Feedback() {
    CWsSheet* sheet = Sheet();
    if (!m_pUFile || !sheet || !sheet->IsReviewer() || Stage() != 3) return;
    CWsFeedbackDlg dlg(this);
    if (ExecModal(dlg) != QDialog::Accepted) return;
    // The text, score and stage are stored before any sending, so they stay in the record when the
    // upload fails or is not allowed.
    m_pUFile->m_strFeedback = dlg.m_strFeedback;
    m_pUFile->Study3 = dlg.m_nScore;
    m_pUFile->Study2 = 4;
    m_nLoadedStage = 4;
    if (m_pCorrection) m_pCorrection->ReplaceAllText(m_pUFile->m_strFeedback);
    if (sheet->MayUploadResult()) {
        // The feedback report follows result file 5, and the unit-complete notice (when
        // due) follows the feedback report: when the file is kept to be sent later, both
        // wait behind it in that order.
        std::vector<std::string> then{sheet->FeedbackUrl(dlg.m_nScore)};
        // An empty address means no notice is due, and nothing is queued for it.
        if (const std::string complete = sheet->StudyCompleteUrlIfDue(); !complete.empty()) then.push_back(complete);
        if (!sheet->UploadResultFile(5, then))
            MessageBox(Cp949("Feedback 파일을 전송 하지 못했습니다."), MB_OK);
        else if (sheet->ReportFeedback(dlg.m_nScore))
            sheet->ReportStudyComplete();
    }
    UpdateControls();
    update();
}

qintptr CWsRevisionPage::OnMessage(unsigned msg, quintptr wParam, qintptr lParam) {
    if (msg == WM_MODELESS_CLOSED && wParam == 1) {
        // The chain stops at the first holder that recognises the closed window. The notice counts
        // as handled even when none does.
        m_draftView.OnClosedNotice(lParam) || m_selfView.OnClosedNotice(lParam) ||
            m_teacherView.OnClosedNotice(lParam) || m_commentView.OnClosedNotice(lParam);
        return 0;
    }
    return CWsPage::OnMessage(msg, wParam, lParam);
}
