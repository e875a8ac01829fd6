#pragma once
// The requested-mode selectors of the component pages, the processor's control mode and the run
// scope. Each acts at once on a user's choice and logs one line; page fills never call them.
#include <cstdint>
#include <string>

#include "ui/logic/U1intf.h"

namespace zr {
class TZantComponent;
}

namespace zr::ui {

// Whose requested mode a selector changes.
enum class ReqModeTarget {
  App,     // ComboBox25, the current application
  Proc,    // ComboBox26, the current processor
  VarSet,  // ComboBox27, the set at CurObj
  Tune,    // ComboBox28, the tune at CurObj
  Formula, // ComboBox29, the formula at CurObj
  Script,  // ComboBox30, the script at CurObj
  SimProc  // ComboBox9 of the simulation page, the current processor
};

// The component the selector acts on now; none when the selection does not name one.
TZantComponent *ReqModeComponent(const U1intf &state, ReqModeTarget target);
// The text between the mode and the component's name in the log line.
const char *ReqModeSuffix(ReqModeTarget target);

// Logs "Изменение ReqMode=<mode of the index><suffix><name>" and requests the mode the selector's
// text names; the component may refuse it, and the line stays.
void ChangeReqMode(U1intf &state, ReqModeTarget target, std::int32_t index, const std::string &text);

// The control-mode selector: logs a change, stores the mode, runs the solver step and refills the
// simulation page, also when the mode was already set.
void ChangeControlMode(U1intf &state, std::int32_t index);

// The run-scope radios: all processors of the application, or only the current one.
void SetRunScope(U1intf &state, bool allProcessors);

} // namespace zr::ui
