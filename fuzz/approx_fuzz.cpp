// Loads the bytes after a short prefix as a measurement table and runs every computation and report
// of the identification table on it, with the header row, first data row, picks and ARX orders taken
// from the prefix. A crash, a sanitizer report, a count past its capacity or a stored non-finite
// result after a computation that answered true fails the run.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "calc/uapproxTable.h"
#include "model/znContext.h"
#include "model/znError.h"

namespace {

using namespace zr;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckCounts(const TApproxTable &t) {
  Check(t.ColumnCount >= 0 && t.ColumnCount <= kApproxColumns);
  Check(t.InputCount >= 0 && t.InputCount <= t.ColumnCount);
  for (std::int32_t g = 1; g <= kApproxGroups; ++g)
    Check(t.GroupCount[static_cast<std::size_t>(g)] >= 0 &&
          t.GroupCount[static_cast<std::size_t>(g)] <= t.GroupLimit[static_cast<std::size_t>(g)]);
  Check(t.RowCount >= 0);
}

void CheckFinite(const TApproxTable &t) {
  for (double v : t.Coefficients)
    Check(std::isfinite(v));
  Check(std::isfinite(t.FreeTerm));
  for (std::int32_t i = 0; i <= 100; ++i)
    Check(std::isfinite(t.TfNum[i]) && std::isfinite(t.TfDen[i]) && std::isfinite(t.ArxNum[i]) &&
          std::isfinite(t.ArxDen[i]));
}

template <class F> void Guarded(F &&f) {
  try {
    f();
  } catch (const Error &) {
  }
}

constexpr std::size_t kPrefix = 12;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < kPrefix) return 0;
  ResetContext();
  ctx().Notifier = [](const std::string &) {};
  static const std::string file = "/tmp/zr-approx-fuzz-" + std::to_string(getpid()) + ".txt";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data + kPrefix), static_cast<std::streamsize>(size - kPrefix));
  }
  StringTable grid, corr;
  TApproxTable table;
  table.AttachGrid(&grid);
  table.AttachCorrGrid(&corr);
  std::size_t lines = 0;
  table.AttachMemo([&](const std::string &) { ++lines; }, [] {});
  Guarded([&] { table.LoadFile(file); });
  // Read once: nothing of it stays behind when the run ends.
  std::remove(file.c_str());
  table.ClickMode = 1;
  Guarded([&] { table.TableClick(0, data[0] % 8); });
  table.ClickMode = 2;
  Guarded([&] { table.TableClick(0, data[1] % 8); });
  // Picks: a group and a column per byte.
  for (std::size_t i = 2; i < 8; ++i) {
    table.CurrentGroup = static_cast<std::uint8_t>(data[i] >> 5);
    table.ClickMode = 3;
    Guarded([&] { table.TableClick(data[i] & 0x1F, 1); });
    CheckCounts(table);
  }
  table.WithFreeTerm = (data[8] & 1) != 0;
  Guarded([&] {
    if (table.Regression()) CheckFinite(table);
  });
  CheckCounts(table);
  Guarded([&] { table.Correlations(); });
  const std::int32_t m = data[9] % 8, n = data[10] % 8;
  const bool offset = (data[11] & 1) != 0;
  Guarded([&] {
    if (table.Arx(m, n, offset, 1 + data[11] / 16)) CheckFinite(table);
  });
  CheckCounts(table);
  Guarded([&] {
    table.ArxReport();
    table.DifferenceEquationText();
    table.TransferFunctionText();
    table.RecomputeTransferFunction();
    CheckFinite(table);
  });
  table.Reset();
  return 0;
}
