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

private:
  const StringTable &Table_;
  StringTableModel *Model_;
};

} // namespace zr::ui
