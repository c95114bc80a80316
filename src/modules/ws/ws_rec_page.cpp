/*
 * Runs the recording page, where the learner's single take moves from buffer to result record to
 * server. InitPage binds the records and decides between one item to record and a finished
 * recording; ActivatePage then lays out the corrected text and prepares the player or the timer.
 * UpdateButtons derives what is enabled from the recording flags, so it has to follow each change
 * to them. CompleteRecording closes the page for recording, after which it only plays back.
 */
#include "modules/ws/ws_rec_page.h"

#include "data/ws_records.h"
#include "modules/ws/ws_page.h"
#include "modules/ws/ws_segment_view.h"
#include "modules/ws/ws_sheet.h"
#include "modules/ws/ws_views.h"
#include "settings/study_info.h"
#include "net/study_api.h"
#include "resources/skin_bitmaps.h"
#include "audio/media_player.h"
#include "text/message_box.h"
#include "ui/command_ids.h"
#include "ui/font.h"
#include "ui/qt_text.h"
#include "ui/text_draw.h"
#include "ui/services.h"
#include "ui/voice_compare_view.h"
#include "ui/word_draw.h"

#include <QPainter>

#include <system_error>

namespace fs = std::filesystem;

// Both corners belong to a QRect built from two points, so this one is 848 - 18 + 1 = 831 wide and
// 72 - 10 + 1 = 63 high.
const QRect CWsRecPage::kInstructionRect(QPoint(18, 10), QPoint(848, 72));
const QRect CWsRecPage::kTextArea(QPoint(18, 105), QPoint(848, 653));

namespace {
// The base places buttons given in main-window coordinates.
constexpr int kPageLeft = 151, kPageTop = 27;
// The longest text the compare view has spoken as the model voice.
constexpr size_t kWsMaxSpokenBytes = 4096;
} // namespace

CWsRecPage::CWsRecPage() = default;

CWsSheet* CWsRecPage::Sheet() const {
    return dynamic_cast<CWsSheet*>(m_pSheet);
}

bool CWsRecPage::OnInitDialog() {
    if (!m_bmpSkin.Load(290)) return false;
    const CImageButtonDef buttons[] = {
        {IDC_REC, 305, 39, 674},       {IDC_SHOW_TEXT, 306, 241, 677}, {IDC_TEACHER_REVISION, 300, 364, 677},
        {IDC_COMPLETE, 302, 568, 674}, {IDC_PLAY, 304, 682, 674},      {IDC_PAUSE, 303, 733, 674},
        {IDC_STOP, 301, 785, 674},
    };
    if (!AddImageButtons(buttons) || !AddCompareButton(124, 674)) return false;
    UpdateButtons();
    return true;
}

QFont CWsRecPage::TextFont() const {
    CZeFont font;
    font.SetFontEx(-PointsToPixels(14), false, kWsFaceGulim);
    return font.GetFont();
}

void CWsRecPage::InitPage() {
    // The take and the teacher's view belong to the record bound so far, so both are dropped
    // before the pointers below are replaced.
    AbandonRecording();
    m_teacherView.Close();
    CWsSheet* sheet = Sheet();
    m_pFile = sheet ? sheet->m_pFile : nullptr;
    m_pUFile = sheet ? sheet->m_pUFile : nullptr;
    // The flag is only ever forced off here; a lesson that allows the text keeps what the learner
    // last chose.
    if (m_pFile && !m_pFile->m_bRecTextAllowed) m_bShowText = 0;
    m_bCompleted = m_pUFile && m_pUFile->Recording ? 1 : 0;
    m_recBuffers.RemoveAll();
    m_bAllRecorded = 0;
    m_nItemCount = 0;
    m_nRecMs = 0;
    m_bMustRecord = 0;
    // An open recording gets exactly one item and one buffer. A completed one keeps zero items,
    // which makes the current item -1 and leaves the record button off.
    if (!m_bCompleted) {
        m_nItemCount = 1;
        m_recBuffers.SetCount(1);
        m_bMustRecord = 1;
    } else if (sheet && m_pUFile && m_pUFile->m_recording.IsEmpty() && sheet->NetworkOn()) {
        sheet->DownloadRecording();
    }
    m_nCurItem = m_nItemCount > 0 ? 0 : -1;
    UpdateButtons();
}

