// The study page of the LS module: the passage of the current topic laid out word by word
// with its blanks, the topic's vocabulary and picture, and the passage audio played
// sentence by sentence (with repetitions) or continuously while the sentence being heard
// is highlighted. The learner types the missing words into the blanks and submits the
// fill-out; it is scored, stored and sent, then the blanks show the corrections.
#pragma once
#include "layout/word_layout.h"
#include "ui/font.h"
#include "ui/page.h"
#include "ui/picture.h"

#include <QRect>
#include <QString>

#include <string>

class CBitmapSlider;
class CKsImgButton;
class CLsSheet;
class CLsTopic;
class CZeEdit;
class CZeLsFile;
class CZeLsUFile;
class CZeMCIPlayer;

class CLsStudyPage : public CZePage {
    Q_OBJECT
  public:
    enum : int {
        IDC_TOPIC1 = 1038,
        IDC_TOPIC5 = 1042,
        IDC_SUBMIT = 1044,
        IDC_PREV = 1009,
        IDC_PAUSE = 1010,
        IDC_PLAY = 1011,
        IDC_STOP = 1012,
        IDC_NEXT = 1013,
        IDC_MP3 = 1014,
        IDC_VOCAB = 1015,
        IDC_CONTINUOUS = 1016,
        IDC_PRINT = 1017,
        IDC_REPEAT_DOWN = 1046,
        IDC_REPEAT_UP = 1047,
        IDC_POSITION = 1043,
        IDC_VOLUME = 1045,
        IDC_ANSWER = 1060,
    };
    enum : unsigned { kTimerPlay = 1 };

    CLsStudyPage();
    ~CLsStudyPage() override;

    int GetTemplateId() override { return 136; }
    void InitPage() override;
    void ActivatePage(int flag) override;
    int QueryStop(int module, int page) override;
    void DrawPage(QPainter& dc) override;

    void OnCommand(int id) override;
    void OnTimer(unsigned id) override;
    qintptr OnMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    void OnLButtonDown(const QPoint& pt);

    void SelectTopic(int k, int forced);
    void BuildLayout();
    void SelectSentence(int i, int play, int forced);
    void PlaySentence(int i);
    void StartPlayback();
    void StopPlayback(int keep);
    void SelectBlank(int i, int forced);
    void SubmitFillOut();
    void SaveMp3();

    int TopicCount() const;
    CZeEdit* AnswerBox() const { return m_pAnswerBox; }
    CBitmapSlider* PositionSlider() const { return m_pPosition; }
    CKsImgButton* Button(int id) const;
    // The repeat value's box: between buttons 1046 and 1047, one pixel inside each.
    QRect RepeatRect() const;
    // Where the answer box goes over blank i (2 pixels larger left, top and right, 1 at
    // the bottom); empty for no blank.
    QRect AnswerBoxRect(int i) const;

    static QRect PassageRect() { return QRect(QPoint(18, 40), QPoint(721, 656)); }
    static QRect BlankCountRect() { return QRect(QPoint(181, 700), QPoint(233, 719)); }
    static QRect RightCountRect() { return QRect(QPoint(253, 700), QPoint(301, 719)); }
    static QRect WrongCountRect() { return QRect(QPoint(353, 700), QPoint(397, 719)); }
    static QRect VocabRect() { return QRect(QPoint(741, 230), QPoint(858, 658)); }
    static QRect PictureRect() { return QRect(QPoint(741, 33), QPoint(860, 180)); }

    int m_nTopic = -1;
    CLsTopic* m_pTopic = nullptr;
    int m_nSentence = -1;
    int m_bPlaying = 0;
    int m_bContinuous = 0;
    int m_nRepeat = 5;
    int m_nRepeatDone = 0;
    int m_bHideVocab = 0;
    int m_nBlankCount = 0;
    int m_nRight = 0;
    int m_bDone = 0;
    int m_nCurBlank = -1;
    CZeSentenceArray m_layouts;
    CZeBlankMgr m_blanks;
    CZeFont m_textFont;
    CZePicture m_picture;

    CZeLsFile* m_pFile = nullptr;
    CZeLsUFile* m_pUFile = nullptr;

  protected:
    bool OnInitDialog() override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    CLsSheet* Sheet() const;
    CZeMCIPlayer* Player() const;
    void OnTopicButton(int k);
    void OnEnterInBox();
    void UpdateButtons();
    void SetHighlight(int id, bool on);
    void SetPositionSlider(int ms);
    int SentenceCount() const;

    CZeEdit* m_pAnswerBox = nullptr;
    CBitmapSlider* m_pPosition = nullptr;
    CBitmapSlider* m_pVolume = nullptr;
    bool m_bBoxYellow = false;
    // Where Save MP3 opens: the learner's music folder, then the last folder saved to.
    QString m_saveFolder;
};
