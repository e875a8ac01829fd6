#include <benchmark/benchmark.h>

#include <string>

#include "model/uDatabase.h"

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

} // namespace
