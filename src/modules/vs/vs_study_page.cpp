/*
 * Shows the words of a lesson one at a time, speaks them and moves through them by itself.
 * SelectWord is the hub: the previous and next buttons, playback and blink mode go through it, and
 * in normal playback it starts the speech or sets m_dwDeadline. Two clocks drive the page: a poll
 * of m_dwDeadline leads to OnDeadline, which handles repeats, groups and the next word, while in
 * blink mode a one-second tick runs BlinkTick. m_bPlaying gates both, and m_bBlink picks between
 * them. InitPage has to fetch the file pointers from the sheet before words can be shown.
 */
#include "modules/vs/vs_study_page.h"

#include "settings/config.h"
#include "data/vs_records.h"
#include "modules/vs/vs_sheet.h"
#include "resources/skin_bitmaps.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"
#include "ui/bitmap.h"
#include "ui/bitmap_slider.h"
#include "ui/font.h"
#include "ui/image_button.h"
#include "ui/services.h"
#include "ui/text_draw.h"
#include "ui/tts_error.h"
#include "ui/twinkle_setup_dialog.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Texts of the page, CP949.
std::string Text(const char* utf8) { return Utf8ToCp949(utf8); }
const std::string kFaceBatang = Utf8ToCp949("바탕");
const std::string kFaceGulimChe = Utf8ToCp949("굴림체");
const std::string kFaceArial = "Arial";

// Marks exist for words 0..199.
constexpr int kMaxMarkIndex = 199;

// Control id, bitmap, left and top. The ids are the IDC_ values of the header as plain numbers.
// 1018 to 1026 are absent because OnInitDialog makes the layout boxes itself.
const CImageButtonDef kButtons[] = {
    {1027, 160, 12, 676},  {1028, 150, 46, 676},  {1031, 191, 80, 676},  {1029, 159, 114, 676},
    {1030, 152, 148, 676}, {1032, 151, 12, 700},  {1034, 164, 144, 700}, {1035, 147, 326, 676},
    {1009, 157, 368, 676}, {1010, 154, 409, 676}, {1011, 156, 450, 676}, {1012, 161, 491, 676},
    {1013, 146, 532, 676}, {1036, 162, 573, 676}, {1014, 148, 664, 683}, {1015, 158, 712, 683},
    {1016, 163, 761, 683}, {1017, 153, 810, 683}, {1037, 166, 815, 669},
};

// The buttons of the five settings, by setting number.
const int kSettingButtons[] = {0, 1027, 1028, 1031, 1029, 1030};

// The lowest byte is red, then green, then blue: 0x00FF8000 gives red 0, green 128, blue 255. The
// top byte is ignored.
QColor GdiColour(int32_t c) {
    const auto u = static_cast<uint32_t>(c);
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

// A "바탕" bold font of the given points in colour.
CZeFont BatangBold(int points, QColor colour) {
    CZeFont font;
    font.SetFontEx(-PointsToPixels(points), true, kFaceBatang, colour);
    return font;
}

} // namespace

CVsStudyPage::CVsStudyPage() = default;
CVsStudyPage::~CVsStudyPage() = default;

// The first failure returns false. m_pVolume is made after the last step that can fail, so it is
// still null then, a case ActivatePage allows for.
bool CVsStudyPage::OnInitDialog() {
    if (!m_bmpSkin.Load(132)) return false;
    if (!CreateImageButtons(*this, kButtons)) return false;
    // The nine layout check boxes share bitmap 149; each shows its number.
    const QImage box = LoadSkinImage(149);
    QFont digits(FontFamilyForFace(kFaceArial));
    digits.setPixelSize(12);
    digits.setBold(true);
    for (int n = 1; n <= 9; ++n) {
        // Ids run on from IDC_LAYOUT1 and the boxes sit 19 pixels apart, so box 9 has id 1026 and
        // starts at 839. OnCommand turns the id back into the layout number, which needs the ids
        // to stay consecutive.
        const CImageButtonDef layout{IDC_LAYOUT1 + n - 1, 149, 687 + 19 * (n - 1), 711};
        std::vector<CKsImgButton*> made;
        if (!CreateImageButtons(*this, std::span(&layout, 1), &made) || made.size() != 1 ||
            !made[0]->SetStripBitmap(LabelStrip(box, QString::number(n), digits), true))
            return false;
    }
    m_pVolume = new CBitmapSlider(this, IDC_VOLUME);
    m_pVolume->SetChannelBitmaps(219, 220, false, QColor());
    m_pVolume->SetThumbBitmaps(221, 218, true, CBitmapSlider::ColourFromPixel());
    // The same 0..100 range to which OnMessage clamps a position before it sets the line level.
    m_pVolume->SetRange(0, 100);
    m_pVolume->SetPageSize(10);
    m_pVolume->move(206, 707);
    // The control relay passes the slider's messages to OnMessage.
    AddControl(m_pVolume, IDC_VOLUME);
    // Without tracking, Qt sends move events only while a button is held, and the hand cursor over
    // the list would not follow the mouse.
    setMouseTracking(true);
    UpdateControls();
    return true;
}

