/*
 * Backs the calibration tab. It lists the CVs of the current processor's operator set and
 * remembers the chosen variable by processor pointer and Order rather than by index, so CalibVar
 * and CalibVarIndex resolve it again on every call. At the moment of a choice it copies that
 * variable's chart values and settings into the page's fields. Free functions lay out the three
 * chart boxes and pick a round value axis for each chart. Plug wires the page into SimPage and the
 * controller hook, and the constructor's ProcReleasing listener drops the choice when its
 * processor is released.
 */
#include "ui/logic/CalibrationPage.h"

#include <algorithm>
#include <cmath>

#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "ui/logic/SimPage.h"
#include "ui/logic/TypedNumber.h"

namespace zr::ui {

namespace {
// Gap in pixels on the left and top of each box, also subtracted from its width and height.
constexpr std::int32_t kMargin = 5;
// Up to every member of a set.
constexpr std::size_t kMaxEntries = TVarSet::kMaxMembers;
} // namespace

// The last field is the chart index 0..2: the value chart gets four series, the offset and error
// charts one each. Key goes to GetParamValue, and ChartValues keeps this same order.
const std::array<CalibSeries, 6> CalibrationSeries = {{
    {"ProcValue", "procvalue", 0xFF0000, 0},
    {"CalcValue", "calcvalue", 0, 0},
    {"ProcAverage", "procaverage", 255, 0},
    {"CalcAverage", "calcaverage", 0x8000, 0},
    {"innovation", "innovation", 0xFF0000, 1},
    {"CalibrationError", "predictionerror", 255, 2},
}};

std::optional<std::array<CalibChartBox, 3>> ArrangeCalibrationCharts(std::int32_t width, std::int32_t height,
                                                                     std::int32_t labelHeight) {
  // A box without width has no proportions yet: it is arranged once it has a size.
  if (width <= 0) return std::nullopt;
  // Example: width 1000, height 900: w is 960 and h is round(900/1000*960)/3 = 288. Box k then has
  // its label at k*288+5, is 955 wide and is 288-labelHeight-5 high.
  const std::int64_t w = std::max<std::int64_t>(RoundToInt(width * 0.96), 200);
  const std::int64_t h =
      RoundToInt(static_cast<double>(height) / static_cast<double>(width) * static_cast<double>(w)) / 3;
  std::array<CalibChartBox, 3> boxes;
  for (int k = 0; k < 3; ++k) {
    CalibChartBox &b = boxes[static_cast<std::size_t>(k)];
    b.LabelLeft = kMargin;
    b.LabelTop = static_cast<std::int32_t>(k * h + kMargin);
    b.Left = kMargin;
    b.Top = b.LabelTop + labelHeight;
    // Both sizes are clamped at zero, so a tiny scroll box gives empty boxes instead of negative
    // sizes.
    b.Width = static_cast<std::int32_t>(std::max<std::int64_t>(w - kMargin, 0));
    b.Height = static_cast<std::int32_t>(std::max<std::int64_t>(h - labelHeight - kMargin, 0));
  }
  return boxes;
}

CalibAxis CalibrationAxis(double lo, double hi) {
  // The values are widened by one on each side, so they never sit on the axis ends. Example: lo
  // 3.2, hi 7.6 gives low 2.2 and high 8.6, a span of 6.4 and power 1. None of 1, 2 or 5 covers
  // the span, so the step is 10 and the axis is 0..10 with 2 ticks.
  const double low = lo - 1, high = hi + 1;
  const double span = high - low;
  // A NaN or infinite input keeps the default axis, -1..1 with three ticks.
  if (!std::isfinite(span)) return {};
  // The smallest step of 1, 2 or 5 times a power of ten that covers the span: ticks are whole
  // numbers, and the ends, rounded out to the step, are at most two steps apart.
  const double power = std::pow(10.0, std::floor(std::log10(std::max(span, 1.0))));
  double step = 10 * power;
  for (const double m : {1.0, 2.0, 5.0})
    if (m * power >= span * (1 - 1e-12)) { // 61.37 - 59.37 is a hair above 2
      step = m * power;
      break;
    }
  CalibAxis axis;
  // The ends are rounded outward to multiples of the step. The tick count is the number of steps
  // plus one.
  axis.Min = std::floor(low / step) * step;
  axis.Max = std::ceil(high / step) * step;
  axis.Ticks = static_cast<int>(std::lround((axis.Max - axis.Min) / step)) + 1;
  // Beyond 2^53 a unit is below the numbers' resolution: the axis keeps a width of its own.
  if (!(axis.Max > axis.Min)) {
    axis.Max = std::nextafter(axis.Min, HUGE_VAL);
    axis.Ticks = 2;
  }
  return axis;
}

std::vector<std::string> CalibrationValueLines(TVar &var) {
  return {"ProcValue=" + FloatToText(var.ProcValue),
          "OldProcValue=" + FloatToText(var.OldValue),
          "ProcAverage=" + FloatToText(var.ProcAverage),
          "CalcValue=" + FloatToText(var.CalcValue),
          "OldCalcValue=" + FloatToText(var.OldCalcValue),
          "CalcAverage=" + FloatToText(var.CalcAverage),
          "CorrValue=" + FloatToText(var.CorrValue),
          "OldCorrValue=" + FloatToText(var.OldCorrValue),
          "CorrAverage=" + FloatToText(var.CorrAverage),
          "innovation=" + FloatToText(var.Innovation),
          "predictionError=" + FloatToText(var.PredictionError)};
}

// Clearing the choice when its processor is released means the page never keeps the address of a
// processor that is gone.
CalibrationPage::CalibrationPage(U1intf &state, Dialogs &boxes) : S(state), Boxes_(boxes) {
  S.ProcReleasing.push_back([this](const TProc *proc) {
    if (proc == Proc_) {
      Proc_ = nullptr;
      Order_ = -1;
    }
  });
}

void CalibrationPage::Plug(SimPage &sim) {
  // The list is rebuilt first, then the change is reported through ListChanged.
  sim.RefreshCalibrationCVList = [this] {
    RefreshCalibrationCVList();
    U1intf::Run(ListChanged);
  };
  sim.WarnNoCalibrationTable = [this] { WarnNoCalibrationTable(); };
  sim.CalibVarIndex = [this] { return CalibVarIndex(); };
  // The grid gives an index in the current processor. It is turned into an Order because
  // EditVarInnovation looks the variable up by Order after its box closes.
  S.Hook.EditVarInnovation = [this, &sim](std::int32_t index) {
    const TProc *proc = S.CurProcessor;
    if (!proc || index < 0 || index >= proc->VarCount()) return;
    const std::int32_t order = proc->Vars[static_cast<std::size_t>(index)]->Order;
    if (const auto shown = EditVarInnovation(order)) sim.ShowCalibrationOffset(order, *shown);
  };
}

void CalibrationPage::WarnNoCalibrationTable() {
  Boxes_.Warning("Сначала необходимо загрузить в процессор таблицу с данными");
}

void CalibrationPage::Reset() {
  ChartsBuilt = false;
  Proc_ = nullptr;
  Order_ = -1;
  Names.clear();
  Orders.clear();
}

// Does not compare Proc_ with the current processor; CalibVarIndex adds that check.
TVar *CalibrationPage::CalibVar() const {
  if (!Proc_) return nullptr;
  const std::int32_t index = Proc_->VarIndexOfOrder(Order_);
  return index < 0 ? nullptr : Proc_->Vars[static_cast<std::size_t>(index)].get();
}

std::int32_t CalibrationPage::CalibVarIndex() const {
  // Only the current processor's variables are offered to the page's buttons.
  if (!Proc_ || Proc_ != S.CurProcessor) return -1;
  return Proc_->VarIndexOfOrder(Order_);
}

namespace {
// Any status above 2 gives -1, which selects no item.
std::int32_t KindItemOf(const TVar &var) {
  // "Не выполнять", "MinMax", "По среднему"; the flow calibration has no item.
  return var.CalibrationStatus <= 2 ? var.CalibrationStatus : -1;
}
} // namespace

void CalibrationPage::RefreshCalibrationCVList() {
  Names.clear();
  Orders.clear();
  ListText.clear();
  TProc *proc = S.CurProcessor;
  if (proc && proc->vsid >= 0 && proc->vsid < proc->VarSetCount()) {
    const TVarSet &set = *proc->VarSets[static_cast<std::size_t>(proc->vsid)];
    const auto &cvs = set.RoleList(vrCV);
    const std::int32_t n = set.RoleCount(vrCV);
    // The role list is read from position 1 through RoleCount. Indices outside the variable list
    // are skipped, and Names and Orders stay parallel.
    for (std::int32_t i = 1; i <= n && Orders.size() < kMaxEntries; ++i) {
      const std::int32_t index = cvs[static_cast<std::size_t>(i)];
      if (index < 0 || index >= proc->VarCount()) continue;
      const TVar &var = *proc->Vars[static_cast<std::size_t>(index)];
      Names.push_back(var.Name);
      Orders.push_back(var.Order);
    }
  }
  // ListText and KindItem change only when the choice belongs to the current processor. Otherwise
  // ListText stays empty and KindItem keeps its last value.
  if (TVar *var = CalibVarIndex() >= 0 ? CalibVar() : nullptr) {
    ListText = var->Name;
    KindItem = KindItemOf(*var);
  }
}

bool CalibrationPage::SelectCalibrationVar(int entry) {
  if (entry < 0 || static_cast<std::size_t>(entry) >= Orders.size() || !S.CurProcessor) return false;
  // The entry's Order is looked up again, so a list built before a variable was removed yields
  // false instead of a wrong variable.
  const std::int32_t index = S.CurProcessor->VarIndexOfOrder(Orders[static_cast<std::size_t>(entry)]);
  if (index < 0) return false;
  TVar &var = *S.CurProcessor->Vars[static_cast<std::size_t>(index)];
  Proc_ = S.CurProcessor;
  Order_ = var.Order;
  ChartName = var.Name;
  for (std::size_t i = 0; i < CalibrationSeries.size(); ++i)
    ChartValues[i] = var.GetParamValue(CalibrationSeries[i].Key);
  ChartsBuilt = true;
  KindItem = KindItemOf(var);
  // Field order: high limit, low limit, maximum innovation size, average time.
  Fields = {FloatToText(var.CalibrationHiLimit), FloatToText(var.CalibrationLoLimit),
            FloatToText(var.MaxInnovationSize), FloatToText(var.AverageTime)};
  return true;
}

std::optional<std::string> CalibrationPage::EditVarInnovation(std::int32_t order) {
  TProc *proc = S.CurProcessor;
  const std::int32_t index = proc ? proc->VarIndexOfOrder(order) : -1;
  if (index < 0) return std::nullopt;
  std::string value = FloatToText(proc->Vars[static_cast<std::size_t>(index)]->Innovation);
  const std::string label = "Переменная " + proc->Vars[static_cast<std::size_t>(index)]->Name;
  if (!Boxes_.EditOffset(label, value)) return std::nullopt;
  // Timers tick under the dialog: the variable is looked up again, in the same processor only.
  if (S.CurProcessor != proc) return std::nullopt;
  const std::int32_t now = proc->VarIndexOfOrder(order);
  if (now < 0) return std::nullopt;
  TVar &var = *proc->Vars[static_cast<std::size_t>(now)];
  // The shown text is read back from the variable after SetInnovation, not taken from what was
  // typed.
  var.SetInnovation(TypedFloat(value));
  return FloatToText(var.Innovation);
}

} // namespace zr::ui
