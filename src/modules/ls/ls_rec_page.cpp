/*
 * Runs the recording of a topic sentence by sentence and the playback of a finished one.
 * SelectTopic opens a topic either with its stored recording or with one new take buffer per
 * sentence, and m_bCompleted tells the two cases apart later. Player plays the learner's voice,
 * Player2 the passage audio. InitPage has to take the sheet's file pointers before ActivatePage
 * opens topic 0 and starts the timer, which ends the native sentence and moves the recording
 * clock. ButtonStates works out the buttons from the fields, and OnCommand tests several commands
 * against the same result.
 */
#include "modules/ls/ls_rec_page.h"

#include "ui/voice_compare_view.h"

#include "data/ls_records.h"
#include "layout/word_layout.h"
#include "modules/ls/ls_rules.h"
#include "modules/ls/ls_sheet.h"
#include "resources/skin_bitmaps.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "text/tag.h"
#include "ui/font.h"
#include "ui/image_button.h"
#include "ui/services.h"
#include "ui/text_draw.h"
#include "ui/word_draw.h"

#include <QPainter>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string K(const char* utf8) {
    return Utf8ToCp949(utf8);
}

// Positions in the page's client area.
const CImageButtonDef kButtons[] = {
    {1038, 212, 8, 0},     {1039, 213, 84, 0},    {1040, 214, 160, 0},   {1041, 215, 236, 0},
    {1042, 216, 312, 0},   {1024, 255, 269, 678}, {1023, 256, 323, 678}, {1009, 254, 377, 678},
    {1013, 251, 429, 678}, {1035, 249, 484, 678}, {1036, 257, 543, 681}, {1044, 250, 625, 678},
    {1011, 253, 681, 678}, {1010, 252, 732, 678}, {1012, 248, 784, 678},
};

const char* const kMustRecord =
    "원어민의 소리를 듣고 원어민소리에 가장 가깝게 반드시 문장 또는 의미단락별 2회이상 반복 녹음 하세요";
const char* const kCompleteQuestion = "녹음을 완료 하시겠습니까?\n녹음이 완료되면 더이상의 녹음 수정은 "
                                      "불가능하니, 녹음된 내용을 수정을 하실려면 "
                                      "녹음완료 버턴을 누르기 전에 해 주세요";

const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0);

} // namespace

CLsRecPage::CLsRecPage() {
    m_bAutoPlay = 1;
}

CLsRecPage::~CLsRecPage() = default;

bool CLsRecPage::OnInitDialog() {
    if (!m_bmpSkin.Load(235)) return false;
    if (!AddImageButtons(kButtons) || !AddCompareButton(195, 674)) return false;
    UpdateButtons();
    return true;
}

// Null when the page sits in another kind of sheet, so callers test the result before using it.
CLsSheet* CLsRecPage::Sheet() const {
    return dynamic_cast<CLsSheet*>(m_pSheet);
}

int CLsRecPage::TopicCount() const {
    return LsOfferedTopics(m_pFile);
}

int CLsRecPage::SentenceCount() const {
    return LsSentenceCount(m_pTopic);
}

void CLsRecPage::StopPlayers() {
    if (CZeServices* main = Services()) {
        main->Player().Stop();
        main->Player2().Stop();
    }
}

void CLsRecPage::InitPage() {
    if (CLsSheet* sheet = Sheet()) {
        m_pFile = sheet->m_pFile;
        m_pUFile = sheet->m_pUFile;
    }
    // The records of an earlier load are gone: nothing may point into them.
    ResetRecording();
    m_nTopic = -1;
    m_pTopic = nullptr;
    m_bCompleted = 0;
    m_nItemCount = 0;
    const int topics = TopicCount();
    // The topic button ids are consecutive: a lesson of 3 topics shows 1038 to 1040 and hides 1041
    // and 1042.
    for (int k = 0; k < kLsMaxTopics; ++k)
        if (CKsImgButton* b = Button(IDC_TOPIC1 + k)) b->setVisible(k < topics);
    UpdateButtons();
}

