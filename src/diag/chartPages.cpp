/*
 * Keeps a fixed number of chart pages and the view state of the page in front: each page holds its
 * series' points in a TTrendBuffer, while Time, Values, ValuesAbsolute, RelativeShown and PointBox
 * describe how the current page is drawn. Every zoom, wheel or automatic-range call hides the
 * point box and rewrites Time or Values. The relative view maps each series through its own Scale
 * and Offset, which Shown, Thin, ShownExtent and ValueAxisLabel apply or invert. The free
 * functions pick time and value ticks and the labels that fit the chart's width.
 */
#include "diag/chartPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "diag/chartLimits.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znVocabulary.h"

namespace zr {

namespace {
// The heading row the constructor puts into row 0 of every page's grid.
const TChartGridRow kGridHeaders = {"", "Название", "Тип", "Значение", "Ед. изм.", "Комментарий", ""};
// One wheel notch scales the time span by this factor: a notch one way keeps 80% of it, the other
// way 1/0.8 = 125%.
constexpr double kWheelStep = 0.8;
// The box: texts 20 pixels right of its line, 20 pixels apart, 8 below its top.
constexpr int kBoxTextLeft = 20, kBoxLineStep = 20, kBoxTextTop = 8, kBoxPad = 6;

// Numbers one step costs: one value per series plus its time, so a page of 10 series costs 11.
std::size_t StepNumbers(const TChartPage &p) {
  return static_cast<std::size_t>(p.Count) + 1;
}
} // namespace

TChartPages::TChartPages() {
  for (TChartPage &p : Pages)
    p.GridRows[0] = kGridHeaders;
}

std::size_t TChartPages::KeptNumbers() const {
  std::size_t n = 0;
  // Steps are capped at ChartWindowNumbers before multiplying, so a buffer reporting more steps
  // cannot push the total past what it can hold.
  for (const TChartPage &p : Pages)
    if (p.Points)
      n += static_cast<std::size_t>(std::min<std::uint64_t>(p.Points->Steps(), ChartWindowNumbers)) *
           StepNumbers(p);
  return n;
}

// The first page loaded may take the whole budget; the others keep at least a few thousand steps,
// so the window stays under its byte budget however the pages are loaded.
std::size_t TChartPages::RecentStepsFor(int page) const {
  // A page number out of range gets the whole budget, since no other page is excluded from the
  // count.
  if (page < 0 || page >= ChartPageCount) return ChartWindowNumbers;
  std::size_t others = 0;
  for (int i = 0; i < ChartPageCount; ++i) {
    const TChartPage &p = Pages[static_cast<std::size_t>(i)];
    if (i == page || !p.Points) continue;
    others += static_cast<std::size_t>(std::min<std::uint64_t>(p.Points->Steps(), ChartWindowNumbers)) *
              StepNumbers(p);
  }
  const std::size_t left = others >= ChartWindowNumbers ? 0 : ChartWindowNumbers - others;
  // With 2^24 numbers in all and nothing on other pages, a page of 10 series gets 16,777,216 / 11
  // = 1,525,201 steps; never fewer than ChartPageMinSteps, even when the others used everything.
  return std::max(ChartPageMinSteps, left / StepNumbers(Pages[static_cast<std::size_t>(page)]));
}

void TChartPages::StartPoints(int page) {
  TChartPage &p = Pages[static_cast<std::size_t>(page)];
  // Freeing the old buffer first means the old and new points are never held at once.
  p.Points.reset();
  p.Points = std::make_unique<TTrendBuffer>(static_cast<std::size_t>(p.Count), RecentStepsFor(page),
                                            ChartPageBlocks);
}

void TChartPages::ChangePage(int page) {
  PointBox.Visible = false;
  ValuesAbsolute = true;
  RelativeShown = false;
  Time = {};
  Values = {};
  // Any page number is pulled into 0..ChartPageCount-1, so Current() always names a real page.
  CurrentPage = std::clamp(page, 0, ChartPageCount - 1);
}

bool TChartPages::ShowRelative() {
  TChartPage &p = Current();
  if (p.Count == 0 || !p.Points) return false;
  // Scales are worked out only on the switch from the absolute view; a second call keeps the
  // scales already made.
  if (ValuesAbsolute) {
    Values = {false, -100, 100};
    for (int j = 0; j < p.Count; ++j) {
      const TTrendExtent &e = p.Points->Extent(static_cast<std::size_t>(j));
      const double lo = e.Empty ? 0 : e.MinY, hi = e.Empty ? 0 : e.MaxY;
      const double s = std::fabs(hi - lo);
      const auto k = static_cast<std::size_t>(j);
      p.Span[k] = s;
      if (s != 0) {
        // Each series is stretched to 160 units centred on 0 inside the -100..100 axis: lo 10 and
        // hi 50 give s 40, Scale 4 and Offset -120, so 10 shows at -80 and 50 at 80.
        p.Scale[k] = 160 / s;
        p.Offset[k] = -0.5 * (lo * p.Scale[k] + hi * p.Scale[k]);
      } else {
        p.Scale[k] = 1;
        // A flat or empty series has no span to stretch: it is only shifted, so its level shows at
        // 0.
        p.Offset[k] = -hi;
      }
    }
    ValuesAbsolute = false;
  }
  RelativeShown = true;
  PointBox.Visible = false;
  return true;
}

void TChartPages::ShowAbsolute() {
  PointBox.Visible = false;
  // The stored points never changed: the view only stops transforming them.
  ValuesAbsolute = true;
  RelativeShown = false;
  Time = {};
  Values = {};
}

double TChartPages::Shown(int series, double value) const {
  if (ValuesAbsolute) return value;
  const TChartPage &p = Current();
  const auto k = static_cast<std::size_t>(series);
  // A zero scale leaves the value as stored rather than collapsing it to the offset.
  return p.Scale[k] != 0 ? value * p.Scale[k] + p.Offset[k] : value;
}

std::string TChartPages::ValueAxisLabel(double mark) const {
  if (!RelativeShown || ValuesAbsolute) return {};
  const TChartPage &p = Current();
  const auto k = static_cast<std::size_t>(SelectedSeries);
  if (p.Scale[k] == 0) return {};
  // Undoes Shown for the selected series: with Scale 4 and Offset -120, the mark -80 is labelled
  // 10, the stored value.
  return RelativeLabelText((mark - p.Offset[k]) / p.Scale[k]);
}

void TChartPages::ZoomTime(double factor, double timeLo, double timeHi, double valueLo, double valueHi) {
  PointBox.Visible = false;
  Values = {false, valueLo, valueHi};
  // The range keeps its start and takes factor times its width; the value range is frozen where it
  // stands so the zoom does not rescale it.
  Time = {false, timeLo, timeLo + factor * (timeHi - timeLo)};
}

void TChartPages::ZoomValues(double factor, double valueLo, double valueHi) {
  PointBox.Visible = false;
  Values = {false, valueLo, valueLo + factor * (valueHi - valueLo)};
}

void TChartPages::WheelTime(int notches, double x, double timeLo, double timeHi, double valueLo,
                            double valueHi) {
  PointBox.Visible = false;
  const double f = std::pow(kWheelStep, notches);
  Values = {false, valueLo, valueHi};
  // The point under x stays put: range 0..10, x 5 and one notch give 1..9; a notch of -1 gives
  // -1.25..11.25.
  Time = {false, x - (x - timeLo) * f, x + (timeHi - x) * f};
}

void TChartPages::AutoTime() {
  PointBox.Visible = false;
  Time = {};
}

void TChartPages::AutoValues() {
  PointBox.Visible = false;
  Values = {};
}

void TChartPages::AutoBoth() {
  PointBox.Visible = false;
  Time = {};
  Values = {};
}

void TChartPages::SetTimeRange(double from, double to) {
  PointBox.Visible = false;
  Time = {false, from, to};
}

std::optional<double> TChartPages::ValueAt(int series, double x) const {
  const TChartPage &p = Current();
  if (!p.Points || series < 0 || series >= p.Count) return std::nullopt;
  const auto k = static_cast<std::size_t>(series);
  const TTrendExtent &e = p.Points->Extent(k);
  if (e.Empty) return std::nullopt;
  // One column over each side of x: its last point before x, its first after.
  std::vector<TTrendPoint> pts;
  // Both looks use the stored, unscaled points, so the box shows real values even in the relative
  // view.
  if (x >= e.MinX) {
    p.Points->Thin(k, e.MinX, std::min(x, e.MaxX), 1, pts);
    if (!pts.empty()) return pts.back().Y;
  }
  p.Points->Thin(k, std::max(x, e.MinX), e.MaxX, 1, pts);
  if (!pts.empty()) return pts.front().Y;
  return std::nullopt;
}

void TChartPages::ShowPointBox(double x, int px, int top, int bottom, double timeLo, double timeHi,
                               double valueLo, double valueHi,
                               const std::function<int(const std::string &)> &textWidth) {
  // The ranges are frozen at what is drawn, so the box's line stays over the same time while it is
  // shown.
  Time = {false, timeLo, timeHi};
  Values = {false, valueLo, valueHi};
  TGraphSeriesValue &b = PointBox;
  b = {};
  const TChartPage &p = Current();
  b.Lines[0] = FormatLocalDateTime(x, ctx().ShortDateFormat + " " + ctx().LongTimeFormat);
  for (int j = 0; j < p.Count; ++j) {
    const TChartVarRow &row = p.VarRows[static_cast<std::size_t>(j + 1)];
    const std::optional<double> v = ValueAt(j, x);
    b.Lines[static_cast<std::size_t>(j + 1)] =
        row[4] + "." + row[5] + " = " + (v ? RunTimeFloatText(*v) : "");
  }
  b.LastLine = p.Count;
  b.LineX = px;
  b.LineTop = top;
  b.LineBottom = bottom;
  b.TextTop = top + kBoxPad;
  int widest = 0;
  for (int k = 0; k <= b.LastLine; ++k)
    widest = std::max(widest, textWidth ? textWidth(b.Lines[static_cast<std::size_t>(k)]) : 0);
  // Texts start 20 pixels right of the line with 6 of padding around them; a page of 2 series has
  // 3 lines, so the box is 8 + 20 × 3 = 68 pixels high.
  b.Box = {px + kBoxTextLeft - kBoxPad, b.TextTop, px + kBoxTextLeft + widest + kBoxPad,
           b.TextTop + kBoxTextTop + kBoxLineStep * (b.LastLine + 1)};
  b.Visible = true;
}

void TChartPages::Thin(int series, double x0, double x1, int columns, std::vector<TTrendPoint> &out) const {
  out.clear();
  const TChartPage &p = Current();
  if (!p.Points || series < 0 || series >= p.Count) return;
  p.Points->Thin(static_cast<std::size_t>(series), x0, x1, columns, out);
  // Points come back in the coordinates drawn, matching ShownExtent.
  if (!ValuesAbsolute)
    for (TTrendPoint &pt : out)
      pt.Y = Shown(series, pt.Y);
}

bool TChartPages::TimeMarked() const {
  // A time axis has something to mark when its range was set by hand or some series has points.
  return !Time.Auto || !ShownExtent().Empty;
}

void TChartPages::OfferedTimeRange(double now, double timeLo, double timeHi, double &from, double &to) const {
  if (TimeMarked()) {
    from = timeLo;
    to = timeHi;
    return;
  }
  // Whole minutes, as the box shows no milliseconds; the small lift keeps a whole minute whole.
  from = std::floor(now * 1440.0 + 1e-7) / 1440.0;
  // The offered range runs one hour from the start of the current minute.
  to = from + 1.0 / 24;
}

TTrendExtent TChartPages::ShownExtent() const {
  TTrendExtent all;
  const TChartPage &p = Current();
  if (!p.Points) return all;
  for (int j = 0; j < p.Count; ++j) {
    const TTrendExtent &e = p.Points->Extent(static_cast<std::size_t>(j));
    if (e.Empty) continue;
    all.Add(e.MinX, Shown(j, e.MinY));
    all.Add(e.MaxX, Shown(j, e.MaxY));
  }
  return all;
}

std::vector<double> TimeTicks(double lo, double hi, int maxTicks) {
  std::vector<double> ticks;
  // An empty, reversed or non-finite range, or no ticks allowed, gives no ticks.
  if (!(hi > lo) || maxTicks < 1 || !std::isfinite(lo) || !std::isfinite(hi)) return ticks;
  static const double kSteps[] = {1,     2,     5,      10,     15,      30,      60,      120,
                                  300,   600,   900,    1800,   3600,    7200,    10800,   21600,
                                  43200, 86400, 172800, 604800, 2592000, 7776000, 31536000};
  const double span = (hi - lo) * 86400.0;
  // The steps are in seconds; a span too long for every step falls back to the largest.
  double step = kSteps[std::size(kSteps) - 1];
  for (double s : kSteps)
    if (span / s <= maxTicks) {
      step = s;
      break;
    }
  // The small lift keeps a tick that lies on lo but reads a hair above a step boundary from moving
  // one step later.
  const double first = std::ceil(lo * 86400.0 / step - 1e-9) * step;
  // Counted from the first, not summed: a sum beyond the doubles' resolution would stand still. A
  // fused k · step + first rounds once, with no product beyond the largest double on the way.
  for (int k = 0; k <= maxTicks; ++k) {
    const double t = std::fma(k, step, first);
    if (!std::isfinite(t) || !(t <= hi * 86400.0 + 1e-6)) break;
    const double day = t / 86400.0;
    // Only rising ticks are kept, so two steps that round to the same day count once.
    if (ticks.empty() || day > ticks.back()) ticks.push_back(day);
  }
  return ticks;
}

std::vector<TTimeMark> TimeAxisMarks(double lo, double hi, double width, double padding, double edge, int maxTicks,
                                     const std::function<double(const std::string &)> &textWidth) {
  const std::string full = ctx().ShortDateFormat + " " + ctx().LongTimeFormat;
  // The marks of at most m ticks in that format, when every label fits whole.
  const auto fitting = [&](int m, bool whole, std::vector<TTimeMark> &marks) {
    const std::vector<double> ticks = TimeTicks(lo, hi, m);
    if (ticks.empty()) return false;
    bool midnight = true;
    // When every tick falls on midnight the short labels show the date alone; otherwise the time
    // alone.
    for (double t : ticks)
      midnight = midnight && std::fabs(t * 86400.0 - std::round(t) * 86400.0) < 0.5;
    const std::string &format = whole ? full : (midnight ? ctx().ShortDateFormat : ctx().LongTimeFormat);
    // Each label gets an equal share of the width less padding; one label too wide fails the whole
    // count, and a smaller count is tried.
    const double room = width / static_cast<double>(ticks.size() + 1) - padding;
    marks.clear();
    for (double t : ticks) {
      std::string text = FormatLocalDateTime(t, format);
      const double w = textWidth(text);
      if (w > room) return false;
      // A label is centred on its mark: one near an end that would stick out past the chart is left out.
      const double x = width * (t - lo) / (hi - lo);
      if (x - w / 2 < -edge || x + w / 2 > width + edge) continue;
      marks.push_back({t, std::move(text)});
    }
    return true;
  };
  std::vector<TTimeMark> marks;
  // Whole labels while two or more fit, then shorter ones, then a single mark.
  for (const auto &[whole, least] : {std::pair{true, 2}, std::pair{false, 2}, std::pair{true, 1}, std::pair{false, 1}})
    for (int m = maxTicks; m >= 1; --m)
      if (fitting(m, whole, marks) && static_cast<int>(marks.size()) >= least) return marks;
  return {};
}

std::vector<double> ValueTicks(double lo, double hi, int maxTicks) {
  std::vector<double> ticks;
  if (!(hi > lo) || maxTicks < 1 || !std::isfinite(lo) || !std::isfinite(hi)) return ticks;
  // In halves: the ends may lie further apart than the largest double.
  const double raw = (hi * 0.5 - lo * 0.5) / maxTicks * 2;
  // With lo 0, hi 7 and 5 ticks: raw 1.4 and power 1 give step 2, so the ticks are 0, 2, 4 and 6.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power * 10;
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (power * m >= raw) {
      step = power * m;
      break;
    }
  const double first = std::ceil(lo / step) * step;
  // Counted from the first, not summed, as the time marks are.
  for (int k = 0; k <= maxTicks; ++k) {
    const double t = std::fma(k, step, first);
    if (!(t <= hi + step * 1e-9)) break;
    // A tick within rounding of zero is written as exact zero, so it is not labelled as a tiny or
    // negative number.
    const double tick = std::fabs(t) < step * 1e-9 ? 0.0 : t;
    if (ticks.empty() || tick > ticks.back()) ticks.push_back(tick);
  }
  return ticks;
}

std::string RelativeLabelText(double value) {
  char text[64];
  if (!std::isfinite(value)) return {};
  // Values of 1e8 or more in size are written with an exponent so the label stays short; the
  // decimal point becomes the system's decimal mark below.
  if (std::fabs(value) >= 1e8)
    std::snprintf(text, sizeof text, "%.7E", value);
  else
    std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  for (char &c : s)
    if (c == '.') c = ctx().DecimalMark;
  return s;
}

} // namespace zr
