// Page framework: sheet and page sequencing, Tab routing, Enter and Escape, timers,
// command dispatch, posted messages, modeless dialogs and double-buffered painting.
#include "ui/command_ids.h"
#include "ui/dialog.h"
#include "ui/modeless_dialog.h"
#include "ui/page.h"
#include "ui/sheet.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs the event loop until cond holds (or a generous cap passes, so a broken build
// fails instead of hanging). Nothing here measures time.
template <class F>
bool PumpUntil(F cond, int capMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > capMs) return false;
        // Works in slices of at most 5 ms, so the condition is tested again soon after each batch
        // of events.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void PumpPosted() {
    // Several rounds, because a handler may post further events while one round is being
    // delivered.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // Objects released with deleteLater need this explicit call: processEvents called outside a
    // running event loop does not carry out their deletion.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One log for all the pages, so that the order of calls across pages, and across two sheets, can
// be checked.
std::vector<std::string> g_log;

// Writes the page number and the call to the log, as in "1:show0 1:act0". ShowDialog runs the base
// version first, so the page really appears and disappears; ActivatePage only records.
class CRecordingPage : public CZePage {
public:
    CRecordingPage(int n, bool failInit = false) : m_n(n), m_bFailInit(failInit) {}
    int GetTemplateId() override { return 100 + m_n; }
    void ActivatePage(int flag) override { g_log.push_back(std::to_string(m_n) + ":act" + std::to_string(flag)); }
    void ShowDialog(int flag) override {
        CZePage::ShowDialog(flag);
        g_log.push_back(std::to_string(m_n) + ":show" + std::to_string(flag));
    }
    void OnTabKey() override { ++m_nTabs; }
    int m_nTabs = 0;
    int m_bInitRan = 0;

protected:
    bool OnInitDialog() override {
        m_bInitRan = 1;
        // Returning false stands for a page that fails to initialise. m_bInitRan is set before
        // that, which separates a page that failed from one that was never tried.
        return !m_bFailInit;
    }

private:
    int m_n;
    bool m_bFailInit;
};

class CTestSheet : public CZeSheet {
public:
    explicit CTestSheet(int pages, int failAt = -1) {
        // The sheet takes over the pages created here and deletes them, so a test must not delete
        // them itself.
        for (int i = 0; i < pages; ++i) AddPage(new CRecordingPage(i, i == failAt));
    }
    // The cast relies on the constructor adding nothing but recording pages.
    CRecordingPage* Page(int i) { return static_cast<CRecordingPage*>(GetPage(i)); }
};

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        host.resize(1024, 768);
        // A child counts as visible in Qt only when its parents are, so the host has to be shown
        // for the isVisible checks to mean anything.
        host.show();
    }
    QWidget host;
};

std::string Joined() {
    std::string s;
    for (const auto& e : g_log) s += (s.empty() ? "" : " ") + e;
    // Reading the log also empties it, so each call returns just what has happened since the one
    // before.
    g_log.clear();
    return s;
}

TEST_F(FrameworkTest, CreatePagesPlacesEveryPageHiddenAndNotVisible) {
    CTestSheet sheet(3);
    const QRect rc(151, 27, 864, 732);
    // CreatePages makes no page current and shows none. Hidden pages already have their rectangle,
    // parent and sheet, so showing one later needs no further set-up.
    ASSERT_EQ(sheet.CreatePages(&host, rc), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sheet.Page(i)->parentWidget(), &host);
        EXPECT_EQ(sheet.Page(i)->geometry(), rc);
        EXPECT_EQ(sheet.Page(i)->m_rcPage, rc);
        EXPECT_FALSE(sheet.Page(i)->isVisible());
        EXPECT_EQ(sheet.Page(i)->m_bVisible, 0);
        EXPECT_EQ(sheet.Page(i)->m_pSheet, &sheet);
    }
    EXPECT_EQ(sheet.m_nCurPage, -1);
    EXPECT_EQ(sheet.m_bShown, 0);
}

TEST_F(FrameworkTest, CreatePagesStopsAtTheFirstFailure) {
    // Page 1 fails: page 0 stays created, page 1 has run its initialisation without counting as
    // created, and page 2 is not tried.
    CTestSheet sheet(3, 1);
    EXPECT_EQ(sheet.CreatePages(&host, QRect(0, 0, 100, 100)), 0);
    EXPECT_TRUE(sheet.Page(0)->IsCreated());
    EXPECT_EQ(sheet.Page(1)->m_bInitRan, 1);
    EXPECT_FALSE(sheet.Page(1)->IsCreated());
    EXPECT_EQ(sheet.Page(2)->m_bInitRan, 0);
}

