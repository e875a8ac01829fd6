/*
 * Implements the formula component: keyed parameters, mode checks, upkeep of the input lists when
 * variables are deleted, and the per-step calculation. Inputs and the output are stored by
 * variable Order (pvorder, outputorder). PrepareRun and AfterVariableDeleted translate them into
 * list indices (pvid, outputid). Calculate checks those references, has Compute produce the
 * current value y and the steady-state value y2, and writes both into the output variable.
 * CalculateGuarded and ReportFailure keep repeated errors from flooding CalcPrn.
 */
#include "model/znEF.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calc/uCoreHelper.h"
#include "model/znApp.h"
#include "model/znBaseParams.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"

namespace zr {

namespace {

// The statuses CanSetActMode sets: no input is active, every input is active, only some inputs are
// active.
constexpr std::uint8_t kStatusNoInputs = 1;
constexpr std::uint8_t kStatusNormal = 10;
constexpr std::uint8_t kStatusSomeInputs = 11;

// Keeps the low 8 bits, so 300 gives 44 and -1 gives 255.
std::uint8_t LowByte(std::int32_t n) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(n) & 0xFFu);
}

// Keeps the loops over inputs 1..n inside the vectors; for example 150 gives 100 and -3 gives 0.
std::int32_t Inputs(std::int32_t pvnum) {
  return std::clamp(pvnum, 0, VectorHigh);
}

} // namespace

// Every input slot starts with no variable (-1) and reads the "Value" attribute; Attr[0] stays
// empty because inputs start at 1.
TEF::TEF(TZantComponent *owner) : TZantComponent(ctEF, owner), expression(static_cast<TProc *>(owner)) {
  for (int i = 0; i <= VectorHigh; ++i) {
    pvid[i] = -1;
    pvorder[i] = -1;
    if (i > 0) Attr[i] = "Value";
  }
}

TEF::~TEF() = default;

TProc &TEF::Proc() const {
  return *static_cast<TProc *>(Owner);
}

TVar *TEF::OutputVar() const {
  const TProc &p = Proc();
  // Both -1 and an index that has fallen outside the shrunken list give nullptr.
  return outputid >= 0 && outputid < p.VarCount() ? &p.VarAt(outputid) : nullptr;
}

// ---- Keys ----

void TEF::SetParam(const std::string &key, const std::string &value) {
  const std::string k_ = LowerLatin(key);
  // The Order is kept by the file as a field; the formula has no key for it.
  if (k_ == "order") return;
  // The common keys are tried before the formula's own keys; SetCommonParam receives the unfolded
  // key.
  if (SetCommonParam(*this, key, value)) return;
  // n takes the count from the list readers and is then dropped, so reading pvid or k never
  // changes pvnum.
  std::int32_t n = 0;
  if (k_ == "optimizationdirect")
    optimizationdirect = LowByte(TextToInt(value));
  else if (k_ == "optimizationactive")
    optimizationactive = TextToBool(value);
  else if (k_ == "pvnum")
    pvnum = Inputs(TextToInt(value));
  else if (k_ == "c" || k_ == "output") {
    // "NaN" and "Inf" read as numbers: such a text leaves the number as it was.
    if (const double x = TextToFloat(value); std::isfinite(x)) (k_ == "c" ? c : output) = x;
  } else if (k_ == "outputid")
    outputid = TextToInt(value);
  else if (k_ == "outputorder")
    outputorder = TextToInt(value);
  else if (k_ == "typ")
    EFtyp = LowByte(TextToInt(value));
  else if (k_ == "expression")
    expression.Expression = CutUtf8(value, TExpression::kMaxText);
  else if (k_ == "pvid")
    TextToIntListAfterZero(value, pvid, n);
  else if (k_ == "pvorder")
    TextToIntListAfterZero(value, pvorder, n);
  else if (k_ == "ctrl")
    TextToIntListAfterZero(value, ctrl, n);
  else if (k_ == "k")
    SplitNumbersAfterZero(value, this->k, n);
  else if (k_ == "tau")
    SplitNumbersAfterZero(value, tau, n);
}

