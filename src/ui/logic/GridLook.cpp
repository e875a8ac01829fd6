/*
 * Chooses the background and text placement of the cells of row-painted grids. The choice comes
 * from the current processor's operator-view set (the set at index vsid), the variables' roles and
 * their Io kinds. An empty optional lets the grid draw the cell its own way. The file also holds
 * the control table's column span, the variable behind a calibration row and the wheel step of the
 * all-attributes grid. All of these are stateless and read only CurProcessor and the grid they are
 * given.
 */
#include "ui/logic/GridLook.h"

#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"

namespace zr::ui {

namespace {

constexpr std::uint32_t kLilac = 0xF0CAA6;
constexpr std::uint32_t kGrey = 0xF0F0F0;
constexpr std::uint32_t kGreen = 0xE0FFE0;
constexpr std::uint32_t kYellow = 0xBCFFFF;
constexpr std::uint32_t kPink = 0xEBECFF;

// POV, CV, MV and DV have fixed colours, and any other role gets `other`, so one mapping serves
// grids with different fallbacks (lilac for initial conditions, grey for all attributes).
std::uint32_t RoleColor(TVarRole role, std::uint32_t other) {
  switch (role) {
  case vrPOV:
    return kGrey;
  case vrCV:
    return kGreen;
  case vrMV:
    return kYellow;
  case vrDV:
    return kPink;
  default:
    return other;
  }
}

const TVarSet *OperatorSet(const U1intf &state) {
  const TProc *proc = state.CurProcessor;
  // Null when there is no processor, the processor has no variables, or vsid lies outside the set
  // list.
  if (!proc || proc->VarCount() == 0 || proc->vsid < 0 || proc->vsid >= proc->VarSetCount()) return nullptr;
  return proc->VarSets[static_cast<std::size_t>(proc->vsid)].get();
}

// Font colour and weight keep the GridCellStyle defaults (black, not bold).
CellLook Look(std::uint32_t background, int mode) {
  GridCellStyle style;
  style.Background = background;
  style.Mode = mode;
  return style;
}

} // namespace

CellLook InitialConditionsLook(const U1intf &state, int col, int row) {
  const TProc *proc = state.CurProcessor;
  if (!proc || proc->vsid < 0 || proc->vsid >= proc->VarSetCount()) return {};
  const TVarSet &set = *proc->VarSets[static_cast<std::size_t>(proc->vsid)];
  if (set.VarN() < 1) return {};
  if (row == 0) return Look(kLilac, gaCenter);
  // Columns 0, 1 and 3 are left-aligned and the others centred; the header row is lilac and
  // centred regardless of column.
  const int align = col == 0 || col == 1 || col == 3 ? gaLeft : gaCenter;
  // Rows past the member count are drawn plainly: with 3 members, row 4 answers nothing.
  if (row > set.VarN()) return {};
  const std::int32_t index = set.MemberIndex(row);
  // A member without its variable is drawn plainly.
  if (index < 0 || index >= proc->VarCount()) return {};
  return Look(RoleColor(proc->VarAt(index).Role, kLilac), align);
}

CellLook CalibrationLook(const U1intf &state, int col, int row) {
  const TVarSet *set = OperatorSet(state);
  if (!set) return {};
  const int align = col == 0 || col == 1 ? gaLeft : gaCenter;
  // The header row takes the column's alignment: left for columns 0 and 1, centred for the others.
  if (row == 0) return Look(GridHeaderColor, align);
  if (row > set->RoleCount(vrCV)) return {};
  // Row n reads entry n of the CV list directly; rows above RoleCount(vrCV) are drawn plainly.
  const std::int32_t index = set->RoleList(vrCV)[static_cast<std::size_t>(row)];
  const TProc &proc = *state.CurProcessor;
  if (index < 0 || index >= proc.VarCount()) return {};
  // The colour depends on the variable's Io kind; any Io outside the four listed lets the grid
  // draw the cell.
  switch (proc.VarAt(index).Io) {
  case ioBasic:
    return Look(0xE0FFE0, align);
  case ioCalc:
    return Look(0xB4E5FF, align);
  case ioLab:
    return Look(0xFFE6DC, align);
  case ioEF:
    return Look(0x97FDC4, align);
  default:
    return {};
  }
}

CellLook AllAttributesLook(const U1intf &state, const StringTable &grid, int row) {
  const TProc *proc = state.CurProcessor;
  if (!proc || proc->VarCount() == 0) return {};
  if (row == 0) return Look(kLilac, gaLeft);
  std::string role;
  // The role's column is looked up by the text "Role" in row 0. With no such column, or a row past
  // the grid, the role text stays empty and is parsed as it is.
  if (row < grid.RowCount() && grid.RowCount() > 0)
    for (int c = 0; c < grid.ColCount(); ++c)
      if (grid.Cell(c, 0) == "Role") {
        role = grid.Cell(c, row);
        break;
      }
  return Look(RoleColor(ParseRole(role), kGrey), gaLeft);
}

CellLook ProcessorListLook(int row) {
  // (176, 176, 255) as red, green, blue.
  return Look(row == 0 ? GridHeaderColor : GridWhite, gaLeft);
}

int ControlTableSpan(const U1intf &state, int col, int row) {
  constexpr int kTitleColumn = 1, kSubHeaderColumn = 6;
  const TProc *proc = state.CurProcessor;
  // Only column 1 of a data row can span; every other cell spans itself alone.
  if (!proc || col != kTitleColumn || row < 1) return 1;
  const std::vector<std::int32_t> &entries = proc->OpLayout.OpRows;
  if (static_cast<std::size_t>(row) >= entries.size() ||
      entries[static_cast<std::size_t>(row)] < OpHeaderEntry)
    return 1;
  // A title spans 6 - 1 = 5 columns, 1 through 5, stopping before the sub-header in column 6.
  return kSubHeaderColumn - kTitleColumn;
}

std::int32_t CalibrationRowVar(const U1intf &state, int row) {
  const TVarSet *set = OperatorSet(state);
  // The lookup matches CalibrationLook: -1 for the header row 0, rows past the CV count, or an
  // index outside the variable range.
  if (!set || row < 1 || row > set->RoleCount(vrCV)) return -1;
  const std::int32_t index = set->RoleList(vrCV)[static_cast<std::size_t>(row)];
  return index >= 0 && index < state.CurProcessor->VarCount() ? index : -1;
}

int WheelLeftColumn(int leftCol, int colCount, bool down) {
  // Scrolling down stops when leftCol reaches colCount - 8. With 20 columns, 11 goes to 12 and 12
  // stays at 12. Scrolling up stops at 0.
  if (down) return leftCol < colCount - 8 ? leftCol + 1 : leftCol;
  return leftCol > 0 ? leftCol - 1 : leftCol;
}

} // namespace zr::ui