// Each step: an operation on the sheet and the page calls it must make, in order.
TEST_F(FrameworkTest, SheetAndPageSequences) {
    CTestSheet sheet(3);
    ASSERT_EQ(sheet.CreatePages(&host, QRect(151, 27, 864, 732)), 1);
    struct Step {
        const char* what;
        std::function<void()> op;
        const char* expected;
        int curPage;
    };
    // The steps build on each other: each starts from the sheet as the one before left it, so
    // inserting or moving a step changes what the later ones must expect. Changing page hides and
    // deactivates the old page before it shows and activates the new one. Hide sends show0 to all
    // three pages but act0 to the current one alone.
    const std::vector<Step> steps = {
        {"initial current page", [&] { sheet.SetCurrentPage(0, 0); }, "", 0},
        {"show", [&] { sheet.Show(); }, "0:show1 0:act1", 0},
        {"show again", [&] { sheet.Show(); }, "", 0},
        {"same page, show, already visible", [&] { sheet.SetCurrentPage(0, 1); }, "", 0},
        {"other page", [&] { sheet.SetCurrentPage(1, 1); }, "0:show0 0:act0 1:show1 1:act1", 1},
        {"same page, show 0 while shown hides nothing", [&] { sheet.SetCurrentPage(1, 0); }, "", 1},
        {"hide", [&] { sheet.Hide(); }, "0:show0 1:show0 2:show0 1:act0", 1},
        {"hide again", [&] { sheet.Hide(); }, "", 1},
        {"same page, show, while hidden", [&] { sheet.SetCurrentPage(1, 1); }, "1:show1 1:act1", 1},
        {"other page without showing", [&] { sheet.SetCurrentPage(2, 0); }, "1:show0 1:act0", 2},
        {"no page", [&] { sheet.SetCurrentPage(-1, 0); }, "2:show0 2:act0", -1},
        {"page then none", [&] { sheet.SetCurrentPage(0, 1); sheet.SetCurrentPage(-1, 1); },
         "0:show1 0:act1 0:show0 0:act0", -1},
        {"index past the pages means none", [&] { sheet.SetCurrentPage(7, 1); }, "", -1},
    };
    for (const Step& s : steps) {
        s.op();
        EXPECT_EQ(Joined(), s.expected) << s.what;
        // The current page is checked as well, since several steps log nothing and differ only
        // here.
        EXPECT_EQ(sheet.m_nCurPage, s.curPage) << s.what;
    }
    EXPECT_TRUE(sheet.Page(1)->isHidden());
}

TEST_F(FrameworkTest, ModuleSwitchOrderShowsTheTargetPageOnce) {
    // The main window's order: Hide old, SetCurrentPage(p, 0) and Show on the new sheet,
    // then SetCurrentPage(p, 1) without asking.
    CTestSheet oldSheet(2), newSheet(3);
    ASSERT_EQ(oldSheet.CreatePages(&host, QRect(0, 0, 50, 50)), 1);
    ASSERT_EQ(newSheet.CreatePages(&host, QRect(0, 0, 50, 50)), 1);
    oldSheet.SetCurrentPage(0, 0);
    newSheet.SetCurrentPage(0, 0);
    oldSheet.Show();
    // Drops the calls made while setting up, so the log below holds the switch alone.
    g_log.clear();
    oldSheet.Hide();
    newSheet.SetCurrentPage(0, 0);
    newSheet.Show();
    newSheet.SetCurrentPage(0, 1);
    // Both sheets number their pages from 0. The first three entries come from hiding the old
    // sheet, the last two from showing the new one; the final SetCurrentPage adds nothing because
    // its page is already visible.
    EXPECT_EQ(Joined(), "0:show0 1:show0 0:act0 0:show1 0:act1");
    EXPECT_TRUE(newSheet.Page(0)->isVisible());
}

TEST_F(FrameworkTest, ShowWithoutCurrentPageShowsNothing) {
    CTestSheet sheet(2);
    ASSERT_EQ(sheet.CreatePages(&host, QRect(0, 0, 50, 50)), 1);
    sheet.Show();
    EXPECT_EQ(Joined(), "");
    // The sheet counts as shown even with nothing to display.
    EXPECT_EQ(sheet.m_bShown, 1);
    EXPECT_EQ(sheet.GetCurrentPage(), nullptr);
}

