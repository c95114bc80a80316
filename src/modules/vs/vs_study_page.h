// The study page of the VS module: the day's words one at a time in large type with the
// fields the chosen layout adds and the word's picture, spoken through the text-to-speech
// service, stepped through automatically with speed, pauses, repetitions and groups; and
// blink mode, which flashes each word and its meaning for set times and lets the learner
// mark known words so that later passes skip them.
#pragma once
#include "audio/speech_buffer.h"
#include "text/tick_count.h"
#include "ui/page.h"
#include "ui/picture.h"

#include <QRect>

#include <string>
#include <vector>

class CConfig;

class CBitmapSlider;
class CKsImgButton;
class CVsSheet;
class CZeVsFile;
class CZeVsUFile;

class CVsStudyPage : public CZePage {
    Q_OBJECT
public:
    // Control ids of the page.
    enum : int {
        IDC_PREV = 1009, IDC_PAUSE = 1010, IDC_PLAY = 1011, IDC_STOP = 1012, IDC_NEXT = 1013,
        IDC_DICT = 1014, IDC_FOLLOW = 1015, IDC_BLINK = 1016, IDC_MOVE = 1017,
        IDC_LAYOUT1 = 1018, IDC_LAYOUT9 = 1026,
        IDC_SPEED = 1027, IDC_GAP_BETWEEN = 1028, IDC_REPEAT = 1029, IDC_GROUP = 1030, IDC_GAP_WITHIN = 1031,
        IDC_DOWN = 1032, IDC_UP = 1034, IDC_AUTO = 1035, IDC_TTS = 1036, IDC_SETUP = 1037,
        IDC_VOLUME = 1048,
    };
    // Timers: the deadline poll, the moving word, (killed only), blink phases.
    enum : unsigned { kTimerDeadline = 1, kTimerMove = 11, kTimerOther = 12, kTimerBlink = 13 };
    // Settings the arrows change.
    enum { kSetSpeed = 1, kSetGapBetween = 2, kSetGapWithin = 3, kSetRepeat = 4, kSetGroup = 5 };
    enum { kEndlessRepeat = 6, kListRows = 15, kListX = 733, kListY = 225 };

    CVsStudyPage();
    ~CVsStudyPage() override;

    int GetTemplateId() override { return 131; }
    void InitPage() override;
    void ActivatePage(int flag) override;
    int QueryStop(int module, int page) override;
    void DrawPage(QPainter& dc) override;

    void OnCommand(int id) override;
    void OnTimer(unsigned id) override;
    qintptr OnMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    // The mouse on the page (client coordinates).
    void OnLButtonDown(const QPoint& pt);
    void OnLButtonDblClk(const QPoint& pt);
    // Whether the cursor over pt is the hand (a shown row of the list in blink mode).
    bool IsHandCursorAt(const QPoint& pt) const;

    void SelectWord(int index);
    void SpeakWord();
    TickMs ComputeDeadline(int audioMs) const;
    void OnDeadline();
    void BlinkTick();
    void StartBlink(int englishFirst);
    void StopBlink();
    void PausePlayback();
    void UpdateControls();
    int FirstUnmarked(int start) const;
    int PrevUnmarked() const;

    // The value box text of the selected setting (CP949).
    std::string SettingValueText() const;
    // The pass label of blink mode ("1st", "2nd", "3rd", "4th" ...).
    std::string PassLabel() const;
    int WordCount() const;
    CKsImgButton* Button(int id) const;

    // Page state.
    int m_nLayout = 0;
    int m_nMainField = 1;
    std::vector<int> m_extraFields;
    int m_nFieldCount = 1;
    int m_nCurWord = -1;
    int m_bPlaying = 0;
    int m_bAuto = 1;
    int m_bSpeak = 1;
    int m_bFollowRead = 0;
    int m_bBlink = 0;
    int m_bEnglishFirst = 1;
    int m_bFirstPhase = 1;
    int m_nBlinkPass = 0;
    int m_nBlinkSeconds = 0;
    int m_bMove = 0;
    int m_nMoveCorner = 0;
    int m_nSetting = kSetSpeed;
    int m_nSpeed = 100;
    int m_nGapBetween = 0;
    int m_nGapWithin = 1;
    int m_nRepeat = 3;
    int m_nGroup = 1;
    TickMs m_dwDeadline = 0;
    int m_nRepeatDone = 0;
    int m_nGroupPos = 0;
    int m_nGroupStart = 0;
    SpeechBuffer m_speech;
    int m_nTtsWord = -1;
    // The word whose synthesis failed (-1: none): its repetitions stay silent without a
    // second message until the word changes, the layout changes or Play is pressed.
    int m_nTtsFailedWord = -1;
    // The length in milliseconds of the audio the last SpeakWord started (0: none).
    int m_nLastAudioMs = 0;
    // SpeakWord calls that had a word to speak.
    int m_nSpeakCount = 0;
    // Synthesis requests the page made (each one a request to the server).
    int m_nSynthesisCount = 0;
    CZePicture m_picture;

    CZeVsFile* m_pFile = nullptr;
    CZeVsUFile* m_pUFile = nullptr;

    // Rectangles of the page (client coordinates).
    static QRect DisplayRect() { return QRect(20, 10, 703, 646); }
    static QRect BandRect(int band);
    static QRect PictureRect() { return QRect(743, 12, 115, 162); }
    static QRect StatusRect() { return QRect(188, 679, 113, 21); }
    static QRect ListRect() { return QRect(kListX, kListY, 131, 29 * kListRows); }
    QRect ValueRect() const;

    // A transfer held the timers: the word's deadline moves on by spent.
    void OnTimersHeld(TickMs spent) override;

protected:
    bool OnInitDialog() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    CVsSheet* Sheet() const;
    // The settings of the run (the defaults without a window).
    const CConfig& Settings() const;
    bool HasWords() const;
    bool ValidWord(int index) const { return index >= 0 && index < WordCount(); }
    void DeriveFields();
    void SetMark(int index, int value);
    int GetMark(int index) const;
    void SetHighlight(int id, bool on);
    void OnBlinkButton();
    void OnArrow(int delta);
    void SelectNeighbour(int direction);
    void DrawWordDisplay(QPainter& dc);
    void DrawBlinkDisplay(QPainter& dc);
    void DrawValueBox(QPainter& dc);
    void DrawStatusBox(QPainter& dc);

    CBitmapSlider* m_pVolume = nullptr;
};
