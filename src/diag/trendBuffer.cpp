#include "diag/trendBuffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "model/znError.h"

namespace zr {

namespace {
constexpr double Inf = std::numeric_limits<double>::infinity();
} // namespace

void TTrendExtent::Add(double x, double y) {
  if (!std::isfinite(y) || !std::isfinite(x)) return;
  if (Empty) {
    Empty = false;
    MinX = MaxX = x;
    MinY = MaxY = y;
    return;
  }
  MinX = std::min(MinX, x);
  MaxX = std::max(MaxX, x);
  MinY = std::min(MinY, y);
  MaxY = std::max(MaxY, y);
}

TTrendBuffer::TTrendBuffer(std::size_t seriesCount, std::size_t recentSteps, std::size_t maxBlocks)
    : Series_(seriesCount), RecentCap_(std::max<std::size_t>(recentSteps, 1)),
      MaxBlocks_(std::max<std::size_t>(maxBlocks, 2)), Ys_(seriesCount), Extents_(seriesCount) {}

void TTrendBuffer::Clear() {
  Steps_ = 0;
  Xs_ = {};
  for (auto &ys : Ys_)
    ys = {};
  Start_ = Count_ = 0;
  Blocks_ = {};
  Ranges_ = {};
  BlockWidth_ = 1;
  std::fill(Extents_.begin(), Extents_.end(), TTrendExtent{});
}

const TTrendExtent &TTrendBuffer::Extent(std::size_t series) const {
  return Extents_.at(series);
}

void TTrendBuffer::Append(double x, std::span<const double> ys) {
  if (ys.size() != Series_) throw Error("Ошибка: число значений не равно числу рядов графика");
  if (!std::isfinite(x)) return;
  for (std::size_t s = 0; s < Series_; ++s)
    Extents_[s].Add(x, ys[s]);
  ++Steps_;
  if (Count_ < RecentCap_) {
    // Grows by doubling up to the cap, never beyond it.
    if (Xs_.size() == Xs_.capacity()) {
      const std::size_t want = std::min(RecentCap_, std::max<std::size_t>(64, Xs_.size() * 2));
      Xs_.reserve(want);
      for (auto &column : Ys_)
        column.reserve(want);
    }
    Xs_.push_back(x);
    for (std::size_t s = 0; s < Series_; ++s)
      Ys_[s].push_back(ys[s]);
    ++Count_;
    return;
  }
  // Full: the oldest step leaves the ring for the blocks and its slot takes the new one.
  Fold(Start_);
  Xs_[Start_] = x;
  for (std::size_t s = 0; s < Series_; ++s)
    Ys_[s][Start_] = ys[s];
  Start_ = (Start_ + 1) % RecentCap_;
}

TTrendBuffer::Range TTrendBuffer::Merge(const Range &a, const Range &b) {
  if (a.Lo > a.Hi) return b;
  if (b.Lo > b.Hi) return a;
  const bool loFromB = b.Lo < a.Lo;
  const bool hiFromB = b.Hi > a.Hi;
  Range r{loFromB ? b.Lo : a.Lo, hiFromB ? b.Hi : a.Hi, false};
  if (loFromB == hiFromB)
    r.HiFirst = loFromB ? b.HiFirst : a.HiFirst;
  else
    r.HiFirst = loFromB; // the extreme taken from the later block comes second
  return r;
}

void TTrendBuffer::Fold(std::size_t slot) {
  const double x = Xs_[slot];
  if (!Blocks_.empty() && Blocks_.back().Steps >= BlockWidth_ && Blocks_.size() >= MaxBlocks_)
    MergeBlockPairs();
  if (Blocks_.empty() || Blocks_.back().Steps >= BlockWidth_) {
    if (Blocks_.capacity() < MaxBlocks_) {
      Blocks_.reserve(MaxBlocks_);
      Ranges_.reserve(MaxBlocks_ * Series_);
    }
    Blocks_.push_back({x, x, 0});
    for (std::size_t s = 0; s < Series_; ++s)
      Ranges_.push_back({Inf, -Inf, false});
  }
  Block &block = Blocks_.back();
  block.XLo = std::min(block.XLo, x);
  block.XHi = std::max(block.XHi, x);
  ++block.Steps;
  Range *ranges = &Ranges_[(Blocks_.size() - 1) * Series_];
  for (std::size_t s = 0; s < Series_; ++s) {
    const double y = Ys_[s][slot];
    if (std::isfinite(y)) ranges[s] = Merge(ranges[s], {y, y, false});
  }
}

void TTrendBuffer::MergeBlockPairs() {
  std::size_t out = 0;
  // Block out is written only after blocks 2·out and 2·out + 1 are read.
  for (std::size_t i = 0; i < Blocks_.size(); i += 2, ++out) {
    Block merged = Blocks_[i];
    const bool pair = i + 1 < Blocks_.size();
    if (pair) {
      const Block &next = Blocks_[i + 1];
      merged.XLo = std::min(merged.XLo, next.XLo);
      merged.XHi = std::max(merged.XHi, next.XHi);
      merged.Steps += next.Steps;
    }
    for (std::size_t s = 0; s < Series_; ++s) {
      const Range &a = Ranges_[i * Series_ + s];
      Ranges_[out * Series_ + s] = pair ? Merge(a, Ranges_[(i + 1) * Series_ + s]) : a;
    }
    Blocks_[out] = merged;
  }
  Blocks_.resize(out);
  Ranges_.resize(out * Series_);
  BlockWidth_ *= 2;
}

template <class Visit> void TTrendBuffer::ForEachKept(std::size_t series, Visit &&visit) const {
  for (std::size_t b = 0; b < Blocks_.size(); ++b) {
    const Range &r = Ranges_[b * Series_ + series];
    if (r.Lo > r.Hi) continue;
    const Block &block = Blocks_[b];
    // A block whose points all stand at one place draws as that one point.
    if (block.XLo == block.XHi && r.Lo == r.Hi) {
      visit(block.XLo, r.Lo);
      continue;
    }
    visit(block.XLo, r.HiFirst ? r.Hi : r.Lo);
    visit(block.XHi, r.HiFirst ? r.Lo : r.Hi);
  }
  // The ring as its two contiguous runs, oldest first: no division per point.
  const double *xs = Xs_.data();
  const double *ys = Ys_[series].data();
  const std::size_t first = std::min(Count_, RecentCap_ - Start_);
  for (std::size_t slot = Start_; slot < Start_ + first; ++slot)
    if (std::isfinite(ys[slot])) visit(xs[slot], ys[slot]);
  for (std::size_t slot = 0; slot < Count_ - first; ++slot)
    if (std::isfinite(ys[slot])) visit(xs[slot], ys[slot]);
}

void TTrendBuffer::Blocks(std::size_t series, std::vector<TTrendBlock> &out) const {
  out.clear();
  if (series >= Series_) return;
  for (std::size_t b = 0; b < Blocks_.size(); ++b) {
    const Range &r = Ranges_[b * Series_ + series];
    if (r.Lo > r.Hi) continue;
    out.push_back({Blocks_[b].XLo, Blocks_[b].XHi, r.HiFirst ? r.Hi : r.Lo, r.HiFirst ? r.Lo : r.Hi});
  }
}

void TTrendBuffer::Kept(std::size_t series, std::vector<TTrendPoint> &out) const {
  out.clear();
  if (series >= Series_) return;
  ForEachKept(series, [&](double x, double y) { out.push_back({x, y}); });
}

void TTrendBuffer::Thin(std::size_t series, double x0, double x1, int columns,
                        std::vector<TTrendPoint> &out) const {
  out.clear();
  if (series >= Series_ || !(x0 <= x1)) return;
  columns = std::max(columns, 1);
  struct Column {
    std::size_t Count = 0;
    std::array<std::size_t, 4> Seq{}; // first, lowest, highest, last
    std::array<TTrendPoint, 4> P{};
  };
  std::vector<Column> cols(static_cast<std::size_t>(columns));
  // Ends further apart than the largest double are measured in halves.
  const double half = std::isfinite(x1 - x0) ? 1.0 : 0.5;
  const double width = x1 * half - x0 * half;
  const double scale = width > 0 ? columns / width : 0;
  const std::size_t lastColumn = cols.size() - 1;
  // Neighbouring points mostly share a column: they gather in `run`, which joins its column only
  // when the column changes, so the loop does not wait on the column's memory for every point.
  Column run;
  std::size_t runColumn = 0;
  const auto flush = [&] {
    if (run.Count == 0) return;
    Column &col = cols[runColumn];
    if (col.Count == 0) {
      col = run;
    } else {
      // The run came later: ties keep the column's earlier extremes, the last point is the run's.
      if (run.P[1].Y < col.P[1].Y) col.Seq[1] = run.Seq[1], col.P[1] = run.P[1];
      if (run.P[2].Y > col.P[2].Y) col.Seq[2] = run.Seq[2], col.P[2] = run.P[2];
      col.Seq[3] = run.Seq[3];
      col.P[3] = run.P[3];
      col.Count += run.Count;
    }
    run.Count = 0;
  };
  std::size_t seq = 0;
  ForEachKept(series, [&](double x, double y) {
    const std::size_t n = seq++;
    if (x < x0 || x > x1) return;
    // A span too narrow to divide by scales x0 to 0 · ∞, no index: that goes to the last column.
    const double at = (x * half - x0 * half) * scale;
    const std::size_t c = at < static_cast<double>(lastColumn) ? static_cast<std::size_t>(at) : lastColumn;
    const TTrendPoint p{x, y};
    if (run.Count == 0 || c != runColumn) {
      flush();
      runColumn = c;
      run.Count = 1;
      run.Seq.fill(n);
      run.P.fill(p);
      return;
    }
    ++run.Count;
    if (y < run.P[1].Y) run.Seq[1] = n, run.P[1] = p;
    if (y > run.P[2].Y) run.Seq[2] = n, run.P[2] = p;
    run.Seq[3] = n;
    run.P[3] = p;
  });
  flush();
  for (Column &col : cols) {
    if (col.Count == 0) continue;
    std::array<std::size_t, 4> order{0, 1, 2, 3};
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return col.Seq[a] < col.Seq[b]; });
    std::size_t last = static_cast<std::size_t>(-1);
    for (std::size_t k : order) {
      if (col.Seq[k] == last) continue;
      last = col.Seq[k];
      out.push_back(col.P[k]);
    }
  }
}

std::size_t TTrendBuffer::Bytes() const {
  std::size_t bytes = Xs_.capacity() * sizeof(double);
  for (const auto &ys : Ys_)
    bytes += ys.capacity() * sizeof(double);
  bytes += Blocks_.capacity() * sizeof(Block) + Ranges_.capacity() * sizeof(Range);
  bytes += Extents_.capacity() * sizeof(TTrendExtent);
  return bytes;
}

} // namespace zr
