// The recording page of the VS module: one take per word of the day's list, the word
// spoken by text-to-speech before it is recorded; completion joins the takes, keeps them
// in the VS result holder, uploads them and reports the unit. A completed unit only plays
// its stored recording (fetched from the server when the result holder lacks it).
#pragma once
#include "audio/speech_buffer.h"
#include "ui/rec_page.h"

class CZeVsFile;
class CZeVsUFile;
class CVsSheet;

class CVsRecPage : public CRecPage {
    Q_OBJECT
public:
    CVsRecPage();

    int GetTemplateId() override { return 138; }
    void InitPage() override;
    void ActivatePage(int flag) override;
    void DrawPage(QPainter& dc) override;

    void SelectItem(int index, int force) override;
    void UpdateButtons() override;
    int CompleteRecording() override;

    // Speaks the current word (field 1), synthesised once per word; silent on failure.
    void SpeakWord();
    // m_speech holds the current word, synthesised when it did not; false on failure.
    bool SynthesiseWord();

    CZeVsFile* m_pFile = nullptr;
    CZeVsUFile* m_pUFile = nullptr;
    SpeechBuffer m_speech;
    int m_nTtsWord = -1;

    static const QRect kTimeBox;
    static const QRect kCounterBox;
    static const QRect kWordArea;

protected:
    bool OnInitDialog() override;
    void ReadItem() override { SpeakWord(); }
    bool GetModelVoice(CModelVoice* out) override;
    bool StoreJoinedRecording(const std::filesystem::path& path, long long size) override;
    QRect GetTimeRect() const override { return kTimeBox; }

private:
    CVsSheet* Sheet() const;
};
