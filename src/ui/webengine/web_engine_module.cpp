// The web engine module: QWebEngineView with the program's rules (see ui/web_engine.h).
#include "ui/web_engine.h"

#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineView>

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

// Downloads are refused once per profile (the views share the default one).
void RefuseDownloads(QWebEngineProfile* profile) {
    if (!profile || profile->property("zelDownloadsRefused").toBool()) return;
    profile->setProperty("zelDownloadsRefused", true);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest* download) {
                         if (download) download->cancel();
                     });
}

class CWebEngine final : public IZeWebEngine {
  public:
    QWidget* CreateView(QWidget* parent, CZeWebViewEvents events) override {
        auto* view = new QWebEngineView(parent);
        QWebEnginePage* page = view->page();
        // Nothing thrown by the owner's handlers leaves Qt's signal delivery.
        auto guarded = [](auto&& f) {
            try {
                f();
            } catch (...) {
            }
        };
        QObject::connect(view, &QWebEngineView::loadFinished, view, [view, events, guarded](bool) {
            if (events.onLoadFinished) guarded([&] { events.onLoadFinished(view->url()); });
        });
        QObject::connect(page, &QWebEnginePage::featurePermissionRequested, view,
                         [page, events, guarded](const QUrl& origin, QWebEnginePage::Feature feature) {
                             page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                             if (events.onPermissionDenied) guarded([&] { events.onPermissionDenied(); });
                         });
        QObject::connect(page, &QWebEnginePage::fileSystemAccessRequested, view,
                         [events, guarded](QWebEngineFileSystemAccessRequest request) {
                             request.reject();
                             if (events.onPermissionDenied) guarded([&] { events.onPermissionDenied(); });
                         });
        QObject::connect(page, &QWebEnginePage::registerProtocolHandlerRequested, view,
                         [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
        // Not taking the request (no openIn) creates no window inside the program.
        QObject::connect(page, &QWebEnginePage::newWindowRequested, view,
                         [events, guarded](QWebEngineNewWindowRequest& request) {
                             const QUrl url = request.requestedUrl();
                             const QString scheme = url.scheme().toLower();
                             if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                                 events.onNewWindow)
                                 guarded([&] { events.onNewWindow(url); });
                         });
        RefuseDownloads(page->profile());
        return view;
    }

    void Load(QWidget* view, const QUrl& url) override {
        if (auto* web = qobject_cast<QWebEngineView*>(view)) web->load(url);
    }
};

}  // namespace

extern "C" Q_DECL_EXPORT IZeWebEngine* ZelWebEngineEntry() {
    // A web view draws through a Qt Quick scene. With Qt Quick's OpenGL renderer the view
    // renders to a texture, and Qt then re-creates the main window (a new native window)
    // with an OpenGL surface when the first view is added: the desktop sees the window
    // close and another open. The software renderer keeps the view a plain raster widget,
    // so the main window keeps its one native window. Set before the first Qt Quick window
    // exists (no view was made before this module was loaded).
    static const bool software = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    (void)software;
    static CWebEngine engine;
    return &engine;
}
