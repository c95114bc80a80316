// Web views: the dictionary address, the lazily created browser, and the one dictionary
// window (one test starts the web engine; the rest do without it).
#include "ui/dict_dialog.h"
#include "ui/web_browser.h"
#include "ui/web_engine.h"

#include "text/cp949.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

std::string K(const char* utf8) {
    return Utf8ToCp949(utf8);
}

// Runs the events, deferred deletions included, until done() or 10 s have passed.
bool PumpUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

TEST(WebDictionary, AddressCarriesTheWordAsCp949Escapes) {
    const struct {
        std::string word;
        const char* expected;
    } cases[] = {
        {"", "http://dict.example:8080/small_index.nhn"},
        {"  \t", "http://dict.example:8080/small_index.nhn"},
        {"apple", "http://dict.example:8080/small_index.nhn?query=apple"},
        {" apple ", "http://dict.example:8080/small_index.nhn?query=apple"},
        {K("사과"), "http://dict.example:8080/small_index.nhn?query=%BB%E7%B0%FA"},
        {"a b&c=d#e", "http://dict.example:8080/small_index.nhn?query=a%20b%26c%3Dd%23e"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DictionaryAddress("dict.example:8080", c.word), c.expected) << c.word;
}

TEST(WebBrowser, AddressesKeepTheirBytes) {
    EXPECT_EQ(ToBrowserUrl("host:81/a.asp?x=%BB%E7").toEncoded(),
              QByteArray("http://host:81/a.asp?x=%BB%E7"));
    EXPECT_EQ(ToBrowserUrl("http://h/p?id=" + K("가")).toEncoded(), QByteArray("http://h/p?id=%B0%A1"));
    EXPECT_EQ(ToBrowserUrl("about:blank").toString(), QStringLiteral("about:blank"));
}

TEST(WebBrowser, UnloadingBeforeAnyPageStartsNoEngine) {
    QWidget page;
    CWebBrowser2 browser;
    ASSERT_TRUE(browser.CreateBrowser(QRect(12, 10, 841, 710), &page, 1019));
    EXPECT_EQ(browser.geometry(), QRect(12, 10, 841, 710));
    browser.Navigate("about:blank");
    EXPECT_EQ(browser.View(), nullptr);
    EXPECT_EQ(browser.GetLocationURL(), "about:blank");
    EXPECT_EQ(browser.NavigateCount(), 1);
}

TEST(WebDictionary, OneWindowThatHidesOnCloseAndFollowsItsSize) {
    QWidget owner;
    CDictDlg dict;
    // A closed local port: the page fails fast and the browser shows its own error page.
    dict.SetHost("127.0.0.1:9");
    ASSERT_EQ(dict.CreateDict(&owner), 1);
    EXPECT_FALSE(dict.isVisible());
    EXPECT_EQ(dict.m_browser.View(), nullptr); // no engine until the first look-up
    EXPECT_EQ(dict.windowTitle(), QString::fromUtf8("사전"));

    int loads = 0;
    dict.m_browser.m_onDownloadComplete = [&] { ++loads; };
    dict.LookUp(K("사과"), 1);
    EXPECT_TRUE(dict.isVisible());
    EXPECT_EQ(dict.size(), QSize(425, 560));
    EXPECT_FALSE(dict.m_browser.GetResizable());
    EXPECT_EQ(dict.m_strUrl, "http://127.0.0.1:9/small_index.nhn?query=%BB%E7%B0%FA");
    // The engine's module was loaded for it; the view is Qt WebEngine's own.
    EXPECT_TRUE(IsWebEngineLoaded());
    auto* view = qobject_cast<QWebEngineView*>(dict.m_browser.View());
    ASSERT_NE(view, nullptr);
    QElapsedTimer t;
    t.start();
    while (loads < 1 && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(loads, 1);

    // A second look-up navigates again in the same window and view.
    dict.LookUp("apple", 1);
    EXPECT_EQ(dict.m_browser.NavigateCount(), 2);
    EXPECT_EQ(dict.m_browser.View(), view);
    EXPECT_EQ(dict.m_strUrl, "http://127.0.0.1:9/small_index.nhn?query=apple");
    EXPECT_EQ(owner.findChildren<CDictDlg*>().size() + (dict.parent() == &owner ? 0 : 1), 1);

    // Escape and the close box only hide it and release its page (the view goes); the
    // next look-up shows the same window with a view made anew.
    QPointer<QWidget> released = view;
    dict.reject();
    EXPECT_FALSE(dict.isVisible());
    EXPECT_EQ(dict.m_browser.View(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return released.isNull(); }));
    dict.LookUp("", 1);
    EXPECT_TRUE(dict.isVisible());
    ASSERT_NE(dict.m_browser.View(), nullptr);
    released = dict.m_browser.View();
    dict.close();
    EXPECT_FALSE(dict.isVisible());
    EXPECT_EQ(dict.m_browser.View(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return released.isNull(); }));

    // Resizing the frame keeps the browser over the whole client area.
    dict.LookUp("", 1);
    dict.resize(600, 700);
    QApplication::processEvents();
    EXPECT_EQ(dict.m_browser.geometry(), dict.rect());
    ASSERT_NE(dict.m_browser.View(), nullptr);
    EXPECT_EQ(dict.m_browser.View()->geometry(), dict.m_browser.rect());
    dict.hide();
}

