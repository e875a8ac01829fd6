// Writing and reading an application of 10 processors x 100 variables, beside nlohmann's own dump
// and parse of the same text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znProc.h"
#include "model/znTables.h"
#include "model/znVar.h"
#include "support/FileWalk.h"

namespace {

using namespace zr;

// Ten processors of 100 variables each, 1,000 in all; for example TAG-3-42 holds 42 x 1.25 = 52.5.
std::unique_ptr<TApp> ScaledApp() {
  ResetContext();
  LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
  // The variable startup table is filled from p2var.ini after the parameter tables are loaded.
  ctx().VarStartupTable.Init();
  ctx().VarStartupTable.LoadFromFile(std::string(ZR_SETTINGS_DIR) + "/p2var.ini");
  auto app = std::make_unique<TApp>();
  for (int p = 0; p < 10; ++p) {
    TProc &proc = *app->AddProcessor();
    for (int v = 0; v < 100; ++v) {
      auto &var = static_cast<TVar &>(*proc.AddAndRegister(ctVar));
      var.SetName("TAG-" + IntToText(p) + "-" + IntToText(v));
      var.SetParam("value", FloatToText(v * 1.25));
    }
  }
  return app;
}

void BM_FileWrite(benchmark::State &state) {
  auto app = ScaledApp();
  for (auto _ : state)
    benchmark::DoNotOptimize(test::WriteAppText(*app));
}
BENCHMARK(BM_FileWrite)->Unit(benchmark::kMillisecond);

void BM_FileRead(benchmark::State &state) {
  auto app = ScaledApp();
  // The text is written once, outside the loop, so only the read is timed.
  const std::string text = test::WriteAppText(*app);
  for (auto _ : state) {
    // A fresh application on each pass, so every read starts empty.
    TApp back;
    test::ReadAppText(text, back);
    benchmark::DoNotOptimize(back.Processors.size());
  }
}
BENCHMARK(BM_FileRead)->Unit(benchmark::kMillisecond);

// The library alone on the same text: the floor under the two above.
void BM_NlohmannDump(benchmark::State &state) {
  auto app = ScaledApp();
  const std::string text = test::WriteAppText(*app);
  // The tree is parsed once from the text minus its first three bytes, so only the dump is timed.
  const auto tree = nlohmann::ordered_json::parse(text.substr(3));
  for (auto _ : state)
    benchmark::DoNotOptimize(tree.dump());
}
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State &state) {
  auto app = ScaledApp();
  const std::string text = test::WriteAppText(*app).substr(3);
  for (auto _ : state)
    benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

} // namespace
