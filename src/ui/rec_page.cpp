/*
 * Runs the cycle of recording, playing, comparing and completing on a recording page, around the
 * current item and the array of takes. Button ids arrive in OnCommand; ToggleRecording drives the
 * recorder and loads a finished take into the current item's buffer, and CompleteRecording later
 * joins the takes into one file. OnTimer keeps the shown length in step with the capture or the
 * kept take. The flags for recording, all recorded and completed decide which commands act.
 * UpdateCompareButton must run after the item, take or flags change, because that is how an open
 * compare view learns of it.
 */
#include "ui/rec_page.h"

#include "text/cp949.h"
#include "text/message_box.h"
#include "text/tick_count.h"
#include "text/strutil.h"
#include "ui/command_ids.h"
#include "ui/font.h"
#include "ui/image_button.h"
#include "ui/qt_text.h"
#include "ui/services.h"
#include "ui/text_draw.h"
#include "ui/voice_compare_view.h"

#include <QFontMetrics>
#include <QHideEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Converts a message once and keeps the result. The key is the pointer and not the text, so pass
// only string literals or other text that stays in place unchanged. Map entries do not move, so a
// returned reference outlives later insertions.
const std::string& Msg(const char* utf8) {
    static std::map<const char*, std::string> cache;
    auto it = cache.find(utf8);
    if (it == cache.end()) it = cache.emplace(utf8, Utf8ToCp949(utf8)).first;
    return it->second;
}

const char* const kOpenFailed = "녹음파일을 열지 못했습니다.";
const char* const kStartFailed = "녹음을 시작 하지 못했습니다.";
const char* const kLoadFailed = "녹음데이터를 불러오지 못했습니다.";
const char* const kCompleteQuestion =
    "녹음을 완료 하시겠습니까?\n녹음이 완료되면 더이상의 녹음 수정은 불가능하니, 녹음된 내용을 수정을 하실려면 "
    "녹음완료 버턴을 누르기 전에 해 주세요";

const char* const kCompletedNote = "녹음완료";

} // namespace

const QColor CRecPage::kCompletedGrey(0xb0, 0xbc, 0xc8);

CRecPage::CRecPage() = default;
// The compare view goes first because its play callback captures this page. A recording still
// running is then closed without being read back.
CRecPage::~CRecPage() {
    m_compare.Close();
    if (m_bRecording) {
        if (CZeServices* main = Services()) main->Recorder().Close();
    }
}

void CRecPage::SelectItem(int, int) {}
void CRecPage::UpdateButtons() {}

bool CRecPage::StoreJoinedRecording(const fs::path&, long long) { return true; }

bool CRecPage::ReadJoinedInto(const fs::path& path, long long size, CZeDataFile* target) {
    if (!target) return false;
    CZeDataFile joined;
    if (!joined.LoadFromPath(path) || joined.GetSize() != size) return false;
    *target = joined;
    return true;
}

// Without services the path falls back to "rec", whose parent is empty, so the result is plain
// "rec.mp3" in the current directory.
fs::path CRecPage::JoinedRecordingPath() const {
    CZeServices* main = Services();
    fs::path rec = main ? main->Recorder().RecordingPath() : fs::path("rec");
    return rec.parent_path() / "rec.mp3";
}

int CRecPage::CurrentHasTake() const {
    CZeRecBuffer* buffer = CurrentBuffer();
    return buffer && buffer->HasData() ? 1 : 0;
}

// The recording flag flips only at the end. A failed start returns before that and leaves it 0,
// while a stop reaches it even when the take could not be loaded, so the page leaves the recording
// state and the result is still 1.
int CRecPage::ToggleRecording() {
    CZeServices* main = Services();
    if (!main) return 0;
    CZeRecorder& recorder = main->Recorder();
    if (m_bRecording) {
        // Stopping. When capture ended underneath (the device went away) the take is
        // still closed and read back: the page never stays stuck in the recording state.
        int ms = 0;
        if (CRecordWave* wave = recorder.m_pWave) {
            if (wave->m_bCapturing.load()) recorder.Stop();
            // The length is worked out from the captured byte count before the recorder is closed,
            // and stored with the take once that has loaded.
            ms = wave->BytesToMs(wave->m_dwTotalBytes.load());
        }
        const bool closed = recorder.Close() != 0;
        CZeRecBuffer* buffer = m_recBuffers.GetAt(m_nCurItem);
        if (closed && buffer && buffer->LoadFromFile(recorder.RecordingPath())) {
            buffer->m_nDurationMs = ms;
            // With five items, a take loaded for index 4 sets the flag that the complete command
            // waits for.
            if (m_nCurItem == m_nItemCount - 1) m_bAllRecorded = 1;
        } else {
            MessageBox(Msg(kLoadFailed), MB_OK);
        }
    } else {
        if (!recorder.OpenRecording()) {
            MessageBox(Msg(kOpenFailed), MB_OK);
            return 0;
        }
        // A start that reports success but leaves no running capture counts as failed. The
        // recorder is closed before the message box, so it is not left open while the box waits.
        if (!recorder.Start() || !recorder.m_pWave || !recorder.m_pWave->m_bCapturing.load()) {
            recorder.Close();
            MessageBox(Msg(kStartFailed), MB_OK);
            return 0;
        }
        m_dwRecStart = unsigned(TickCount());
        m_nRecMs = 0;
    }
    m_bRecording = !m_bRecording;
    return 1;
}

