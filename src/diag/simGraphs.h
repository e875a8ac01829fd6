#pragma once
// The simulation trend charts without a chart library: one chart per member of a variable set,
// nine series each, their labels, their layout in columns and their vertical range. The window
// that draws them reads this state and nothing else.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "diag/trendBuffer.h"

namespace zr {

class TApp;
class TProc;
class TVar;

inline constexpr std::size_t SimSeriesCount = 9;
// Series 0..7 share the chart's x column; the prediction is redrawn whole at every step.
inline constexpr std::size_t SimBufferedSeries = 8;
inline constexpr std::size_t SimPredictionSeries = 8;
inline constexpr std::int32_t SimMaxCharts = 100;

struct TSimSeriesInfo {
  const char *Title;
  std::uint32_t Color; // 0x00BBGGRR
};
extern const std::array<TSimSeriesInfo, SimSeriesCount> SimSeries;
// Label 3 (current value) and label 4 (steady state) font colours, 0x00BBGGRR.
inline constexpr std::uint32_t SimValueLabelColor = 0xFF0000;
inline constexpr std::uint32_t SimSSLabelColor = 0x8000;

// "hh:mm" of whole time units: t div 60 and t mod 60, each with a leading "0" when 9 or less.
std::string FormatTrendTime(std::int64_t t);
// The time a chart puts a step at: rounded to whole units, halves to even, as RoundToInt rounds.
// Beyond 2^52 a time is whole already and stays as it is, however far it lies.
double TrendTime(double t);
// FormatTrendTime of the time rounded; a time beyond 64-bit whole units is written as its number.
std::string TrendTimeText(double t);
// An axis mark's text as TrendTimeText of its number (a first blank, a group mark, is dropped);
// a text that holds no number stays as it is.
std::string FormatAxisTime(const std::string &mark);
// The time axis's span for the times x0 <= x1 a chart holds, for display only: at least one unit
// and a 10^10th of its farthest time wide, x1 moved forward to give it that width (a single time
// gets t..t + 1 below 10^10), or the span set to end at the largest double where forward has no room.
void TrendTimeSpan(double &x0, double &x1);
// The time axis's marks within [x0, x1]: whole multiples of a round step (1, 2 or 5 times a power
// of ten, at least one unit, about a fifth of the span), coarser until no more than `most` (at
// least one) stand, each later than the one before.
std::vector<double> TrendTimeMarks(double x0, double x1, int most);

struct TSimBox {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TSimBox &, const TSimBox &) = default;
};

struct TSimChart {
  // The charted variable by index, with its Order to find it again after a delete.
  std::int32_t VarIndex = -1;
  std::int32_t VarOrder = -1;
  bool Gone = false;
  // Label texts: 1 name, 2 role, 3 current value, 4 steady state.
  std::array<std::string, 4> Labels;
  std::array<TSimBox, 4> LabelBoxes{};
  TSimBox ChartBox;
  TTrendBuffer Points{SimBufferedSeries};
  std::vector<TTrendPoint> Prediction;
  // Whether each series draws its line.
  std::array<bool, SimSeriesCount> Shown{};
  // The vertical range; automatic when not Fixed.
  bool YFixed = false;
  double YMin = 0;
  double YMax = 0;
  // Grows with every change of points, labels or range: a view redraws what moved.
  std::uint64_t Revision = 0;
};

class TGraphControl {
public:
  std::int32_t Rows = 0;
  std::int32_t Columns = 1;
  std::int32_t MarginX = 5;
  std::int32_t MarginY = 5;
  std::int32_t Count = 0;
  std::int32_t SetIndex = -1;
  // Chart i (1..Count) is Charts[i - 1].
  std::vector<TSimChart> Charts;
  // The width of a label text in pixels and the labels' height; the window injects its font's.
  std::function<int(const std::string &)> TextWidth = [](const std::string &t) {
    return static_cast<int>(t.size()) * 7;
  };
  int LabelHeight = 13;
  // The time label's text.
  std::string TimeText = "0";
  // The size of the content the arrangement fills (the scroll box's content).
  int ContentWidth = 0;
  int ContentHeight = 0;

  // One chart, empty, per member of set setIndex of the processor (none for an index outside its
  // sets); labels 1 and 2 carry the name and the role. The time text goes back to "0".
  void Build(TProc *proc, std::int32_t setIndex);
  // Lays the charts out in that many columns of cells with the box's proportions. A box without
  // width (a tab never shown) lays nothing out and answers false.
  bool Arrange(std::int32_t columns, int boxWidth, int boxHeight);
  // Appends the current values at the application's current time, sets visibility and labels
  // and refits every chart's vertical range.
  void AppendValues(const TApp &app, TProc *proc, bool showLimits, bool showOffsets);
  // The vertical range over the series whose lines are on.
  static void FitChartY(TSimChart &chart);
  // Every series empty (a run back at its start).
  void ClearPoints();
  // The chart's variable, found again by its Order when the index no longer holds it; nothing when
  // it is gone.
  static TVar *Resolve(TProc *proc, TSimChart &chart);

private:
  void PlaceLabels(TSimChart &chart) const;
};

} // namespace zr