// Opening is forced, so topic 0 is set up afresh even if it is already current. Leaving selects
// topic -1, which closes both players and clears m_pTopic. ResetRecording is called again because
// SelectTopic returns early when the topic is -1 already.
void CLsRecPage::ActivatePage(int flag) {
    if (flag) {
        SetTimer(kTimerRec, 100);
        SelectTopic(0, 1);
        UpdateButtons();
    } else {
        KillTimer(kTimerRec);
        SelectTopic(-1, 0);
        SelectItem(-1, 0);
        ResetRecording();
        UpdateButtons();
    }
}

void CLsRecPage::SelectTopic(int k, int forced) {
    if (k == m_nTopic && !forced) return;
    // Topic 0 and the closing value -1 skip this test. It comes before anything is stopped, so a
    // refused topic leaves the current one untouched, even with forced set.
    if (k > 0 && !LsRecTopicAllowed(k, m_pFile, m_pUFile)) return;
    CLsSheet* sheet = Sheet();
    CZeServices* main = Services();
    if (main) {
        main->Player().Stop();
        // m_bCompleted still describes the topic being left here; it is cleared further down.
        if (m_bCompleted) main->Player().SeekToStart();
        main->Player().Close();
        main->Player2().Close();
    }
    m_bPaused = 0;
    // A take in progress is dropped with the others.
    ResetRecording();
    m_nTopic = k;
    // Any index outside the offered topics gives a null topic, and the page then shows none.
    m_pTopic = m_pFile && k >= 0 && k < TopicCount() ? m_pFile->GetTopic(k) : nullptr;
    m_bMustRecord = 0;
    m_bCompleted = 0;
    m_nItemCount = 0;
    if (!m_pTopic) {
        UpdateButtons();
        update();
        return;
    }
    m_nItemCount = SentenceCount();
    if (LsTopicRecorded(m_pUFile, k)) {
        // The flag only says that a recording exists. Its bytes are downloaded when the topic is
        // opened and the slot is still empty, then kept in the result holder for the next time. If
        // the slot stays empty, the topic still counts as completed but Player gets nothing to
        // open.
        CZeDataFile* recording = m_pUFile->GetRecording(k);
        if (recording && recording->IsEmpty() && sheet && sheet->NetworkOn() && main)
            sheet->DownloadData(
                K("녹음파일"),
                RecDownloadUrl(StudyServer(*main), main->StudyInfo(), 2, sheet->IndexQuery(), k + 1),
                *recording);
        if (recording && !recording->IsEmpty() && main) main->Player().OpenDataFile(*recording, 1);
        m_bMustRecord = 0;
        m_bCompleted = 1;
    } else {
        m_bMustRecord = 1;
        m_bCompleted = 0;
        // Buffer i belongs to sentence i; SelectItem and ButtonStates rely on this. A completed
        // topic gets no buffers, which leaves its record button off.
        for (int i = 0; i < m_nItemCount; ++i)
            m_recBuffers.Add(new CZeRecBuffer);
        MessageBox(K(kMustRecord), MB_OK);
    }
    if (main && !m_pTopic->m_audio.IsEmpty()) main->Player2().OpenDataFile(m_pTopic->m_audio, 2);
    // Forced, because item 0 may be current already. It has to follow the loop that adds the
    // buffers, since it looks up the item's take there.
    SelectItem(0, 1);
    UpdateButtons();
    update();
}

void CLsRecPage::SelectItem(int index, int force) {
    if (index == m_nCurItem && !force) return;
    StopPlayers();
    m_nCurItem = index;
    // Index -1 and a completed topic without buffers both end up with a null buffer, and the clock
    // then shows zero.
    CZeRecBuffer* buffer = index >= 0 && index < m_recBuffers.GetSize() ? m_recBuffers.GetAt(index) : nullptr;
    m_nRecMs = buffer && buffer->HasData() ? buffer->m_nDurationMs : 0;
    m_bPaused = 0;
    update();
    UpdateButtons();
}

// Works as a switch: called while the passage plays, it stops and goes back to the sentence's
// start; otherwise it plays from there. OnTimer stops the playback at the sentence's end.
void CLsRecPage::PlayNative() {
    if (!m_pTopic || m_nCurItem < 0 || m_nCurItem >= SentenceCount()) return;
    const CLsSentence* s = m_pTopic->m_sentences[m_nCurItem];
    CZeServices* main = Services();
    if (!s || !main) return;
    main->Player().Stop();
    if (main->Player2().m_bPlaying) {
        main->Player2().Stop();
        main->Player2().SeekTo(s->m_nStartMs);
    } else {
        main->Player2().SeekTo(s->m_nStartMs);
        main->Player2().Play(0);
    }
}

