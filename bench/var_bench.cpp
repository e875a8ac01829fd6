// One before/after pass over 100 variables, which must not allocate, and the key getters and
// setter of a variable.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znProc.h"
#include "model/znVar.h"

namespace {

using namespace zr;

// 100 Active variables of every role on one processor, with limits, averaging, calibration,
// prediction, step limits and simulated signals switched on.
struct Plant {
  // The processor belongs to app; the variables are owned by the fixture's vector.
  TApp app;
  TProc *proc;
  std::vector<std::unique_ptr<TVar>> vars;

  Plant() {
    ResetContext();
    // The clock is fixed at 46000.5, so every time-dependent path sees the same moment on every
    // run.
    ctx().Now = [] { return 46000.5; };
    proc = app.AddProcessor();
    // Roles cycle with i % 5, giving 20 variables of each role.
    const std::uint8_t roles[] = {vrCV, vrMV, vrDV, vrUV, vrPOV};
    for (int i = 0; i < 100; ++i) {
      auto v = std::make_unique<TVar>(proc);
      const std::uint8_t role = roles[i % 5];
      v->Role = role;
      v->SetValidRange("-1000", "1000");
      v->SetLimitRange("-100", "100");
      v->SetControlRange("-50", "50");
      for (const char *kv :
           {"limited|1", "averagetime|5", "maxmoveup|2", "maxmovedown|2", "movecontrol|1",
            "calibrationstatus|2", "predictioncontrol|1", "ssedge|0.05", "innovationrate|1",
            "maxinnovationsize|10", "optimizationdirect|3", "signalsima|10", "signalsimt1|20"}) {
        // Each entry is split at the bar: "averagetime|5" sets key "averagetime" to "5".
        const std::string pair = kv;
        const auto bar = pair.find('|');
        v->SetParam(pair.substr(0, bar), pair.substr(bar + 1));
      }
      // Signal kinds run 1..10 with i % 10, even variables read linked, and ProcValue is the
      // variable's index.
      v->SignalSimType = 1 + i % 10;
      v->LinkedRead = i % 2 == 0;
      v->ProcValue = i;
      // The state is reset and the modes set active only after every range and parameter is in
      // place.
      v->ResetState();
      v->SetModesActive();
      vars.push_back(std::move(v));
    }
  }
  // Every variable finishes BeforeStep before any AfterStep. The CalcValue change (k % 7) - 3 lies
  // in -3..3; k = 10 gives 0.
  void Step(int k) {
    for (auto &v : vars)
      v->BeforeStep();
    for (auto &v : vars) {
      v->CalcValue += (k % 7) - 3; // what the solver would write
      v->AfterStep();
    }
  }
};

void BM_VarPasses(benchmark::State &state) {
  Plant plant;
  plant.Step(0); // the first draw seeds the signal source
  int k = 1;
  // The scope opens after the seeding step. Any allocation during the timed passes fails the run
  // through SkipWithError, while the counter still reports the count.
  const zr::bench::AllocationScope scope;
  for (auto _ : state)
    plant.Step(k++);
  const long made = scope.Made();
  state.counters["allocations"] = static_cast<double>(made);
  if (made != 0) state.SkipWithError("the passes allocated");
}
BENCHMARK(BM_VarPasses);

// The same eight keys feed GetParam and GetParamRaw, so the two benchmarks compare on equal work.
const char *const kKeys[] = {"value",   "controlmin",        "role",       "movecontrol",
                             "labtime", "calibrationstatus", "timefilter", "labcalibrationoldval"};

void BM_VarGetParam(benchmark::State &state) {
  Plant plant;
  TVar &v = *plant.vars[0];
  for (auto _ : state)
    for (const char *key : kKeys)
      benchmark::DoNotOptimize(v.GetParam(key));
}
BENCHMARK(BM_VarGetParam);

void BM_VarGetParamRaw(benchmark::State &state) {
  Plant plant;
  TVar &v = *plant.vars[0];
  for (auto _ : state)
    for (const char *key : kKeys)
      benchmark::DoNotOptimize(v.GetParamRaw(key));
}
BENCHMARK(BM_VarGetParamRaw);

void BM_VarGetParamValue(benchmark::State &state) {
  Plant plant;
  TVar &v = *plant.vars[0];
  // The keys are built as strings once, outside the loop, so the timing leaves out their
  // construction; "SV" is upper-case.
  const std::string keys[] = {"value", "controlmin", "role", "movecontrol", "SV", "calibrationstatus"};
  for (auto _ : state)
    for (const std::string &key : keys)
      benchmark::DoNotOptimize(v.GetParamValue(key));
}
BENCHMARK(BM_VarGetParamValue);

void BM_VarSetParam(benchmark::State &state) {
  Plant plant;
  // This is an MV, since roles[1] is vrMV. The pairs mix a comma decimal, a role name, a non-Latin
  // text, a number and a word flag, and each iteration writes the same values again.
  TVar &v = *plant.vars[1];
  const std::string pairs[][2] = {{"procvalue", "12,5"},          {"controll", "-40"}, {"role", "MV"},
                                  {"labupdatestatus", "Принято"}, {"priority", "3"},   {"hidden", "true"}};
  for (auto _ : state)
    for (const auto &p : pairs)
      v.SetParam(p[0], p[1]);
}
BENCHMARK(BM_VarSetParam);

} // namespace