TEST_F(FrameworkTest, TabAndShiftTabGoToTheCurrentPageAndNeverToTheFocusChain) {
    CTestSheet sheet(1);
    ASSERT_EQ(sheet.CreatePages(&host, QRect(0, 0, 300, 200)), 1);
    sheet.SetCurrentPage(0, 1);
    auto* edit = new QPlainTextEdit(sheet.Page(0));
    edit->setTabChangesFocus(false);  // a Tab that got through would be typed into it
    edit->show();
    CZePage* current = sheet.Page(0);
    // The router asks for the page at each key. The lambda holds current by reference, so setting
    // it to null further down takes effect without installing the router again.
    InstallTabKeyRouter([&] { return current; });
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, so both keys have to be handled.
    for (int key : {int(Qt::Key_Tab), int(Qt::Key_Backtab)}) {
        QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier,
                        QStringLiteral("\t"));
        QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(sheet.Page(0)->m_nTabs, 2);
    EXPECT_TRUE(edit->toPlainText().isEmpty());

    // No current page: nothing is called and the key is still swallowed.
    current = nullptr;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(edit, &press);
    EXPECT_EQ(sheet.Page(0)->m_nTabs, 2);
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    // Has to go before the test ends, because the lambda refers to local variables; it also clears
    // the way for the counter-check below.
    RemoveTabKeyRouter();

    // Without the router the same key is typed: the test above would have seen it.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(edit, &again);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("\t"));
}

TEST_F(FrameworkTest, EnterAndEscapeOnAPageCloseNothing) {
    QDialog dialog;
    CTestSheet sheet(1);
    ASSERT_EQ(sheet.CreatePages(&dialog, QRect(0, 0, 200, 100)), 1);
    sheet.SetCurrentPage(0, 1);
    dialog.show();
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(sheet.Page(0), &press);
        // An unaccepted key event would travel on to the parent, here the dialog. Accepting it on
        // the page is what keeps the dialog open.
        EXPECT_TRUE(press.isAccepted());
    }
    PumpPosted();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    // The same Escape sent to the dialog itself does close it: the page is what stops it.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &esc);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(TimerLayer, PeriodsAreClamped) {
    const struct {
        int in, out;
    } cases[] = {{-1, INT_MAX}, {INT_MIN, INT_MAX}, {0, 10}, {1, 10}, {9, 10}, {10, 10}, {100, 100}, {500, 500}};
    // A negative period becomes the longest possible one, and anything from 0 to 9 is raised to
    // 10. From 10 upwards the value is kept.
    for (const auto& c : cases) EXPECT_EQ(ClampTimerPeriod(c.in), c.out) << c.in;
}

class CTimerDialog : public CZeDialog {
public:
    void OnTimer(unsigned id) override {
        // Noted before the throw, so the test can see that timer 7 did fire.
        fired.push_back(id);
        if (id == 7) throw std::runtime_error("a handler that throws");
    }
    std::vector<unsigned> fired;
};

TEST(TimerLayer, TimersFireByIdAndStopWhenKilled) {
    CTimerDialog dlg;
    EXPECT_TRUE(dlg.SetTimer(3, 0));
    EXPECT_EQ(dlg.TimerPeriod(3), 10);
    EXPECT_TRUE(dlg.SetTimer(3, 20));  // the same id restarts with the new period
    EXPECT_EQ(dlg.TimerPeriod(3), 20);
    EXPECT_TRUE(dlg.SetTimer(7, 10));  // throws in its handler: nothing escapes
    // Two calls for timer 3 show that it repeats. One from timer 7 is enough to show that its
    // exception is caught on the way out of the handler.
    ASSERT_TRUE(PumpUntil([&] {
        return std::count(dlg.fired.begin(), dlg.fired.end(), 3u) >= 2 && std::count(dlg.fired.begin(), dlg.fired.end(), 7u) >= 1;
    }));
    EXPECT_TRUE(dlg.KillTimer(3));
    EXPECT_TRUE(dlg.KillTimer(7));
    // A second kill finds no timer and says so.
    EXPECT_FALSE(dlg.KillTimer(3));
    EXPECT_FALSE(dlg.IsTimerSet(3));
    // Forgets the calls made before the kill; whatever turns up after this comes from a timer that
    // should be dead.
    dlg.fired.clear();
    PumpPosted();
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(dlg.fired.empty());
}

