#pragma once
// The main window's controller as one object: the selection state, the commands, the run control
// and the day log, with the start-up and shut-down steps around the core's.
#include <memory>
#include <string>
#include <vector>

#include "model/znStartup.h"
#include "ui/logic/AppCommands.h"
#include "ui/logic/DayLog.h"
#include "ui/logic/RunControl.h"
#include "ui/logic/TunePages.h"
#include "ui/logic/ScenarioEngine.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

class MainLogic {
public:
  // programFolder (ending in a separator) holds the day log.
  MainLogic(MainView &view, Dialogs &dialogs, StepTimer &stepTimer, Progress &progress,
            const std::string &programFolder);

  U1intf State;
  AppCommands Commands;
  RunControl Run;
  DayLog Log;
  TunePages Tunes;
  ScenarioEngine Scenario;

  // Busy until the first application exists or a run starts; nothing selected, the tree empty, the
  // grid headers set, no charts, the archive off; the core's start (locale, list, tables); then the
  // later pages' steps and the calibration reset. The sinks are bound by the window before.
  void StartUp(const SystemLocale &locale, const std::string &settingsFolder);
  // Busy for good; the selection let go before the applications are freed; the tables released.
  void ShutDown();
};

} // namespace zr::ui
