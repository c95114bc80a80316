/*
 * Leads the learner through the lesson's words, speaking each and recording a take of it, then
 * keeps, uploads and reports the joined recording. InitPage binds the sheet's lesson and results
 * and sizes the take list; ActivatePage then either opens the stored recording or selects the
 * first word and starts the timer. The base recording page holds the takes and the flags that
 * UpdateButtons turns into button states. SpeakWord and GetModelVoice both go through
 * SynthesiseWord, so hearing a word and comparing with it share one speech buffer.
 */
#include "modules/vs/vs_rec_page.h"

#include "data/vs_records.h"
#include "modules/vs/vs_sheet.h"
#include "net/study_api.h"
#include "resources/skin_bitmaps.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "ui/font.h"
#include "ui/services.h"
#include "ui/text_draw.h"
#include "ui/voice_compare_view.h"

#include <QPainter>

#include <system_error>

namespace fs = std::filesystem;

namespace {
const char kFaceBatang[] = "\xB9\xD9\xC5\xC1"; // "바탕" in CP949
const char kFaceArial[] = "Arial";

// Converted from UTF-8 once, on the first call, and kept for later ones.
const std::string& Reminder() {
    static const std::string text =
        Utf8ToCp949("원어민의 소리를 듣고 원어민소리에 가장 가깝게 반드시 단어별 3회이상 반복 녹음 하세요.");
    return text;
}
const std::string& UploadFailed() {
    static const std::string text = Utf8ToCp949("녹음파일을 전송하지 못했습니다.");
    return text;
}
} // namespace

// Page coordinates (the page starts at (151, 27) of the main window).
const QRect CVsRecPage::kTimeBox(QPoint(740, 138), QPoint(861, 170));
const QRect CVsRecPage::kCounterBox(QPoint(102, 690), QPoint(193, 709));
// Both corner points belong to the rectangle, so this area is 703 wide and 646 high, not 702 by
// 645.
const QRect CVsRecPage::kWordArea(QPoint(20, 10), QPoint(722, 655));

// While this flag is set, SelectItem speaks a word as soon as it is selected.
CVsRecPage::CVsRecPage() { m_bAutoPlay = 1; }

bool CVsRecPage::OnInitDialog() {
    if (!m_bmpSkin.Load(175)) return false;
    const CImageButtonDef buttons[] = {
        {IDC_READ, 189, 317, 678}, {IDC_REC, 190, 371, 678},      {IDC_PREV, 188, 425, 678},
        {IDC_NEXT, 185, 477, 678}, {IDC_AUTO, 184, 532, 678},     {IDC_COMPLETE, 260, 585, 678},
        {IDC_PLAY, 187, 680, 678}, {IDC_PAUSE, 186, 731, 678},    {IDC_STOP, 183, 783, 678},
    };
    if (!AddImageButtons(buttons) || !AddCompareButton(220, 674)) return false;
    UpdateButtons();
    return true;
}

CVsSheet* CVsRecPage::Sheet() const { return dynamic_cast<CVsSheet*>(m_pSheet); }

void CVsRecPage::InitPage() {
    CVsSheet* sheet = Sheet();
    // A recording in progress is dropped first, before the buffers and lesson pointers below it
    // are replaced.
    AbandonRecording();
    m_pFile = sheet ? sheet->m_pFile : nullptr;
    m_pUFile = sheet ? sheet->m_pUFile : nullptr;
    m_bCompleted = m_pUFile && m_pUFile->m_bRecordingDone ? 1 : 0;
    m_recBuffers.RemoveAll();
    m_bAllRecorded = 0;
    m_nItemCount = 0;
    m_nRecMs = 0;
    m_bMustRecord = 0;
    m_nTtsWord = -1;
    // m_nTtsWord is only an index and cannot tell one lesson's word 0 from another's, so speech
    // left from an earlier binding must go together with it.
    m_speech.FreeSpeechBuffer();
    const int words = m_pFile ? m_pFile->GetWordCount() : 0;
    // An unfinished unit gets one take buffer per word. A completed one keeps an item count of 0
    // and so a current item of -1, which leaves record, previous, next and auto switched off.
    if (!m_bCompleted) {
        m_recBuffers.SetCount(words);
        m_nItemCount = words;
        m_bMustRecord = words > 0 ? 1 : 0;
    } else if (CZeServices* main = Services(); main && m_pUFile && m_pUFile->m_recording.IsEmpty() &&
                                                NetworkOn(*main)) {
        main->Transfers().DownloadData(
            Utf8ToCp949("녹음파일"),
            RecDownloadUrl(StudyServer(*main), main->StudyInfo(), 1, m_pUFile->BuildIndexQuery(), 1),
            m_pUFile->m_recording);
    }
    m_nCurItem = m_nItemCount > 0 ? 0 : -1;
    UpdateButtons();
}

