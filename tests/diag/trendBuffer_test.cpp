/*
 * Tests TTrendBuffer, which stores steps of several series against a shared x and hands back
 * points to draw. Thin reduces one series over [x0, x1] to at most four points per pixel column
 * (first, last, lowest and highest) and keeps them in the order they came. Kept and Blocks expose
 * what is stored. Once the recent steps pass a cap, older steps fold into blocks that keep only
 * their x range and two extremes, so Bytes stays flat however long the feed runs. Feed makes
 * random input, and ExpectThinMatches recomputes every column by brute force as the reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "diag/trendBuffer.h"
#include "model/znError.h"

namespace zr {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The raw input Feed appended, kept as the reference for the checks.
struct Raw {
  std::vector<double> X;
  std::vector<std::vector<double>> Y; // per series
};

// Random walks with rare spikes and gaps; x grows by whole steps, sometimes standing still.
Raw Feed(TTrendBuffer &buffer, std::size_t steps, unsigned seed) {
  std::mt19937 rnd(seed);
  std::normal_distribution<double> walk(0, 1);
  std::uniform_int_distribution<int> die(0, 99);
  Raw raw;
  raw.Y.resize(buffer.SeriesCount());
  std::vector<double> level(buffer.SeriesCount(), 0.0), ys(buffer.SeriesCount());
  double x = 0;
  for (std::size_t i = 0; i < steps; ++i) {
    // About 5 steps in 100 keep the same x, so columns and blocks see repeated x values.
    x += die(rnd) < 5 ? 0 : 1;
    for (std::size_t s = 0; s < ys.size(); ++s) {
      level[s] += walk(rnd);
      const int d = die(rnd);
      // One draw in 100 makes a gap (NaN) and another one in 100 makes a spike 1000 above the
      // walk's level.
      ys[s] = d == 0 ? NaN : d == 1 ? level[s] + 1000 : level[s];
      raw.Y[s].push_back(ys[s]);
    }
    raw.X.push_back(x);
    buffer.Append(x, ys);
  }
  return raw;
}

// Per column of [x0, x1]: first, last, lowest and highest of the points, found the slow way.
void ExpectThinMatches(const std::vector<TTrendPoint> &points, const std::vector<TTrendPoint> &thin,
                       double x0, double x1, int columns) {
  const auto column = [&](double x) {
    // Mirrors the columns Thin should use. The clamp puts x1 itself into the last column: with x0
    // = 0, x1 = 10 and 5 columns, x = 10 gives 5, which is clamped to 4.
    return std::min(static_cast<int>((x - x0) * columns / (x1 - x0)), columns - 1);
  };
  std::vector<std::vector<TTrendPoint>> in(static_cast<std::size_t>(columns)), got(in.size());
  for (const TTrendPoint &p : points)
    if (p.X >= x0 && p.X <= x1) in[static_cast<std::size_t>(column(p.X))].push_back(p);
  int last = 0;
  for (const TTrendPoint &p : thin) {
    ASSERT_TRUE(p.X >= x0 && p.X <= x1) << "a point outside the range";
    const int c = column(p.X);
    // Thin must emit the columns from left to right and never return to an earlier one.
    ASSERT_GE(c, last) << "columns out of order";
    last = c;
    got[static_cast<std::size_t>(c)].push_back(p);
  }
  const auto byY = [](const TTrendPoint &a, const TTrendPoint &b) { return a.Y < b.Y; };
  for (std::size_t c = 0; c < in.size(); ++c) {
    if (in[c].empty()) {
      EXPECT_TRUE(got[c].empty()) << "column " << c;
      continue;
    }
    ASSERT_FALSE(got[c].empty()) << "column " << c;
    // Four is the bound (first, last, lowest and highest), and there are fewer when these
    // coincide.
    ASSERT_LE(got[c].size(), 4u);
    EXPECT_EQ(got[c].front(), in[c].front()) << "column " << c;
    EXPECT_EQ(got[c].back(), in[c].back()) << "column " << c;
    EXPECT_EQ(std::min_element(got[c].begin(), got[c].end(), byY)->Y,
              std::min_element(in[c].begin(), in[c].end(), byY)->Y);
    EXPECT_EQ(std::max_element(got[c].begin(), got[c].end(), byY)->Y,
              std::max_element(in[c].begin(), in[c].end(), byY)->Y);
    // Every drawn point is one of the column's, in the order they came.
    auto from = in[c].begin();
    for (const TTrendPoint &p : got[c]) {
      // Searching on from the previous match proves the drawn points are a subsequence of the
      // column's input.
      from = std::find(from, in[c].end(), p);
      ASSERT_NE(from, in[c].end()) << "column " << c << ": a point nobody appended, or out of order";
    }
  }
}

TEST(TrendBuffer, ThinnedCopyIsTheMinMaxOfEveryPixelColumn) {
  TTrendBuffer buffer(3);
  const Raw raw = Feed(buffer, 5000, 7);
  struct Case {
    double x0, x1;
    int columns;
  };
  const double last = raw.X.back();
  // Covers the full range, a single column, far more columns than points, an inner window, and a
  // zero-width range where the column formula would divide by zero.
  const Case cases[] = {{0, last, 700}, {0, last, 1}, {100, 900, 333}, {0, last, 20000}, {last, last, 10}};
  std::vector<TTrendPoint> thin;
  for (std::size_t s = 0; s < 3; ++s) {
    std::vector<TTrendPoint> points;
    for (std::size_t i = 0; i < raw.X.size(); ++i)
      if (std::isfinite(raw.Y[s][i])) points.push_back({raw.X[i], raw.Y[s][i]});
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "series " << s << " [" << c.x0 << ", " << c.x1 << "] / " << c.columns);
      buffer.Thin(s, c.x0, c.x1, c.columns, thin);
      if (c.x0 == c.x1) {
        // One place: one column.
        ASSERT_FALSE(thin.empty());
        EXPECT_LE(thin.size(), 4u);
        continue;
      }
      ExpectThinMatches(points, thin, c.x0, c.x1, c.columns);
    }
  }
}

TEST(TrendBuffer, PastTheCapMemoryStaysFlatAndEveryPointStaysInsideTheEnvelope) {
  constexpr std::size_t recent = 64, blocks = 8;
  // Keeps the last 64 steps as points and at most 8 blocks of the older ones.
  TTrendBuffer buffer(2, recent, blocks);
  Raw raw = Feed(buffer, 3000, 11);
  const std::size_t bytes = buffer.Bytes();
  const Raw more = Feed(buffer, 20000, 12);
  // After 23000 steps the byte count is the same as after 3000.
  EXPECT_EQ(buffer.Bytes(), bytes);
  EXPECT_LE(buffer.BlockCount(), blocks);
  // The second feed restarts x at 0: appended points never need a growing x.
  for (std::size_t s = 0; s < 2; ++s)
    raw.Y[s].insert(raw.Y[s].end(), more.Y[s].begin(), more.Y[s].end());
  raw.X.insert(raw.X.end(), more.X.begin(), more.X.end());

  std::vector<TTrendBlock> kept;
  std::vector<TTrendPoint> points, thin;
  for (std::size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(testing::Message() << "series " << s);
    buffer.Blocks(s, kept);
    // The last 64 raw steps are still stored as points, so only the earlier ones are checked
    // against the blocks.
    const std::size_t firstRecent = raw.X.size() - recent;
    double lo = INFINITY, hi = -INFINITY, xlo = INFINITY, xhi = -INFINITY;
    for (std::size_t i = 0; i < raw.X.size(); ++i) {
      const double y = raw.Y[s][i];
      if (!std::isfinite(y)) continue;
      xlo = std::min(xlo, raw.X[i]);
      xhi = std::max(xhi, raw.X[i]);
      lo = std::min(lo, y);
      hi = std::max(hi, y);
      if (i >= firstRecent) continue; // kept as it is
      // Each older finite point must lie within some block's x range and between its two kept
      // extremes.
      const bool inside = std::any_of(kept.begin(), kept.end(), [&](const TTrendBlock &b) {
        return b.XLo <= raw.X[i] && raw.X[i] <= b.XHi && std::min(b.First, b.Second) <= y &&
               y <= std::max(b.First, b.Second);
      });
      ASSERT_TRUE(inside) << "step " << i << " (" << raw.X[i] << ", " << y << ") fell out of the envelope";
    }
    const TTrendExtent &e = buffer.Extent(s);
    EXPECT_FALSE(e.Empty);
    // Folding does not blur the extent: it equals the min and max over all finite raw values.
    EXPECT_EQ(e.MinY, lo);
    EXPECT_EQ(e.MaxY, hi);
    EXPECT_EQ(e.MinX, xlo);
    EXPECT_EQ(e.MaxX, xhi);
    // The extremes are drawn, not only counted: a one-step spike still shows.
    buffer.Kept(s, points);
    const auto byY = [](const TTrendPoint &a, const TTrendPoint &b) { return a.Y < b.Y; };
    EXPECT_EQ(std::max_element(points.begin(), points.end(), byY)->Y, hi);
    EXPECT_EQ(std::min_element(points.begin(), points.end(), byY)->Y, lo);
    // Thinning works on the kept points as on fresh ones.
    buffer.Thin(s, e.MinX, e.MaxX, 50, thin);
    ExpectThinMatches(points, thin, e.MinX, e.MaxX, 50);
  }
}

TEST(TrendBuffer, ABlockKeepsItsExtremesInTheOrderTheyOccurred) {
  // Every step past the first leaves the ring at once; two blocks at most.
  TTrendBuffer buffer(1, 1, 2);
  const double ys[] = {5, 9, 3, 7, 1, 8, 2, 4, 6};
  for (std::size_t i = 0; i < std::size(ys); ++i)
    buffer.Append(static_cast<double>(i), std::span(&ys[i], 1));
  std::vector<TTrendBlock> blocks;
  buffer.Blocks(0, blocks);
  // Steps 0-3 (5 9 3 7): highest first; steps 4-7 (1 8 2 4): lowest first; step 8 is recent.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].XLo, 0);
  EXPECT_EQ(blocks[0].XHi, 3);
  EXPECT_EQ(blocks[0].First, 9);
  EXPECT_EQ(blocks[0].Second, 3);
  EXPECT_EQ(blocks[1].XLo, 4);
  EXPECT_EQ(blocks[1].XHi, 7);
  EXPECT_EQ(blocks[1].First, 1);
  EXPECT_EQ(blocks[1].Second, 8);
  std::vector<TTrendPoint> kept;
  buffer.Kept(0, kept);
  // Each block is drawn as two points at its x ends, carrying First and then Second; the recent
  // step 8 follows as it came.
  const std::vector<TTrendPoint> expected{{0, 9}, {3, 3}, {4, 1}, {7, 8}, {8, 6}};
  EXPECT_EQ(kept, expected);
}

TEST(TrendBuffer, AtTheProgramsLimitsAHundredChartBookStaysUnder256MiB) {
  TTrendBuffer buffer(8);
  // Passes the recent ring and fills the blocks; the second feed then checks that the size stays
  // at that mark. 256u << 20 is 268'435'456 bytes, the bound for 100 charts.
  Feed(buffer, TrendRecentSteps + 2 * TrendMaxBlocks + 10, 3);
  const std::size_t bytes = buffer.Bytes();
  Feed(buffer, 3 * TrendRecentSteps, 4);
  EXPECT_EQ(buffer.Bytes(), bytes);
  // Nine series per chart: eight share the x column, the prediction holds six points.
  EXPECT_LT(100 * bytes, 256u << 20);
}

TEST(TrendBuffer, NonFinitePointsStayOutAndAWrongWidthIsRefused) {
  TTrendBuffer buffer(2);
  // Series 0 gets only non-finite values (NaN, then infinity), and series 1 gets 1 and 2.
  const double a[] = {NaN, 1}, b[] = {INFINITY, 2};
  buffer.Append(0, a);
  buffer.Append(1, b);
  EXPECT_TRUE(buffer.Extent(0).Empty);
  EXPECT_EQ(buffer.Extent(1).MaxY, 2);
  std::vector<TTrendPoint> out;
  buffer.Kept(0, out);
  EXPECT_TRUE(out.empty());
  buffer.Thin(0, 0, 1, 10, out);
  EXPECT_TRUE(out.empty());
  const double one[] = {1};
  // A single value for a two-series buffer is refused with Error.
  EXPECT_THROW(buffer.Append(2, one), Error);
  // Clear empties the steps and every extent.
  buffer.Clear();
  EXPECT_EQ(buffer.Steps(), 0u);
  EXPECT_TRUE(buffer.Extent(1).Empty);
}

TEST(TrendBuffer, ASpanWiderThanTheLargestDoubleIsSharedAmongItsColumns) {
  // x from -1e308 to 1e308 in 100 equal steps, y rising: each of ten columns shows its first and
  // its last point.
  TTrendBuffer buffer(1);
  for (int k = 0; k <= 100; ++k) {
    const double y = k;
    // k = 0 gives -1e308 and k = 100 gives 1e308. Their span of 2e308 exceeds the largest double
    // (about 1.8e308), yet it must still split into ten columns.
    buffer.Append((k - 50) * 2e306, std::span<const double>(&y, 1));
  }
  const TTrendExtent &e = buffer.Extent(0);
  std::vector<TTrendPoint> out;
  buffer.Thin(0, e.MinX, e.MaxX, 10, out);
  // Ten columns of about ten steps each, with y rising, so in each column the first point is the
  // lowest and the last the highest, two points per column.
  ASSERT_EQ(out.size(), 20u);
  EXPECT_EQ(out.front(), (TTrendPoint{e.MinX, 0}));
  EXPECT_LE(out[1].Y, 10) << "the first column ends at a tenth of the span";
  EXPECT_EQ(out.back(), (TTrendPoint{e.MaxX, 100}));
}

TEST(TrendBuffer, AColumnVisitedAgainKeepsItsFirstPointAndEarliestTiesAndTakesTheLaterLast) {
  // x jumps between the two columns of [0, 2]; y ties between the visits.
  TTrendBuffer buffer(1);
  const double steps[][2] = {{0, 5}, {0.5, 1}, {1.5, 7}, {0.2, 1}, {0.1, 9}, {1.9, 9}, {0.3, 3}};
  for (const auto &s : steps)
    buffer.Append(s[0], std::span<const double>(&s[1], 1));
  std::vector<TTrendPoint> out;
  buffer.Thin(0, 0, 2, 2, out);
  // Column 0 sees (0,5), (0.5,1), (0.2,1), (0.1,9) and (0.3,3) around a visit to column 1. It
  // keeps first (0,5), lowest (0.5,1) as the earlier of the two ties, highest (0.1,9) and last
  // (0.3,3); column 1 keeps (1.5,7) and (1.9,9).
  const std::vector<TTrendPoint> want{{0, 5}, {0.5, 1}, {0.1, 9}, {0.3, 3}, {1.5, 7}, {1.9, 9}};
  EXPECT_EQ(out, want);
}

} // namespace
} // namespace zr