// raw selects the digit or run-time text over the readable name. "typ" reports the component type,
// and the formula kind is read through "eftyp", which has no raw form.
std::string TEF::ParamText(const std::string &key, bool raw) const {
  const std::string k_ = LowerLatin(key);
  if (k_ == "order") return "null";
  if (k_ == "optimizationdirect")
    return raw ? IntToText(optimizationdirect) : OptDirectionText(optimizationdirect);
  if (k_ == "optimizationactive") return raw ? BoolDigit(optimizationactive) : BoolToText(optimizationactive);
  if (k_ == "pvnum") return IntToText(pvnum);
  if (k_ == "c") return raw ? RunTimeFloatText(c) : FloatToText(c);
  if (k_ == "output") return raw ? RunTimeFloatText(output) : FloatToText(output);
  if (k_ == "outputid") return IntToText(outputid);
  if (k_ == "outputorder") return IntToText(outputorder);
  if (k_ == "typ") return raw ? IntToText(ComponentType) : ComponentTypeName(ComponentType);
  if (k_ == "eftyp") return raw ? "null" : IntToText(EFtyp);
  if (k_ == "expression") return expression.Expression;
  if (k_ == "pvid") return IntVectorText1(pvid);
  if (k_ == "pvorder") return IntVectorText1(pvorder);
  if (k_ == "ctrl") return IntVectorText1(ctrl);
  if (k_ == "k") return NumVectorText1(k);
  if (k_ == "tau") return NumVectorText1(tau);
  return GetCommonParam(*this, key, raw);
}

std::string TEF::GetParam(const std::string &key) {
  return ParamText(key, false);
}

std::string TEF::GetParamRaw(const std::string &key) {
  return ParamText(key, true);
}

bool TEF::IsBoolParam(const std::string &key) const {
  return LowerLatin(key) == "optimizationactive";
}

// Each list key gives its first input's element (index 1), and "expression" gives the last
// computed output.
double TEF::GetParamValue(const std::string &key) const {
  const std::string k_ = LowerLatin(key);
  if (k_ == "order") return 0;
  if (k_ == "optimizationdirect") return optimizationdirect;
  if (k_ == "optimizationactive") return optimizationactive ? 1 : 0;
  if (k_ == "pvnum") return pvnum;
  if (k_ == "c") return c;
  if (k_ == "output" || k_ == "expression") return output;
  if (k_ == "outputid") return outputid;
  if (k_ == "outputorder") return outputorder;
  if (k_ == "typ") return ComponentType;
  if (k_ == "pvid") return pvid[1];
  if (k_ == "pvorder") return pvorder[1];
  if (k_ == "ctrl") return ctrl[1];
  if (k_ == "k") return k[1];
  if (k_ == "tau") return tau[1];
  return GetCommonParamValue(*this, key);
}

void TEF::ParamsToEditor() {
  ParamsToTable(*this, ctx().EFParamTable);
}

void TEF::ParamsFromEditor() {
  ParamsFromTable(*this, ctx().EFParamTable);
}

// ---- Modes ----

bool TEF::CanSetActMode(TComponentMode mode) {
  // Without extra checks, only the rule of the component's kind decides.
  if (!ctx().ExtraChecks) return ModeAllowedByKind(mode);
  const TProc &p = Proc();
  if (p.NoModel) return true;
  // A formula may become active only while its processor is not inactive.
  if (p.ActMode == cmInactive && mode != cmInactive) return false;
  const std::int32_t n = Inputs(pvnum);
  if (mode != cmActive || n == 0) return true;
  std::int32_t active = 0;
  // Inputs are found by Order, and an Order naming no variable counts as not active. With 3 inputs
  // of which 2 are active, the status is 11 and the mode is allowed; with none active, it is 1 and
  // refused.
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t v = p.VarIndexOfOrder(pvorder[i]);
    if (v >= 0 && p.VarAt(v).ActMode == cmActive) ++active;
  }
  if (active == 0) {
    SetStatus(kStatusNoInputs);
    return false;
  }
  SetStatus(active == n ? kStatusNormal : kStatusSomeInputs);
  return true;
}

void TEF::ReqModeChanged(TComponentMode mode) {
  if (!ctx().ExtraChecks) {
    TZantComponent::ReqModeChanged(mode);
    return;
  }
  // With extra checks, only a request to go inactive acts: the formula goes inactive and passes
  // the request on to its output variable.
  if (mode != cmInactive) return;
  SetActMode(cmInactive);
  if (TVar *out = OutputVar()) out->SetReqMode(cmInactive);
}

// ---- Inputs and deletions ----

void TEF::DeleteInput(std::int32_t p) {
  // For example, with pvnum 3, DeleteInput(2) copies slot 3 into slot 2 and sets pvnum to 2; slot
  // 3 keeps a copy but lies past the used range.
  const std::int32_t n = Inputs(pvnum);
  if (p < 1 || p > n) return;
  for (std::int32_t i = p; i < n; ++i) {
    pvid[i] = pvid[i + 1];
    pvorder[i] = pvorder[i + 1];
    Attr[i] = Attr[i + 1];
    k[i] = k[i + 1];
    tau[i] = tau[i + 1];
    ctrl[i] = ctrl[i + 1];
  }
  pvnum = n - 1;
}

