// CKsListCtrl: a report-style list with full-row selection and grid lines. Texts are CP949.
#pragma once
#include <QTreeWidget>

#include <string>
#include <vector>

enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

struct ZeListColumn {
    std::string strName;  // CP949
    int nFormat = LVCFMT_LEFT;
    int nWidth = 0;  // a width of 0 ends a column table
};

class CKsListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CKsListCtrl(QWidget* parent = nullptr);

    // Creates the list as a child of parent at rect; a CZeDialog parent knows it by id.
    bool CreateList(const QRect& rect, QWidget* parent, int id);

    // One column per entry until an entry of width 0.
    void AddColumns(const std::vector<ZeListColumn>& table);
    int GetColumnCount() const { return columnCount(); }

    // Inserts a row at index (clamped to the row count) with the first column's text;
    // returns its index.
    int InsertItem(int index, const std::string& textCp949);
    bool SetItemText(int row, int column, const std::string& textCp949);
    std::string GetItemText(int row, int column) const;
    int GetItemCount() const { return topLevelItemCount(); }
    bool DeleteItem(int row);
    void DeleteAllItems() { clear(); }
    // The first selected row, or -1.
    int GetSelectedItem() const;
    void SelectItem(int row);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;

private:
    std::vector<int> m_formats;
};
