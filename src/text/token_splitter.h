// Splits a text at a separator character into at most 1024 tokens.
#pragma once
#include <string>
#include <vector>

class CTokenSplitter {
public:
    enum { kCopy = 1, kOwnCopy = 2, kMaxTokens = 1024 };

    CTokenSplitter() = default;
    ~CTokenSplitter() { Free(); }
    CTokenSplitter(const CTokenSplitter&) = delete;
    CTokenSplitter& operator=(const CTokenSplitter&) = delete;

    // Splits text (length bytes, or up to the first NUL when length is -1). With flag 1 a
    // private copy is split, else the text itself is cut (separators overwritten with NUL).
    // Returns the token count, -1 when there are more than 1024 tokens (then none are
    // kept), -2 when memory runs out. Empty tokens between separators count; the rest
    // after the last separator counts only when it is not empty.
    int Split(char* text, int length, char separator, int flags);
    // Always splits a private copy of text.
    int Split(const std::string& text, char separator);

    int GetCount() const { return static_cast<int>(m_tokens.size()); }
    // Token i, or nullptr when i is out of range.
    const char* GetToken(int i) const;

private:
    void Free();
    std::vector<char> m_copy;
    std::vector<char*> m_tokens;
    int m_flags = 0;
};
