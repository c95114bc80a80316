// CVoiceCompareView: the learner's take beside the native voice. A modeless window a
// recording page opens for its current item: the two waveforms one above the other on the
// model's time axis (the take warped onto it by the alignment), the two pitch contours,
// the score with a line on what it means, and the stretches that differ most, shaded.
// A click on a stretch plays the model's part and then the learner's part on the view's
// own player, from the view's own files ("cmp_model", "cmp_take" in the working folder).
//
// The analysis (zel_voice) runs on one worker thread the view owns; its result comes back
// by a queued call. A new item, a new take or closing the view sets the cancel flag, and
// a result that is no longer wanted is dropped. The worker touches nothing but its files
// and its result. Nothing of it goes to the study server.
#pragma once
#include "audio/media_player.h"
#include "ui/modeless_dialog.h"
#include "voice/voice_compare.h"

#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// The native voice of an item as a page hands it to the view.
struct CModelVoice {
    std::vector<unsigned char> bytes; // a sound file (MP3 or wave)
    int beginMs = 0, endMs = -1;      // the item's part of it (endMs < 0: to the end)
    QString message;                  // shown instead of a score when there is no voice
};

class CVoiceCompareView : public CModelessDlg {
    Q_OBJECT
public:
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 476;
    static const char* const kMeaning; // the line under the score (UTF-8)

    explicit CVoiceCompareView(QWidget* parent = nullptr);
    ~CVoiceCompareView() override;

    // Compares take (the item's MP3 bytes) with model, replacing whatever was shown. An
    // empty model with a message shows that message.
    void SetItem(const CModelVoice& model, const unsigned char* take, int takeSize);
    // Stops the view's own playback (the page's Read and Play call it).
    void StopPlayback();
    // Called before the view plays a stretch, so that the page stops its players.
    std::function<void()> m_onPlay;

    // What is shown, for the page and the tests.
    bool IsBusy() const { return m_bBusy; }
    const CVoiceCompare* Result() const { return m_result.get(); }
    QString ScoreText() const;
    // The shaded area of stretch i across the waveforms (view coordinates); empty if none.
    QRect StretchRect(int i) const;
    // Plays stretch i: the model's part, then the learner's part.
    bool PlayStretch(int i);
    bool IsPlaying() const { return m_nPhase != 0; }

signals:
    // A result (or message) has been taken in and painted.
    void resultShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void CancelWorker();
    void OnResult(unsigned generation, std::shared_ptr<CVoiceCompare> result);
    void OnPlayTick();
    QRect WaveArea(int row) const; // 0 model, 1 take, 2 pitch
    int XForModelMs(double ms) const;

    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    unsigned m_generation = 0;
    bool m_bBusy = false;
    QString m_message;
    std::shared_ptr<CVoiceCompare> m_result;
    int m_nModelOffsetMs = 0; // where the item's part starts in "cmp_model"
    std::filesystem::path m_modelPath, m_takePath;

    CKsMCIPlayer m_player;
    QTimer m_playTimer;
    int m_nPhase = 0; // 0 idle, 1 the model's part, 2 the learner's part
    int m_nPlayEndMs = 0;
    int m_nPlayStretch = -1;
};
