// The one way every Korean message reaches the learner. The user interface installs a
// handler that shows a real message box; tests install one that records the text and
// answers. Texts are CP949.
#pragma once
#include <functional>
#include <string>

enum : unsigned { MB_OK = 0x0, MB_YESNO = 0x4 };
enum : int { IDOK = 1, IDYES = 6, IDNO = 7 };

using MessageBoxHandler = std::function<int(const std::string& textCp949, unsigned type)>;

// Shows text with the buttons of type; returns IDOK, IDYES or IDNO.
int MessageBox(const std::string& textCp949, unsigned type = MB_OK);

// Installs a handler and returns the previous one. Without a handler the text goes to
// standard error (as UTF-8) and the answer is IDOK, or IDNO for a question.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Number of message boxes open right now (a page's timers do nothing while its box is up).
int MessageBoxDepth();
