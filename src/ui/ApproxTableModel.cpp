/*
 * Adapts one of the identification table's two string grids to Qt's item model. Row and column
 * counts and cell texts come from whichever grid Source picks at each call, and cell backgrounds
 * come from the table's per-cell colours. The table-grid model registers itself as the table's
 * repaint hook, so a repaint resets the whole model. Clicks on that grid go to the table, and
 * anything the table raises is caught and shown through ErrorBox_, so no exception leaves the
 * slot.
 */
#include "ui/ApproxTableModel.h"

#include <QColor>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <exception>

namespace zr::ui {

namespace {

QString FromUtf8(const std::string &text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The low byte is red: 0x0000FF gives pure red and 0xFF0000 gives pure blue.
QColor ColourOf(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

ApproxTableModel::ApproxTableModel(TApproxTable &table, Grid grid, QObject *parent)
    : QAbstractTableModel(parent), Table_(table), Which_(grid),
      ErrorBox_([](const QString &text) { QMessageBox::critical(nullptr, "Morvane ZR", text); }) {
  // Only the table-grid model takes the repaint hook, and the hook calls back into this model.
  if (Which_ == Grid::Table) Table_.SetRepaint([this] { Refresh(); });
}

const StringTable *ApproxTableModel::Source() const {
  return Which_ == Grid::Table ? Table_.Grid() : Table_.CorrGrid();
}

int ApproxTableModel::rowCount(const QModelIndex &parent) const {
  const StringTable *g = Source();
  // A missing grid or a child index gives no rows, so a view stays empty until the table has a
  // grid.
  return parent.isValid() || !g ? 0 : g->RowCount();
}

int ApproxTableModel::columnCount(const QModelIndex &parent) const {
  const StringTable *g = Source();
  return parent.isValid() || !g ? 0 : g->ColCount();
}

QVariant ApproxTableModel::data(const QModelIndex &index, int role) const {
  const StringTable *g = Source();
  // An index outside the grid's current size gives an empty value instead of a cell read.
  if (!g || !index.isValid() || index.row() >= g->RowCount() || index.column() >= g->ColCount()) return {};
  if (role == Qt::DisplayRole) return FromUtf8(g->Cell(index.column(), index.row()));
  if (role == Qt::BackgroundRole) {
    const std::uint32_t c = Which_ == Grid::Table ? Table_.TableCellColour(index.column(), index.row())
                                                  : Table_.CorrCellColour(index.column(), index.row());
    return ColourOf(c);
  }
  return {};
}

void ApproxTableModel::Refresh() {
  // An empty begin/end reset pair makes every attached view drop its counts and cached cells and
  // ask for them again.
  beginResetModel();
  endResetModel();
}

void ApproxTableModel::Click(const QModelIndex &index) {
  if (Which_ != Grid::Table || !index.isValid()) return;
  try {
    Table_.TableClick(index.column(), index.row());
  } catch (const std::exception &e) {
    ErrorBox_(FromUtf8(e.what()));
  } catch (...) {
    ErrorBox_("Ошибка: непредвиденный сбой");
  }
  // The row labels may have changed without a repaint.
  if (rowCount() > 0) emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, 0));
}

void BindMemo(TApproxTable &table, QPlainTextEdit *memo) {
  table.AttachMemo([memo](const std::string &line) { memo->appendPlainText(FromUtf8(line)); },
                   [memo] { memo->clear(); });
}

} // namespace zr::ui
