#pragma once
// Per-processor stage timing: named timing series with a palette of ten colours.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
};

} // namespace zr
