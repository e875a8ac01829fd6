// One tune step in automatic mode over a 20 x 30 matrix of first-order lags with delay, and the
// same 600 lags and delays through liquid-dsp's IIR filter and delay objects (single precision, so
// a speed comparison only).
#include <benchmark/benchmark.h>

#include <liquid/liquid.h>

#include <memory>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"

namespace {

using namespace zr;

// The 20 inputs and 30 outputs give the 600 element pairs both benchmarks drive. The liquid-dsp
// benchmark reuses the lag and delay so its filters match the tune's denominator "10.000000 1" and
// its delay of 3.
constexpr int kInputs = 20;
constexpr int kOutputs = 30;
constexpr double kLag = 10;
constexpr double kDelay = 3;

// Registers a variable as Active in both its actual and requested mode. Its bands are nested, each
// inside the last: valid ±1e9, limits ±1e8, control ±1e7 and control L/H ±1e6. The MV values the
// loop writes (0 to 6) lie well inside all of them.
TVar &AddVar(TProc &p, TVarRole role) {
  auto &v = static_cast<TVar &>(*p.AddAndRegister(ctVar));
  v.Role = role;
  v.ActMode = v.ReqMode = cmActive;
  v.ValidLL = -1e9;
  v.ValidHL = 1e9;
  v.LimitMin = -1e8;
  v.LimitMax = 1e8;
  v.ControlMin = -1e7;
  v.ControlMax = 1e7;
  v.ControlL = -1e6;
  v.ControlH = 1e6;
  return v;
}

// Argument 0 or 1, read through state.range(0), switches trajectory prediction off or on, so the
// two runs differ only in that flag.
void BM_TuneStep(benchmark::State &state) {
  ResetContext();
  TApp app;
  TProc &p = *app.AddProcessor();
  p.controlmode = cmAut;
  p.PredictTrajectory = state.range(0) != 0;
  std::vector<TVar *> mvs, cvs;
  for (int i = 0; i < kInputs; ++i)
    mvs.push_back(&AddVar(p, vrMV));
  for (int j = 0; j < kOutputs; ++j)
    cvs.push_back(&AddVar(p, vrCV));
  // The set lists the 20 MVs first and then the 30 CVs, by their component indexes. It is the only
  // set this processor is given, which is why the tune links to set 0.
  auto &set = static_cast<TVarSet &>(*p.AddAndRegister(ctVarSet));
  for (TVar *v : mvs)
    set.AddMember(p.IndexOfComponent(v));
  for (TVar *v : cvs)
    set.AddMember(p.IndexOfComponent(v));
  auto &tune = static_cast<TTune &>(*p.AddAndRegister(ctTune));
  tune.AssociateVarSet(0);
  // Indexes are 1-based over HVOrder and VVOrder. The gain 0.01 * (i + j) runs from 0.02 at (1,1)
  // to 0.5 at (20,30).
  for (int i = 1; i <= kInputs; ++i)
    for (int j = 1; j <= kOutputs; ++j) {
      TETF &e = tune.CreateElement(i, j);
      e.inputOrder = tune.HVOrder[i];
      e.OutputOrder = tune.VVOrder[j];
      e.ETFtyp = etfTransfer;
      e.k = 0.01 * (i + j);
      e.num = "1";
      e.denum = std::to_string(kLag) + " 1";
      e.timeDelay = kDelay;
      tune.Ctrl(i, j) = 1;
    }
  {
    // The rebuild runs inside the guard's scope, which closes before any Step.
    FullElementResetGuard full;
    tune.Rebuild();
  }
  int step = 0;
  // Warm up: the trajectory work copy takes its storage once.
  tune.Step();
  // The scope opens only after the warm-up step, so its one-time storage is left out.
  // "allocs/step" divides the count by the iterations and reads 0 when steady steps allocate
  // nothing.
  zr::bench::AllocationScope allocations;
  for (auto _ : state) {
    for (int i = 0; i < kInputs; ++i)
      mvs[static_cast<std::size_t>(i)]->SSValue = (step + i) % 7;
    ++step;
    tune.Step();
    benchmark::DoNotOptimize(cvs.front()->CalcValue);
  }
  state.counters["allocs/step"] =
      benchmark::Counter(static_cast<double>(allocations.Made()) / static_cast<double>(state.iterations()));
  // Reports 1 when the tune still flags a rebuild after the loop.
  state.counters["rebuilds"] = tune.RebuildNeeded ? 1 : 0;
}
BENCHMARK(BM_TuneStep)->ArgName("trajectories")->Arg(0)->Arg(1);

// The same 600 lags, sampled alike (b0 = T / (T + lag), a1 = -lag / (T + lag)), and delays.
void BM_LiquidLagsAndDelays(benchmark::State &state) {
  // With T = 1 and lag 10, b0 = 1/11 and a1 = -10/11. The steady gain b0 / (1 + a1) is therefore
  // 1, as for a first-order lag with gain 1.
  const float t = 1.0f, lag = static_cast<float>(kLag);
  std::vector<iirfilt_rrrf> filters;
  std::vector<wdelayf> delays;
  for (int n = 0; n < kInputs * kOutputs; ++n) {
    float b[2] = {t / (t + lag), 0.0f};
    float a[2] = {1.0f, -lag / (t + lag)};
    filters.push_back(iirfilt_rrrf_create(b, 2, a, 2));
    delays.push_back(wdelayf_create(static_cast<unsigned>(kDelay)));
  }
  std::vector<float> inputs(kInputs), outputs(kOutputs);
  int step = 0;
  for (auto _ : state) {
    for (int i = 0; i < kInputs; ++i)
      inputs[static_cast<std::size_t>(i)] = static_cast<float>((step + i) % 7);
    ++step;
    for (int j = 0; j < kOutputs; ++j) {
      float sum = 0;
      for (int i = 0; i < kInputs; ++i) {
        // Filters are laid out output-major: j = 1, i = 2 gives n = 22.
        const std::size_t n = static_cast<std::size_t>(j * kInputs + i);
        float y = 0, delayed = 0;
        iirfilt_rrrf_execute(filters[n], inputs[static_cast<std::size_t>(i)], &y);
        // Each step pushes before it reads, so every filtered value passes through its own delay
        // line before it is weighted.
        wdelayf_push(delays[n], y);
        wdelayf_read(delays[n], &delayed);
        // i + j + 2 with 0-based i and j matches the tune's 0.01 * (i + j) with 1-based indexes.
        sum += 0.01f * static_cast<float>(i + j + 2) * delayed;
      }
      outputs[static_cast<std::size_t>(j)] = sum;
    }
    benchmark::DoNotOptimize(outputs.data());
  }
  // Each filter and delay object is created with a liquid create call and must be destroyed here.
  for (std::size_t n = 0; n < filters.size(); ++n) {
    iirfilt_rrrf_destroy(filters[n]);
    wdelayf_destroy(delays[n]);
  }
}
BENCHMARK(BM_LiquidLagsAndDelays);

} // namespace
