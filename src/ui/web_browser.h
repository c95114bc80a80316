// CWebBrowser2: the embedded web view. The engine is heavy, so the view is created on the
// first navigation to a real page (the engine's module is loaded then, see web_engine.h),
// and released again when the page is unloaded ("about:blank"): a page the learner left
// keeps no memory. Addresses are CP949 text; a query may carry %-escaped CP949 bytes,
// which are kept as they are.
//
// The view shows pages of the study site and the dictionary, nothing of the learner's:
// every permission a page asks for (microphone, camera, location, notifications, files)
// is denied, downloads are refused, and a page's new window (a link with a target, a
// script's window.open) opens in the desktop's browser when it is an http or https
// address and nowhere otherwise.
#pragma once
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>

// The address as a QUrl: "http://" is added when no scheme is given, and %-escapes stay
// byte for byte.
QUrl ToBrowserUrl(const std::string& addressCp949);

// How a new-window address reaches the desktop's browser (tests replace it); returns
// the previous opener. The default is OpenInBrowser.
using ExternalOpener = std::function<void(const QUrl&)>;
ExternalOpener SetExternalOpener(ExternalOpener opener);

class CWebBrowser2 : public QWidget {
    Q_OBJECT
  public:
    explicit CWebBrowser2(QWidget* parent = nullptr);
    ~CWebBrowser2() override;

    // Places the browser as a child of parent at rect; a CZeDialog parent knows it by id.
    bool CreateBrowser(const QRect& rect, QWidget* parent, int id);

    // Navigates to the address; flags are accepted and not needed here. "about:blank"
    // unloads the page: the view and its page are released (their memory, and the
    // renderer process when no other page uses it); the next address makes a new view.
    void Navigate(const std::string& addressCp949, int flags = 0);
    // Releases the view and its page now; the browser stays, empty, until the next page.
    void Release();
    // The address navigated to last (the current page once it has loaded).
    std::string GetLocationURL() const;
    // Whether the page may resize its window (kept for the page's own scripts).
    void SetResizable(bool flag) { m_bResizable = flag; }
    bool GetResizable() const { return m_bResizable; }

    // Called when a page has finished loading (the download-complete event).
    std::function<void()> m_onDownloadComplete;

    // The view (a QWebEngineView), or nullptr while none was needed or when the engine
    // could not be loaded.
    QWidget* View() const { return m_pView.data(); }
    int NavigateCount() const { return m_nNavigations; }
    // Permission requests denied so far.
    int DeniedPermissionCount() const { return m_nDeniedPermissions; }

  signals:
    void DownloadComplete();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* EnsureView();

    QPointer<QWidget> m_pView;
    QUrl m_location;
    bool m_bResizable = true;
    int m_nNavigations = 0;
    int m_nDeniedPermissions = 0;
};