void TEF::RemoveVariable(std::int32_t order) {
  // Walking down means DeleteInput's shift never moves an unvisited match past i, so duplicate
  // entries are all removed.
  for (std::int32_t i = Inputs(pvnum); i >= 1; --i)
    if (pvorder[i] == order) DeleteInput(i);
}

void TEF::AfterVariableDeleted() {
  const TProc &p = Proc();
  // The list has shrunk, so list indices are recomputed from Orders; the expression kind
  // recompiles to resolve its names again.
  outputid = p.VarIndexOfOrder(outputorder);
  if (EFtyp == efLinear) {
    for (std::int32_t i = 1; i <= Inputs(pvnum); ++i)
      pvid[i] = p.VarIndexOfOrder(pvorder[i]);
  } else if (EFtyp == efExpression) {
    expression.Recompile();
  }
}

// ---- Run ----

void TEF::PrepareRun() {
  const TProc &p = Proc();
  // Every slot up to 100 is recomputed, not only 1..pvnum.
  for (int i = 1; i <= VectorHigh; ++i)
    pvid[i] = p.VarIndexOfOrder(pvorder[i]);
  outputid = p.VarIndexOfOrder(outputorder);
  if (TVar *out = OutputVar()) out->EFOptDirection = optimizationactive ? optimizationdirect : 0;
  expression.Recompile();
  // Clearing the flag lets the next failed evaluation be logged again.
  failureLogged_ = false;
  // The run's preparation tells every reference that names no variable and every refused
  // expression (ReportDanglingReferences).
  raiseTold_ = !InputsResolved();
}

void TEF::ResetOptimization() {
  optimizationactive = false;
  if (TVar *out = OutputVar()) out->EFOptDirection = 0;
}

void TEF::ReportFailure(const std::string &what) {
  // Logging is tied to the compile count, so a recompile lets the same failure be logged once
  // more.
  const std::uint32_t at = expression.CompileCount();
  if (failureLogged_ && loggedAtCompile_ == at) return;
  failureLogged_ = true;
  loggedAtCompile_ = at;
  ctx().CalcPrn.Print("Ошибка вычисления формулы " + Name + ": " + what);
}

bool TEF::Compute(double &y, double &y2) {
  switch (EFtyp) {
  case efLinear: {
    const TProc &p = Proc();
    // y = c + Σ k[i]·attribute and y2 = c + Σ k[i]·SSValue; with c=1, k[1]=2, attribute 3 and
    // SSValue 4, this gives y=7 and y2=9.
    y = y2 = c;
    for (std::int32_t i = 1; i <= Inputs(pvnum); ++i) {
      // Calculate has already checked every pvid[i] through UnresolvedInput before Compute runs.
      TVar &v = p.VarAt(pvid[i]);
      y += k[i] * v.GetParamValue(Attr[i]);
      y2 += k[i] * v.SSValue;
    }
    if (std::isfinite(y) && std::isfinite(y2)) return true;
    // The text logged is y when y is not finite, otherwise y2.
    ReportFailure(FloatToText(std::isfinite(y) ? y2 : y));
    return false;
  }
  case efExpression: {
    // An uncompiled expression fails without logging anything.
    if (!expression.IsCompiled) return false;
    // The steady state first: the current value's evaluation writes the target.
    const TExprValue steady = expression.EvaluateSteadyState();
    // The current value is evaluated only after a successful steady-state evaluation, so a failed
    // steady state is reported like a failed current value.
    const TExprValue current = steady.Ok ? expression.Evaluate() : TExprValue{false, 0};
    if (!current.Ok) {
      ReportFailure(expression.Expression);
      return false;
    }
    y = static_cast<double>(current.Value);
    y2 = static_cast<double>(steady.Value);
    return true;
  }
  default:
    // An unknown kind still succeeds, with output 0.
    y = y2 = 0;
    return true;
  }
}

std::string TEF::UnresolvedInput() const {
  const TProc &p = Proc();
  auto inList = [&p](std::int32_t index) { return index >= 0 && index < p.VarCount(); };
  // An output variable deleted while running: its Order names nothing any more.
  if (outputorder >= 0 && !(inList(outputid) && p.VarAt(outputid).Order == outputorder) &&
      p.VarIndexOfOrder(outputorder) < 0)
    return "выход ссылается на отсутствующую переменную (порядковый номер " + IntToText(outputorder) + ")";
  if (EFtyp == efLinear) {
    for (std::int32_t i = 1; i <= Inputs(pvnum); ++i)
      if (!inList(pvid[i])) return "переменная входа " + IntToText(i) + " не найдена в процессоре";
  } else if (EFtyp == efExpression) {
    if (!expression.NotFound.empty()) return "выражение ссылается на " + expression.NotFoundText();
    if (!expression.Refusal().empty()) return "выражение некорректно: " + expression.Refusal();
    bool found = expression.TargetIndex < p.VarCount();
    // Only the first kMaxRefs references are checked.
    for (std::int32_t i = 1; i <= std::min(expression.Count, TExpression::kMaxRefs); ++i)
      found = found && inList(expression.VarIndex[i]);
    if (!found) return "переменная выражения не найдена в процессоре";
  }
  return {};
}

