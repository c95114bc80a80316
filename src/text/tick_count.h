// The program's millisecond clock. Deadlines are compared with TickCount(); 0 means
// "no deadline", so the clock always reads above 0. Tests replace it.
#pragma once
#include <cstdint>
#include <functional>

using TickMs = int64_t;

// Milliseconds from a steady clock, starting above 0.
TickMs TickCount();

// Replaces the clock (nullptr restores the steady clock).
void SetTickSource(std::function<TickMs()> source);

// A clock for tests: starts at 1000 and moves only when told.
class CTestClock {
public:
    CTestClock();
    ~CTestClock();
    void Advance(TickMs ms) { m_now += ms; }
    void Set(TickMs now) { m_now = now; }
    TickMs Now() const { return m_now; }

private:
    TickMs m_now = 1000;
};
