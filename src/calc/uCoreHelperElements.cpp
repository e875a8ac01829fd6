// Model elements and control loops of a tune.
#include <cmath>

#include "calc/uCoreHelper.h"
#include "calc/uScriptTF.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znSupervision.h"
#include "model/znVar.h"
#include "rules/uExpr.h"

namespace zr {

namespace {

// A variable counts as inactive when either its actual or its requested mode is cmInactive, so a
// request to switch off already takes it out of the calculation.
bool IsInactive(const TVar &v) {
  return v.ActMode == cmInactive || v.ReqMode == cmInactive;
}

// Coefficients of a polynomial text, highest power first, as (constant, s, s^2).
void ReadPolynomial(const std::string &text, double &c0, double &c1, double &c2) {
  NumVector v;
  std::int32_t count = 0;
  TextToNumVector(text, v, count);
  // Defaults give the polynomial 1 when the text holds no number. Two numbers read as s and
  // constant, so "2 3" gives c1 = 2 and c0 = 3. With three or more numbers the first three are
  // taken as s^2, s and constant.
  c0 = 1;
  c1 = 0;
  c2 = 0;
  if (count == 1) {
    c0 = v[0];
  } else if (count == 2) {
    c1 = v[0];
    c0 = v[1];
  } else if (count >= 3) {
    c2 = v[0];
    c1 = v[1];
    c0 = v[2];
  }
}

// The coefficients of a transfer function's two texts.
struct TransferPolynomials {
  double p0 = 1, p1 = 0, p2 = 0; // denominator
  double q0 = 1, q1 = 0, q2 = 0; // numerator
};

// Raises the reader's zr::Error for a text that is no list of numbers.
TransferPolynomials ReadTransfer(const std::string &num, const std::string &denum) {
  TransferPolynomials p;
  ReadPolynomial(denum, p.p0, p.p1, p.p2);
  ReadPolynomial(num, p.q0, p.q1, p.q2);
  return p;
}

// The block at rest as a full preparation sets it up: an integrating one (kind 1) takes the
// denominator divided by s. False when the model divides by zero or leaves the range of numbers.
bool SetupTransfer(block2 &b, double k, const TransferPolynomials &p, double yA, double yB,
                   bool &integrating) {
  bool ok = b.Setup(k, p.p0, p.p1, p.p2, p.q0, p.q1, p.q2, 0, yB, 0, yA);
  if (ok && b.kind == 1) {
    integrating = true;
    // Moving p1 and p2 down one place with a zero s^2 term divides the denominator by s.
    // integrating is only ever set here, and Prepare is what clears it.
    ok = b.SetCoefficients(k, p.p1, p.p2, 0, p.q0, p.q1, p.q2);
  }
  return ok;
}

// The message names the rejected delay and the kMaxDelayPlaces limit in steps.
std::string DelayFault(double delay) {
  return "Ошибка: запаздывание " + FloatToText(delay) + " вне допустимых пределов (не больше " +
         IntToText(kMaxDelayPlaces) + " шагов)";
}

// Why the block refused these coefficients: a denominator that is zero in the form the block
// divides by, else numbers past the range of doubles.
std::string BlockFault(const std::string &num, const std::string &denum, const TransferPolynomials &p) {
  const double t = SamplePeriod();
  // With t = 1 and denominator "1 -1" (p1 = 1, p0 = -1), p0 + p1 + p2 is exactly 0, so the message
  // says the function divides by zero.
  const bool zero = (IsNegligible(p.p0) && IsNegligible(p.p1) && IsNegligible(p.p2)) ||
                    p.p0 * t * t + p.p1 * t + p.p2 == 0 ||
                    (IsNegligible(p.p0) && p.p1 * t * t + p.p2 * t == 0);
  return "Ошибка: передаточная функция " + num + " / " + denum +
         (zero ? " делит на нуль" : " дает коэффициенты вне диапазона чисел");
}

// A steady state an integrating block never reaches, signed by where it runs; none at rest.
double IntegratingEdge(double gd) {
  // A drive below 1e-8 in size counts as rest and gives 0. Otherwise only its sign is kept, so -3
  // gives -kIntegratingSteadyState.
  if (std::fabs(gd) < 1e-8) return 0;
  return gd > 0 ? kIntegratingSteadyState : -kIntegratingSteadyState;
}

} // namespace

// ---- TETF ----

TETF::TETF(TProc *ownerProc) {
  Init(ownerProc);
}

TETF::~TETF() = default;

void TETF::Init(TProc *ownerProc) {
  // -1 marks every index and order as unbound until Prepare resolves the orders into indices. num
  // and denum of "1" make a unity transfer.
  inputID = outputID = inputOrder = OutputOrder = -1;
  dispersion = freq = y = yPrev = y0 = 0;
  owner = ownerProc;
  expression = std::make_unique<TExpression>(ownerProc);
  Block = block2{};
  Delay.Clear();
  Delay.Setup(0, 0);
  num = "1";
  denum = "1";
  initial.clear();
  timeDelay = 0;
  k = 1.0;
  c = 0;
  den0 = 1.0;
  den1 = den2 = 0;
  integrating = KFunction = nonlinear = SteadyStart = false;
  ETFtyp = etfNone;
  message.clear();
}

void TETF::Done() {
  // Unlike Init, indices go to 0 and the expression is released, so any method that evaluates the
  // expression needs Init again first.
  inputID = outputID = inputOrder = OutputOrder = 0;
  dispersion = freq = y = yPrev = y0 = 0;
  expression.reset();
  Block = block2{};
  Delay.Clear();
  num.clear();
  denum.clear();
  initial.clear();
  timeDelay = k = c = den0 = den1 = den2 = 0;
  integrating = KFunction = nonlinear = SteadyStart = false;
  ETFtyp = etfNone;
  owner = nullptr;
  message.clear();
}

void TETF::Assign(const TETF &source) {
  // Copying onto itself does nothing. The source's expression is copied into this element's own
  // one, which is created for the owner if missing. When the source has no expression, this
  // element keeps its own.
  if (this == &source) return;
  inputID = source.inputID;
  outputID = source.outputID;
  inputOrder = source.inputOrder;
  OutputOrder = source.OutputOrder;
  dispersion = source.dispersion;
  freq = source.freq;
  y = source.y;
  yPrev = source.yPrev;
  y0 = source.y0;
  owner = source.owner;
  if (source.expression) {
    if (!expression) expression = std::make_unique<TExpression>(owner);
    expression->Assign(*source.expression);
  }
  Block.Assign(source.Block);
  Delay.Assign(source.Delay);
  num = source.num;
  denum = source.denum;
  initial = source.initial;
  timeDelay = source.timeDelay;
  k = source.k;
  c = source.c;
  den0 = source.den0;
  den1 = source.den1;
  den2 = source.den2;
  KFunction = source.KFunction;
  ETFtyp = source.ETFtyp;
  SteadyStart = source.SteadyStart;
}

void TETF::Prepare() {
  message.clear();
  // A FullElementReset of 1 rebuilds the block state and the delay ring from the initial texts.
  // Any other preparation only replaces coefficients and keeps the running state.
  const bool full = ctx().FullElementReset == 1;
  // A partial preparation of a transfer element keeps the flag, because it must re-enter the
  // coefficients in the same form, full or divided by s, that the block was set up in.
  if (ETFtyp != etfTransfer || full) integrating = false;
  // Only a variable of the owning processor: another component's list index is no variable's.
  inputID = owner != nullptr ? owner->VarIndexOfOrder(inputOrder) : -1;
  outputID = owner != nullptr ? owner->VarIndexOfOrder(OutputOrder) : -1;
  // The ring keeps its history when its place count stays; a rebuild would otherwise drop the
  // delayed contribution for as many steps as the delay is long.
  bool ok = Delay.SetupKeeping(timeDelay, 0);
  // This delay message takes precedence: the block message below is written only while ok still
  // holds.
  if (!ok) message = DelayFault(timeDelay);

  switch (ETFtyp) {
  case etfStatic:
    y = c;
    break;
  case etfTransfer: {
    TransferPolynomials p;
    NumVector v;
    std::int32_t count = 0;
    try {
      p = ReadTransfer(num, denum);
      TextToNumVector(initial, v, count);
    } catch (const Error &e) {
      message = AsError(e.what());
      // On unreadable texts the block gets all-zero coefficients, while den0..den2, k, c and y
      // keep their previous values.
      Block.SetCoefficients(0, 0, 0, 0, 0, 0, 0);
      break;
    }
    den0 = p.p0;
    den1 = p.p1;
    den2 = p.p2;
    c = 0;
    if (KFunction) {
      // With KFunction the gain comes from the expression at every step, so k is fixed at 1 and y0
      // keeps the expression's value on the initial values.
      expression->Recompile();
      k = 1.0;
      nonlinear = expression->Nonlinear;
      y0 = static_cast<double>(expression->EvaluateInitial().Value);
    }
    // One initial number serves as both yA and yB, and none gives zeros. "2 7" gives yA = 2 and yB
    // = 7, so y becomes 7 and, on a full reset, yPrev becomes 2.
    const double yA = count == 0 ? 0 : v[0];
    const double yB = count == 0 ? 0 : (count == 1 ? v[0] : v[1]);
    bool blockOk = true;
    if (full) {
      blockOk = SetupTransfer(Block, k, p, yA, yB, integrating);
      // Refilling the ring with yB on a full reset counts as a delay failure if it is refused,
      // which keeps the block message from being written.
      if (!Delay.Setup(timeDelay, yB)) ok = false;
      yPrev = yA;
    } else if (integrating) {
      blockOk = Block.SetCoefficients(k, p.p1, p.p2, 0, p.q0, p.q1, p.q2);
    } else {
      blockOk = Block.SetCoefficients(k, p.p0, p.p1, p.p2, p.q0, p.q1, p.q2);
    }
    if (!blockOk && ok) message = BlockFault(num, denum, p);
    y = yB;
    break;
  }
  case etfPass:
    y = 0;
    break;
  case etfExpression: {
    expression->Recompile();
    const TExprValue now = expression->Evaluate(), steady = expression->EvaluateSteadyState(),
                     initial = expression->EvaluateInitial();
    y = static_cast<double>(now.Value);
    // yPrev holds the expression's steady-state value and y0 its value on the initial values.
    // ResetAtRest and SteadyStateIncrementOf measure from y0.
    yPrev = static_cast<double>(steady.Value);
    nonlinear = expression->Nonlinear;
    y0 = static_cast<double>(initial.Value);
    // A failed compile is reported before any failed evaluation.
    if (!expression->IsCompiled)
      message = "Ошибка в выражении";
    else if (!now.Ok || !steady.Ok || !initial.Ok)
      message = std::string(ExprValueFailure);
    break;
  }
  default:
    break;
  }
}

std::string TransferFunctionFault(const std::string &num, const std::string &denum, double k,
                                  double timeDelay) {
  // A negative place count from blockT::Places marks an unusable delay. That check runs first, so
  // a bad delay hides a bad polynomial.
  if (blockT::Places(timeDelay) < 0) return DelayFault(timeDelay);
  TransferPolynomials p;
  try {
    p = ReadTransfer(num, denum);
  } catch (const Error &e) {
    return AsError(e.what());
  }
  block2 scratch;
  bool integrating = false;
  // This is the same reading and setup a full Prepare performs, done on a scratch block at zero
  // state, so no element changes. An empty result means the function is accepted.
  return SetupTransfer(scratch, k, p, 0, 0, integrating) ? std::string() : BlockFault(num, denum, p);
}

void TETF::Reset(double u, double yValue) {
  if (ETFtyp == etfTransfer) {
    // Only a transfer element has block and ring state: the block is put at rest with input u and
    // output yValue, and the ring is filled with yValue.
    Block.SetState(u, yValue, u, yValue);
    Delay.Setup(timeDelay, yValue);
  }
  y = yValue;
  yPrev = yValue;
}

std::optional<double> TETF::ResetAtRest() {
  // An element the last preparation did not bind may hold any index: it has no rest.
  const bool bound = Bound() && owner != nullptr && inputID < owner->VarCount();
  const TVar *in = bound ? VarAtIndex(*owner, inputID) : nullptr;
  // The result is nullopt, with everything reset to zero, when there is no bound input, when
  // IntegratingKind() is non-zero, when the kind is unknown or when any value is not finite.
  // Example with a static element: k = 2, CorrValue 5, InitValue 3 gives d = 2, rest 4 and a
  // return of 4.
  if (in != nullptr && IntegratingKind() == 0) {
    const double d = in->CorrValue - in->InitValue;
    double rest = 0, initial = 0, blockRest = 0;
    bool known = true;
    switch (ETFtyp) {
    case etfStatic:
      rest = k * d;
      break;
    case etfTransfer:
      blockRest = Block.gain * d;
      rest = blockRest * (KFunction ? ExpressionValue() : 1.0);
      break;
    case etfPass:
      rest = d;
      break;
    case etfExpression:
      // Measured from the expression's value on the initial values, as its steady state is.
      rest = ExpressionValue();
      initial = y0;
      break;
    default:
      known = false;
      break;
    }
    if (known && std::isfinite(rest) && std::isfinite(blockRest) && std::isfinite(rest - initial)) {
      if (ETFtyp == etfTransfer) {
        Block.SetState(d, blockRest, d, blockRest);
        Delay.Setup(timeDelay, rest);
      }
      y = yPrev = rest;
      return rest - initial;
    }
  }
  Reset(0, 0);
  return std::nullopt;
}

double TETF::ExpressionValue() const {
  return static_cast<double>(expression->Evaluate().Value);
}

double TETF::ExpressionSteadyValue() const {
  return static_cast<double>(expression->EvaluateSteadyState().Value);
}

bool TETF::UsableVars(TVar *&in, TVar *&out) const {
  // in and out are assigned only when both indices are bound. An inactive variable still makes the
  // result false after they are assigned.
  if (inputID < 0 || outputID < 0 || owner == nullptr) return false;
  in = VarAtIndex(*owner, inputID);
  out = VarAtIndex(*owner, outputID);
  return !IsInactive(*in) && !IsInactive(*out);
}

double TETF::AddIncrement(std::int32_t slot) {
  // Slot 0 updates CalcValue and PredictionRaw. Slots 1..5 add to Trajectory[slot - 1].
  if (slot < 0 || slot > 5) throw Error("Ошибка: шаг прогноза " + IntToText(slot) + " вне 0..5");
  TVar *in = nullptr, *out = nullptr;
  if (!UsableVars(in, out)) return 0;
  const double u = in->CorrValue;
  const double d = u - in->InitValue;
  // An integrating block (kind 1 or more) is driven by the absolute input, and a normal one by its
  // deviation from InitValue.
  const double blockInput = Block.kind >= 1 ? u : d;
  // Everything is worked out before anything changes, so that an output that is no number leaves
  // the element and its variable as they were.
  double w = 0, next = 0, blockOut = 0;
  block2 stepped;
  switch (ETFtyp) {
  case etfStatic:
    w = next = k * d;
    break;
  case etfTransfer: {
    const double factor = KFunction ? ExpressionValue() : 1.0;
    // The block is stepped on a copy, which replaces Block only after every value proves finite.
    stepped = Block;
    blockOut = stepped.Step(blockInput) * factor;
    w = Delay.Peek(blockOut);
    // next is the element output one step further on, assuming the same input.
    next = Delay.PeekAfterPush(blockOut, stepped.Peek(blockInput) * factor);
    break;
  }
  case etfPass:
    w = next = d;
    break;
  case etfExpression:
    w = next = ExpressionValue();
    break;
  default:
    // An unknown kind returns the last output and changes nothing.
    return y;
  }
  // An integrating element's output is itself the increment. Otherwise the increment is the change
  // from yPrev: with yPrev 1, w 1.5 and next 1.8, inc is 0.5 and ahead is 0.3.
  const double inc = integrating ? w : w - yPrev;
  const double ahead = integrating ? next : next - w;
  double calc = 0, prediction = 0, trajectory = 0;
  bool finite = std::isfinite(blockOut) && std::isfinite(w) && std::isfinite(next);
  if (slot == 0) {
    calc = out->CalcValue + inc;
    prediction = out->PredictionRaw + (out->RecalibratePrediction ? inc : 0) + ahead;
    finite = finite && std::isfinite(calc) && std::isfinite(prediction);
  } else {
    trajectory = out->Trajectory[static_cast<std::size_t>(slot - 1)] + w;
    finite = finite && std::isfinite(trajectory);
  }
  Fault.Mark(finite);
  if (!finite) return y;
  if (ETFtyp == etfTransfer) {
    Block = stepped;
    Delay.Push(blockOut);
  }
  y = w;
  yPrev = w;
  if (slot == 0) {
    out->CalcValue = calc;
    out->PredictionRaw = prediction;
  } else {
    out->Trajectory[static_cast<std::size_t>(slot - 1)] = trajectory;
  }
  return y;
}

double TETF::Step(double x) {
  // With KFunction the passed input is ignored and the expression value drives the block.
  if (ETFtyp == etfTransfer && KFunction) x = ExpressionValue();
  // SteadyStart lets the first finite input settle a kind-0 transfer block and its ring at gain *
  // x. Other kinds simply drop the flag. A non-finite rest keeps the flag set for the next call.
  if (SteadyStart && std::isfinite(x)) {
    // At rest at x: a normal block gives its gain times x; an integrating one has no rest.
    if (ETFtyp != etfTransfer || Block.kind != 0) {
      SteadyStart = false;
    } else if (const double rest = Block.gain * x; std::isfinite(rest)) {
      Reset(x, rest);
      SteadyStart = false;
    }
  }
  double out = y, blockOut = 0;
  switch (ETFtyp) {
  case etfStatic:
    out = k * x + c;
    break;
  case etfTransfer:
    // The block is only peeked here and stepped after the finiteness check, so a non-finite output
    // leaves the block, the ring, y and yPrev unchanged.
    blockOut = Block.Peek(x);
    out = Delay.Peek(blockOut) + c;
    break;
  case etfPass:
    out = x;
    break;
  case etfExpression:
    out = ExpressionValue();
    break;
  default:
    break;
  }
  const bool finite = std::isfinite(out) && std::isfinite(blockOut);
  Fault.Mark(finite);
  if (!finite) return out;
  if (ETFtyp == etfTransfer) Delay.Push(Block.Step(x));
  yPrev = y;
  y = out;
  return y;
}

double TETF::SteadyStateIncrement() {
  const double r = SteadyStateIncrementOf();
  // SteadyFault records whether the steady-state increment was finite, separately from the
  // per-step Fault.
  SteadyFault.Mark(std::isfinite(r));
  return r;
}

double TETF::SteadyStateIncrementOf() const {
  if (inputID < 0 || owner == nullptr) return 0;
  const TVar *in = VarAtIndex(*owner, inputID);
  if (in->ActMode == cmInactive) return 0;
  // The increment is measured from InitValue to SSValue. Example: gain 2, SSValue 10 and InitValue
  // 7 give 6 for a normal block.
  const double d = in->SSValue - in->InitValue;
  switch (ETFtyp) {
  case etfStatic:
    return k * d;
  case etfTransfer: {
    const double g = KFunction ? ExpressionSteadyValue() : Block.gain;
    return Block.kind >= 1 ? IntegratingEdge(g * d) : g * d;
  }
  case etfPass:
    return d;
  case etfExpression:
    return ExpressionSteadyValue() - y0;
  default:
    return 0;
  }
}

double TETF::SteadyStateOutput(double x) {
  switch (ETFtyp) {
  case etfStatic:
    return k * x + c;
  case etfTransfer:
    if (KFunction) return ExpressionSteadyValue() + c;
    // An integrating block has no finite steady output, so it returns the signed edge without c.
    return Block.kind >= 1 ? IntegratingEdge(Block.gain * x) : Block.gain * x + c;
  case etfPass:
    return x;
  case etfExpression:
    return ExpressionSteadyValue();
  default:
    return 0;
  }
}

double TETF::GetGain() {
  switch (ETFtyp) {
  case etfStatic:
    return k;
  case etfTransfer:
    if (!KFunction) return Block.gain;
    [[fallthrough]];
  case etfExpression:
    // With KFunction, a transfer element takes its gain, like an expression element, from the
    // expression's derivative with respect to the input variable.
    return static_cast<double>(expression->Derivative(inputID).Value);
  case etfPass:
    return 1.0;
  default:
    return 0;
  }
}

double TETF::GetFreeTerm() {
  switch (ETFtyp) {
  case etfStatic:
    return c;
  case etfTransfer:
    return KFunction ? c + static_cast<double>(expression->FreeTerm().Value) : c;
  case etfExpression:
    return static_cast<double>(expression->FreeTerm().Value);
  default:
    return 0;
  }
}

// ---- TControlLoop ----

void TControlLoop::Init(TProc *ownerProc) {
  // e1 and Fault survive re-initialisation, and every other field returns to its default.
  const double keep = e1;
  const TNotFiniteRun fault = Fault;
  *this = TControlLoop{};
  e1 = keep;
  Fault = fault;
  owner = ownerProc;
}

TVar &TControlLoop::CV() const {
  TVar *v = owner != nullptr ? VarAtIndex(*owner, CVIndex) : nullptr;
  // The lookup throws when the loop has no owner or the index finds no variable.
  if (v == nullptr) throw Error("Ошибка: контур регулирования без CV");
  return *v;
}

TVar &TControlLoop::MV() const {
  TVar *v = owner != nullptr ? VarAtIndex(*owner, MVIndex) : nullptr;
  if (v == nullptr) throw Error("Ошибка: контур регулирования без MV");
  return *v;
}

void TControlLoop::Retune() {
  const double t = SamplePeriod();
  if (kind == clIntegral || kind == clProportional) {
    // Proportional and integral loops scale Ki by the sample period.
    Ki = Ki / t;
  } else if (kind == clPID) {
    // Incremental PID coefficients: Kp = 1, Ki = 0.5, Kd = 2 and t = 1 give q0 = 3.5, q1 = -5 and
    // q2 = 2.
    q0 = Ki * t + Kp + Kd / t;
    q1 = -Kp - 2 * Kd / t;
    q2 = Kd / t;
  }
  TVar &cv = CV();
  if (cv.OptimizationDirect == kOptimizeRange)
    cv.SV = (cv.ControlH + cv.ControlL - cv.SoftDeltaMax + cv.SoftDeltaMin) * 0.5;
}

double TControlLoop::Step() {
  TVar &cv = CV();
  TVar &mv = MV();
  double sp = cv.SV;
  const double yv = cv.CorrValue;
  const bool range = cv.OptimizationDirect == kOptimizeRange;
  // In range mode the set point moves only while CV is outside [ControlL, ControlH], to the nearer
  // edge pulled inward by its soft delta. ControlL 2, SoftDeltaMin 1 and CorrValue 1 give sp 3 and
  // e 2.
  if (range) {
    if (yv < cv.ControlL)
      sp = cv.ControlL + cv.SoftDeltaMin;
    else if (yv > cv.ControlH)
      sp = cv.ControlH - cv.SoftDeltaMax;
  }
  const double e = sp - yv;
  double u = mv.CalcValue;
  switch (kind) {
  case clIntegral:
    u = e * Ki + u;
    break;
  case clProportional:
    u = e * Kp;
    break;
  case clPID:
    // The incremental form adds to the previous MV value, using the last two errors.
    u = ((q0 * e + u) + q1 * e1) + q2 * e2;
    break;
  default:
    break;
  }
  Fault.Mark(std::isfinite(u) && std::isfinite(e));
  // A non-finite result, or a fault still active, leaves CV, MV and the error history untouched
  // and returns only the error.
  if (Fault.Active()) return e;
  if (range) cv.SV = sp;
  mv.CalcValue = u;
  mv.SSValue = u;
  cv.SSValue = sp;
  e2 = e1;
  e1 = e;
  return e;
}

} // namespace zr
