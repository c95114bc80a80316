/*
 * Cuts out the text between the first opening tag and the next closing tag, matched literally.
 */
#include "net/data_transfer.h"

bool ExtractTag(const std::string& text, const std::string& tag, std::string& out) {
    // A missing tag therefore leaves out empty.
    out.clear();
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    size_t start = text.find(open);
    if (start == std::string::npos) return false;
    start += open.size();
    size_t end = text.find(close, start);
    if (end == std::string::npos) return false;
    out = text.substr(start, end - start);
    return true;
}