void CRecPage::AbandonRecording() {
    if (!m_bRecording) return;
    if (CZeServices* main = Services()) main->Recorder().Close();
    m_bRecording = 0;
}

void CRecPage::ResetRecording() {
    // Must come first: it closes the recorder while the recording flag still tells that one is
    // running.
    AbandonRecording();
    m_nCurItem = -1;
    m_bAllRecorded = 0;
    m_bMustRecord = 0;
    m_nRecMs = 0;
    m_dwRecStart = 0;
    m_recBuffers.RemoveAll();
}

int CRecPage::CompleteRecording() {
    // Nothing recorded is nothing to complete: an empty recording is never stored,
    // uploaded or reported, and the takes stay as they are.
    long long recorded = 0;
    for (int i = 0; i < m_recBuffers.GetSize(); ++i)
        if (CZeRecBuffer* buffer = m_recBuffers.GetAt(i); buffer && buffer->HasData()) recorded += buffer->m_nSize;
    if (recorded <= 0) return 0;
    const fs::path path = JoinedRecordingPath();
    std::error_code ec;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    bool ok = true;
    long long total = 0;
    // Takes are written end to end in item order. Takes of 40000, 0 and 25000 bytes give a total
    // of 65000, and the file must have exactly that size before it is handed on.
    for (int i = 0; ok && i < m_recBuffers.GetSize(); ++i) {
        CZeRecBuffer* buffer = m_recBuffers.GetAt(i);
        if (!buffer || !buffer->HasData()) continue;
        if (std::fwrite(buffer->m_pData, 1, size_t(buffer->m_nSize), file) != size_t(buffer->m_nSize)) ok = false;
        total += buffer->m_nSize;
    }
    // Buffered data may reach the disk only here, so a full disk can first show up in the flush or
    // the close. The close runs even after an earlier error, so the handle is always released.
    if (std::fflush(file) != 0) ok = false;
    if (std::fclose(file) != 0) ok = false;
    if (ok) {
        std::uintmax_t size = fs::file_size(path, ec);
        ok = !ec && (long long)size == total;
    }
    const bool stored = ok && StoreJoinedRecording(path, total);
    // Stored and read back, or not stored at all: either way the joined file has done its work.
    fs::remove(path, ec);
    if (!stored) return 0;
    // Reached only when the store succeeded; until here the takes in memory are the copy that a
    // new attempt would start from.
    m_recBuffers.RemoveAll();
    m_bMustRecord = 0;
    m_bAllRecorded = 0;
    m_bCompleted = 1;
    m_nRecMs = 0;
    return 1;
}

void CRecPage::OnCommand(int id) {
    CZeServices* main = Services();
    switch (id) {
    case IDC_REC:
        // Keeps the main player from sounding on into the new take.
        if (main) main->Player().Stop();
        ToggleRecording();
        UpdateButtons();
        update(GetTimeRect());
        break;
    case IDC_COMPLETE:
        // The flags are tested again here, so the command has no effect in the wrong state even if
        // the button was left enabled.
        if (!m_bAllRecorded || m_bRecording || m_bCompleted) break;
        if (MessageBox(Msg(kCompleteQuestion), MB_YESNO) != IDYES) break;
        if (CompleteRecording()) {
            UpdateButtons();
            update();
        }
        break;
    // With no current item (-1), this does nothing, while the next command moves to item 0 if
    // there is one.
    case IDC_PREV:
        if (m_nCurItem - 1 >= 0) SelectItem(m_nCurItem - 1, 0);
        break;
    case IDC_NEXT:
        if (!m_bCompleted && m_nCurItem + 1 < m_nItemCount) SelectItem(m_nCurItem + 1, 0);
        break;
    case IDC_AUTO:
        m_bAutoPlay = !m_bAutoPlay;
        UpdateButtons();
        break;
    case IDC_COMPARE:
        OpenCompareView();
        break;
    case IDC_PLAY:
        // The page and the compare view silence each other: this stops the view, and the view's
        // play callback stops both of the page's players.
        StopComparePlayback();
        if (!main) break;
        // Before completion the current take is opened afresh for each play. Afterwards the takes
        // are gone, so the player goes on with the sound it already has open.
        if (!m_bCompleted) {
            CZeRecBuffer* buffer = CurrentBuffer();
            if (buffer && buffer->HasData()) {
                if (main->Player().OpenRecBuffer(*buffer, 1)) main->Player().Play(0);
                else main->Player().Stop();
            }
        } else {
            // A player still marked as playing but already at its end is rewound first, so that
            // playing starts over.
            if (main->Player().m_bPlaying && main->Player().GetPosition() >= main->Player().m_nLength)
                main->Player().SeekToStart();
            main->Player().Play(0);
        }
        break;
    case IDC_PAUSE:
        if (main) main->Player().Pause();
        break;
    case IDC_STOP:
        if (main) {
            main->Player().Stop();
            main->Player().SeekToStart();
        }
        break;
    case IDC_READ:
        StopComparePlayback();
        if (m_nCurItem >= 0 && 0 < m_nItemCount && m_nCurItem < m_nItemCount) ReadItem();
        break;
    default:
        CZePage::OnCommand(id);
        break;
    }
}

