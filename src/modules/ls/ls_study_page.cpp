/*
 * Runs the listening page: it plays a topic's audio, marks the current sentence, takes the missing
 * words from the learner and scores them once. SelectTopic is the hub: it opens the audio, lays
 * out the sentences, collects their blanks and restores a stored fill-out. After that,
 * SelectSentence moves the marking and the sound, and SelectBlank moves the one answer box from
 * blank to blank. m_bDone closes the fill-out: it stops editing and turns on the corrections.
 * Sentence, blank and topic indexes start at 0, and -1 means none is chosen.
 */
#include "modules/ls/ls_study_page.h"

#include "data/ls_records.h"
#include "data/ze_file.h"
#include "modules/ls/ls_rules.h"
#include "modules/ls/ls_sheet.h"
#include "resources/skin_bitmaps.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "ui/bitmap_slider.h"
#include "ui/command_ids.h"
#include "ui/edit.h"
#include "ui/file_dialog.h"
#include "ui/image_button.h"
#include "ui/services.h"
#include "ui/text_draw.h"
#include "ui/word_draw.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardPaths>

#include <algorithm>

namespace {

std::string K(const char* utf8) {
    return Utf8ToCp949(utf8);
}

const CImageButtonDef kButtons[] = {
    {1038, 212, 8, 0},     {1039, 213, 84, 0},    {1040, 214, 160, 0},   {1041, 215, 236, 0},
    {1042, 216, 312, 0},   {1044, 199, 421, 677}, {1009, 206, 482, 673}, {1010, 204, 523, 673},
    {1011, 205, 564, 673}, {1012, 211, 605, 673}, {1013, 203, 646, 673}, {1014, 202, 696, 678},
    {1015, 210, 734, 678}, {1016, 200, 772, 678}, {1017, 207, 810, 678}, {1046, 201, 734, 702},
    {1047, 208, 810, 702},
};
// The buttons a topic enables (1017 stays disabled, mp3 follows the topic's data).
const int kTopicButtons[] = {1044, 1009, 1010, 1011, 1012, 1013, 1015, 1016, 1046, 1047};

const QColor kWhite(255, 255, 255);
const QColor kBlue(0, 0, 255);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kCorrectionOutline(0, 0, 0);

// Font sizes from a lesson are kept within what can be drawn.
int SafePoints(int points) {
    return std::clamp(points, 1, 200);
}

} // namespace

CLsStudyPage::CLsStudyPage() : m_textFont(K("굴림"), -PointsToPixels(14)) {}

CLsStudyPage::~CLsStudyPage() = default;

bool CLsStudyPage::OnInitDialog() {
    if (!m_bmpSkin.Load(198)) return false;
    if (!CreateImageButtons(*this, kButtons)) return false;
    m_pPosition = new CBitmapSlider(this, IDC_POSITION);
    m_pPosition->SetChannelBitmaps(232, 233, false, QColor());
    m_pPosition->SetThumbBitmaps(234, 231, true, CBitmapSlider::ColourFromPixel());
    m_pPosition->SetRange(0, 0);
    m_pPosition->SetPageSize(10000);
    m_pPosition->move(10, 674);
    AddControl(m_pPosition, IDC_POSITION);
    m_pVolume = new CBitmapSlider(this, IDC_VOLUME);
    m_pVolume->SetChannelBitmaps(219, 220, false, QColor());
    m_pVolume->SetThumbBitmaps(221, 218, true, CBitmapSlider::ColourFromPixel());
    m_pVolume->SetRange(0, 100);
    m_pVolume->SetPageSize(10);
    m_pVolume->move(530, 715);
    AddControl(m_pVolume, IDC_VOLUME);
    m_pAnswerBox = new CZeEdit(this);
    if (!m_pAnswerBox->CreateEdit(ES_CENTER | ES_AUTOHSCROLL | WS_CHILD, QRect(0, 0, 10, 10), this,
                                  IDC_ANSWER))
        return false;
    m_pAnswerBox->SetBkColor(kWhite, false);
    m_pAnswerBox->SetTextColor(QColor(0, 0, 0), false);
    m_pAnswerBox->SetEditFont(m_textFont);
    UpdateButtons();
    return true;
}

CLsSheet* CLsStudyPage::Sheet() const {
    return dynamic_cast<CLsSheet*>(m_pSheet);
}

