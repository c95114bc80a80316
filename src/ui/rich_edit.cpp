/*
 * Shows CP949 text in a QTextEdit while callers address it by byte offset. Offsets pass through a
 * position map to character positions, which text cursors then use to select or colour. The map is
 * cached and rebuilt on the next use after the document reports a change. Replacing the text
 * resets its format and starts a short timer, whose event puts caret and view at the start.
 */
#include "ui/rich_edit.h"

#include "ui/command_ids.h"
#include "ui/dialog.h"
#include "ui/font.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimerEvent>

#include <cstdlib>

namespace {
constexpr unsigned kScrollTimer = 1;

bool IsWs(QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == 0x2029 || u == 0x2028;
}
}  // namespace

CZeRichEdit::CZeRichEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    m_defaultFormat.setForeground(QColor(0, 0, 0));
    // Qt emits contentsChanged for formatting as well as for edits, so colouring a range also
    // makes the cached map stale.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { m_bMapValid = false; });
    SetBkColor(m_crBack);
}

bool CZeRichEdit::CreateRich(unsigned style, const QRect& rect, QWidget* parent, int id) {
    m_nId = id;
    setParent(parent);
    setGeometry(rect);
    setReadOnly((style & ES_READONLY) != 0);
    setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setLineWrapMode((style & ES_AUTOHSCROLL) && !(style & ES_MULTILINE) ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    if (style & WS_BORDER) setFrameShape(QFrame::Box);
    if (auto* dlg = dynamic_cast<CZeDialog*>(parent)) dlg->AddControl(this, id);
    SetBkColor(m_crBack);
    // setParent() hides the widget, so visibility has to be set after it.
    setVisible((style & WS_VISIBLE) != 0);
    return true;
}

void CZeRichEdit::SetBkColor(QColor colour) {
    m_crBack = colour;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, colour);
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
    viewport()->setAutoFillBackground(true);
}

void CZeRichEdit::SetDefaultFont(const CKsFont& font, QColor colour) {
    const ZeLogFont& lf = font.LogFont();
    // A twip is 1/20 point: at 96 dpi a height of -13 gives 13 * 1440 / 96 = 195 twips, or 9.75
    // points. A height of 0 leaves the size unset.
    const int twips = std::abs(lf.lfHeight) * 1440 / kScreenDpi;
    QTextCharFormat f;
    f.setFontFamilies({FontFamilyForFace(lf.lfFaceName)});
    if (twips > 0) f.setFontPointSize(twips / 20.0);
    f.setFontWeight(lf.lfWeight > 700 ? QFont::Bold : QFont::Normal);
    f.setFontItalic(lf.lfItalic);
    f.setForeground(colour.isValid() ? colour : QColor(0, 0, 0));
    m_defaultFormat = f;
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    // Replaces the character formats instead of merging, so colours given to ranges earlier are
    // lost.
    c.setCharFormat(m_defaultFormat);
    setCurrentCharFormat(m_defaultFormat);
}

// Text already present keeps its colour, except a current selection, to which Qt applies the
// format at once.
void CZeRichEdit::SetDefaultColor(QColor colour) {
    m_defaultFormat.setForeground(colour.isValid() ? colour : QColor(0, 0, 0));
    setCurrentCharFormat(m_defaultFormat);
}

void CZeRichEdit::ReplaceAllText(const std::string& textCp949) {
    QString shown;
    CCp949PosMap::FromBytes(textCp949, &shown);
    clear();
    QTextCursor c(document());
    c.setBlockCharFormat(m_defaultFormat);
    c.insertText(shown, m_defaultFormat);
    setCurrentCharFormat(m_defaultFormat);
    // The jump to the start happens in timerEvent(), once control is back in the event loop, not
    // before this method returns.
    m_timers.Set(kScrollTimer, 10);
}

std::string CZeRichEdit::GetText() const {
    std::string out;
    CCp949PosMap::FromShown(toPlainText(), &out);
    return out;
}

// Rebuilds the map only when it is stale. The reference is to the shared member, so take positions
// from it before changing the text.
const CCp949PosMap& CZeRichEdit::Map() const {
    if (!m_bMapValid) {
        m_map = CCp949PosMap::FromShown(toPlainText());
        m_bMapValid = true;
    }
    return m_map;
}

void CZeRichEdit::SetSelColor(QColor colour) {
    QTextCursor c = textCursor();
    if (!c.hasSelection()) return;
    QTextCharFormat f;
    f.setForeground(colour);
    c.mergeCharFormat(f);
}

