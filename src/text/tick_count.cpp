/*
 * Reads milliseconds from a steady clock, or from a replacement function in one shared slot that
 * the test clock fills when constructed and empties when destroyed.
 */
#include "text/tick_count.h"

#include <chrono>

namespace {
std::function<TickMs()>& Source() {
    static std::function<TickMs()> s;
    return s;
}
} // namespace

TickMs TickCount() {
    if (Source()) return Source()();
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return 1000 + duration_cast<milliseconds>(steady_clock::now() - start).count();
}

void SetTickSource(std::function<TickMs()> source) { Source() = std::move(source); }

CTestClock::CTestClock() {
    // The source captures this, so the clock must stay alive while installed.
    SetTickSource([this] { return m_now; });
}
CTestClock::~CTestClock() { SetTickSource(nullptr); }
