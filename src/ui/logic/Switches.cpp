/*
 * Maps each check-box switch to the one flag it drives. Context-wide flags and the solver's report
 * switches always take the value, while a switch that targets the current application, processor
 * or script is written only when that object exists.
 */
#include "ui/logic/Switches.h"

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znProc.h"
#include "rules/znScript.h"

namespace zr::ui {

void ApplySwitch(U1intf &state, Switch which, bool on) {
  Context &c = ctx();
  TProc *proc = state.CurProcessor;
  switch (which) {
  case Switch::ExtraChecks:
    c.ExtraChecks = on;
    break;
  case Switch::SimMode:
    if (TApp *app = state.CurrentApp()) app->SimMode = on;
    break;
  case Switch::InitInnoToZero:
    if (proc) proc->initinnotozero = on;
    break;
  case Switch::PredictTrajectory:
    if (proc) proc->PredictTrajectory = on;
    break;
  case Switch::DumpArrays:
    c.SolverSwitches.DumpArraysOn = on;
    break;
  case Switch::ChoiceFlags:
    c.SolverSwitches.ChoiceFlagsOn = on;
    break;
  case Switch::SubsystemInfo:
    c.SolverSwitches.SubsystemInfoOn = on;
    break;
  case Switch::CVInfo:
    c.SolverSwitches.CVInfoOn = on;
    break;
  case Switch::ForcedSolution:
    c.SolverSwitches.ForcedSolutionOn = on;
    break;
  case Switch::ScriptRunMemo:
    // The flag is written only when a script is the current node and its index lies within the
    // processor's scripts; otherwise the box's state is dropped.
    if (proc && state.CurKind == nkScript && state.CurObj >= 0 && state.CurObj < proc->ScriptCount())
      proc->Scripts[static_cast<std::size_t>(state.CurObj)]->ScriptRunMemoOn = on;
    break;
  }
}

} // namespace zr::ui
