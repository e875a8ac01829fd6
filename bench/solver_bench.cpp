// One control-action calculation at 10, 30 and 100 variables on seeded problems whose plan loops
// end at their first trial, with CLP solving the same lexicographic LP. Counters: the time ratio to
// CLP, the gap to the LP's optimum (violation first, then objective), chain runs and plan trials.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>

#include "calc/SolverLP.h"
#include "calc/znSolven.h"
#include "model/znApp.h"

namespace {

using namespace zr;
using namespace zr::test;

// Half MVs, half CVs: MV i holds CV i; every other MV touches CV 1 lightly, so the system is one.
// CV 1 starts outside and the first plan (MV 1 alone) brings it in; the last CV is a MAX.
Problem Chain(std::size_t n) {
  std::mt19937 e(static_cast<std::mt19937::result_type>(n));
  const std::size_t half = n / 2;
  Problem p;
  p.k.assign(half, std::vector<double>(half, 0));
  for (std::size_t i = 0; i < half; ++i) {
    p.uLo.push_back(-10);
    p.uHi.push_back(10);
    p.k[i][i] = 1 + Uniform(e);
    if (i > 0) p.k[i][0] = 0.01 * Uniform(e);
    p.yLo.push_back(i == 0 ? 5 : -20 - 5 * Uniform(e));
    p.yHi.push_back(i == 0 ? 8 : 20 + 5 * Uniform(e));
    p.mode.push_back(i + 1 == half ? 2 : 3);
    p.priority.push_back(1 + static_cast<std::int32_t>(i % 3));
  }
  return p;
}

void BM_SolveControls(benchmark::State &state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  ResetContext();
  ctx().CalcPrn.SetCallback({});
  TApp app;
  TProc &proc = *app.AddProcessor();
  proc.ActMode = proc.ReqMode = cmActive;
  proc.controlmode = cmAut;
  const Problem p = Chain(n);
  const ProblemVars vars = BuildProblem(proc, p);
  double ours = 0, clp = 0, gap = 0, chain = 0, trials = 0;
  bool objectiveOnly = true;
  for (auto _ : state) {
    for (const auto &v : proc.Vars)
      v->SSValue = v->CorrValue = v->CalcValue = 0;
    auto solver = std::make_unique<TSolver>(proc);
    const auto t0 = std::chrono::steady_clock::now();
    solver->Run();
    const auto t1 = std::chrono::steady_clock::now();
    const std::vector<double> optimum = SolveLP(p);
    const auto t2 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    ours += std::chrono::duration<double>(t1 - t0).count();
    clp += std::chrono::duration<double>(t2 - t1).count();
    chain = static_cast<double>(solver->ChainRuns);
    trials = static_cast<double>(solver->PlanTrials);
    if (!optimum.empty()) gap = LexGap(Evaluate(p, Controls(vars)), Evaluate(p, optimum), objectiveOnly);
  }
  state.counters["ratio"] = benchmark::Counter(clp > 0 ? ours / clp : 0);
  state.counters["gap"] = benchmark::Counter(gap);
  state.counters["gap_is_objective"] = benchmark::Counter(objectiveOnly ? 1 : 0);
  state.counters["chain_runs"] = benchmark::Counter(chain);
  state.counters["plan_trials"] = benchmark::Counter(trials);
}
BENCHMARK(BM_SolveControls)->Arg(10)->Arg(30)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
