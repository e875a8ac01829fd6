#pragma once
// Times our side and a reference side over the same items in each iteration; the iteration time is
// ours, and the counter "ratio" is our time / the reference time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace zr::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

template <class Items, class Ours, class Standard>
void RunPaired(benchmark::State &state, const Items &items, Ours &&ours, Standard &&standard) {
  double oursTotal = 0, standardTotal = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const auto &item : items)
      ours(item);
    const auto t1 = Clock::now();
    for (const auto &item : items)
      standard(item);
    const auto t2 = Clock::now();
    oursTotal += Seconds(t1 - t0);
    standardTotal += Seconds(t2 - t1);
    state.SetIterationTime(Seconds(t1 - t0));
  }
  state.counters["ratio"] = benchmark::Counter(standardTotal > 0 ? oursTotal / standardTotal : 0);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(items.size()));
}

} // namespace zr::bench
