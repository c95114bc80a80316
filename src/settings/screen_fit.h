// Where the window goes on the screen it starts on, and the scale it needs there. Plain
// arithmetic on the sizes Qt reports (device-independent pixels), so it is tested without
// a display.
#pragma once

// The smallest factor the window is scaled down by to fit a screen.
constexpr double kMinScaleDown = 0.6;

// The factor (rounded down to hundredths, at least kMinScaleDown) by which a window of
// winW x winH must shrink to fit an available area of availW x availH; 1 when it fits.
double ScaleDownToFit(int availW, int availH, int winW, int winH);

// The QT_SCALE_FACTOR to start again with: the current one (text of the variable, empty
// or unreadable = 1) times factor, written with up to three decimals.
const char* NextScaleFactorText(const char* current, double factor, char (&buffer)[32]);

struct CWindowPlace {
    int x = 0;
    int y = 0;
};

// The top-left corner of a w x h window centred in the available area (ax, ay, aw, ah);
// a window larger than the area starts at the area's top-left corner, so the caption
// strip and its close button stay on the screen.
CWindowPlace CentreInArea(int ax, int ay, int aw, int ah, int w, int h);
