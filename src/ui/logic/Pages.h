#pragma once
// The page contents of the main window that the controller owns: the sorted lists, the variable
// page and the variable-set page with its add-variable window.
#include "ui/logic/ListViews.h"
#include "ui/logic/VarPage.h"
#include "ui/logic/VarSetPage.h"

namespace zr::ui {

class PageContents {
public:
  // Plugs the member grid's fill into the hooks.
  explicit PageContents(U1intf &state);
  ~PageContents();
  PageContents(const PageContents &) = delete;
  PageContents &operator=(const PageContents &) = delete;

  // The variable attribute table's grid, on which the start-up loads "p2var.ini".
  StringTable &VarAttrGrid();

  ListViews Lists;
  VarPage Var;
  VarSetPage Sets;

private:
  U1intf &S;
};

} // namespace zr::ui
