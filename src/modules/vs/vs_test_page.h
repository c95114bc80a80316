// The test page of the VS module: up to five timed tests on the day's word list, one
// question per word in word order, answered by choosing among up to four answers or by
// typing the word. The first answer to each question is scored; when the last question of
// an open test is answered right the score and answers are stored and sent to the server.
#pragma once
#include "audio/speech_buffer.h"
#include "text/tick_count.h"
#include "ui/edit.h"
#include "ui/page.h"

#include <QRect>

#include <string>
#include <vector>

class CKsImgButton;
class CVsSheet;
class CZeVsFile;
class CZeVsUFile;
class QMouseEvent;

// ---- Test helpers over the lesson's words.

// The question field and the answer field of a test kind (0 for none).
struct VsKindFields {
    int question = 0;
    int answer = 0;
};
VsKindFields AnswerFields(int kind);
// Kinds answered by typing the English word.
bool IsTypedKind(int kind);
// Kinds whose question is heard, not read.
bool IsListeningKind(int kind);

// p becomes a random permutation of 0 .. count-1 (empty for count <= 0).
void MakePermutation(std::vector<int>& p, int count);
// The choices of the question about word w in a test of kind: the right answer w and up
// to three other words whose answer field is filled and differs from w's, the right answer
// at a random place. Returns the number of choices (0 when w is not a word of the lesson).
int BuildChoices(const CZeVsFile& file, std::vector<int>& choices, int kind, int w);
// The answer text sent with a finished test: "1" for each question answered right first,
// "0" for every other, in question order.
std::string BuildAnswerText(const std::vector<int>& results);

// The typed-answer box: a CZeEdit with no behaviour of its own.
class CVsAnsEdit : public CZeEdit {
public:
    using CZeEdit::CZeEdit;
};

class CVsTestPage : public CZePage {
    Q_OBJECT
public:
    enum {
        IDC_TEST1 = 1021,
        IDC_TEST2 = 1023,
        IDC_TEST3 = 1024,
        IDC_TEST4 = 1025,
        IDC_TEST5 = 1026,
        IDC_AUTO = 1016,
        IDC_PREV = 1009,
        IDC_NEXT = 1013,
        IDC_PLAY = 1011,
        IDC_OK = 1012,
        IDC_REPEAT_DOWN = 1032,
        IDC_REPEAT_UP = 1034,
        IDC_SOUND = 1033,
        IDC_ANSWER = 65535,
    };
    enum { kTimerId = 1, kTimerMs = 500, kEndlessRepeat = 6, kTimeOut = 6, kTypedRight = 5 };

    CVsTestPage();
    ~CVsTestPage() override;

    int GetTemplateId() override { return 134; }
    void InitPage() override;
    void ActivatePage(int flag) override;
    int QueryStop(int module, int page) override;
    void DrawPage(QPainter& dc) override;
    void OnTimer(unsigned id) override;
    void OnCommand(int id) override;
    qintptr OnMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    void SelectTest(int t, int forced);
    void GoToQuestion(int index);
    void Answer(int code);
    void FinishTest();
    void SpeakQuestion();
    void UpdateControls();
    // A click at pt (page coordinates): a choice's number cell, or the answer area.
    void OnLButtonDown(const QPoint& pt);
    // The typed answer in the answer box is checked (OK button or Enter in the box).
    void CheckTypedAnswer();

    // Control id of test button t (1..5); 0 outside.
    static int TestButtonId(int t);
    // Number cell of choice row i (0..3).
    static QRect NumberCell(int i);
    CKsImgButton* Button(int id) const;
    CVsAnsEdit* AnswerBox() const { return m_pAnswerBox; }
    int WordCount() const;
    int TestCount() const;
    bool HasQuestion() const;
    // The question is open for scoring: a test open while the session may store results.
    bool IsStrict() const;

    int m_nCurTest = 0;
    int m_nKind = 0;
    int m_nQuestion = 0;
    std::vector<int> m_order;
    std::vector<int> m_choices;
    std::vector<int> m_results;
    int m_nCorrectChoice = 0;
    std::string m_strExpected;
    int m_nSelected = 0;
    int m_bAutoNext = 1;
    int m_nRepeat = 3;
    int m_nRepeatDone = 0;
    int m_bSound = 1;
    int m_bDone = 0;
    int m_bTyped = 0;
    int m_nRight = -1;
    int m_nWrong = -1;
    int m_nTypedMisses = 0;
    TickMs m_dwSoundEnd = 0;
    TickMs m_dwAdvanceAt = 0;
    TickMs m_dwQuestionEnd = 0;
    int m_nRemainingMs = 0;
    SpeechBuffer m_speech;
    int m_nTtsWord = -1;
    int m_nTtsFailedQuestion = -1; // the question whose synthesis failed (one message each)
    int m_bSounding = 0;
    std::string m_strLastAnswerText; // the answer text of the last finished test

    CZeVsFile* m_pFile = nullptr;
    CZeVsUFile* m_pUFile = nullptr;

    // A transfer held the timers: the question's limit, the pending advance and the end
    // of the sound move on by spent.
    void OnTimersHeld(TickMs spent) override;

protected:
    bool OnInitDialog() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CVsSheet* Sheet() const;
    void SetHighlight(int id, bool on);
    void EnableButton(int id, bool on);
    void FocusAnswerBox();
    // Makes m_bmpTypedSkin (once) and gives it to the answer box.
    void MakeTypedSkin();
    // Shows a box for the page: the page's timers rest while it is up and the open
    // question's deadlines move on by the time it was up.
    int PageMessageBox(const std::string& textCp949, unsigned type);
    bool NetworkOn() const;
    template <class F>
    int WithPageBox(F&& f);

    CVsAnsEdit* m_pAnswerBox = nullptr;
    // The skin with the typed-answer box's frame drawn in: the page shows it while the
    // answer box is up, and the box takes its background from it. Made the first time the
    // box shows.
    QPixmap m_bmpTypedSkin;
};
