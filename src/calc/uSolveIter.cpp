/*
 * Runs one MV improvement through TMVSearch: it descends, returns the MVs to the best point seen
 * and copies that point into their corrected values. The standalone entry first checks whether any
 * CV is off its band or setpoint, and it reruns the full chain on the restored point. ImproveMVs
 * runs no chain after restoring, so dependent values keep whatever state the last cost evaluation
 * left.
 */
#include "calc/uSolveIter.h"
#include "calc/uSolveIterSearch.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znProc.h"
#include "model/znVar.h"

namespace zr {

namespace {

// True when some CV is outside its own band or off its setpoint, after the short chain.
bool CVsOutside(TProc &p) {
  p.CalcChainShort();
  for (const auto &vp : p.Vars) {
    const TVar &v = *vp;
    if (v.Role != vrCV) continue;
    const std::uint8_t d = v.OptimizationDirect;
    // Directions 0 (only when limited) and 3 are checked against the band, and direction 4 against
    // the setpoint. Other directions never count as outside.
    if ((d == 0 && v.Limited) || d == 3) {
      if (v.SSValue < v.ControlL - 1e-5 || v.SSValue > v.ControlH + 1e-5) return true;
    } else if (d == 4 && std::fabs(v.SSValue - v.SV) > 1e-5) {
      return true;
    }
  }
  return false;
}

} // namespace

void ImproveMVs(TProc &p, std::span<const std::int32_t> mask, std::span<const std::int32_t> optMode,
                std::span<const std::int32_t> mainOptMode, const TSolverChain &chain) {
  TMVSearch search(p, mask, optMode, mainOptMode, chain);
  if (search.Empty()) return;
  search.Search();
  search.RestoreBest();
  search.CopyToCorrected();
}

void ImproveMVsStandalone(TProc &p) {
  const TApp *app = p.App();
  ctx().CalcPrn.Print("РАСЧЕТ УПРАВЛЕНИЙ = " + FloatToText(app != nullptr ? app->CurTime : 0));
  if (p.Vars.empty()) return;
  if (!CVsOutside(p)) {
    ctx().CalcPrn.Print("Пересчет MV не требуется!");
    return;
  }
  const std::size_t n = p.Vars.size();
  std::vector<std::int32_t> mask(n + 1, 1), mode(n + 1, 0);
  mask[0] = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    const TVar &v = *p.Vars[i - 1];
    mode[i] = v.OptimizationDirect;
    // Inactive MVs stay where they are.
    if (v.Role == vrMV && v.ActMode == cmInactive) mask[i] = 0;
  }
  // One array serves as both modes, so in the cost the terms for directions 1 and 2 are always
  // multiplied by 1000.
  TMVSearch search(p, mask, mode, mode, {});
  if (search.Empty()) return;
  search.Search();
  search.RestoreBest();
  p.CalcChain();
  search.CopyToCorrected();
}

} // namespace zr
