#pragma once
// Runs of the current application: the step timer's tick, the countdown, start, stop, single and
// multiple steps, speed-up, reset, the OPC switch, the trend window and the run parameters.
#include <cstdint>
#include <string>

#include "ui/logic/U1intf.h"

namespace zr::ui {

// The run parameters as the simulation page's "Параметры" tab holds them.
struct SimParams {
  std::string RunN = "10";
  bool SimMode = true;
  // "ручной  (MAN)" 0, "автоматический (AUT)" 1; -1 when nothing is chosen.
  std::int32_t ControlMode = -1;
  bool InitInnoToZero = true;
  // The chosen variable set; -1 when none is chosen.
  std::int32_t VarSet = -1;
};

class RunControl {
public:
  // From this many steps on, "  На N шагов" shows its progress.
  static constexpr std::int32_t kProgressSteps = 50;

  explicit RunControl(U1intf &state) : S(state) {}

  void Timer1Tick();
  void Timer2Tick();
  // "Старт"/"Стоп".
  void StartStop();
  bool Running() const { return RunButtonStop_; }
  // The run button as the current processor's run flag says.
  void ShowRunButton();
  void StartRun();
  void StopRun();
  void OneStep();
  void NSteps();
  void SpeedUp();
  void ResetToStart();
  void OPCSwitch(bool checked);
  // The OPC box and its label as the current processor's switch stands; no handler runs.
  void ShowOPCSwitch();
  void ShowTrends();
  void ApplySimParams(const SimParams &params);

private:
  void SetRunButton(bool stop);
  // The operator grid, the links' value column and the OPC label, after a tick or a step command.
  void RefreshAfterStep();

  U1intf &S;
  bool RunButtonStop_ = false;
  bool InTick1_ = false;
  bool InTick2_ = false;
  bool StepsRunning_ = false;
  bool InOPCSwitch_ = false;
};

// The OPC label for a processor's switch: "ОРС выкл." while it is off, the first server that does not
// answer while one does not, else "Подключение установлено".
std::string OPCStateText(const TProc &proc);

// The step timer's interval, the application's time step and countdown and the processor's steps per
// period, from the accelerated mode and the processor's period.
void SetRunTiming(U1intf &state, TApp &app, TProc *proc);

// The step timer's interval for a processor period in minutes (60000 x period, halves to even),
// 0 for a period that gives no positive interval, at most the largest int.
int PeriodInterval(double periodMinutes);
// Steps per period (60 x period, halves to even), kept within 32 bits.
std::int32_t PeriodSteps(double periodMinutes);

} // namespace zr::ui
