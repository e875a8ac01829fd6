#pragma once
// A grid of the main window: a read-only view over a StringTable whose fixed row is the header.
#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <functional>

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
  // The header of a column as shown, in place of the table's; empty for the table's own. Tell the
  // views with HeadersChanged.
  void SetShownHeader(int section, const QString &text);
  void HeadersChanged();
  // The column whose texts title the rows (the vertical header); -1 for none.
  void SetRowTitleColumn(int col) { TitleCol_ = col; }

private:
  const StringTable &Table_;
  QStringList Shown_;
  int TitleCol_ = -1;
};

// A header text on two lines, broken where its widest line is narrowest: after a blank, after a "."
// before a letter, or between a small and a capital letter ("MaxMove" / "Down"); the text itself
// when it has no such place or breaking makes it no narrower. Only a line break is inserted.
QString TwoLineHeader(const QString &text, const QFontMetrics &metrics);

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
  // Columns take the width of their texts, also narrower than the table's widths, and follow them
  // at every refresh.
  void SetShrinkToTexts(bool shrink) { Shrink_ = shrink; }
  // A header wider than its column's texts goes on two lines (TwoLineHeader), so that the column
  // needs no more than its texts or the header's widest line.
  void SetWrapHeaders(bool wrap) { Wrap_ = wrap; }
  // A table too wide to show at once scrolls sideways under the texts of this column, which title
  // the rows at the left edge in its place, its header in the corner above them.
  void SetRowTitleColumn(int col);
  // When the columns need more than the room, this column of text gives up the difference, down to
  // what its header and the texts running on from it need; its cut texts elide and show whole as a
  // tooltip. -1 for none.
  void SetElidingColumn(int col);
  int ElidingColumn() const { return Eliding_; }
  // The whole text of the eliding column's cell at that point of the viewport when the cell cuts it;
  // empty otherwise.
  QString CutTextAt(const QPoint &pos) const;
  // How many columns, its own included, the text of a cell runs on over, by (column, table row); the
  // cells it covers hold no text in that row. Asked at every reload.
  void SetSpans(std::function<int(int col, int row)> span) { Span_ = std::move(span); }

protected:
  bool viewportEvent(QEvent *event) override;

private:
  // Every column at least as wide as its texts when the table is shown anew, and at every refresh
  // of a grid sized to its texts; elsewhere values refreshed later may elide.
  void FitColumns();
  // Shares the viewport's width: the eliding column gives up what the columns need beyond it, the
  // last column takes what they leave.
  void FitRoom();
  // The narrowest the eliding column may become.
  int ElidingFloor() const;
  // What a cell's text needs as its delegate paints it.
  int TextNeed(const QModelIndex &index) const;
  // The headers as shown: on two lines where that narrows a column to its texts.
  void WrapHeaders();
  void ApplySpans();

  const StringTable &Table_;
  StringTableModel *Model_;
  bool Fill_ = false;
  bool Shrink_ = false;
  bool Wrap_ = false;
  int TitleCol_ = -1;
  // What the last and the eliding column's texts need, measured at the last fit.
  int LastNeed_ = 0;
  int Eliding_ = -1;
  int ElidingNeed_ = 0;
  std::function<int(int col, int row)> Span_;
};

} // namespace zr::ui