bool CLsRecPage::GetModelVoice(CModelVoice* out) {
    // The topic's passage audio from the sentence's start to its end.
    if (!m_pTopic || m_nCurItem < 0 || m_nCurItem >= SentenceCount() || m_pTopic->m_audio.IsEmpty()) return false;
    const CLsSentence* s = m_pTopic->m_sentences[m_nCurItem];
    if (!s) return false;
    // The whole passage audio is copied, not a cut piece; the two times mark the sentence within
    // it.
    out->bytes.assign(m_pTopic->m_audio.GetData(), m_pTopic->m_audio.GetData() + m_pTopic->m_audio.GetSize());
    out->beginMs = s->m_nStartMs;
    out->endMs = s->m_nEndMs;
    return true;
}

LsRecButtons CLsRecPage::ButtonStates() const {
    LsRecState s;
    s.topic = m_pTopic != nullptr;
    s.completed = m_bCompleted;
    s.recording = m_bRecording;
    s.allRecorded = m_bAllRecorded;
    CZeRecBuffer* buffer =
        m_nCurItem >= 0 && m_nCurItem < m_recBuffers.GetSize() ? m_recBuffers.GetAt(m_nCurItem) : nullptr;
    s.valid = buffer != nullptr;
    s.has = buffer && buffer->HasData();
    s.autoPlay = m_bAutoPlay;
    s.showText = m_bShowText;
    s.lessonShowsBlanks = m_pFile && m_pFile->m_nShowBlanks;
    return LsRecButtonStates(s);
}

void CLsRecPage::UpdateButtons() {
    const LsRecButtons b = ButtonStates();
    EnableButton(IDC_READ, b.read);
    EnableButton(IDC_REC, b.rec, b.recHigh);
    EnableButton(IDC_PREV, b.prev);
    EnableButton(IDC_NEXT, b.next);
    EnableButton(IDC_AUTO, b.autoPlay, b.autoHigh);
    EnableButton(IDC_PLAY, b.playback);
    EnableButton(IDC_PAUSE, b.playback);
    EnableButton(IDC_STOP, b.playback);
    EnableButton(IDC_SHOW_TEXT, b.showText, b.showTextHigh);
    EnableButton(IDC_COMPLETE, b.complete);
    for (int k = 0; k < kLsMaxTopics; ++k)
        if (CKsImgButton* t = Button(IDC_TOPIC1 + k)) t->SetHighlight(m_pTopic && k == m_nTopic);
    UpdateCompareButton();
}

void CLsRecPage::OnCommand(int id) {
    if (id >= IDC_TOPIC1 && id <= IDC_TOPIC5) {
        SelectTopic(id - IDC_TOPIC1, 0);
        return;
    }
    // Worked out again here so that a command is held to the same rules as its button, even if it
    // did not come from a click.
    const LsRecButtons b = ButtonStates();
    switch (id) {
    case IDC_NEXT:
        // Sentences are recorded in order: as the button, open only after a take.
        if (m_pTopic && b.next && m_nCurItem + 1 < SentenceCount()) {
            SelectItem(m_nCurItem + 1, 0);
            // SelectItem has just stopped both players, so this starts the new sentence instead of
            // switching it off.
            if (m_bAutoPlay) PlayNative();
        }
        break;
    case IDC_PREV:
        if (m_pTopic && b.prev && m_nCurItem - 1 >= 0) {
            SelectItem(m_nCurItem - 1, 0);
            if (m_bAutoPlay) PlayNative();
        }
        break;
    case IDC_REC:
        // A running take can be ended whatever b.rec says; starting one needs the button to be
        // open.
        if (!m_pTopic || m_nCurItem < 0 || (!m_bRecording && !b.rec)) break;
        // Only a start stops the players, so that playback does not run on into the new take.
        if (!m_bRecording) StopPlayers();
        ToggleRecording();
        UpdateButtons();
        update(GetTimeRect());
        break;
    case IDC_SHOW_TEXT:
        m_bShowText = !m_bShowText;
        UpdateButtons();
        update();
        break;
    case IDC_COMPLETE:
        OnComplete();
        break;
    case IDC_PLAY:
        StopComparePlayback();
        if (b.playback) OnPlay();
        break;
    case IDC_PAUSE:
        if (b.playback) OnPause();
        break;
    case IDC_STOP:
        OnStop();
        break;
    default:
        CRecPage::OnCommand(id);
    }
}

