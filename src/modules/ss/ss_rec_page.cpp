/*
 * Plays the native voice, takes one recording per sentence and finishes the unit when all are
 * recorded. InitPage prepares the takes, ActivatePage starts or stops the page's work and
 * SelectItem moves between sentences; each of them refreshes the buttons through UpdateButtons.
 * CompleteRecording builds on the base class, and StoreJoinedRecording puts the joined takes in
 * the result holder, from where they are played and uploaded. m_clip caches synthesised speech for
 * one sentence, and m_nClipSentence tells which.
 */
#include "modules/ss/ss_rec_page.h"

#include "data/ss_records.h"
#include "modules/ss/ss_sheet.h"
#include "resources/skin_bitmaps.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "text/tag.h"
#include "ui/font.h"
#include "ui/services.h"
#include "ui/voice_compare_view.h"
#include "ui/text_draw.h"
#include "ui/word_draw.h"

#include <QPainter>

#include <system_error>

namespace fs = std::filesystem;

namespace {
const char kArial[] = "Arial";

const std::string& Instruction() {
    static const std::string text =
        Utf8ToCp949("원어민의 소리를 듣고 원어민소리에 가장 가깝게 반드시 2회이상 반복 녹음 하세요.");
    return text;
}
const std::string& UploadFailed() {
    static const std::string text = Utf8ToCp949("녹음파일을 전송하지 못했습니다.");
    return text;
}

// QRect takes a width and a height, so the edges are converted: Box(102, 690, 194, 710) becomes 92
// x 20 at (102, 690).
QRect Box(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

// Where the sentence is laid out.
constexpr int kTextLeft = 40, kTextTop = 240, kTextWidth = 785;
} // namespace

const QRect CSsRecPage::kCounterRect = Box(102, 690, 194, 710);
const QRect CSsRecPage::kTimeRect = Box(649, 26, 838, 68);
const QRect CSsRecPage::kItemArea = Box(15, 80, 848, 655);

CSsRecPage::CSsRecPage() = default;
CSsRecPage::~CSsRecPage() {
    m_clip.FreeSpeechBuffer();
}

bool CSsRecPage::OnInitDialog() {
    if (!m_bmpSkin.Load(kSkinId)) return false;
    const CImageButtonDef buttons[] = {
        {IDC_READ, 189, 233, 678}, {IDC_REC, 272, 288, 678},   {IDC_PREV, 271, 340, 678},
        {IDC_NEXT, 268, 390, 678}, {IDC_AUTO, 266, 444, 678},  {IDC_COMPLETE, 267, 625, 678},
        {IDC_PLAY, 270, 681, 678}, {IDC_PAUSE, 269, 732, 678}, {IDC_STOP, 264, 784, 678},
    };
    if (!AddImageButtons(buttons) || !AddCompareButton(519, 674)) return false;
    UpdateButtons();
    return true;
}

CSsSheet* CSsRecPage::Sheet() const {
    return dynamic_cast<CSsSheet*>(m_pSheet);
}

int CSsRecPage::SentenceCount() const {
    return m_pFile ? m_pFile->GetSentenceCount() : 0;
}

void CSsRecPage::InitPage() {
    CSsSheet* sheet = Sheet();
    // Entering the module drops any takes of an earlier visit.
    AbandonRecording();
    m_pFile = sheet ? sheet->m_pFile : nullptr;
    m_pUFile = sheet ? sheet->m_pUFile : nullptr;
    m_bCompleted = m_pUFile && m_pUFile->Recording ? 1 : 0;
    m_recBuffers.RemoveAll();
    m_bAllRecorded = 0;
    m_nItemCount = 0;
    m_nRecMs = 0;
    m_bMustRecord = 0;
    // The clip is keyed by sentence index alone. Without this reset, sentence 0 of a new lesson
    // could be played from the speech of the old lesson's sentence 0.
    m_nClipSentence = -1;
    m_clip.FreeSpeechBuffer();
    const int sentences = SentenceCount();
    if (!m_bCompleted) {
        m_recBuffers.SetCount(sentences);
        m_nItemCount = sentences;
        m_bMustRecord = sentences > 0 ? 1 : 0;
    } else if (sheet && m_pUFile && m_pUFile->m_recording.IsEmpty() && sheet->NetworkOn()) {
        sheet->FetchRecording(m_pUFile->m_recording);
    }
    // -1 stands for no current sentence. A completed or empty unit also has m_nItemCount 0, so the
    // range checks in ReadItem and UpdateButtons fail for it.
    m_nCurItem = sentences > 0 && !m_bCompleted ? 0 : -1;
    UpdateButtons();
}

void CSsRecPage::ActivatePage(int flag) {
    CSsSheet* sheet = Sheet();
    CZeServices* main = sheet ? sheet->Window() : nullptr;
    if (!flag) {
        KillTimer(kTimerRec);
        // The microphone must not keep running on the other pages.
        AbandonRecording();
        if (main) {
            main->Player().Stop();
            main->Player2().Stop();
        }
        UpdateButtons();
        return;
    }
    if (main) {
        main->Player().Stop();
        main->Player2().Stop();
    }
    m_nClipSentence = -1;
    if (m_pUFile && m_pUFile->Recording) {
        m_bCompleted = 1;
        if (main && !m_pUFile->m_recording.IsEmpty()) main->Player().OpenDataFile(m_pUFile->m_recording, 1);
        UpdateButtons();
        update();
    } else if (SentenceCount() > 0) {
        MessageBox(Instruction(), MB_OK);
        // This follows the instruction because it may start the native voice at once when
        // automatic play is on.
        SelectItem(0, 0);
        SetTimer(kTimerRec, 500);
    } else {
        UpdateButtons();
        update();
    }
}

// The second argument has no effect here. The player is stopped before anything new starts, and
// automatic play ends once every sentence has a take.
void CSsRecPage::SelectItem(int index, int) {
    m_nCurItem = index;
    CSsSheet* sheet = Sheet();
    if (CZeServices* main = sheet ? sheet->Window() : nullptr) main->Player().Stop();
    if (m_bAutoPlay && !m_bAllRecorded) PlayNative();
    UpdateButtons();
    update();
}

void CSsRecPage::ReadItem() {
    if (m_nCurItem >= 0 && m_nCurItem < m_nItemCount) PlayNative();
}

// Speaks the current sentence into m_clip unless the clip already holds it. The B marks are
// stripped first so that they are not spoken. m_nClipSentence is -1 during the attempt and set
// only on success, so a failed synthesis is not taken for a usable clip.
bool CSsRecPage::SynthesiseSentence() {
    CSsSheet* sheet = Sheet();
    const CSsSentence* sentence = sheet ? sheet->GetSentence(m_nCurItem) : nullptr;
    if (!sentence) return false;
    if (!m_clip.HasData() || m_nClipSentence != m_nCurItem) {
        m_nClipSentence = -1;
        std::string text;
        StripTag(sentence->m_strText, "B", text);
        if (!sheet->Synthesise(text, m_clip)) return false;
        m_nClipSentence = m_nCurItem;
    }
    return true;
}

void CSsRecPage::PlayNative() {
    CSsSheet* sheet = Sheet();
    CZeServices* main = sheet ? sheet->Window() : nullptr;
    const CSsSentence* sentence = sheet ? sheet->GetSentence(m_nCurItem) : nullptr;
    if (!main || !sentence) return;
    int opened = 0;
    if (!sentence->m_audio.IsEmpty()) {
        opened = main->Player().OpenDataFile(sentence->m_audio, 1);
    } else {
        if (!SynthesiseSentence()) return;
        opened = main->Player().OpenBuffer(m_clip, 0);
    }
    if (opened) main->Player().Play(0);
}

bool CSsRecPage::GetModelVoice(CModelVoice* out) {
    // The whole sentence's audio, else the sentence spoken as the page speaks it.
    CSsSheet* sheet = Sheet();
    const CSsSentence* sentence = sheet ? sheet->GetSentence(m_nCurItem) : nullptr;
    if (!sentence) return false;
    if (!sentence->m_audio.IsEmpty()) {
        out->bytes.assign(sentence->m_audio.GetData(), sentence->m_audio.GetData() + sentence->m_audio.GetSize());
        return true;
    }
    if (!SynthesiseSentence()) return false;
    // The bytes are copied, so the model voice stays valid when m_clip is filled with another
    // sentence.
    out->bytes.assign(m_clip.m_pData, m_clip.m_pData + m_clip.m_nSize);
    return true;
}

// Derives every button from the page's flags, so it has to run again after one of them changes.
// With three sentences and only the first recorded, NEXT is on at index 0 because 0 + 1 < 3, while
// PREV and COMPLETE stay off until all three have a take.
void CSsRecPage::UpdateButtons() {
    const bool done = m_bCompleted != 0;
    const bool all = m_bAllRecorded != 0;
    const bool rec = m_bRecording != 0;
    const bool valid = m_nCurItem >= 0 && m_nCurItem < m_nItemCount;
    // The take is looked up only for a valid index, as m_nCurItem can be -1.
    const bool has = valid && CurrentHasTake() != 0;
    EnableButton(IDC_READ, !done && !rec);
    EnableButton(IDC_REC, !done && valid, !done && valid && rec);
    EnableButton(IDC_PREV, !rec && !done && all);
    // There is nothing after the last sentence to move to.
    EnableButton(IDC_NEXT, !rec && !done && (all || has) && m_nCurItem + 1 < m_nItemCount);
    EnableButton(IDC_AUTO, !done && !all && valid, !done && !all && valid && m_bAutoPlay);
    EnableButton(IDC_COMPLETE, !done && all);
    const bool play = !rec && (done || all || has);
    EnableButton(IDC_PLAY, play);
    EnableButton(IDC_PAUSE, play);
    EnableButton(IDC_STOP, play);
    UpdateCompareButton();
}

bool CSsRecPage::StoreJoinedRecording(const fs::path& path, long long size) {
    return ReadJoinedInto(path, size, m_pUFile ? &m_pUFile->m_recording : nullptr);
}

int CSsRecPage::CompleteRecording() {
    // When the base class returns 0 the unit stays open: nothing is marked, uploaded or reported.
    if (!CRecPage::CompleteRecording()) return 0;
    // The unit counts as done from here on, even if the upload below fails. InitPage and
    // ActivatePage read this flag on the next visit.
    m_pUFile->Recording = 1;
    KillTimer(kTimerRec);
    CSsSheet* sheet = Sheet();
    CZeServices* main = sheet ? sheet->Window() : nullptr;
    if (main) main->Player().OpenDataFile(m_pUFile->m_recording, 1);
    std::string kept;
    if (sheet && sheet->MayReport()) {
        const CNetResult up = sheet->UploadRecording(m_pUFile->m_recording);
        if (!up) {
            MessageBox(UploadFailed(), MB_OK);
            kept = up.m_strKept;
        }
    }
    // The module report goes whether or not the upload went through; behind the upload
    // when that waits in the outbox, so it never reaches the server first.
    if (sheet) sheet->ReportStudyComplete(kept);
    return 1;
}

void CSsRecPage::DrawPage(QPainter& dc) {
    CZePage::DrawPage(dc);
    if (m_bCompleted) {
        // The stored unit: its sentences, greyed, and that it is done.
        std::vector<std::string> items;
        for (int i = 0; i < SentenceCount(); ++i) {
            const CSsSentence* s = Sheet() ? Sheet()->GetSentence(i) : nullptr;
            std::string text;
            if (s) StripTag(s->m_strText, "B", text);
            // A sentence that cannot be found still adds an empty text, so the list keeps one
            // entry per sentence.
            items.push_back(text);
        }
        DrawCompletedUnit(dc, items, kItemArea, kTimeRect);
        return;
    }
    CZeFont counter;
    counter.SetFontEx(-PointsToPixels(13), true, kArial, Qt::white);
    // The index counts from 0 and the display from 1; an empty unit, with index -1 and count 0,
    // reads "0 / 0".
    counter.DrawTextColoured(dc, StrFormat("%d / %d", m_nCurItem + 1, m_nItemCount), kCounterRect,
                             DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    CZeFont time;
    time.SetFontEx(-PointsToPixels(27), true, kArial, Qt::white);
    // Part seconds are cut off: 75400 ms gives 75 seconds and is shown as "01 : 15".
    const int seconds = m_nRecMs / 1000;
    time.DrawTextColoured(dc, StrFormat("%02d : %02d", seconds / 60, seconds % 60), kTimeRect,
                          DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    CSsSheet* sheet = Sheet();
    const CSsSentence* sentence = sheet ? sheet->GetSentence(m_nCurItem) : nullptr;
    if (!sentence || m_nCurItem >= m_nItemCount) return;
    CZeFont font;
    font.SetFontEx(-PointsToPixels(25), true, kArial, Qt::white);
    // The words are measured in the font they are drawn in; with another one, neither the text nor
    // the underlines would fit the boxes.
    const CQtTextMeasure measure(font.GetFont());
    CZeSentence laid;
    laid.m_nSentenceNo = m_nCurItem;
    CWordLayout layout;
    layout.Begin(&measure, 5, 10, kTextLeft, kTextTop, kTextWidth);
    layout.LayoutWords(sentence->m_strText, &laid);
    dc.save();
    dc.setFont(font.GetFont());
    dc.setPen(QColor(255, 255, 255));
    // The marked part is shown only as underlines: the learner says it from memory.
    DrawSentenceWords(dc, laid, 0);
    for (int i = 0; i < laid.m_wordList.GetSize(); ++i) {
        const CZeWord* word = laid.m_wordList.GetAt(i);
        if (!word || !word->m_bBlank) continue;
        // The line sticks out 2 pixels on both sides of the word: a box from 100 to 140 gets a
        // line from 98 to 142.
        const CZeRect& b = word->m_rcBox;
        // 3 pixels high: a learner sees at a glance where the hidden words are.
        dc.fillRect(QRect(b.left - 2, b.bottom + 2, b.Width() + 4, kHiddenLineHeight), QColor(255, 255, 0));
    }
    dc.restore();
}
