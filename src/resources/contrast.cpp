/*
 * Undoes the sRGB curve of each channel, weighs the results into one luminance and compares two of
 * them.
 */
#include "resources/contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(unsigned channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double RelativeLuminance(uint32_t rgb) {
    return 0.2126 * Linear((rgb >> 16) & 0xFF) + 0.7152 * Linear((rgb >> 8) & 0xFF) +
           0.0722 * Linear(rgb & 0xFF);
}

double ContrastRatio(uint32_t rgb1, uint32_t rgb2) {
    const double a = RelativeLuminance(rgb1), b = RelativeLuminance(rgb2);
    // White on black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