CZeMCIPlayer* CLsStudyPage::Player() const {
    CZeServices* main = Services();
    return main ? &main->Player() : nullptr;
}

CKsImgButton* CLsStudyPage::Button(int id) const {
    return dynamic_cast<CKsImgButton*>(GetDlgItem(id));
}

void CLsStudyPage::SetHighlight(int id, bool on) {
    if (CKsImgButton* b = Button(id)) b->SetHighlight(on);
}

int CLsStudyPage::TopicCount() const {
    return LsOfferedTopics(m_pFile);
}

int CLsStudyPage::SentenceCount() const {
    return LsSentenceCount(m_pTopic);
}

QRect CLsStudyPage::RepeatRect() const {
    CKsImgButton* down = Button(IDC_REPEAT_DOWN);
    CKsImgButton* up = Button(IDC_REPEAT_UP);
    if (!down || !up) return QRect();
    return QRect(QPoint(down->geometry().right(), down->geometry().top()),
                 QPoint(up->geometry().left(), up->geometry().bottom()));
}

// The box is a little larger than the blank it covers. QRect takes both corners as inside, so a
// blank with left 100, top 50, right 180 and bottom 70 gives corners (98, 48) and (181, 70), a box
// 84 wide and 23 high.
QRect CLsStudyPage::AnswerBoxRect(int i) const {
    if (i < 0 || i >= m_blanks.GetSize() || !m_blanks[i]) return QRect();
    const CZeRect& rc = m_blanks[i]->m_rcBox;
    return QRect(QPoint(rc.left - 2, rc.top - 2), QPoint(rc.right + 1, rc.bottom));
}

// Works from m_pTopic, m_bDone, m_bContinuous and m_bPlaying, so it has to run again after a topic
// change or a submit.
void CLsStudyPage::UpdateButtons() {
    const bool topic = m_pTopic != nullptr;
    for (int id : kTopicButtons)
        if (CKsImgButton* b = Button(id)) b->EnableButton(topic);
    // A submitted fill-out cannot be submitted again: its button says so.
    if (CKsImgButton* b = Button(IDC_SUBMIT)) b->EnableButton(topic && !m_bDone);
    if (CKsImgButton* b = Button(IDC_PRINT)) b->EnableButton(false);
    if (CKsImgButton* b = Button(IDC_MP3)) b->EnableButton(topic && !m_pTopic->m_mp3.IsEmpty());
    if (m_pPosition) m_pPosition->Enable(topic);
    SetHighlight(IDC_CONTINUOUS, m_bContinuous);
    SetHighlight(IDC_PLAY, m_bPlaying);
}

// Must run after the sheet has set its own pointers, since they are copied here. The blank index
// and the answer box are reset directly and not through SelectBlank, which would first write the
// box's text into a blank of the old lesson.
void CLsStudyPage::InitPage() {
    if (CLsSheet* sheet = Sheet()) {
        m_pFile = sheet->m_pFile;
        m_pUFile = sheet->m_pUFile;
    }
    // The records of an earlier load are gone: nothing may point into them.
    m_nTopic = -1;
    m_pTopic = nullptr;
    m_nSentence = -1;
    m_nCurBlank = -1;
    m_bDone = 0;
    m_layouts.RemoveAll();
    m_blanks.FreeAll();
    m_picture.FreePicture();
    if (m_pAnswerBox) m_pAnswerBox->ShowEdit(0);
    const int topics = TopicCount();
    for (int k = 0; k < kLsMaxTopics; ++k)
        if (CKsImgButton* b = Button(IDC_TOPIC1 + k)) b->setVisible(k < topics);
    UpdateButtons();
}

void CLsStudyPage::ActivatePage(int flag) {
    CLsSheet* sheet = Sheet();
    CZeServices* main = Services();
    if (flag) {
        if (m_pVolume && main) m_pVolume->SetPos(main->GetLineLevel());
        SetTimer(kTimerPlay, 100);
        // Forced, because leaving the page closed the player and the same topic must be opened
        // again. A last topic of -1 becomes 0. The blanks are rebuilt too, so words typed but not
        // submitted are gone.
        SelectTopic(std::max(sheet ? sheet->m_nLastTopic : -1, 0), 1);
    } else {
        CZeMCIPlayer* player = Player();
        if (player && player->m_nDeviceId >= 0) StopPlayback(0);
        m_bPlaying = 0;
        SetHighlight(IDC_PLAY, false);
        if (player) player->Close();
        SelectBlank(-1, 0);
        KillTimer(kTimerPlay);
    }
}

