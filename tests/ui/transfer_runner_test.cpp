// The transfer runner on its own: work on another thread, painting and timers of the
// user-interface thread going on, input swallowed without greying anything, the caption
// note after its delay, page timers held and their deadlines moved on, a close deferred.
#include "ui/transfer_runner.h"

#include "text/cp949.h"
#include "ui/dialog.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Blocks the calling thread without running its events, so it belongs inside the work given to a
// runner. On the user-interface thread it would stop the very timers and painting under test.
void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A dialog with one timer that counts, and the hold it was told about.
class CTimedDialog : public CZeDialog {
  public:
    // Counts ticks of whatever timer id, so a test compares the count before and after a transfer.
    int m_nTicks = 0;
    // One entry for each hold reported, with the milliseconds it lasted.
    std::vector<TickMs> m_held;
    void OnTimer(unsigned) override { ++m_nTicks; }
    void OnTimersHeld(TickMs spent) override { m_held.push_back(spent); }
};

} // namespace

TEST(TransferRunner, WorkRunsElsewhereWhileTheWindowPaintsAndIgnoresInput) {
    QWidget window;
    window.resize(300, 200);
    auto* button = new QPushButton("x", &window);
    button->resize(100, 40);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&]() { ++clicks; });
    window.show();
    CZeTransferRunner runner;
    int notes = 0;
    runner.Attach(&window, [&]() { ++notes; });

    int ticks = 0;
    bool greyed = false;
    QTimer probe;
    // The probe runs on the user-interface thread, so its ticks show that Run keeps that thread's
    // events going. It also looks at each tick for a widget that has been disabled.
    QObject::connect(&probe, &QTimer::timeout, [&]() {
        ++ticks;
        if (!button->isEnabled() || !window.isEnabled()) greyed = true;
    });
    probe.start(10);
    // Fires about 50 ms into work that lasts 300 ms, so both the click and the key press arrive
    // during the transfer.
    QTimer::singleShot(50, [&]() {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
    });
    const auto ui = std::this_thread::get_id();
    std::thread::id worker;
    // Run returns only when the work is done, so the variables the worker wrote can be read
    // afterwards without a lock.
    const std::string got = runner.Run(TransferKind::Report, "x", [&]() {
        worker = std::this_thread::get_id();
        Sleep(300);
        return std::string("TRUE");
    });
    probe.stop();
    EXPECT_EQ(got, "TRUE");
    EXPECT_NE(worker, ui);
    // About 30 ticks fit into 300 ms; asking for more than 5 leaves room for a slow machine.
    EXPECT_GT(ticks, 5);
    EXPECT_FALSE(greyed);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(runner.IsRunning(), 0);
    EXPECT_EQ(runner.IsInputBlocked(), 0);
    // Afterwards input reaches the button again.
    QTest::mouseClick(button, Qt::LeftButton);
    // The same click now counts, which proves that the zero above came from the block and not from
    // a click that missed.
    EXPECT_EQ(clicks, 1);
}

TEST(TransferRunner, TheNoteShowsOnlyAfterItsDelay) {
    QWidget window;
    CZeTransferRunner runner;
    int notes = 0;
    runner.Attach(&window, [&]() { ++notes; });
    // The samples at 80 and 450 ms fall on either side of this delay, and both come before the
    // work ends at 650 ms.
    runner.m_nNoteDelayMs = 200;
    // Starts with a value that is neither text nor empty note, so the check fails if the first
    // timer never fires.
    std::string early = "unset", late;
    QTimer::singleShot(80, [&]() { early = runner.NoteText(); });
    QTimer::singleShot(450, [&]() { late = runner.NoteText(); });
    runner.Run(TransferKind::Upload, Utf8ToCp949("녹음파일"), []() { Sleep(650); });
    EXPECT_EQ(early, "");
    EXPECT_EQ(late, Utf8ToCp949("녹음파일 보내는 중..."));
    EXPECT_EQ(runner.NoteText(), "");
    EXPECT_EQ(notes, 2); // shown, then gone

    // A quick transfer never shows it.
    notes = 0;
    // The work takes 20 ms against a delay of 200, so the callback must not run at all.
    runner.Run(TransferKind::Download, "x", []() { Sleep(20); });
    EXPECT_EQ(notes, 0);
}

TEST(TransferRunner, WithoutADelayTheNoteIsThereBeforeAnythingPaints) {
    QWidget window;
    CZeTransferRunner runner;
    std::vector<std::string> seen;  // the note at each change, on the user-interface thread
    runner.Attach(&window, [&]() { seen.push_back(runner.NoteText()); });
    runner.m_nNoteDelayMs = 0;
    // Even a transfer quicker than any timer shows it.
    runner.Run(TransferKind::Download, Utf8ToCp949("강좌파일"), []() {});
    // Exactly two changes, in this order: the note appears, then is cleared.
    EXPECT_EQ(seen, (std::vector<std::string>{Utf8ToCp949("강좌파일 받는 중..."), ""}));
}

