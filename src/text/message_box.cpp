/*
 * Passes each message to the installed handler, or to standard error when there is none, and
 * counts the boxes open meanwhile. A box opened from inside another raises the count to 2.
 */
#include "text/message_box.h"

#include "text/cp949.h"

#include <cstdio>

namespace {
MessageBoxHandler& Handler() {
    static MessageBoxHandler h;
    return h;
}
int g_depth = 0;
} // namespace

int MessageBox(const std::string& textCp949, unsigned type) {
    // The destructor lowers the count on each way out, even when the handler throws.
    struct Depth {
        Depth() { ++g_depth; }
        ~Depth() { --g_depth; }
    } depth;
    if (Handler()) return Handler()(textCp949, type);
    std::fprintf(stderr, "%s\n", Cp949ToUtf8(textCp949).c_str());
    return (type & MB_YESNO) == MB_YESNO ? IDNO : IDOK;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    MessageBoxHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

int MessageBoxDepth() { return g_depth; }
