// CWebBrowser2: the embedded web view. The engine is heavy, so the view is created on the
// first navigation to a real page; "about:blank" before that creates nothing. Addresses
// are CP949 text; a query may carry %-escaped CP949 bytes, which are kept as they are.
#pragma once
#include <QPointer>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

#include <functional>
#include <string>


// The address as a QUrl: "http://" is added when no scheme is given, and %-escapes stay
// byte for byte.
QUrl ToBrowserUrl(const std::string& addressCp949);

class CWebBrowser2 : public QWidget {
    Q_OBJECT
public:
    explicit CWebBrowser2(QWidget* parent = nullptr);
    ~CWebBrowser2() override;

    // Places the browser as a child of parent at rect; a CZeDialog parent knows it by id.
    bool CreateBrowser(const QRect& rect, QWidget* parent, int id);

    // Navigates to the address; flags are accepted and not needed here.
    void Navigate(const std::string& addressCp949, int flags = 0);
    // The address navigated to last (the current page once it has loaded).
    std::string GetLocationURL() const;
    // Whether the page may resize its window (kept for the page's own scripts).
    void SetResizable(bool flag) { m_bResizable = flag; }
    bool GetResizable() const { return m_bResizable; }

    // Called when a page has finished loading (the download-complete event).
    std::function<void()> m_onDownloadComplete;

    // The view, or nullptr while none was needed.
    QWebEngineView* View() const { return m_pView.data(); }
    int NavigateCount() const { return m_nNavigations; }

signals:
    void DownloadComplete();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWebEngineView* EnsureView();

    QPointer<QWebEngineView> m_pView;
    QUrl m_location;
    bool m_bResizable = true;
    int m_nNavigations = 0;
};
