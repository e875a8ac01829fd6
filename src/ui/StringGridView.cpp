/*
 * Shows a StringTable in a read-only Qt table view. StringTableModel maps the table's non-fixed
 * rows to model rows and takes column headers from the table's row 0, or from a shorter text set
 * for display. Optionally, it takes row headers from a title column. StringGridView owns the model
 * and decides widths: Reload resets the model and reapplies the table's widths, hidden columns and
 * rows, and spans. FitColumns then measures the texts, and FitRoom shares the viewport's width by
 * squeezing one eliding column and widening the last. Refresh is the cheaper path when the table's
 * shape has not changed.
 */
#include "ui/StringGridView.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QToolTip>
#include <algorithm>

#include "ui/PageWidgets.h"
#include "ui/QtPorts.h"

namespace zr::ui {

int StringTableModel::rowCount(const QModelIndex &parent) const {
  // Fixed rows are not body rows: a table of 10 rows with 1 fixed gives 9 model rows, model row r
  // being table row r + 1.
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
  if (orientation == Qt::Vertical && TitleCol_ >= 0 && TitleCol_ < Table_.ColCount())
    return FromUtf8(Table_.Cell(TitleCol_, section + Table_.FixedRows()));
  // Column headers come from table row 0 whenever there is at least one fixed row; a non-empty
  // shown text takes its place.
  if (orientation == Qt::Horizontal && Table_.FixedRows() > 0 && section < Table_.ColCount()) {
    if (section < Shown_.size() && !Shown_[section].isEmpty()) return Shown_[section];
    return FromUtf8(Table_.Cell(section, 0));
  }
  return {};
}

void StringTableModel::SetShownHeader(int section, const QString &text) {
  if (section < 0) return;
  // The override list grows on demand; an empty text means no override.
  if (Shown_.size() <= section) Shown_.resize(section + 1);
  Shown_[section] = text;
}

// Tries each break point: after a blank, between a dot and a letter, or between a lower-case and
// an upper-case letter. It keeps the split whose wider trimmed half is narrowest. When no split is
// narrower than the whole text, the text comes back unchanged. So a two-word text is split at its
// blank whenever the longer word is narrower than both words together.
QString TwoLineHeader(const QString &text, const QFontMetrics &metrics) {
  int best = metrics.horizontalAdvance(text);
  QString shown = text;
  for (qsizetype i = 1; i < text.size(); ++i) {
    const QChar before = text[i - 1], at = text[i];
    const bool blank = before == ' ';
    const bool dot = before == '.' && at.isLetter();
    const bool capital = before.isLower() && at.isUpper();
    if (!blank && !dot && !capital) continue;
    const QString first = text.left(i), second = text.mid(i);
    if (first.trimmed().isEmpty() || second.trimmed().isEmpty()) continue;
    const int widest =
        std::max(metrics.horizontalAdvance(first.trimmed()), metrics.horizontalAdvance(second.trimmed()));
    if (widest < best) {
      best = widest;
      // The break only: without it the text reads as the table's.
      shown = first + '\n' + second;
    }
  }
  return shown;
}

void StringTableModel::Reload() {
  // A reset makes every attached view query counts, data and headers anew.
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
  // An empty model has no valid index range, so only the headers are signalled then.
  if (rowCount() > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  HeadersChanged();
}

void StringTableModel::HeadersChanged() {
  if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
  if (TitleCol_ >= 0 && rowCount() > 0) emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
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

void StringGridView::SetRowTitleColumn(int col) {
  // Reload hides the title column in the body; its texts show instead in the vertical header,
  // which stays in place when the table scrolls sideways.
  TitleCol_ = col;
  Model_->SetRowTitleColumn(col);
  verticalHeader()->setVisible(col >= 0);
  if (col < 0) return;
  // The corner above the titles shows their column's header, drawn as a header section is.
  auto *corner = findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
  if (!corner) return;
  new EventHook(corner, [this, corner](QEvent &event) {
    if (event.type() != QEvent::Paint || TitleCol_ < 0) return false;
    QStyleOptionHeader option;
    option.initFrom(corner);
    option.rect = corner->rect();
    option.text = FromUtf8(Table_.Cell(TitleCol_, 0));
    option.textAlignment = Qt::AlignCenter;
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.orientation = Qt::Horizontal;
    QPainter painter(corner);
    style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
    return true;
  });
}

void StringGridView::Reload() {
  Model_->Reload();
  // Widths come from the table; the text fitting at the end widens any column found too narrow.
  for (int col = 0; col < Table_.ColCount(); ++col) {
    setColumnWidth(col, Table_.ColWidth(col));
    setColumnHidden(col, col == TitleCol_);
  }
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
      // Spans are clamped to the columns left, and the loop jumps past each span: with 13 columns,
      // a span of 5 asked at column 10 becomes 3 and ends the row.
      const int span = std::clamp(Span_(col, row + Table_.FixedRows()), 1, cols - col);
      if (span > 1) setSpan(row, col, 1, span);
      col += span;
    }
}

// Without shrink, a column only widens to its need; with it, every column takes exactly its need,
// the larger of its header and its widest cell.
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

void StringGridView::WrapHeaders() {
  const QAbstractItemView &items = *this;
  const QFontMetrics metrics(horizontalHeader()->font());
  for (int col = 0; col < Model_->columnCount(); ++col) {
    const QString text = FromUtf8(Table_.Cell(col, 0));
    // Clearing the override first lets the header's size hint measure the one-line text.
    Model_->SetShownHeader(col, QString());
    if (Table_.FixedRows() < 1 || text.isEmpty()) continue;
    // Only a header wider than its column's texts gains by a second line.
    const int cells = items.sizeHintForColumn(col);
    if (horizontalHeader()->sectionSizeHint(col) <= cells) continue;
    const QString two = TwoLineHeader(text, metrics);
    if (two != text) Model_->SetShownHeader(col, two);
  }
  Model_->HeadersChanged();
  // The header row takes the height of its lines.
  updateGeometries();
}

void StringGridView::FitColumns() {
  if (Wrap_) WrapHeaders();
  FitColumnsToTexts(*this, Shrink_);
  const int count = Model_->columnCount();
  // The fitted widths are kept as the natural widths that FitRoom starts from on each resize.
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

// The width the delegate asks for to show the cell's whole text.
int StringGridView::TextNeed(const QModelIndex &index) const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  return itemDelegateForIndex(index)->sizeHint(option, index).width();
}

// The eliding column never gets narrower than its header. A spanned text counts only what the
// other spanned columns do not cover: a text needing 300 over columns of 80 and 70 sets a floor of
// 150.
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
  // Eliding works only on a visible column left of the last; with neither eliding nor filling,
  // there is no width to share.
  const bool elides = Eliding_ >= 0 && Eliding_ < last && !isColumnHidden(Eliding_);
  if (last < 0 || (!Fill_ && !elides)) return;
  // Starts from the natural width, so an earlier squeeze does not count as need.
  if (elides) setColumnWidth(Eliding_, ElidingNeed_);
  int need = 0;
  for (int col = 0; col < count; ++col)
    if (!isColumnHidden(col)) need += col == last && Fill_ ? LastNeed_ : columnWidth(col);
  const int room = viewport()->width();
  // For example, room 800, need 1000, natural eliding width 400 and floor 250: the give of 200 is
  // clamped to 150, so the column becomes 250 and need drops to 850. A filled last column then
  // gets no extra width.
  if (elides && need > room) {
    const int give = std::clamp(need - room, 0, std::max(ElidingNeed_ - ElidingFloor(), 0));
    setColumnWidth(Eliding_, ElidingNeed_ - give);
    need -= give;
  }
  // With room 1000 and need 900, the last column takes its natural width plus 100.
  if (Fill_) setColumnWidth(last, LastNeed_ + std::max(room - need, 0));
}

bool StringGridView::viewportEvent(QEvent *event) {
  // The room moves with the viewport, also when a scroll bar comes or goes.
  if (event->type() == QEvent::Resize) FitRoom();
  if (event->type() == QEvent::ToolTip) {
    const auto *help = static_cast<QHelpEvent *>(event);
    // Only a cut text gets a tooltip; any other tooltip event goes to the base view.
    if (const QString text = CutTextAt(help->pos()); !text.isEmpty()) {
      QToolTip::showText(help->globalPos(), text, viewport(), visualRect(indexAt(help->pos())));
      return true;
    }
  }
  return QTableView::viewportEvent(event);
}

QString StringGridView::CutTextAt(const QPoint &pos) const {
  const QModelIndex index = indexAt(pos);
  // Text counts as cut only in the eliding column, in a cell that spans no other column, when its
  // need exceeds the column's width.
  if (Eliding_ < 0 || !index.isValid() || index.column() != Eliding_ ||
      columnSpan(index.row(), Eliding_) > 1 || TextNeed(index) <= columnWidth(Eliding_))
    return {};
  return index.data(Qt::DisplayRole).toString();
}

int StringGridView::TableRow() const {
  const QModelIndex current = currentIndex();
  // Returns the table's row number, fixed rows included, or -1 when there is no current cell.
  return current.isValid() ? current.row() + Table_.FixedRows() : -1;
}

void StringGridView::SelectTableRow(int row) {
  // The inverse of TableRow: table row 3 with 1 fixed row selects model row 2.
  setCurrentIndex(Model_->index(row - Table_.FixedRows(), 0));
}

} // namespace zr::ui