// Records commands and messages in order. OnCommand passes the id on to the base class, which
// turns IDOK and IDCANCEL into OnOK and OnCancel; these only count here, so the dialog does not
// close by itself.
class CCommandDialog : public CZeDialog {
public:
    void OnCommand(int id) override {
        commands.push_back(id);
        // Thrown after the id is noted, so the command is on record even though its handler fails.
        if (id == 99) throw std::runtime_error("thrown by a command");
        CZeDialog::OnCommand(id);
    }
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }
    qintptr OnMessage(unsigned msg, quintptr w, qintptr l) override {
        messages.push_back({msg, w, l});
        return 0;
    }
    struct Msg {
        unsigned msg;
        quintptr w;
        qintptr l;
    };
    std::vector<int> commands;
    std::vector<Msg> messages;
    int oks = 0, cancels = 0;
};

TEST(CommandDispatch, ClicksBecomeCommandsOfTheirControlId) {
    CCommandDialog dlg;
    auto* play = new QPushButton(&dlg);
    auto* stop = new QPushButton(&dlg);
    auto* thrower = new QPushButton(&dlg);
    dlg.AddControl(play, 1011);
    dlg.AddControl(stop, 1012);
    dlg.AddControl(play, 1011);  // adding twice does not click twice
    dlg.AddControl(thrower, 99);
    play->click();
    stop->click();
    // The exception raised by command 99 does not get out of click, and the two commands sent
    // after it still arrive.
    thrower->click();
    dlg.SendCommand(IDOK);
    dlg.SendCommand(IDCANCEL);
    // 1011 appears once although its button was added twice.
    EXPECT_EQ(dlg.commands, (std::vector<int>{1011, 1012, 99, IDOK, IDCANCEL}));
    EXPECT_EQ(dlg.oks, 1);
    EXPECT_EQ(dlg.cancels, 1);
    EXPECT_EQ(dlg.GetDlgItem(1012), stop);
    EXPECT_EQ(dlg.GetDlgItem(5), nullptr);
}

TEST(PostedMessages, ArriveLaterInOrderAndNotAfterTheTargetIsGone) {
    CCommandDialog dlg;
    dlg.PostMessage(1046, 1, 42);
    // The member and the free function feed the same queue, so their messages keep the order in
    // which they were posted.
    PostZeMessage(&dlg, 1047, 1, 0);
    EXPECT_TRUE(dlg.messages.empty());  // posted, not sent
    PumpPosted();
    ASSERT_EQ(dlg.messages.size(), 2u);
    EXPECT_EQ(dlg.messages[0].msg, 1046u);
    EXPECT_EQ(dlg.messages[0].l, 42);
    EXPECT_EQ(dlg.messages[1].msg, 1047u);

    auto* gone = new CCommandDialog;
    PostZeMessage(gone, 1046, 1, 0);
    // The message is still queued when its target dies; Qt drops posted events together with their
    // receiver.
    delete gone;
    PumpPosted();  // nothing to deliver to; must not crash
    SUCCEED();
}

// Counts the notices that arrive and, apart from them, those the holder acts on. The holder
// decides by the value in l whether a notice belongs to the dialog it has open now.
class COwnerPage : public CZeDialog {
public:
    qintptr OnMessage(unsigned msg, quintptr w, qintptr l) override {
        if (msg == WM_MODELESS_CLOSED && w == 1) {
            ++notices;
            if (holder.OnClosedNotice(l)) ++acted;
        }
        return 0;
    }
    CModelessHolder holder;
    int notices = 0, acted = 0;
};

TEST(ModelessDialog, EscapeAsksTheOwnerWhichDestroysItOnce) {
    COwnerPage owner;
    owner.show();
    // QPointer turns null when the dialog is deleted, which makes the destruction visible to the
    // test.
    QPointer<CModelessDlg> dlg = new CModelessDlg(300, nullptr);
    ASSERT_EQ(owner.holder.Open(dlg, &owner), 1);
    EXPECT_TRUE(dlg->isVisible());
    // Escape twice and the close box: three notices, one destruction.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dlg, &esc);
    EXPECT_TRUE(dlg->isVisible());  // not destroyed by itself
    QApplication::sendEvent(dlg, &esc);
    dlg->close();
    // Needed for two things: the notices are posted, and the dialog is gone only once its deferred
    // deletion has run.
    PumpPosted();
    EXPECT_EQ(owner.notices, 3);
    // The first notice makes the holder close the dialog; the two that follow find nothing left to
    // close.
    EXPECT_EQ(owner.acted, 1);
    EXPECT_TRUE(dlg.isNull());
    EXPECT_EQ(owner.holder.Get(), nullptr);
}

