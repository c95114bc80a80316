/*
 * Measures and prints the time of the first paint, and reads the printed line back.
 * ReportFirstPaint joins two figures: the monotonic time, and the process age worked out from the
 * kernel's start tick and the boot-time clock. FirstPaintLine and ParseFirstPaintMonotonicUs must
 * agree on the line's form.
 */
#include "text/first_paint_probe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <unistd.h>

int64_t MonotonicMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

double MillisecondsSinceProcessStart() {
    std::ifstream in("/proc/self/stat");
    std::string stat;
    if (!std::getline(in, stat)) return -1;
    // The command name may hold spaces and parentheses: fields count from the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // Field 3 (state) is the first after the name; the start time is field 22.
    unsigned long long startTicks = 0;
    // A line with too few fields leaves startTicks at 0, which returns -1 below.
    for (int i = 3; i <= 22 && (fields >> field); ++i)
        if (i == 22) startTicks = std::strtoull(field.c_str(), nullptr, 10);
    const long hz = sysconf(_SC_CLK_TCK);
    if (startTicks == 0 || hz <= 0) return -1;
    // The start time counts from boot, suspended time included.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + now.tv_nsec / 1e6;
    // At 100 ticks a second, start tick 5000 is 50000 ms after boot; when the clock reads 50300
    // ms, the age is 300.
    return nowMs - static_cast<double>(startTicks) * 1000.0 / static_cast<double>(hz);
}

std::string FirstPaintLine(double sinceStartMs, int64_t monotonicUs) {
    char line[96];
    std::snprintf(line, sizeof line, "first-paint ms=%.1f mono_us=%lld", sinceStartMs,
                  static_cast<long long>(monotonicUs));
    return line;
}

int64_t ParseFirstPaintMonotonicUs(const std::string& line) {
    if (line.rfind("first-paint ", 0) != 0) return -1;
    const size_t at = line.find(" mono_us=");
    if (at == std::string::npos) return -1;
    // 9 is the length of " mono_us=". The digit test that follows refuses the sign or blanks
    // strtoll would accept.
    const char* digits = line.c_str() + at + 9;
    if (*digits < '0' || *digits > '9') return -1;
    char* end = nullptr;
    const long long v = std::strtoll(digits, &end, 10);
    if (end && *end != '\0' && *end != '\n' && *end != '\r' && *end != ' ') return -1;
    return v;
}

FirstPaintAction ReportFirstPaint() {
    static bool done = false;
    if (done) return FirstPaintAction::None;
    // Set before the environment is read, so the first call uses up the report even when the probe
    // is off.
    done = true;
    const char* mode = std::getenv("ZELSTUDY_FIRST_PAINT");
    if (!mode || !*mode) return FirstPaintAction::None;
    // Taken before the /proc file is read, so that work does not delay the reported time.
    const int64_t mono = MonotonicMicroseconds();
    const std::string line = FirstPaintLine(MillisecondsSinceProcessStart(), mono) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Output to a pipe is normally held in a buffer; flushing lets a waiting reader see the line
    // at once.
    std::fflush(stdout);
    return std::strcmp(mode, "exit") == 0 ? FirstPaintAction::ReportedExit : FirstPaintAction::Reported;
}
