#pragma once
// The common painter of the main window's owner-drawn grids, and the delegate and header that
// hand it every cell of a grid with the cell's style.
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <optional>

#include "ui/logic/GridPaint.h"

class QPainter;

namespace zr::ui {

class StringGridView;

// Fills the cell with the background and draws the text in the font colour at GridTextOrigin of
// the mode, in the painter's font, line by line; a line wider than the cell within its margins is
// elided. A cell
// that spans the empty cells after its own column gives `ownWidth`, that column's width: the text
// is placed in its own column and runs on (GridRunOnOrigin). Colours are 0x00BBGGRR.
void PaintGridCell(QPainter &painter, const QRect &cell, const QString &text, int mode,
                   std::uint32_t background, std::uint32_t fontColor, int ownWidth = 0);
// The same with the style's weight.
void PaintGridCell(QPainter &painter, const QRect &cell, const QString &text, const GridCellStyle &style,
                   int ownWidth = 0);

// The style of a cell by (column, row); none keeps Qt's own look.
using GridStyleFn = std::function<std::optional<GridCellStyle>(int col, int row)>;

// Paints the cells of any item view; rows are the model's.
class GridCellDelegate : public QStyledItemDelegate {
public:
  GridCellDelegate(GridStyleFn style, QObject *parent);
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  // The room the cell's text takes as painted: its weight and margins.
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  // How a cell of the model is painted; none for Qt's own look.
  std::optional<GridCellStyle> Style(int col, int row) const { return Style_(col, row); }

private:
  GridStyleFn Style_;
};

// The width a text takes in a painted cell of that font, weight and placement mode, margins
// included; a text of several lines takes the width of its widest.
int GridTextRoom(const QFont &font, const QString &text, bool bold, int mode = gaLeft);

// Paints the sections of a horizontal header; the style is asked for row 0.

class GridHeaderView : public QHeaderView {
public:
  GridHeaderView(GridStyleFn style, QWidget *parent);
  // How a section is painted; none for Qt's own look.
  std::optional<GridCellStyle> Style(int logicalIndex) const { return Style_(logicalIndex, 0); }

protected:
  void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
  QSize sectionSizeFromContents(int logicalIndex) const override;

private:
  GridStyleFn Style_;
};

// Gives the grid owner-drawn cells and header row; the style is asked by table row (0 the header).
void SetGridPainter(StringGridView &grid, GridStyleFn style);

} // namespace zr::ui
