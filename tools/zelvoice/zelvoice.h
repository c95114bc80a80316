// zelvoice compare MODEL TAKE [--json]
//
// Prints "score N" (or the message that stands instead of a score), the two durations,
// the speech spans and the stretches that differ most, in milliseconds. --json prints one
// JSON object instead, adding the pitch tracks and the alignment path. Exit status: 0 with
// a score, 2 with a message (silence, too short, too long, spans too different), 1 when a
// file cannot be read or the command line is wrong.
#pragma once
#include <ostream>
#include <string>
#include <vector>

int RunZelvoice(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
