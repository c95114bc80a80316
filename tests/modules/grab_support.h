// Looking at grabbed pages: how many pixels of a colour a box holds, and how well a
// coloured text stands out from what is drawn right around it.
#pragma once
#include "resources/contrast.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <map>

// Pixels of exactly colour inside box (clipped to the image).
inline int CountColour(const QImage& image, const QRect& box, QRgb colour) {
    const QRect r = box & image.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu)) ++n;
    return n;
}

// Largest difference of one channel between two colours.
inline int ChannelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The contrast of a text drawn in colour inside box against what lies right around it:
// the text's pixels are those within 40 of colour in every channel; around them, the most
// common colour among the pixels up to 2 pixels away that are clearly not text (more than
// 120 away in some channel; anti-aliased edges blend the two). 0 when box holds no text.
inline double TextContrastInBox(const QImage& image, const QRect& box, QRgb colour) {
    const QRect r = box & image.rect();
    auto isText = [&](int x, int y) { return ChannelDistance(image.pixel(x, y), colour) <= 40; };
    std::map<QRgb, int> around;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!isText(x, y)) continue;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (!image.rect().contains(nx, ny)) continue;
                    const QRgb c = image.pixel(nx, ny) & 0xFFFFFFu;
                    if (ChannelDistance(c, colour) > 120) ++around[c];
                }
        }
    if (around.empty()) return 0;
    const auto most = std::max_element(around.begin(), around.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return ContrastRatio(colour & 0xFFFFFFu, most->first);
}

// The smallest rectangle holding every pixel of area where images a and b differ (empty
// when none does).
inline QRect DifferenceBox(const QImage& a, const QImage& b, const QRect& area) {
    const QRect r = area & a.rect() & b.rect();
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

// The lowest contrast of colour against the artwork (skin) behind and right around the
// text of that colour drawn in area of page (the text's pixels: within 40 of colour in
// every channel, grown by 2). 0 when area holds no such text.
inline double WorstContrastBehindText(const QImage& page, const QImage& skin, const QRect& area, QRgb colour) {
    const QRect r = area & page.rect();
    QRect ink;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (ChannelDistance(page.pixel(x, y), colour) <= 40) ink |= QRect(x, y, 1, 1);
    if (ink.isEmpty()) return 0;
    ink = ink.adjusted(-2, -2, 2, 2) & skin.rect();
    double worst = 21;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x)
            worst = std::min(worst, ContrastRatio(colour & 0xFFFFFFu, skin.pixel(x, y) & 0xFFFFFFu));
    return worst;
}