// Returns 1 when the learner may move on and 0 when not. Going to page 1 or 2 of module 2 without
// a stored score is refused without asking; otherwise an open fill-out brings up a question.
// OnTopicButton passes page 0 and so gets the question.
int CLsStudyPage::QueryStop(int module, int page) {
    if (!m_pTopic) return 1;
    if (module == 2 && (page == 1 || page == 2) && m_pUFile && m_pUFile->GetStudy(m_nTopic) == -1) return 0;
    if (m_bDone) return 1;
    return MessageBox(K("학습이 완료되지 않았습니다.\n중지하시겠습니까?"), MB_YESNO) == IDYES ? 1 : 0;
}

void CLsStudyPage::SetPositionSlider(int ms) {
    if (m_pPosition) m_pPosition->SetPos(ms);
}

// forced reloads the topic already shown. A negative number leaves the page without a topic, its
// layout and blanks emptied.
void CLsStudyPage::SelectTopic(int k, int forced) {
    if (CLsSheet* sheet = Sheet()) sheet->m_nLastTopic = k;
    if (k == m_nTopic && !forced) return;
    SetPositionSlider(0);
    m_picture.FreePicture();
    // The old topic is wound up while m_pTopic and m_blanks still belong to it: SelectBlank writes
    // the box's text into the blank it was opened for.
    StopPlayback(1);
    SelectBlank(-1, 0);
    if (k >= TopicCount()) return;

    m_nTopic = k;
    m_pTopic = k >= 0 && m_pFile ? m_pFile->GetTopic(k) : nullptr;
    for (int i = 0; i < kLsMaxTopics; ++i)
        SetHighlight(IDC_TOPIC1 + i, i == k);
    m_nSentence = -1;
    m_nRight = 0;
    m_bDone = 0;
    m_nBlankCount = 0;
    m_nCurBlank = -1;
    if (m_pTopic) {
        m_textFont.SetFontEx(-PointsToPixels(SafePoints(m_pTopic->m_nFontSize)), false, K("굴림"));
        if (m_pAnswerBox) m_pAnswerBox->SetEditFont(m_textFont);
        const int score = m_pUFile ? m_pUFile->GetStudy(k) : -1;
        // A score of 0 or more, 0 included, means the fill-out was submitted earlier. m_bDone has
        // to be set before BuildLayout, which fills in the stored answers only then.
        if (score >= 0) {
            m_bDone = 1;
            m_nRight = score;
        }
        BuildLayout();
        m_nBlankCount = m_blanks.GetSize();
        CZeMCIPlayer* player = Player();
        int length = 0;
        // When the topic has no audio or it cannot be opened, Close drops whatever the player
        // held, so Play cannot sound the previous topic; length stays 0.
        if (player && !m_pTopic->m_audio.IsEmpty() &&
            player->OpenDataFile(m_pTopic->m_audio.GetData(),
                                 static_cast<size_t>(m_pTopic->m_audio.GetSize()), 1))
            length = static_cast<int>(player->m_nLength);
        else if (player)
            player->Close();
        if (m_pPosition) m_pPosition->SetRange(0, length);
        SetPositionSlider(0);
        if (!m_pTopic->m_picture.IsEmpty())
            m_picture.LoadFromMemory(m_pTopic->m_picture.GetData(),
                                     static_cast<size_t>(m_pTopic->m_picture.GetSize()));
    } else {
        m_layouts.RemoveAll();
        m_blanks.FreeAll();
    }
    UpdateButtons();
    update();
}

void CLsStudyPage::BuildLayout() {
    m_layouts.RemoveAll();
    m_blanks.FreeAll();
    if (!m_pTopic) return;
    const CQtTextMeasure measure(m_textFont.GetFont());
    CWordLayout layout;
    layout.Begin(&measure, 2, 12, 18, 40, 704);
    for (int i = 0; i < m_pTopic->m_sentences.GetSize(); ++i) {
        // Each sentence gets an entry, even a missing or empty one, so an index in m_layouts is
        // also the index in m_sentences. Drawing and playback rely on that.
        auto* sentence = new CZeSentence;
        sentence->m_nSentenceNo = i;
        m_layouts.Add(sentence);
        const CLsSentence* s = m_pTopic->m_sentences[i];
        if (s && !s->m_strText.empty()) layout.LayoutWords(s->m_strText, sentence);
    }
    for (const CZeSentence* s : m_layouts)
        m_blanks.CollectBlanks(*s);
    if (m_bDone && m_pUFile) {
        // The smaller count wins: with 8 blanks and 6 stored answers, blanks 0 to 5 are filled and
        // the last two stay as they were collected.
        const int n = std::min(m_blanks.GetSize(), m_pUFile->GetAnswerCount(m_nTopic));
        for (int i = 0; i < n; ++i)
            m_blanks[i]->m_strLearner = m_pUFile->GetAnswer(m_nTopic, i);
    }
}