// A page that asks for notifications and the microphone, opens windows by script and
// starts a download: the browser denies, opens only the http window outside, refuses.
TEST(WebBrowser, PagesGetNoPermissionsNoDownloadsAndNoWindowsInside) {
    httplib::Server server;
    server.Get("/page", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(R"(<html><head><title>start</title></head><body><script>
            var results = [];
            function done(what) { results.push(what); document.title = results.sort().join(','); }
            Notification.requestPermission().then(function (p) { done('notify:' + p); });
            navigator.geolocation.getCurrentPosition(function () { done('geo:granted'); },
                                                     function (e) { done('geo:' + e.code); });
            window.open('/popup', '_blank');
            window.open('file:///etc/hostname', '_blank');
            </script></body></html>)",
                      "text/html");
    });
    server.Get("/popup",
               [](const httplib::Request&, httplib::Response& r) { r.set_content("popup", "text/plain"); });
    server.Get("/file", [](const httplib::Request&, httplib::Response& r) {
        r.set_header("Content-Disposition", "attachment; filename=\"x.bin\"");
        r.set_content(std::string(1000, 'x'), "application/octet-stream");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { server.listen_after_bind(); });

    std::vector<QUrl> opened;
    ExternalOpener previous = SetExternalOpener([&](const QUrl& url) { opened.push_back(url); });
    QWidget page;
    page.resize(400, 300);
    CWebBrowser2 browser;
    ASSERT_TRUE(browser.CreateBrowser(QRect(0, 0, 400, 300), &page, 1019));
    page.show();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    browser.Navigate(base + "/page");
    auto* view = qobject_cast<QWebEngineView*>(browser.View());
    ASSERT_NE(view, nullptr);
    auto pump = [](const std::function<bool()>& ready, int limitMs) {
        QElapsedTimer t;
        t.start();
        while (!ready() && t.elapsed() < limitMs)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return ready();
    };
    // Both answers arrive only because the requests were answered (denied).
    ASSERT_TRUE(
        pump([&] { return view->title().contains("notify:") && view->title().contains("geo:"); }, 60000))
        << view->title().toStdString();
    EXPECT_EQ(view->title(), QStringLiteral("geo:1,notify:denied")); // 1: PERMISSION_DENIED
    EXPECT_GE(browser.DeniedPermissionCount(), 2);
    ASSERT_TRUE(pump([&] { return !opened.empty(); }, 10000));
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QString::fromStdString(base + "/popup"))});
    EXPECT_TRUE(page.findChildren<QWebEngineView*>().size() == 1); // no window of its own

    // A download is cancelled before anything is written.
    std::vector<QWebEngineDownloadRequest*> downloads;
    QObject::connect(view->page()->profile(), &QWebEngineProfile::downloadRequested,
                     [&](QWebEngineDownloadRequest* d) { downloads.push_back(d); });
    browser.Navigate(base + "/file");
    ASSERT_TRUE(pump([&] { return !downloads.empty(); }, 30000));
    EXPECT_TRUE(
        pump([&] { return downloads[0]->state() == QWebEngineDownloadRequest::DownloadCancelled; }, 5000))
        << downloads[0]->state();
    EXPECT_EQ(downloads[0]->receivedBytes(), 0);

    browser.Navigate("about:blank");
    SetExternalOpener(previous);
    server.stop();
    thread.join();
}

} // namespace
