// CP949 <-> UTF-8 conversion. CP949 bytes are what the program keeps in memory, files and
// requests; UTF-8 is what Qt, JSON sources and the Linux locale speak.
#pragma once
#include <string>
#include <string_view>

// Converts CP949 bytes to UTF-8. A byte sequence that is not valid CP949 becomes U+FFFD
// and the conversion goes on with the next byte: nothing after a bad byte is lost.
std::string Cp949ToUtf8(std::string_view cp949);

// Converts UTF-8 to CP949. A character CP949 cannot hold, or an invalid UTF-8 byte,
// becomes "?". Returns false in *ok when anything was replaced.
std::string Utf8ToCp949(std::string_view utf8, bool* ok = nullptr);

// Strict form: false (and out untouched) when any character does not convert.
bool Utf8ToCp949Strict(std::string_view utf8, std::string& out);

// True when the byte starts a CP949 double-byte character (0x81..0xFE).
inline bool IsCp949Lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
