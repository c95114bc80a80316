// CZeTimerHold: page timers held while a slow call runs. The transfer runner owns one
// (CZeTransferRunner::TimerHold()); a dialog counts on the hold it is given
// (CZeDialog::SetTimerHold: a sheet gives its pages the runner's hold of its services) or
// else on the one its nearest enclosing dialog was given, so a dialog with neither is
// never held. While held, a dialog's timers do nothing; when a hold ends, every dialog
// that counts on this hold is told how long it lasted (OnTimersHeld) and moves its
// deadlines on. User-interface thread only.
#pragma once
#include "text/tick_count.h"

#include <vector>

class CZeDialog;

class CZeTimerHold {
  public:
    CZeTimerHold() = default;
    ~CZeTimerHold();
    CZeTimerHold(const CZeTimerHold&) = delete;
    CZeTimerHold& operator=(const CZeTimerHold&) = delete;

    // Nonzero while held.
    int IsHeld() const { return m_nHeld; }
    // A hold begins.
    void Hold() { ++m_nHeld; }
    // A hold of spent milliseconds ends: every dialog that counts on this hold is told
    // (OnTimersHeld(spent)) when spent is more than 0.
    void Release(TickMs spent);

  private:
    friend class CZeDialog;
    // The dialogs given this hold (by CZeDialog::SetTimerHold).
    void Join(CZeDialog* dialog);
    void Leave(CZeDialog* dialog);

    int m_nHeld = 0;
    std::vector<CZeDialog*> m_dialogs;
};
