// CZePage: one study screen, a borderless child that fills the main window's work area.
// Concrete pages load their skin and build their controls in OnInitDialog.
#pragma once
#include "resources/skin_bitmaps.h"
#include "ui/dialog.h"

#include <QPixmap>
#include <QRect>

class CZeServices;
class CZeSheet;

class CZePage : public CZeDialog {
    Q_OBJECT
public:
    CZePage();
    ~CZePage() override;

    // Draws m_bmpSkin at (0, 0) in its natural size when one is named (decoding it the
    // first time).
    void DrawPage(QPainter& dc) override;

    // The page's template number (its identity among the program's screens).
    virtual int GetTemplateId() = 0;
    // Fills the page from the sheet's freshly loaded lesson data.
    virtual void InitPage() {}
    // 1: the page has just become the visible current page; 0: it is being hidden.
    virtual void ActivatePage(int /*flag*/) {}
    // Asked before the learner leaves the page for page `page` of module `module`;
    // zero keeps him here.
    virtual int QueryStop(int /*module*/, int /*page*/) { return 1; }
    // Tab was pressed anywhere in the application.
    virtual void OnTabKey() {}

    // Places the page as a hidden child of parent at rect. Returns 0 when the page's
    // own initialisation failed.
    int CreatePage(QWidget* parent, const QRect& rect);
    bool IsCreated() const { return m_bCreated; }

    // HasData of the owning sheet (0 without a sheet).
    int SheetHasData() const;
    // The window's services through the owning sheet (nullptr without a sheet or window).
    CZeServices* Services() const;

    CZeSheet* m_pSheet = nullptr;
    QRect m_rcPage;
    CSkinPixmap m_bmpSkin;  // the page's background, named by the page itself

protected:
    // The page's own initialisation (skin, controls); runs once from CreatePage after the
    // page has been placed. Return false to fail the creation.
    virtual bool OnInitDialog() { return true; }

private:
    bool m_bCreated = false;
};