void CLsStudyPage::StartPlayback() {
    CZeMCIPlayer* player = Player();
    if (!player || player->m_nDeviceId < 0 || !m_pTopic || m_bPlaying) return;
    player->Play(0);
    m_bPlaying = 1;
    SetHighlight(IDC_PLAY, true);
}

// keep 1 leaves the position where the sound stopped, as for Pause; keep 0 goes back to the start
// of the current sentence, even when nothing was playing. Without a current sentence there is
// nothing to seek to.
void CLsStudyPage::StopPlayback(int keep) {
    CZeMCIPlayer* player = Player();
    if (m_bPlaying) {
        if (player) player->Stop();
        m_bPlaying = 0;
        SetHighlight(IDC_PLAY, false);
    }
    if (!keep && player && m_pTopic && m_nSentence >= 0 && m_nSentence < SentenceCount())
        if (const CLsSentence* s = m_pTopic->m_sentences[m_nSentence]) player->SeekTo(s->m_nStartMs);
}

// Moves the player to sentence i, but sound goes on only if it was playing before. The stop also
// clears m_bPlaying, without which StartPlayback would return at once.
void CLsStudyPage::PlaySentence(int i) {
    CZeMCIPlayer* player = Player();
    if (!player || !m_pTopic || i < 0 || i >= SentenceCount()) return;
    const int wasPlaying = m_bPlaying;
    if (wasPlaying) StopPlayback(1);
    if (const CLsSentence* s = m_pTopic->m_sentences[i]) player->SeekTo(s->m_nStartMs);
    if (wasPlaying) StartPlayback();
}

// play 0 moves only the marking; play 1 moves the sound too. Choosing the current sentence again
// does nothing unless forced, so a click on it does not restart the audio. A new choice starts its
// repeat count at zero.
void CLsStudyPage::SelectSentence(int i, int play, int forced) {
    if (i == m_nSentence && !forced) return;
    m_nSentence = i;
    m_nRepeatDone = 0;
    if (play) {
        if (i < 0) {
            StopPlayback(0);
        } else {
            PlaySentence(i);
            if (!m_bPlaying) StartPlayback();
        }
    }
    update();
    if (CZeMCIPlayer* player = Player()) SetPositionSlider(static_cast<int>(player->GetPosition()));
}

void CLsStudyPage::OnTimer(unsigned id) {
    if (id != kTimerPlay || !m_bPlaying) return;
    CZeMCIPlayer* player = Player();
    if (!player) return;
    const int pos = static_cast<int>(player->GetPosition());
    const int length = static_cast<int>(player->m_nLength);
    SetPositionSlider(pos);
    const LsStudyTick step =
        LsStudyTimerStep(m_pTopic, m_bContinuous, pos, length, m_nSentence, m_nRepeat, m_nRepeatDone);
    // The sound runs on across sentences here, so only the marking follows it: play is 0, and the
    // step's repeat and replay values are not read.
    if (m_bContinuous) {
        if (step.select >= 0) SelectSentence(step.select, 0, 0);
        if (step.stopKeep) StopPlayback(1);
        return;
    }
    m_nRepeatDone = step.repeatDone;
    // PlaySentence and not SelectSentence: for the same sentence that would return early or, when
    // forced, zero the repeat count just stored.
    if (step.replay)
        PlaySentence(m_nSentence);
    else if (step.stopAtStart)
        StopPlayback(0);
    else if (step.stopKeep)
        StopPlayback(1);
}

void CLsStudyPage::OnTopicButton(int k) {
    if (!LsStudyTopicButtonAllowed(k, m_nTopic, m_bDone)) return;
    if (QueryStop(2, 0)) SelectTopic(k, 0);
}

