// The "<tag>" ... "</tag>" marks of lesson texts and server pages. Lesson texts mark the
// part of a sentence to find, hide or fill in with "<B>" and "</B>".
#pragma once
#include <string>

// Text between the first "<tag>" and the first "</tag>" after it (byte-wise, case
// matters, no nesting). False and an empty out when either mark is missing.
bool ExtractTag(const std::string& text, const std::string& tag, std::string& out);

// out = text with every "<tag>" and "</tag>" removed. Matching is exact (case matters,
// byte-wise) and a double-byte character is stepped over whole; everything else,
// including the spaces next to the marks, is copied unchanged.
void StripTag(const std::string& text, const std::string& tag, std::string& out);
