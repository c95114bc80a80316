// The study page of the SS module: every sentence of the day in four steps. The whole
// sentence is played three times for the learner to repeat (each play followed by a gap
// as long again plus half a second), the learner drags over the part of the sentence
// that the Korean meaning translates, that part is played three times, and the sentence
// is done. After the last sentence the study is reported and the learner sent to the test.
//
// The current sentence, the step and the right/wrong mark live in the sheet, so the test
// page moves along the same sentences and the state survives page switches.
#pragma once
#include "audio/speech_buffer.h"
#include "text/tick_count.h"
#include "ui/page.h"

#include <QRect>

#include <string>

class CSsSheet;
class CZeEdit;
class CZeSsFile;
class CZeSsUFile;

class CSsStudyPage : public CZePage {
    Q_OBJECT
  public:
    enum : int {
        IDC_CONFIRM = 1056,
        IDC_READ = 1024,
        IDC_PREV = 1009,
        IDC_NEXT = 1013,
        IDC_SENTENCE = 0xFFFF
    };
    enum : unsigned { kTimerPlay = 1 };
    enum { kTemplateId = 224, kSkinId = 262, kPlays = 3, kRightPauseMs = 1500 };
    // Between the sentence and meaning texts and the edges of their boxes.
    enum { kTextMargin = 10 };

    static const QRect kInstructionRect;
    static const QRect kSentenceRect;
    static const QRect kMeaningRect;
    static const QRect kCounterRect;
    static const QRect kRepeatRect;
    static const QPoint kMarkAt;

    CSsStudyPage();
    ~CSsStudyPage() override;

    int GetTemplateId() override { return kTemplateId; }
    void InitPage() override;
    void ActivatePage(int flag) override;
    int QueryStop(int module, int page) override;
    void DrawPage(QPainter& dc) override;

    void OnCommand(int id) override;
    void OnTimer(unsigned id) override;
    // A transfer held the timers: the repetition gap moves on by the time it took.
    void OnTimersHeld(TickMs spent) override;

    // Plays the current step's text: the marked part in step 2, else the whole sentence
    // (recorded audio, else speech kept per sentence and kind). manual 0 is one of the
    // page's own counted plays and sets the repetition gap; Read passes 1.
    void PlaySentence(int manual);
    void SetStep(int step);
    void FinishStudy();
    void UpdateControls();
    // The drag check of Confirm.
    void CheckSelection();

    // The sentence box's text (the sheet sets it when the sentence changes).
    void SetSentenceText(const std::string& textCp949);

    CZeEdit* m_edSentence = nullptr;
    CZeSsFile* m_pFile = nullptr;
    CZeSsUFile* m_pUFile = nullptr;
    int m_nRepeat = 0;
    SpeechBuffer m_clip;
    int m_nClipSentence = -1;
    int m_bClipPart = 0;
    TickMs m_dwGapEnd = 0;
    int m_bTestOpen = 0;

  protected:
    bool OnInitDialog() override;

  private:
    CSsSheet* Sheet() const;
    int Step() const;
    bool Study2() const;
    void EnableControl(int id, bool enable);
};
