#pragma once
// The identification table's grids as Qt item models, and its memo bound to a text box.
#include <QAbstractTableModel>
#include <QString>
#include <functional>

#include "calc/uapproxTable.h"

class QPlainTextEdit;

namespace zr::ui {

class ApproxTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum class Grid { Table, Correlations };
  // Shows the table's grid or its correlation grid; the table repaints the model.
  ApproxTableModel(TApproxTable &table, Grid grid, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

  // Shows a failure of a click; a message box by default.
  void SetErrorBox(std::function<void(const QString &)> box) { ErrorBox_ = std::move(box); }
  // Everything the grid shows again.
  void Refresh();

public slots:
  // A click on a cell of the table grid, passed to the table; a raise is shown in one box.
  void Click(const QModelIndex &index);

private:
  const StringTable *Source() const;

  TApproxTable &Table_;
  Grid Which_;
  std::function<void(const QString &)> ErrorBox_;
};

// A 0xBBGGRR colour as Qt takes it.
QColor ColourOf(std::uint32_t bgr);
// The table's memo lines go to the text box; emptying the memo empties the box.
void BindMemo(TApproxTable &table, QPlainTextEdit *memo);

} // namespace zr::ui
