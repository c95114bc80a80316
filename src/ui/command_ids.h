// The program's own window messages and the standard command ids. Posted messages are
// delivered later on the user-interface thread to the target's OnMessage (dialog.h).
#pragma once
#include "text/message_box.h"  // IDOK

// Standard dialog commands (IDOK itself comes from text/message_box.h).
constexpr int IDCANCEL = 2;

// Enter pressed in a CZeEdit: wParam 1, lParam the edit.
constexpr unsigned WM_EDIT_ENTER_KEY = 1046;
// The Enter character that follows: wParam 1, lParam 0.
constexpr unsigned WM_EDIT_ENTER_CHAR = 1047;
// A modeless dialog asks its owner to destroy it: wParam 1, lParam the dialog.
constexpr unsigned WM_MODELESS_CLOSED = 1048;

// Window and edit styles that control creation takes (the values pages pass).
enum : unsigned {
    ES_LEFT = 0x0000,
    ES_CENTER = 0x0001,
    ES_RIGHT = 0x0002,
    ES_MULTILINE = 0x0004,
    ES_AUTOVSCROLL = 0x0040,
    ES_AUTOHSCROLL = 0x0080,
    ES_NOHIDESEL = 0x0100,
    ES_READONLY = 0x0800,
    ES_WANTRETURN = 0x1000,
    WS_HSCROLL = 0x00100000,
    WS_VSCROLL = 0x00200000,
    WS_BORDER = 0x00800000,
    WS_VISIBLE = 0x10000000,
    WS_CHILD = 0x40000000,
};
