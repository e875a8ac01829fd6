/*
 * Times the stages of a cycle as chart data. Each TDiagSeries pairs a stopwatch with a line that
 * keeps at most MaxPoints points, and TTimeDiag owns a list of them and holds the shared x set by
 * MarkTime. The stopwatch must be started, by Restart or Start, before AddPoint stops it and
 * records the elapsed milliseconds. Names and titles are cut to 255 bytes on entry.
 */
#include "diag/znDiagnostic.h"

#include "model/znComponent.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"

namespace zr {

namespace {

constexpr std::size_t kMaxShortText = 255;

} // namespace

std::int32_t DrawSeriesColorRandom(std::int32_t n) {
  // With zero or one colour only index 0 exists, and this early return also keeps the modulo below
  // from dividing by zero.
  if (n <= 1) return 0;
  return static_cast<std::int32_t>(ctx().SeriesColorEngine() % static_cast<std::uint32_t>(n));
}

TDiagSeries::TDiagSeries(const std::string &title, const std::string &name)
    : Name(CutUtf8(name, kMaxShortText)), StopWatch(TStopWatch::Create()) {
  // The index is reduced modulo the palette size again, so any value the context returns still
  // selects a palette entry.
  const std::int32_t r = ctx().SeriesColorRandom(static_cast<std::int32_t>(TimingPalette.size()));
  Series.Color = TimingPalette[static_cast<std::size_t>(r) % TimingPalette.size()];
  SetTitle(title);
}

std::unique_ptr<TDiagSeries> TDiagSeries::CreateEmpty() {
  return std::make_unique<TDiagSeries>(std::string(), std::string());
}

void TDiagSeries::SetTitle(const std::string &title) {
  Series.Title = CutUtf8(title, kMaxShortText);
}

TDiagSeries &TTimeDiag::AddSeries(const std::string &title, const std::string &name) {
  Series.push_back(std::make_unique<TDiagSeries>(title, name));
  // Replaces the constructor's random colour with one chosen by position. With ten colours, the
  // first series added gets entry 1, the ninth gets entry 9 and the tenth gets entry 0.
  Series.back()->SetColor(TimingPalette[Series.size() % TimingPalette.size()]);
  return *Series.back();
}

TDiagSeries &TTimeDiag::FindByName(const std::string &name) const {
  // Both sides are lowered the same way, so when two series differ only in letter case, the
  // earlier one in the list is returned.
  const std::string wanted = LowerLatin(name);
  for (const auto &s : Series)
    if (LowerLatin(s->Name) == wanted) return *s;
  throw Error("Не найден ряд с таким именем!");
}

TDiagSeries &TTimeDiag::Items(std::int32_t index) const {
  if (index < 0 || index >= Count()) throw Error("Ошибка: нет ряда с индексом " + IntToText(index));
  return *Series[static_cast<std::size_t>(index)];
}

std::int32_t TTimeDiag::Count() const {
  return static_cast<std::int32_t>(Series.size());
}

void TTimeDiag::MarkTime() {
  X = ctx().Now();
}

void TTimeDiag::ResetAll() {
  for (const auto &s : Series)
    s->Reset();
}

void TDiagSeries::Restart() {
  StopWatch.Reset();
  StopWatch.Start();
}

void TDiagSeries::AddPoint(double x) {
  StopWatch.Stop();
  // The stopwatch is stopped before it is read, so the point's y is the time since the last Start
  // or Restart.
  Series.Points.push_back({x, static_cast<double>(StopWatch.ElapsedMilliseconds())});
  // Points are dropped from the front, so the newest 50 remain. A loop rather than a single check
  // also trims a list that was already longer.
  while (Series.Points.size() > MaxPoints)
    Series.Points.pop_front();
}

} // namespace zr
