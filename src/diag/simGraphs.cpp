#include "diag/simGraphs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"

namespace zr {

const std::array<TSimSeriesInfo, SimSeriesCount> SimSeries{{
    {"Смещение", 0x808080},
    {"Cp. Proc Value", 0xAAAA00},
    {"Cp. Calc Value", 0xAAAA00},
    {"Process Value", 0x770000},
    {"Calc Value", 0xFF0000},
    {"SSValue", 0x8000},
    {"HLValue", 255},
    {"LLValue", 255},
    {"Prediction", 0x88FF88},
}};

namespace {

std::string TwoDigits(std::int64_t part) {
  return (part <= 9 ? "0" : "") + std::to_string(part);
}

// The standard conversion: the whole text one number, with the program's decimal mark or a point.
bool StandardNumber(std::string text, double &out) {
  std::replace(text.begin(), text.end(), ctx().DecimalMark, '.');
  const char *end = text.data() + text.size();
  const auto res = std::from_chars(text.data(), end, out);
  return res.ec == std::errc() && res.ptr == end;
}

// round(v·100)/100, halves to even; a value too large to carry decimals stays as it is.
double TwoDecimals(double v) {
  const double scaled = v * 100;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return v;
  return static_cast<double>(RoundToInt(scaled)) / 100;
}

} // namespace

std::string FormatTrendTime(std::int64_t t) {
  return TwoDigits(t / 60) + ":" + TwoDigits(t % 60);
}

double TrendTime(double t) {
  if (std::fabs(t) < 4503599627370496.0 || !std::isfinite(t)) return static_cast<double>(RoundToInt(t));
  return t;
}

std::string TrendTimeText(double t) {
  const double whole = TrendTime(t);
  // -2^63 and 2^63: a double in between converts to 64 bits exactly.
  if (whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)
    return FormatTrendTime(static_cast<std::int64_t>(whole));
  return RunTimeFloatText(whole);
}

std::string FormatAxisTime(const std::string &mark) {
  double value = 0;
  const std::size_t blank = mark.find(' ');
  try {
    if (blank != std::string::npos) {
      if (!StandardNumber(mark.substr(0, blank) + mark.substr(blank + 1), value)) return mark;
    } else {
      value = TextToFloat(mark);
    }
  } catch (const Error &) {
    return mark;
  }
  return TrendTimeText(value);
}

void TrendTimeSpan(double &x0, double &x1) {
  // The chart library takes ends less than a 10^12th of their size apart for one: beyond 10^10 the
  // least width grows with the time, which also keeps it above the doubles' resolution.
  const double least = std::max(1.0, std::max(std::fabs(x0), std::fabs(x1)) * 1e-10);
  if (x1 - x0 >= least) return;
  x1 = x0 + least;
  if (std::isfinite(x1)) return;
  x1 = std::numeric_limits<double>::max();
  x0 = x1 - least;
}

std::vector<double> TrendTimeMarks(double x0, double x1, int most) {
  std::vector<double> marks;
  if (!(x1 > x0) || !std::isfinite(x0) || !std::isfinite(x1)) return marks;
  most = std::max(most, 1);
  // The span halved first: the ends of the doubles lie further apart than the largest double.
  const double raw = std::max((x1 * 0.5 - x0 * 0.5) / 2.5, 1.0);
  const auto count = [&](double step) { return std::floor(x1 / step) - std::ceil(x0 / step) + 1; };
  double step = 0, coarsest = 0;
  for (double decade = std::pow(10.0, std::floor(std::log10(raw))); step == 0 && std::isfinite(decade);
       decade *= 10)
    for (double m : {1.0, 2.0, 5.0}) {
      const double s = m * decade;
      if (s < raw || !std::isfinite(s)) continue;
      coarsest = s;
      if (count(s) <= most) {
        step = s;
        break;
      }
    }
  // No step of the doubles leaves so few: the coarsest gives its first ones.
  if (step == 0) step = coarsest;
  // Counted from the first, not summed: a sum beyond the doubles' resolution would stand still. A
  // fused k · step + first rounds once, with no product beyond the largest double on the way.
  const double first = std::ceil(x0 / step) * step;
  for (int k = 0; k < most; ++k) {
    const double t = std::fma(k, step, first);
    if (!(t <= x1)) break;
    if (t >= x0 && (marks.empty() || t > marks.back())) marks.push_back(t);
  }
  return marks;
}

void TGraphControl::Build(TProc *proc, std::int32_t setIndex) {
  TimeText = "0";
  SetIndex = setIndex;
  Charts.clear();
  Count = 0;
  if (!proc || setIndex < 0 || setIndex >= proc->VarSetCount()) return;
  const TVarSet &set = *proc->VarSets[static_cast<std::size_t>(setIndex)];
  Count = std::clamp(set.VarN(), 0, SimMaxCharts);
  Charts.resize(static_cast<std::size_t>(Count));
  for (std::int32_t i = 1; i <= Count; ++i) {
    TSimChart &chart = Charts[static_cast<std::size_t>(i - 1)];
    chart.VarIndex = set.MemberIndex(i);
    chart.VarOrder = set.MemberOrder(i);
    if (const TVar *v = Resolve(proc, chart)) {
      chart.Labels[0] = v->Name;
      chart.Labels[1] = RoleText(v->Role);
    }
  }
}

TVar *TGraphControl::Resolve(TProc *proc, TSimChart &chart) {
  if (!proc || chart.Gone) return nullptr;
  if (chart.VarIndex >= 0 && chart.VarIndex < proc->VarCount()) {
    TVar &v = proc->VarAt(chart.VarIndex);
    if (v.Order == chart.VarOrder) return &v;
  }
  const std::int32_t index = proc->VarIndexOfOrder(chart.VarOrder);
  if (index < 0) {
    // Its variable was deleted: the chart stays empty until the next build.
    chart.Gone = true;
    chart.Points.Clear();
    chart.Prediction.clear();
    chart.YFixed = false;
    ++chart.Revision;
    return nullptr;
  }
  chart.VarIndex = index;
  return &proc->VarAt(index);
}

void TGraphControl::PlaceLabels(TSimChart &chart) const {
  for (std::size_t k = 0; k < chart.Labels.size(); ++k) {
    TSimBox &box = chart.LabelBoxes[k];
    box.Width = TextWidth(chart.Labels[k]);
    box.Height = LabelHeight;
    if (k == 0) continue;
    const TSimBox &before = chart.LabelBoxes[k - 1];
    box.Left = before.Left + before.Width + MarginY;
    box.Top = before.Top;
  }
}

bool TGraphControl::Arrange(std::int32_t columns, int boxWidth, int boxHeight) {
  Columns = std::max(columns, 1);
  Rows = (Count + Columns - 1) / Columns;
  if (boxWidth <= 0) return false;
  const int w = std::max(static_cast<int>(RoundToInt(boxWidth * 0.96 / Columns)), 200);
  const int h = static_cast<int>(RoundToInt(static_cast<double>(boxHeight) / boxWidth * w));
  int col = 0, row = 1;
  ContentWidth = ContentHeight = 0;
  for (TSimChart &chart : Charts) {
    if (++col > Columns) {
      col = 1;
      ++row;
    }
    TSimBox &name = chart.LabelBoxes[0];
    name.Left = (col - 1) * w + MarginX;
    name.Top = (row - 1) * h + MarginY;
    PlaceLabels(chart);
    chart.ChartBox = {name.Left, name.Top + LabelHeight, std::max(w - MarginX, 0),
                      std::max(h - LabelHeight - MarginY, 0)};
    ContentWidth = std::max(ContentWidth, chart.ChartBox.Left + chart.ChartBox.Width + MarginX);
    ContentHeight = std::max(ContentHeight, chart.ChartBox.Top + chart.ChartBox.Height + MarginY);
    ++chart.Revision;
  }
  return true;
}

void TGraphControl::AppendValues(const TApp &app, TProc *proc, bool showLimits, bool showOffsets) {
  // In doubles: a time beyond 64 bits is no whole number of them, and a sum with it no integer sum.
  const double xd = TrendTime(app.CurTime);
  const double step = TrendTime(app.TimeStep);
  for (TSimChart &chart : Charts) {
    TVar *v = Resolve(proc, chart);
    if (!v) continue;
    const bool bySetpoint = v->Role == vrCV && v->OptimizationDirect == odSetpoint;
    const std::array<double, SimBufferedSeries> ys{v->Innovation,
                                                   v->ProcAverage,
                                                   v->CorrAverage,
                                                   v->ProcValue,
                                                   v->CorrValue,
                                                   v->SSValue,
                                                   bySetpoint ? v->SV : v->ControlMax,
                                                   bySetpoint ? v->SV : v->ControlMin};
    chart.Points.Append(xd, ys);
    chart.Prediction.clear();
    // Before a step there is no trajectory for where the run stands, only what the last one left.
    if (proc->PredictTrajectory && v->TrajectoryMade) {
      chart.Prediction.push_back({xd, v->CorrValue});
      for (std::size_t k = 1; k <= v->Trajectory.size(); ++k) {
        const double t = std::fma(static_cast<double>(k), step, xd);
        // Past the largest double the trajectory has no time left.
        if (!std::isfinite(t)) break;
        chart.Prediction.push_back({t, v->Trajectory[k - 1]});
      }
    }
    chart.Shown.fill(true);
    chart.Shown[6] = chart.Shown[7] = showLimits && v->Role != vrDV && v->Limited;
    chart.Shown[3] = proc->opcmode;
    chart.Shown[0] = chart.Shown[1] = chart.Shown[2] = showOffsets;
    chart.Labels[2] = RunTimeFloatText(TwoDecimals(v->CorrValue));
    chart.Labels[3] = "SS: " + RunTimeFloatText(TwoDecimals(v->SSValue));
    PlaceLabels(chart);
    FitChartY(chart);
    ++chart.Revision;
  }
  TimeText = TrendTimeText(xd);
}

void TGraphControl::FitChartY(TSimChart &chart) {
  TTrendExtent all;
  for (std::size_t s = 0; s < SimSeriesCount; ++s) {
    if (!chart.Shown[s]) continue;
    if (s == SimPredictionSeries) {
      for (const TTrendPoint &p : chart.Prediction)
        all.Add(p.X, p.Y);
      continue;
    }
    const TTrendExtent &e = chart.Points.Extent(s);
    if (e.Empty) continue;
    all.Add(e.MinX, e.MinY);
    all.Add(e.MaxX, e.MaxY);
  }
  chart.YFixed = !all.Empty;
  if (all.Empty) return;
  const double m = std::fabs(all.MaxY - all.MinY) * 0.01;
  chart.YMin = all.MinY - m;
  chart.YMax = all.MaxY + m;
}

void TGraphControl::ClearPoints() {
  for (TSimChart &chart : Charts) {
    chart.Points.Clear();
    chart.Prediction.clear();
    chart.YFixed = false;
    ++chart.Revision;
  }
}

} // namespace zr