// Both players are stopped on entering and on leaving alike. Leaving also ends the timer, an
// unfinished take and the teacher's view.
void CWsRecPage::ActivatePage(int flag) {
    CWsSheet* sheet = Sheet();
    CZeMCIPlayer* player = sheet ? sheet->Player() : nullptr;
    CZeMCIPlayer* player2 = sheet ? sheet->Player2() : nullptr;
    if (player) player->Stop();
    if (player2) player2->Stop();
    if (!flag) {
        KillTimer(kTimerRec);
        AbandonRecording();
        m_teacherView.Close();
        UpdateButtons();
        return;
    }
    // Rebuilt at each entry, because the corrections may have changed on the revision page since
    // the last one.
    m_segments.clear();
    if (m_pUFile) {
        m_segments = BuildSegments(m_pUFile->m_strDraft, m_pUFile->m_corrections, true);
        LayoutSegments(m_segments, kTextArea.left(), kTextArea.top(), kTextArea.width(),
                       CQtTextMeasure(TextFont()));
    }
    AbandonRecording();
    if (m_pUFile && m_pUFile->Recording) {
        m_bCompleted = 1;
        if (player && !m_pUFile->m_recording.IsEmpty()) player->OpenDataFile(m_pUFile->m_recording, 1);
    } else if (m_nItemCount > 0) {
        SelectItem(0, 0);
        SetTimer(kTimerRec, 500);
    }
    UpdateButtons();
    update();
}

// The force argument is ignored: choosing the item that is already current still stops the player
// and repaints.
void CWsRecPage::SelectItem(int index, int) {
    m_nCurItem = index;
    if (CWsSheet* sheet = Sheet(); sheet && sheet->Player()) sheet->Player()->Stop();
    UpdateButtons();
    update();
}

// In short, c is completed, a all recorded, r recording now, v a valid current item and h a take
// for that item. With c set the record and complete buttons stay off whatever the others say.
void CWsRecPage::UpdateButtons() {
    const bool c = m_bCompleted != 0, a = m_bAllRecorded != 0, r = m_bRecording != 0;
    const bool v = m_nCurItem >= 0 && m_nCurItem < m_recBuffers.GetSize();
    const bool h = v && CurrentHasTake();
    // A reviewer does not record for the learner.
    const bool reviewer = Sheet() && Sheet()->IsReviewer();
    EnableButton(IDC_REC, !c && v && !reviewer, r);
    EnableButton(IDC_COMPLETE, !c && a && !r && h && !reviewer);
    // Playback needs something to play and no recording in progress. On a fresh page c, a and h
    // are all false, so play is false; once a take exists h is true and play follows.
    const bool play = !(r || (!c && !a && !h));
    EnableButton(IDC_PLAY, play);
    EnableButton(IDC_PAUSE, play);
    EnableButton(IDC_STOP, play);
    UpdateCompareButton();
    const bool textAllowed = m_pFile && m_pFile->m_bRecTextAllowed;
    EnableButton(IDC_SHOW_TEXT, textAllowed, m_bShowText != 0);
    EnableButton(IDC_TEACHER_REVISION, m_pFile && m_pFile->m_bRecTeacherViewAllowed);
}

void CWsRecPage::DrawPage(QPainter& dc) {
    CZePage::DrawPage(dc);
    if (!m_pFile) return;
    CZeFont font;
    font.SetFontEx(-PointsToPixels(14), false, kWsFaceGulim, QColor(255, 255, 255));
    dc.setFont(font.GetFont());
    const unsigned wrap = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;
    // DT_CALCRECT only measures, and the height found centres the block vertically. In the 63
    // pixel rectangle a text 21 high is moved down by (63 - 21) / 2 = 21 and starts at y 31.
    const int h = DrawTextFormat(dc, TextForDrawing(m_pFile->m_strRecInstruction, wrap), kInstructionRect,
                                 wrap | DT_CALCRECT)
                      .height();
    const QRect block(kInstructionRect.left(), kInstructionRect.top() + (kInstructionRect.height() - h) / 2,
                      kInstructionRect.width(), h);
    font.DrawTextColoured(dc, m_pFile->m_strRecInstruction, block, wrap);
    if (!m_bShowText || m_segments.empty()) return;
    dc.save();
    dc.setClipRect(kTextArea);
    DrawSegments(dc, m_segments, font.GetFont(), -1);
    dc.restore();
}