void CLsRecPage::OnComplete() {
    // b.complete does not look at m_bCompleted, so a topic already completed is turned away here.
    if (!m_bAllRecorded || m_bRecording || m_bCompleted) return;
    if (MessageBox(K(kCompleteQuestion), MB_YESNO) != IDYES) return;
    if (CompleteRecording()) {
        // m_nTopic counts from 0: with 3 topics, topic 1 gives 2 < 3 and points to the next topic,
        // while topic 2 gives 3 < 3 and sends the learner to other work.
        const bool further = m_nTopic + 1 < TopicCount();
        MessageBox(further ? K("다음 Topic Study 버턴을 눌러 새로운 학습을 시작하세요.")
                           : K("다른 학습으로 이동하세요."),
                   MB_OK);
    }
    UpdateButtons();
    update();
}

// While the topic is still to be recorded, this resumes a paused take or else opens the current
// sentence's take from its buffer. For a completed topic it plays the recording SelectTopic or
// CompleteRecording has opened.
void CLsRecPage::OnPlay() {
    CZeServices* main = Services();
    if (!main) return;
    CZeMCIPlayer& player = main->Player();
    if (m_bMustRecord) {
        if (m_bPaused) {
            player.Play(0);
            m_bPaused = 0;
            return;
        }
        CZeRecBuffer* buffer = CurrentBuffer();
        if (buffer && buffer->HasData()) {
            main->Player2().Stop();
            if (player.OpenRecBuffer(*buffer, 1)) player.Play(0);
        }
    } else if (m_bCompleted) {
        // At its end the recording is taken back to the start first; elsewhere Play goes on from
        // the current position.
        if (player.m_bPlaying && player.GetPosition() >= player.m_nLength) player.SeekToStart();
        player.Play(0);
        m_bPaused = 0;
    }
}

void CLsRecPage::OnPause() {
    CZeServices* main = Services();
    if (!main || main->Player().m_nDeviceId < 0) return;
    if (m_bPaused) {
        main->Player().Play(0);
        m_bPaused = 0;
    } else {
        main->Player().Pause();
        m_bPaused = 1;
    }
}

void CLsRecPage::OnStop() {
    CZeServices* main = Services();
    if (!main) return;
    main->Player().Stop();
    m_bPaused = 0;
    // Only the stored recording is rewound, as it stays open between plays. A take is opened anew
    // by OnPlay.
    if (m_bCompleted) main->Player().SeekToStart();
}

void CLsRecPage::OnTimer(unsigned id) {
    if (id != kTimerRec) {
        CRecPage::OnTimer(id);
        return;
    }
    if (!m_pTopic || m_nCurItem < 0 || m_nCurItem >= SentenceCount()) return;
    CZeServices* main = Services();
    if (!main) return;
    CZeMCIPlayer& native = main->Player2();
    if (const CLsSentence* s = m_pTopic->m_sentences[m_nCurItem]) {
        // The position is checked once per tick, set to 100 in ActivatePage, so the sentence can
        // run on by about one tick before it stops.
        if (native.m_bPlaying && SentenceEndReached(static_cast<int>(native.GetPosition()), s->m_nEndMs,
                                                    static_cast<int>(native.m_nLength))) {
            native.Stop();
            native.SeekTo(s->m_nStartMs);
        }
    }
    if (m_bRecording) {
        CRecordWave* wave = main->Recorder().m_pWave;
        const int live = wave ? wave->BytesToMs(wave->m_dwTotalBytes.load()) : 0;
        // A count of 0 is passed over, so the clock keeps its last value until sound has come in.
        // An unchanged time causes no repaint.
        if (live != 0 && live != m_nRecMs) {
            m_nRecMs = live;
            update(GetTimeRect());
        }
    }
}

// Fills the current topic's slot in the result holder, the one CompleteRecording reads afterwards
// for playing and uploading.
bool CLsRecPage::StoreJoinedRecording(const fs::path& path, long long size) {
    return ReadJoinedInto(path, size, m_pUFile ? m_pUFile->GetRecording(m_nTopic) : nullptr);
}

