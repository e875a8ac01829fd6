/*
 * Applies the processor page's "Параметры" tab to the current processor, and answers whether the
 * variables grid's context menu is offered. ApplyProcessorParams checks the period first, so a
 * refused period shows one box and changes nothing. Only after that does it store the name, the
 * comment, the period, the application's SimMode and the three processor switches, log a changed
 * period or mode, retime the run and rebuild the tree.
 */
#include "ui/logic/ProcessorParams.h"

#include <limits>

#include "model/znApp.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "ui/logic/RunControl.h"
#include "ui/logic/TypedNumber.h"

namespace zr::ui {

namespace {

constexpr const char *kBadPeriod = "Ошибка: недопустимый период работы процессора";

// The period in minutes when it gives a step interval the timer can keep; raises zr::Error for a
// text that is no number.
bool ReadPeriod(const std::string &text, double &period) {
  period = TypedFloat(text);
  // Rounded as the run's own interval is.
  const double ms = 60000.0 * period;
  // The negated comparisons also refuse NaN, and the upper bound keeps the rounding inside int.
  // Example: 0.000005 min gives 0.3 ms, which passes here but rounds to 0 and is refused below.
  if (!(ms > 0) || !(ms < static_cast<double>(std::numeric_limits<int>::max()) + 0.5)) return false;
  return RoundToInt(ms) >= 1;
}

} // namespace

void ApplyProcessorParams(U1intf &state, const ProcessorParams &params) {
  TApp *app = state.CurrentApp();
  if (!app || state.CurProc < 0 || state.CurProc >= app->ProcCount()) return;
  double period = 0;
  try {
    if (!ReadPeriod(params.Period, period)) {
      state.Boxes.Error(kBadPeriod);
      return;
    }
  } catch (const Error &e) {
    state.Boxes.Error(e.what());
    return;
  }
  TProc *proc = app->Processors[static_cast<std::size_t>(state.CurProc)].get();
  proc->SetName(params.Name);
  proc->SetComment(params.Comment);
  // The typed text is compared with the stored period's text form before it is overwritten, so a
  // log line is written only when the typed text differs from it.
  if (params.Period != FloatToText(proc->procperiod)) state.LogLine("Изменение периода работы процессора");
  proc->procperiod = period;
  if (params.SimMode != app->SimMode) state.LogLine("Изменение режима работы процессора");
  app->SimMode = params.SimMode;
  proc->initinnotozero = params.InitInnoToZero;
  proc->MinimizeMVMoves = params.MinimizeMVMoves;
  proc->PredictTrajectory = params.PredictTrajectory;
  // Retiming comes after the period and SimMode are stored, so the timer takes the new values.
  SetRunTiming(state, *app, proc);
  state.RebuildTree();
  U1intf::Run(state.Hook.ShowPageModes);
}

bool VarMenuOffered(const U1intf &state, int row) {
  const TProc *proc = state.CurProcessor;
  return proc && proc->VarCount() > 0 && row >= 1 && row < state.VarGrid.RowCount();
}

} // namespace zr::ui
