#pragma once
// Lets the user edit the data cells of a grid whose view shows a StringTable: the edits go into the
// table, which the view keeps showing through its own model.
#include <QIdentityProxyModel>

#include "model/sortgrid.h"

class QTableView;

namespace zr::ui {

class EditableTableProxy : public QIdentityProxyModel {
public:
  EditableTableProxy(StringTable &table, QObject *parent) : QIdentityProxyModel(parent), Table_(table) {}
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  // An editor starts from the text shown.
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
  StringTable &Table_;
};

// Puts the proxy between the view and its model; rows and columns stay the model's.
void MakeGridEditable(QTableView &view, StringTable &table);

} // namespace zr::ui
