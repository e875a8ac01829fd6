#pragma once
// The pages of the trend and archive chart window, apart from any chart library: each page's chosen
// variables, grid texts and points (in trend buffers under one window budget), and the view state
// the window shows them in (relative units, fixed or automatic ranges, zoom, value-axis labels).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "diag/trendBuffer.h"

namespace zr {

inline constexpr int ChartPageCount = 101;
inline constexpr int ChartPageSeries = 10;
// Recent steps a page keeps at least, and blocks of older steps per page.
inline constexpr std::size_t ChartPageMinSteps = 4096;
inline constexpr std::size_t ChartPageBlocks = 1024;

using TChartVarRow = std::array<std::string, 10>;
using TChartGridRow = std::array<std::string, 7>;

struct TChartPage {
  int Count = 0;
  // Rows 1..Count: the chooser's ten texts; row 0 unused.
  std::array<TChartVarRow, ChartPageSeries + 1> VarRows{};
  // Row 0 the grid headers, rows 1..Count the grid texts.
  std::array<TChartGridRow, ChartPageSeries + 1> GridRows{};
  // Per series while relative units are shown.
  std::array<double, ChartPageSeries + 1> Scale{};
  std::array<double, ChartPageSeries + 1> Span{};
  std::array<double, ChartPageSeries + 1> Offset{};
  // Series j - 1 holds the points of row j; none until the page is loaded.
  std::unique_ptr<TTrendBuffer> Points;
};

// The data-point box drawn over the chart, in the chart's pixels: a line at the chosen time from
// LineTop to LineBottom and, in the rectangle Box (left, top, right, bottom), text lines 0 to LastLine
// at LineX + 20 and TextTop + 8 + 20 k: the time, then each series with its own value there.
struct TGraphSeriesValue {
  std::array<std::string, 12> Lines{};
  std::int32_t TextTop = 0, LineX = 0, LineTop = 0, LineBottom = 0, LastLine = 0;
  std::array<std::int32_t, 4> Box{};
  bool Visible = false;
};

// One axis: automatic, or fixed to [Min, Max].
struct TChartRange {
  bool Auto = true;
  double Min = 0;
  double Max = 0;
};

class TChartPages {
public:
  TChartPages();

  std::array<TChartPage, ChartPageCount> Pages;
  int CurrentPage = 0;
  bool ValuesAbsolute = true;
  bool RelativeShown = false;
  int SelectedSeries = 0;
  TChartRange Time;
  TChartRange Values;
  TGraphSeriesValue PointBox;

  TChartPage &Current() { return Pages[static_cast<std::size_t>(CurrentPage)]; }
  const TChartPage &Current() const { return Pages[static_cast<std::size_t>(CurrentPage)]; }

  // A fresh buffer for the page's Count series, its recent steps taken from what the other pages
  // leave of the window budget.
  void StartPoints(int page);
  std::size_t RecentStepsFor(int page) const;
  // Numbers held by the pages' recent steps, times included.
  std::size_t KeptNumbers() const;

  // Goes to another page: the view back to its own units and automatic ranges.
  void ChangePage(int page);
  // Relative units for the current page; false when it has no series.
  bool ShowRelative();
  void ShowAbsolute();
  // A value of series j (0-based) of the current page as shown.
  double Shown(int series, double value) const;
  // The value-axis mark text in relative units; empty when marks keep their own text.
  std::string ValueAxisLabel(double mark) const;

  // The buttons, given the view as it is (lo..hi of each axis).
  void ZoomTime(double factor, double timeLo, double timeHi, double valueLo, double valueHi);
  void ZoomValues(double factor, double valueLo, double valueHi);
  // The wheel: the time axis about x by 0.8 per notch (negative notches zoom out).
  void WheelTime(int notches, double x, double timeLo, double timeHi, double valueLo, double valueHi);
  void AutoTime();
  void AutoValues();
  void AutoBoth();
  void SetTimeRange(double from, double to);
  // A double click at time x, pixel column px of a plot from pixel row top to bottom: both scales
  // freeze at the view as it is and the box shows the time and each series' value at x in its own
  // units (the last point at or before x, else the first after it). textWidth measures a line.
  void ShowPointBox(double x, int px, int top, int bottom, double timeLo, double timeHi, double valueLo,
                    double valueHi, const std::function<int(const std::string &)> &textWidth);
  // The series' own value at x as the box shows it; none without points.
  std::optional<double> ValueAt(int series, double x) const;

  // The shown points of series j of the current page between x0 and x1, at most four per column.
  void Thin(int series, double x0, double x1, int columns, std::vector<TTrendPoint> &out) const;
  // The extent of the shown values of the current page (relative units applied); Empty when none.
  TTrendExtent ShownExtent() const;
  // Whether the time axis has moments to mark: points shown, or a range the user set. An empty page
  // on the automatic range has none; its stand-in range would read as the date origin.
  bool TimeMarked() const;
  // What the time-range box offers, given the view (timeLo..timeHi) and the moment now: the view
  // while it has moments to mark; else the hour from now on, to the whole minute, where the next
  // points of a run will fall.
  void OfferedTimeRange(double now, double timeLo, double timeHi, double &from, double &to) const;
};

// Marks of the time axis (TDateTime days) between lo and hi at a round step of seconds, minutes,
// hours or days, at most maxTicks of them.
std::vector<double> TimeTicks(double lo, double hi, int maxTicks);
// A mark of the time axis and its label.
struct TTimeMark {
  double At = 0;
  std::string Text;
};
// The time marks between lo and hi on an axis of `width` pixels that gives each of n labels
// width / (n + 1) - padding pixels: at most maxTicks round marks (TimeTicks) whose labels all fit,
// labelled with the date and the time (ShortDateFormat, LongTimeFormat), else with the time alone
// (the date alone when every mark is at midnight) when that fits more than one mark; none when no
// label fits whole. A label is centred on its mark and may stand out `edge` pixels past either end
// of the axis; a mark whose label would stand out further is left out. textWidth measures a label in
// pixels.
std::vector<TTimeMark> TimeAxisMarks(double lo, double hi, double width, double padding, double edge, int maxTicks,
                                     const std::function<double(const std::string &)> &textWidth);
// Marks of a value axis at a step of 1, 2 or 5 times a power of ten, at most maxTicks of them.
std::vector<double> ValueTicks(double lo, double hi, int maxTicks);

// Two fixed decimals, the exponent form past 8 integer digits, the system's mark.
std::string RelativeLabelText(double value);

} // namespace zr
