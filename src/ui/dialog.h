// CZeDialog: the base of every page and of the main window. Double-buffered painting
// through DrawPage, window timers by id, command dispatch by control id, posted messages,
// and Enter and Escape that never close anything.
#pragma once
#include "text/tick_count.h"
#include "ui/win_timer.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QPainter;
class CZeTimerHold;

// Something that receives posted messages (the program's own window messages).
class IZeMessageTarget {
public:
    virtual ~IZeMessageTarget() = default;
    virtual qintptr OnMessage(unsigned msg, quintptr wParam, qintptr lParam) = 0;
};

// Posts msg to target: it is delivered later on the user-interface thread, and dropped
// when target has gone away by then or receives no messages.
void PostZeMessage(QObject* target, unsigned msg, quintptr wParam, qintptr lParam);

class CZeDialog;

// Turns a control's clicked() signal into its dialog's command.
class CZeCommandRelay : public QObject {
    Q_OBJECT
public:
    CZeCommandRelay(QObject* control, CZeDialog* dialog, int id) : QObject(control), m_pDialog(dialog), m_nId(id) {}
public slots:
    void Fire();
    // A control's posted message (sliders: message, their id, the position).
    void Message(int message, int wParam, int lParam);

private:
    CZeDialog* m_pDialog;
    int m_nId;
};

class CZeDialog : public QWidget, public IZeMessageTarget {
    Q_OBJECT
public:
    explicit CZeDialog(QWidget* parent = nullptr);
    ~CZeDialog() override;

    // Draws the dialog's content. The default draws nothing.
    virtual void DrawPage(QPainter& dc);

    // Shows the window and repaints it at once (flag nonzero), or hides it.
    virtual void ShowDialog(int flag);

    // Nonzero while the dialog is shown (starts at 1).
    int m_bVisible = 1;

    // Whether DrawPage draws into an off-screen bitmap of the dialog's own first (true,
    // the default) or straight into Qt's backing store, which already keeps the screen
    // from flickering: a dialog whose DrawPage covers every pixel (the main window) saves
    // a window-sized bitmap, its clearing and a copy per paint.
    void SetOwnBuffer(bool own) { m_bOwnBuffer = own; }

    // Window timers by id; the period is clamped as ClampTimerPeriod says.
    bool SetTimer(unsigned id, int ms) { return m_timers.Set(id, ms); }
    bool KillTimer(unsigned id) { return m_timers.Kill(id); }
    bool IsTimerSet(unsigned id) const { return m_timers.IsSet(id); }
    int TimerPeriod(unsigned id) const { return m_timers.Period(id); }
    // A timer fired. Not called while the dialog's timer hold is held (a transfer runs).
    virtual void OnTimer(unsigned id);
    // The timers were held for spent milliseconds (a transfer ran): move every deadline
    // the dialog compares with TickCount() on by spent. The default does nothing.
    virtual void OnTimersHeld(TickMs spent) {}
    // The hold the dialog's timers count on (ui/timer_hold.h): the one it was given, else
    // that of its nearest enclosing dialog; nullptr when none (never held).
    CZeTimerHold* TimerHold() const;
    // Gives the dialog a hold (nullptr: none of its own).
    void SetTimerHold(CZeTimerHold* hold);

    // Controls by id: AddControl records a child control under its id; when the control
    // has a clicked() signal its clicks become OnCommand(id), and when it has a
    // sliderMessage(int,int,int) signal those become OnMessage(message, id, position).
    void AddControl(QWidget* control, int id);
    QWidget* GetDlgItem(int id) const;
    // Runs the command of a control id (what a click does).
    void SendCommand(int id);
    // Dispatches a command; the default runs OnOK for IDOK and OnCancel for IDCANCEL.
    virtual void OnCommand(int id);
    // Enter and Escape: the defaults do nothing, so a page never closes.
    virtual void OnOK() {}
    virtual void OnCancel() {}

    // Posted messages; the default does nothing and answers 0.
    qintptr OnMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    void PostMessage(unsigned msg, quintptr wParam, qintptr lParam) { PostZeMessage(this, msg, wParam, lParam); }

    // Runs the dialog as a top-level window until EndDialog; returns EndDialog's result.
    // An EndDialog before the run (while the dialog was set up) makes it return at once.
    int DoModal();
    void EndDialog(int result);
    bool IsModalRunning() const { return m_pLoop != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // Turns anything thrown by a handler into nothing: no exception leaves Qt's handlers.
    template <class F>
    static void Guarded(F&& f) noexcept {
        try {
            f();
        } catch (...) {
        }
    }

private:
    friend class CZeTimerHold;
    CZeTimerHold* m_pTimerHold = nullptr;
    CWinTimers m_timers{this};
    std::map<int, QPointer<QWidget>> m_controls;
    QPixmap m_buffer;
    bool m_bOwnBuffer = true;
    class QEventLoop* m_pLoop = nullptr;
    int m_nModalResult = 0;
    bool m_bEndPending = false;
};

// Runs a modal dialog. Tests replace how it runs (they set up the dialog's controls and
// answer); without a hook it is QDialog::exec.
using ModalDialogHook = std::function<int(QDialog& dialog)>;
ModalDialogHook SetModalDialogHook(ModalDialogHook hook);
int ExecModal(QDialog& dialog);