bool TEF::InputsResolved() const {
  return UnresolvedInput().empty();
}

bool TEF::CalculateGuarded() {
  try {
    Calculate();
    // A success re-arms the message, so the next raise is told again.
    raiseTold_ = false;
    return true;
  } catch (...) {
    if (raiseTold_) return false;
    raiseTold_ = true;
    ctx().CalcPrn.Print("Ошибка: формула " + Name + " не вычислена: " + WithoutErrorPrefix(CurrentErrorText()));
    return false;
  }
}

void TEF::Calculate() {
  // AcceptLabValue may change c, so results are then shifted by the change: with c0=1, a new c of
  // 1.5 and y=7, y becomes 7.5.
  const double c0 = c;
  TProc &p = Proc();
  // This is checked before anything is written, so a raise leaves every variable untouched.
  if (outputid > -1 && OutputVar() == nullptr)
    throw Error("Ошибка: выходная переменная (индекс " + IntToText(outputid) + ") не найдена в процессоре");
  // The direction is cleared every step, even for an inactive formula, and is set again below only
  // when optimization is active.
  if (outputid > -1) p.VarAt(outputid).EFOptDirection = 0;
  if (ActMode == cmInactive) return;
  if (const std::string unresolved = UnresolvedInput(); !unresolved.empty())
    throw Error("Ошибка: " + unresolved);
  double y = 0;
  double y2 = 0;
  // A failed evaluation leaves the output variable and output at their previous values.
  if (!Compute(y, y2)) return;
  if (outputid > -1) {
    TVar &out = p.VarAt(outputid);
    const bool checks = ctx().ExtraChecks;
    // Laboratory handling runs only with extra checks and an ioLab output; the innovation is
    // zeroed first, so the values written below follow the formula alone.
    if (checks && out.Io == ioLab) {
      if (out.Innovation != 0) out.SetInnovation(0);
      if (out.LabMode) {
        switch (out.LabUpdateRequest) {
        case lurNone:
          out.LabUpdateStatus = lusNone;
          break;
        case lurVerify:
          TEFHelper::VerifyLabValue(*this);
          break;
        case lurAccept:
          // LabAccepted keeps the shift from being applied twice, and acceptance happens only
          // after verification succeeds.
          if (!LabAccepted && TEFHelper::VerifyLabValue(*this) && TEFHelper::AcceptLabValue(*this)) {
            LabAccepted = true;
            y = y - c0 + c;
            y2 = y2 - c0 + c;
          }
          break;
        case lurReject:
          TEFHelper::RejectLabValue(*this);
          break;
        default:
          break;
        }
      }
    }
    out.Bias = c;
    if (optimizationactive) out.EFOptDirection = optimizationdirect;
    out.CalcValue = y;
    out.CorrValue = y + out.Innovation;
    out.SSValue = y2 + out.Innovation;
    // The process value is overwritten only when neither opcmode nor the extra checks are on.
    if (!p.opcmode && !checks) out.ProcValue = y + out.Innovation;
  }
  output = y;
}

std::vector<TVarEdgeTerm> TEF::DependencyTerms() const {
  std::vector<TVarEdgeTerm> terms;
  const TProc &p = Proc();
  auto valid = [&p](std::int32_t i) { return i >= 0 && i < p.VarCount(); };
  // Without a valid output there are no edges. Each edge is input index, output index, 1, and the
  // coefficient: k[i] for the linear kind, the linearized derivative for the expression kind.
  if (!valid(outputid)) return terms;
  if (EFtyp == efLinear) {
    for (std::int32_t i = 1; i <= Inputs(pvnum); ++i)
      if (valid(pvid[i])) terms.push_back({pvid[i], outputid, 1, k[i]});
  } else if (EFtyp == efExpression) {
    const TLinearForm form = expression.Linearize();
    for (const TExprTerm &t : form.Terms) {
      if (!valid(t.Index)) continue;
      const double value = t.Derivative.Ok ? static_cast<double>(t.Derivative.Value)
                                           : std::numeric_limits<double>::quiet_NaN();
      terms.push_back({t.Index, outputid, 1, value});
    }
  }
  return terms;
}

} // namespace zr
