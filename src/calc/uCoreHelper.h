#pragma once
// What a formula and a tune build on: the laboratory hooks of a formula and its free-term
// recomputation.
namespace zr {

class TEF;

// Operations on a formula; no data of its own.
class TEFHelper {
public:
  // The laboratory hooks the formula's calculation consults. They answer false and do nothing,
  // so only a request without a laboratory action has an effect.
  static bool VerifyLabValue(TEF &ef);
  static bool AcceptLabValue(TEF &ef);
  static void RejectLabValue(TEF &ef);
  // c := the output variable's calculated value less the weighted input attributes, so the
  // formula reproduces the output's current value. Nothing without an output variable of its
  // processor; an input index outside the variable list raises zr::Error.
  static void RecomputeFreeTerm(TEF &ef);
};

} // namespace zr