void CWsRecPage::OnCommand(int id) {
    switch (id) {
    case IDC_SHOW_TEXT:
        if (!m_pFile || !m_pFile->m_bRecTextAllowed) break;
        m_bShowText = !m_bShowText;
        update();
        UpdateButtons();
        break;
    case IDC_TEACHER_REVISION:
        ToggleTeacherView();
        break;
    case IDC_REC:
        // The button is already disabled for a reviewer; the test here also holds back a command
        // that arrives by another way.
        if (Sheet() && Sheet()->IsReviewer()) break;
        CRecPage::OnCommand(id);
        break;
    case IDC_COMPLETE:
        // Repeats the conditions of UpdateButtons, since completing cannot be undone.
        if (!m_bAllRecorded || m_bRecording || m_bCompleted || !CurrentHasTake()) break;
        if (Sheet() && Sheet()->IsReviewer()) break;
        if (MessageBox(Cp949("녹음을 완료 하시겠습니까?\n녹음이 완료되면 더이상의 녹음 수정은 불가능하니, "
                             "녹음된 내용을 "
                             "수정을 하실려면 녹음완료 버턴을 누르기 전에 해 주세요"),
                       MB_YESNO) != IDYES)
            break;
        CompleteRecording();
        // Complete also when the upload failed: the page then only plays back.
        if (m_bCompleted) {
            UpdateButtons();
            update();
        }
        break;
    default:
        CRecPage::OnCommand(id);
    }
}

// Closing comes before the permission test, so an open view can be closed whatever the lesson
// allows.
void CWsRecPage::ToggleTeacherView() {
    if (m_teacherView.Get()) {
        m_teacherView.Close();
        return;
    }
    if (!m_pUFile || !m_pFile || !m_pFile->m_bRecTeacherViewAllowed) return;
    m_teacherView.Open(new CWsRevisionViewDlg(true, *m_pUFile, this), this);
}

// The notice is swallowed only when the teacher's view recognises it as its own; other notices go
// on to the base class.
qintptr CWsRecPage::OnMessage(unsigned msg, quintptr wParam, qintptr lParam) {
    if (msg == WM_MODELESS_CLOSED && wParam == 1 && m_teacherView.OnClosedNotice(lParam)) return 0;
    return CRecPage::OnMessage(msg, wParam, lParam);
}

bool CWsRecPage::GetModelVoice(CModelVoice* out) {
    // The lesson has no native voice for the corrected text: it is spoken through the
    // text-to-speech service, once per text.
    if (!m_pUFile) return false;
    const std::string text = JoinSegments(BuildSegments(m_pUFile->m_strDraft, m_pUFile->m_corrections, true));
    // The limit counts bytes, not characters: Hangul takes two bytes in CP949, so about 2048
    // syllables fit. A text of exactly 4096 bytes still passes.
    if (text.size() > kWsMaxSpokenBytes) {
        out->message = QString::fromUtf8("문장이 너무 길어 원어민 음성을 만들 수 없습니다.");
        return false;
    }
    if (!m_model.HasData() || text != m_strModelText) {
        CZeServices* main = Services();
        // The old sound and its text are cleared before the request, and the new text is noted
        // only after it succeeds. A failure therefore leaves no stale voice behind, and the next
        // call asks again.
        m_model.FreeSpeechBuffer();
        m_strModelText.clear();
        if (!main || !main->Transfers().Speak(main->GetTts(), text, m_model) || !m_model.HasData()) return false;
        m_strModelText = text;
    }
    out->bytes.assign(m_model.m_pData, m_model.m_pData + m_model.m_nSize);
    return true;
}

bool CWsRecPage::StoreJoinedRecording(const fs::path& path, long long size) {
    // Without a bound record the target is null.
    return ReadJoinedInto(path, size, m_pUFile ? &m_pUFile->m_recording : nullptr);
}

// The base class has to succeed first; after that the page counts as completed, whatever the
// upload does. Returns 0 when the base step or the upload fails, and 1 when there is nothing to
// send because the study is offline or not editable.
int CWsRecPage::CompleteRecording() {
    if (!CRecPage::CompleteRecording()) return 0;
    KillTimer(kTimerRec);
    // With no item left UpdateButtons finds no valid current item, and ActivatePage will not start
    // the timer again.
    m_nItemCount = 0;
    m_nCurItem = -1;
    CWsSheet* sheet = Sheet();
    if (!m_pUFile || !sheet) return 1;
    m_pUFile->Recording = 1;
    if (CZeMCIPlayer* player = sheet->Player()) player->OpenDataFile(m_pUFile->m_recording, 1);
    if (!sheet->NetworkOn() || !sheet->Info().m_nEditable) return 1;
    if (!sheet->UploadRecording()) {
        MessageBox(StudyMessage(StudyMsg::RecUploadFailed), MB_OK);
        return 0;
    }
    // Reached only after a successful upload, so completion is not reported for a recording that
    // failed to go out.
    sheet->ReportStudyComplete();
    return 1;
}
