// The runs of a pitch contour to draw: plain arithmetic, in the core the player links.
#include "voice/voice_compare.h"

#include <cmath>

std::vector<std::pair<size_t, size_t>> ContourRuns(const std::vector<float>& semitones, float maxStep) {
    std::vector<std::pair<size_t, size_t>> runs;
    size_t first = 0;
    bool open = false;
    auto close = [&](size_t last) {
        if (open && last > first) runs.emplace_back(first, last);
        open = false;
    };
    for (size_t i = 0; i < semitones.size(); ++i) {
        const float v = semitones[i];
        if (std::isnan(v)) {
            if (open) close(i - 1);
            continue;
        }
        if (open && !(std::fabs(v - semitones[i - 1]) <= maxStep)) close(i - 1);
        if (!open) {
            first = i;
            open = true;
        }
    }
    if (open) close(semitones.size() - 1);
    return runs;
}
