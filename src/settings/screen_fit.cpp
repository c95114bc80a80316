#include "settings/screen_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

double ScaleDownToFit(int availW, int availH, int winW, int winH) {
    if (winW <= 0 || winH <= 0 || availW <= 0 || availH <= 0) return 1.0;
    if (availW >= winW && availH >= winH) return 1.0;
    const double fit = std::min(static_cast<double>(availW) / winW, static_cast<double>(availH) / winH);
    // Hundredths, rounded down, so the scaled window never exceeds the area.
    const double stepped = std::floor(fit * 100.0 + 1e-9) / 100.0;
    return std::max(kMinScaleDown, stepped);
}

const char* NextScaleFactorText(const char* current, double factor, char (&buffer)[32]) {
    double base = 1.0;
    if (current && *current) {
        char* end = nullptr;
        const double v = std::strtod(current, &end);
        if (end != current && *end == '\0' && v > 0 && std::isfinite(v)) base = v;
    }
    std::snprintf(buffer, sizeof buffer, "%.3f", base * factor);
    return buffer;
}

CWindowPlace CentreInArea(int ax, int ay, int aw, int ah, int w, int h) {
    return {ax + std::max(0, (aw - w) / 2), ay + std::max(0, (ah - h) / 2)};
}
