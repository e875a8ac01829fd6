#pragma once
// The tab "Калибровка по таблице": the list of the operator set's CVs, the chosen one kept by its
// processor and Order, its calibration settings, the values its three charts start from and their
// geometry, and the offset edit behind a double click on the calibration grid.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/logic/Ports.h"
#include "ui/logic/U1intf.h"

namespace zr {
class TProc;
class TVar;
} // namespace zr

namespace zr::ui {

class SimPage;

// One chart of the calibration window: the label above it and the chart, as left, top, width and
// height in the scroll box.
struct CalibChartBox {
  std::int32_t LabelLeft = 0, LabelTop = 0;
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// The three boxes for a scroll box of that size; none while it has no width.
std::optional<std::array<CalibChartBox, 3>> ArrangeCalibrationCharts(std::int32_t width, std::int32_t height,
                                                                     std::int32_t labelHeight);

// A chart's value axis around the values lo..hi: its ends and ticks fall on round whole numbers, at
// most three of them, so a chart a hundred pixels high writes every label whole.
struct CalibAxis {
  double Min = -1, Max = 1;
  int Ticks = 3;
};
CalibAxis CalibrationAxis(double lo, double hi);

// Series titles of the value chart, the offset chart and the error chart, with their keys.
struct CalibSeries {
  const char *Title;
  const char *Key;
  std::int32_t Colour;
  int Chart;
};
extern const std::array<CalibSeries, 6> CalibrationSeries;

// The memo lines of a variable's calibration values.
std::vector<std::string> CalibrationValueLines(TVar &var);

class CalibrationPage {
public:
  CalibrationPage(U1intf &state, Dialogs &boxes);

  // Plugs the page into the simulation page and the controller: the calibration grid's fill renews
  // the list, "Калибровка" warns, "Обнулить смещение" takes the choice and the grid's double click
  // edits the offset of its row's variable.
  void Plug(SimPage &sim);
  // The list was rebuilt: the view shows it again.
  std::function<void()> ListChanged;

  // The list: one entry per CV of the current processor's operator set.
  std::vector<std::string> Names;
  std::vector<std::int32_t> Orders;
  // The list's text and the "Вид калибровки" item (-1 none) after a refresh or a choice.
  std::string ListText;
  std::int32_t KindItem = -1;
  // After a choice: the four edit fields and the charts' variable.
  std::array<std::string, 4> Fields;
  std::string ChartName;
  // One value per series of CalibrationSeries, read at the moment of the choice.
  std::array<double, 6> ChartValues{};
  bool ChartsBuilt = false;

  // Rebuilds the list for the current processor; keeps the choice.
  void RefreshCalibrationCVList();
  // The change handler of the list; false when the entry names no variable.
  bool SelectCalibrationVar(int entry);
  // The chosen variable resolved now by its processor and Order; -1 when none.
  std::int32_t CalibVarIndex() const;
  TVar *CalibVar() const;
  void Reset();

  // "Калибровка": there is no table to calibrate by.
  void WarnNoCalibrationTable();
  // A double click on the calibration grid for the variable of that Order in the current processor;
  // the text the grid's cell then shows, none when nothing was applied.
  std::optional<std::string> EditVarInnovation(std::int32_t order);

private:
  U1intf &S;
  Dialogs &Boxes_;
  const TProc *Proc_ = nullptr;
  std::int32_t Order_ = -1;
};

} // namespace zr::ui
