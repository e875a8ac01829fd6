/*
 * Builds the main controller around one shared U1intf state. The constructor hands that state to
 * the command, run, page and tune parts, routes day-log errors to the dialogs, and binds the
 * archive, grid-header and scenario hooks. StartUp resets the window state before the core's start
 * and runs the registered steps after it. ShutDown releases the selection and the applications
 * before the core shuts down.
 */
#include "ui/logic/MainLogic.h"

#include "model/znContext.h"
#include "model/znCreate.h"
#include "ui/logic/ArchiveBinding.h"
#include "ui/logic/PageFills.h"
#include "ui/logic/ScenarioBind.h"

namespace zr::ui {

MainLogic::MainLogic(MainView &view, Dialogs &dialogs, StepTimer &stepTimer, Progress &progress,
                     const std::string &programFolder)
    : State(view, dialogs, stepTimer, progress), Commands(State), Run(State),
      Log(programFolder, [&dialogs](const std::string &text) { dialogs.Error(text); }), Pages(State),
      Tunes(State) {
  State.Log = &Log;
  BindArchive(State);
  State.Hook.SetGridHeaders = [this] { SetGridHeaders(State, State.GridTextWidth); };
  BindScenario(State, Scenario);
  Tunes.BindAddWindow(Pages.Sets.Window);
}

void MainLogic::StartUp(const SystemLocale &locale, const std::string &settingsFolder) {
  ctx().Busy = true;
  State.Timer1.SetInterval(1000);
  State.ClearMessageMemos();
  State.View.ClearHeader();
  State.View.ShowPage(pgStart);
  State.ClearSelection();
  State.RebuildTree();
  U1intf::Run(State.Hook.SetGridHeaders);
  State.SimChartsReady = false;
  State.ArchiveHeaderWritten = false;
  State.ArchiveOn = false;
  State.ArchiveFileName.clear();
  StartUpCore(locale, settingsFolder, &Pages.VarAttrGrid());
  // Busy is set again after the core start, so the later steps run while busy whatever state the
  // core left.
  ctx().Busy = true;
  for (const auto &step : State.Hook.StartUpSteps)
    U1intf::Run(step);
  U1intf::Run(State.Hook.ResetCalibration);
}

void MainLogic::ShutDown() {
  ctx().Busy = true;
  Tunes.Script.DetachAll();
  // AppAt returns null past the last application, which ends the loop.
  for (std::int32_t i = 0; AppAt(i); ++i)
    State.ForgetApp(i);
  State.ClearSelection();
  ShutDownCore();
}

} // namespace zr::ui
