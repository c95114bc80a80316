/*
 * Turns the program's start argument into CP949 session text. ReadSessionArgument tests for the
 * scheme first: without it the argument is only converted, while a link must pass the length,
 * host-form, percent-decoding, UTF-8 and control-byte checks in turn before the same strict
 * conversion. The result starts as Invalid and gets its kind only after that conversion succeeds,
 * so each early return leaves it Invalid with an empty text.
 */
#include "settings/session_link.h"

#include "text/cp949.h"
#include "text/strutil.h"

namespace {
constexpr std::string_view kScheme = "zelstudy:";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        unsigned cp = 0, min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // n counts the continuation bytes, so more than n bytes must remain, lead byte included;
        // otherwise the loop below would read past the end.
        if (s.size() - i <= n) return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // min catches overlong forms: C0 AF decodes to 0x2F, which is below 0x80 and so is
        // rejected.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}
} // namespace

bool IsSessionLink(std::string_view arg) {
    return arg.size() >= kScheme.size() && EqualsNoCase(arg.substr(0, kScheme.size()), kScheme);
}

bool PercentDecode(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // The bounds tests turn a cut-off escape into -1: "%41" gives 4 * 16 + 1 = 65, but a final
        // "%4" has no low digit and fails.
        const int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return true;
}

CSessionArgument ReadSessionArgument(std::string_view arg) {
    CSessionArgument result;
    if (!IsSessionLink(arg)) {
        if (Utf8ToCp949Strict(arg, result.m_strText))
            result.m_kind = SessionArgKind::Plain;
        else
            result.m_strText.clear();
        return result;
    }
    if (arg.size() > kMaxSessionLinkBytes) return result;
    const std::string_view rest = arg.substr(kScheme.size());
    // A link names no host: "zelstudy://..." is not one of the site's links.
    if (rest.substr(0, 2) == "//") return result;
    std::string decoded;
    if (!PercentDecode(rest, decoded) || !IsUtf8(decoded)) return result;
    // Runs on the decoded bytes, so an escaped line feed (%0A) is caught too. As unsigned char,
    // bytes from 0x80 up do not compare as negative and pass.
    for (unsigned char c : decoded)
        if (c < 0x20) return result;
    std::string cp949;
    if (!Utf8ToCp949Strict(decoded, cp949)) return result;
    result.m_kind = SessionArgKind::Link;
    result.m_strText = std::move(cp949);
    return result;
}
