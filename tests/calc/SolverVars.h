#pragma once
// The variables of the solver's tests and benchmark: engineering limits of +-1000, one band for
// control and operation, no soft margins, penalty and priorities 1, moved by the solver.
#include "model/znVar.h"

namespace zr::test {

inline void SetSolverBand(TVar &v, double lo, double hi) {
  v.LimitMin = -1000;
  v.LimitMax = 1000;
  v.ControlMin = v.ControlL = lo;
  v.ControlMax = v.ControlH = hi;
  v.Limited = true;
  v.Penalty = 1;
  v.Priority = v.PriorityCV = 1;
  v.SolverControl = true;
}

} // namespace zr::test