void CVsRecPage::ActivatePage(int flag) {
    CZeServices* main = Services();
    // On leaving the page the timer stops and the unfinished take is dropped before both players
    // are closed.
    if (!flag) {
        KillTimer(kTimerRec);
        AbandonRecording();
        if (main) {
            main->Player().Close();
            main->Player2().Close();
        }
        UpdateButtons();
        return;
    }
    if (main) {
        main->Player().Close();
        main->Player2().Close();
    }
    m_nTtsWord = -1;
    // The result holder decides here, not the copy of the flag that InitPage took, so a unit
    // completed since then opens in its finished state.
    if (m_pUFile && m_pUFile->m_bRecordingDone) {
        m_bCompleted = 1;
        if (main && !m_pUFile->m_recording.IsEmpty()) main->Player().OpenDataFile(m_pUFile->m_recording, 1);
        UpdateButtons();
        update();
    } else if (m_nItemCount > 0) {
        // The first word is selected, and with auto-play spoken, before the reminder box opens.
        SelectItem(0, 0);
        SetTimer(kTimerRec, 500);
        MessageBox(Reminder(), MB_OK);
    } else {
        UpdateButtons();
        update();
    }
}

void CVsRecPage::SelectItem(int index, int) {
    m_nCurItem = index;
    // Stopped even when auto-play is off, since then no new speech would take the place of the
    // previous word's sound.
    if (CZeServices* main = Services()) main->Player().Stop();
    if (m_bAutoPlay) SpeakWord();
    UpdateButtons();
    update();
}

bool CVsRecPage::SynthesiseWord() {
    CZeServices* main = Services();
    if (!main || !m_pFile) return false;
    const CVcWord* word = m_pFile->GetWord(m_nCurItem);
    if (!word) return false;
    // Speech is reused only when the buffer has data and was made for this very word: repeating
    // word 4 costs nothing, moving on to word 5 synthesises again. The index is -1 during the
    // attempt and set only after it succeeds, so a failure is retried at the next request and old
    // speech is never taken for the new word.
    if (!m_speech.HasData() || m_nTtsWord != m_nCurItem) {
        m_speech.FreeSpeechBuffer();
        m_nTtsWord = -1;
        if (!main->Transfers().Speak(main->GetTts(), word->GetField(1), m_speech) || !m_speech.HasData()) return false;
        m_nTtsWord = m_nCurItem;
    }
    return true;
}

void CVsRecPage::SpeakWord() {
    CZeServices* main = Services();
    if (!main || !SynthesiseWord()) return;
    if (main->Player().OpenBuffer(m_speech, 0)) main->Player().Play(0);
}

bool CVsRecPage::GetModelVoice(CModelVoice* out) {
    // The word as the page speaks it (the page's speech buffer when it holds the word).
    if (!SynthesiseWord()) return false;
    // Copied out, because m_speech is freed as soon as another word is synthesised.
    out->bytes.assign(m_speech.m_pData, m_speech.m_pData + m_speech.m_nSize);
    return true;
}

// Until m_bAllRecorded is set, next needs a take of the current word and previous stays off, so
// the first pass goes forward word by word; afterwards both are open. During a recording, moving,
// completing and playback are off, while the record button stays on and is shown as active. A
// completed unit leaves only the playback buttons of this list enabled.
void CVsRecPage::UpdateButtons() {
    const bool valid = m_nCurItem >= 0 && m_nCurItem < m_recBuffers.GetSize();
    const bool has = CurrentHasTake() != 0;
    const bool done = m_bCompleted != 0;
    const bool rec = m_bRecording != 0;
    const bool all = m_bAllRecorded != 0;
    EnableButton(IDC_READ, !done);
    EnableButton(IDC_REC, !done && valid, rec);
    EnableButton(IDC_PREV, !rec && !done && all);
    EnableButton(IDC_NEXT, !rec && !done && (all || has));
    EnableButton(IDC_AUTO, !done && !all && valid, m_bAutoPlay != 0);
    EnableButton(IDC_COMPLETE, !done && all && !rec);
    const bool play = !rec && (done || all || has);
    EnableButton(IDC_PLAY, play);
    EnableButton(IDC_PAUSE, play);
    EnableButton(IDC_STOP, play);
    UpdateCompareButton();
}

bool CVsRecPage::StoreJoinedRecording(const fs::path& path, long long size) {
    return ReadJoinedInto(path, size, m_pUFile ? &m_pUFile->m_recording : nullptr);
}

