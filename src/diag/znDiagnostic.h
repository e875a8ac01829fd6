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

class TDiagSeries {
public:
  TDiagSeries(const std::string &title, const std::string &name);
  std::string Title;
  std::string Name;
  std::uint32_t Color = 0;

  // One measured stage: the cycle's x and the stage's duration in whole milliseconds.
  struct TPoint {
    double X = 0;
    double Y = 0;
  };
  static constexpr std::size_t MaxPoints = 50;
  TStopWatch StopWatch;
  // The last MaxPoints points, oldest first.
  std::deque<TPoint> Points;

  // Resets and starts the stopwatch.
  void Restart();
  // Stops the stopwatch and appends (x, elapsed milliseconds), dropping the oldest point past MaxPoints.
  void AddPoint(double x);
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
};

} // namespace zr