// Null when the page has no sheet or one of another type; callers test for it.
CVsSheet* CVsStudyPage::Sheet() const { return dynamic_cast<CVsSheet*>(m_pSheet); }

int CVsStudyPage::WordCount() const { return m_pFile ? m_pFile->GetWordCount() : 0; }

// True implies that m_pFile is set, because WordCount gives 0 without it. The speaking and drawing
// code relies on this before it uses m_pFile.
bool CVsStudyPage::HasWords() const { return SheetHasData() && WordCount() > 0; }

CKsImgButton* CVsStudyPage::Button(int id) const { return dynamic_cast<CKsImgButton*>(GetDlgItem(id)); }

void CVsStudyPage::SetHighlight(int id, bool on) {
    if (CKsImgButton* b = Button(id)) b->SetHighlight(on);
}

// Words past index 199 and pages without a user file read as unmarked, so blink mode keeps showing
// word 200 and later ones on every pass.
int CVsStudyPage::GetMark(int index) const {
    return m_pUFile && index >= 0 && index <= kMaxMarkIndex ? m_pUFile->GetKnownMark(index) : 0;
}

void CVsStudyPage::SetMark(int index, int value) {
    if (m_pUFile && index >= 0 && index <= kMaxMarkIndex) m_pUFile->SetKnownMark(index, value);
}

// The cached speech and picture are tied to a word index alone. They are dropped here because the
// same index can mean another word once the file changes.
void CVsStudyPage::InitPage() {
    if (CVsSheet* sheet = Sheet()) {
        m_pFile = sheet->m_pFile;
        m_pUFile = sheet->m_pUFile;
    }
    // At -1 the next SelectWord sees a change of word and loads its picture.
    m_nCurWord = -1;
    m_nTtsWord = -1;
    m_nTtsFailedWord = -1;
    m_speech.FreeSpeechBuffer();
    m_picture.FreePicture();
    UpdateControls();
}

// The defaults are a static object because the function returns a reference, which must outlive
// the call.
const CConfig& CVsStudyPage::Settings() const {
    static const CConfig defaults;
    CZeServices* main = Services();
    return main ? main->Config() : defaults;
}

// Zero means that no deadline is set and has to stay zero; adding to it would arm a deadline long
// past, which the next poll would fire.
void CVsStudyPage::OnTimersHeld(TickMs spent) {
    if (m_dwDeadline) m_dwDeadline += spent;
}

void CVsStudyPage::ActivatePage(int flag) {
    CZeServices* main = Services();
    if (flag) {
        if (m_pVolume && main) m_pVolume->SetPos(main->GetLineLevel());
        // The deadline is polled every 500 ms, so a word can change up to about half a second
        // after its deadline.
        SetTimer(kTimerDeadline, 500);
        KillTimer(kTimerMove);
        // Set again on each visit, so a move time changed in the settings takes effect here.
        SetTimer(kTimerMove, Settings().m_nMoveTime);
        SelectWord(0);
        UpdateControls();
    } else {
        // Leaving the page pauses as the pause button does, so that coming back never
        // fires a deadline left from before.
        m_bPlaying = 0;
        m_dwDeadline = 0;
        SetHighlight(IDC_PLAY, false);
        if (main) main->Player().Close();
        // The blink timer is not among the timers killed; its ticks do nothing while m_bPlaying is
        // 0.
        KillTimer(kTimerDeadline);
        KillTimer(kTimerOther);
        KillTimer(kTimerMove);
        UpdateControls();
    }
}

// Returns 1 to let the change happen and 0 to refuse it. Page 2 of module 1 needs a score for each
// test, and a negative score means there is none: scores 8, -1 and 5 give 0. Tests are numbered
// from 1.
int CVsStudyPage::QueryStop(int module, int page) {
    if (module != 1 || page != 2 || !m_pFile || !m_pUFile) return 1;
    for (int t = 1; t <= m_pFile->GetTestCount(); ++t)
        if (m_pUFile->GetScore(t) < 0) return 0;
    return 1;
}

// Turns the layout number into the field shown large, which is also the one SpeakWord speaks, and
// the fields listed below it in drawing order. Layout 0, the state before a box is chosen, looks
// like layout 5 but highlights no box.
void CVsStudyPage::DeriveFields() {
    switch (m_nLayout) {
    case 1: m_nMainField = 1; m_extraFields = {}; break;
    case 2: m_nMainField = 1; m_extraFields = {2}; break;
    case 3: m_nMainField = 1; m_extraFields = {2, 3}; break;
    case 4: m_nMainField = 1; m_extraFields = {2, 3, 4}; break;
    case 6: m_nMainField = 4; m_extraFields = {1, 3}; break;
    case 7: m_nMainField = 2; m_extraFields = {}; break;
    case 8: m_nMainField = 2; m_extraFields = {1}; break;
    case 9: m_nMainField = 2; m_extraFields = {3, 1}; break;
    default: m_nMainField = 1; m_extraFields = {2, 3, 4, 5}; break; // 0 and 5
    }
    // Layout 6, for example, has main field 4 and extras 1 and 3, which makes 3.
    m_nFieldCount = 1 + static_cast<int>(m_extraFields.size());
}

