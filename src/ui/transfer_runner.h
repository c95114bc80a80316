// CZeTransferRunner: the one way the window and every page make a slow call (download,
// upload, report, speech). Run(kind, what, work) runs work on a worker thread and returns
// its result on the user-interface thread, while
//  - the window keeps painting (the user-interface thread runs a local event loop);
//  - the learner's input is blocked without touching any control (an application-wide
//    event filter swallows mouse, wheel and key events: nothing is greyed);
//  - after half a second the window's caption shows "<what> 받는 중..." for downloads and
//    speech, "<what> 보내는 중..." for uploads and reports;
//  - page timers are held (TimerHold(), the hold the sheets give their pages): they do
//    nothing, and when the transfer ends every dialog that counts on the hold has its
//    OnTimersHeld(spent) move its deadlines on by the time it took, as while a page's own
//    message box is up.
// A close of the window asked for meanwhile happens after the transfer has ended.
#pragma once
#include "net/outbox.h"
#include "net/study_api.h"
#include "text/tick_count.h"
#include "ui/timer_hold.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class CTTSLib;
class CZeDataFile;
struct SpeechBuffer;

enum class TransferKind { Download, Upload, Report, Speech };

class CZeTransferRunner {
  public:
    CZeTransferRunner();
    ~CZeTransferRunner();
    CZeTransferRunner(const CZeTransferRunner&) = delete;
    CZeTransferRunner& operator=(const CZeTransferRunner&) = delete;

    // The window whose caption shows the note; onNoteChanged runs (user-interface thread)
    // when the note appears or goes, so the window repaints its caption.
    void Attach(QWidget* window, std::function<void()> onNoteChanged);

    // Runs work on a worker thread and returns its result here. Anything work throws is
    // caught (the result is then a value-initialised one).
    template <class F>
    auto Run(TransferKind kind, const std::string& whatCp949, F&& work) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<R>) {
            RunWork(kind, whatCp949, [&]() { work(); });
        } else {
            R result{};
            RunWork(kind, whatCp949, [&]() { result = work(); });
            return result;
        }
    }
    void RunWork(TransferKind kind, const std::string& whatCp949, const std::function<void()>& work);

    // ---- The transfers pages make. what names the thing in the caption note (CP949).
    // A report: GET url, success when the answer is "TRUE"; failure's message otherwise.
    // behind: an outbox entry this report must not overtake (the recording upload a
    // completion notice follows, from the result's m_strKept). While that entry still
    // waits, the report is not sent: it is kept behind it and the result is a failure
    // without an answer, so the page shows its message as for a server that is away.
    CNetResult Report(const std::string& whatCp949, const std::string& url, StudyMsg failure,
                      const std::string& behind = std::string());
    // An upload of data as the form field "upload" under fileName; failure's message when
    // the body was not sent whole or the server did not answer 2xx. thenReport: the
    // report the page sends next only when this upload went through; when the upload is
    // kept in the outbox, that report is kept behind it (the page does not send it).
    CNetResult Upload(const std::string& whatCp949, const std::string& url, const std::string& fileName,
                      const CZeDataFile& data, StudyMsg failure, const std::string& thenReport = std::string());
    // The same with a chain of reports the page sends one after the other, each only when
    // the one before went through (a fill-out report, then the unit-complete notice it
    // makes due): when the upload is kept, they are kept behind it in that order, each
    // waiting for the one before.
    CNetResult Upload(const std::string& whatCp949, const std::string& url, const std::string& fileName,
                      const CZeDataFile& data, StudyMsg failure, const std::vector<std::string>& thenReports);
    // A GET as text.
    CHttpResult DownloadText(const std::string& whatCp949, const std::string& url);
    // A GET into path (whole or not at all).
    bool DownloadFile(const std::string& whatCp949, const std::string& url,
                      const std::filesystem::path& path);
    // A GET of a data block (through "dn.tmp"); data keeps its content when the fetch fails.
    bool DownloadData(const std::string& whatCp949, const std::string& url, CZeDataFile& data);
    // One text-to-speech request (tts.m_nLastError holds the code on failure).
    bool Speak(CTTSLib& tts, std::string_view textCp949, SpeechBuffer& buffer);

    // Blocks the window's input for ms milliseconds while painting goes on (timers run).
    void Pause(int ms);

    // Nonzero while a transfer runs.
    int IsRunning() const { return m_nDepth; }
    // The page timers this runner holds while a transfer runs.
    CZeTimerHold& TimerHold() { return m_timerHold; }
    // Nonzero while the window's input is blocked (a transfer or a pause).
    int IsInputBlocked() const;
    // The caption note while it is shown, else empty (CP949).
    std::string NoteText() const { return m_bNoteShown ? m_strNote : std::string(); }
    // "<what> 받는 중..." or "<what> 보내는 중..." (CP949).
    static std::string NoteFor(TransferKind kind, const std::string& whatCp949);

    // How long a transfer runs before its note shows (0: at once; tests may shorten it).
    int m_nNoteDelayMs = 500;
    // Called when a close of the window was asked for during a transfer, after it ended.
    std::function<void()> m_onDeferredClose;

    // Asks for a close: now when no transfer runs (true), else once it has ended (false).
    bool RequestClose();

    // ---- The outbox: reports and uploads the study server did not get (no answer, or a
    // 5xx) are kept there and sent again, oldest first, by ResendOutbox, which also runs
    // after the next report, upload or download that succeeds. Closed (nothing kept)
    // until the window opens it for the session.
    COutbox& Outbox() { return m_outbox; }
    // Entries waiting to be sent.
    int UnsentCount() const { return m_outbox.IsOpen() ? m_outbox.Count() : 0; }
    // Sends the outbox, oldest first, showing no message: an entry leaves it on "TRUE"
    // (a 2xx with "TRUE" for an upload); one refused for good ("FALSE", another answer,
    // a 4xx) is moved aside; no answer or a 5xx ends the pass and keeps the rest. A report
    // that waits for an entry moved aside is moved aside too. The number of entries sent.
    int ResendOutbox();
    // Called when the number of waiting entries may have changed.
    std::function<void()> m_onOutboxChanged;

  private:
    class CInputBlocker;
    CInputBlocker* m_pBlocker = nullptr;
    QPointer<QWidget> m_pWindow;
    std::function<void()> m_onNoteChanged;
    int m_nDepth = 0;
    bool m_bNoteShown = false;
    bool m_bCloseWanted = false;
    bool m_bResending = false;
    std::string m_strNote;
    COutbox m_outbox;
    CZeTimerHold m_timerHold;

    // After a request to the study server: keep it when the server did not take it for a
    // passing reason, or send what waits when it went through.
    void AfterStudyRequest(const CHttpResult& result);
};
