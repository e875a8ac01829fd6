// Saving and loading whole applications through the application file (the example and one of
// 100 variables), beside nlohmann's dump and parse of the same bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "files/znAtomicWrite.h"
#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znTables.h"
#include "model/znVar.h"

namespace {

using namespace zr;

std::string Bytes(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A fresh list on the shipped tables; the switch on keeps identifiers, so every save is alike.
void FreshList() {
  ResetContext();
  InitAppList(std::string(ZR_SETTINGS_DIR) + "/");
  LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
  ctx().DecimalMark = '.';
  ctx().ExtraChecks = true;
}

std::string Folder() {
  const auto dir =
      std::filesystem::temp_directory_path() / ("zr-appfile-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir.string();
}

// The text of one of the two applications: 0 the example, 1 a processor of 100 variables.
std::string AppBytes(std::int64_t which) {
  const std::string example = std::string(ZR_EXAMPLES_DIR) + "/stabilizer.json";
  if (which == 0) return Bytes(example);
  FreshList();
  TApp &app = *AppAt(NewApp());
  TProc &p = *app.AddProcessor();
  for (int v = 0; v < 100; ++v) {
    auto &var = static_cast<TVar &>(*p.AddAndRegister(ctVar));
    var.SetName("TAG" + IntToText(v));
    var.SetParam("value", FloatToText(v * 1.25));
  }
  return ctx().AppFile->AppText(app);
}

void BM_LoadApp(benchmark::State &state) {
  const std::string bytes = AppBytes(state.range(0));
  FreshList();
  const std::string file = Folder() + "/load.json";
  std::ofstream(file, std::ios::binary) << bytes;
  for (auto _ : state) {
    const std::int32_t index = ctx().AppFile->LoadApp(file);
    state.PauseTiming();
    if (index < 0) state.SkipWithError("the load failed");
    DeleteApp(index);
    state.ResumeTiming();
  }
  std::filesystem::remove_all(std::filesystem::path(file).parent_path());
  FreeAppList();
}
BENCHMARK(BM_LoadApp)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The atomic write syncs the file to disk: that dominates, so the text alone is timed as well.
// A save reads its text back with the reader before it writes.
void BM_SaveApp(benchmark::State &state) {
  const std::string bytes = AppBytes(state.range(0));
  FreshList();
  const std::int32_t index = ctx().AppFile->LoadAppFromText(bytes, "x.json");
  const std::string file = Folder() + "/save.json";
  for (auto _ : state)
    if (!ctx().AppFile->SaveApp(index, file)) state.SkipWithError("the save failed");
  std::filesystem::remove_all(std::filesystem::path(file).parent_path());
  FreeAppList();
}
BENCHMARK(BM_SaveApp)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same save without the read-back: the text written atomically (the pre-save check, a few
// string joins, left out as well).
void BM_SaveAppWithoutReadBack(benchmark::State &state) {
  const std::string bytes = AppBytes(state.range(0));
  FreshList();
  TApp &app = *AppAt(ctx().AppFile->LoadAppFromText(bytes, "x.json"));
  const std::string file = Folder() + "/save.json";
  for (auto _ : state)
    WriteFileAtomic(file, ctx().AppFile->AppText(app));
  std::filesystem::remove_all(std::filesystem::path(file).parent_path());
  FreeAppList();
}
BENCHMARK(BM_SaveAppWithoutReadBack)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AppText(benchmark::State &state) {
  const std::string bytes = AppBytes(state.range(0));
  FreshList();
  TApp &app = *AppAt(ctx().AppFile->LoadAppFromText(bytes, "x.json"));
  for (auto _ : state)
    benchmark::DoNotOptimize(ctx().AppFile->AppText(app));
  FreeAppList();
}
BENCHMARK(BM_AppText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AppNlohmannParse(benchmark::State &state) {
  const std::string text = AppBytes(state.range(0)).substr(3);
  for (auto _ : state)
    benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
}
BENCHMARK(BM_AppNlohmannParse)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AppNlohmannDump(benchmark::State &state) {
  const auto tree = nlohmann::ordered_json::parse(AppBytes(state.range(0)).substr(3));
  for (auto _ : state)
    benchmark::DoNotOptimize(tree.dump());
}
BENCHMARK(BM_AppNlohmannDump)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
