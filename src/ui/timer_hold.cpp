#include "ui/timer_hold.h"

#include "ui/dialog.h"

#include <QPointer>

#include <algorithm>

CZeTimerHold::~CZeTimerHold() {
    // Dialogs that outlive the hold are never held again.
    for (CZeDialog* d : m_dialogs) d->m_pTimerHold = nullptr;
}

void CZeTimerHold::Join(CZeDialog* dialog) {
    if (std::find(m_dialogs.begin(), m_dialogs.end(), dialog) == m_dialogs.end()) m_dialogs.push_back(dialog);
}

void CZeTimerHold::Leave(CZeDialog* dialog) {
    m_dialogs.erase(std::remove(m_dialogs.begin(), m_dialogs.end(), dialog), m_dialogs.end());
}

void CZeTimerHold::Release(TickMs spent) {
    if (m_nHeld > 0) --m_nHeld;
    if (spent <= 0) return;
    // The dialogs given this hold and the dialogs inside them that count on it; a
    // dialog may go away while an earlier one is told.
    std::vector<QPointer<CZeDialog>> told;
    for (CZeDialog* d : m_dialogs) {
        told.emplace_back(d);
        for (CZeDialog* inner : d->findChildren<CZeDialog*>())
            if (inner->TimerHold() == this && !inner->m_pTimerHold) told.emplace_back(inner);
    }
    for (const QPointer<CZeDialog>& d : told) {
        if (!d || d->TimerHold() != this) continue;
        try {
            d->OnTimersHeld(spent);
        } catch (...) {
        }
    }
}
