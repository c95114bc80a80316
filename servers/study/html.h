// Small helpers for the server's web pages (UTF-8 HTML).
#pragma once
#include <string>
#include <string_view>

// Escapes &, <, >, " and ' for HTML text and attribute values.
std::string HtmlEscape(std::string_view text);

// True when text is well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view text);

// A query value as UTF-8: bytes sent by the player are CP949, bytes sent by the server's
// own forms are UTF-8 (they say so with utf8Hint). Without the hint, text that is valid
// UTF-8 is taken as UTF-8 and anything else as CP949.
std::string QueryValueToUtf8(std::string_view bytes, bool utf8Hint);

// Lower-case hex of the bytes, and back (false on a malformed text).
std::string HexEncode(std::string_view bytes);
bool HexDecode(std::string_view hex, std::string& out);

// A whole page: the head with the title and the shared style, then body.
std::string HtmlPage(std::string_view titleUtf8, std::string_view bodyHtml);
