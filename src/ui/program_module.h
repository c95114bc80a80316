// Where the program's own modules (the web engine, the voice analysis) are looked for.
#pragma once
#include <filesystem>
#include <vector>

// Relative to the executable itself (not the program folder that tests may move):
// <prefix>/lib/zelstudy when installed, then beside it (a build tree). No other place: a
// folder a user could write to is never searched.
std::vector<std::filesystem::path> ProgramModuleCandidates(const char* fileName);