TEST(TransferRunner, NoteTexts) {
    const std::string what = Utf8ToCp949("강좌파일");
    // The direction alone picks the wording: Download and Speech both read as receiving, Upload
    // and Report as sending.
    struct {
        TransferKind kind;
        const char* utf8;
    } cases[] = {
        {TransferKind::Download, "강좌파일 받는 중..."},
        {TransferKind::Speech, "강좌파일 받는 중..."},
        {TransferKind::Upload, "강좌파일 보내는 중..."},
        {TransferKind::Report, "강좌파일 보내는 중..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CZeTransferRunner::NoteFor(c.kind, what), Utf8ToCp949(c.utf8));
}

TEST(TransferRunner, PageTimersAreHeldAndTheirDeadlinesMoveOn) {
    CTimedDialog dialog;
    dialog.SetTimer(1, 10);
    // Lets the timer tick first, so a count of zero during the transfer means it was held and not
    // that it never started.
    QTest::qWait(60);
    ASSERT_GT(dialog.m_nTicks, 0);
    CZeTransferRunner runner;
    dialog.SetTimerHold(&runner.TimerHold());
    // A dialog inside it with no hold of its own counts on the one it finds there.
    auto* inner = new CTimedDialog;
    inner->setParent(&dialog);
    inner->SetTimer(1, 10);
    // One outside with none is never held.
    CTimedDialog outside;
    outside.SetTimer(1, 10);
    int held = -1;
    int ticksDuring = -1, innerDuring = -1, outsideDuring = -1;
    // Counts are taken just before and just after Run, with no event loop in between, so ticks
    // outside the transfer are not counted.
    const int before = dialog.m_nTicks, innerBefore = inner->m_nTicks, outsideBefore = outside.m_nTicks;
    runner.Run(TransferKind::Speech, "x", [&]() { Sleep(300); });
    ticksDuring = dialog.m_nTicks - before;
    innerDuring = inner->m_nTicks - innerBefore;
    outsideDuring = outside.m_nTicks - outsideBefore;
    EXPECT_EQ(ticksDuring, 0);
    EXPECT_EQ(innerDuring, 0);
    EXPECT_GT(outsideDuring, 0);
    ASSERT_EQ(dialog.m_held.size(), 1u);
    // Slightly below the 300 ms slept, to allow for clock rounding; the upper limit only catches
    // nonsense.
    EXPECT_GE(dialog.m_held[0], 290);
    EXPECT_LT(dialog.m_held[0], 5000);
    EXPECT_EQ(inner->m_held, dialog.m_held);
    EXPECT_TRUE(outside.m_held.empty());
    held = runner.TimerHold().IsHeld();
    EXPECT_EQ(held, 0);
    QTest::qWait(60);
    EXPECT_GT(dialog.m_nTicks, before); // running again
}

TEST(TransferRunner, TheHoldIsHeldOnlyWhileTheWorkRuns) {
    CZeTransferRunner runner;
    int during = -1;
    // Read from inside the work, so the value is the state while the transfer runs.
    runner.Run(TransferKind::Download, "x", [&]() { during = runner.TimerHold().IsHeld(); });
    EXPECT_EQ(during, 1);
    EXPECT_EQ(runner.TimerHold().IsHeld(), 0);
    // A dialog that outlives its runner is simply never held again.
    CTimedDialog dialog;
    {
        CZeTransferRunner shortLived;
        dialog.SetTimerHold(&shortLived.TimerHold());
        EXPECT_EQ(dialog.TimerHold(), &shortLived.TimerHold());
    }
    // The dialog's link to the hold clears itself when the runner goes, instead of pointing at a
    // destroyed object.
    EXPECT_EQ(dialog.TimerHold(), nullptr);
}

TEST(TransferRunner, ACloseAskedForDuringATransferComesAfterIt) {
    QWidget window;
    CZeTransferRunner runner;
    runner.Attach(&window, nullptr);
    bool workDone = false, doneAtClose = false;
    int closes = 0;
    runner.m_onDeferredClose = [&]() {
        ++closes;
        // Remembers whether the work had finished at the moment the close was called back.
        doneAtClose = workDone;
    };
    EXPECT_TRUE(runner.RequestClose()); // nothing runs: close now
    bool answered = true;
    // Asked 50 ms into 250 ms of work, so the answer must be false: the caller may not close yet.
    QTimer::singleShot(50, [&]() { answered = runner.RequestClose(); });
    runner.Run(TransferKind::Upload, "x", [&]() {
        Sleep(250);
        workDone = true;
    });
    EXPECT_FALSE(answered);
    // Just the one refused request leads to a callback; the earlier one, answered with true,
    // leaves closing to its caller.
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(doneAtClose);
}

TEST(TransferRunner, WorkThatThrowsGivesAnEmptyResult) {
    CZeTransferRunner runner;
    // The exception does not leave Run. The caller gets the result type's empty value, 0 for int,
    // so it cannot tell a failure from work that returned 0.
    const int got =
        runner.Run(TransferKind::Download, "x", []() -> int { throw std::runtime_error("boom"); });
    EXPECT_EQ(got, 0);
    // The throwing path must end the transfer and release the hold too, or page timers would stay
    // stopped.
    EXPECT_EQ(runner.IsRunning(), 0);
    EXPECT_EQ(runner.TimerHold().IsHeld(), 0);
}

TEST(TransferRunner, APauseBlocksInputButLetsTimersRun) {
    QWidget window;
    auto* button = new QPushButton("x", &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&]() { ++clicks; });
    window.show();
    CTimedDialog dialog;
    dialog.SetTimer(1, 10);
    CZeTransferRunner runner;
    dialog.SetTimerHold(&runner.TimerHold());
    // Falls inside the 200 ms pause, so the click has to be swallowed.
    QTimer::singleShot(30, [&]() { QTest::mouseClick(button, Qt::LeftButton); });
    const int before = dialog.m_nTicks;
    runner.Pause(200);
    EXPECT_EQ(clicks, 0);
    EXPECT_GT(dialog.m_nTicks, before);
    EXPECT_TRUE(button->isEnabled());
    // A pause does not use the hold, so the dialog is told of none and its deadlines stay put.
    EXPECT_TRUE(dialog.m_held.empty());
}
