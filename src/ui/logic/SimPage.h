#pragma once
// The simulation page of the current processor: the control table with its layout, refresh,
// colours and value dialog, the initial-conditions, calibration and rules grids, the links' value
// column, the set-up of the trend charts and the page's small buttons. Qt-free.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/sortgrid.h"
#include "ui/logic/GridPaint.h"
#include "ui/logic/RunControl.h"
#include "ui/logic/U1intf.h"

namespace zr {
class TProc;
class TVar;
} // namespace zr

namespace zr::ui {

enum class SimGrid { Operator, InitConds, Calibration, Rules, Links };

// What the page fill shows on the page's controls.
struct SimPageHeader {
  std::string Title; // the main window's header
  std::string RunN;  // "Возможность просчета на"
  bool SimMode = true;
  std::string TimeUnit;
  bool PacketGo = true;
  bool InitInnoToZero = true;
  std::vector<std::string> VarSets; // the set box
  std::int32_t VarSet = -1;         // its selection; -1 none
  std::int32_t ControlMode = 1;
  std::int32_t ReqMode = 0;
  std::string ProcName; // above the control table
  std::string SetName;  // the set's name there and on the tab "Тренды"
};

// The run labels every refresh writes.
struct SimRunLabels {
  std::string Time;
  std::string Kpi;
  std::string ProcMode;
  std::string SetMode;
  std::string SetReqMode;
  std::string AppMode;
  std::int32_t AppReqMode = 0;
};

class SimView {
public:
  virtual ~SimView() = default;
  // Controls set by code run no handler.
  virtual void ShowSimHeader(const SimPageHeader &header) = 0;
  virtual void ShowRunLabels(const SimRunLabels &labels) = 0;
  // A grid's table changed: reshaped (rows, columns, headers) or only its texts.
  virtual void GridChanged(SimGrid grid, bool reshaped) = 0;
  // The box "Число столбцов" shows that item; no handler runs.
  virtual void SetColumnsItem(int item) = 0;
};

// The trend chart window of the tab "Тренды".
class SimCharts {
public:
  virtual ~SimCharts() = default;
  // Takes the page's controls and lists the sets in the page's set box, selecting the shown one.
  virtual void Init() = 0;
  // Charts for the set chosen in the set box, arranged, with the current values.
  virtual void BuildCharts() = 0;
  virtual void ArrangeCharts() = 0;
  virtual void AppendValues() = 0;
  virtual void ClearCharts() = 0;
  virtual std::int32_t Columns() const = 0;
};

// The value dialog's controls as the page fills and reads them.
struct ValueDialogState {
  std::string Caption;
  // Edit1 value, Edit2 low limit, Edit3 high limit, Edit4 setpoint (or the MV's step).
  std::array<std::string, 4> Edit;
  std::array<bool, 4> EditEnabled{true, true, true, true};
  std::array<bool, 4> EditVisible{true, true, true, true};
  // Label1 "Значение", Label2 "Минимум", Label3 "Максимум", Label5 the setpoint's caption.
  bool Label1Visible = true, Label2Visible = true, Label3Visible = true, Label5Visible = true;
  std::string Label5 = "Уставка";
  std::string Label6;
  // ComboBox1: 0 "Активно", 1 "Неактивно".
  std::int32_t ReqModeItem = 0;
  std::string CheckCaption;
  bool CheckVisible = false;
  bool Checked = false;
  bool VarPropVisible = false;
};

class ValueDialogPort {
public:
  virtual ~ValueDialogPort() = default;
  // Shows the dialog modally; the box's click calls onCheck with the state to change. True on
  // "Изменить", with the state as the user left it.
  virtual bool Exec(ValueDialogState &state, const std::function<void(ValueDialogState &)> &onCheck) = 0;
};

class SimPage {
public:
  SimPage(U1intf &state, RunControl &run, SimView &view, SimCharts &charts, ValueDialogPort &dialog);

  U1intf &S;
  // StringGrid2, StringGrid11, StringGrid12 and StringGrid21.
  StringTable OperatorGrid;
  StringTable InitGrid;
  StringTable CalibGrid;
  StringTable RulesGrid;
  // The kind the value dialog edits: 1 controlled, 2 manipulated, 3 disturbance or user variable.
  std::int32_t ValueDialogMode = 0;
  ValueDialogState Dialog;

  // Later pages plug these in; each may stay empty.
  std::function<void()> RefreshCalibrationCVList, WarnNoCalibrationTable;
  // The variable chosen on the calibration tab; -1 when none.
  std::function<std::int32_t()> CalibVarIndex;
  std::function<void(std::int32_t varIndex)> ShowVarProperties;

  // Plugs the page into the controller's hooks.
  void Install();
  // The value dialog from now on (tests put one in that never opens).
  void UseDialog(ValueDialogPort &dialog) { DialogPort_ = &dialog; }

  void SetupSimPage();
  void RefreshOperatorGrid();
  void SetupSimCharts();
  void RefreshLinkValues();
  // The layout of the control table for the processor's shown set.
  static void BuildLayout(TProc &proc);

  // Cell styles; none where the grid keeps its own look.
  std::optional<GridCellStyle> OperatorCellStyle(int col, int row) const;
  std::optional<GridCellStyle> RulesCellStyle(int col, int row) const;

  // A double click on a row of the control table.
  void OperatorDoubleClick(int row);
  // The dialog's box was clicked by the user.
  void ValueCheckClick(ValueDialogState &state) const;
  // "Изменить": applies the dialog to the variable it was opened for.
  void ApplyValueDialog(const ValueDialogState &state);
  void ValueVarProperties();

  // "Обновить" on the tab "Тренды", "Калибровка", "Обнулить смещение".
  void RebuildCharts();
  void CalibrationByTable();
  void ZeroOffset();
  // The offset column of the calibration grid's row of that variable shows the text.
  void ShowCalibrationOffset(std::int32_t order, const std::string &text);

private:
  // The variable of a control-table row, found again by its Order when a delete moved it; a row
  // whose variable is gone is blanked and answers nothing.
  TVar *RowVar(int row);
  void FillOperatorRows();
  void RefreshRow(int row, TVar &v);
  void FillInitGrid();
  void FillCalibGrid();
  void RefreshCalibGrid();
  void FillRulesGrid();
  void RefreshRulesGrid();
  void ShowRunLabels();

  RunControl &Run_;
  SimView &View_;
  SimCharts &Charts_;
  ValueDialogPort *DialogPort_;
  // The calibration grid's variables by index and Order, as the last fill found them.
  std::vector<std::pair<std::int32_t, std::int32_t>> CalibRows_;
  const TProc *CalibFor_ = nullptr;
  // The rules grid's shape at the last fill: rules per set.
  std::vector<std::size_t> RuleCounts_;
  const TProc *RulesFor_ = nullptr;
  // The processor the control table was last filled for: another one's values never go into its rows.
  const TProc *GridFor_ = nullptr;
  // The processor the charts were last built for.
  const TProc *ChartsFor_ = nullptr;
  // The variable the open dialog edits, by index and Order.
  std::int32_t DialogOrder_ = -1;
  // The texts the fields were filled with, to tell the user's edits from the values as they were.
  std::array<std::string, 4> Filled_;
};

} // namespace zr::ui