int CLsRecPage::CompleteRecording() {
    StopPlayers();
    if (!m_pTopic || !m_pUFile) return 0;
    if (!CRecPage::CompleteRecording()) return 0;
    // Set only after the base class has succeeded. LsUnitComplete and SelectTopic read this flag,
    // so it has to be set before completion is reported below.
    m_pUFile->SetRecorded(m_nTopic, 1);
    CLsSheet* sheet = Sheet();
    CZeServices* main = Services();
    CZeDataFile* recording = m_pUFile->GetRecording(m_nTopic);
    if (main && recording) main->Player().OpenDataFile(*recording, 1);
    // Without MayReport neither the upload nor the report takes place. The recording is already in
    // the holder by then, so the method returns 1 whatever becomes of the upload.
    if (sheet && main && recording && sheet->MayReport()) {
        const CNetResult up = sheet->Upload(K("녹음파일"), RecUploadUrl(StudyServer(*main)),
                                            RecUploadName(main->StudyInfo(), 2, m_nTopic + 1), *recording,
                                            StudyMsg::RecUploadFailed);
        // Sent whether or not the upload went through, but never before an upload that
        // waits in the outbox.
        sheet->ReportCompletion(up.m_strKept);
    }
    return 1;
}

void CLsRecPage::DrawPage(QPainter& dc) {
    CRecPage::DrawPage(dc);
    CZeFont counter;
    counter.SetFontEx(-PointsToPixels(12), true, "Arial", kWhite);
    const unsigned centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // At the third of 12 sentences this shows "3 / 12"; a completed topic shows just "12".
    if (m_nCurItem >= 0 && m_pTopic)
        counter.DrawTextColoured(dc,
                                 m_bCompleted ? StrFormat("%d", m_nItemCount)
                                              : StrFormat("%d / %d", m_nCurItem + 1, m_nItemCount),
                                 CounterRect(), centred);
    CZeFont big;
    big.SetFontEx(-PointsToPixels(30), true, "Arial", kWhite);
    if (m_bCompleted && m_pTopic) {
        // The stored topic: its sentences, greyed, and that it is done (no running time).
        std::vector<std::string> items;
        for (int i = 0; i < SentenceCount(); ++i) {
            // A null sentence still adds an empty entry, so the list keeps one entry per sentence.
            const CLsSentence* s = m_pTopic->m_sentences[i];
            std::string text;
            if (s) StripTag(s->m_strText, "B", text);
            items.push_back(text);
        }
        DrawCompletedUnit(dc, items, CompletedListRect(), TimeRect());
        return;
    }
    // 83456 ms become 83 seconds and show as "01 : 23"; a negative time counts as 0.
    const int seconds = std::max(m_nRecMs, 0) / 1000;
    big.DrawTextColoured(dc, StrFormat("%02d : %02d", seconds / 60, seconds % 60), TimeRect(), centred);
    if (m_bCompleted || !m_pTopic || m_nCurItem < 0 || m_nCurItem >= SentenceCount()) return;
    const CLsSentence* s = m_pTopic->m_sentences[m_nCurItem];
    if (!s) return;
    // The words are measured with the font they are drawn in below. With two different fonts the
    // positions would not fit the drawn words.
    const CQtTextMeasure measure(big.GetFont());
    CWordLayout layout;
    layout.Begin(&measure, 5, 10, 25, 185, 818);
    CZeSentence sentence;
    sentence.m_nSentenceNo = m_nCurItem;
    layout.LayoutWords(s->m_strText, &sentence);
    CZeBlankMgr blanks;
    // Has to follow LayoutWords, which fills the sentence the blanks are collected from.
    blanks.CollectBlanks(sentence);
    dc.save();
    dc.setFont(big.GetFont());
    dc.setPen(kWhite);
    dc.setBackgroundMode(Qt::TransparentMode);
    // m_bShowText counts only if the lesson's m_nShowBlanks is set too, the same pair that
    // highlights the button. The underlines are drawn either way.
    DrawSentenceWords(dc, sentence, m_bShowText && m_pFile && m_pFile->m_nShowBlanks);
    DrawAllBlanks(dc, blanks, BLANK_UNDERLINE, kYellow);
    dc.restore();
}
