/*
 * Shows web pages in a child view that exists only while a page needs it. Navigate turns the
 * address into a URL, has EnsureView make the view if there is none, and loads the URL; the blank
 * address goes to Release instead. The view reports back through callbacks that update the
 * location, count denied permissions and pass new windows to one opener shared by all browsers.
 */
#include "ui/web_browser.h"

#include "net/study_api.h"
#include "ui/dialog.h"
#include "ui/qt_text.h"
#include "ui/web_engine.h"

#include <QResizeEvent>

namespace {
ExternalOpener& Opener() {
    static ExternalOpener opener = [](const QUrl& url) { OpenInBrowser(url.toEncoded().toStdString()); };
    return opener;
}
} // namespace

ExternalOpener SetExternalOpener(ExternalOpener opener) {
    ExternalOpener previous = Opener();
    // An empty function puts the default opener back.
    Opener() =
        opener ? std::move(opener) : [](const QUrl& url) { OpenInBrowser(url.toEncoded().toStdString()); };
    return previous;
}

QUrl ToBrowserUrl(const std::string& addressCp949) {
    std::string address = addressCp949;
    if (address.find("://") == std::string::npos && address.rfind("about:", 0) != 0)
        address = "http://" + address;
    // Bytes above 0x7F that are not escaped yet are escaped as they are (CP949 bytes).
    QByteArray encoded;
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : address) {
        // Escapes control bytes, the space and bytes from 0x80 up: a space becomes %20 and 0xB0
        // becomes %B0. A '%' passes unchanged, so existing escapes are not escaped twice.
        if (c >= 0x80 || c <= 0x20) {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        } else {
            encoded += static_cast<char>(c);
        }
    }
    return QUrl::fromEncoded(encoded, QUrl::TolerantMode);
}

CWebBrowser2::CWebBrowser2(QWidget* parent) : QWidget(parent) {}

CWebBrowser2::~CWebBrowser2() = default;

bool CWebBrowser2::CreateBrowser(const QRect& rect, QWidget* parent, int id) {
    setParent(parent);
    setGeometry(rect);
    if (auto* dlg = dynamic_cast<CZeDialog*>(parent)) dlg->AddControl(this, id);
    show();
    return true;
}

QWidget* CWebBrowser2::EnsureView() {
    if (m_pView) return m_pView;
    IZeWebEngine* engine = WebEngine();
    if (!engine) return nullptr;
    CZeWebViewEvents events;
    events.onLoadFinished = [this](const QUrl& url) {
        // After a redirect this is the address reached, not the one Navigate stored.
        m_location = url;
        emit DownloadComplete();
        if (m_onDownloadComplete) m_onDownloadComplete();
    };
    events.onPermissionDenied = [this]() { ++m_nDeniedPermissions; };
    events.onNewWindow = [](const QUrl& url) {
        if (Opener()) Opener()(url);
    };
    QWidget* view = engine->CreateView(this, std::move(events));
    if (!view) return nullptr;
    view->setGeometry(rect());
    view->show();
    m_pView = view;
    return view;
}

void CWebBrowser2::Navigate(const std::string& addressCp949, int) {
    const QUrl url = ToBrowserUrl(addressCp949);
    ++m_nNavigations;
    // Stored before a view is asked for, so GetLocationURL gives the requested address even when
    // the engine cannot be loaded.
    m_location = url;
    if (url == QUrl(QStringLiteral("about:blank"))) {
        Release();
        return;
    }
    if (QWidget* view = EnsureView()) WebEngine()->Load(view, url);
}

void CWebBrowser2::Release() {
    if (!m_pView) return;
    QWidget* view = m_pView;
    // Cleared before the deferred deletion, so that a Navigate arriving in between makes a new
    // view instead of loading into the old one.
    m_pView = nullptr;
    view->hide();
    // What it was still loading is of no interest any more.
    view->blockSignals(true);
    // Later: this may run inside one of the view's own signals.
    view->deleteLater();
}

std::string CWebBrowser2::GetLocationURL() const {
    return m_location.toEncoded().toStdString();
}

void CWebBrowser2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_pView) m_pView->setGeometry(rect());
}
