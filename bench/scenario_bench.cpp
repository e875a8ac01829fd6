// The scenario's per-step applying call on a full scenario over a 1000-variable processor, with the
// stored index still right and with every index stale (found by name), and the rebuild of the run
// order and table of 100 actions.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "files/znScenario.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "ui/logic/ScenarioEngine.h"

namespace {

using namespace zr;

constexpr int kVars = 1000;

struct Plant {
  std::unique_ptr<TApp> app;
  TProc *proc;
  ui::ScenarioEngine engine;

  // 100 actions on the last 100 variables (DVs), due at once; stale indices point at variable 0.
  explicit Plant(bool staleIndex) {
    ResetContext();
    ctx().Now = [] { return 46000.5; };
    app = std::make_unique<TApp>();
    proc = app->AddProcessor();
    for (int i = 0; i < kVars; ++i) {
      auto &v = static_cast<TVar &>(*proc->AddAndRegister(ctVar));
      v.SetName("V" + std::to_string(i));
      v.Role = vrDV;
    }
    engine.CurrentApp = [this] { return app.get(); };
    engine.CurrentProc = [this] { return proc; };
    engine.NewScenario("B", "");
    for (int k = 0; k < TScenario::kMaxActions; ++k) {
      TAction a;
      a.VarName = "V" + std::to_string(kVars - TScenario::kMaxActions + k);
      a.VarIndex = staleIndex ? 0 : kVars - TScenario::kMaxActions + k;
      a.ParamName = std::string(kParamValue);
      a.ParamValue = k;
      a.StepDelay = 0;
      engine.ActionAdd(a);
    }
  }
};

void ApplyTick(benchmark::State &state, bool stale) {
  Plant plant(stale);
  ui::ScenarioEngine &e = plant.engine;
  for (auto _ : state) {
    if (e.NextAction > TScenario::kMaxActions) e.NextAction = 1;
    e.List(1.0);
  }
  benchmark::DoNotOptimize(plant.proc->VarAt(kVars - 1).CalcValue);
}

void BM_ScenarioTickIndexHit(benchmark::State &state) {
  ApplyTick(state, false);
}
BENCHMARK(BM_ScenarioTickIndexHit);

void BM_ScenarioTickByName(benchmark::State &state) {
  ApplyTick(state, true);
}
BENCHMARK(BM_ScenarioTickByName);

void BM_ScenarioRebuild100(benchmark::State &state) {
  Plant plant(false);
  for (auto _ : state)
    plant.engine.TableChange();
  benchmark::DoNotOptimize(plant.engine.Table.RowCount());
}
BENCHMARK(BM_ScenarioRebuild100);

} // namespace
