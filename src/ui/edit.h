// CZeEdit: the edit box in which the learner types answers and blanks. It blends into the
// skinned page (no background of its own unless given a colour or a bitmap) and reports
// Enter to its parent instead of taking it: WM_EDIT_ENTER_KEY (wParam 1, lParam the
// edit) and WM_EDIT_ENTER_CHAR (wParam 1, lParam 0), both posted. Texts are CP949.
#pragma once
#include <QColor>
#include <QPixmap>
#include <QTextEdit>

#include <string>

class CKsBitmap;
class CKsFont;

class CZeEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit CZeEdit(QWidget* parent = nullptr);

    // Creates the edit as a child of parent at rect with the ES_/WS_ style; it is visible
    // only when style includes WS_VISIBLE. A parent that is a CZeDialog knows it by id.
    bool CreateEdit(unsigned style, const QRect& rect, QWidget* parent, int id);
    int GetDlgCtrlID() const { return m_nId; }

    // Background colour (invalid: none), background bitmap (null: none), text colour.
    void SetBkColor(QColor colour, bool redraw = true);
    void SetBkBitmap(const QPixmap& bitmap, bool redraw = true);
    void SetBkBitmap(const CKsBitmap& bitmap, bool redraw = true);
    void SetTextColor(QColor colour, bool redraw = true);
    QColor BkColor() const { return m_crBack; }
    QColor TextColor() const { return m_crText; }
    // Whether a set background colour is painted (1 at start).
    void SetFill(bool fill) { m_bFill = fill; }
    void SetEditFont(CKsFont& font);

    // Shows or hides the edit only when flag differs from the visible flag.
    void ShowEdit(int flag);
    int IsEditVisible() const { return m_bVisible; }

    void SetWindowText(const std::string& textCp949);
    std::string GetWindowText() const;
    // Selection as byte offsets into GetWindowText(); -1, -1 when nothing is selected.
    void GetSel(int& start, int& end) const;
    void SetSel(int start, int end);
    bool HasSelection() const;
    // The selected text trimmed of spaces, tabs, CR and LF; empty without a selection.
    std::string GetSelectedText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void ApplyPalette();

    int m_nId = 0;
    int m_bVisible = 0;
    unsigned m_nStyle = 0;
    QColor m_crBack;
    QColor m_crText = Qt::black;
    QPixmap m_bmpBack;
    bool m_bFill = true;
};
