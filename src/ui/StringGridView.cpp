#include "ui/StringGridView.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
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
  // A grid sized to its texts follows them, also back when they shorten.
  if (Shrink_) FitColumns();
}

void StringGridView::Reload() {
  Model_->Reload();
  for (int col = 0; col < Table_.ColCount(); ++col)
    setColumnWidth(col, Table_.ColWidth(col));
  for (int row = Table_.FixedRows(); row < Table_.RowCount(); ++row)
    setRowHidden(row - Table_.FixedRows(), Table_.RowHidden(row));
  ApplySpans();
  FitColumns();
}

void StringGridView::ApplySpans() {
  clearSpans();
  if (!Span_) return;
  const int cols = Model_->columnCount();
  for (int row = 0; row < Model_->rowCount(); ++row)
    for (int col = 0; col < cols;) {
      const int span = std::clamp(Span_(col, row + Table_.FixedRows()), 1, cols - col);
      if (span > 1) setSpan(row, col, 1, span);
      col += span;
    }
}

void FitColumnsToTexts(QTableView &view, bool shrink) {
  const int count = view.model() ? view.model()->columnCount() : 0;
  // Public in the base, where the table view's own measure is reached virtually.
  const QAbstractItemView &items = view;
  // The view measures a text that runs on over the columns after its own against their widths:
  // those are fitted first.
  for (int col = count - 1; col >= 0; --col) {
    const int need = std::max(view.horizontalHeader()->sectionSizeHint(col), items.sizeHintForColumn(col));
    if (shrink || view.columnWidth(col) < need) view.setColumnWidth(col, need);
  }
}

void StringGridView::FitColumns() {
  FitColumnsToTexts(*this, Shrink_);
  const int count = Model_->columnCount();
  LastNeed_ = count > 0 ? columnWidth(count - 1) : 0;
  ElidingNeed_ = Eliding_ >= 0 && Eliding_ < count ? columnWidth(Eliding_) : 0;
  FitRoom();
}

void StringGridView::SetFillLastColumn(bool fill) {
  Fill_ = fill;
  FitRoom();
}

void StringGridView::SetElidingColumn(int col) {
  Eliding_ = col;
  ElidingNeed_ = col >= 0 && col < Model_->columnCount() ? columnWidth(col) : 0;
  FitRoom();
}

int StringGridView::TextNeed(const QModelIndex &index) const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  return itemDelegateForIndex(index)->sizeHint(option, index).width();
}

int StringGridView::ElidingFloor() const {
  int floor = horizontalHeader()->sectionSizeHint(Eliding_);
  // A text running on from the column keeps its whole width over the columns it spans.
  for (int row = 0; row < Model_->rowCount(); ++row) {
    const int span = columnSpan(row, Eliding_);
    if (span <= 1 || isRowHidden(row) || isIndexHidden(Model_->index(row, Eliding_))) continue;
    int others = 0;
    for (int col = Eliding_ + 1; col < Eliding_ + span; ++col)
      others += isColumnHidden(col) ? 0 : columnWidth(col);
    floor = std::max(floor, TextNeed(Model_->index(row, Eliding_)) - others);
  }
  return floor;
}

void StringGridView::FitRoom() {
  const int count = Model_->columnCount();
  const int last = count - 1;
  const bool elides = Eliding_ >= 0 && Eliding_ < last && !isColumnHidden(Eliding_);
  if (last < 0 || (!Fill_ && !elides)) return;
  if (elides) setColumnWidth(Eliding_, ElidingNeed_);
  int need = 0;
  for (int col = 0; col < count; ++col)
    if (!isColumnHidden(col)) need += col == last && Fill_ ? LastNeed_ : columnWidth(col);
  const int room = viewport()->width();
  if (elides && need > room) {
    const int give = std::clamp(need - room, 0, std::max(ElidingNeed_ - ElidingFloor(), 0));
    setColumnWidth(Eliding_, ElidingNeed_ - give);
    need -= give;
  }
  if (Fill_) setColumnWidth(last, LastNeed_ + std::max(room - need, 0));
}

bool StringGridView::viewportEvent(QEvent *event) {
  // The room moves with the viewport, also when a scroll bar comes or goes.
  if (event->type() == QEvent::Resize) FitRoom();
  if (event->type() == QEvent::ToolTip) {
    const auto *help = static_cast<QHelpEvent *>(event);
    if (const QString text = CutTextAt(help->pos()); !text.isEmpty()) {
      QToolTip::showText(help->globalPos(), text, viewport(), visualRect(indexAt(help->pos())));
      return true;
    }
  }
  return QTableView::viewportEvent(event);
}

QString StringGridView::CutTextAt(const QPoint &pos) const {
  const QModelIndex index = indexAt(pos);
  if (Eliding_ < 0 || !index.isValid() || index.column() != Eliding_ ||
      columnSpan(index.row(), Eliding_) > 1 || TextNeed(index) <= columnWidth(Eliding_))
    return {};
  return index.data(Qt::DisplayRole).toString();
}

int StringGridView::TableRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() + Table_.FixedRows() : -1;
}

void StringGridView::SelectTableRow(int row) {
  setCurrentIndex(Model_->index(row - Table_.FixedRows(), 0));
}

} // namespace zr::ui