// An index out of range selects nothing (-1). The blink phase and its seconds start afresh on each
// call, also when the same word is selected again for a repetition.
void CVsStudyPage::SelectWord(int index) {
    const int previous = m_nCurWord;
    m_nCurWord = HasWords() && ValidWord(index) ? index : -1;
    m_bFirstPhase = 1;
    m_nBlinkSeconds = 0;
    DeriveFields();
    // A repetition keeps the picture already loaded, so it is not decoded again.
    if (m_nCurWord >= 0 && m_nCurWord != previous) {
        m_picture.FreePicture();
        if (const CVcWord* word = m_pFile->GetWord(m_nCurWord)) {
            if (!word->m_picture.IsEmpty())
                m_picture.LoadFromMemory(word->m_picture.GetData(), static_cast<size_t>(word->m_picture.GetSize()));
        }
    }
    // Blink mode is left out because BlinkTick decides when to speak there. With speech on,
    // SpeakWord sets the deadline itself once it knows the length of the audio; with speech off
    // the pause alone counts.
    if (!m_bBlink && m_bPlaying) {
        if (m_bSpeak)
            SpeakWord();
        else
            m_dwDeadline = ComputeDeadline(0);
    }
    update();
}

// Plays the main field of the current word and sets the deadline that follows it. Audio is
// synthesised once per word and kept in m_speech, with m_nTtsWord naming its owner, so repetitions
// need no new request.
void CVsStudyPage::SpeakWord() {
    if (!HasWords() || !ValidWord(m_nCurWord)) return;
    CZeServices* main = Services();
    const CVcWord* word = m_pFile->GetWord(m_nCurWord);
    if (!main || !word) return;
    ++m_nSpeakCount;
    int length = 0;
    const std::string& text = word->GetField(m_nMainField);
    bool haveAudio = m_nTtsWord == m_nCurWord && m_speech.HasData();
    if (!haveAudio && !text.empty() && m_nTtsFailedWord != m_nCurWord) {
        CTTSLib& tts = main->GetTts();
        // The speed counts at synthesis; audio already held for this word keeps the speed it was
        // made with.
        tts.SetSpeed(m_nSpeed);
        ++m_nSynthesisCount;
        if (main->Transfers().Speak(tts, text, m_speech)) {
            m_nTtsWord = m_nCurWord;
            m_nTtsFailedWord = -1;
            haveAudio = true;
        } else {
            // One message per item: its further repetitions stay silent on the same schedule.
            m_nTtsFailedWord = m_nCurWord;
            m_nTtsWord = -1;
            ShowTtsError(tts.m_nLastError);
        }
    }
    if (haveAudio) {
        main->Player().Close();
        if (main->Player().OpenBuffer(m_speech.m_pData, static_cast<size_t>(m_speech.m_nSize), 0)) {
            // Capped at one hour, 3,600,000 ms, which fits an int.
            length = static_cast<int>(std::min<unsigned>(main->Player().m_nLength, 3600u * 1000u));
            main->Player().Play(0);
        }
    }
    m_nLastAudioMs = length;
    // Set even when nothing could be played: length 0 leaves just the pause, so playback goes on
    // in silence. In blink mode OnTimer ignores this deadline.
    m_dwDeadline = ComputeDeadline(length);
}

// The time to move on is now plus the audio plus a pause. Following along doubles the audio time,
// to leave room to repeat it aloud. With 1500 ms of audio, following on, three repetitions and a
// gap of 1 second within them, the first playing ends 4000 ms from now.
TickMs CVsStudyPage::ComputeDeadline(int audioMs) const {
    const TickMs audio = static_cast<TickMs>(std::max(audioMs, 0)) * (m_bFollowRead ? 2 : 1);
    // This has to agree with the repeat branch of OnDeadline: the short gap belongs between
    // playings of one word. The last playing, and every playing while groups are on, uses the gap
    // between words.
    const bool repeatFollows =
        m_nGroup == 1 && m_nRepeat > 1 && (m_nRepeat == kEndlessRepeat || m_nRepeatDone + 1 < m_nRepeat);
    const int pause = repeatFollows ? m_nGapWithin : m_nGapBetween;
    return TickCount() + static_cast<TickMs>(pause) * 1000 + audio;
}