void CRecPage::OnTimer(unsigned id) {
    if (id != kTimerRec) {
        CZePage::OnTimer(id);
        return;
    }
    int value = 0;
    CZeServices* main = Services();
    CRecordWave* wave = main ? main->Recorder().m_pWave : nullptr;
    // A running capture takes precedence over the kept take, so recording an item again counts up
    // from the new data. With neither, the value is 0.
    if (wave && wave->m_bCapturing.load()) {
        value = wave->BytesToMs(wave->m_dwTotalBytes.load());
    } else if (CZeRecBuffer* buffer = CurrentBuffer(); buffer && buffer->m_nSize > 0) {
        value = buffer->m_nDurationMs;
    }
    // Repainting only on a change spares the page a redraw at every tick.
    if (value != m_nRecMs) {
        m_nRecMs = value;
        update(GetTimeRect());
    }
}

bool CRecPage::AddImageButtons(std::span<const CImageButtonDef> table) {
    std::vector<CKsImgButton*> made;
    const bool ok = CreateImageButtons(*this, table, &made);
    // Pairs by index, so made must follow the order of table. Buttons made before a failure are
    // registered as well, although the result is false.
    for (size_t i = 0; i < made.size(); ++i) m_buttons[table[i].id] = made[i];
    return ok;
}