void CLsStudyPage::OnCommand(int id) {
    if (id >= IDC_TOPIC1 && id <= IDC_TOPIC5) {
        OnTopicButton(id - IDC_TOPIC1);
        return;
    }
    switch (id) {
    case IDC_SUBMIT:
        SubmitFillOut();
        break;
    case IDC_PREV:
        if (m_pTopic && m_nSentence - 1 >= 0) SelectSentence(m_nSentence - 1, 1, 0);
        break;
    case IDC_NEXT:
        // From no sentence, -1, Next goes to 0. With 8 sentences, index 7 gives 8 < 8, which is
        // false, so Next stops at the last one.
        if (m_pTopic && m_nSentence + 1 < SentenceCount()) SelectSentence(m_nSentence + 1, 1, 0);
        break;
    case IDC_PAUSE:
        StopPlayback(1);
        break;
    case IDC_STOP:
        StopPlayback(0);
        break;
    case IDC_PLAY:
        // In continuous mode Play returns to the start of the marked sentence: the forced
        // selection clears its repeat count and the stop seeks back. Otherwise playback starts
        // without a seek.
        if (m_bContinuous && m_nSentence >= 0) {
            SelectSentence(m_nSentence, 0, 1);
            StopPlayback(0);
        }
        StartPlayback();
        break;
    case IDC_MP3:
        SaveMp3();
        break;
    case IDC_VOCAB:
        m_bHideVocab = !m_bHideVocab;
        update();
        break;
    case IDC_CONTINUOUS:
        m_bContinuous = !m_bContinuous;
        SetHighlight(IDC_CONTINUOUS, m_bContinuous);
        break;
    case IDC_REPEAT_DOWN:
        m_nRepeat = std::max(m_nRepeat - 1, 1);
        update(RepeatRect());
        break;
    case IDC_REPEAT_UP:
        m_nRepeat = std::min(m_nRepeat + 1, kLsRepeatEndless);
        update(RepeatRect());
        break;
    default:
        CZePage::OnCommand(id);
    }
}

qintptr CLsStudyPage::OnMessage(unsigned msg, quintptr wParam, qintptr lParam) {
    if (msg == static_cast<unsigned>(WM_SLIDER_MOVED) && wParam == static_cast<quintptr>(IDC_VOLUME)) {
        if (CZeServices* main = Services())
            main->SetLineLevel(static_cast<int>(std::clamp<qintptr>(lParam, 0, 100)));
        return 0;
    }
    if (msg == static_cast<unsigned>(WM_SLIDER_MOVED) && wParam == static_cast<quintptr>(IDC_POSITION)) {
        // A sentence other than the current one is played from its start, not from the exact spot
        // the slider was moved to; a negative index stops playback.
        if (m_pTopic) SelectSentence(SentenceAt(m_pTopic, static_cast<int>(lParam)), 1, 0);
        return 0;
    }
    if (msg == WM_EDIT_ENTER_CHAR && wParam == 1) {
        OnEnterInBox();
        return 0;
    }
    return CZePage::OnMessage(msg, wParam, lParam);
}

void CLsStudyPage::OnEnterInBox() {
    if (!m_pAnswerBox) return;
    if (!m_bBoxYellow) {
        m_bBoxYellow = true;
        m_pAnswerBox->SetBkColor(kYellow);
    }
    // Enter moves on to the next blank and plays its sentence; if that is already the current one,
    // SelectSentence returns early and the sound is left alone. With 5 blanks and the last, 4,
    // open, next is 5 and the box stays where it is.
    const int next = m_nCurBlank + 1;
    if (m_nCurBlank < 0 || next >= m_blanks.GetSize()) return;
    if (const CZeBlank* b = m_blanks[next]) SelectSentence(b->m_nSentenceNo, 1, 0);
    SelectBlank(next, 0);
}

void CLsStudyPage::OnLButtonDown(const QPoint& pt) {
    if (!m_pTopic) return;
    const int sentence = m_layouts.HitTest(pt.x(), pt.y());
    // A click beside the text closes the box and keeps the typed word. A click on a sentence but
    // on none of its blanks selects the sentence and leaves an open box where it is.
    if (sentence < 0) {
        SelectBlank(-1, 0);
        return;
    }
    SelectSentence(sentence, 1, 0);
    const int blank = m_blanks.HitTest(pt.x(), pt.y());
    if (blank >= 0) SelectBlank(blank, 0);
}

