/*
 * Takes the learner through the steps of a sentence: steps 0 and 2 play and are left by the timer,
 * step 1 waits for Confirm, and step 3 waits for Next. PlaySentence sets m_dwGapEnd, OnTimer sees
 * that the gap is over, counts the play and either plays again or calls SetStep. The step,
 * sentence and mark are read from the sheet each time, while the repeat count, the gap and the
 * speech clip belong to the page. FinishStudy sets a flag in the result record that the test page
 * reads too.
 */
#include "modules/ss/ss_study_page.h"

#include "settings/study_info.h"
#include "data/ss_records.h"
#include "modules/ss/ss_rules.h"
#include "modules/ss/ss_sheet.h"
#include "resources/skin_bitmaps.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "text/tag.h"
#include "ui/command_ids.h"
#include "ui/edit.h"
#include "ui/font.h"
#include "ui/image_button.h"
#include "ui/services.h"
#include "ui/qt_text.h"
#include "ui/text_draw.h"

#include <QPainter>
#include <QTextDocument>
#include <QTextCursor>

namespace {
const std::string& Gulim() {
    // The static converts the face name once, on first use.
    static const std::string face = Utf8ToCp949("굴림");
    return face;
}
const char kArial[] = "Arial";

constexpr CImageButtonDef kButtons[] = {
    {CSsStudyPage::IDC_CONFIRM, 276, 570, 682},
    {CSsStudyPage::IDC_READ, 279, 648, 680},
    {CSsStudyPage::IDC_PREV, 278, 700, 679},
    {CSsStudyPage::IDC_NEXT, 277, 748, 679},
};

QRect Box(int left, int top, int right, int bottom) {
    // The layout numbers are edges, while QRect wants a size: Box(14, 15, 721, 174) gives 707 by
    // 159 pixels at (14, 15).
    return QRect(left, top, right - left, bottom - top);
}
} // namespace

const QRect CSsStudyPage::kInstructionRect = Box(14, 15, 721, 174);
const QRect CSsStudyPage::kSentenceRect = Box(14, 251, 851, 413);
const QRect CSsStudyPage::kMeaningRect = Box(24, 443, 851, 655);
const QRect CSsStudyPage::kCounterRect = Box(55, 693, 105, 710);
const QRect CSsStudyPage::kRepeatRect = Box(129, 693, 270, 710);
const QPoint CSsStudyPage::kMarkAt(741, 39);

CSsStudyPage::CSsStudyPage() = default;
CSsStudyPage::~CSsStudyPage() {
    m_clip.FreeSpeechBuffer();
}

bool CSsStudyPage::OnInitDialog() {
    if (!m_bmpSkin.Load(kSkinId)) return false;
    if (!CreateImageButtons(*this, kButtons)) return false;
    m_edSentence = new CZeEdit(this);
    // The learner only drags over this text, so it is read-only; ES_NOHIDESEL keeps the selection
    // visible when the focus goes to Confirm.
    if (!m_edSentence->CreateEdit(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_NOHIDESEL,
                                  kSentenceRect, this, IDC_SENTENCE))
        return false;
    CZeFont font;
    font.SetFontEx(-PointsToPixels(20), true, kArial);
    m_edSentence->SetEditFont(font);
    m_edSentence->SetBkColor(QColor(31, 24, 24));
    m_edSentence->SetTextColor(QColor(255, 255, 255));
    // The sentence keeps clear of the box's edges (selections are in text offsets, which
    // the margin does not move).
    m_edSentence->document()->setDocumentMargin(kTextMargin);
    UpdateControls();
    return true;
}

CSsSheet* CSsStudyPage::Sheet() const {
    return dynamic_cast<CSsSheet*>(m_pSheet);
}

int CSsStudyPage::Step() const {
    CSsSheet* sheet = Sheet();
    return sheet ? sheet->m_nStep : 0;
}

bool CSsStudyPage::Study2() const {
    return m_pUFile && m_pUFile->Study2 != 0;
}

void CSsStudyPage::SetSentenceText(const std::string& textCp949) {
    // A text that comes before OnInitDialog has made the box is dropped, not kept for later.
    if (m_edSentence) m_edSentence->SetWindowText(textCp949);
}

