// The system's number format against the standard conversions on the same values. Each benchmark
// times both sides in the same iteration and reports "ratio" = our time / standard time.
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "model/znContext.h"
#include "model/znConvert.h"

namespace {

// The thread's own CPU time: the ratio stays meaningful while other work shares the cores.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Clock, duration>;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec));
  }
};

// Values across the magnitudes a plant sees, from a fixed generator so runs compare.
std::vector<double> SampleValues() {
  std::vector<double> values;
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  for (int i = 0; i < 1000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double unit = static_cast<double>(state >> 11) / 9007199254740992.0; // [0, 1)
    const int exponent = static_cast<int>(state % 17) - 8;                     // 1e-8 .. 1e8
    double x = (unit - 0.5) * 2.0;
    for (int e = 0; e < (exponent < 0 ? -exponent : exponent); ++e)
      x = exponent < 0 ? x / 10 : x * 10;
    values.push_back(x);
  }
  return values;
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Times `ours` and `standard` over the same items in each iteration; the iteration time is ours.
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

void BM_FloatToText_vs_to_chars(benchmark::State &state) {
  zr::ResetContext();
  RunPaired(
      state, SampleValues(), [](double x) { benchmark::DoNotOptimize(zr::FloatToText(x)); },
      [](double x) {
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 4);
        benchmark::DoNotOptimize(std::string(buf, res.ptr));
      });
}
BENCHMARK(BM_FloatToText_vs_to_chars)->UseManualTime();

// Texts written under `mark`; the standard reader gets the same numbers written with ".", the only
// mark it knows.
void TextToFloatPaired(benchmark::State &state, char mark) {
  zr::ResetContext();
  std::vector<std::pair<std::string, std::string>> texts; // ours, standard
  for (double x : SampleValues()) {
    zr::InitDecimalSeparator('.');
    std::string point = zr::FloatToText(x);
    zr::InitDecimalSeparator(mark);
    texts.emplace_back(zr::FloatToText(x), std::move(point));
  }
  RunPaired(
      state, texts, [](const auto &t) { benchmark::DoNotOptimize(zr::TextToFloat(t.first)); },
      [](const auto &t) {
        double v = 0;
        std::from_chars(t.second.data(), t.second.data() + t.second.size(), v, std::chars_format::general);
        benchmark::DoNotOptimize(v);
      });
  zr::ResetContext();
}

void BM_TextToFloat_vs_from_chars(benchmark::State &state) {
  TextToFloatPaired(state, '.');
}
BENCHMARK(BM_TextToFloat_vs_from_chars)->UseManualTime();

void BM_TextToFloat_comma_vs_from_chars(benchmark::State &state) {
  TextToFloatPaired(state, ',');
}
BENCHMARK(BM_TextToFloat_comma_vs_from_chars)->UseManualTime();

} // namespace
