// The start-up probe: with the environment variable ZELSTUDY_FIRST_PAINT set, a program
// reports the first paint of its main window on standard output, as one line
//   first-paint ms=<since the process started> mono_us=<CLOCK_MONOTONIC, microseconds>
// The start-up benchmark reads it (the monotonic time against its own clock at exec); a
// person reads ms. With the value "exit" the program then closes its window and ends.
#pragma once
#include <cstdint>
#include <string>

enum class FirstPaintAction { None, Reported, ReportedExit };

// Reports the first call's time when the probe is on; later calls do nothing. What the
// caller does next: nothing, or (ReportedExit) close the window.
FirstPaintAction ReportFirstPaint();

// The line for the given times (what ReportFirstPaint prints, without the line end).
std::string FirstPaintLine(double sinceStartMs, int64_t monotonicUs);
// The "mono_us=" value of such a line; -1 when the line is not one.
int64_t ParseFirstPaintMonotonicUs(const std::string& line);

// Milliseconds since this process started (from its start time in /proc/self/stat, so
// in steps of the kernel's clock tick); -1 when that cannot be read.
double MillisecondsSinceProcessStart();
// CLOCK_MONOTONIC in microseconds.
int64_t MonotonicMicroseconds();