TEST(ModelessDialog, ALateNoticeDoesNotCloseTheNextDialog) {
    COwnerPage owner;
    owner.show();
    QPointer<CModelessDlg> first = new CModelessDlg(300, nullptr);
    ASSERT_EQ(owner.holder.Open(first, &owner), 1);
    first->NotifyOwnerClosed();  // the notice is on its way...
    QPointer<CModelessDlg> second = new CModelessDlg(300, nullptr);
    // Opening the second dialog replaces the first, so by the time the notice is delivered the
    // holder has another dialog.
    ASSERT_EQ(owner.holder.Open(second, &owner), 1);  // ...when the page opens another
    PumpPosted();
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(owner.holder.Get(), second.data());
    EXPECT_TRUE(second->IsOpen());
    // The old notice was not acted on. Had it been, the second dialog would have been closed in
    // place of the first.
    EXPECT_EQ(owner.acted, 0);
    // Closing through the holder destroys the dialog without a notice from it.
    owner.holder.Close();
    PumpPosted();
    EXPECT_TRUE(second.isNull());
}

class CSkinPage : public CZePage {
public:
    int GetTemplateId() override { return 131; }
    void DrawPage(QPainter& dc) override {
        // The base class paints the skin, so it goes first; called after the fillRect, it would
        // cover the rectangle.
        CZePage::DrawPage(dc);
        ++draws;
        dc.fillRect(QRect(100, 100, 50, 20), QColor(200, 30, 30));
    }
    int draws = 0;

protected:
    bool OnInitDialog() override {
        // As large as the page in the test below, so skin pixels and page pixels have the same
        // coordinates.
        QImage skin(864, 732, QImage::Format_RGB32);
        QPainter p(&skin);
        QLinearGradient g(0, 0, 0, 732);
        g.setColorAt(0, QColor(40, 90, 140));
        g.setColorAt(1, QColor(230, 240, 250));
        p.fillRect(skin.rect(), g);
        p.fillRect(QRect(0, 0, 864, 40), QColor(20, 60, 100));
        m_bmpSkin = QPixmap::fromImage(skin);
        return true;
    }
};

TEST_F(FrameworkTest, PageDrawsItsSkinAndContentThroughDrawPage) {
    CSkinPage page;
    ASSERT_EQ(page.CreatePage(&host, QRect(151, 27, 864, 732)), 1);
    page.ShowDialog(1);
    EXPECT_TRUE(PumpUntil([&] { return page.draws > 0; }));  // shown means painted
    const QImage shot = page.grab().toImage();
    shot.save(QStringLiteral("/tmp/ui_framework_page.png"));
    EXPECT_EQ(shot.size(), QSize(864, 732));
    // (5, 5) lies in the 40 pixel bar at the top of the skin, and (120, 110) inside the rectangle
    // that DrawPage adds, which covers 100..149 by 100..119.
    EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(20, 60, 100));
    EXPECT_EQ(QColor(shot.pixel(120, 110)), QColor(200, 30, 30));
    EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(page.m_bmpSkin.toImage().pixel(5, 5)));

    // Without its own off-screen bitmap the page draws the same picture.
    const int before = page.draws;
    page.SetOwnBuffer(false);
    page.update();
    EXPECT_TRUE(PumpUntil([&] { return page.draws > before; }));
    // The whole picture is compared, in one pixel format, so painting directly must match the
    // buffered result pixel by pixel.
    EXPECT_EQ(page.grab().toImage().convertToFormat(shot.format()), shot);
}

TEST(ModalDialogs, TheHookRunsInsteadOfExec) {
    QDialog dialog;
    int seen = 0;
    // SetModalDialogHook returns the hook it replaces, which is put back at the end so that later
    // tests are not affected.
    ModalDialogHook old = SetModalDialogHook([&](QDialog& d) {
        seen = (&d == &dialog);
        return QDialog::Accepted;
    });
    EXPECT_EQ(ExecModal(dialog), QDialog::Accepted);
    EXPECT_EQ(seen, 1);
    SetModalDialogHook(old);
}

