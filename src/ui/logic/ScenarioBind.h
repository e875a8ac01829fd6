#pragma once
#include "ui/logic/ScenarioEngine.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

// Plugs the scenario into the window's selection, log and run hooks.
void BindScenario(U1intf &state, ScenarioEngine &engine);

} // namespace zr::ui
