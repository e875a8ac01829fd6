#pragma once
// Process-wide state of the core, kept in one object so that every test can start clean.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "calc/tau2Record.h"
#include "model/uDatabase.h"
#include "model/uPrint.h"

namespace zr {

// Debug switches of the control-action solver, global to the program; the main window binds them.
struct TSolverSwitches {
  bool DumpArraysOn = false;
  bool SubsystemInfoOn = true;
  bool ChoiceFlagsOn = true;
  bool CVInfoOn = true;
  bool ForcedSolutionOn = true;
};

// The monotonic clock (CLOCK_MONOTONIC) in nanoseconds.
std::int64_t SystemMonotonicNs();
// The nanosecond part of its resolution; false when it cannot be read.
bool SystemMonotonicResolution(std::int64_t &nanoseconds);
// Random integer in [0, n) from the context's SeriesColorEngine (n >= 1).
std::int32_t DrawSeriesColorRandom(std::int32_t n);

class TApp;
class TProc;
class TOPCServer;
class TProc;
class TZantComponent;
class TZantAppFile;
struct TArchiveState;

struct Context {
  // Decimal mark of the system's number format ("," under a Russian locale, "." under C).
  char DecimalMark = '.';
  // The "Включить доп. проверки" switch: full run-time behaviour instead of design-time calculation.
  bool ExtraChecks = false;
  // Short date format of the user's locale; the GUI fills it from Qt.
  std::string ShortDateFormat = "dd.MM.yyyy";
  // Long time format of the user's locale; the GUI fills it from Qt.
  std::string LongTimeFormat = "HH:mm:ss";
  // Wall clock as a TDateTime (days since 30.12.1899); injected so tests repeat.
  std::function<double()> Now;
  // Monotonic clock in nanoseconds for the stage stopwatches; injected so tests repeat.
  std::function<std::int64_t()> MonotonicNs = SystemMonotonicNs;
  std::function<bool(std::int64_t &nanoseconds)> MonotonicResolution = SystemMonotonicResolution;
  // The stopwatches' clock data, written at the first stopwatch made (0 and false until then).
  std::int64_t StopWatchFrequency = 0;
  bool StopWatchHighResolution = false;
  // The first colour of a new timing series; apart from the signals' source, so that making
  // processors leaves their sequence alone.
  std::function<std::int32_t(std::int32_t n)> SeriesColorRandom = DrawSeriesColorRandom;
  std::minstd_rand SeriesColorEngine;
  // Access letter of a key in a component kind's parameter table (' ' for a key it lacks).
  // Tests feed a table; start-up plugs in the loaded parameter tables.
  std::function<char(std::uint8_t componentType, const std::string &key)> AccessLetter;

  // Message sinks, silent until the GUI or a test binds them.
  TPrn LogPrn;
  TPrn DetailPrn;
  TPrn ModePrn;
  TPrn CheckPrn;
  TPrn CalcPrn;
  // The data servers' run-time reports: an outage and its end, a link's failure told once.
  // The window puts each line into its log with the time.
  TPrn ExchangePrn;
  // Warnings for the user (a missing settings file); the GUI shows a box, without it LogPrn.
  std::function<void(const std::string &)> Notifier = NotifyToLog;
  // Collation of text sorts; the GUI injects the locale's.
  TTextCollator TextCollator = CompareBytes;
  // Parameter tables per component kind; VarStartupTable keeps file order for new variables.
  TAttrEditor ProcParamTable;
  TAttrEditor VarParamTable;
  TAttrEditor VarStartupTable;
  TAttrEditor VarSetParamTable;
  TAttrEditor EFParamTable;
  TAttrEditor RuleSetParamTable;
  // How many compiled lines one script run may execute before it is stopped.
  std::int64_t ScriptLineBudget = 1'000'000;
  // Sample period of the discrete blocks; a run's preparation sets it to the application's time step.
  double SamplePeriod = 1.0;
  // The loop-design toolkit's parameter record.
  TASRdata ASR = DefaultASRdata();
  // 1 while model elements being prepared also restart their dynamic state (a load, an element edit).
  std::int32_t FullElementReset = 0;
  // False while the control-action solver runs, so that a re-entrant call can refuse.
  bool SolverReady = true;
  // The control-action calculation for one processor; empty until the solver is installed.
  std::function<void(TProc &)> Solver;
  TSolverSwitches SolverSwitches;
  // The solver's random starting points in [0, 1); its engine is never reseeded, so a run repeats.
  std::function<double()> SolverRandom;
  std::mt19937 SolverEngine;
  // The main window's busy flag: its timers do nothing while it is set.
  bool Busy = false;
  // Data-server makers by protocol that take the place of the built-in kinds (tests put doubles here).
  std::map<std::uint8_t, std::function<std::unique_ptr<TOPCServer>()>> ServerMakers;
  // Makers of a processor's components by type that take the place of the built-in classes (tests put
  // doubles here); a maker must make a component of its own type.
  std::map<std::uint8_t, std::function<std::unique_ptr<TZantComponent>(TProc *)>> ComponentMakers;
  // Put in front of a mimic diagram's background picture name when the picture is loaded.
  std::string MnemoFolder;
  // Random integer in [0, n) for the simulated signals of variables (n >= 1). The default draws
  // from SignalEngine, seeded once from Now at the first draw; tests plug in a fake.
  std::function<std::int32_t(std::int32_t n)> SignalRandom;
  std::mt19937 SignalEngine;
  bool SignalEngineSeeded = false;
  // The application file last opened; the load command starts from it.
  std::string LastAppFileName;
  // Draws the identifiers a save gives; reseeded from Now's whole seconds before every draw.
  std::mt19937 AppIDEngine;
  // Keep these two last: at exit they are freed first, while the sinks above still work.
  // The open applications (none until InitAppList) and the one application-file object.
  std::unique_ptr<std::vector<std::unique_ptr<TApp>>> AppList;
  std::unique_ptr<TZantAppFile> AppFile;
  // The run-time archive's state (files/UnitArchive), made at first use.
  std::unique_ptr<TArchiveState> ArchiveData;
};

Context &ctx();
// Restores every process-wide setting to its start value.
void ResetContext();

// Restores ExtraChecks when it leaves scope.
class ExtraChecksGuard {
public:
  explicit ExtraChecksGuard(bool value);
  ~ExtraChecksGuard();
  ExtraChecksGuard(const ExtraChecksGuard &) = delete;
  ExtraChecksGuard &operator=(const ExtraChecksGuard &) = delete;

private:
  bool saved_;
};

// Sets FullElementReset to 1 and back to what it was when it leaves scope, even on a raise.
class FullElementResetGuard {
public:
  FullElementResetGuard();
  ~FullElementResetGuard();
  FullElementResetGuard(const FullElementResetGuard &) = delete;
  FullElementResetGuard &operator=(const FullElementResetGuard &) = delete;

private:
  std::int32_t saved_;
};

// Sets the script line budget and restores it when it leaves scope.
class ScriptLineBudgetGuard {
public:
  explicit ScriptLineBudgetGuard(std::int64_t lines);
  ~ScriptLineBudgetGuard();
  ScriptLineBudgetGuard(const ScriptLineBudgetGuard &) = delete;
  ScriptLineBudgetGuard &operator=(const ScriptLineBudgetGuard &) = delete;

private:
  std::int64_t saved_;
};

// The system clock as a TDateTime in local time.
double SystemNow();

} // namespace zr
