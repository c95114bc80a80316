/*
 * Qt events become calls to virtual handlers such as DrawPage, OnTimer, OnOK and OnCancel, and
 * exceptions thrown there are caught before they reach Qt. A control's signals go through a relay
 * owned by the control, which calls SendCommand or OnMessage. A modal run is a nested event loop
 * inside DoModal; m_pLoop points at it for that time, and EndDialog and closeEvent choose what to
 * do by it. Timer ticks pass only while the hold found by TimerHold is not held.
 */
#include "ui/dialog.h"

#include "text/message_box.h"
#include "ui/command_ids.h"
#include "ui/timer_hold.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>

#include <algorithm>
#include <vector>

void PostZeMessage(QObject* target, unsigned msg, quintptr wParam, qintptr lParam) {
    if (!target) return;
    // The target is the context of the queued call: Qt drops the call when it is deleted.
    QMetaObject::invokeMethod(
        target,
        [target, msg, wParam, lParam]() {
            try {
                // QObject and IZeMessageTarget are unrelated types, so the cast is made at
                // delivery, and a target without the interface is skipped. Only the target's life
                // is tracked: a pointer sent in lParam must still be valid then.
                if (auto* t = dynamic_cast<IZeMessageTarget*>(target)) t->OnMessage(msg, wParam, lParam);
            } catch (...) {
            }
        },
        Qt::QueuedConnection);
}

CZeDialog::CZeDialog(QWidget* parent) : QWidget(parent) {}

CZeDialog::~CZeDialog() {
    if (m_pTimerHold) m_pTimerHold->Leave(this);
    if (m_pLoop) m_pLoop->exit(0);
}

// The walk starts at the dialog itself and passes over plain widgets between dialogs. It is
// repeated at each tick, so a changed parent or hold counts at once.
CZeTimerHold* CZeDialog::TimerHold() const {
    for (const QWidget* w = this; w; w = w->parentWidget())
        if (const auto* d = qobject_cast<const CZeDialog*>(w); d && d->m_pTimerHold) return d->m_pTimerHold;
    return nullptr;
}

void CZeDialog::SetTimerHold(CZeTimerHold* hold) {
    // Giving the same hold again changes nothing, so each Join is matched by one Leave.
    if (hold == m_pTimerHold) return;
    if (m_pTimerHold) m_pTimerHold->Leave(this);
    m_pTimerHold = hold;
    if (m_pTimerHold) m_pTimerHold->Join(this);
}

void CZeDialog::DrawPage(QPainter&) {}

void CZeDialog::ShowDialog(int flag) {
    if (flag) {
        show();
        // Unlike update(), this paints before returning, so the page appears even if the caller
        // then keeps the thread busy.
        repaint();
    } else {
        hide();
    }
    m_bVisible = flag;
}

void CZeDialog::OnTimer(unsigned) {}

void CZeCommandRelay::Fire() {
    if (m_pDialog) m_pDialog->SendCommand(m_nId);
}

void CZeCommandRelay::Message(int message, int wParam, int lParam) {
    if (!m_pDialog) return;
    try {
        m_pDialog->OnMessage(static_cast<unsigned>(message), static_cast<quintptr>(wParam), lParam);
    } catch (...) {
    }
}

void CZeDialog::AddControl(QWidget* control, int id) {
    if (!control) return;
    m_controls[id] = control;
    control->setProperty("zelControlId", id);
    // The relay lives as long as the control; a control added twice keeps one relay.
    for (auto* old : control->findChildren<CZeCommandRelay*>(QString(), Qt::FindDirectChildrenOnly)) delete old;
    const QMetaObject* mo = control->metaObject();
    // Signals are looked up by name at run time, so the dialog needs no knowledge of the control's
    // class.
    int clicked = mo->indexOfSignal("clicked()");
    if (clicked < 0) clicked = mo->indexOfSignal("clicked(bool)");
    const int message = mo->indexOfSignal("sliderMessage(int,int,int)");
    // A control with neither signal gets no relay but can still be found with GetDlgItem.
    if (clicked < 0 && message < 0) return;
    auto* relay = new CZeCommandRelay(control, this, id);
    const QMetaObject* rmo = relay->metaObject();
    if (clicked >= 0) QObject::connect(control, mo->method(clicked), relay, rmo->method(rmo->indexOfSlot("Fire()")));
    if (message >= 0)
        QObject::connect(control, mo->method(message), relay, rmo->method(rmo->indexOfSlot("Message(int,int,int)")));
}

