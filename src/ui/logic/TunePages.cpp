#include "ui/logic/TunePages.h"

#include "ui/logic/U1intf.h"

namespace zr::ui {

TunePages::TunePages(U1intf &state)
    : Relation(state), Dynamics(state), Tune(state, Relation, Dynamics), Script(state) {
  state.Hook.ShowTune = [this] { Tune.ShowTune(); };
  state.Hook.ShowScript = [this] { Script.ShowScript(); };
  state.BindGrid("StringGrid6", &Tune.Matrix);
  state.BindGrid("StringGrid8", &Dynamics.MVGrid);
  state.BindGrid("StringGrid9", &Dynamics.CVGrid);
}

} // namespace zr::ui
