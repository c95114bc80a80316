/*
 * Maps the caller's timer ids to the ids Qt hands out, so that a timer event can be traced back to
 * the caller's id.
 */
#include "ui/win_timer.h"

#include <climits>

// For example, -1 gives INT_MAX, 0 and 9 give 10, and 10 stays 10.
int ClampTimerPeriod(int ms) {
    if (ms < 0) return INT_MAX;
    if (ms < 10) return 10;
    return ms;
}

bool CWinTimers::Set(unsigned id, int ms) {
    // Goes first, so a restart leaves no second Qt timer running; if the new start fails, the id
    // is no longer set.
    Kill(id);
    const int period = ClampTimerPeriod(ms);
    const int qtId = m_pOwner ? m_pOwner->startTimer(period, Qt::CoarseTimer) : 0;
    if (qtId == 0) return false;
    m_byId[id] = Entry{qtId, period};
    return true;
}

bool CWinTimers::Kill(unsigned id) {
    auto it = m_byId.find(id);
    if (it == m_byId.end()) return false;
    if (m_pOwner) m_pOwner->killTimer(it->second.qtId);
    m_byId.erase(it);
    return true;
}

void CWinTimers::KillAll() {
    for (auto& [id, e] : m_byId) {
        if (m_pOwner) m_pOwner->killTimer(e.qtId);
    }
    m_byId.clear();
}

int CWinTimers::Period(unsigned id) const {
    auto it = m_byId.find(id);
    return it == m_byId.end() ? -1 : it->second.period;
}

bool CWinTimers::Lookup(int qtTimerId, unsigned& id) const {
    for (const auto& [key, e] : m_byId) {
        if (e.qtId == qtTimerId) {
            id = key;
            return true;
        }
    }
    return false;
}