TEST(ModalDialogs, DoModalRunsUntilEndDialog) {
    CCommandDialog dlg;
    // Queued, so the lambda runs once DoModal is processing events; called directly, it would run
    // before the dialog was modal.
    QMetaObject::invokeMethod(&dlg, [&] {
        // Escape and Enter do not end it; EndDialog does.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &esc);
        dlg.close();
        EXPECT_TRUE(dlg.IsModalRunning());
        // The value given here is what DoModal returns.
        dlg.EndDialog(IDOK);
    }, Qt::QueuedConnection);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.cancels, 2);  // Escape and the close box are Cancel
}

TEST(ModalDialogs, EndDialogBeforeTheRunEndsItAtOnce) {
    CCommandDialog dlg;
    dlg.show();
    // Called with no modal run in progress: the result is remembered, and the next DoModal returns
    // it at once and hides the dialog.
    dlg.EndDialog(IDCANCEL);
    bool loopRan = false;
    // Can only fire when events are processed, so it shows whether DoModal entered its loop. It
    // stays pending through the first run and fires during the second.
    QTimer::singleShot(0, [&] { loopRan = true; });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(loopRan);
    // The next run waits for its own EndDialog again.
    QMetaObject::invokeMethod(&dlg, [&] { dlg.EndDialog(IDOK); }, Qt::QueuedConnection);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(loopRan);
}

}  // namespace

namespace {

TEST(PageArray, PagesGoWithTheSheetOrWithTheirWindowButOnlyOnce) {
    QPointer<CZePage> first, second;
    {
        CTestSheet sheet(2);
        first = sheet.GetPage(0);
        second = sheet.GetPage(1);
        auto* window = new QWidget;
        ASSERT_EQ(sheet.CreatePages(window, QRect(0, 0, 10, 10)), 1);
        // After CreatePages the pages are children of the window as well, so either the window or
        // the sheet may be the first to go.
        delete window;  // takes its child pages with it
        EXPECT_TRUE(first.isNull());
        // The entry of a page that is gone reads as null but keeps its place, so the count stays 2
        // and the other indices do not shift.
        EXPECT_EQ(sheet.GetPage(0), nullptr);
        EXPECT_EQ(sheet.GetPageCount(), 2);
    }  // the sheet deletes nothing twice
    CTestSheet sheet(1);
    first = sheet.GetPage(0);
    // RemoveAll deletes the pages and also drops their entries, unlike the loss of the window
    // above, so the count falls to 0.
    sheet.m_pages.RemoveAll();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(sheet.GetPageCount(), 0);
}

}  // namespace

#include "ui/bitmap_slider.h"
#include "ui/image_button.h"

namespace {

TEST(CommandDispatch, SkinnedControlsReachTheirDialog) {
    CCommandDialog dlg;
    auto* button = new CKsImgButton(&dlg, 1011);
    dlg.AddControl(button, 1011);
    button->click();
    EXPECT_EQ(dlg.commands, (std::vector<int>{1011}));

    auto* slider = new CBitmapSlider(&dlg, 1048);
    QImage channel(120, 10, QImage::Format_RGB32), thumb(10, 10, QImage::Format_RGB32);
    channel.fill(Qt::gray);
    thumb.fill(Qt::blue);
    // The slider gets its images before its range and position, as in the slider's own tests; a
    // new QImage holds undefined pixels, hence the fills above.
    ASSERT_TRUE(slider->SetChannelImages(channel, channel, false, QColor()));
    ASSERT_TRUE(slider->SetThumbImages(thumb, thumb, false, QColor()));
    slider->SetRange(0, 100);
    slider->SetPos(50);
    dlg.AddControl(slider, 1048);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    // Sent straight to the slider, so the dialog need not be shown and the slider needs no focus.
    QApplication::sendEvent(slider, &end);
    PumpPosted();
    ASSERT_EQ(dlg.messages.size(), 1u);
    // A skinned button arrives as a command, but the slider arrives as a message: w holds the
    // control id and l the position, which End has moved from 50 to 100.
    EXPECT_EQ(dlg.messages[0].msg, static_cast<unsigned>(WM_SLIDER_MOVED));
    EXPECT_EQ(dlg.messages[0].w, 1048u);
    EXPECT_EQ(dlg.messages[0].l, 100);
}

}  // namespace
