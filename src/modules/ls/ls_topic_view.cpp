/*
 * Shows a topic's passage in a read-only text box in a window of its own. OnInitDialog copies the
 * text out of the topic, builds the box, places the window and starts a timer; FillText puts the
 * text in when it fires. The topic is read only during that set-up, so the later fill works from
 * m_strText alone.
 */
#include "modules/ls/ls_topic_view.h"

#include "data/ls_records.h"
#include "layout/word_layout.h"
#include "modules/ls/ls_rules.h"
#include "text/cp949.h"
#include "ui/font.h"
#include "ui/qt_text.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QResizeEvent>
#include <QTextCursor>

// The timer is a member and the connection is bound to this window, so closing it before the delay
// ends also cancels the fill.
CLSTopicViewDlg::CLSTopicViewDlg(const CLsTopic* topic, QWidget* owner, const QRect& lowerRows)
    : CModelessDlg(IDD, owner), m_pTopic(topic), m_lowerRows(lowerRows) {
    m_fill.setSingleShot(true);
    connect(&m_fill, &QTimer::timeout, this, [this] { FillText(); });
}

// A null topic gives an empty text and null sentences are skipped. Marks are stripped before
// joining: "a <B>cat</B> sat" goes in as "a cat sat".
std::string CLSTopicViewDlg::PassageText(const CLsTopic* topic) {
    std::vector<std::string> sentences;
    if (!topic) return {};
    for (const CLsSentence* s : topic->m_sentences)
        if (s) sentences.push_back(StripBlankMarks(s->m_strText));
    return LsJoinSentences(sentences);
}

bool CLSTopicViewDlg::OnInitDialog() {
    setWindowTitle(QString::fromUtf8("지문보기"));
    m_strText = PassageText(m_pTopic);
    m_pText = new QPlainTextEdit(this);
    m_pText->setObjectName(QStringLiteral("text%1").arg(IDC_TEXT));
    m_pText->setReadOnly(true);
    m_pText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    CZeFont font(Utf8ToCp949("바탕"), -PointsToPixels(12));
    m_pText->setFont(font.GetFont());
    PlaceWindow();
    PlaceTextBox();
    m_fill.start(kFillDelayMs);
    return true;
}

void CLSTopicViewDlg::PlaceWindow() {
    // Beside the main window when the screen has room, else over the owner's lower rows:
    // never over the question the learner answers or its mark.
    QWidget* owner = parentWidget();
    if (!owner) {
        setGeometry(0, 0, kWidth, kHeight);
        return;
    }
    // CZeRect takes right and bottom as one past the last pixel, while QRect::right() is the last
    // pixel itself: left 0 and width 500 give 500 here, not 499.
    auto toRect = [](const QRect& r) { return CZeRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; };
    const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect lower = m_lowerRows.isEmpty() ? QRect(0, owner->height() / 2, owner->width(), owner->height() / 2)
                                              : m_lowerRows;
    // The screen area and the window frame are in global coordinates, so the owner's rows must be
    // converted before they are compared.
    const QRect lowerOnScreen(owner->mapToGlobal(lower.topLeft()), lower.size());
    QWidget* main = owner->window();
    const CZeRect at = LsPassageWindowPlace(toRect(available), toRect(main->frameGeometry()), toRect(lowerOnScreen),
                                            kWidth, kHeight);
    setGeometry(at.left, at.top, at.Width(), at.Height());
}

void CLSTopicViewDlg::PlaceTextBox() {
    // A resize can arrive before OnInitDialog has made the box.
    if (!m_pText) return;
    // At 500 by 400 the box is 480 by 380. Clearing the selection and showing the cursor keeps the
    // view at the reading position after a resize.
    m_pText->setGeometry(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin));
    QTextCursor cursor = m_pText->textCursor();
    cursor.clearSelection();
    m_pText->setTextCursor(cursor);
    m_pText->ensureCursorVisible();
}

void CLSTopicViewDlg::resizeEvent(QResizeEvent* event) {
    CModelessDlg::resizeEvent(event);
    PlaceTextBox();
}

void CLSTopicViewDlg::FillText() {
    if (!m_pText) return;
    // Plain text: the passage is never read as markup.
    QString shown;
    CCp949PosMap::FromBytes(m_strText, &shown);
    m_pText->setPlainText(shown);
    PlaceTextBox();
}
