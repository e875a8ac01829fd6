#pragma once
// A grid of the main window: a read-only view over a StringTable whose fixed row is the header.
#include <QAbstractTableModel>
#include <QTableView>

#include "model/sortgrid.h"

namespace zr::ui {

class StringTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  StringTableModel(const StringTable &table, QObject *parent) : QAbstractTableModel(parent), Table_(table) {}
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void Reload();
  // The same rows and columns with new texts.
  void Changed();

private:
  const StringTable &Table_;
};

// Widens every column narrower than its header or the texts of its shown rows (as the view's
// delegate and header measure them) to that width; with `shrink`, wider columns narrow to it too.
void FitColumnsToTexts(QTableView &view, bool shrink = false);

class StringGridView : public QTableView {
  Q_OBJECT
public:
  StringGridView(const StringTable &table, const char *name, QWidget *parent);
  // Shows the table as it is now.
  void Reload();
  // Shows new texts in rows and columns that stayed as they were.
  void Refresh();
  // The table row of the current cell; -1 when none.
  int TableRow() const;
  // Makes a table row current (tests and the page fills).
  void SelectTableRow(int row);
  const StringTable &Table() const { return Table_; }
  // The last column takes the width the others leave, never less than its texts need.
  void SetFillLastColumn(bool fill);
  // Columns take the width of their texts, also narrower than the table's widths.
  void SetShrinkToTexts(bool shrink) { Shrink_ = shrink; }

protected:
  bool viewportEvent(QEvent *event) override;

private:
  // Every column at least as wide as its texts when the table is shown anew; values refreshed
  // later may elide.
  void FitColumns();
  void FillLastColumn();

  const StringTable &Table_;
  StringTableModel *Model_;
  bool Fill_ = false;
  bool Shrink_ = false;
  // What the last column's texts need, measured at the last reload.
  int LastNeed_ = 0;
};

} // namespace zr::ui
