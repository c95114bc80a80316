/*
 * Trims, folds, compares, parses and formats byte strings that may mix ASCII with CP949
 * double-byte characters. Folding and comparing walk from the front, because a trail byte can have
 * the same value as an ASCII letter and only the lead byte before it tells them apart. The answer
 * check trims both sides and then uses the comparison. No state is kept between calls.
 */
#include "text/strutil.h"

#include "text/cp949.h"

#include <climits>
#include <cstdarg>
#include <cstdio>

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
unsigned char FoldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }
} // namespace

std::string TrimWs(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string ToUpperCp949(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        // A lead byte that ends the text has no partner; it drops through to FoldAscii, which
        // leaves it as it is.
        if (IsCp949Lead(c) && i + 1 < out.size()) {
            ++i; // the trail byte stays as it is
            continue;
        }
        out[i] = static_cast<char>(FoldAscii(c));
    }
    return out;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[j]);
        bool da = IsCp949Lead(ca) && i + 1 < a.size();
        bool db = IsCp949Lead(cb) && j + 1 < b.size();
        // If just one side is double-byte, its value is above 255 and the other's is not, so the
        // single byte sorts first.
        if (da || db) {
            // A double-byte character is one unit: compare both bytes exactly.
            unsigned va = da ? (ca << 8 | static_cast<unsigned char>(a[i + 1])) : FoldAscii(ca);
            unsigned vb = db ? (cb << 8 | static_cast<unsigned char>(b[j + 1])) : FoldAscii(cb);
            if (va != vb) return va < vb ? -1 : 1;
            i += da ? 2 : 1;
            j += db ? 2 : 1;
            continue;
        }
        unsigned char fa = FoldAscii(ca), fb = FoldAscii(cb);
        if (fa != fb) return fa < fb ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is a prefix of the other here, so the shorter sorts first: "ab" before "ABC".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool AnswerMatches(std::string_view typed, std::string_view expected) {
    return CompareNoCase(TrimWs(typed), TrimWs(expected)) == 0;
}

int AtoiLeading(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\v' ||
                            s[i] == '\f'))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Held at 2147483648, one above INT_MAX, so that "-2147483648" still comes out exact while
        // long digit runs cannot overflow v.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (neg) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return static_cast<int>(v);
}

std::string StrFormat(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    // This pass only measures and uses up ap, hence the copy for the second pass.
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        // One byte more for the NUL that vsnprintf writes; the second resize drops it. An error or
        // an empty result leaves out empty.
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, ap2);
        out.resize(static_cast<size_t>(n));
    }
    va_end(ap2);
    return out;
}
