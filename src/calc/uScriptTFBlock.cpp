// The transfer-function block of scripts.
#include <cmath>
#include <utility>

#include "calc/tau2.h"
#include "calc/uScriptTF.h"
#include "calc/uapprox.h"
#include "model/znContext.h"

namespace zr {

namespace {

// Reads a coefficient text (highest power first) into ascending powers of s.
void ReadAscending(const std::string &text, NumVector &v, std::int32_t &count) {
  SplitNumbers(text, v, count);
  // Over the count, so that a zero constant term written last ("1 0") stays in place.
  for (std::int32_t i = 0, j = count - 1; i < j; ++i, --j)
    std::swap(v[i], v[j]);
}

} // namespace

void TScriptTF::Prepare() {
  for (NumVector *v : {&Den, &Num, &b, &a, &InputHistory, &OutputHistory})
    ClearNumVector(*v);
  ReadAscending(NumText, Num, NumCount);
  for (std::int32_t i = 0; i < NumCount; ++i)
    Num[i] *= Gain;
  ReadAscending(DenText, Den, DenCount);
  for (std::int32_t j = 0; j <= DenCount && j <= VectorHigh; ++j)
    OutputHistory[j] = InitialOutput;
  ContinuousToDiscrete(NumCount, DenCount, Num, Den, b, a, SamplePeriod());
}

double TScriptTF::Step(double x) {
  // Worked out on the histories before they shift, so that an output that is no number leaves them.
  double y = b[0] * x;
  for (std::int32_t i = 1; i <= NumCount; ++i)
    y += b[i] * InputHistory[i - 1];
  for (std::int32_t j = 1; j <= DenCount; ++j)
    y -= a[j] * OutputHistory[j - 1];
  Fault.Mark(std::isfinite(y));
  if (Fault.Began()) ctx().CalcPrn.Print("Ошибка: выход блока tf " + Name + " не является числом");
  if (Fault.Active()) return y;
  ShiftNumVector(InputHistory);
  ShiftNumVector(OutputHistory);
  InputHistory[0] = x;
  OutputHistory[0] = y;
  return y;
}

} // namespace zr
