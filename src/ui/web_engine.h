// The web engine behind CWebBrowser2. Qt WebEngine is large: linked into the program it
// costs every start-up the engine's libraries and an OpenGL context, although only the
// RC page, the SS lecture and the dictionary show web pages. So the engine lives in a
// module of its own (libzelstudy_web.so in <prefix>/lib/zelstudy, or beside the program in a build), loaded the first time a page
// is shown; nothing else of the program links it.
#pragma once
#include <QUrl>

#include <functional>

class QWidget;

// What a web view reports to its owner.
struct CZeWebViewEvents {
    // A page finished loading (ok or not); url is where the view is now.
    std::function<void(const QUrl& url)> onLoadFinished;
    // A permission the page asked for (microphone, camera, location, notifications,
    // files) was denied.
    std::function<void()> onPermissionDenied;
    // The page asked for a new window with this http or https address.
    std::function<void(const QUrl& url)> onNewWindow;
};

// The module's one object.
class IZeWebEngine {
  public:
    // A web view as a child of parent. Every permission request is denied, downloads
    // are refused, and a new window is offered to events.onNewWindow (http and https
    // addresses only) and opened nowhere else.
    virtual QWidget* CreateView(QWidget* parent, CZeWebViewEvents events) = 0;
    virtual void Load(QWidget* view, const QUrl& url) = 0;

  protected:
    ~IZeWebEngine() = default;
};

// The engine, loaded on the first call (later calls return the same one); nullptr when
// the module cannot be loaded.
IZeWebEngine* WebEngine();
// Whether the module has been loaded in this process.
bool IsWebEngineLoaded();

// The module's entry point (in the module): its engine object.
extern "C" IZeWebEngine* ZelWebEngineEntry();
