/*
 * Converts between the forms of text the web pages deal in: raw query bytes to UTF-8, bytes to and
 * from hex, and plain text to HTML. The functions share no state and can be called in any order.
 * QueryValueToUtf8 uses IsValidUtf8 to choose between two encodings. HtmlPage escapes its title
 * but inserts the body as given, so the caller must already have escaped the values inside the
 * body.
 */
#include "html.h"

#include "text/cp949.h"

// Works byte by byte on the input, never on its own output, so the & of an entity just written is
// not escaped again. Escaping a text twice does change it. Multibyte UTF-8 passes through, as its
// bytes are all 0x80 or above.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        unsigned cp;
        if (c < 0x80) { ++i; continue; }
        // n is the number of continuation bytes and cp starts with the lead byte's payload bits.
        // C0 and C1 are left out because they could only begin overlong forms.
        if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
        else return false;
        // i + n is the index of the sequence's last byte, so a text cut off inside a character
        // fails here, before the loop reads past the end.
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Catches what the lead byte alone can't show: E0 80 80 decodes to 0 (overlong), ED A0 80
        // to 0xD800 (surrogate), and F4 90 80 80 to 0x110000 (beyond Unicode).
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

std::string QueryValueToUtf8(std::string_view bytes, bool utf8Hint) {
    if (utf8Hint && IsValidUtf8(bytes)) return std::string(bytes);
    // Without the hint the player's CP949 comes first: a text that converts cleanly is
    // CP949; one that does not but is valid UTF-8 came from a browser.
    std::string asCp949 = Cp949ToUtf8(bytes);
    // The three bytes are U+FFFD, the replacement character, taken here as the sign that some
    // input did not convert.
    bool clean = asCp949.find("\xEF\xBF\xBD") == std::string::npos;
    if (!clean && IsValidUtf8(bytes)) return std::string(bytes);
    return asCp949;
}

std::string HexEncode(std::string_view bytes) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// out is assigned only after the whole text has decoded, so a failure leaves it as it was. An
// empty text succeeds and gives an empty result.
bool HexDecode(std::string_view hex, std::string& out) {
    if (hex.size() % 2) return false;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string r;
    r.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = val(hex[i]), lo = val(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        r += static_cast<char>(hi * 16 + lo);
    }
    out = std::move(r);
    return true;
}

std::string HtmlPage(std::string_view title, std::string_view body) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"ko\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\">"
        "<title>";
    out += HtmlEscape(title);
    out +=
        "</title><style>"
        "body{font-family:'NanumGothic','Liberation Sans',sans-serif;margin:16px;color:#222;"
        "background:#f7f9fc;line-height:1.55}"
        "h1{font-size:20px;color:#1d4e89;border-bottom:2px solid #1d4e89;padding-bottom:4px}"
        "h2{font-size:16px;color:#1d4e89;margin-top:20px}"
        ".box{background:#fff;border:1px solid #cfd8e3;border-radius:6px;padding:10px 14px;margin:10px 0}"
        ".ko{color:#555}.en{font-weight:bold}.mark{background:#ffe58a}"
        ".right{color:#1a7f37;font-weight:bold}.wrong{color:#c62828;font-weight:bold}"
        "table{border-collapse:collapse}td,th{border:1px solid #cfd8e3;padding:4px 8px;text-align:left}"
        "input[type=text]{font-size:15px;padding:3px}button{font-size:15px;padding:3px 12px}"
        "</style></head><body>\n";
    out += body;
    out += "\n</body></html>\n";
    return out;
}
