/*
 * Wraps a view's model in an identity proxy that marks every valid cell editable and starts
 * editors from the shown text. Accepted edits are written straight into the StringTable, with view
 * rows shifted past the table's fixed rows.
 */
#include "ui/EditableGrid.h"

#include <QTableView>

namespace zr::ui {

Qt::ItemFlags EditableTableProxy::flags(const QModelIndex &index) const {
  const Qt::ItemFlags base = QIdentityProxyModel::flags(index);
  return index.isValid() ? base | Qt::ItemIsEditable : base;
}

QVariant EditableTableProxy::data(const QModelIndex &index, int role) const {
  return QIdentityProxyModel::data(index, role == Qt::EditRole ? Qt::DisplayRole : role);
}

bool EditableTableProxy::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (role != Qt::EditRole || !index.isValid()) return false;
  // View row 0 is the first row after the fixed rows: with 1 fixed row, view row 2 writes table
  // row 3.
  const int row = index.row() + Table_.FixedRows();
  if (row >= Table_.RowCount() || index.column() >= Table_.ColCount()) return false;
  Table_.SetCell(index.column(), row, value.toString().toStdString());
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

void MakeGridEditable(QTableView &view, StringTable &table) {
  auto *proxy = new EditableTableProxy(table, &view);
  // The proxy is parented to the view and takes the view's current model as its source.
  proxy->setSourceModel(view.model());
  view.setModel(proxy);
  view.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
}

} // namespace zr::ui
