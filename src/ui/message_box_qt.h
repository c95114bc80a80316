// The Qt handler of the MessageBox seam: a real message box with the program's caption,
// the CP949 text shown as Unicode, an OK button or Yes and No buttons.
#pragma once
#include <QString>

// Installs the handler (once at start-up; tests install their own instead).
void InstallQtMessageBoxHandler();

// The caption every message box carries.
QString MessageBoxCaption();