// Chooses what follows the word just finished. Without groups a word is repeated, then the next
// one comes. With groups the words are played once through, the whole group is repeated, and then
// the next group starts. With automatic running off, playback pauses where the next word or group
// would start.
void CVsStudyPage::OnDeadline() {
    if (CZeServices* main = Services()) main->Player().Stop();
    // Cleared first, since the branches that end playback set no new one and the poll would fire
    // again.
    m_dwDeadline = 0;
    const bool more = m_nRepeat == kEndlessRepeat || m_nRepeatDone + 1 < m_nRepeat;
    // A repeat count of 1 takes this path whatever the group size, as a group played once is the
    // same as its words in order.
    if (m_nGroup == 1 || m_nRepeat == 1) {
        // With a count of 3, m_nRepeatDone goes 0, 1, 2 and then 2 + 1 < 3 fails, so the word is
        // played three times in all.
        if (m_nRepeat > 1 && more) {
            ++m_nRepeatDone;
            SelectWord(m_nCurWord);
            return;
        }
        if (m_nRepeat > 1) m_nRepeatDone = 0;
        if (!m_bAuto) {
            PausePlayback();
            return;
        }
        if (ValidWord(m_nCurWord + 1)) {
            SelectWord(m_nCurWord + 1);
        } else {
            m_bPlaying = 0;
            SetHighlight(IDC_PLAY, false);
        }
        return;
    }
    // The test for a valid word ends a short last group early: with 11 words, a group of 3
    // starting at 9 plays 9 and 10, then counts as complete.
    if (m_nGroupPos + 1 < m_nGroup && ValidWord(m_nGroupStart + m_nGroupPos + 1)) {
        ++m_nGroupPos;
        SelectWord(m_nGroupStart + m_nGroupPos);
        return;
    }
    m_nGroupPos = 0;
    if (more) {
        ++m_nRepeatDone;
        SelectWord(m_nGroupStart);
        return;
    }
    if (!m_bAuto) {
        PausePlayback();
        return;
    }
    m_nRepeatDone = 0;
    // When no word is left at the next group's start, playback stops and the last word stays on
    // the page.
    if (ValidWord(m_nGroupStart + m_nGroup)) {
        m_nGroupStart += m_nGroup;
        SelectWord(m_nGroupStart);
    } else {
        m_bPlaying = 0;
        SetHighlight(IDC_PLAY, false);
    }
}

// Keeps the current word and blink mode as they are. The counts of repeats and groups stay too;
// Play resets them.
void CVsStudyPage::PausePlayback() {
    m_bPlaying = 0;
    if (CZeServices* main = Services()) main->Player().Stop();
    m_dwDeadline = 0;
    SetHighlight(IDC_PLAY, false);
}

// Gives -1 when no unmarked word is left, and also when start is already past the last word.
int CVsStudyPage::FirstUnmarked(int start) const {
    for (int i = std::max(start, 0); i < WordCount(); ++i)
        if (!GetMark(i)) return i;
    return -1;
}

int CVsStudyPage::PrevUnmarked() const {
    for (int i = std::min(m_nCurWord - 1, WordCount() - 1); i >= 0; --i)
        if (!GetMark(i)) return i;
    return -1;
}

// Shows the first unmarked word but does not start playback: the ticks have no effect until Play
// sets m_bPlaying.
void CVsStudyPage::StartBlink(int englishFirst) {
    const int first = FirstUnmarked(0);
    if (first < 0) {
        // Every word is known: blink mode ends at once, its button with it.
        StopBlink();
        SetHighlight(IDC_BLINK, false);
        return;
    }
    m_bEnglishFirst = englishFirst ? 1 : 0;
    // Set before SelectWord, which would otherwise treat the word as normal playback if that were
    // running.
    m_bBlink = 1;
    SelectWord(first);
    m_bFirstPhase = 1;
    m_nBlinkSeconds = 0;
    m_nBlinkPass = 0;
    update();
    SetTimer(kTimerBlink, 1000);
    UpdateControls();
}

// Leaves the highlight of the blink button to the callers.
void CVsStudyPage::StopBlink() {
    m_bBlink = 0;
    KillTimer(kTimerBlink);
    UpdateControls();
    update();
}

