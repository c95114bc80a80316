// String helpers on CP949 text. Case folding touches ASCII letters only and never a
// trail byte of a double-byte character.
#pragma once
#include <string>
#include <string_view>

// Removes spaces, tabs, carriage returns and line feeds from both ends.
std::string TrimWs(std::string_view s);

// Upper-cases ASCII letters, walking double-byte characters as units.
std::string ToUpperCp949(std::string_view s);

// Compares ignoring ASCII letter case, double-byte aware. <0, 0, >0 like strcmp.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

// The learner's answer check: both sides trimmed, then compared ignoring case.
bool AnswerMatches(std::string_view typed, std::string_view expected);

// Leading-digits conversion as atoi does: leading blanks, an optional sign, decimal
// digits up to the first other character; no digits gives 0. Saturates instead of
// overflowing.
int AtoiLeading(std::string_view s);

// printf-style formatting into a growable string.
std::string StrFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
