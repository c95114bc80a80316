// The one argument the program is started with: the session text itself, or a link of the
// course's web site, "zelstudy:" followed by the session text percent-encoded as UTF-8.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

enum class SessionArgKind {
    Plain,   // the session text as the desktop passed it (UTF-8)
    Link,    // a "zelstudy:" link: only the session's own keys count
    Invalid, // not usable: the start fails as for a bad argument
};

struct CSessionArgument {
    SessionArgKind m_kind = SessionArgKind::Invalid;
    std::string m_strText; // CP949 session text (empty when invalid)
};

// The longest link accepted, scheme included.
constexpr std::size_t kMaxSessionLinkBytes = 8192;

// Whether arg starts with the scheme "zelstudy:" (any case).
bool IsSessionLink(std::string_view arg);

// Decodes every "%XX" (two hex digits) into its byte; "+" and every other byte stay as
// they are. False on a "%" without two hex digits after it.
bool PercentDecode(std::string_view text, std::string& out);

// The session text of the one argument, as CP949:
// - a link ("zelstudy:" in any case) is at most kMaxSessionLinkBytes long, is not
//   "zelstudy://...", percent-decodes cleanly into UTF-8 without a byte below 0x20, and
//   every character has a CP949 form;
// - anything else is the plain session text, converted from UTF-8.
// A link or plain text that breaks these rules is Invalid.
CSessionArgument ReadSessionArgument(std::string_view arg);
