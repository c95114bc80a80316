// CZeSheet: the pages of one module and which of them is current.
#pragma once
#include "ui/page_array.h"

#include <QRect>

#include <functional>

class CZePage;
class CZeServices;
class QWidget;

class CZeSheet {
    CZeServices* m_pServices = nullptr;  // first: the pages still reach it while they go

public:
    // A sheet of the main window gets the window's services; its pages reach them
    // through Services(). The default constructor is for sheets without a window.
    CZeSheet() = default;
    explicit CZeSheet(CZeServices& services) : m_pServices(&services) {}
    virtual ~CZeSheet();
    CZeSheet(const CZeSheet&) = delete;
    CZeSheet& operator=(const CZeSheet&) = delete;

    // Shows the current page and activates it (once, however often Show is called).
    virtual void Show();
    // Hides every page and deactivates the current one (nothing when not shown).
    virtual void Hide();
    // Binds the module's downloaded data and calls InitPage on the pages.
    virtual int Load() { return 0; }
    // Whether the module's lesson data hold content.
    virtual int HasData() { return 0; }

    // Takes ownership of page and appends it; returns 1 (0 for no page).
    int AddPage(CZePage* page);
    // Creates every page's window in index order; 0 at the first failure.
    int CreatePages(QWidget* parent, const QRect& rect);
    // The page at index; nullptr when index is out of range.
    CZePage* GetPage(int index) const { return m_pages.GetAt(index); }
    int GetPageCount() const { return m_pages.GetSize(); }
    // The current page, or nullptr when there is none.
    CZePage* GetCurrentPage() const { return m_pages.GetAt(m_nCurPage); }
    void SetCurrentPage(int index, int show);

    // The window's services (nullptr for a sheet without a window).
    CZeServices* Services() const { return m_pServices; }

    CZePageArray m_pages;
    int m_nCurPage = -1;
    int m_bShown = 0;
};

// Tab and Shift+Tab anywhere in the application go to the current page's OnTabKey and
// never reach Qt's focus chain. The main window supplies which page is current (nullptr
// when none); the key is swallowed either way. Modal dialogs of their own (message boxes,
// settings) keep Tab for moving between their controls.
void InstallTabKeyRouter(std::function<CZePage*()> currentPage);
void RemoveTabKeyRouter();
