// A step of the shipped example, and the share of it that the guard of the variables' numbers
// takes: the guard entered before the step and left after it, for every variable.
#include <benchmark/benchmark.h>

#include <string>

#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znStartup.h"
#include "model/znVar.h"
#include "paired.h"

namespace {

using namespace zr;

// The example loaded and prepared as the program starts, with the solver and the switch off; the
// calculation print goes nowhere.
TApp &LoadExample() {
  ResetContext();
  StartUpCore(SystemLocale{}, std::string(ZR_SETTINGS_DIR) + "/");
  ctx().Busy = false;
  ctx().CalcPrn.SetCallback([](const std::string &) {});
  const std::int32_t index = ctx().AppFile->LoadApp(std::string(ZR_EXAMPLES_DIR) + "/stabilizer.json");
  TApp &app = *AppAt(index);
  app.PrepareRun();
  return app;
}

void Guard(TApp &app) {
  for (auto &p : app.Processors) {
    for (auto &v : p->Vars)
      v->EnterGuard();
    for (auto &v : p->Vars)
      benchmark::DoNotOptimize(v->LeaveGuard());
  }
}

void BM_ExampleStep(benchmark::State &state) {
  TApp &app = LoadExample();
  for (auto _ : state)
    app.Step();
  ShutDownCore();
}
BENCHMARK(BM_ExampleStep)->Unit(benchmark::kMicrosecond);

void BM_ExampleStepGuard(benchmark::State &state) {
  TApp &app = LoadExample();
  for (auto _ : state)
    Guard(app);
  ShutDownCore();
}
BENCHMARK(BM_ExampleStepGuard)->Unit(benchmark::kNanosecond);

// A step and a guard pass by turns; an iteration reports the time of both, so a run takes as long
// as it says. "guard_percent" is the guard's time over the step's (which holds it).
void BM_ExampleStepGuardShare(benchmark::State &state) {
  TApp &app = LoadExample();
  double steps = 0, guards = 0;
  for (auto _ : state) {
    const auto t0 = bench::Clock::now();
    app.Step();
    const auto t1 = bench::Clock::now();
    Guard(app);
    const auto t2 = bench::Clock::now();
    steps += bench::Seconds(t1 - t0);
    guards += bench::Seconds(t2 - t1);
    state.SetIterationTime(bench::Seconds(t2 - t0));
  }
  state.counters["guard_percent"] = benchmark::Counter(steps > 0 ? 100 * guards / steps : 0);
  ShutDownCore();
}
BENCHMARK(BM_ExampleStepGuardShare)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