void CLsStudyPage::mousePressEvent(QMouseEvent* event) {
    Guarded([&] {
        if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
    });
}

// Typed words reach their blank here: the box's text is stored under the old index before
// m_nCurBlank changes. Passing -1 stores the text and hides the box. After a submit the method
// does nothing, so the scored answers cannot change.
void CLsStudyPage::SelectBlank(int i, int forced) {
    if (m_bDone) return;
    if (i == m_nCurBlank && !forced) return;
    if (m_nCurBlank >= 0 && m_nCurBlank < m_blanks.GetSize() && m_blanks[m_nCurBlank] && m_pAnswerBox)
        m_blanks[m_nCurBlank]->m_strLearner = LsCleanAnswer(m_pAnswerBox->GetWindowText());
    m_nCurBlank = i;
    if (m_pAnswerBox) {
        if (i >= 0 && i < m_blanks.GetSize() && m_blanks[i]) {
            m_pAnswerBox->SetWindowText(m_blanks[i]->m_strLearner);
            m_pAnswerBox->setGeometry(AnswerBoxRect(i));
            m_pAnswerBox->ShowEdit(1);
            m_pAnswerBox->setFocus();
        } else {
            m_pAnswerBox->ShowEdit(0);
        }
    }
    update();
}

void CLsStudyPage::SubmitFillOut() {
    if (!m_pTopic || m_bDone) return;
    StopPlayback(1);
    if (MessageBox(K("학습완료 하면 더 이상 수정을 할 수 없습니다.\n학습을 완료 하시겠습니까?"), MB_YESNO) !=
        IDYES)
        return;
    // Forced, so that the box is emptied into its blank and hidden before scoring. It must come
    // before m_bDone is set, as SelectBlank does nothing after that.
    SelectBlank(-1, 1);
    const LsFillOutScore score = LsScoreFillOut(m_blanks);
    if (!score.complete) {
        MessageBox(K("빈칸을 모두 입력하세요."), MB_OK);
        return;
    }
    std::vector<std::string> texts;
    for (const CZeBlank* b : m_blanks)
        texts.push_back(b ? b->m_strLearner : std::string());
    // Stored before anything is sent: the answer block and the completion check below both read
    // the result holder.
    if (m_pUFile) {
        m_pUFile->SetAnswers(m_nTopic, texts);
        m_pUFile->SetStudy(m_nTopic, score.right);
    }
    m_nRight = score.right;
    m_bDone = 1;
    UpdateButtons();
    update();

    CLsSheet* sheet = Sheet();
    CZeServices* main = Services();
    if (sheet && main && m_pUFile && sheet->MayReport()) {
        CZeDataFile block;
        m_pUFile->BuildAnswerBlock(m_nTopic, block);
        // Topics count from 0 here and from 1 in the address and the upload name: topic 0 with 7
        // right is passed as 1 and 7.
        const std::string fillout = LsFilloutResultUrl(StudyServer(*main), main->StudyInfo(), sheet->IndexQuery(),
                                                       m_nTopic + 1, score.right);
        // The fill-out report goes only after the answers arrived, and the unit-complete
        // notice it may make due only after it: when the answers are kept to be sent
        // later, both wait behind them in that order.
        std::vector<std::string> then{fillout};
        if (const std::string complete = sheet->CompletionUrlIfDue(); !complete.empty()) then.push_back(complete);
        if (!sheet->Upload(K("채점결과"), LnsUploadUrl(StudyServer(*main)),
                           LsAnswerUploadName(main->StudyInfo(), m_nTopic + 1), block,
                           StudyMsg::LsAnswerUploadFailed, then))
            return;
        // A failed report also ends the method, so the unit-complete notice is not sent ahead of a
        // result that did not count.
        if (!sheet->Report(K("학습결과"), fillout, StudyMsg::StudyResultFailed)) return;
        sheet->ReportCompletion();
    }
    update();
    if (main) main->PumpWait(1000);
    MessageBox(K("틀린부분을 재 학습한 후 Test로 이동해 주세요"), MB_OK);
}

