// CDictDlg: the dictionary window, one for the whole run. It opens on the word asked for;
// its close box and Escape only hide it (and release its page).
#pragma once
#include "ui/web_browser.h"

#include <QDialog>

#include <string>

// "http://" + host + "/small_index.nhn", plus "?query=" and the word %-escaped as CP949
// bytes when the word (trimmed) is not empty.
std::string DictionaryAddress(const std::string& hostCp949, const std::string& wordCp949);

class CDictDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDictDlg(QWidget* parent = nullptr);

    // Creates the window hidden with parent as its owner.
    int CreateDict(QWidget* parent);
    // Sizes the window to 425 x 560 without moving it and shows or hides it.
    void ShowDict(int show);
    // Shows the window (when show is set) and opens the dictionary on the word.
    void LookUp(const std::string& wordCp949, int show);

    // The dictionary host (the DictionaryHost setting; the owner sets it).
    void SetHost(const std::string& hostCp949) { m_strHost = hostCp949; }
    std::string Host() const;

    CWebBrowser2 m_browser;
    std::string m_strUrl;

public slots:
    // Escape and the close box: hide only.
    void reject() override;

protected:
    // Escape for any widget of the window, the page's view included.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::string m_strHost;
};
