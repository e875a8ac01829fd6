#pragma once
// The check boxes of the main window that copy their state into a switch and do nothing else.
#include "ui/logic/U1intf.h"

namespace zr::ui {

enum class Switch {
  ExtraChecks,       // "Включить доп. проверки": the extra-checks switch
  SimMode,           // the current application's accelerated mode
  InitInnoToZero,    // the current processor's "initinnotozero"
  PredictTrajectory, // the current processor's trajectory prediction
  DumpArrays,        // the solver's report switches
  ChoiceFlags,
  SubsystemInfo,
  CVInfo,
  ForcedSolution,
  ScriptRunMemo // the current script's "scriptrunmemoon"
};

// Writes the switch; a switch whose target is not there (no application, processor or script
// current) does nothing.
void ApplySwitch(U1intf &state, Switch which, bool on);

} // namespace zr::ui