void CSsStudyPage::InitPage() {
    CSsSheet* sheet = Sheet();
    m_pFile = sheet ? sheet->m_pFile : nullptr;
    m_pUFile = sheet ? sheet->m_pUFile : nullptr;
}

void CSsStudyPage::ActivatePage(int flag) {
    CSsSheet* sheet = Sheet();
    CZeServices* main = sheet ? sheet->Window() : nullptr;
    m_nRepeat = 0;
    // 0 means that no gap is running, so a gap left from an earlier visit cannot count as a play.
    m_dwGapEnd = 0;
    if (!flag) {
        if (main) main->Player().Stop();
        KillTimer(kTimerPlay);
        UpdateControls();
        return;
    }
    if (Study2()) m_bTestOpen = 1;
    // The plays start again in the steps that play: the learner has no control there.
    const int step = Step();
    if (sheet && sheet->GetCurrentSentence() && !Study2() && (step == 0 || step == 2)) PlaySentence(0);
    // The timer only polls m_dwGapEnd, so the next play can start up to about half a second after
    // the gap has ended.
    SetTimer(kTimerPlay, 500);
    update();
    UpdateControls();
}

// Prefers the recorded audio and falls back on synthesised speech. It reads the step from the
// sheet, so a caller that changes the step has to store it first.
void CSsStudyPage::PlaySentence(int manual) {
    CSsSheet* sheet = Sheet();
    CZeServices* main = sheet ? sheet->Window() : nullptr;
    const CSsSentence* sentence = sheet ? sheet->GetCurrentSentence() : nullptr;
    if (!main || !sentence) return;
    const bool part = Step() == 2;
    std::string text;
    if (part)
        ExtractTag(sentence->m_strText, "B", text);
    else
        StripTag(sentence->m_strText, "B", text);
    const CZeDataFile& audio = part ? sentence->m_partAudio : sentence->m_audio;
    main->Player().Stop();
    if (!audio.IsEmpty()) {
        main->Player().OpenDataFile(audio, 1);
    } else {
        const int current = sheet->m_nCurSentence;
        // The clip is keyed by sentence and by whole or part, so the three plays of one step
        // synthesise once. A change of either key makes it again.
        if (!m_clip.HasData() || m_nClipSentence != current || m_bClipPart != (part ? 1 : 0)) {
            // The key is cleared first, so that a failed synthesis is not taken for this
            // sentence's speech on the next call.
            m_nClipSentence = -1;
            if (!sheet->Synthesise(text, m_clip)) return; // silent: no play, no gap
            m_nClipSentence = current;
            m_bClipPart = part ? 1 : 0;
        }
        if (!m_clip.HasData()) return;
        main->Player().OpenBuffer(m_clip, 0);
    }
    const unsigned length = main->Player().m_nLength;
    main->Player().SeekToStart();
    main->Player().Play(0);
    // Only a counted play starts a gap. A manual one leaves m_dwGapEnd alone, so Read does not
    // advance the repeat count.
    if (!manual) m_dwGapEnd = SsGapEnd(TickCount(), length);
    UpdateControls();
}

void CSsStudyPage::OnTimer(unsigned id) {
    if (id != kTimerPlay) {
        CZePage::OnTimer(id);
        return;
    }
    if (m_dwGapEnd == 0 || TickCount() < m_dwGapEnd) return;
    CSsSheet* sheet = Sheet();
    CZeServices* main = sheet ? sheet->Window() : nullptr;
    if (main) main->Player().Stop();
    // Cleared before PlaySentence, which sets the next gap; otherwise the same gap would be
    // counted again on the next tick.
    m_dwGapEnd = 0;
    const int step = Step();
    if (step != 0 && step != 2) return;
    ++m_nRepeat;
    // With kPlays at 3, the first play runs at count 0. The first two gaps raise it to 1 and 2 and
    // play again, and the third raises it to 3 and leaves the step.
    if (m_nRepeat < kPlays) {
        PlaySentence(0);
        update(kRepeatRect);
        return;
    }
    if (step == 0) {
        SetStep(1);
        return;
    }
    // The report comes before the step, which is what opens the test.
    if (sheet && sheet->IsLastSentence() && !Study2()) FinishStudy();
    SetStep(3);
}

