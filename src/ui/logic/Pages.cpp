#include "ui/logic/Pages.h"

#include "model/znContext.h"

namespace zr::ui {

PageContents::PageContents(U1intf &state) : Lists(state), Var(state), Sets(state), S(state) {
  S.Hook.ShowVarSetMembers = [this] { Sets.ShowVarSetMembers(); };
}

PageContents::~PageContents() {
  // The context's variable table must not keep a grid that goes with this controller.
  TAttrEditor &table = ctx().VarParamTable;
  if (table.HasGrid() && table.Grid() == &VarAttrGrid()) table.Done();
}

StringTable &PageContents::VarAttrGrid() {
  return S.GridTable("StringGrid13");
}

} // namespace zr::ui
