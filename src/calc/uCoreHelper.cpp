/*
 * Laboratory hooks that decline every request, and the recomputation of a formula's free term.
 */
#include "calc/uCoreHelper.h"

#include <algorithm>

#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znVar.h"

namespace zr {

bool TEFHelper::VerifyLabValue(TEF &) {
  return false;
}

bool TEFHelper::AcceptLabValue(TEF &) {
  return false;
}

void TEFHelper::RejectLabValue(TEF &) {}

void TEFHelper::RecomputeFreeTerm(TEF &ef) {
  const TProc &p = ef.Proc();
  const std::int32_t out = p.VarIndexOfOrder(ef.outputorder);
  if (out < 0) return;
  double sum = 0;
  // Clamping pvnum bounds the loop to 1..VectorHigh, so a negative pvnum adds nothing.
  for (std::int32_t i = 1; i <= std::clamp(ef.pvnum, 0, VectorHigh); ++i)
    sum += ef.k[i] * p.VarAt(ef.pvid[i]).GetParamValue(ef.Attr[i]);
  ef.c = p.VarAt(out).CalcValue - sum;
}

} // namespace zr
