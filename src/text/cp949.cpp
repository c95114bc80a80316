#include "text/cp949.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace {

// One iconv descriptor per direction, reset before each use. iconv descriptors are not
// thread-safe, so each conversion holds the direction's lock.
struct Converter {
    iconv_t cd;
    std::mutex lock;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter() {
        if (cd != (iconv_t)-1) iconv_close(cd);
    }
};

Converter& ToUtf8() {
    static Converter c("UTF-8", "CP949");
    return c;
}
Converter& ToCp949() {
    static Converter c("CP949", "UTF-8");
    return c;
}

// Converts in, replacing each unconvertible input unit with `replacement`. The unit
// skipped on an error is `skip(pos)` bytes long.
template <typename SkipFn>
std::string Convert(Converter& conv, std::string_view in, std::string_view replacement, SkipFn skip,
                    bool* ok) {
    std::string out;
    out.reserve(in.size() * 3 / 2 + 4);
    if (ok) *ok = true;
    std::lock_guard<std::mutex> g(conv.lock);
    if (conv.cd == (iconv_t)-1) {
        // No converter: keep ASCII, replace the rest.
        for (size_t i = 0; i < in.size();) {
            unsigned char c = static_cast<unsigned char>(in[i]);
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
                ++i;
            } else {
                out.append(replacement);
                if (ok) *ok = false;
                i += skip(in, i);
            }
        }
        return out;
    }
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    size_t pos = 0;
    char buf[4096];
    while (pos < in.size()) {
        char* src = const_cast<char*>(in.data() + pos);
        size_t srcLeft = in.size() - pos;
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(conv.cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, static_cast<size_t>(dst - buf));
        pos = in.size() - srcLeft;
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (truncated sequence at the end): replace one unit, go on.
            out.append(replacement);
            if (ok) *ok = false;
            pos += skip(in, pos);
            iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

size_t SkipCp949(std::string_view in, size_t i) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    // A lead byte with a plausible trail byte is skipped as one unit, so a bad
    // double-byte character gives one replacement.
    if (IsCp949Lead(c) && i + 1 < in.size() && static_cast<unsigned char>(in[i + 1]) >= 0x41) return 2;
    return 1;
}

size_t SkipUtf8(std::string_view in, size_t i) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    size_t n = 1;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    // Only skip the continuation bytes that are really there.
    size_t k = 1;
    while (k < n && i + k < in.size() && (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80) ++k;
    return k;
}

} // namespace

std::string Cp949ToUtf8(std::string_view cp949) {
    return Convert(ToUtf8(), cp949, "\xEF\xBF\xBD", SkipCp949, nullptr);
}

std::string Utf8ToCp949(std::string_view utf8, bool* ok) {
    return Convert(ToCp949(), utf8, "?", SkipUtf8, ok);
}

bool Utf8ToCp949Strict(std::string_view utf8, std::string& out) {
    bool ok = true;
    std::string r = Utf8ToCp949(utf8, &ok);
    if (!ok) return false;
    out = std::move(r);
    return true;
}
