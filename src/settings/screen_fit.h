// Where the window goes on the screen it starts on. Plain arithmetic on the sizes Qt
// reports (device-independent pixels), so it is tested without a display.
#pragma once

struct CWindowPlace {
    int x = 0;
    int y = 0;
};

// The top-left corner of a w x h window centred in the available area (ax, ay, aw, ah);
// a window larger than the area starts at the area's top-left corner, so the caption
// strip and its close button stay on the screen.
CWindowPlace CentreInArea(int ax, int ay, int aw, int ah, int w, int h);
