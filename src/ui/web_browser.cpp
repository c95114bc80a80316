#include "ui/web_browser.h"

#include "net/study_api.h"
#include "ui/dialog.h"
#include "ui/qt_text.h"

#include <QResizeEvent>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineView>

namespace {
ExternalOpener& Opener() {
    static ExternalOpener opener = [](const QUrl& url) { OpenInBrowser(url.toEncoded().toStdString()); };
    return opener;
}

// Downloads are refused once per profile (the views share the default one).
void RefuseDownloads(QWebEngineProfile* profile) {
    if (!profile || profile->property("zelDownloadsRefused").toBool()) return;
    profile->setProperty("zelDownloadsRefused", true);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest* download) {
                         if (download) download->cancel();
                     });
}
} // namespace

ExternalOpener SetExternalOpener(ExternalOpener opener) {
    ExternalOpener previous = Opener();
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

QWebEngineView* CWebBrowser2::EnsureView() {
    if (m_pView) return m_pView;
    auto* view = new QWebEngineView(this);
    view->setGeometry(rect());
    connect(view, &QWebEngineView::loadFinished, this, [this](bool) {
        try {
            if (m_pView) m_location = m_pView->url();
            emit DownloadComplete();
            if (m_onDownloadComplete) m_onDownloadComplete();
        } catch (...) {
        }
    });
    QWebEnginePage* page = view->page();
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            [this, page](const QUrl& origin, QWebEnginePage::Feature feature) {
                ++m_nDeniedPermissions;
                page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(page, &QWebEnginePage::fileSystemAccessRequested, this,
            [this](QWebEngineFileSystemAccessRequest request) {
                ++m_nDeniedPermissions;
                request.reject();
            });
    connect(page, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    // Not taking the request (no openIn) creates no window inside the program.
    connect(page, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest& request) {
        const QUrl url = request.requestedUrl();
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
            Opener())
            Opener()(url);
    });
    RefuseDownloads(page->profile());
    view->show();
    m_pView = view;
    return view;
}

void CWebBrowser2::Navigate(const std::string& addressCp949, int) {
    const QUrl url = ToBrowserUrl(addressCp949);
    ++m_nNavigations;
    m_location = url;
    // Unloading a page that was never loaded needs no engine.
    if (!m_pView && url == QUrl(QStringLiteral("about:blank"))) return;
    EnsureView()->load(url);
}

std::string CWebBrowser2::GetLocationURL() const {
    return m_location.toEncoded().toStdString();
}

void CWebBrowser2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_pView) m_pView->setGeometry(rect());
}
