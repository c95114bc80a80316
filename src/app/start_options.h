// What the program settles before its window: "--version", and the scale a small screen
// needs (Qt's scale factor can only be set before the application object exists).
#pragma once
#include <string>
#include <vector>

// The version of this build ("0.1").
const char* ZelStudyVersion();

// "zelstudy --version": prints the version and returns true, before any display is
// needed.
bool PrintVersionIfAsked(int argc, char** argv);

// With the application object made: when the primary screen's available area is smaller
// than the window, starts the program again (once: ZELSTUDY_SCALED marks the second
// start) with QT_SCALE_FACTOR set so the window fits. Returns only when no restart is
// needed or it failed. args: argv as main received it (Qt takes its own options out of
// argv).
void RestartScaledToFit(const std::vector<std::string>& args);
