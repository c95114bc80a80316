/*
 * Centres by half the spare space, never a negative offset: 600 in 1000 starts 200 in.
 */
#include "settings/screen_fit.h"

#include <algorithm>

CWindowPlace CentreInArea(int ax, int ay, int aw, int ah, int w, int h) {
    return {ax + std::max(0, (aw - w) / 2), ay + std::max(0, (ah - h) / 2)};
}
