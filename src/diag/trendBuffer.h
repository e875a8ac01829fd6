#pragma once
// The points of a trend chart, kept apart from any chart library: several series over one x column,
// bounded in memory however long the run, and thinned per pixel column for drawing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "diag/trendLimits.h"

namespace zr {

struct TTrendPoint {
  double X = 0;
  double Y = 0;
  friend bool operator==(const TTrendPoint &, const TTrendPoint &) = default;
};

// The smallest and largest x and y of the finite points of a series; Empty when it has none.
struct TTrendExtent {
  bool Empty = true;
  double MinX = 0;
  double MaxX = 0;
  double MinY = 0;
  double MaxY = 0;
  void Add(double x, double y);
};

// A block of older steps as one series sees it: the x span, and the series' lowest and highest y
// in the order they occurred.
struct TTrendBlock {
  double XLo = 0;
  double XHi = 0;
  double First = 0;
  double Second = 0;
};

class TTrendBuffer {
public:
  // The limits are the program's own unless a test asks for small ones.
  explicit TTrendBuffer(std::size_t seriesCount, std::size_t recentSteps = TrendRecentSteps,
                        std::size_t maxBlocks = TrendMaxBlocks);

  std::size_t SeriesCount() const { return Series_; }
  // One step: x and one y per series. A y that is not finite is no point of its series.
  void Append(double x, std::span<const double> ys);
  void Clear();
  // Steps appended since the last clear.
  std::uint64_t Steps() const { return Steps_; }
  std::size_t BlockCount() const { return Blocks_.size(); }
  // Exact over every point ever appended to the series, folded ones included.
  const TTrendExtent &Extent(std::size_t series) const;

  // The series as kept, in order of occurrence: each block of older steps as its first and its
  // second extreme (one point for a one-step block), then every recent point.
  void Kept(std::size_t series, std::vector<TTrendPoint> &out) const;
  // The kept points with x in [x0, x1], spread over `columns` equal columns; each column gives its
  // first, lowest, highest and last point in order of occurrence, so at most four.
  void Thin(std::size_t series, double x0, double x1, int columns, std::vector<TTrendPoint> &out) const;

  // The blocks that hold points of the series, oldest first.
  void Blocks(std::size_t series, std::vector<TTrendBlock> &out) const;

  // Bytes held by the buffer's storage.
  std::size_t Bytes() const;

private:
  struct Block {
    double XLo;
    double XHi;
    std::uint64_t Steps;
  };
  // A series' extremes within a block; Lo above Hi when the block has no point of the series.
  struct Range {
    double Lo;
    double Hi;
    bool HiFirst;
  };
  static Range Merge(const Range &a, const Range &b);
  void Fold(std::size_t slot);
  void MergeBlockPairs();
  template <class Visit> void ForEachKept(std::size_t series, Visit &&visit) const;

  std::size_t Series_;
  std::size_t RecentCap_;
  std::size_t MaxBlocks_;
  std::uint64_t Steps_ = 0;
  // The recent steps as a ring: the oldest at Start_.
  std::vector<double> Xs_;
  std::vector<std::vector<double>> Ys_;
  std::size_t Start_ = 0;
  std::size_t Count_ = 0;
  // Older steps, oldest block first; Ranges_ holds SeriesCount entries per block.
  std::vector<Block> Blocks_;
  std::vector<Range> Ranges_;
  std::uint64_t BlockWidth_ = 1;
  std::vector<TTrendExtent> Extents_;
};

} // namespace zr