QWidget* CZeDialog::GetDlgItem(int id) const {
    // The map holds QPointers, so a deleted control gives nullptr just as an unknown id does.
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second.data();
}

void CZeDialog::SendCommand(int id) {
    Guarded([&] { OnCommand(id); });
}

void CZeDialog::OnCommand(int id) {
    if (id == IDOK) OnOK();
    else if (id == IDCANCEL) OnCancel();
}

qintptr CZeDialog::OnMessage(unsigned, quintptr, qintptr) { return 0; }

// Returns -1 when a run is already in progress. After an early EndDialog(5), the call clears the
// pending flag and returns 5 without starting a loop; the call after that runs normally.
int CZeDialog::DoModal() {
    if (m_pLoop) return -1;
    if (m_bEndPending) {
        // Ended while it was being set up: the run ends at once with that result.
        m_bEndPending = false;
        hide();
        return m_nModalResult;
    }
    QEventLoop loop;
    m_pLoop = &loop;
    m_nModalResult = 0;
    show();
    const int result = loop.exec();
    m_pLoop = nullptr;
    hide();
    return result;
}

void CZeDialog::EndDialog(int result) {
    m_nModalResult = result;
    // exit() only asks the loop to stop, so the caller's remaining code still runs before DoModal
    // goes on.
    if (m_pLoop)
        m_pLoop->exit(result);
    else
        m_bEndPending = true;
}

void CZeDialog::paintEvent(QPaintEvent*) {
    Guarded([&] {
        const QSize size = this->size();
        if (size.isEmpty()) return;
        QPainter out(this);
        if (!m_bOwnBuffer) {
            // The window's own backing store is the only buffer.
            DrawPage(out);
            return;
        }
        const qreal dpr = devicePixelRatioF();
        // The buffer is sized in device pixels: 300 x 201 at ratio 1.5 gives 450 x 302. It is kept
        // between paints and replaced only when this size changes.
        const QSize device(qRound(size.width() * dpr), qRound(size.height() * dpr));
        if (m_buffer.size() != device) m_buffer = QPixmap(device);
        if (m_buffer.isNull()) {
            // No off-screen bitmap: draw straight onto the window.
            DrawPage(out);
            return;
        }
        m_buffer.setDevicePixelRatio(dpr);
        m_buffer.fill(palette().color(backgroundRole()));
        {
            // The inner block ends this painter before the buffer is copied to the window.
            QPainter dc(&m_buffer);
            DrawPage(dc);
        }
        out.drawPixmap(0, 0, m_buffer);
    });
}

void CZeDialog::timerEvent(QTimerEvent* event) {
    unsigned id = 0;
    if (m_timers.Lookup(event->timerId(), id)) {
        // While a transfer runs the timers do nothing; their deadlines move on after it.
        const CZeTimerHold* hold = TimerHold();
        // A tick that comes during a hold is used up, not saved for later.
        if (!hold || !hold->IsHeld()) Guarded([&] { OnTimer(id); });
        return;
    }
    QWidget::timerEvent(event);
}

void CZeDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Guarded([&] { OnOK(); });
        // Accepting stops the key from climbing to an enclosing dialog, which would run its own
        // OnOK as well.
        event->accept();
        return;
    case Qt::Key_Escape:
        Guarded([&] { OnCancel(); });
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CZeDialog::closeEvent(QCloseEvent* event) {
    // The close box of a dialog is its Cancel: nothing closes unless the dialog ends itself.
    if (m_pLoop) {
        Guarded([&] { OnCancel(); });
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

static ModalDialogHook& ModalHook() {
    static ModalDialogHook hook;
    return hook;
}

// Hands back the previous hook, so a caller can restore it by passing it in again.
ModalDialogHook SetModalDialogHook(ModalDialogHook hook) {
    ModalDialogHook old = std::move(ModalHook());
    ModalHook() = std::move(hook);
    return old;
}

int ExecModal(QDialog& dialog) {
    if (ModalHook()) return ModalHook()(dialog);
    return dialog.exec();
}