void CZeRichEdit::ColourRange(int start, int length, QColor colour) {
    if (length <= 0) return;
    const CCp949PosMap& map = Map();
    const int a = map.ByteToPos(start);
    const int b = map.ByteToPos(start + length, true);
    if (a >= b) return;
    QTextCursor c(document());
    c.setPosition(a);
    c.setPosition(b, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setForeground(colour);
    c.mergeCharFormat(f);  // a separate cursor: the learner's selection stays
}

void CZeRichEdit::SetMarkedText(const std::string& textCp949, const std::vector<ZeTextMark>& marks) {
    // The marks count bytes of the text as given; map them through that text.
    const CCp949PosMap given = CCp949PosMap::FromBytes(textCp949);
    ReplaceAllText(textCp949);
    // Marks apply in list order, so where two overlap the later colour wins.
    for (const ZeTextMark& m : marks) {
        if (m.nKind == 0 || m.nLength <= 0 || m.nStart < 0) continue;
        const QColor colour = m.nKind == 1 ? QColor(255, 255, 0) : QColor(255, 0, 0);
        const int a = given.ByteToPos(m.nStart);
        // Summed in 64 bits and cut to the text's byte count: in a 10-byte text, start 4 with
        // length 2147483647 ends at 10 instead of overflowing.
        const long long endByte = static_cast<long long>(m.nStart) + m.nLength;
        const int b = given.ByteToPos(static_cast<int>(std::min<long long>(endByte, given.Bytes())), true);
        if (a >= b) continue;
        QTextCursor c(document());
        c.setPosition(a);
        c.setPosition(b, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setForeground(colour);
        c.mergeCharFormat(f);
    }
    m_timers.Set(kScrollTimer, 10);
}

QColor CZeRichEdit::ColourAt(int byteOffset) const {
    const int pos = Map().ByteToPos(byteOffset);
    QTextCursor c(document());
    c.setPosition(pos);
    // charFormat() describes the character before the cursor, so the cursor goes one past the
    // wanted one: position 4 is read from 5. At the end of the text it stays put.
    if (pos < Map().Positions()) c.setPosition(pos + 1, QTextCursor::KeepAnchor);
    return c.charFormat().foreground().color();
}

bool CZeRichEdit::GetSelRange(int& start, int& end) const {
    const QTextCursor c = textCursor();
    if (!c.hasSelection()) {
        // Without a selection both outputs still receive the caret's byte offset, and the result
        // is false.
        start = end = c.position() >= 0 ? Map().PosToByte(c.position()) : -1;
        return false;
    }
    start = Map().PosToByte(c.selectionStart());
    end = Map().PosToByte(c.selectionEnd());
    return start >= 0 && start < end;
}

void CZeRichEdit::SetSel(int start, int end) {
    QTextCursor c = textCursor();
    if (start < 0 || end < 0) {
        c.clearSelection();
        setTextCursor(c);
        return;
    }
    const CCp949PosMap& map = Map();
    const int a = map.ByteToPos(start);
    const int b = map.ByteToPos(end, true);
    c.setPosition(a);
    c.setPosition(b, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

// Whitespace is space, tab, CR and LF.
// 1. When the start is not at the beginning: at whitespace it moves forward over the
//    whitespace (not beyond the end); inside a word it moves back to the word's start.
// 2. When the end is not at the end of the text: after whitespace it moves back to just
//    after the last non-whitespace character; inside a word it moves forward to the
//    word's end, but not beyond the position before the text's last character.
// 3. An end before the start means nothing is selected.
void CZeRichEdit::SnapSelectionToWords() {
    int bs = 0, be = 0;
    if (!GetSelRange(bs, be)) return;
    const QString text = toPlainText();
    const int len = static_cast<int>(text.size());
    const QTextCursor cur = textCursor();
    // These are character positions, not bytes. In "ab cd ef" a selection of 1..4 grows to 0..5,
    // the words "ab cd".
    int s = cur.selectionStart();
    int e = cur.selectionEnd();
    const int s0 = s, e0 = e;
    if (s > 0) {
        if (s < len && IsWs(text[s])) {
            while (s < e && IsWs(text[s])) ++s;
        } else {
            while (s > 0 && !IsWs(text[s - 1])) --s;
        }
    }
    if (e != len) {
        if (e > 0 && IsWs(text[e - 1])) {
            while (e > 0 && IsWs(text[e - 1])) --e;
        } else {
            while (e < len - 1 && !IsWs(text[e])) ++e;
        }
    }
    // Happens when only whitespace was selected: with three spaces at 2..4 in "ab   cd", selecting
    // 3..4 moves the start to 4 and the end back to 2.
    if (e < s) {
        QTextCursor c = textCursor();
        c.clearSelection();
        setTextCursor(c);
        return;
    }
    // Setting the cursor again would put the caret at the end, even if the user had selected
    // backwards.
    if (s == s0 && e == e0) return;
    QTextCursor c = textCursor();
    c.setPosition(s);
    c.setPosition(e, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void CZeRichEdit::ScrollToStart() {
    QTextCursor c = textCursor();
    c.setPosition(0);
    setTextCursor(c);
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void CZeRichEdit::timerEvent(QTimerEvent* event) {
    unsigned id = 0;
    if (m_timers.Lookup(event->timerId(), id)) {
        // Killed before the work is done, so the timer acts once for each Set().
        m_timers.Kill(id);
        try {
            if (id == kScrollTimer) ScrollToStart();
        } catch (...) {
        }
        return;
    }
    QTextEdit::timerEvent(event);
}

void CZeRichEdit::insertFromMimeData(const QMimeData* source) {
    // Pasted or dropped content comes in as plain text in the current format; data without text
    // inserts nothing.
    if (source && source->hasText()) textCursor().insertText(source->text(), currentCharFormat());
}
