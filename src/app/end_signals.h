// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C, a closed terminal) end the
// player the way closing its window does. The handler only writes the signal's number to
// a pipe; the event loop reads it and calls the program's handler on the user-interface
// thread, in whatever loop runs then (the window's, a message box's, a transfer's).
#pragma once
#include <functional>

// Installs the handlers; onSignal(signal) runs on the user-interface thread for each
// signal that arrives while an event loop runs (one that arrives earlier waits for the
// first loop). Needs the QApplication; false when the pipe or a handler cannot be set up.
// Once for the process: a second call replaces onSignal.
bool InstallEndSignals(std::function<void(int signal)> onSignal);
