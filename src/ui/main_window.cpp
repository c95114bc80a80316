/*
 * Keeps the pointer to the current main window for Get, forwards study queries and loads the
 * answer marks.
 */
#include "ui/main_window.h"

#include "net/study_api.h"

namespace {
CZeMainWindow* g_mainWindow = nullptr;
}

CZeMainWindow::CZeMainWindow() { g_mainWindow = this; }

CZeMainWindow::~CZeMainWindow() {
    // A window created later may have taken the slot.
    if (g_mainWindow == this) g_mainWindow = nullptr;
}

CZeMainWindow* CZeMainWindow::Get() { return g_mainWindow; }

std::string CZeMainWindow::BuildStudyQuery(int withId, int module) const {
    return ::BuildStudyQuery(m_studyInfo, module, withId != 0);
}

bool CZeMainWindow::LoadMarks() {
    // Loading stops at the first failure, so the marks after it are not loaded.
    bool ok = m_bmpCheck.LoadBitmap(194) && m_bmpRight.LoadBitmap(197) && m_bmpWrong.LoadBitmap(196);
    m_nCheckWidth = m_bmpCheck.GetBitmapSize().width();
    m_nCheckHeight = m_bmpCheck.GetBitmapSize().height();
    return ok;
}
