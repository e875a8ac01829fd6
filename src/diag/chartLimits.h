#pragma once
// How much the trend and archive chart window keeps: every point while the window holds fewer
// numbers than ChartWindowNumbers (times included), so one page of ten series keeps a
// 1,000,000-row archive exactly; beyond, the oldest points fold into min/max blocks and the whole
// window stays under ChartWindowBytes. The archive reader's cache keeps at most as many numbers.
#include <cstddef>

namespace zr {

inline constexpr std::size_t ChartWindowNumbers = std::size_t{1} << 24;
inline constexpr std::size_t ChartWindowBytes = std::size_t{256} << 20;

} // namespace zr
