#pragma once
// Per-processor stage timing: named timing series with a palette of ten colours.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "diag/stopwatch.h"

namespace zr {

// Colours as 0x00BBGGRR.
constexpr std::array<std::uint32_t, 10> TimingPalette{255,      32768,    0,        128,      0x800000,
                                                      0xFFFF00, 0x808080, 0xFF0000, 0xFF00FF, 65535};

// How a stepped line series shows; charts/TimingSeriesQt puts it on a chart's series.
enum class TLineStairs : std::uint8_t {
  None,
  // From each point across to the next point's x, then up or down to its y.
  StepXY,
};

// The chart line of one timing series: the points with their title, colour and display settings.
struct TTimingLine {
  // One measured stage: the cycle's x and the stage's duration in whole milliseconds.
  struct TPoint {
    double X = 0;
    double Y = 0;
  };
  std::string Title;
  std::uint32_t Color = 0;
  // Point markers, filled with the line's colour.
  bool PointsVisible = true;
  int LineWidth = 2;
  // The chart's axes by index: 0 the left, 1 the bottom.
  int XAxisIndex = 1;
  int YAxisIndex = 0;
  TLineStairs Stairs = TLineStairs::StepXY;
  // Oldest first.
  std::deque<TPoint> Points;
};

class TDiagSeries {
public:
  // A stopped stopwatch at zero and a line in a random palette colour with the given title.
  TDiagSeries(const std::string &title, const std::string &name);
  // The same with an empty title and name.
  static std::unique_ptr<TDiagSeries> CreateEmpty();

  static constexpr std::size_t MaxPoints = 50;
  std::string Name;
  TStopWatch StopWatch;
  // Holds at most MaxPoints points.
  TTimingLine Series;

  // Resets and starts the stopwatch.
  void Restart();
  // Stops the stopwatch and appends (x, elapsed milliseconds), dropping the oldest point past MaxPoints.
  void AddPoint(double x);
  void Start() { StopWatch.Start(); }
  void Stop() { StopWatch.Stop(); }
  void Reset() { StopWatch.Reset(); }
  void SetColor(std::uint32_t color) { Series.Color = color; }
  std::uint32_t GetColor() const { return Series.Color; }
  // Cut at 255 bytes, at a whole character.
  void SetTitle(const std::string &title);
  const std::string &Title() const { return Series.Title; }
  // Removes every point.
  void Clear() { Series.Points.clear(); }
};

class TTimeDiag {
public:
  std::vector<std::unique_ptr<TDiagSeries>> Series;
  // The x value (a date-time) shared by every timing point of one cycle.
  double X = 0;

  // Appends a series coloured by the new count of series.
  TDiagSeries &AddSeries(const std::string &title, const std::string &name);
  // The first series of that name (ASCII letters in any case); raises when there is none.
  TDiagSeries &FindByName(const std::string &name) const;
  // The series at a 0-based index; raises outside the list.
  TDiagSeries &Items(std::int32_t index) const;
  std::int32_t Count() const;
  // X := the present date and time (the context's clock).
  void MarkTime();
  // Stops every stopwatch at zero, first to last.
  void ResetAll();
};

} // namespace zr
