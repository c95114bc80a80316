// CZeRichEdit: the compositions of the writing module, with coloured ranges. Offsets in
// its interface are byte offsets into the CP949 text with CR LF line breaks (what the
// lesson and result records hold); the control maps them to its own character positions.
#pragma once
#include "ui/qt_text.h"
#include "ui/win_timer.h"

#include <QColor>
#include <QTextCharFormat>
#include <QTextEdit>

#include <string>
#include <vector>

class CKsFont;

// A coloured range: kind 0 is not coloured, 1 yellow, anything else red.
struct ZeTextMark {
    int nKind = 0;
    int nStart = 0;   // byte offset
    int nLength = 0;  // bytes
};

class CZeRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit CZeRichEdit(QWidget* parent = nullptr);

    // Creates the control as a child of parent at rect with the ES_/WS_ style, then
    // applies the background colour. A parent that is a CZeDialog knows it by id.
    bool CreateRich(unsigned style, const QRect& rect, QWidget* parent, int id);
    int GetDlgCtrlID() const { return m_nId; }

    void SetBkColor(QColor colour);
    QColor BkColor() const { return m_crBack; }
    // Default character format from the font's record: size |height| x 1440 / 96 twips,
    // its face, bold only when its weight is above 700, its italic, and colour.
    void SetDefaultFont(const CKsFont& font, QColor colour);
    void SetDefaultColor(QColor colour);
    const QTextCharFormat& DefaultFormat() const { return m_defaultFormat; }

    // Replaces the whole text (CP949) and gives it the default format; shortly after
    // (timer 1) scrolls to the first line and puts the caret at the start.
    void ReplaceAllText(const std::string& textCp949);
    // The text as CP949 with CR LF line breaks (typed line breaks included).
    std::string GetText() const;
    // Colours the current selection.
    void SetSelColor(QColor colour);
    // Colours bytes start..start+length, keeping the learner's selection.
    void ColourRange(int start, int length, QColor colour);
    // ReplaceAllText(text), then colours every mark of kind other than 0.
    void SetMarkedText(const std::string& textCp949, const std::vector<ZeTextMark>& marks);
    // The colour of the character at a byte offset (for checks and tests).
    QColor ColourAt(int byteOffset) const;

    // Selection as byte offsets; true when 0 <= start < end.
    bool GetSelRange(int& start, int& end) const;
    // Selects bytes start..end (-1 for either: nothing selected).
    void SetSel(int start, int end);
    // Widens or narrows the selection to whole words (see the .cpp).
    void SnapSelectionToWords();
    void ClearSelection() { SetSel(0, 0); }

protected:
    void timerEvent(QTimerEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    const CCp949PosMap& Map() const;
    void ScrollToStart();

    int m_nId = 0;
    QColor m_crBack = QColor(255, 255, 255);
    QTextCharFormat m_defaultFormat;
    CWinTimers m_timers{this};
    mutable CCp949PosMap m_map;
    mutable bool m_bMapValid = false;
};
