#include "ui/logic/ScenarioBind.h"

#include "model/znProc.h"

namespace zr::ui {

void BindScenario(U1intf &state, ScenarioEngine &engine) {
  engine.CurrentApp = [&state] { return state.CurrentApp(); };
  engine.CurrentProc = [&state] { return state.CurProcessor; };
  engine.LogLine = [&state](const std::string &text) { state.LogLine(text); };
  engine.Editing = [&state](TProc &proc, const std::function<void()> &apply) {
    state.Edits.Edit(proc.App(), apply);
  };
  Hooks &h = state.Hook;
  h.ScenarioList = [&engine](double time) { engine.List(time); };
  h.ResetScenario = [&engine] { engine.ResetToStart(); };
  h.LoadAppScenario = [&engine] { engine.LoadAppScenario(); };
  h.UnsavedScenario = [&engine](const TApp *closing) { return engine.UnsavedName(closing); };
  h.SaveScenario = [&engine] { return engine.SaveBeforeClose(); };
  h.DropScenarioEdits = [&engine] { engine.DropEdits(); };
  state.AppReleasing.push_back([&engine](const TApp *app) { engine.AppReleasing(app); });
  // The grid headers hook clears the table and writes its headers with every other grid's; the
  // scenario outlives the application whose close cleared it, so its rows are written again.
  state.BindGrid("StringGrid7", &engine.Table);
  h.SetGridHeaders = [&engine, clear = std::move(h.SetGridHeaders)] {
    if (clear) clear();
    engine.FillTable();
  };
}

} // namespace zr::ui
