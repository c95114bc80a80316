#include "ui/page.h"

#include "ui/bitmap.h"
#include "ui/sheet.h"

#include <QPainter>

// A page stays a hidden, parentless widget until CreatePage puts it into the main window.
CZePage::CZePage() : CZeDialog(nullptr) {}

CZePage::~CZePage() = default;

void CZePage::DrawPage(QPainter& dc) {
    // The skin with the detail of the screen the page shows on.
    if (m_bmpSkin.isNull()) return;
    const double ratio = dc.device() ? dc.device()->devicePixelRatioF() : 1.0;
    DrawArt(dc, 0, 0, m_bmpSkin.Pixmap(ratio));
}

int CZePage::CreatePage(QWidget* parent, const QRect& rect) {
    m_rcPage = rect;
    setParent(parent, Qt::Widget | Qt::FramelessWindowHint);
    // Hidden until its sheet shows it.
    hide();
    m_bVisible = 0;
    setGeometry(m_rcPage);
    raise();
    bool ok = false;
    try {
        ok = OnInitDialog();
    } catch (...) {
        ok = false;
    }
    if (!ok) return 0;
    setGeometry(m_rcPage);
    m_bCreated = true;
    update();
    return 1;
}

int CZePage::SheetHasData() const { return m_pSheet ? m_pSheet->HasData() : 0; }

CZeServices* CZePage::Services() const { return m_pSheet ? m_pSheet->Services() : nullptr; }
