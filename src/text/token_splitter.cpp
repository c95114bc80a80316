/*
 * Cuts a character buffer into tokens by overwriting separators with NUL and keeping pointers to
 * the starts. The pointers lead into the private copy or the caller's own text, so they last no
 * longer than that buffer, and a new split discards the old ones.
 */
#include "text/token_splitter.h"

#include <cstring>
#include <new>

void CTokenSplitter::Free() {
    m_tokens.clear();
    m_copy.clear();
    m_copy.shrink_to_fit();
    m_flags = 0;
}

const char* CTokenSplitter::GetToken(int i) const {
    if (i < 0 || i >= GetCount()) return nullptr;
    return m_tokens[static_cast<size_t>(i)];
}

int CTokenSplitter::Split(char* text, int length, char separator, int flags) {
    Free();
    m_flags = flags;
    if (!text) return 0;
    size_t len = length == -1 ? std::strlen(text) : (length < 1 ? 0 : static_cast<size_t>(length));
    if (len == 0) return 0;
    try {
        char* s = text;
        if (flags & kCopy) {
            m_copy.assign(text, text + len);
            m_copy.push_back('\0');
            s = m_copy.data();
        }
        char* start = s;
        size_t i = 0;
        for (; i < len && s[i] != '\0'; ++i) {
            // Tested for each character before it is read, so anything after the 1024th separator
            // fails the split. In place, the NULs already written stay in the caller's text.
            if (m_tokens.size() >= kMaxTokens) {
                Free();
                return -1;
            }
            if (s[i] == separator) {
                s[i] = '\0';
                m_tokens.push_back(start);
                start = s + i + 1;
            }
        }
        // "a,,b," split at a comma gives "a", "" and "b"; the empty rest is dropped.
        if (start < s + i && *start != '\0') {
            if (m_tokens.size() >= kMaxTokens) {
                Free();
                return -1;
            }
            // Without a copy the rest ends at the text's own terminator (or length).
            if (!(flags & kCopy) && i < len) s[i] = '\0';
            m_tokens.push_back(start);
        }
    } catch (const std::bad_alloc&) {
        Free();
        return -2;
    }
    return GetCount();
}

int CTokenSplitter::Split(const std::string& text, char separator) {
    // The copy gets its own terminator; an embedded NUL ends the walk as in the C form.
    return Split(const_cast<char*>(text.c_str()), static_cast<int>(text.size()), separator, kCopy | kOwnCopy);
}
