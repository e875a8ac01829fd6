// Parameter tables: the access letter of a key as the checked setters ask it, and the load of a
// large table file of every mix of lines, with the heap it needs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "AllocCounter.h"
#include "model/uDatabase.h"
#include "model/znContext.h"

namespace {

// The variable table as the checked setters see it: no grid, file order.
const zr::TAttrEditor &VarTable() {
  static const zr::TAttrEditor table = [] {
    zr::TAttrEditor t;
    t.LoadFromFile(std::string(ZR_SETTINGS_DIR) + "/p2var.ini");
    return t;
  }();
  return table;
}

void Lookup(benchmark::State &state, const std::string &key) {
  const zr::TAttrEditor &table = VarTable();
  for (auto _ : state)
    benchmark::DoNotOptimize(table.AccessCharOf(key));
}

void BM_AccessCharOfFirstKey(benchmark::State &state) {
  // Looked up in capitals, as keys arrive from links and rules.
  std::string key = VarTable().GetName(1);
  for (char &c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  Lookup(state, key);
}
BENCHMARK(BM_AccessCharOfFirstKey);

void BM_AccessCharOfLastKey(benchmark::State &state) {
  Lookup(state, VarTable().GetName(VarTable().Count()));
}
BENCHMARK(BM_AccessCharOfLastKey);

void BM_AccessCharOfAbsentKey(benchmark::State &state) {
  Lookup(state, "nosuchattribute");
}
BENCHMARK(BM_AccessCharOfAbsentKey);

// Every key of the table in turn; the time is per key.
void BM_AccessCharOfEveryKey(benchmark::State &state) {
  const zr::TAttrEditor &table = VarTable();
  std::vector<std::string> keys;
  for (int r = 1; r <= table.Count(); ++r)
    keys.push_back(table.GetName(r));
  for (auto _ : state)
    for (const std::string &key : keys)
      benchmark::DoNotOptimize(table.AccessCharOf(key));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_AccessCharOfEveryKey);

// ---- loading a large table ----

enum Mix { mComments, mBlanks, mRows, mMixed };
constexpr const char *kMixNames[] = {"comments", "blank lines", "attribute rows", "every kind mixed"};
constexpr std::int64_t kFileBytes = std::int64_t{50} << 20;

// The table files, written once per run into a folder of their own and removed at exit.
struct LargeFiles {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zr-bench-tables-" + std::to_string(getpid()));
  LargeFiles() { std::filesystem::create_directories(dir); }
  ~LargeFiles() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string Path(Mix mix) {
    const std::filesystem::path file = dir / (std::to_string(mix) + ".ini");
    if (!std::filesystem::exists(file)) Write(file, mix);
    return file.string();
  }
  static void Write(const std::filesystem::path &file, Mix mix) {
    std::ofstream out(file, std::ios::binary);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    std::string line;
    for (std::int64_t written = 0, k = 0; written < kFileBytes; ++k) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      int kind = mix == mMixed ? static_cast<int>(state >> 61) % 5 : mix;
      switch (kind) {
      case mComments:
        line = "// a comment line that explains the next rows " + std::to_string(k) + "\n";
        break;
      case mBlanks:
        line = (state >> 40) % 2 ? "\n" : "\r\n";
        break;
      case mRows:
        line = "Key" + std::to_string(k) + "|Название параметра " + std::to_string(k) + "|0|ra+++\n";
        break;
      default:
        line = (state >> 40) % 2 ? "+++n\n" : "+-+s\r\n";
        break;
      }
      out << line;
      written += static_cast<std::int64_t>(line.size());
    }
  }
};

LargeFiles &Files() {
  static LargeFiles files;
  return files;
}

void BM_LoadTable(benchmark::State &state) {
  const Mix mix = static_cast<Mix>(state.range(0));
  const std::string path = Files().Path(mix);
  state.SetLabel(kMixNames[mix]);
  zr::ResetContext();
  int rows = 0;
  long long peak = 0;
  for (auto _ : state) {
    zr::bench::ResetPeakBytes();
    const long long held = zr::bench::HeldBytes();
    zr::TAttrEditor table;
    table.LoadFromFile(path);
    rows = table.Count();
    peak = zr::bench::PeakBytes() - held;
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
  state.counters["rows"] = rows;
  state.counters["peak MB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["peak bytes/row"] = rows > 0 ? static_cast<double>(peak) / rows : 0;
}
BENCHMARK(BM_LoadTable)->DenseRange(mComments, mMixed)->Unit(benchmark::kMillisecond);

} // namespace