void CSsStudyPage::OnTimersHeld(TickMs spent) {
    // The clock runs on while the timers are held: a gap ending at tick 10000 ends at 13000 after
    // a transfer of 3000. A value of 0 has to stay 0, or a gap would start that no play belongs
    // to.
    if (m_dwGapEnd != 0) m_dwGapEnd += spent;
}

void CSsStudyPage::SetStep(int step) {
    CSsSheet* sheet = Sheet();
    if (!sheet) return;
    // Stored before the rest, because UpdateControls and PlaySentence below read the step back
    // through the sheet.
    sheet->m_nStep = step;
    m_nRepeat = 0;
    UpdateControls();
    update();
    if (step == 2) {
        // The clip holds the whole sentence, while step 2 speaks only the marked part.
        m_clip.FreeSpeechBuffer();
        m_nClipSentence = -1;
        PlaySentence(0);
    }
    // On the last sentence this flag goes to SsStudyQueryStop along with Study2. ActivatePage also
    // sets it when the study was finished earlier.
    if (step == 3 && sheet->IsLastSentence()) m_bTestOpen = 1;
}

void CSsStudyPage::FinishStudy() {
    // Both the timer and Next can get here; the flag makes sure that the study is reported and
    // announced once.
    if (!m_pUFile || m_pUFile->Study2) return;
    // The flag stays set whatever the upload returns, so a failed report does not make the learner
    // repeat the study.
    m_pUFile->Study2 = 1;
    if (CSsSheet* sheet = Sheet()) sheet->UploadResult(CSsSheet::kResultStudy);
    UpdateControls();
    MessageBox(SsStudyInstruction(3, true), MB_OK);
}

void CSsStudyPage::CheckSelection() {
    CSsSheet* sheet = Sheet();
    const CSsSentence* sentence = sheet ? sheet->GetCurrentSentence() : nullptr;
    if (!sentence || !m_edSentence) return;
    // The selection is the widget's own text, converted as a whole.
    const QTextCursor cursor = m_edSentence->textCursor();
    // Confirm without a selection is ignored and not marked wrong.
    if (!cursor.hasSelection() || cursor.selectionStart() == cursor.selectionEnd()) return;
    const std::string selected = ToCp949(cursor.selectedText());
    CZeServices* main = sheet->Window();
    // The selection is compared with the tagged sentence, since the tags say which part is the
    // answer.
    if (!SsDragMatches(sentence->m_strText, selected)) {
        if (main) main->PlayAnswerSound(0);
        // The step stays at 1 after a wrong drag, so the learner can select again and confirm.
        sheet->m_nMark = 2;
        update();
        return;
    }
    if (main) main->PlayAnswerSound(1);
    sheet->m_nMark = 1;
    update();
    // The right mark is set and its repaint asked for before this wait of 1500 ms, which holds
    // back the first play of the part.
    if (main) main->PumpWait(kRightPauseMs);
    SetStep(2);
}

void CSsStudyPage::OnCommand(int id) {
    CSsSheet* sheet = Sheet();
    switch (id) {
    case IDC_CONFIRM:
        if (Step() == 1) CheckSelection();
        return;
    case IDC_READ:
        PlaySentence(1);
        return;
    case IDC_PREV:
        if (sheet && sheet->m_nCurSentence - 1 >= 0) {
            // Previous is enabled only after the study is finished, so the step stays at 3 and no
            // counted play has to be started here.
            sheet->SelectSentence(sheet->m_nCurSentence - 1, 0);
            UpdateControls();
            update();
        }
        return;
    case IDC_NEXT: {
        if (!sheet || !sheet->GetCurrentSentence()) return;
        // The speech belongs to the sentence being left. On the last sentence of a finished study
        // this stop is all that Next does.
        if (CZeServices* main = sheet->Window()) main->Player().Stop();
        if (!sheet->IsLastSentence()) {
            sheet->SelectSentence(sheet->m_nCurSentence + 1, 0);
            m_nRepeat = 0;
            m_dwGapEnd = 0;
            // SelectSentence has just put the step back to 0 unless the study is finished, so a
            // new sentence starts with its counted plays.
            if (sheet->GetCurrentSentence() && !Study2() && Step() == 0) PlaySentence(0);
            UpdateControls();
            update();
        } else if (!Study2()) {
            FinishStudy();
        }
        return;
    }
    default:
        CZePage::OnCommand(id);
    }
}

