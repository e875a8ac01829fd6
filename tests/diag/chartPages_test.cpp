#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "diag/chartLimits.h"
#include "diag/chartPages.h"
#include "model/znContext.h"

namespace zr {
namespace {

// Page 0 with the given series, each a list of values at x = 0, 1, 2...
void Fill(TChartPages &c, const std::vector<std::vector<double>> &series) {
  TChartPage &p = c.Pages[0];
  p.Count = static_cast<int>(series.size());
  c.StartPoints(0);
  for (std::size_t i = 0; i < series[0].size(); ++i) {
    std::vector<double> ys;
    for (const auto &s : series)
      ys.push_back(s[i]);
    p.Points->Append(static_cast<double>(i), ys);
  }
}

TEST(ChartPages, RelativeUnitsScaleEachTrendAndAbsoluteReturnsExactly) {
  TChartPages c;
  EXPECT_FALSE(c.ShowRelative()); // no series
  Fill(c, {{10, 30, 20}, {5, 5, 5}, {0.1, 0.7, 0.3}});
  ASSERT_TRUE(c.ShowRelative());
  EXPECT_FALSE(c.Values.Auto);
  EXPECT_EQ(c.Values.Min, -100);
  EXPECT_EQ(c.Values.Max, 100);
  EXPECT_DOUBLE_EQ(c.Shown(0, 10), -80);
  EXPECT_DOUBLE_EQ(c.Shown(0, 30), 80);
  EXPECT_DOUBLE_EQ(c.Shown(0, 20), 0);
  EXPECT_EQ(c.Pages[0].Span[0], 20);
  // A constant trend: scale 1, offset -value.
  EXPECT_EQ(c.Pages[0].Scale[1], 1);
  EXPECT_EQ(c.Shown(1, 5), 0);
  std::vector<TTrendPoint> pts;
  c.Thin(2, 0, 2, 10, pts);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_DOUBLE_EQ(pts[1].Y, 80);
  // The value axis reads back the first series' own units.
  ctx().DecimalMark = ',';
  EXPECT_EQ(c.ValueAxisLabel(80), "30,00");
  EXPECT_EQ(c.ValueAxisLabel(-40), "15,00");
  c.ShowAbsolute();
  EXPECT_EQ(c.ValueAxisLabel(80), "");
  c.Thin(2, 0, 2, 10, pts);
  EXPECT_EQ(pts[1].Y, 0.7); // exactly the stored value
  EXPECT_TRUE(c.Values.Auto);
  ResetContext();
}

TEST(ChartPages, ThePointBoxShowsTheTimeAndEachOwnValueAndEveryActionHidesIt) {
  ResetContext();
  TChartPages c;
  Fill(c, {{10, 30, 20}, {5, 6, 7}});
  c.Pages[0].VarRows[1][4] = "TI1";
  c.Pages[0].VarRows[1][5] = "ProcValue";
  c.Pages[0].VarRows[2][4] = "FI2";
  c.Pages[0].VarRows[2][5] = "SV";
  ASSERT_TRUE(c.ShowRelative()); // own units in the box all the same
  c.ShowPointBox(1.5, 200, 30, 330, 0, 2, -100, 100, [](const std::string &t) { return int(t.size()); });
  const TGraphSeriesValue &b = c.PointBox;
  EXPECT_TRUE(b.Visible);
  EXPECT_FALSE(c.Time.Auto);
  EXPECT_FALSE(c.Values.Auto);
  EXPECT_EQ(c.Values.Min, -100);
  EXPECT_EQ(b.Lines[0], "31.12.1899 12:00:00");
  EXPECT_EQ(b.Lines[1], "TI1.ProcValue = 30");
  EXPECT_EQ(b.Lines[2], "FI2.SV = 6");
  EXPECT_EQ(b.LastLine, 2);
  EXPECT_EQ(b.LineX, 200);
  EXPECT_EQ(b.LineTop, 30);
  EXPECT_EQ(b.LineBottom, 330);
  // The box holds its three lines, 20 pixels apart, right of the line.
  EXPECT_GT(b.Box[0], b.LineX);
  EXPECT_LT(b.Box[0], b.LineX + 20);
  EXPECT_GE(b.Box[2], b.LineX + 20 + int(b.Lines[1].size()));
  EXPECT_EQ(b.Box[1], b.TextTop);
  EXPECT_EQ(b.Box[3], b.TextTop + 8 + 60);
  // Before the first point the first value shows; past the last, the last.
  EXPECT_EQ(c.ValueAt(0, -3), 10);
  EXPECT_EQ(c.ValueAt(0, 9), 20);
  EXPECT_EQ(c.ValueAt(0, 0), 10);
  EXPECT_EQ(c.ValueAt(5, 0), std::nullopt);
  const std::function<void(TChartPages &)> actions[] = {[](TChartPages &p) { p.ZoomTime(0.8, 0, 2, 0, 1); },
                                                        [](TChartPages &p) { p.ZoomValues(0.8, 0, 1); },
                                                        [](TChartPages &p) { p.WheelTime(1, 1, 0, 2, 0, 1); },
                                                        [](TChartPages &p) { p.AutoTime(); },
                                                        [](TChartPages &p) { p.AutoValues(); },
                                                        [](TChartPages &p) { p.AutoBoth(); },
                                                        [](TChartPages &p) { p.SetTimeRange(0, 1); },
                                                        [](TChartPages &p) { p.ShowRelative(); },
                                                        [](TChartPages &p) { p.ShowAbsolute(); },
                                                        [](TChartPages &p) { p.ChangePage(0); }};
  for (std::size_t i = 0; i < std::size(actions); ++i) {
    c.ChangePage(0);
    c.PointBox.Visible = true;
    actions[i](c);
    EXPECT_FALSE(c.PointBox.Visible) << i;
  }
}

TEST(ChartPages, RelativeLabelTexts) {
  ResetContext();
  struct Case {
    double v;
    const char *text;
  };
  const Case cases[] = {
      {12.345, "12.35"}, {-0.004, "-0.00"}, {99999999.5, "99999999.50"}, {123456789, "1.2345679E+08"}};
  for (const Case &c : cases)
    EXPECT_EQ(RelativeLabelText(c.v), c.text) << c.v;
}

TEST(ChartPages, ZoomButtonsAndTheWheel) {
  TChartPages c;
  c.ZoomTime(0.8, 0, 10, -1, 1);
  EXPECT_FALSE(c.Time.Auto);
  EXPECT_EQ(c.Time.Max, 8);
  EXPECT_FALSE(c.Values.Auto); // the time zoom freezes the value axis too
  c.ZoomTime(1 / 0.8, c.Time.Min, c.Time.Max, -1, 1);
  EXPECT_EQ(c.Time.Min, 0);
  EXPECT_EQ(c.Time.Max, 10);
  c.AutoTime();
  EXPECT_TRUE(c.Time.Auto);
  EXPECT_FALSE(c.Values.Auto);
  c.ZoomValues(1.2, 0, 10);
  EXPECT_EQ(c.Values.Max, 12);
  c.WheelTime(1, 5, 0, 10, 0, 1);
  EXPECT_DOUBLE_EQ(c.Time.Min, 1);
  EXPECT_DOUBLE_EQ(c.Time.Max, 9);
  c.AutoBoth();
  EXPECT_TRUE(c.Time.Auto && c.Values.Auto);
  // Another page: its own units and automatic ranges.
  Fill(c, {{1, 2}});
  c.ShowRelative();
  c.ChangePage(3);
  EXPECT_TRUE(c.ValuesAbsolute);
  EXPECT_FALSE(c.RelativeShown);
  EXPECT_EQ(c.CurrentPage, 3);
}

TEST(ChartPages, OneWindowBudgetForEveryPage) {
  TChartPages c;
  c.Pages[0].Count = 10;
  // A lone page of ten series keeps a 1,000,000-row archive point by point.
  EXPECT_EQ(c.RecentStepsFor(0), ChartWindowNumbers / 11);
  EXPECT_GE(c.RecentStepsFor(0), 1'000'000u);
  c.StartPoints(0);
  const std::vector<double> ys(10, 1.0);
  const int steps = 200'000;
  for (int i = 0; i < steps; ++i)
    c.Pages[0].Points->Append(i, ys);
  EXPECT_EQ(c.Pages[0].Points->BlockCount(), 0u);
  EXPECT_EQ(c.KeptNumbers(), std::size_t{11} * steps);
  // The next page gets what the first leaves, and never less than the floor.
  c.Pages[1].Count = 4;
  EXPECT_EQ(c.RecentStepsFor(1), (ChartWindowNumbers - std::size_t{11} * steps) / 5);
  c.Pages[1].Count = 0;
  c.Pages[0].Count = 10;
  c.Pages[2].Count = 10;
  EXPECT_GE(c.RecentStepsFor(2), ChartPageMinSteps);
}

TEST(ChartPages, AxisMarksAtRoundSteps) {
  const auto t = TimeTicks(46357 + 10.0 / 24, 46357 + 11.0 / 24, 8); // one hour
  ASSERT_EQ(t.size(), 7u);                                           // every 10 minutes
  EXPECT_NEAR(t[1] - t[0], 10.0 / 1440, 1e-9);
  EXPECT_DOUBLE_EQ(t[0], 46357 + 10.0 / 24);
  EXPECT_TRUE(TimeTicks(1, 1, 8).empty());
  const auto v = ValueTicks(-0.3, 1.1, 5);
  EXPECT_EQ(v, (std::vector<double>{0.0, 0.5, 1.0}));
}

// Ends where a step is below the doubles' resolution, or a time beyond the seconds a double holds:
// the marks are counted, never summed, so each is finite, later than the one before and within the
// range, and a step that cannot move gives one.
TEST(ChartPages, AxisMarksStayFiniteAndDistinctAtTheEdgesOfTheDoubles) {
  struct Case {
    const char *what;
    std::vector<double> (*ticks)(double, double, int);
    double lo, hi;
  };
  const Case cases[] = {
      {"time, a second below the resolution", TimeTicks, 1e13, 1e13 + 1e-2},
      {"time, beyond the seconds of a double", TimeTicks, 3e303, 4e303},
      {"value, a step below the resolution", ValueTicks, 1e300, std::nextafter(1e300, 2e300)},
      {"value, ends wider apart than the largest double", ValueTicks, -1.5e308, 1.5e308},
  };
  for (const Case &c : cases) {
    const std::vector<double> t = c.ticks(c.lo, c.hi, 8);
    EXPECT_LE(t.size(), 9u) << c.what;
    for (std::size_t k = 0; k < t.size(); ++k) {
      EXPECT_TRUE(std::isfinite(t[k]) && t[k] >= c.lo - 1e-6 && t[k] <= c.hi + 1e-6)
          << c.what << ": " << t[k];
      if (k > 0) {
        EXPECT_GT(t[k], t[k - 1]) << c.what;
      }
    }
  }
  EXPECT_EQ(ValueTicks(-1.5e308, 1.5e308, 8).size(), 7u) << "every 5e307";
}

TEST(ChartPages, TimeMarksAreFewerOrShorterSoThatEveryLabelFitsWhole) {
  ResetContext();
  // Seven pixels a character.
  const auto width = [](const std::string &text) { return 7.0 * static_cast<double>(text.size()); };
  const double day = 46357; // 01.12.2026
  struct Case {
    double lo, hi, axis;
    std::size_t marks;
    const char *first; // empty: no mark fits
  };
  const Case cases[] = {
      {day + 10.0 / 24, day + 11.0 / 24, 900, 5, "01.12.2026 10:00:00"}, // whole labels, every 15 minutes
      {day + 10.0 / 24, day + 11.0 / 24, 400, 3, "10:00:00"},            // the time alone, every 30 minutes
      {day, day + 10, 600, 5, "02.12.2026"},                             // midnights: the date alone
      {day + 10.0 / 24, day + 11.0 / 24, 200, 1, "10:00:00"},
      {day + 10.5 / 24, day + 11.5 / 24, 200, 1, "11:00:00"},
      {day + 10.5 / 24, day + 11.5 / 24, 320, 3, "10:30:00"},
      {day, day + 10, 400, 1, "05.12.2026 00:00:00"}, // one whole label before one short
      {day + 10.0 / 24, day + 11.0 / 24, 100, 0, ""},
  };
  for (const Case &c : cases) {
    const std::vector<TTimeMark> marks = TimeAxisMarks(c.lo, c.hi, c.axis, 16, 1e9, 6, width);
    std::string texts;
    for (const TTimeMark &m : marks)
      texts += m.Text + "|";
    ASSERT_EQ(marks.size(), c.marks) << c.axis << " " << c.first << ": " << texts;
    if (marks.empty()) continue;
    EXPECT_EQ(marks[0].Text, c.first);
    for (const TTimeMark &m : marks) {
      EXPECT_LE(width(m.Text), c.axis / static_cast<double>(marks.size() + 1) - 16) << m.Text;
      EXPECT_GE(m.At, c.lo - 1e-9);
      EXPECT_LE(m.At, c.hi + 1e-9);
    }
  }
}

TEST(ChartPages, ATimeMarkWhoseLabelWouldStandOutPastTheChartIsLeftOut) {
  ResetContext();
  const auto width = [](const std::string &text) { return 7.0 * static_cast<double>(text.size()); };
  const double lo = 46357 + 10.0 / 24, hi = 46357 + 11.0 / 24; // marks from 10:00 to 11:00 on both ends
  const struct {
    double edge;
    std::vector<std::string> texts;
  } cases[] = {
      {1e9, {"01.12.2026 10:00:00", "01.12.2026 10:15:00", "01.12.2026 10:30:00", "01.12.2026 10:45:00",
             "01.12.2026 11:00:00"}},
      {66.5, {"01.12.2026 10:00:00", "01.12.2026 10:15:00", "01.12.2026 10:30:00", "01.12.2026 10:45:00",
              "01.12.2026 11:00:00"}}, // half a label: just room
      {20, {"01.12.2026 10:15:00", "01.12.2026 10:30:00", "01.12.2026 10:45:00"}},
  };
  for (const auto &c : cases) {
    std::vector<std::string> texts;
    for (const TTimeMark &m : TimeAxisMarks(lo, hi, 900, 16, c.edge, 6, width))
      texts.push_back(m.Text);
    EXPECT_EQ(texts, c.texts) << c.edge;
  }
}

TEST(ChartPages, TheRangeBoxOffersTheViewOrOnAnEmptyPageTheHourFromNow) {
  TChartPages c;
  // 15.12.2026 10:07:30: the stand-in range of an empty page (the date origin) is never offered.
  const double now = 46371 + (10 * 60 + 7.5) / 1440.0;
  double from = 0, to = 0;
  c.OfferedTimeRange(now, 0, 1, from, to);
  EXPECT_NEAR(from, 46371 + 607 / 1440.0, 1e-9);
  EXPECT_NEAR(to, 46371 + 667 / 1440.0, 1e-9);
  // A range the user set, and a page with points, are offered as the chart shows them.
  c.SetTimeRange(5, 6);
  c.OfferedTimeRange(now, 5, 6, from, to);
  EXPECT_EQ(from, 5);
  EXPECT_EQ(to, 6);
  c.AutoTime();
  Fill(c, {{1, 2, 3}});
  c.OfferedTimeRange(now, 0, 2, from, to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 2);
}

} // namespace
} // namespace zr
