/*
 * Lists a processor's variable sets for the tab's set box, and fills a string grid with one header
 * row of attribute names from the variable startup table and one row per chosen member, each cell
 * read through the variable's GetParam.
 */
#include "ui/logic/AllVarAttributes.h"

#include "model/znContext.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"

namespace zr::ui {

VarSetChoice FillVarSetChoice(const TProc *proc) {
  VarSetChoice choice;
  if (!proc) return choice;
  for (const auto &set : proc->VarSets)
    choice.Names.push_back(set->Name);
  if (!choice.Names.empty()) choice.Selected = 0;
  return choice;
}

void ShowAllVarAttributes(TProc *proc, std::int32_t setIndex, const std::string &kind, StringTable &grid,
                          Dialogs &boxes) {
  if (!proc || setIndex < 0 || setIndex >= proc->VarSetCount()) {
    boxes.Message("Выберите набор переменных!");
    return;
  }
  TVarSet &set = *proc->VarSets[static_cast<std::size_t>(setIndex)];
  set.RebuildLists();
  std::vector<std::int32_t> rows;
  // Role lists are read from position 1 through RoleCount inclusive, so a count of 3 reads entries
  // 1, 2 and 3.
  const auto role = [&](std::uint8_t r) {
    for (std::int32_t i = 1; i <= set.RoleCount(r); ++i)
      rows.push_back(set.RoleList(r)[static_cast<std::size_t>(i)]);
  };
  if (kind == "CV")
    role(vrCV);
  else if (kind == "MV")
    role(vrMV);
  else if (kind == "DV")
    role(vrDV);
  else
    for (std::int32_t i = 1; i <= set.VarN(); ++i)
      rows.push_back(set.MemberIndex(i));
  // Indexes outside the processor's variables are dropped, so VarAt below only gets valid ones.
  std::erase_if(rows, [&](std::int32_t index) { return index < 0 || index >= proc->VarCount(); });
  const TAttrEditor &table = ctx().VarStartupTable;
  const int cols = table.Count();
  grid.SetRowCount(0);
  grid.SetColCount(cols);
  grid.SetRowCount(static_cast<int>(rows.size()) + 1);
  grid.SetFixedRows(1);
  // Table names are numbered from 1, so column 0 takes name 1.
  for (int c = 0; c < cols; ++c)
    grid.SetCell(c, 0, table.GetName(c + 1));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    TVar &v = proc->VarAt(rows[r]);
    for (int c = 0; c < cols; ++c)
      grid.SetCell(c, static_cast<int>(r) + 1, v.GetParam(table.GetName(c + 1)));
  }
}

} // namespace zr::ui
