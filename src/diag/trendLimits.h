#pragma once
// How much of a run a trend buffer keeps: every point of the newest steps, older steps folded into
// blocks that keep each series' lowest and highest value. A 100-chart book of nine series stays
// under 256 MiB however long the run.
#include <cstddef>

namespace zr {

// Steps kept point by point, per buffer (over four hours at one-second ticks).
inline constexpr std::size_t TrendRecentSteps = 16384;
// Blocks of older steps, per buffer; past it, neighbouring blocks merge in pairs.
inline constexpr std::size_t TrendMaxBlocks = 4096;

} // namespace zr
