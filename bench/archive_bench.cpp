// Appending archive rows of about 1,000 columns (value texts, header check, open-append-close),
// beside a raw buffered append of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "files/ArchiveColumns.h"
#include "files/ArchiveStamp.h"
#include "files/UnitArchive.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znTables.h"
#include "model/znVar.h"

namespace {

using namespace zr;

// Each time this many rows have been timed, the loop pauses the clock and calls WriteArchiveHeader
// again, so that call's cost never enters the per-row figure.
constexpr int kRowsPerFile = 2000;

// One application, one processor and ten variables: 1 + 15 + 35 + 10 x 93 = 981 columns.
std::string ArchiveSetUp() {
  // Clears whatever the previous benchmark left in the shared context before the tables and the
  // application list are set up again.
  ResetContext();
  LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
  InitAppList(std::string(ZR_SETTINGS_DIR) + "/");
  TProc &proc = *AppAt(NewApp())->AddProcessor();
  for (int v = 0; v < 10; ++v) {
    auto &var = static_cast<TVar &>(*proc.AddAndRegister(ctVar));
    // Roles cycle through 0, 1, 2, 3, so the ten variables mix four role values.
    var.Role = static_cast<std::uint8_t>(v % 4);
    var.ProcValue = 1234.5678 * (v + 1);
    var.SV = 0.001 * v;
  }
  const std::string path = (std::filesystem::temp_directory_path() / "zr_archive_bench.csv").string();
  // Drops any file from an earlier run so the header written below is the file's first content; a
  // missing file is not an error for remove.
  std::filesystem::remove(path);
  // The archive is bound to the path before the header is written and before any row is appended.
  AssignArchiveFile(path);
  WriteArchiveHeader();
  return path;
}

void BM_ArchiveRow(benchmark::State &state) {
  const std::string path = ArchiveSetUp();
  int rows = 0;
  for (auto _ : state) {
    WriteArchiveRow();
    if (++rows == kRowsPerFile) {
      state.PauseTiming();
      WriteArchiveHeader();
      rows = 0;
      state.ResumeTiming();
    }
  }
  // Counted after the loop, so the counter reflects the header as it stands at the end of the run.
  state.counters["columns"] = CountFields(ArchiveHeaderText());
  std::filesystem::remove(path);
  // Leaves the context empty for the next benchmark, which sets up its own.
  ResetContext();
}
BENCHMARK(BM_ArchiveRow)->Unit(benchmark::kMicrosecond);

// The same row's bytes, formatted once, appended with stdio's buffered open-write-close.
void BM_ArchiveRawAppend(benchmark::State &state) {
  const std::string path = ArchiveSetUp();
  // The row is built once, outside the loop, from the stamp, a ";", the value texts and a newline,
  // so each timed pass only opens, writes and closes.
  std::string row = ArchiveStampText() + ";";
  AppendArchiveValues(row);
  row += '\n';
  int rows = 0;
  for (auto _ : state) {
    // Opened in append mode on every pass, matching the open-append-close that the archive path
    // does per row.
    std::FILE *f = std::fopen(path.c_str(), "ab");
    std::fwrite(row.data(), 1, row.size(), f);
    std::fclose(f);
    if (++rows == kRowsPerFile) {
      state.PauseTiming();
      WriteArchiveHeader();
      rows = 0;
      state.ResumeTiming();
    }
  }
  // The row's length including its newline.
  state.counters["bytes"] = static_cast<double>(row.size());
  std::filesystem::remove(path);
  ResetContext();
}
BENCHMARK(BM_ArchiveRawAppend)->Unit(benchmark::kMicrosecond);

// The parts of a row alone: the value texts and the header check.
void BM_ArchiveValues(benchmark::State &state) {
  // Only the ten variables and the header matter here; the returned path is not used.
  ArchiveSetUp();
  std::string row;
  for (auto _ : state) {
    // clear keeps the capacity, so after the first pass the string reuses its buffer and the time
    // is mostly the formatting.
    row.clear();
    AppendArchiveValues(row);
    benchmark::DoNotOptimize(row.data());
  }
  ResetContext();
}
BENCHMARK(BM_ArchiveValues)->Unit(benchmark::kMicrosecond);

void BM_ArchiveHeaderCheck(benchmark::State &state) {
  ArchiveSetUp();
  for (auto _ : state)
    benchmark::DoNotOptimize(HeaderDigest());
  ResetContext();
}
BENCHMARK(BM_ArchiveHeaderCheck)->Unit(benchmark::kMicrosecond);

} // namespace