int CVsRecPage::CompleteRecording() {
    // The base class step must succeed first; on 0 nothing is marked done, uploaded or reported.
    if (!CRecPage::CompleteRecording()) return 0;
    // Must be set before ReportCompletion below, which returns at once while this flag is 0.
    m_pUFile->m_bRecordingDone = 1;
    CZeServices* main = Services();
    // The outbox entry of an upload the server did not get: the completion notice goes
    // behind it, never before it (the notice is still made, and its message shown, as
    // when the upload is refused).
    std::string kept;
    if (main) {
        main->Player().OpenDataFile(m_pUFile->m_recording, 1);
        // Offline, or in a session that may not store results, the recording stays in the result
        // holder only.
        if (NetworkOn(*main) && main->StudyInfo().m_nEditable) {
            const CNetResult up = main->Transfers().Upload(Utf8ToCp949("녹음파일"), RecUploadUrl(StudyServer(*main)),
                                                           RecUploadName(main->StudyInfo(), 1, 1),
                                                           m_pUFile->m_recording, StudyMsg::RecUploadFailed);
            if (!up) {
                MessageBox(UploadFailed(), MB_OK);
                kept = up.m_strKept;
            }
        }
    }
    KillTimer(kTimerRec);
    if (CVsSheet* sheet = Sheet()) sheet->ReportCompletion(kept);
    return 1;
}

void CVsRecPage::DrawPage(QPainter& dc) {
    CZePage::DrawPage(dc);
    const int words = m_pFile ? m_pFile->GetWordCount() : 0;
    if (m_bCompleted) {
        // The stored unit: which words it holds, greyed, and that it is done.
        std::vector<std::string> items;
        for (int i = 0; i < words; ++i)
            if (const CVcWord* w = m_pFile->GetWord(i)) items.push_back(w->GetField(1) + "   " + w->GetField(3));
        DrawCompletedUnit(dc, items, kWordArea, kTimeBox);
        return;
    }
    CZeFont counter;
    counter.SetFontEx(-PointsToPixels(12), true, kFaceArial, Qt::white);
    counter.DrawTextColoured(dc, StrFormat("%d / %d", m_nCurItem + 1, words), kCounterBox,
                             DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    CZeFont time;
    time.SetFontEx(-PointsToPixels(19), true, kFaceArial, Qt::white);
    // Whole seconds, rounded down: 75500 ms gives 75 and is drawn as "01 : 15".
    const int seconds = m_nRecMs / 1000;
    time.DrawTextColoured(dc, StrFormat("%02d : %02d", seconds / 60, seconds % 60), kTimeBox,
                          DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    const CVcWord* word = m_pFile ? m_pFile->GetWord(m_nCurItem) : nullptr;
    if (word && m_nCurItem < m_nItemCount) {
        CZeFont big, small;
        big.SetFontEx(-PointsToPixels(40), true, kFaceBatang, Qt::white);
        small.SetFontEx(-PointsToPixels(22), false, kFaceBatang, Qt::white);
        // First pass: DT_CALCRECT measures without drawing. Each height depends on the font set in
        // dc, so the big font is set for field 1 and the small one for fields 2 and 3.
        const unsigned calc = DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX;
        dc.setFont(big.GetFont());
        const int h1 = DrawTextFormat(dc, TextForDrawing(word->GetField(1), DT_WORDBREAK), kWordArea, calc).height();
        dc.setFont(small.GetFont());
        const int h2 = DrawTextFormat(dc, TextForDrawing(word->GetField(2), DT_WORDBREAK), kWordArea, calc).height();
        const int h3 = DrawTextFormat(dc, TextForDrawing(word->GetField(3), DT_WORDBREAK), kWordArea, calc).height();
        const int block = h1 + 80 + h2 + 50 + h3;
        // Centres the three texts as one block with gaps of 80 and 50. Heights of 60, 30 and 30
        // make a block of 250, so top is 10 + (646 - 250) / 2 = 208, and the later texts start at
        // 348 and 428.
        int top = kWordArea.top() + (kWordArea.height() - block) / 2;
        big.DrawTextColoured(dc, word->GetField(1), QRect(kWordArea.left(), top, kWordArea.width(), h1),
                             DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        top += h1 + 80;
        small.DrawTextColoured(dc, word->GetField(2), QRect(kWordArea.left(), top, kWordArea.width(), h2),
                               DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        top += h2 + 50;
        small.DrawTextColoured(dc, word->GetField(3), QRect(kWordArea.left(), top, kWordArea.width(), h3),
                               DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    }
    if (CVsSheet* sheet = Sheet()) sheet->DrawWordList(dc, 733, 225, 15, m_nCurItem);
}
