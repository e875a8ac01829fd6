#include "ui/StringGridView.h"

#include <QEvent>
#include <QHeaderView>
#include <algorithm>

#include "ui/QtPorts.h"

namespace zr::ui {

int StringTableModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : Table_.RowCount() - Table_.FixedRows();
}

int StringTableModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : Table_.ColCount();
}

QVariant StringTableModel::data(const QModelIndex &index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return FromUtf8(Table_.Cell(index.column(), index.row() + Table_.FixedRows()));
}

QVariant StringTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal && Table_.FixedRows() > 0 && section < Table_.ColCount())
    return FromUtf8(Table_.Cell(section, 0));
  return {};
}

void StringTableModel::Reload() {
  beginResetModel();
  endResetModel();
}

StringGridView::StringGridView(const StringTable &table, const char *name, QWidget *parent)
    : QTableView(parent), Table_(table), Model_(new StringTableModel(table, this)) {
  setObjectName(name);
  setModel(Model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->hide();
}

void StringTableModel::Changed() {
  if (rowCount() > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void StringGridView::Refresh() {
  // A table whose shape moved needs the full reload.
  if (verticalHeader()->count() != Model_->rowCount() ||
      horizontalHeader()->count() != Model_->columnCount()) {
    Reload();
    return;
  }
  Model_->Changed();
}

void StringGridView::Reload() {
  Model_->Reload();
  for (int col = 0; col < Table_.ColCount(); ++col)
    setColumnWidth(col, Table_.ColWidth(col));
  for (int row = Table_.FixedRows(); row < Table_.RowCount(); ++row)
    setRowHidden(row - Table_.FixedRows(), Table_.RowHidden(row));
  FitColumns();
}

void FitColumnsToTexts(QTableView &view, bool shrink) {
  const int count = view.model() ? view.model()->columnCount() : 0;
  // Public in the base, where the table view's own measure is reached virtually.
  const QAbstractItemView &items = view;
  for (int col = 0; col < count; ++col) {
    const int need = std::max(view.horizontalHeader()->sectionSizeHint(col), items.sizeHintForColumn(col));
    if (shrink || view.columnWidth(col) < need) view.setColumnWidth(col, need);
  }
}

void StringGridView::FitColumns() {
  FitColumnsToTexts(*this, Shrink_);
  const int count = Model_->columnCount();
  LastNeed_ = count > 0 ? columnWidth(count - 1) : 0;
  FillLastColumn();
}

void StringGridView::SetFillLastColumn(bool fill) {
  Fill_ = fill;
  FillLastColumn();
}

void StringGridView::FillLastColumn() {
  const int last = Model_->columnCount() - 1;
  if (!Fill_ || last < 0) return;
  int others = 0;
  for (int col = 0; col < last; ++col)
    others += isColumnHidden(col) ? 0 : columnWidth(col);
  setColumnWidth(last, std::max(LastNeed_, viewport()->width() - others));
}

bool StringGridView::viewportEvent(QEvent *event) {
  // The room left for the last column moves with the viewport, also when a scroll bar comes or goes.
  if (event->type() == QEvent::Resize) FillLastColumn();
  return QTableView::viewportEvent(event);
}

int StringGridView::TableRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() + Table_.FixedRows() : -1;
}

void StringGridView::SelectTableRow(int row) {
  setCurrentIndex(Model_->index(row - Table_.FixedRows(), 0));
}

} // namespace zr::ui