// One call is one second of a word's showing. With a first time of 2 and a second time of 3, the
// second tick brings up both fields and the fifth moves to the next unmarked word. Nothing
// advances while playback is paused.
void CVsStudyPage::BlinkTick() {
    if (!m_bBlink || !m_bPlaying) return;
    const CConfig& config = Settings();
    ++m_nBlinkSeconds;
    if (m_bFirstPhase) {
        if (m_nBlinkSeconds < config.m_nFirstTwinkleTime) return;
        m_bFirstPhase = 0;
        // Speech goes with the moment field 1 appears. In this order that is the second phase; in
        // the other it is the start of the word, handled at the end of this method and by Play.
        if (!m_bEnglishFirst) SpeakWord();
        m_nBlinkSeconds = 0;
        update(DisplayRect());
        return;
    }
    if (m_nBlinkSeconds < config.m_nSecondTwinkleTime) return;
    int next = FirstUnmarked(m_nCurWord + 1);
    if (next < 0) {
        // A pass ends when no unmarked word follows. With a count of 2, the first end starts again
        // from the top and the second one pauses. Marks set during the pass are taken into account
        // by the new search.
        ++m_nBlinkPass;
        if (m_nBlinkPass >= config.m_nTwinkleRepeatCount) {
            PausePlayback();
            update();
            return;
        }
        next = FirstUnmarked(0);
        if (next < 0) {
            // Nothing left to show: pause on the current word.
            PausePlayback();
            update();
            return;
        }
    }
    SelectWord(next);
    if (m_bEnglishFirst) SpeakWord();
}

// Switches blink mode off directly, but on only while playback is stopped and the setup dialog is
// accepted.
void CVsStudyPage::OnBlinkButton() {
    if (m_bBlink) {
        StopBlink();
        SetHighlight(IDC_BLINK, false);
        if (m_bPlaying) PausePlayback();
        return;
    }
    if (m_bPlaying) return;
    CConfig fallback;
    CTwinkleSetupDlg dialog(Services() ? Services()->Config() : fallback, this);
    if (ExecModal(dialog) != QDialog::Accepted) return;
    m_bBlink = 1;
    // Highlighted before StartBlink, which takes the highlight off again when there is no unmarked
    // word.
    SetHighlight(IDC_BLINK, true);
    const int order = dialog.m_bEnglishFirst ? 1 : 0;
    // Known marks count for one showing order, so a change of order clears them. This must come
    // before StartBlink looks for the first unmarked word.
    if (order != m_bEnglishFirst && m_pUFile) m_pUFile->ClearKnownMarks();
    StartBlink(order);
}

void CVsStudyPage::UpdateControls() {
    for (int n = 1; n <= 9; ++n) {
        if (CKsImgButton* b = Button(IDC_LAYOUT1 + n - 1)) {
            b->EnableButton(true);
            b->SetHighlight(n == m_nLayout);
        }
    }
    for (int s = 1; s <= 5; ++s) SetHighlight(kSettingButtons[s], s == m_nSetting);
    SetHighlight(IDC_AUTO, m_bAuto);
    SetHighlight(IDC_TTS, m_bSpeak);
    const bool enable = !m_bBlink;
    // The five settings, their arrows and the auto, speech, follow and move switches are locked
    // during blink mode. The blink button is in the other list, so the mode can be left.
    for (int id : {1027, 1028, 1031, 1029, 1030, 1032, 1034, 1035, 1036, 1015, 1017})
        if (CKsImgButton* b = Button(id)) b->EnableButton(enable);
    for (int id : {1009, 1010, 1011, 1012, 1013, 1016, 1014, 1037})
        if (CKsImgButton* b = Button(id)) b->EnableButton(true);
}

// Ignored during automatic playback, where OnDeadline chooses the words. In blink mode marked
// words are passed over, and at either end the current word stays.
void CVsStudyPage::SelectNeighbour(int direction) {
    if (!HasWords() || (m_bAuto && m_bPlaying)) return;
    int target = -1;
    if (direction > 0)
        target = m_bBlink ? FirstUnmarked(m_nCurWord + 1) : (ValidWord(m_nCurWord + 1) ? m_nCurWord + 1 : -1);
    else
        target = m_bBlink ? PrevUnmarked() : (m_nCurWord > 0 ? m_nCurWord - 1 : -1);
    if (target >= 0) SelectWord(target);
}

void CVsStudyPage::OnArrow(int delta) {
    // A step that would leave the range is dropped, not clamped: speed 400 stays 400. A repeat
    // count of 5 steps to 6, which is kEndlessRepeat.
    auto step = [delta](int& value, int by, int lo, int hi) {
        const int next = value + delta * by;
        if (next >= lo && next <= hi) value = next;
    };
    switch (m_nSetting) {
    case kSetSpeed: step(m_nSpeed, 10, 50, 400); break;
    case kSetGapBetween: step(m_nGapBetween, 1, 0, 10); break;
    case kSetGapWithin: step(m_nGapWithin, 1, 0, 10); break;
    case kSetRepeat: step(m_nRepeat, 1, 1, kEndlessRepeat); break;
    case kSetGroup: step(m_nGroup, 1, 1, 5); break;
    default: break;
    }
    update(ValueRect());
}

