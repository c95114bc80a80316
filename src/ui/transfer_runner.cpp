/*
 * Runs blocking calls on a worker thread while the calling thread turns a local event loop, with
 * learner input filtered out, page timers held and a delayed caption note. The Run template wraps
 * each call and hands it to RunWork, which does the bookkeeping and undoes it in a set order;
 * calls may nest, so depth counts and saved notes are used instead of plain flags. Report and
 * Upload store what the server did not take in the outbox, and a later success goes through
 * AfterStudyRequest to ResendOutbox, itself a Run. While m_bResending is set, other requests
 * neither add to the outbox nor start a second pass.
 */
#include "ui/transfer_runner.h"

#include "audio/tts_lib.h"
#include "data/data_file.h"
#include "net/data_transfer.h"
#include "net/http_client.h"
#include "text/cp949.h"
#include "ui/dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>

// Swallows the learner's input everywhere in the application while it is installed.
class CZeTransferRunner::CInputBlocker : public QObject {
  public:
    // Counts nested blocks: the filter goes on at 0 to 1 and comes off at 1 to 0, so a Pause that
    // ends inside a transfer does not give input back early.
    int m_nDepth = 0;

    void Block() {
        // The depth is raised even when there is no application object, so that Block and Unblock
        // stay paired.
        if (m_nDepth++ == 0 && QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
    }
    void Unblock() {
        if (m_nDepth > 0 && --m_nDepth == 0 && QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }

  protected:
    // Returning true ends delivery before the target object sees the event. Paint, timer and close
    // events are not listed and pass on, which is why the window still repaints and a close can be
    // asked for during a transfer.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::Drop:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

CZeTransferRunner::CZeTransferRunner() : m_pBlocker(new CInputBlocker) {}

// Unblock lowers the depth on each pass, so the loop ends, and at 0 it takes the filter off the
// application before the object is deleted.
CZeTransferRunner::~CZeTransferRunner() {
    // Run never returns before its worker has ended, so no worker outlives the runner.
    while (m_pBlocker->m_nDepth > 0)
        m_pBlocker->Unblock();
    delete m_pBlocker;
}

void CZeTransferRunner::Attach(QWidget* window, std::function<void()> onNoteChanged) {
    m_pWindow = window;
    m_onNoteChanged = std::move(onNoteChanged);
}

int CZeTransferRunner::IsInputBlocked() const {
    return m_pBlocker->m_nDepth;
}

std::string CZeTransferRunner::NoteFor(TransferKind kind, const std::string& whatCp949) {
    static const std::string receiving = Utf8ToCp949(" 받는 중...");
    static const std::string sending = Utf8ToCp949(" 보내는 중...");
    // Speech falls on the receiving side: "음성" gives "음성 받는 중...".
    const bool sends = kind == TransferKind::Upload || kind == TransferKind::Report;
    return whatCp949 + (sends ? sending : receiving);
}

bool CZeTransferRunner::RequestClose() {
    if (m_nDepth == 0) return true;
    // Only remembered here; RunWork calls m_onDeferredClose once the outermost transfer has
    // unwound.
    m_bCloseWanted = true;
    return false;
}

// The local loop dispatches events, so a handler may start another transfer before this one
// returns. The outer note and its shown flag are therefore saved here and put back at the end, and
// only the outermost call acts on a wanted close.
void CZeTransferRunner::RunWork(TransferKind kind, const std::string& whatCp949,
                                const std::function<void()>& work) {
    const std::string previousNote = m_strNote;
    const bool previousShown = m_bNoteShown;
    ++m_nDepth;
    m_timerHold.Hold();
    m_pBlocker->Block();
    m_strNote = NoteFor(kind, whatCp949);
    m_bNoteShown = false;
    const TickMs start = TickCount();

    {
        // The worker uses loop, context and done by reference, so they are declared before it and
        // the join comes before this block ends.
        QEventLoop loop;
        QObject context;
        std::atomic<bool> done{false};
        std::thread worker([&]() {
            // An exception leaving a std::thread function would end the program through
            // std::terminate. Swallowed here, it leaves the result that Run prepared untouched.
            try {
                work();
            } catch (...) {
            }
            done = true;
            // quit() has no effect on a loop that has not started, so it is queued to context
            // instead: the call waits until exec() dispatches events.
            QMetaObject::invokeMethod(
                &context, [&loop]() { loop.quit(); }, Qt::QueuedConnection);
        });
        QTimer note;
        note.setSingleShot(true);
        QObject::connect(&note, &QTimer::timeout, &context, [&]() {
            // The timer may fire when the work has ended but the queued quit has not run yet; the
            // note would then only flash.
            if (done) return;
            m_bNoteShown = true;
            if (m_onNoteChanged) m_onNoteChanged();
        });
        if (m_nNoteDelayMs <= 0) {
            // Shown from the start: the first paint during the transfer has it.
            m_bNoteShown = true;
            if (m_onNoteChanged) m_onNoteChanged();
        } else {
            note.start(m_nNoteDelayMs);
        }
        // If the work is already over the loop is skipped, and the quit still queued is dropped
        // together with context. If it ends just after this test, the queued quit is delivered
        // inside exec().
        if (!done) loop.exec();
        // The join also makes what the worker wrote, such as Run's result, visible to this thread.
        worker.join();
        note.stop();
    }

    const TickMs spent = TickCount() - start;
    // Read before the outer values are restored. The callback below runs after that, so it sees
    // the outer transfer's note, or none.
    const bool hadNote = m_bNoteShown;
    m_strNote = previousNote;
    m_bNoteShown = previousShown;
    m_pBlocker->Unblock();
    --m_nDepth;
    if (hadNote && m_onNoteChanged) m_onNoteChanged();
    // The timers run again; the deadlines of every page held move on by the time the
    // transfer took.
    m_timerHold.Release(spent);
    if (m_nDepth == 0 && m_bCloseWanted) {
        // Cleared before the call, so one request gives one call even if the callback starts
        // another transfer.
        m_bCloseWanted = false;
        if (m_onDeferredClose) m_onDeferredClose();
    }
}

namespace {
// The server did not take it for a passing reason: no answer at all, or a 5xx.
bool WorthKeeping(const CHttpResult& r) { return !r.m_bAnswered || r.m_nStatus >= 500; }
}  // namespace

// Reads nothing but m_bOk of the result, so the file and data downloads can pass one with just
// that field set. The m_bResending test keeps a request made during a resend pass from starting
// another.
void CZeTransferRunner::AfterStudyRequest(const CHttpResult& result) {
    if (!m_outbox.IsOpen() || m_bResending) return;
    if (result.m_bOk && m_outbox.Count() > 0) ResendOutbox();
}

CNetResult CZeTransferRunner::Report(const std::string& whatCp949, const std::string& url, StudyMsg failure,
                                     const std::string& behind) {
    if (!behind.empty() && m_outbox.IsOpen() && !m_bResending && m_outbox.IsWaiting(behind)) {
        // What it follows has not reached the server: sent now, this report could arrive
        // first. It waits behind it instead, and the page hears "not sent".
        CNetResult r;
        r.m_failure = failure;
        r.m_strKept = m_outbox.AddReport(url);
        if (m_onOutboxChanged) m_onOutboxChanged();
        return r;
    }
    CNetResult r = Run(TransferKind::Report, whatCp949, [&]() { return SendReport(url, failure); });
    // A 503 or no answer is kept. A 404, or a 200 whose answer is not "TRUE", is not: the server
    // has decided, and the same request would wait in vain.
    if (!r.m_bOk && WorthKeeping(r) && m_outbox.IsOpen() && !m_bResending) {
        r.m_strKept = m_outbox.AddReport(url);
        if (m_onOutboxChanged) m_onOutboxChanged();
    }
    AfterStudyRequest(r);
    return r;
}

CNetResult CZeTransferRunner::Upload(const std::string& whatCp949, const std::string& url,
                                     const std::string& fileName, const CZeDataFile& data, StudyMsg failure,
                                     const std::string& thenReport) {
    std::vector<std::string> then;
    // An empty report means no follow-up and gives an empty chain.
    if (!thenReport.empty()) then.push_back(thenReport);
    return Upload(whatCp949, url, fileName, data, failure, then);
}

CNetResult CZeTransferRunner::Upload(const std::string& whatCp949, const std::string& url,
                                     const std::string& fileName, const CZeDataFile& data, StudyMsg failure,
                                     const std::vector<std::string>& thenReports) {
    CNetResult r = Run(TransferKind::Upload, whatCp949,
                       [&]() { return CNetResult(UploadDataFile(url, fileName, data)); });
    if (!r.m_bOk) {
        r.m_failure = failure;
        if (WorthKeeping(r) && m_outbox.IsOpen() && !m_bResending) {
            // GetSize is an int; a value of 0 or less is stored as 0, since a negative one cast to
            // size_t would become a huge length.
            const int size = data.GetSize();
            r.m_strKept =
                m_outbox.AddUpload(url, fileName, data.GetData(), size > 0 ? static_cast<size_t>(size) : 0);
            // Each report waits for the entry before it: the upload, then the report before.
            std::string previous = r.m_strKept;
            // With an upload kept as A and reports B and C, B waits for A and C waits for B. An
            // empty name or report ends the chain, so no later report is stored without the entry
            // it depends on.
            for (const std::string& report : thenReports) {
                if (previous.empty() || report.empty()) break;
                previous = m_outbox.AddReport(report, previous);
            }
            if (m_onOutboxChanged) m_onOutboxChanged();
        }
    }
    AfterStudyRequest(r);
    return r;
}

CHttpResult CZeTransferRunner::DownloadText(const std::string& whatCp949, const std::string& url) {
    CHttpResult r = Run(TransferKind::Download, whatCp949, [&]() { return HttpGetText(url); });
    AfterStudyRequest(r);
    return r;
}

bool CZeTransferRunner::DownloadFile(const std::string& whatCp949, const std::string& url,
                                     const std::filesystem::path& path) {
    CHttpResult r;
    // DownloadToFile reports success as nonzero, hence the comparison.
    r.m_bOk = Run(TransferKind::Download, whatCp949, [&]() { return DownloadToFile(url, path) != 0; });
    AfterStudyRequest(r);
    return r.m_bOk;
}

bool CZeTransferRunner::DownloadData(const std::string& whatCp949, const std::string& url, CZeDataFile& data) {
    CHttpResult r;
    r.m_bOk = Run(TransferKind::Download, whatCp949, [&]() { return DownloadDataFile(url, data); });
    AfterStudyRequest(r);
    return r.m_bOk;
}

int CZeTransferRunner::ResendOutbox() {
    if (!m_outbox.IsOpen() || m_bResending || m_outbox.Count() == 0) return 0;
    m_bResending = true;
    static const std::string what = Utf8ToCp949("보내지 못한 학습결과를");
    // The whole pass is one Run, so the outbox is worked on in the worker thread and a single note
    // covers all entries.
    const int sent = Run(TransferKind::Upload, what, [this]() {
        int done = 0;
        for (const std::string& name : m_outbox.List()) {
            COutboxEntry e;
            if (!m_outbox.Read(name, e)) {
                m_outbox.MoveAside(name, "unreadable");
                continue;
            }
            // Refusals travel down a chain within one pass: when A is moved aside, B that waits
            // for A follows, and then C that waits for B, provided they are listed in that order.
            if (!e.m_strAfter.empty() && m_outbox.IsAside(e.m_strAfter)) {
                m_outbox.MoveAside(name, "what it waits for was refused");
                continue;
            }
            const CHttpResult r =
                e.m_strKind == "upload"
                    ? HttpUploadFile(e.m_strUrl, "upload", e.m_strFileName, e.m_body.data(), e.m_body.size())
                    : HttpGetText(e.m_strUrl);
            // A 2xx alone does not count as delivered. A 200 with "FALSE" is moved aside as
            // "answer FALSE", a 404 as "HTTP status 404", and a 503 ends the pass with the entry
            // still in place.
            if (r.m_bOk && IsTrueAnswer(r.m_strBody)) {
                m_outbox.Remove(name);
                ++done;
            } else if (WorthKeeping(r)) {
                break;  // the server is still away: the rest waits, in order
            } else {
                m_outbox.MoveAside(name, r.m_bOk ? "answer " + r.m_strBody.substr(0, 40)
                                                 : "HTTP status " + std::to_string(r.m_nStatus));
            }
        }
        return done;
    });
    // Reached even if the pass threw: the worker swallows the exception and sent is then 0.
    m_bResending = false;
    if (m_onOutboxChanged) m_onOutboxChanged();
    return sent;
}

// Does not go through AfterStudyRequest, so successful speech does not set off a resend.
bool CZeTransferRunner::Speak(CTTSLib& tts, std::string_view textCp949, SpeechBuffer& buffer) {
    static const std::string what = Utf8ToCp949("음성");
    return Run(TransferKind::Speech, what, [&]() { return tts.Speak(textCp949, buffer); });
}

// Unlike a transfer, this neither raises m_nDepth nor holds the timers: page timers keep firing
// and RequestClose still answers true. With ms of 0 or less it returns at once.
void CZeTransferRunner::Pause(int ms) {
    m_pBlocker->Block();
    if (ms > 0) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    m_pBlocker->Unblock();
}
