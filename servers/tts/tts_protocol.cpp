/*
 * Converts the header lines of the ZTTS/1 protocol to and from their fields. Both parsers cut a
 * line with SplitFields and read the numbers with ParseNumber, so one stray character makes the
 * line invalid. Shape and ranges are separate steps: ParseRequestHeader accepts numbers that fit
 * their types, and ValidateRequest has to follow to check their ranges.
 */
#include "tts_protocol.h"

#include <charconv>
#include <vector>

namespace tts {
namespace {

// Splits on single spaces; empty fields (two spaces in a row) make the line invalid.
bool SplitFields(std::string_view line, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t start = 0;
    // The "<=" gives a trailing space, or an empty line, one more round that finds an empty field
    // and fails.
    while (start <= line.size()) {
        std::size_t sp = line.find(' ', start);
        if (sp == std::string_view::npos) sp = line.size();
        if (sp == start) return false;
        out.push_back(line.substr(start, sp - start));
        if (out.size() > 16) return false;
        start = sp + 1;
    }
    return true;
}

// from_chars takes no leading blanks or "+" and reports overflow; the test of p refuses "12x".
// Twenty characters are enough for the largest 64-bit value.
template <typename T>
bool ParseNumber(std::string_view s, T& v) {
    if (s.empty() || s.size() > 20) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

} // namespace

int ParseRequestHeader(std::string_view line, Request& out) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> f;
    if (!SplitFields(line, f) || f.size() != 9 || f[0] != kMagic) return kAbnormalError;
    Request r;
    // The order here is the order on the wire and must match the list in FormatRequestHeader.
    int* ints[] = {&r.speaker, &r.voiceFormat, &r.textFormat, &r.volume, &r.speed, &r.pitch, &r.index};
    for (std::size_t i = 0; i < 7; ++i)
        if (!ParseNumber(f[i + 1], *ints[i])) return kAbnormalError;
    unsigned long long len = 0;
    if (!ParseNumber(f[8], len)) return kAbnormalError;
    // A length beyond the text bound is reported as a text error by ValidateRequest;
    // saturate so that it cannot wrap.
    r.textLength = len > kMaxTextBytes ? kMaxTextBytes + 1 : static_cast<std::size_t>(len);
    // Written only now, so a refused line leaves out as it was.
    out = r;
    return kOk;
}

int ValidateRequest(const Request& r) {
    // The first failing check decides the code: an empty text with a wrong voice format gives
    // kTextError.
    if (r.textLength == 0 || r.textLength > kMaxTextBytes) return kTextError;
    if (r.voiceFormat != kVoiceFormatWave) return kVoiceFormatError;
    if (!InRange(r.speaker, 0, 400) || !InRange(r.textFormat, 0, 3) || !InRange(r.volume, 0, 500) ||
        !InRange(r.speed, 50, 400) || !InRange(r.pitch, 50, 200) || !InRange(r.index, 0, 100))
        return kParameterError;
    return kOk;
}

std::string FormatRequestHeader(const Request& r) {
    std::string s(kMagic);
    for (int v : {r.speaker, r.voiceFormat, r.textFormat, r.volume, r.speed, r.pitch, r.index}) {
        s += ' ';
        s += std::to_string(v);
    }
    s += ' ';
    s += std::to_string(r.textLength);
    s += '\n';
    return s;
}

std::string FormatAnswerHeader(int code, std::size_t length) {
    return std::string(kMagic) + ' ' + std::to_string(code) + ' ' + std::to_string(length) + '\n';
}

bool ParseAnswerHeader(std::string_view line, int& code, unsigned long long& length) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> f;
    if (!SplitFields(line, f) || f.size() != 3 || f[0] != kMagic) return false;
    return ParseNumber(f[1], code) && ParseNumber(f[2], length);
}

} // namespace tts
