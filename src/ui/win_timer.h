// Window timers by id on top of QObject timers: Set(id, ms) starts or restarts the timer
// with that id, Kill(id) stops it, and the owner's timerEvent asks Lookup which id fired.
#pragma once
#include <QObject>

#include <map>

// The period a timer really gets: below 10 ms becomes 10 ms (a 0 ms timer would spin),
// a negative period becomes the longest one.
int ClampTimerPeriod(int ms);

class CWinTimers {
public:
    explicit CWinTimers(QObject* owner) : m_pOwner(owner) {}
    ~CWinTimers() { KillAll(); }
    CWinTimers(const CWinTimers&) = delete;
    CWinTimers& operator=(const CWinTimers&) = delete;

    // Starts timer id with the given period, replacing a running timer of the same id.
    // Returns false when Qt could not start it.
    bool Set(unsigned id, int ms);
    // Stops timer id; false when it was not running.
    bool Kill(unsigned id);
    void KillAll();
    bool IsSet(unsigned id) const { return m_byId.count(id) != 0; }
    // The clamped period of a running timer, or -1.
    int Period(unsigned id) const;
    // True when qtTimerId belongs to one of these timers; id receives its id.
    bool Lookup(int qtTimerId, unsigned& id) const;

private:
    struct Entry {
        int qtId;
        int period;
    };
    QObject* m_pOwner;
    std::map<unsigned, Entry> m_byId;
};
