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
  if (!proc || proc->VarCount() == 0 || proc->vsid < 0 || proc->vsid >= proc->VarSetCount()) return nullptr;
  return proc->VarSets[static_cast<std::size_t>(proc->vsid)].get();
}

} // namespace

CellLook InitialConditionsLook(const U1intf &state, int col, int row) {
  const TProc *proc = state.CurProcessor;
  if (!proc || proc->vsid < 0 || proc->vsid >= proc->VarSetCount()) return {};
  const TVarSet &set = *proc->VarSets[static_cast<std::size_t>(proc->vsid)];
  if (set.VarN() < 1) return {};
  if (row == 0) return {true, kLilac, CellAlign::Centre};
  const CellAlign align = col == 0 || col == 1 || col == 3 ? CellAlign::Left : CellAlign::Centre;
  if (row > set.VarN()) return {};
  const std::int32_t index = set.MemberIndex(row);
  // A member without its variable is drawn plainly.
  if (index < 0 || index >= proc->VarCount()) return {};
  return {true, RoleColor(proc->VarAt(index).Role, kLilac), align};
}

CellLook CalibrationLook(const U1intf &state, int col, int row) {
  const TVarSet *set = OperatorSet(state);
  if (!set) return {};
  const CellAlign align = col == 0 || col == 1 ? CellAlign::Left : CellAlign::Centre;
  if (row == 0) return {true, 0xFFB0B0, align};
  if (row > set->RoleCount(vrCV)) return {};
  const std::int32_t index = set->RoleList(vrCV)[static_cast<std::size_t>(row)];
  const TProc &proc = *state.CurProcessor;
  if (index < 0 || index >= proc.VarCount()) return {};
  switch (proc.VarAt(index).Io) {
  case ioBasic:
    return {true, 0xE0FFE0, align};
  case ioCalc:
    return {true, 0xB4E5FF, align};
  case ioLab:
    return {true, 0xFFE6DC, align};
  case ioEF:
    return {true, 0x97FDC4, align};
  default:
    return {};
  }
}

CellLook AllAttributesLook(const U1intf &state, const std::string &roleText, int row) {
  const TProc *proc = state.CurProcessor;
  if (!proc || proc->VarCount() == 0) return {};
  if (row == 0) return {true, kLilac, CellAlign::Left};
  return {true, RoleColor(ParseRole(roleText), kGrey), CellAlign::Left};
}

CellLook ProcessorListLook(int row) {
  // (176, 176, 255) as red, green, blue.
  return {true, row == 0 ? 0xFFB0B0u : 0xFFFFFFu, CellAlign::Left};
}

std::int32_t CalibrationRowVar(const U1intf &state, int row) {
  const TVarSet *set = OperatorSet(state);
  if (!set || row < 1 || row > set->RoleCount(vrCV)) return -1;
  const std::int32_t index = set->RoleList(vrCV)[static_cast<std::size_t>(row)];
  return index >= 0 && index < state.CurProcessor->VarCount() ? index : -1;
}

int WheelLeftColumn(int leftCol, int colCount, bool down) {
  if (down) return leftCol < colCount - 8 ? leftCol + 1 : leftCol;
  return leftCol > 0 ? leftCol - 1 : leftCol;
}

} // namespace zr::ui
