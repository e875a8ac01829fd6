/*
 * Builds the relation, dynamics, tune and script pages over one window state, plugs the tune and
 * script fills into its hooks and binds their grids by designer name.
 */
#include "ui/logic/TunePages.h"

#include "model/znProc.h"
#include "ui/logic/U1intf.h"
#include "ui/logic/VarSetPage.h"

namespace zr::ui {

TunePages::TunePages(U1intf &state)
    : Relation(state), Dynamics(state), Tune(state, Relation, Dynamics), Script(state) {
  state.Hook.ShowTune = [this] { Tune.ShowTune(); };
  state.Hook.ShowScript = [this] { Script.ShowScript(); };
  state.BindGrid("StringGrid6", &Tune.Matrix);
  state.BindGrid("StringGrid8", &Dynamics.MVGrid);
  state.BindGrid("StringGrid9", &Dynamics.CVGrid);
}

void TunePages::BindAddWindow(AddVarWindow &window) {
  Tune.ShowAddWindow = [&window](const TuneAddRequest &request) {
    TProc *proc = request.Tune.Processor();
    if (!proc) return;
    std::vector<std::int32_t> indices;
    // The request holds variable Orders, but the window is opened with list indices in the
    // processor the tune still belongs to.
    for (const std::int32_t order : request.Orders)
      indices.push_back(proc->VarIndexOfOrder(order));
    window.Open(request.Caption, request.Inputs ? waAddInpVar : waAddOutpVar, indices);
  };
}

} // namespace zr::ui