void CVsStudyPage::OnCommand(int id) {
    CZeServices* main = Services();
    switch (id) {
    case IDC_SPEED: case IDC_GAP_BETWEEN: case IDC_GAP_WITHIN: case IDC_REPEAT: case IDC_GROUP:
        // Looked up in the table because the ids are not in setting order: 1031 is setting 3 and
        // 1029 is setting 4.
        for (int s = 1; s <= 5; ++s)
            if (kSettingButtons[s] == id) m_nSetting = s;
        for (int s = 1; s <= 5; ++s) SetHighlight(kSettingButtons[s], s == m_nSetting);
        update(ValueRect());
        break;
    case IDC_DOWN: OnArrow(-1); break;
    case IDC_UP: OnArrow(1); break;
    case IDC_AUTO:
        m_bAuto = !m_bAuto;
        SetHighlight(IDC_AUTO, m_bAuto);
        break;
    case IDC_TTS:
        m_bSpeak = !m_bSpeak;
        SetHighlight(IDC_TTS, m_bSpeak);
        break;
    case IDC_FOLLOW:
        m_bFollowRead = !m_bFollowRead;
        SetHighlight(IDC_FOLLOW, m_bFollowRead);
        break;
    case IDC_MOVE:
        m_nMoveCorner = 0;
        m_bMove = !m_bMove;
        SetHighlight(IDC_MOVE, m_bMove);
        update();
        break;
    case IDC_PREV: SelectNeighbour(-1); break;
    case IDC_NEXT: SelectNeighbour(1); break;
    case IDC_PAUSE: PausePlayback(); break;
    case IDC_PLAY:
        if (m_bPlaying || !ValidWord(m_nCurWord)) break;
        // The group starts at the word now shown, not at a multiple of the group size.
        m_nGroupStart = std::max(m_nCurWord, 0);
        m_nRepeatDone = 0;
        m_nGroupPos = 0;
        m_nTtsFailedWord = -1; // the learner asks again: synthesis is tried again
        // Must be set before SelectWord, which speaks or arms the deadline only while playing.
        m_bPlaying = 1;
        SelectWord(m_nCurWord);
        SetHighlight(IDC_PLAY, m_bAuto);
        UpdateControls();
        // SelectWord does not speak in blink mode, so the first word is spoken here when field 1
        // comes first.
        if (m_bBlink && m_bEnglishFirst) SpeakWord();
        break;
    case IDC_STOP:
        // Pausing first makes the SelectWord below show the word without speaking it.
        PausePlayback();
        m_nGroupPos = 0;
        m_nRepeatDone = 0;
        if (!m_bBlink) {
            SelectWord(0);
        } else {
            // Falls back to word 0 when every word is marked.
            SelectWord(std::max(FirstUnmarked(0), 0));
            m_nBlinkSeconds = 0;
            m_nBlinkPass = 0;
            m_bFirstPhase = 1;
        }
        break;
    case IDC_DICT:
        if (main && HasWords() && ValidWord(m_nCurWord))
            if (const CVcWord* word = m_pFile->GetWord(m_nCurWord)) main->ShowDictionary(word->GetField(1));
        break;
    case IDC_BLINK: OnBlinkButton(); break;
    case IDC_SETUP: break;
    default:
        if (id >= IDC_LAYOUT1 && id <= IDC_LAYOUT9) {
            const int layout = id - IDC_LAYOUT1 + 1;
            if (layout != m_nLayout) {
                m_nLayout = layout;
                // Another layout can have another main field, so audio held for this word may be
                // of the wrong text. Forgetting its owner forces a new synthesis, and a failure
                // noted earlier no longer blocks it.
                m_nTtsWord = -1;
                m_nTtsFailedWord = -1;
                DeriveFields();
            }
            UpdateControls();
            update();
        } else {
            CZePage::OnCommand(id);
        }
        break;
    }
}

void CVsStudyPage::OnTimer(unsigned id) {
    // A message box of this page is up: the timers wait for it.
    if (MessageBoxDepth() > 0) return;
    switch (id) {
    case kTimerDeadline:
        if (m_dwDeadline != 0 && !m_bBlink && TickCount() >= m_dwDeadline) OnDeadline();
        break;
    case kTimerMove:
        if (m_bMove && m_nLayout == 1) {
            // Runs through 0 to 3, the four corners clockwise from the top left as DrawWordDisplay
            // lists them.
            m_nMoveCorner = (m_nMoveCorner + 1) % 4;
            update(DisplayRect());
        }
        break;
    case kTimerBlink: BlinkTick(); break;
    default: break;
    }
}

qintptr CVsStudyPage::OnMessage(unsigned msg, quintptr wParam, qintptr lParam) {
    if (msg == static_cast<unsigned>(WM_SLIDER_MOVED) && wParam == static_cast<quintptr>(IDC_VOLUME)) {
        if (CZeServices* main = Services())
            main->SetLineLevel(static_cast<int>(std::clamp<qintptr>(lParam, 0, 100)));
        return 0;
    }
    return CZePage::OnMessage(msg, wParam, lParam);
}

