// CRecPage: the base of the recording pages. One MP3 take per item is kept in memory; the
// main window's recorder records the current item; completing the unit joins the takes
// into "rec.mp3" in the recorder's working folder, which the module page then stores in
// its result holder and uploads. Once complete the page only plays back.
//
// The standard buttons (Rec, 완료, <-, ->, Auto, Play, Pause, Stop, Read) and timer 1 are
// handled here; a module page creates them with AddImageButton and enables them in its
// UpdateButtons.
//
// The compare view ("원어민과 비교", CVoiceCompareView) is opened here too: a page places
// its button with AddCompareButton, hands the current item's native voice through
// GetModelVoice and calls UpdateCompareButton at the end of its UpdateButtons; the view
// then follows the current item and take, and closes when the page is hidden or the unit
// is complete.
#pragma once
#include "audio/rec_buffer.h"
#include "data/data_file.h"
#include "ui/image_button.h"
#include "ui/modeless_dialog.h"
#include "ui/page.h"

#include <QColor>
#include <QRect>

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

class CVoiceCompareView;
struct CModelVoice;

class CRecPage : public CZePage {
    Q_OBJECT
public:
    enum {
        IDC_REC = 1023,
        IDC_COMPLETE = 1044,
        IDC_PREV = 1009,
        IDC_NEXT = 1013,
        IDC_AUTO = 1035,
        IDC_PLAY = 1011,
        IDC_PAUSE = 1010,
        IDC_STOP = 1012,
        IDC_READ = 1024,
        IDC_COMPARE = 1090, // "원어민과 비교"
    };
    // The compare button's artwork.
    static constexpr int kCompareBitmap = 330;
    enum { kTimerRec = 1 };

    CRecPage();
    ~CRecPage() override;

    // Joins the takes into "rec.mp3" (empty items skipped, item order), hands the file to
    // StoreJoinedRecording and only then frees the takes and marks the unit complete.
    // 0 when any write, the close or the store failed: takes and flags are untouched.
    virtual int CompleteRecording();
    // Makes item index current. The default does nothing.
    virtual void SelectItem(int index, int force);
    // Enables and highlights the buttons from the state. The default does nothing.
    virtual void UpdateButtons();

    // Starts recording the current item, or stops and keeps the take. 0 when starting
    // failed (a message was shown) or there is nothing to stop; 1 otherwise.
    int ToggleRecording();
    // Ends the unit without completing it: no current item, no takes, flags cleared.
    void ResetRecording();
    // A take in progress is abandoned (the recorder is closed, the item keeps its
    // earlier take). Pages call it when they are hidden.
    void AbandonRecording();

    // "rec.mp3" beside the recorder's output.
    std::filesystem::path JoinedRecordingPath() const;
    // The take of the current item, or null.
    CZeRecBuffer* CurrentBuffer() const { return m_recBuffers.GetAt(m_nCurItem); }
    // Nonzero when the current item indexes a take that holds data.
    int CurrentHasTake() const;

    void OnCommand(int id) override;
    void OnTimer(unsigned id) override;
    qintptr OnMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    // Opens the compare view on the current item's take (or shows it the current item
    // when it is open). False when the item has no take, a recording runs or the unit is
    // complete.
    bool OpenCompareView();
    void CloseCompareView();
    // The open compare view, or null.
    CVoiceCompareView* CompareView() const;
    // Stops the compare view's playback (the page's Read and Play do).
    void StopComparePlayback();

    int m_nItemCount = 0;
    int m_nCurItem = -1;
    int m_bCompleted = 0;
    CZeRecBufferArray m_recBuffers;
    int m_bAutoPlay = 0;
    int m_bRecording = 0;
    int m_bAllRecorded = 0;
    int m_bMustRecord = 0;
    int m_nRecMs = 0;
    unsigned m_dwRecStart = 0;

    // The grey of a completed unit's items (DrawCompletedUnit): 4.5:1 or more on the
    // recording pages' panels.
    static const QColor kCompletedGrey;

protected:
    // Plays the native speaker's audio of the current item (Read). The default does nothing.
    virtual void ReadItem() {}
    // Takes the joined file (size bytes) into the module's result holder; false when it
    // could not be read back whole. The default keeps nothing and succeeds.
    virtual bool StoreJoinedRecording(const std::filesystem::path& path, long long size);
    // Reads the joined file into target, which is changed only when the file was read back
    // whole (size bytes); false otherwise or when there is no target.
    static bool ReadJoinedInto(const std::filesystem::path& path, long long size, CZeDataFile* target);
    // The area repainted when the shown length changes (the whole page by default).
    virtual QRect GetTimeRect() const { return rect(); }

    // The native voice of the current item for the compare view: a sound file's bytes and
    // the item's part of it, or a message. False when the page has none to give.
    virtual bool GetModelVoice(CModelVoice* out);
    // Places the compare button at (x, y) of the page.
    bool AddCompareButton(int x, int y);
    // Enables the compare button from the state and lets an open view follow the item.
    void UpdateCompareButton();
    void hideEvent(QHideEvent* event) override;

    // The image buttons of table (page-client positions), registered under their ids.
    // False when a bitmap is missing.
    bool AddImageButtons(std::span<const CImageButtonDef> table);
    CKsImgButton* Button(int id) const;
    void EnableButton(int id, bool enable, bool highlight = false);

    // What a completed unit shows instead of an empty page: "녹음완료" in the time box and
    // the items' texts (CP949), numbered and greyed, one a line in area, in as many
    // columns as they need, each cut with an ellipsis at its column's edge.
    void DrawCompletedUnit(QPainter& dc, const std::vector<std::string>& items, const QRect& area,
                           const QRect& timeBox) const;

private:
    // The current item has a take and nothing records: the view may compare it.
    bool CanCompare() const;
    // Hands the current item to the open view.
    void FeedCompareView();

    std::map<int, CKsImgButton*> m_buttons;
    CModelessHolder m_compare;
    // The take the open view shows: item, data and size (a new take has other data).
    int m_nCompareItem = -1;
    const unsigned char* m_pCompareData = nullptr;
    int m_nCompareSize = 0;
};
