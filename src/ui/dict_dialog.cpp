#include "ui/dict_dialog.h"

#include "text/strutil.h"
#include "ui/qt_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QResizeEvent>


namespace {
constexpr int kDictWidth = 425;
constexpr int kDictHeight = 560;
constexpr int kBrowserId = 1019;

std::string PercentEncode(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
}  // namespace

std::string DictionaryAddress(const std::string& hostCp949, const std::string& wordCp949) {
    std::string url = "http://" + hostCp949 + "/small_index.nhn";
    const std::string word = TrimWs(wordCp949);
    if (!word.empty()) url += "?query=" + PercentEncode(word);
    return url;
}

CDictDlg::CDictDlg(QWidget* parent) : QDialog(parent), m_browser(this) {
    setWindowTitle(FromCp949(Cp949("사전")));
    setModal(false);
    setSizeGripEnabled(true);
    m_browser.setGeometry(rect());
}

std::string CDictDlg::Host() const { return m_strHost; }

int CDictDlg::CreateDict(QWidget* parent) {
    if (parent) setParent(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    m_browser.setProperty("zelControlId", kBrowserId);
    hide();
    return 1;
}

void CDictDlg::ShowDict(int show) {
    resize(kDictWidth, kDictHeight);
    m_browser.SetResizable(false);
    if (show) {
        // The page's view hands every key press to the web engine, and the engine gives
        // an unhandled Escape back only now and then (under X, only its release): Escape
        // is caught on its way to any widget of this window while the window is up.
        qApp->installEventFilter(this);
        this->show();
        raise();
        activateWindow();
    } else {
        qApp->removeEventFilter(this);
        hide();
        // A closed dictionary keeps no page (nor its renderer process); the next look-up
        // loads it again.
        m_browser.Release();
    }
}

void CDictDlg::LookUp(const std::string& wordCp949, int show) {
    ShowDict(show);
    m_strUrl = DictionaryAddress(Host(), wordCp949);
    m_browser.Navigate(m_strUrl);
}

void CDictDlg::reject() { ShowDict(0); }

bool CDictDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this && isVisible()) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CDictDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    ShowDict(0);
}

void CDictDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    m_browser.setGeometry(rect());
}