// Toggles the known mark of the clicked row, in blink mode or out of it.
void CVsStudyPage::OnLButtonDown(const QPoint& pt) {
    if (!ListRect().contains(pt)) return;
    const int row = (pt.y() - kListY) / CVsSheet::kRowHeight;
    // The list scrolls so that the current word is on its last row. With word 20 current the top
    // row is 20 - 14 = 6, and a click on row 3 means word 9. IsHandCursorAt uses the same sum, and
    // both must match the drawn list.
    const int index = row + std::max(m_nCurWord - (kListRows - 1), 0);
    if (index < 0 || index >= WordCount() || index > kMaxMarkIndex) return;
    SetMark(index, GetMark(index) ? 0 : 1);
    update(ListRect());
}

// A double click anywhere on the page marks the current word as known. It sets the mark and does
// not toggle it; the word stays up until BlinkTick moves on.
void CVsStudyPage::OnLButtonDblClk(const QPoint&) {
    if (!m_bBlink || !ValidWord(m_nCurWord) || m_nCurWord > kMaxMarkIndex) return;
    SetMark(m_nCurWord, 1);
    update(ListRect());
}

bool CVsStudyPage::IsHandCursorAt(const QPoint& pt) const {
    if (!m_bBlink || !ListRect().contains(pt)) return false;
    const int row = (pt.y() - kListY) / CVsSheet::kRowHeight;
    const int index = row + std::max(m_nCurWord - (kListRows - 1), 0);
    return index <= m_nCurWord && index < WordCount();
}

void CVsStudyPage::mousePressEvent(QMouseEvent* event) {
    Guarded([&] {
        if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
    });
}

// Qt's default handling passes a double click to mousePressEvent. This override replaces it, so
// the second click does not toggle a list mark again.
void CVsStudyPage::mouseDoubleClickEvent(QMouseEvent* event) {
    Guarded([&] {
        if (event->button() == Qt::LeftButton) OnLButtonDblClk(event->position().toPoint());
    });
}

void CVsStudyPage::mouseMoveEvent(QMouseEvent* event) {
    Guarded([&] {
        if (IsHandCursorAt(event->position().toPoint()))
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
    });
}

// Cuts the display into one tall band of 239 pixels and four of 101, the same heights as the rows
// in DrawWordDisplay. Band 2 runs from 350 to 451. Numbers out of range are clamped.
QRect CVsStudyPage::BandRect(int band) {
    static const int kBottoms[] = {249, 350, 451, 552, 653};
    const int b = std::clamp(band, 0, 4);
    const int top = b == 0 ? 10 : kBottoms[b - 1];
    return QRect(20, top, 703, kBottoms[b] - top);
}

// Fills the space between the two arrow buttons with one pixel free on each side, since
// QRect::right() is the last pixel inside. OnArrow repaints just this part, so the drawing has to
// stay within it.
QRect CVsStudyPage::ValueRect() const {
    const QWidget* down = GetDlgItem(IDC_DOWN);
    const QWidget* up = GetDlgItem(IDC_UP);
    if (!down || !up) return QRect(51, 700, 92, 21);
    const int left = down->geometry().right() + 2;
    const int right = up->geometry().left() - 2;
    return QRect(QPoint(left, down->geometry().top()), QPoint(right, up->geometry().bottom()));
}

std::string CVsStudyPage::SettingValueText() const {
    switch (m_nSetting) {
    case kSetSpeed: return StrFormat("%d", m_nSpeed);
    case kSetGapBetween: return StrFormat("%d", m_nGapBetween) + Text(" 초");
    case kSetGapWithin: return StrFormat("%d", m_nGapWithin) + Text(" 초");
    case kSetRepeat:
        if (m_nRepeat == 1) return Text("반복안함");
        if (m_nRepeat == kEndlessRepeat) return Text("무한반복");
        return StrFormat("%d", m_nRepeat) + Text(" 회");
    case kSetGroup:
        if (m_nGroup == 1) return Text("그룹없음");
        return StrFormat("%d", m_nGroup) + Text(" 그룹");
    default: return std::string();
    }
}

// m_nBlinkPass counts finished passes, hence the 1 added. After the last pass it equals the count,
// so it is capped: with a count of 3 the label stays "3rd". A count of 0 gives "1st".
std::string CVsStudyPage::PassLabel() const {
    const int count = Settings().m_nTwinkleRepeatCount;
    const int pass = std::max(std::min(m_nBlinkPass, count - 1), 0) + 1;
    switch (pass) {
    case 1: return "1st";
    case 2: return "2nd";
    case 3: return "3rd";
    default: return StrFormat("%dth", pass);
    }
}

