#include "modules/ls/ls_topic_view.h"

#include "data/ls_records.h"
#include "layout/word_layout.h"
#include "text/cp949.h"
#include "ui/font.h"
#include "ui/qt_text.h"

#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextCursor>

CLSTopicViewDlg::CLSTopicViewDlg(const CLsTopic* topic, QWidget* owner)
    : CModelessDlg(IDD, owner), m_pTopic(topic) {
    m_fill.setSingleShot(true);
    connect(&m_fill, &QTimer::timeout, this, [this] { FillText(); });
}

std::string CLSTopicViewDlg::PassageText(const CLsTopic* topic) {
    std::string text;
    if (!topic) return text;
    for (const CLsSentence* s : topic->m_sentences)
        if (s) text += StripBlankMarks(s->m_strText);
    return text;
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
    // The owner's right edge less the width, at the owner's top (screen coordinates).
    QWidget* owner = parentWidget();
    const QPoint at = owner ? owner->mapToGlobal(QPoint(owner->width() - kWidth, 0)) : QPoint(0, 0);
    setGeometry(at.x(), at.y(), kWidth, kHeight);
    PlaceTextBox();
    m_fill.start(kFillDelayMs);
    return true;
}

void CLSTopicViewDlg::PlaceTextBox() {
    if (!m_pText) return;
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
