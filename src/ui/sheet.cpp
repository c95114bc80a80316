/*
 * Keeps track of which page of a module is current, shows and hides pages, and sends Tab presses
 * to a page. Leaving a page hides it and then deactivates it; entering one shows it and then
 * activates it. Tab handling is separate from the sheets: one application-wide event filter asks a
 * callback for the page at each press.
 */
#include "ui/sheet.h"

#include "ui/page.h"
#include "ui/services.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

CZeSheet::~CZeSheet() = default;

void CZeSheet::Show() {
    if (m_bShown) return;
    if (CZePage* page = GetCurrentPage()) {
        page->ShowDialog(1);
        page->ActivatePage(1);
    }
    // Set even when there is no current page; a later Show() then does nothing until Hide() resets
    // it.
    m_bShown = 1;
}

void CZeSheet::Hide() {
    if (!m_bShown) return;
    for (int i = 0; i < GetPageCount(); ++i) {
        if (CZePage* page = GetPage(i)) page->ShowDialog(0);
    }
    if (CZePage* page = GetCurrentPage()) page->ActivatePage(0);
    m_bShown = 0;
}

int CZeSheet::AddPage(CZePage* page) {
    if (!page) return 0;
    page->m_pSheet = this;
    // The page's timers are held while the window's transfers run.
    if (m_pServices) page->SetTimerHold(&m_pServices->Transfers().TimerHold());
    m_pages.Add(page);
    return 1;
}

int CZeSheet::CreatePages(QWidget* parent, const QRect& rect) {
    for (int i = 0; i < GetPageCount(); ++i) {
        CZePage* page = GetPage(i);
        // Pages created before a failure stay created; nothing is rolled back here.
        if (!page || !page->CreatePage(parent, rect)) return 0;
    }
    return 1;
}

void CZeSheet::SetCurrentPage(int index, int show) {
    const int old = m_nCurPage;
    CZePage* target = GetPage(index);
    // The page is already current and in the wanted state, so it is not activated a second time.
    if (index == old && index >= 0 && target && (show != 0) == (target->m_bVisible != 0)) return;
    // An index beyond the pages means no current page.
    m_nCurPage = target ? index : -1;
    if (old >= 0 && index != old) {
        if (CZePage* oldPage = GetPage(old)) {
            oldPage->ShowDialog(0);
            oldPage->ActivatePage(0);
        }
    }
    // With show 0 the target becomes current but is not shown or activated here.
    if (show && target) {
        target->ShowDialog(1);
        target->ActivatePage(1);
    }
}

namespace {

class CTabKeyRouter : public QObject {
public:
    explicit CTabKeyRouter(std::function<CZePage*()> provider) : m_provider(std::move(provider)) {}
    std::function<CZePage*()> m_provider;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
        // A modal dialog of its own (a message box, the blink settings) keeps its Tab.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            auto* w = qobject_cast<QWidget*>(watched);
            // Returning false lets the key go on to the dialog's own widget.
            if (w && (w == modal || modal->isAncestorOf(w))) return false;
        }
        try {
            if (m_provider) {
                if (CZePage* page = m_provider()) page->OnTabKey();
            }
        } catch (...) {
        }
        // Swallows the key even when there is no page or its handler threw.
        return true;
    }
};

QPointer<CTabKeyRouter>& Router() {
    // QPointer turns null when the router is deleted, also when qApp deletes it as its child, so a
    // later install can create a new one.
    static QPointer<CTabKeyRouter> router;
    return router;
}

}  // namespace

void InstallTabKeyRouter(std::function<CZePage*()> currentPage) {
    if (!qApp) return;
    // A second install only swaps the callback, so one key press is never routed twice.
    if (Router()) {
        Router()->m_provider = std::move(currentPage);
        return;
    }
    auto* router = new CTabKeyRouter(std::move(currentPage));
    router->setParent(qApp);
    qApp->installEventFilter(router);
    Router() = router;
}

void RemoveTabKeyRouter() {
    if (Router()) {
        qApp->removeEventFilter(Router());
        delete Router().data();
    }
}
