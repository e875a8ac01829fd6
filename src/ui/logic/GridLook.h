#pragma once
// Cell colours of the grids that paint by row, and the all-attributes grid's wheel. Colours are
// $BBGGRR (red in the low byte).
#include <cstdint>
#include <optional>
#include <string>

#include "ui/logic/GridPaint.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

// Each answers the cell's style, or nothing where the grid draws the cell its own way.
using CellLook = std::optional<GridCellStyle>;

// StringGrid11 ("Нач. условия"): row n is member n of the operator-view set.
CellLook InitialConditionsLook(const U1intf &state, int col, int row);
// StringGrid12 ("Калибровка"): row n is the n-th CV of the operator-view set.
CellLook CalibrationLook(const U1intf &state, int col, int row);
// StringGrid15 ("Все атрибуты переменных"): by the row's text in the column headed "Role". The
// columns follow the attribute table's order, so the role is found by its header, not by position.
CellLook AllAttributesLook(const U1intf &state, const StringTable &grid, int row);
// The application page's processor list.
CellLook ProcessorListLook(int row);
// StringGrid2 (the control table): how many columns a cell's text runs on over, its own included. A
// section's title runs on over the unit, value, steady-state and Min cells its row leaves empty, up
// to the sub-header of column 6.
int ControlTableSpan(const U1intf &state, int col, int row);

// The variable of the calibration grid's row (the row-th CV of the operator-view set); -1 when the
// processor has no variables or the row names no CV.
std::int32_t CalibrationRowVar(const U1intf &state, int row);

// The first visible column after one wheel step over the all-attributes grid.
int WheelLeftColumn(int leftCol, int colCount, bool down);

} // namespace zr::ui