void CVsStudyPage::DrawPage(QPainter& dc) {
    dc.fillRect(rect(), Qt::white);
    CZePage::DrawPage(dc);
    dc.setBackgroundMode(Qt::TransparentMode);
    // Without a valid word the display, picture and boxes are left out, but the word list is still
    // drawn.
    if (HasWords() && ValidWord(m_nCurWord)) {
        if (m_bBlink)
            DrawBlinkDisplay(dc);
        else
            DrawWordDisplay(dc);
        if (m_picture.HasPicture()) {
            const QRect box = PictureRect();
            m_picture.DrawPicture(dc, box.x(), box.y(), box.width(), box.height());
        }
        DrawValueBox(dc);
        DrawStatusBox(dc);
    }
    if (CVsSheet* sheet = Sheet()) {
        if (m_bBlink)
            sheet->DrawMarkedWordList(dc, kListX, kListY, kListRows, m_nCurWord, m_bEnglishFirst);
        else
            sheet->DrawWordList(dc, kListX, kListY, kListRows, m_nCurWord);
    }
}

void CVsStudyPage::DrawWordDisplay(QPainter& dc) {
    const CVcWord* word = m_pFile->GetWord(m_nCurWord);
    if (!word) return;
    const QRect area = DisplayRect();
    auto colour = [this](int field) { return GdiColour(m_pFile->GetFieldColour(field)); };
    if (m_nLayout == 1) {
        CZeFont font = BatangBold(45, colour(1));
        if (!m_bMove) {
            font.DrawTextCentred(dc, word->GetField(1), area, DT_CENTER | DT_WORDBREAK, true);
        } else {
            static const unsigned kCorners[] = {DT_LEFT | DT_TOP, DT_RIGHT | DT_TOP, DT_RIGHT | DT_BOTTOM,
                                                DT_LEFT | DT_BOTTOM};
            font.DrawTextColoured(dc, word->GetField(1), area, kCorners[m_nMoveCorner & 3] | DT_SINGLELINE);
        }
        return;
    }
    // The main row and its extra rows are centred as one block. Layout 2 needs 340 of 646 pixels
    // and starts 153 below the top; layout 5 needs 643 and nearly fills the area.
    const int block = 239 + 101 * static_cast<int>(m_extraFields.size());
    const int top = area.top() + std::max((area.height() - block) / 2, 0);
    const QRect firstRow(area.left(), top, area.width(), 239);
    if (m_nMainField == 1) {
        BatangBold(45, colour(1)).DrawTextCentred(dc, word->GetField(1), firstRow, DT_CENTER | DT_WORDBREAK, true);
    } else {
        CZeFont font = BatangBold(35, colour(m_nMainField));
        // Layout 7 has no extra rows, so its text gets the whole area and not just the first row.
        if (m_nLayout == 7)
            font.DrawTextCentred(dc, word->GetField(m_nMainField), area, DT_LEFT | DT_WORDBREAK, false);
        else
            font.DrawTextColoured(dc, word->GetField(m_nMainField), firstRow, DT_LEFT | DT_TOP | DT_WORDBREAK);
    }
    int rowTop = top + 239;
    for (int field : m_extraFields) {
        const QRect row(area.left(), rowTop, area.width(), 101);
        BatangBold(20, colour(field)).DrawTextColoured(dc, word->GetField(field), row, DT_LEFT | DT_TOP | DT_WORDBREAK);
        rowTop += 101;
    }
}

void CVsStudyPage::DrawBlinkDisplay(QPainter& dc) {
    const CVcWord* word = m_pFile->GetWord(m_nCurWord);
    if (!word) return;
    const QColor colour1 = GdiColour(m_pFile->GetFieldColour(1));
    // The first phase shows one field alone, 1 or 3 by the chosen order; the second shows both.
    if (m_bFirstPhase) {
        BatangBold(45, colour1)
            .DrawTextCentred(dc, word->GetField(m_bEnglishFirst ? 1 : 3), DisplayRect(), DT_CENTER | DT_WORDBREAK, true);
    } else {
        BatangBold(45, colour1).DrawTextColoured(dc, word->GetField(1), BandRect(0),
                                                 DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
        BatangBold(30, GdiColour(m_pFile->GetFieldColour(3)))
            .DrawTextCentred(dc, word->GetField(3), BandRect(2), DT_CENTER | DT_WORDBREAK, true);
    }
    const QRect area = DisplayRect();
    const QRect label(area.right() + 1 - 15 - 200, area.top(), 200, 40);
    BatangBold(20, Qt::white).DrawTextColoured(dc, PassLabel(), label, DT_RIGHT | DT_SINGLELINE);
}

void CVsStudyPage::DrawValueBox(QPainter& dc) {
    CZeFont font;
    font.SetFontEx(13, true, kFaceGulimChe, Qt::white);
    font.DrawTextColoured(dc, SettingValueText(), ValueRect(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CVsStudyPage::DrawStatusBox(QPainter& dc) {
    CZeFont font;
    font.SetFontEx(-PointsToPixels(9), false, kFaceArial, QColor(0, 0, 255));
    font.DrawTextColoured(dc, Text("자동듣기완료"), StatusRect(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
