#pragma once
// The formula: one output variable computed from other variables of the same processor, either
// as c plus a weighted sum of input attributes (kind 1) or as an expression (kind 2).
#include <cstdint>
#include <string>
#include <vector>

#include "model/znComponent.h"
#include "model/znConvert.h"
#include "model/znProc.h"
#include "rules/uExpr.h"

namespace zr {

class TVar;

inline constexpr std::uint8_t efLinear = 1;
inline constexpr std::uint8_t efExpression = 2;

class TEF : public TZantComponent {
public:
  // Raises when the owner is not a processor.
  explicit TEF(TZantComponent *owner);
  ~TEF() override;

  // Inputs sit at 1..pvnum; position 0 is never used.
  IntVector pvid;    // list index of input i's variable, derived from pvorder
  IntVector pvorder; // Order of input i's variable
  StrVector Attr;    // attribute of the input that the linear kind reads
  NumVector k;       // coefficient of input i
  NumVector tau;     // time constant of input i; kept, not calculated with
  IntVector ctrl;    // per-input flag; kept
  std::uint8_t optimizationdirect = 0;
  bool optimizationactive = false;
  std::int32_t pvnum = 0; // kept within 0..100
  double c = 0;
  std::int32_t outputid = -1;
  std::int32_t outputorder = -1;
  double output = 0;
  std::uint8_t EFtyp = efLinear;
  TExpression expression;
  // The accepted laboratory shift was applied in this step.
  bool LabAccepted = false;

  TProc &Proc() const;

  void SetParam(const std::string &key, const std::string &value) override;
  std::string GetParam(const std::string &key) override;
  std::string GetParamRaw(const std::string &key) override;
  bool IsBoolParam(const std::string &key) const override;
  double GetParamValue(const std::string &key) const;
  void ParamsToEditor();
  void ParamsFromEditor();

  bool CanSetActMode(TComponentMode mode) override;
  void ReqModeChanged(TComponentMode mode) override;

  // The edges from the formula's input variables to its output variable; only those with both
  // ends in the variable list. A coefficient that cannot be computed is NaN.
  virtual std::vector<TVarEdgeTerm> DependencyTerms() const;

  // Removes input p (1..pvnum) and moves the later ones down; other positions do nothing.
  void DeleteInput(std::int32_t p);
  // Hooks of a variable's deletion: RemoveVariable while the variable is unregistered but still in
  // the list, AfterVariableDeleted once it has left the list.
  virtual void RemoveVariable(std::int32_t order);
  virtual void AfterVariableDeleted();

  // One calculation. An output index outside the variable list, or an active formula whose input
  // (linear kind), named variable (expression kind) or output Order is not in the list, or whose
  // expression was refused as malformed, raises zr::Error and writes nothing. A failed evaluation
  // writes nothing and is logged once after each run preparation or compile.
  virtual void Calculate();
  // Calculate as the processor cycle runs it: a raise is told once on CalcPrn ("Ошибка: формула
  // <имя> не вычислена: <причина>") until the formula calculates again or the run is prepared anew,
  // and goes no further; the output keeps its last value. What the preparation told as a
  // reference naming no variable is not told again. False when Calculate raised.
  bool CalculateGuarded();
  // Every input of the linear kind, every variable the expression kind names, and the output's
  // Order when one is set, designate a variable of the processor, and the expression kind's text is
  // one its parser took: what the cycle and the solver need to calculate the formula.
  bool InputsResolved() const;
  virtual void PrepareRun();
  virtual void ResetOptimization();
  // Inputs 1..InputCount() by their variables' Orders; the output variable's list index and Order.
  virtual std::int32_t InputCount() const { return pvnum; }
  virtual std::int32_t InputOrder(std::int32_t i) const { return pvorder[i]; }
  virtual std::int32_t OutputIndex() const { return outputid; }
  virtual std::int32_t OutputOrder() const { return outputorder; }

private:
  std::string ParamText(const std::string &key, bool raw) const;
  // Why an input, a named variable or the output designates none of the processor's, or why the
  // expression was refused; empty when all is resolved.
  std::string UnresolvedInput() const;
  // The output variable when outputid is a valid list index, else nothing.
  TVar *OutputVar() const;
  bool Compute(double &y, double &y2);
  void ReportFailure(const std::string &what);

  bool failureLogged_ = false;
  std::uint32_t loggedAtCompile_ = 0;
  // The cycle told that Calculate raised, or the preparation told the formula left out.
  bool raiseTold_ = false;
};

} // namespace zr
