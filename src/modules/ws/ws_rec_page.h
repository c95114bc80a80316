// The WS recording page: the learner reads the corrected text aloud as one single take.
// The lesson's instruction sits at the top; the corrected text, with its marked stretches,
// is shown where the lesson allows it, and the teacher's revision can be opened beside
// it. Completing stores the take in the WS result record, uploads it and, once the
// feedback is given, reports the unit complete.
#pragma once
#include "modules/ws/ws_segment_rules.h"
#include "ui/modeless_dialog.h"
#include "audio/speech_buffer.h"
#include "ui/rec_page.h"

#include <QRect>

class CWsSheet;
class CZeWsFile;
class CZeWsUFile;

class CWsRecPage : public CRecPage {
    Q_OBJECT
  public:
    enum { IDC_SHOW_TEXT = 1036, IDC_TEACHER_REVISION = 1046 };
    static const QRect kInstructionRect;
    static const QRect kTextArea;

    CWsRecPage();

    int GetTemplateId() override { return 232; }
    void InitPage() override;
    void ActivatePage(int flag) override;
    void DrawPage(QPainter& dc) override;
    void OnCommand(int id) override;
    qintptr OnMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    void SelectItem(int index, int force) override;
    void UpdateButtons() override;
    int CompleteRecording() override;

    void ToggleTeacherView();
    CWsSheet* Sheet() const;

    CZeWsFile* m_pFile = nullptr;
    CZeWsUFile* m_pUFile = nullptr;
    int m_bShowText = 1;
    CWsSentenceArray m_segments;
    CModelessHolder m_teacherView;

  protected:
    bool OnInitDialog() override;
    bool StoreJoinedRecording(const std::filesystem::path& path, long long size) override;
    // No time display: the running length repaints nothing.
    QRect GetTimeRect() const override { return QRect(); }
    bool GetModelVoice(CModelVoice* out) override;

  private:
    QFont TextFont() const;
    // The corrected text spoken for the compare view, and the text it was made from.
    SpeechBuffer m_model;
    std::string m_strModelText;
};
