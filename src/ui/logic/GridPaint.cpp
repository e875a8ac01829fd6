/*
 * Places a cell's text: vertically centred in every mode, horizontally by the alignment mode, with
 * run-on text falling back to left placement once it overflows its own cell.
 */
#include "ui/logic/GridPaint.h"

namespace zr::ui {

GridPoint GridTextOrigin(const GridRect &cell, int textWidth, int textHeight, int mode) {
  GridPoint at{cell.Left, cell.Top + (cell.Height - textHeight) / 2};
  switch (mode) {
  case gaLeft:
    at.X += GridTextMargin;
    break;
  case gaRight:
    at.X += cell.Width - textWidth - GridTextMargin;
    break;
  case gaCenter:
    at.X += (cell.Width - textWidth) / 2;
    break;
  default:
    // Any mode above gaCenter is a pixel offset: mode 10 starts the text 10 px from the left edge.
    at.X += mode;
  }
  return at;
}

GridPoint GridRunOnOrigin(const GridRect &cell, int textWidth, int textHeight, int mode) {
  // A text 50 px wide fits a 56 px cell (50 + 2 × 3).
  if (textWidth + 2 * GridTextMargin <= cell.Width) return GridTextOrigin(cell, textWidth, textHeight, mode);
  return GridTextOrigin(cell, textWidth, textHeight, gaLeft);
}

} // namespace zr::ui
