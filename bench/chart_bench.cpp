// The chart window's archive read and thinning on a 1,000,000-row series: the reader beside a plain
// buffered read of the same column, and a thinned copy of the whole and a zoomed range beside
// handing over every point.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diag/archiveReader.h"
#include "diag/chartPages.h"
#include "model/znContext.h"
#include "paired.h"

namespace {

using namespace zr;

// Rows advance one second each, so 1,000,000 rows span about 11.6 days.
constexpr int kRows = 1'000'000;

const std::string &ArchivePath() {
  // The lambda runs once per process: the file is written on the first call and reused by every
  // later call.
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "zr_chart_bench.csv").string();
    std::FILE *f = std::fopen(p.c_str(), "wb");
    std::fputs("SystemTime;App1.name;App1.Processor1.PV1.ProcValue;App1.Processor1.PV2.ProcValue;\n", f);
    for (int i = 0; i < kRows; ++i) {
      // The time of day comes from the row index: for i = 90061, d = 2, h = 1, m = 1 and s = 1,
      // giving day 2 at 01:01:01.
      const int s = i % 60, m = (i / 60) % 60, h = (i / 3600) % 24, d = 1 + i / 86400;
      // The third field is i % 977 "." i % 10, so i = 12345 gives "621.5"; the fourth is i % 13.
      std::fprintf(f, "%02d.01.2026/%02d:%02d:%02d;Стабилизатор;%d.%d;%d;\n", d, h, m, s, i % 977, i % 10, i % 13);
    }
    std::fclose(f);
    return p;
  }();
  return path;
}

void BM_ArchiveRead1M(benchmark::State &state) {
  ResetContext();
  const std::string &path = ArchivePath();
  const std::vector<std::string> keys{"App1.Processor1.PV1.ProcValue"};
  // Every generated row carries this owner name, so all 1,000,000 rows pass the filter on both
  // sides.
  const TArchiveRowOwner owner{"App1.name", "Стабилизатор"};
  const std::vector<int> once{0};
  TArchiveFileSource source;
  std::size_t ours = 0, plain = 0;
  bench::RunPaired(
      state, once,
      [&](int) {
        // A fresh reader on each pass, so no state carries over from the pass before.
        TArchiveReader reader(source);
        ours = 0;
        // The callback only counts rows, so the time is the reading and parsing itself.
        reader.Load(path, keys, [&](double, std::span<const double>) { ++ours; }, {}, &owner);
      },
      [&](int) {
        // Every line split at its ";", its name compared and the third field parsed.
        std::ifstream in(path);
        std::string line;
        // Skips the header line.
        std::getline(in, line);
        plain = 0;
        double sum = 0;
        while (std::getline(in, line)) {
          // a ends the time field, b ends the name and c ends the third field, which holds the PV1
          // value.
          const auto a = line.find(';');
          const auto b = line.find(';', a + 1);
          const auto c = line.find(';', b + 1);
          if (line.compare(a + 1, b - a - 1, owner.Name) != 0) continue;
          sum += std::strtod(line.substr(b + 1, c - b - 1).c_str(), nullptr);
          ++plain;
        }
        benchmark::DoNotOptimize(sum);
      });
  state.counters["rows"] = static_cast<double>(ours);
  // 1 only when both sides counted the same rows, which shows they did the same work.
  state.counters["same_rows"] = ours == plain ? 1 : 0;
}
BENCHMARK(BM_ArchiveRead1M)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Thin1M(benchmark::State &state) {
  TChartPages pages;
  // One series on page 0; Points is used only after StartPoints(0).
  pages.Pages[0].Count = 1;
  pages.StartPoints(0);
  for (int i = 0; i < kRows; ++i) {
    // The product is taken in 64 bits because i * 7919 passes the int range near i = 1,000,000;
    // for i = 3 it gives 23757 % 1000 = 757.
    const double y = static_cast<double>(static_cast<std::int64_t>(i) * 7919 % 1000);
    pages.Pages[0].Points->Append(i / 86400.0, std::span<const double>(&y, 1));
  }
  const double end = kRows / 86400.0;
  const bool zoomed = state.range(0) == 1;
  // Zoomed, the range is the middle tenth: end is about 11.574, so x runs from about 5.208 to
  // 6.366, or about 100,000 points.
  const double x0 = zoomed ? end * 0.45 : 0, x1 = zoomed ? end * 0.55 : end;
  const std::vector<int> once{0};
  std::vector<TTrendPoint> thin, all;
  bench::RunPaired(
      state, once, [&](int) { pages.Thin(0, x0, x1, 1000, thin); },
      [&](int) {
        // The baseline copies every kept point of page 0 without thinning.
        pages.Pages[0].Points->Kept(0, all);
        benchmark::DoNotOptimize(all.data());
      });
  // The size of the thinned copy from the last pass.
  state.counters["points"] = static_cast<double>(thin.size());
}
BENCHMARK(BM_Thin1M)->Arg(0)->Arg(1)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
