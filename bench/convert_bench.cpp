#include <benchmark/benchmark.h>

#include "model/znError.h"

static void BM_CutUtf8(benchmark::State &state) {
  const std::string text(300, 'a');
  for (auto _ : state)
    benchmark::DoNotOptimize(zr::CutUtf8(text, 255));
}
BENCHMARK(BM_CutUtf8);
