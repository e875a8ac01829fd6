#include "diag/znDiagnostic.h"

#include "model/znComponent.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"

namespace zr {

TDiagSeries::TDiagSeries(const std::string &title, const std::string &name)
    : Title(CutUtf8(title, 255)), Name(CutUtf8(name, 255)) {}

TDiagSeries &TTimeDiag::AddSeries(const std::string &title, const std::string &name) {
  Series.push_back(std::make_unique<TDiagSeries>(title, name));
  Series.back()->Color = TimingPalette[Series.size() % TimingPalette.size()];
  return *Series.back();
}

TDiagSeries &TTimeDiag::FindByName(const std::string &name) const {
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

void TDiagSeries::Restart() {
  StopWatch.Reset();
  StopWatch.Start();
}

void TDiagSeries::AddPoint(double x) {
  StopWatch.Stop();
  Points.push_back({x, static_cast<double>(StopWatch.ElapsedMilliseconds())});
  while (Points.size() > MaxPoints)
    Points.pop_front();
}

} // namespace zr
