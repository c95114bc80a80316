/*
 * Finds or removes literal "<tag>" and "</tag>" marks by building both strings from the tag name
 * and searching the text for them.
 */
#include "text/tag.h"

#include "text/cp949.h"

bool ExtractTag(const std::string& text, const std::string& tag, std::string& out) {
    // Cleared before text is read, so out must be a different string from text and tag.
    out.clear();
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    size_t start = text.find(open);
    if (start == std::string::npos) return false;
    start += open.size();
    // The search starts after the opening mark, so an earlier closing mark is ignored.
    size_t end = text.find(close, start);
    if (end == std::string::npos) return false;
    out = text.substr(start, end - start);
    return true;
}

void StripTag(const std::string& text, const std::string& tag, std::string& out) {
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    // Built apart from out, so out may be the same string as text.
    std::string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, open.size(), open) == 0) {
            i += open.size();
        } else if (text.compare(i, close.size(), close) == 0) {
            i += close.size();
        } else if (IsCp949Lead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
            result.append(text, i, 2);
            i += 2;
        } else {
            result += text[i++];
        }
    }
    out = std::move(result);
}
