// The system's number format against the standard conversions on the same values. Each benchmark
// times both sides in the same iteration and reports "ratio" = our time / standard time.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/znContext.h"
#include "model/znConvert.h"
#include "paired.h"

namespace {

using zr::bench::RunPaired;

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

// Our reader on texts written with `mark`; the standard one reads the same numbers written with ".".
void TextToFloatPaired(benchmark::State &state, char mark) {
  zr::ResetContext();
  std::vector<std::pair<std::string, std::string>> texts;
  for (double x : SampleValues()) {
    zr::ctx().DecimalMark = mark;
    std::string ours = zr::FloatToText(x);
    zr::ctx().DecimalMark = '.';
    texts.emplace_back(std::move(ours), zr::FloatToText(x));
  }
  zr::ctx().DecimalMark = mark;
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
