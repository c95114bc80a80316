// The recording page of the SS module: the learner records every sentence of the day
// after the native speaker, one take per sentence. The sentence is shown with its marked
// part hidden behind yellow underlines, so the learner has to recall it. Completing the
// unit joins the takes, keeps them in the SS result holder, uploads them and reports the
// module; a completed unit only plays its stored recording (fetched when it is missing).
#pragma once
#include "audio/speech_buffer.h"
#include "ui/rec_page.h"

#include <QRect>

class CSsSheet;
class CZeSsFile;
class CZeSsUFile;

class CSsRecPage : public CRecPage {
    Q_OBJECT
  public:
    enum { kTemplateId = 228, kSkinId = 261 };
    static const QRect kCounterRect;
    static const QRect kTimeRect;
    // The panel where a completed unit lists its sentences.
    static const QRect kItemArea;
    // The height of the line that stands for a hidden word.
    static constexpr int kHiddenLineHeight = 3;

    CSsRecPage();
    ~CSsRecPage() override;

    int GetTemplateId() override { return kTemplateId; }
    void InitPage() override;
    void ActivatePage(int flag) override;
    void DrawPage(QPainter& dc) override;

    void SelectItem(int index, int force) override;
    void UpdateButtons() override;
    int CompleteRecording() override;

    // Plays the native speaker for the current sentence: its recorded audio, else its text
    // spoken (synthesised once per sentence); silent when synthesis fails.
    void PlayNative();

    CZeSsFile* m_pFile = nullptr;
    CZeSsUFile* m_pUFile = nullptr;
    SpeechBuffer m_clip;
    int m_nClipSentence = -1;

  protected:
    bool OnInitDialog() override;
    void ReadItem() override;
    bool StoreJoinedRecording(const std::filesystem::path& path, long long size) override;
    bool GetModelVoice(CModelVoice* out) override;
    QRect GetTimeRect() const override { return kTimeRect; }

  private:
    // m_clip holds the current sentence spoken, synthesised when it did not.
    bool SynthesiseSentence();
    CSsSheet* Sheet() const;
    int SentenceCount() const;
};