CKsImgButton* CRecPage::Button(int id) const {
    auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

// An id without a button is ignored, so the base can address buttons that a page never placed. A
// disabled button is never highlighted, whatever the caller asks.
void CRecPage::EnableButton(int id, bool enable, bool highlight) {
    if (CKsImgButton* button = Button(id)) {
        button->EnableButton(enable);
        button->SetHighlight(enable && highlight);
    }
}

// ---- The compare view ----

bool CRecPage::GetModelVoice(CModelVoice*) { return false; }

bool CRecPage::AddCompareButton(int x, int y) {
    const CImageButtonDef table[] = {{IDC_COMPARE, kCompareBitmap, x, y}};
    return AddImageButtons(table);
}

bool CRecPage::CanCompare() const {
    return !m_bCompleted && !m_bRecording && CurrentHasTake() != 0;
}

// Null both when nothing is open and when the held dialog is of another type.
CVoiceCompareView* CRecPage::CompareView() const {
    return dynamic_cast<CVoiceCompareView*>(m_compare.Get());
}

void CRecPage::StopComparePlayback() {
    if (CVoiceCompareView* view = CompareView()) view->StopPlayback();
}

// The remembered take is cleared with the view, so the fields never describe a view that is gone.
void CRecPage::CloseCompareView() {
    m_compare.Close();
    m_nCompareItem = -1;
    m_pCompareData = nullptr;
    m_nCompareSize = 0;
}

void CRecPage::FeedCompareView() {
    CVoiceCompareView* view = CompareView();
    CZeRecBuffer* take = CurrentBuffer();
    if (!view || !take || !take->HasData()) return;
    // These three fields only record what the view was last given. The pointer is compared and
    // never read through, so it may outlast the take it came from.
    m_nCompareItem = m_nCurItem;
    m_pCompareData = take->m_pData;
    m_nCompareSize = take->m_nSize;
    CModelVoice model;
    // A page that reports no voice may have filled in part of the model. Its bytes are dropped,
    // but a message it set still reaches the view.
    if (!GetModelVoice(&model)) model.bytes.clear();
    view->SetItem(model, take->m_pData, take->m_nSize);
}

// An open view is reused: it is fed the current item and brought to the front, and only a missing
// one is created, wired and moved into place.
bool CRecPage::OpenCompareView() {
    if (!CanCompare()) return false;
    if (!CompareView()) {
        auto* view = new CVoiceCompareView(this);
        // Set before the dialog opens, so no playback in the view can start without silencing the
        // page.
        view->m_onPlay = [this] {
            if (CZeServices* main = Services()) {
                main->Player().Stop();
                main->Player2().Stop();
            }
        };
        if (!m_compare.Open(view, this)) return false;
        // Beside the page's text, clear of the control bar.
        if (CVoiceCompareView* open = CompareView()) open->move(mapToGlobal(QPoint(52, 40)));
    }
    FeedCompareView();
    if (CVoiceCompareView* view = CompareView()) {
        view->raise();
        view->activateWindow();
    }
    return true;
}

void CRecPage::UpdateCompareButton() {
    // Comes before the early returns, so the button is right whether or not a view is open.
    EnableButton(IDC_COMPARE, CanCompare());
    if (!CompareView()) return;
    if (m_bCompleted) {
        // The takes are gone: there is nothing left to compare.
        CloseCompareView();
        return;
    }
    if (m_bRecording) return; // the view keeps the last take until the new one is in
    CZeRecBuffer* take = CurrentBuffer();
    const unsigned char* data = take && take->HasData() ? take->m_pData : nullptr;
    const int size = data ? take->m_nSize : 0;
    // Button updates are frequent; without this test each one would hand the same take to the view
    // again.
    if (m_nCurItem == m_nCompareItem && data == m_pCompareData && size == m_nCompareSize) return;
    if (data) {
        FeedCompareView();
    } else {
        // The view follows the item: one without a take has nothing to show yet.
        m_nCompareItem = m_nCurItem;
        // An item 3 without a take is remembered as 3, null and 0, so the next update returns
        // early; once a take exists, its data differs and the view is fed.
        m_pCompareData = nullptr;
        m_nCompareSize = 0;
        CModelVoice none;
        none.message = QString::fromUtf8("이 항목은 아직 녹음하지 않았습니다.");
        CompareView()->SetItem(none, nullptr, 0);
    }
}

qintptr CRecPage::OnMessage(unsigned msg, quintptr wParam, qintptr lParam) {
    // The notice is posted and may arrive after its dialog was replaced. The holder then declines
    // it, the fields of the newer view stay, and the message goes on to the base class.
    if (msg == WM_MODELESS_CLOSED && wParam == 1 && m_compare.OnClosedNotice(lParam)) {
        m_nCompareItem = -1;
        m_pCompareData = nullptr;
        m_nCompareSize = 0;
        return 0;
    }
    return CZePage::OnMessage(msg, wParam, lParam);
}

void CRecPage::hideEvent(QHideEvent* event) {
    // Leaving the page closes the view (a minimised window is not leaving it).
    if (!event->spontaneous()) CloseCompareView();
    CZePage::hideEvent(event);
}

void CRecPage::DrawCompletedUnit(QPainter& dc, const std::vector<std::string>& items, const QRect& area,
                                 const QRect& timeBox) const {
    CZeFont note;
    note.SetFontEx(-PointsToPixels(15), true, Msg("굴림"), QColor(255, 255, 255));
    note.DrawTextColoured(dc, Msg(kCompletedNote), timeBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The note is already drawn at this point, so a unit without items still shows that it is
    // complete. Past this test there is at least one item, hence at least one column to divide the
    // width by.
    if (items.empty() || area.width() <= 0 || area.height() <= 0) return;
    CZeFont font;
    font.SetFontEx(-PointsToPixels(14), false, Msg("굴림"), kCompletedGrey);
    const QFontMetrics metrics(font.GetFont());
    const int line = metrics.height() + 8;
    const int count = static_cast<int>(items.size());
    // At least one row, even in an area lower than one line, since the row count is a divisor
    // below. With lines of 28 pixels, an area of 600 x 280 holds 10 rows, so 23 items take 3
    // columns of 200 pixels.
    const int rows = std::max(1, area.height() / line);
    const int columns = (count + rows - 1) / rows;
    const int width = area.width() / columns;
    dc.save();
    dc.setFont(font.GetFont());
    dc.setPen(kCompletedGrey);
    dc.setBackgroundMode(Qt::TransparentMode);
    for (int i = 0; i < count; ++i) {
        // Items run down a column before moving right. In that example index 12 lands in column 1,
        // row 2: 210 pixels from the left, 56 from the top and 180 wide.
        const QRect cell(area.left() + (i / rows) * width + 10, area.top() + (i % rows) * line, width - 20, line);
        const QString text = FromCp949(StrFormat("%d. ", i + 1) + items[static_cast<size_t>(i)]);
        // Simplifying turns line breaks and runs of blanks into single spaces, so an item of
        // several lines still fits its one row.
        dc.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    metrics.elidedText(text.simplified(), Qt::ElideRight, cell.width()));
    }
    dc.restore();
}