void CSsStudyPage::EnableControl(int id, bool enable) {
    if (QWidget* w = GetDlgItem(id)) {
        if (auto* b = dynamic_cast<CKsImgButton*>(w))
            b->EnableButton(enable);
        else
            w->setEnabled(enable);
    }
}

void CSsStudyPage::UpdateControls() {
    CSsSheet* sheet = Sheet();
    const bool current = sheet && sheet->GetCurrentSentence();
    const int step = Step();
    // Read is closed in steps 0 and 2, where a manual play would cut into the counted ones.
    EnableControl(IDC_READ, current && (step == 1 || step == 3));
    EnableControl(IDC_PREV, current && Study2());
    // On the first pass Next opens only at step 3; once the study is finished it is open in every
    // step.
    EnableControl(IDC_NEXT, current && (Study2() || step == 3));
    EnableControl(IDC_CONFIRM, current && step == 1);
    if (m_edSentence) m_edSentence->setEnabled(current);
}

// Returns 1 when the learner may leave the page and 0 when not. The rule itself is in
// SsStudyQueryStop; only its Ask answer brings up a question, and Yes then counts as 1.
int CSsStudyPage::QueryStop(int module, int page) {
    const bool test = m_pUFile && m_pUFile->test;
    switch (SsStudyQueryStop(module, page, Study2(), test, m_bTestOpen != 0)) {
    case SsStop::Allow:
        return 1;
    case SsStop::Refuse:
        return 0;
    case SsStop::Ask:
        break;
    }
    return MessageBox(SsLeaveQuestion(), MB_YESNO) == IDYES ? 1 : 0;
}

void CSsStudyPage::DrawPage(QPainter& dc) {
    CZePage::DrawPage(dc);
    CSsSheet* sheet = Sheet();
    if (!sheet || !sheet->GetCurrentSentence()) return;
    const CSsSentence* sentence = sheet->GetCurrentSentence();
    const int step = sheet->m_nStep;

    CZeFont instruction;
    instruction.SetFontEx(-PointsToPixels(25), true, Gulim(), Qt::white);
    instruction.DrawTextCentred(dc, SsStudyInstruction(step, sheet->IsLastSentence()), kInstructionRect,
                                DT_CENTER | DT_WORDBREAK | DT_NOPREFIX, false);
    // The meaning is held back during the first listening and appears from step 1, where it tells
    // the learner which part to drag over.
    if (step != 0) {
        CZeFont meaning;
        meaning.SetFontEx(-PointsToPixels(20), true, kArial, Qt::white);
        meaning.DrawTextColoured(dc, sentence->m_strMeaning,
                                 kMeaningRect.adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin),
                                 DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    }
    CZeFont counter;
    counter.SetFontEx(-PointsToPixels(10), true, Gulim(), Qt::white);
    // The index counts from 0 and the display from 1: index 0 of 12 sentences shows "1 / 12".
    counter.DrawTextColoured(dc, StrFormat("%d / %d", sheet->m_nCurSentence + 1, sheet->GetSentenceCount()),
                             kCounterRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Shows the number of the play now running, so counts 0, 1 and 2 appear as 1, 2 and 3.
    if (step == 0 || step == 2)
        counter.DrawTextColoured(dc, StrFormat("%d ", m_nRepeat + 1) + Utf8ToCp949("회"), kRepeatRect,
                                 DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    CZeServices* main = sheet->Window();
    // A mark of 0 draws nothing. The right mark stays through steps 2 and 3 until SelectSentence
    // clears it.
    if (main && (sheet->m_nMark == 1 || sheet->m_nMark == 2))
        (sheet->m_nMark == 1 ? main->BmpRight() : main->BmpWrong()).DrawBitmap(dc, kMarkAt.x(), kMarkAt.y());
}
