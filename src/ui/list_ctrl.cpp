/*
 * Presents a tree widget as a flat table: rows are top-level items, and CP949 text is converted on
 * the way in and out. AddColumns fills m_formats in column order, and InsertItem reads it to align
 * new cells, so columns belong before rows: cells of existing rows do not take the alignment of a
 * column added later.
 */
#include "ui/list_ctrl.h"

#include "ui/dialog.h"
#include "ui/qt_text.h"

#include <QHeaderView>
#include <QPainter>

CKsListCtrl::CKsListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);  // full-row selection
    setAllColumnsShowFocus(true);
    // A tree widget starts with one column; AddColumns appends after the present ones, so the
    // count must start at 0.
    setColumnCount(0);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

bool CKsListCtrl::CreateList(const QRect& rect, QWidget* parent, int id) {
    setParent(parent);
    setGeometry(rect);
    if (auto* dlg = dynamic_cast<CZeDialog*>(parent)) dlg->AddControl(this, id);
    // setParent hides a widget, so it has to be shown again.
    show();
    return true;
}

void CKsListCtrl::AddColumns(const std::vector<ZeListColumn>& table) {
    QStringList names;
    // setHeaderLabels writes from column 0, so the present names go in front of the new ones.
    for (int i = 0; i < columnCount(); ++i) names << headerItem()->text(i);
    std::vector<int> widths;
    for (const ZeListColumn& c : table) {
        if (c.nWidth == 0) break;
        names << FromCp949(c.strName);
        m_formats.push_back(c.nFormat);
        widths.push_back(c.nWidth);
    }
    // Read before the count grows: with 2 columns present, the first new width goes to column 2.
    const int first = columnCount();
    setColumnCount(static_cast<int>(names.size()));
    setHeaderLabels(names);
    for (size_t i = 0; i < widths.size(); ++i) {
        const int col = first + static_cast<int>(i);
        setColumnWidth(col, widths[i]);
        const int fmt = m_formats[static_cast<size_t>(col)];
        const Qt::Alignment a = fmt == LVCFMT_CENTER ? Qt::AlignHCenter : fmt == LVCFMT_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
        headerItem()->setTextAlignment(col, a | Qt::AlignVCenter);
    }
}

int CKsListCtrl::InsertItem(int index, const std::string& textCp949) {
    // With 3 rows, -1 becomes 0 and 99 becomes 3, which appends.
    index = std::clamp(index, 0, topLevelItemCount());
    auto* item = new QTreeWidgetItem();
    for (int col = 0; col < columnCount(); ++col) {
        const int fmt = col < static_cast<int>(m_formats.size()) ? m_formats[static_cast<size_t>(col)] : LVCFMT_LEFT;
        const Qt::Alignment a = fmt == LVCFMT_CENTER ? Qt::AlignHCenter : fmt == LVCFMT_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
        item->setTextAlignment(col, a | Qt::AlignVCenter);
    }
    item->setText(0, FromCp949(textCp949));
    insertTopLevelItem(index, item);
    return index;
}

bool CKsListCtrl::SetItemText(int row, int column, const std::string& textCp949) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item || column < 0 || column >= columnCount()) return false;
    item->setText(column, FromCp949(textCp949));
    return true;
}

std::string CKsListCtrl::GetItemText(int row, int column) const {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item || column < 0 || column >= columnCount()) return {};
    return ToCp949(item->text(column));
}

bool CKsListCtrl::DeleteItem(int row) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item) return false;
    // takeTopLevelItem hands the item over to the caller, so it must be deleted here.
    delete takeTopLevelItem(row);
    return true;
}

int CKsListCtrl::GetSelectedItem() const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->isSelected()) return i;
    }
    return -1;
}

void CKsListCtrl::SelectItem(int row) {
    // A row out of range just clears the selection.
    clearSelection();
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        item->setSelected(true);
        setCurrentItem(item);
    }
}

void CKsListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const {
    QTreeWidget::drawRow(painter, options, index);
    // Grid lines: the bottom of the row and the right edge of every column.
    painter->save();
    painter->setPen(QColor(192, 192, 192));
    const QRect r = options.rect;
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    // The offset follows horizontal scrolling: with widths 100 and 60 scrolled by 30, the lines
    // fall at x = 69 and 129. Adding widths in column order matches the screen because the
    // constructor forbids moving sections.
    int x = -header()->offset();
    for (int col = 0; col < columnCount(); ++col) {
        x += columnWidth(col);
        painter->drawLine(x - 1, r.top(), x - 1, r.bottom());
    }
    painter->restore();
}
