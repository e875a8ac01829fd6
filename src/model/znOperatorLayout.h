#pragma once
// The operator view's layout of a processor's control table: which variable or section header each
// row shows. Only the simulation page's fill writes it; the refresh after every step reads it.
#include <cstdint>
#include <vector>

namespace zr {

// Row entries at or above this are headers; below it they are variable indices.
inline constexpr std::int32_t OpHeaderEntry = 32000;
inline constexpr std::int32_t OpOtherEntry = 32000; // the header row 0 and the "others" section
inline constexpr std::int32_t OpCVEntry = 32001;
inline constexpr std::int32_t OpMVEntry = 32002;
inline constexpr std::int32_t OpDVEntry = 32003;
inline constexpr std::int32_t OpUserEntry = 32004;

struct TOperatorLayout {
  // The variable set shown (a copy of the processor's "VSID").
  std::int32_t OpSet = -1;
  // Per row, the variable index or the section marker; the variable's Order beside it (-1 for a
  // header), so that a row still finds its variable after a delete moved the indices.
  std::vector<std::int32_t> OpRows{OpOtherEntry};
  std::vector<std::int32_t> OpOrders{-1};
  // Rows including the header row; 1 while no set is shown.
  std::int32_t OpRowCount = 1;
  std::int32_t OpMVRow = 0, OpCVRow = 0, OpDVRow = 0, OpUserRow = 0, OpOtherRow = 0;
  std::int32_t OpMVCount = 0, OpCVCount = 0, OpDVCount = 0, OpUserCount = 0, OpOtherCount = 0;
};

} // namespace zr
