#include "ui/logic/ScenarioBind.h"

namespace zr::ui {

void BindScenario(U1intf &state, ScenarioEngine &engine) {
  engine.CurrentApp = [&state] { return state.CurrentApp(); };
  engine.CurrentProc = [&state] { return state.CurProcessor; };
  engine.LogLine = [&state](const std::string &text) { state.LogLine(text); };
  Hooks &h = state.Hook;
  h.ScenarioList = [&engine](double time) { engine.List(time); };
  h.ResetScenario = [&engine] { engine.ResetToStart(); };
  h.LoadAppScenario = [&engine] { engine.LoadAppScenario(); };
  // Other grids set their headers in the same hook.
  h.SetGridHeaders = [before = std::move(h.SetGridHeaders), &engine] {
    if (before) before();
    engine.SetGridHeaders();
  };
}

} // namespace zr::ui
