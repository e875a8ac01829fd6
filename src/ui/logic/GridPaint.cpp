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
    at.X += mode;
  }
  return at;
}

} // namespace zr::ui
