/*
 * Checks the text line that reports the first paint: one side formats it, the other reads the
 * monotonic time back, and a report prints it when an environment variable switches it on. The
 * parser answers -1 for a line it does not accept.
 */
#include "text/first_paint_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

TEST(FirstPaintProbe, LineCarriesBothTimesAndParsesBack) {
    const std::string line = FirstPaintLine(412.34, 98765432101LL);
    EXPECT_EQ(line, "first-paint ms=412.3 mono_us=98765432101");
    EXPECT_EQ(ParseFirstPaintMonotonicUs(line), 98765432101LL);
    // A carriage return left at the line's end does not spoil the number, while other trailing
    // text such as "12x" does.
    EXPECT_EQ(ParseFirstPaintMonotonicUs(line + "\r"), 98765432101LL);
}

TEST(FirstPaintProbe, OtherLinesAreNotTakenForIt) {
    for (const char* line : {"", "first-paint ms=3", "first-paint ms=3 mono_us=", "first-paint ms=3 mono_us=-5",
                             "first-paint ms=3 mono_us=12x", "a first-paint ms=3 mono_us=12", "QFont: first-paint"})
        EXPECT_EQ(ParseFirstPaintMonotonicUs(line), -1) << line;
}

TEST(FirstPaintProbe, ProcessAgeGrowsWithTheMonotonicClock) {
    const double age = MillisecondsSinceProcessStart();
    ASSERT_GE(age, 0);
    const int64_t before = MonotonicMicroseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GT(MillisecondsSinceProcessStart(), age);
    // The sleep lasts at least 30 ms, which is 30000 microseconds.
    EXPECT_GE(MonotonicMicroseconds() - before, 30000);
}

TEST(FirstPaintProbe, ReportsOnceWhenSwitchedOn) {
    ::setenv("ZELSTUDY_FIRST_PAINT", "1", 1);
    testing::internal::CaptureStdout();
    const int64_t before = MonotonicMicroseconds();
    const FirstPaintAction first = ReportFirstPaint();
    const FirstPaintAction second = ReportFirstPaint();
    const std::string out = testing::internal::GetCapturedStdout();
    ::unsetenv("ZELSTUDY_FIRST_PAINT");
    EXPECT_EQ(first, FirstPaintAction::Reported);
    EXPECT_EQ(second, FirstPaintAction::None);
    // back() on an empty string is undefined, so an empty capture is compared as NUL and fails
    // cleanly.
    ASSERT_EQ(out.size() > 0 ? out.back() : '\0', '\n');
    EXPECT_EQ(out.find('\n'), out.size() - 1);  // one line only
    EXPECT_GE(ParseFirstPaintMonotonicUs(out.substr(0, out.size() - 1)), before);
}
