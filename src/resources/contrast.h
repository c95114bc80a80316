// Legibility of text on a background: the WCAG relative luminance of an sRGB colour and the
// contrast ratio of two colours (1 to 21; text needs at least 4.5). Plain C++, no Qt.
#pragma once

#include <cstdint>

// 0xRRGGBB (any alpha byte above it is ignored).
double RelativeLuminance(uint32_t rgb);
// (lighter + 0.05) / (darker + 0.05); the order of the two colours does not matter.
double ContrastRatio(uint32_t rgb1, uint32_t rgb2);

constexpr double kMinTextContrast = 4.5;
