/*
 * Makes a QTextEdit act as a plain edit box lying on a skinned page. Its own background is
 * transparent, and paintEvent lays down a bitmap or colour before Qt draws the text. Callers see
 * text and selections as CP949 bytes while Qt counts characters of a QString, so CCp949PosMap
 * converts at each crossing. Enter is taken out of the key stream and posted to the parent as two
 * messages.
 */
#include "ui/edit.h"

#include "text/strutil.h"
#include "ui/bitmap.h"
#include "ui/command_ids.h"
#include "ui/dialog.h"
#include "ui/font.h"
#include "ui/qt_text.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

CZeEdit::CZeEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    document()->setDocumentMargin(1);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    ApplyPalette();
}

bool CZeEdit::CreateEdit(unsigned style, const QRect& rect, QWidget* parent, int id) {
    // The stored style has these bits forced on, but the choices below read the caller's style.
    m_nStyle = style | WS_CHILD | ES_MULTILINE | ES_WANTRETURN;
    m_nId = id;
    setParent(parent);
    setGeometry(rect);
    setReadOnly((style & ES_READONLY) != 0);
    QTextOption option = document()->defaultTextOption();
    // Centring wins when both alignment bits are set.
    if (style & ES_CENTER) option.setAlignment(Qt::AlignHCenter);
    else if (style & ES_RIGHT) option.setAlignment(Qt::AlignRight);
    else option.setAlignment(Qt::AlignLeft);
    document()->setDefaultTextOption(option);
    // Without horizontal scrolling a multi-line edit breaks lines at words.
    setLineWrapMode((style & ES_AUTOHSCROLL) ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (style & WS_BORDER) setFrameShape(QFrame::Box);
    if (auto* dlg = dynamic_cast<CZeDialog*>(parent)) dlg->AddControl(this, id);
    m_bVisible = (style & WS_VISIBLE) ? 1 : 0;
    // setParent() hides a widget, so visibility is settled here, after the move to the new parent.
    setVisible(m_bVisible != 0);
    return true;
}

// Has to run after each change of m_crText, since Qt draws the text from the palette. An invalid
// colour falls back to black.
void CZeEdit::ApplyPalette() {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Text, m_crText.isValid() ? m_crText : QColor(Qt::black));
    setPalette(pal);
}

void CZeEdit::SetBkColor(QColor colour, bool redraw) {
    m_crBack = colour;
    if (redraw) viewport()->update();
}

void CZeEdit::SetBkBitmap(const QPixmap& bitmap, bool redraw) {
    m_bmpBack = bitmap;
    if (redraw) viewport()->update();
}

void CZeEdit::SetBkBitmap(const CKsBitmap& bitmap, bool redraw) {
    // A null bitmap becomes a null pixmap, which removes the background.
    SetBkBitmap(bitmap.IsNull() ? QPixmap() : QPixmap::fromImage(bitmap.Image()), redraw);
}

void CZeEdit::SetTextColor(QColor colour, bool redraw) {
    m_crText = colour;
    ApplyPalette();
    if (redraw) viewport()->update();
}

void CZeEdit::SetEditFont(CKsFont& font) { setFont(font.GetFont()); }

void CZeEdit::ShowEdit(int flag) {
    // Both sides are compared as true or false, so ShowEdit(5) on a shown edit does nothing. The
    // edit's own flag is used because isVisible() is also false while a parent is hidden.
    if ((flag != 0) == (m_bVisible != 0)) return;
    m_bVisible = flag ? 1 : 0;
    setVisible(m_bVisible != 0);
}

void CZeEdit::SetWindowText(const std::string& textCp949) {
    QString shown;
    CCp949PosMap::FromBytes(textCp949, &shown);
    setPlainText(shown);
}

std::string CZeEdit::GetWindowText() const {
    std::string out;
    CCp949PosMap::FromShown(toPlainText(), &out);
    return out;
}

// A Hangul syllable is one position in Qt but two bytes in CP949: with "가a" and only the a
// selected, Qt's 1 to 2 becomes 2 to 3.
void CZeEdit::GetSel(int& start, int& end) const {
    const QTextCursor c = textCursor();
    if (!c.hasSelection()) {
        start = end = -1;
        return;
    }
    const CCp949PosMap map = CCp949PosMap::FromShown(toPlainText());
    start = map.PosToByte(c.selectionStart());
    end = map.PosToByte(c.selectionEnd());
}

void CZeEdit::SetSel(int start, int end) {
    QTextCursor c = textCursor();
    // Either offset being negative drops the selection and leaves the caret where it is.
    if (start < 0 || end < 0) {
        c.clearSelection();
        setTextCursor(c);
        return;
    }
    const CCp949PosMap map = CCp949PosMap::FromShown(toPlainText());
    c.setPosition(map.ByteToPos(start));
    // The first setPosition places the anchor at start; KeepAnchor then moves only the caret, so
    // the range between becomes the selection.
    c.setPosition(map.ByteToPos(end, true), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

bool CZeEdit::HasSelection() const {
    int s = -1, e = -1;
    GetSel(s, e);
    return s >= 0 && e >= 0 && s != e;
}

std::string CZeEdit::GetSelectedText() const {
    int s = -1, e = -1;
    GetSel(s, e);
    if (s < 0 || e < 0 || s == e) return {};
    // GetSel's offsets count bytes of this same string, so the piece is cut from it and not from
    // the QString. Trimming comes last: a selection of spaces alone gives an empty result although
    // HasSelection() is true.
    const std::string text = GetWindowText();
    const size_t a = static_cast<size_t>(std::min(s, e));
    const size_t b = std::min(text.size(), static_cast<size_t>(std::max(s, e)));
    if (a >= b) return {};
    return TrimWs(std::string_view(text).substr(a, b - a));
}

void CZeEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter reaches the page, never the text: no line break is inserted.
        if (QWidget* p = parentWidget()) {
            // Both are posted, so the page handles them after this key event has returned, the key
            // message first. Without a parent, Enter is simply swallowed.
            PostZeMessage(p, WM_EDIT_ENTER_KEY, 1, reinterpret_cast<qintptr>(this));
            PostZeMessage(p, WM_EDIT_ENTER_CHAR, 1, 0);
        }
        // Keeps Enter from going on to the parent, where CZeDialog::keyPressEvent would also run
        // OnOK.
        event->accept();
        return;
    }
    try {
        QTextEdit::keyPressEvent(event);
    } catch (...) {
    }
}

void CZeEdit::insertFromMimeData(const QMimeData* source) {
    // Only plain text comes in, as typed text would.
    if (source && source->hasText()) insertPlainText(source->text());
}

void CZeEdit::paintEvent(QPaintEvent* event) {
    try {
        // This painter lives only inside the try block, so it has ended before QTextEdit opens its
        // own on the same viewport.
        QPainter p(viewport());
        if (!m_bmpBack.isNull()) {
            // The part of the bitmap that lies under the edit in the parent's coordinates.
            const QPoint origin = pos() + viewport()->pos();
            // With the viewport's origin at (40, 30) in the parent, the bitmap is drawn at (-40,
            // -30), and its pixel (40, 30) lands in the edit's top left corner. The bitmap must
            // therefore be laid out like the whole parent. It takes precedence over the colour.
            p.drawPixmap(-origin.x(), -origin.y(), m_bmpBack);
        } else if (m_crBack.isValid() && m_bFill) {
            p.fillRect(viewport()->rect(), m_crBack);
        }
    } catch (...) {
    }
    QTextEdit::paintEvent(event);
}
