// What the program settles before it needs a display: "--version".
#pragma once

// The version of this build ("0.1").
const char* ZelStudyVersion();

// "zelstudy --version": prints the version and returns true, before any display is
// needed.
bool PrintVersionIfAsked(int argc, char** argv);
