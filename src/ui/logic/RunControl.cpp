/*
 * Drives the current application's runs from two timers and the run commands. Timer1Tick steps
 * every application, then writes archive rows and refreshes the grids; Timer2Tick counts down the
 * seconds to the next data exchange. StartRun and StopRun set the run flags of the application and
 * its processors and keep the run button in step through SetRunButton, whose stored state
 * StartStop reads to pick one of them. SetRunTiming derives the step timer's interval and the
 * countdown from the accelerated mode or the processor's period. Re-entry flags held by Held keep
 * the ticks out of each other, out of a running NSteps and out of a nested OPC switch.
 */
#include "ui/logic/RunControl.h"

#include <cmath>
#include <exception>
#include <limits>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znCreate.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "servers/znServer.h"

namespace zr::ui {

namespace {

// Holds a re-entry flag for one scope.
class Held {
public:
  // The flag is set on construction and cleared, not restored, on destruction, so every return or
  // exception out of the scope clears it; callers therefore test the flag before holding it, as
  // both ticks and OPCSwitch do.
  explicit Held(bool &flag) : flag_(flag) { flag_ = true; }
  ~Held() { flag_ = false; }
  Held(const Held &) = delete;
  Held &operator=(const Held &) = delete;

private:
  bool &flag_;
};

// The step timer's interval in accelerated mode, used whatever the processor's period is.
constexpr int kAcceleratedInterval = 1000;

// "На N шагов" runs a whole number of steps, one at least.
std::string BadStepCount(const std::string &text) {
  return "Ошибка: \"" + text + "\" не является целым числом больше нуля";
}

} // namespace

// Example: 0.5 minutes gives 30000; zero, a negative period or NaN fail the ms > 0 test and give
// 0; 40000 minutes gives 2.4e9, past the int range, so the largest int is returned instead of
// overflowing the cast.
int PeriodInterval(double periodMinutes) {
  const double ms = 60000.0 * periodMinutes;
  if (!(ms > 0)) return 0;
  if (ms >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(RoundToInt(ms));
}

// Example: 1.5 minutes gives 90 steps; the rounded value is held in 64 bits so that results past
// either 32-bit bound are clamped rather than narrowed.
std::int32_t PeriodSteps(double periodMinutes) {
  const std::int64_t steps = RoundToInt(60.0 * periodMinutes);
  if (steps > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (steps < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(steps);
}

// Accelerated mode ignores the period: a fixed interval, a time step of 1 and one step per period.
// Otherwise the period sets all three, and with no processor nothing but the countdown's source is
// missing, so nothing changes. TimeCounter is loaded only when a processor exists.
void SetRunTiming(U1intf &state, TApp &app, TProc *proc) {
  if (app.SimMode) {
    state.Timer1.SetInterval(kAcceleratedInterval);
    app.TimeStep = 1.0;
    if (proc) proc->procperiodsteps = 1;
  } else if (proc) {
    const double period = proc->procperiod;
    state.Timer1.SetInterval(PeriodInterval(period));
    app.TimeStep = period;
    proc->procperiodsteps = PeriodSteps(period);
  }
  if (proc) app.TimeCounter = proc->procperiodsteps;
}

// RunButtonStop_ is what StartStop reads to choose start or stop, so the button is changed only
// through here.
void RunControl::SetRunButton(bool stop) {
  RunButtonStop_ = stop;
  S.View.ShowRunButton(stop);
}

void RunControl::ShowRunButton() {
  SetRunButton(S.CurProcessor && S.CurProcessor->goproc);
}

// Called after a tick that has variables, after OneStep and after NSteps.
void RunControl::RefreshAfterStep() {
  U1intf::Run(S.Hook.RefreshOperatorGrid);
  U1intf::Run(S.Hook.RefreshLinkValues);
  // While the switch is off the label keeps what the switch said last.
  if (S.CurProcessor && S.CurProcessor->opcmode) S.View.SetOPCLabel(OPCStateText(*S.CurProcessor));
}

// Servers are checked in list order and only the first with Outage set is named.
std::string OPCStateText(const TProc &proc) {
  if (!proc.opcmode) return "ОРС выкл.";
  for (const auto &server : proc.Servers)
    if (server->Outage) return "Нет связи с сервером " + server->Alias;
  return "Подключение установлено";
}

// Every application steps, not only the current one; the scenario, archive and refresh then act on
// the current one. Busy being set skips the whole tick.
void RunControl::Timer1Tick() {
  if (InTick1_ || StepsRunning_) return;
  Held held(InTick1_);
  if (S.CurApp < 0 || AppCount() == 0 || ctx().Busy) return;
  TApp *app = S.CurrentApp();
  if (!app || !app->goapp) return;
  // What the step moves is no edit; what was changed before it is.
  EditTracker::RunScope run(S.Edits);
  try {
    // Re-evaluated after the steps because the selection, the processor and goapp can change
    // during them.
    const auto withVars = [&] {
      return S.CurProc >= 0 && S.CurProcessor && S.CurProcessor->VarCount() > 0 && app->goapp;
    };
    if (withVars() && S.Hook.ScenarioList) S.Hook.ScenarioList(app->CurTime);
    for (std::int32_t i = 0; i < AppCount(); ++i)
      AppAt(i)->GuardedStep();
    // A box inside the step may have let the user change the selection.
    app = S.CurrentApp();
    if (!app) return;
    // Reloads the countdown that Timer2Tick decrements, so it restarts at the period's step count
    // after each step.
    if (S.CurProcessor) app->TimeCounter = S.CurProcessor->procperiodsteps;
    // The header goes out once, just before the first row, and only while the application still
    // runs after its step.
    if (S.ArchiveOn && app->goapp) {
      if (!S.ArchiveHeaderWritten) {
        U1intf::Run(S.Hook.WriteArchiveHeader);
        S.ArchiveHeaderWritten = true;
      }
      U1intf::Run(S.Hook.WriteArchiveRow);
      U1intf::Run(S.Hook.AppendOnlineTrendPoints);
    }
    if (withVars()) RefreshAfterStep();
    if (S.TrendRun && S.SimChartsReady) U1intf::Run(S.Hook.AppendSimValues);
  } catch (const std::exception &e) {
    // A raising step leaves the application stopped: say so on the button, and show one box
    // while the guard keeps further ticks out.
    StopRun();
    S.Boxes.Error(e.what());
  } catch (...) {
    StopRun();
    S.Boxes.Error("Ошибка: непредвиденный сбой шага");
  }
}

// Counts down only in normal mode while running; otherwise the text is left as a blank. Example:
// after Timer1Tick loads TimeCounter with 60, the following ticks show 59, 58 and so on until the
// next reload.
void RunControl::Timer2Tick() {
  if (InTick2_ || StepsRunning_) return;
  Held held(InTick2_);
  if (ctx().Busy || S.CurApp < 0) return;
  S.View.SetCountdownText(" ");
  TApp *app = S.CurrentApp();
  if (!app || app->SimMode || !app->goapp) return;
  EditTracker::RunScope run(S.Edits);
  app->TimeCounter -= 1;
  S.View.SetCountdownText("До обмена данными осталось " + FloatToText(app->TimeCounter) + " сек.");
}

void RunControl::StartStop() {
  if (RunButtonStop_)
    StopRun();
  else
    StartRun();
}

// PrepareRun, the operator grid refresh and TrendRun happen even when the application already
// runs; only the flags, button and timing are skipped then. Busy is cleared because Timer1Tick
// does nothing while it is set. With PacketGo every processor starts, otherwise only the current
// one.
void RunControl::StartRun() {
  EditTracker::RunScope run(S.Edits);
  S.LogLine("Запуск симуляции");
  U1intf::Run(S.Hook.AssignArchiveFile);
  TApp *app = S.CurrentApp();
  if (!app) return;
  app->PrepareRun();
  U1intf::Run(S.Hook.RefreshOperatorGrid);
  S.TrendRun = true;
  if (app->goapp) return;
  ctx().Busy = false;
  TProc *proc = S.CurProcessor;
  app->goapp = true;
  if (proc) proc->goproc = true;
  if (app->PacketGo)
    for (auto &p : app->Processors)
      p->goproc = true;
  SetRunButton(true);
  SetRunTiming(S, *app, proc);
  S.View.SetCountdownText(" ");
}

// TrendRun is cleared in any case, but a current processor that is not running ends the call
// there. Without PacketGo only the current processor stops; example: with another processor still
// running, goapp is set true again and the button still shows start.
void RunControl::StopRun() {
  S.TrendRun = false;
  TProc *proc = S.CurProcessor;
  if (proc && !proc->goproc) return;
  TApp *app = S.CurrentApp();
  if (!app) return;
  S.LogLine("Останов симуляции");
  app->goapp = false;
  if (proc) proc->goproc = false;
  if (app->PacketGo) {
    for (auto &p : app->Processors)
      p->goproc = false;
  } else {
    // The application runs on while one of its processors does.
    for (auto &p : app->Processors)
      if (p->goproc) app->goapp = true;
  }
  SetRunButton(false);
}

// Only while the current processor is stopped. Unlike NSteps, PrepareRun runs on every single
// step, and only the current application steps.
void RunControl::OneStep() {
  TApp *app = S.CurrentApp();
  TProc *proc = S.CurProcessor;
  if (!app || !proc || proc->goproc) return;
  EditTracker::RunScope run(S.Edits);
  S.LogLine("Просчет на один шаг");
  U1intf::Run(S.Hook.AssignArchiveFile);
  app->PrepareRun();
  if (S.Hook.ScenarioList) S.Hook.ScenarioList(app->CurTime);
  app->Step();
  RefreshAfterStep();
  if (S.SimChartsReady) U1intf::Run(S.Hook.AppendSimValues);
}

void RunControl::NSteps() {
  TApp *app = S.CurrentApp();
  TProc *proc = S.CurProcessor;
  if (!app || !proc || proc->goproc) return;
  // A count from a file that the field would refuse.
  if (app->RunN < 1) {
    S.Boxes.Error(BadStepCount(IntToText(app->RunN)));
    return;
  }
  EditTracker::RunScope run(S.Edits);
  S.LogLine("Просчет нескольких шагов");
  U1intf::Run(S.Hook.AssignArchiveFile);
  // PrepareNeeded is set by ResetToStart, so a run of several steps after a reset starts prepared.
  if (app->PrepareNeeded) app->PrepareRun();
  const std::int32_t count = app->RunN;
  // Example: a RunN of 49 runs without the progress box, 50 shows it.
  const bool shown = count >= kProgressSteps;
  // The timers stay out while the steps run, also inside the progress box's event loop.
  Held running(StepsRunning_);
  if (shown) S.Steps.Begin(count);
  // Ends the progress box on every way out, an exception from a step included; it is destroyed
  // before running, so the box ends while the timers are still kept out.
  struct EndProgress {
    Progress *progress;
    ~EndProgress() {
      if (progress) progress->End();
    }
  } end{shown ? &S.Steps : nullptr};
  for (std::int32_t i = 0; i < count; ++i) {
    if (S.Hook.ScenarioList) S.Hook.ScenarioList(app->CurTime);
    app->Step();
    if (S.SimChartsReady) U1intf::Run(S.Hook.AppendSimValues);
    // Advance is given the count of steps done; a false return stops the loop, as does a change of
    // current application, since app would no longer be the selection.
    if (shown && !S.Steps.Advance(i + 1)) break;
    if (S.CurrentApp() != app) break;
  }
  RefreshAfterStep();
}

// Halves the interval while running until it is 10 or less; example: 1000 goes to 500, 250, 125,
// 62, 31, 15, 7 and then stays.
void RunControl::SpeedUp() {
  S.LogLine("Ускорение счета");
  const TApp *app = S.CurrentApp();
  const int interval = S.Timer1.Interval();
  if (app && app->goapp && interval > 10) S.Timer1.SetInterval(interval / 2);
}

// The run is stopped first; the time is zeroed before the cleared charts get their first point, so
// that point sits at the start.
void RunControl::ResetToStart() {
  EditTracker::RunScope run(S.Edits);
  S.LogLine("Сброс на начало");
  StopRun();
  if (S.CurProcessor) S.CurProcessor->ResetToStart();
  TApp *app = S.CurrentApp();
  if (app) app->PrepareNeeded = true;
  U1intf::Run(S.Hook.ResetScenario);
  S.View.SetNextActionText("Следующее действие: 1");
  if (app) app->CurTime = 0;
  if (S.SimChartsReady) {
    U1intf::Run(S.Hook.ClearSimCharts);
    U1intf::Run(S.Hook.AppendSimValues);
  }
  U1intf::Run(S.Hook.RefreshOperatorGrid);
  S.ClearMessageMemos();
}

// opcmode is set before connecting. Switching off clears opcmode and changes the label only when
// DisconnectServers succeeds. Every outcome, a failed switch either way included, ends by stopping
// the run.
void RunControl::OPCSwitch(bool checked) {
  TProc *proc = S.CurProcessor;
  // The box unchecked by a failed switch-on runs this again: that switch-off is not the user's.
  if (!proc || InOPCSwitch_) return;
  Held switching(InOPCSwitch_);
  // Going online or offline is run state, not an edit.
  EditTracker::RunScope run(S.Edits);
  if (checked) {
    proc->opcmode = true;
    if (proc->ConnectServers()) {
      S.View.SetOPCLabel("Подключение установлено");
      S.LogLine("Включен OPC");
    } else {
      // The servers that did connect are let go.
      proc->DisconnectServers();
      S.View.SetOPCChecked(false);
      S.View.SetOPCLabel("Подключение не установлено");
      S.LogLine("Не удалось подключиться к OPC");
    }
  } else if (proc->DisconnectServers()) {
    proc->opcmode = false;
    S.View.SetOPCLabel("Подключение разорвано");
    S.LogLine("Выключен OPC");
  }
  StopRun();
}

void RunControl::ShowOPCSwitch() {
  const TProc *proc = S.CurProcessor;
  S.View.ShowOPCSwitch(proc && proc->opcmode, proc ? OPCStateText(*proc) : "ОРС выкл.");
}

void RunControl::ShowTrends() {
  U1intf::Run(S.Hook.AssignArchiveFile);
  U1intf::Run(S.Hook.ShowTrendWindow);
}

// RunN is checked before anything changes, so a bad count leaves the application as it was; it is
// trimmed for parsing but reported as typed, and "0" fails with the step-count message. A
// ControlMode other than 0 or 1 keeps the processor's mode; a VarSet of -1 or the current one
// skips the window refresh. The processor is read again for PrepareRun because the refresh can
// change it.
void RunControl::ApplySimParams(const SimParams &params) {
  TApp *app = S.CurrentApp();
  if (!app) return;
  std::int32_t runN = 0;
  if (!TryStrictInt(TrimBlanks(params.RunN), runN))
    throw Error("Ошибка: \"" + params.RunN + "\" не является целым числом");
  if (runN < 1) throw Error(BadStepCount(params.RunN));
  app->RunN = runN;
  app->SimMode = params.SimMode;
  TProc *proc = S.CurProcessor;
  if (proc) {
    if (params.ControlMode == 0 || params.ControlMode == 1)
      proc->controlmode = static_cast<std::uint8_t>(params.ControlMode);
    proc->initinnotozero = params.InitInnoToZero;
  }
  S.RebuildTree();
  if (proc && params.VarSet >= 0 && params.VarSet != proc->vsid) {
    proc->vsid = params.VarSet;
    S.CurKind = nkSimulation;
    S.RefreshWindow();
  }
  if (S.CurProcessor) S.CurProcessor->PrepareRun();
  U1intf::Run(S.Hook.RefreshOperatorGrid);
}

} // namespace zr::ui
