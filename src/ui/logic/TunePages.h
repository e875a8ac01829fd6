#pragma once
// The tune page with its relation page and dynamics tabs, and the script page: one object that
// the controller owns and that plugs their fills into the window's hooks.
#include "ui/logic/RelationPage.h"
#include "ui/logic/ScriptPage.h"
#include "ui/logic/TuneDynamics.h"
#include "ui/logic/TunePage.h"

namespace zr::ui {

class AddVarWindow;

class TunePages {
public:
  explicit TunePages(U1intf &state);
  TunePages(const TunePages &) = delete;
  TunePages &operator=(const TunePages &) = delete;

  // The tune's "add input/output" entries open the set page's add-variable window.
  void BindAddWindow(AddVarWindow &window);

  RelationPage Relation;
  TuneDynamics Dynamics;
  TunePage Tune;
  ScriptPage Script;
};

} // namespace zr::ui