void CLsStudyPage::SaveMp3() {
    if (!m_pTopic || m_pTopic->m_mp3.IsEmpty()) return;
    std::string path;
    // The topic's own file name in the learner's music folder, or where the last file of
    // this run went.
    CZeServices* s = Services();
    const std::string name =
        LsSaveMp3Name(m_pTopic->m_audio.m_strPath, s ? s->StudyInfo().m_strDate : std::string(), m_nTopic + 1);
    if (m_saveFolder.isEmpty()) {
        m_saveFolder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        if (m_saveFolder.isEmpty() || !QDir(m_saveFolder).exists()) m_saveFolder = QDir::homePath();
    }
    if (!PromptSaveFile(this, "mp3", "mp3 file(*.mp3)|*.mp3||", name, path, m_saveFolder)) return;
    // Only a chosen path gets this far; its folder is remembered even if the write below fails.
    m_saveFolder = QFileInfo(QFile::decodeName(path.c_str())).absolutePath();
    const auto written = zel_file::WriteAtomic(path, {m_pTopic->m_mp3.View()});
    MessageBox(written == zel_file::kWritten ? K("파일이 저장되었습니다.") : K("파일을 저장하지 못했습니다."),
               MB_OK);
}

void CLsStudyPage::DrawPage(QPainter& dc) {
    CZePage::DrawPage(dc);
    CZeFont counts(K("굴림체"), 13);
    counts.SetFontEx(13, true, K("굴림체"), kWhite);
    counts.DrawTextColoured(dc,
                            m_nRepeat == kLsRepeatEndless ? K("무한") : StrFormat("%d ", m_nRepeat) + K("회"),
                            RepeatRect(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Wrong is what is left of the blanks: 10 with 7 right gives 3. Until the submit it is held at
    // 0, or every blank would count as wrong.
    const int wrong = m_bDone ? m_nBlankCount - m_nRight : 0;
    const unsigned centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    counts.DrawTextColoured(dc, StrFormat("%d", m_nBlankCount), BlankCountRect(), centred);
    counts.DrawTextColoured(dc, StrFormat("%d", m_nRight), RightCountRect(), centred);
    counts.DrawTextColoured(dc, StrFormat("%d", wrong), WrongCountRect(), centred);
    if (!m_pTopic) return;

    if (!m_bHideVocab) {
        CZeFont vocab;
        vocab.SetFontEx(-PointsToPixels(10), true, K("굴림"), kWhite);
        vocab.DrawTextColoured(dc, m_pTopic->m_strVocabulary, VocabRect(), DT_LEFT | DT_WORDBREAK);
        m_picture.DrawPicture(dc, PictureRect().x(), PictureRect().y(), PictureRect().width(),
                              PictureRect().height());
    }

    dc.save();
    dc.setFont(m_textFont.GetFont());
    dc.setPen(kWhite);
    dc.setBackgroundMode(Qt::TransparentMode);
    for (int i = 0; i < m_layouts.GetSize(); ++i) {
        const CZeSentence* s = m_layouts[i];
        if (!s) continue;
        // Filled before the words, which it would otherwise cover.
        if (i == m_nSentence) FillRegion(dc, s->m_rgnHit, kBlue);
        DrawSentenceWords(dc, *s, 0);
    }
    DrawAllBlanks(dc, m_blanks,
                  m_bDone ? (BLANK_LEARNER | BLANK_UNDERLINE | BLANK_MARK_WRONG)
                          : (BLANK_LEARNER | BLANK_UNDERLINE),
                  kYellow);
    dc.restore();

    if (m_bDone) {
        CZeFont right;
        right.SetFontEx(-PointsToPixels(10), false, K("굴림"), kRed);
        dc.save();
        dc.setFont(right.GetFont());
        dc.setPen(kRed);
        for (const CZeBlank* b : m_blanks) {
            if (!b || !b->IsWrong()) continue;
            // The right answer is drawn just above the blank, reaching 3 pixels into it: a blank
            // with top 100 and height 20 gives a rectangle from 83 to 103. DT_BOTTOM puts the text
            // at its lower edge, and DT_NOCLIP lets a longer answer run past the sides.
            const int bottom = b->m_rcBox.top + 3;
            const QRect box(b->m_rcBox.left, bottom - b->m_rcBox.Height(), b->m_rcBox.Width(),
                            b->m_rcBox.Height());
            // Red alone does not read on the current sentence's blue band: a black outline
            // keeps it legible there and is all but invisible on the dark well.
            DrawOutlinedText(dc, TextForDrawing(b->m_strRight, DT_SINGLELINE), box,
                             DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP, kCorrectionOutline);
        }
        dc.restore();
    }
}
