// Formula-like expressions with bound variables: the expression object's text route against
// muparser on the same values, after checking that both give the same numbers.
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "expr_compare.h"
#include "model/znContext.h"
#include "paired.h"

namespace {

void BM_FormulaExpressions_vs_muparser(benchmark::State &state) {
  zr::ResetContext();
  zr::bench::ExprBench bench;
  bench.SetValues(zr::bench::ExprValueSets()[0]);
  std::vector<std::size_t> items(bench.Count());
  std::iota(items.begin(), items.end(), std::size_t{0});
  for (std::size_t i : items)
    if (!bench.Agree(i)) {
      state.SkipWithError("the two evaluators disagree");
      return;
    }
  zr::bench::RunPaired(
      state, items, [&](std::size_t i) { benchmark::DoNotOptimize(bench.Ours(i)); },
      [&](std::size_t i) { benchmark::DoNotOptimize(bench.Reference(i)); });
}
BENCHMARK(BM_FormulaExpressions_vs_muparser)->UseManualTime();

} // namespace
