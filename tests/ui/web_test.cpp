// Web views: the dictionary address, the lazily created browser, and the one dictionary
// window (one test starts the web engine; the rest do without it).
#include "ui/dict_dialog.h"
#include "ui/web_browser.h"

#include "text/cp949.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

std::string K(const char* utf8) { return Utf8ToCp949(utf8); }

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
    for (const auto& c : cases) EXPECT_EQ(DictionaryAddress("dict.example:8080", c.word), c.expected) << c.word;
}

TEST(WebBrowser, AddressesKeepTheirBytes) {
    EXPECT_EQ(ToBrowserUrl("host:81/a.asp?x=%BB%E7").toEncoded(), QByteArray("http://host:81/a.asp?x=%BB%E7"));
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
    EXPECT_EQ(dict.m_browser.View(), nullptr);  // no engine until the first look-up
    EXPECT_EQ(dict.windowTitle(), QString::fromUtf8("사전"));

    int loads = 0;
    dict.m_browser.m_onDownloadComplete = [&] { ++loads; };
    dict.LookUp(K("사과"), 1);
    EXPECT_TRUE(dict.isVisible());
    EXPECT_EQ(dict.size(), QSize(425, 560));
    EXPECT_FALSE(dict.m_browser.GetResizable());
    EXPECT_EQ(dict.m_strUrl, "http://127.0.0.1:9/small_index.nhn?query=%BB%E7%B0%FA");
    QWebEngineView* view = dict.m_browser.View();
    ASSERT_NE(view, nullptr);
    QElapsedTimer t;
    t.start();
    while (loads < 1 && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(loads, 1);

    // A second look-up navigates again in the same window and view.
    dict.LookUp("apple", 1);
    EXPECT_EQ(dict.m_browser.NavigateCount(), 2);
    EXPECT_EQ(dict.m_browser.View(), view);
    EXPECT_EQ(dict.m_strUrl, "http://127.0.0.1:9/small_index.nhn?query=apple");
    EXPECT_EQ(owner.findChildren<CDictDlg*>().size() + (dict.parent() == &owner ? 0 : 1), 1);

    // Escape and the close box only hide it; the next look-up shows the same window.
    dict.reject();
    EXPECT_FALSE(dict.isVisible());
    dict.LookUp("", 1);
    EXPECT_TRUE(dict.isVisible());
    dict.close();
    EXPECT_FALSE(dict.isVisible());
    EXPECT_EQ(dict.m_browser.View(), view);

    // Resizing the frame keeps the browser over the whole client area.
    dict.LookUp("", 1);
    dict.resize(600, 700);
    QApplication::processEvents();
    EXPECT_EQ(dict.m_browser.geometry(), dict.rect());
    EXPECT_EQ(view->geometry(), dict.m_browser.rect());
    dict.hide();
}

}  // namespace
