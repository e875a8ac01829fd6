#pragma once
// What a formula and a tune build on: the laboratory hooks of a formula and its free-term
// recomputation, the model element from one input variable to one output variable, and the
// discrete PID loop in velocity form.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "calc/tau2.h"

namespace zr {

class TEF;
class TProc;
class TVar;
class TExpression;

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

// Kinds of a model element (ETFtyp).
enum TETFKind : std::int32_t {
  etfNone = 0,
  etfStatic = 1,
  etfTransfer = 2,
  etfPass = 3,
  etfExpression = 5,
};

// Why the model cannot step the transfer function k * num / denum (coefficient texts, highest power
// of s first) delayed by timeDelay, at the current sample period; empty when it can. A transfer
// element's full preparation tells the same, so whoever asks first stores nothing the model refuses.
std::string TransferFunctionFault(const std::string &num, const std::string &denum, double k,
                                  double timeDelay);

// Output of a steady state that an integrating element cannot reach.
inline constexpr double kIntegratingSteadyState = 2.1e9;

// One model element of a tune: static gain, transfer function with delay, pass-through or
// expression. It reads and writes its processor's variables by list index.
class TETF {
public:
  explicit TETF(TProc *owner);
  ~TETF();
  TETF(const TETF &) = delete;
  TETF &operator=(const TETF &) = delete;

  std::int32_t inputID = -1;
  std::int32_t outputID = -1;
  std::int32_t inputOrder = -1;
  std::int32_t OutputOrder = -1;
  double dispersion = 0;
  double freq = 0;
  double y = 0;
  double yPrev = 0;
  double y0 = 0;
  std::unique_ptr<TExpression> expression;
  block2 Block;
  blockT Delay;
  std::string num = "1";
  std::string denum = "1";
  std::string initial;
  double timeDelay = 0;
  double k = 1.0;
  double c = 0;
  double den0 = 1.0, den1 = 0, den2 = 0;
  bool integrating = false;
  bool KFunction = false;
  bool nonlinear = false;
  std::int32_t ETFtyp = etfNone;
  TProc *owner = nullptr;
  std::string message;
  // Set for an element that steps absolute values (a tune's MV element and correction filter): its
  // next Step first puts it at rest at that step's input, so that it starts from the value it
  // shapes and not from a history of zeros. Cleared by that step.
  bool SteadyStart = false;
  // Runs of steps whose output is not finite; such a step changes neither the element nor its
  // variable. Step and AddIncrement mark Fault, SteadyStateIncrement marks SteadyFault. The solver
  // asks for the steady state at many trial inputs in one step, so SteadyFault is judged over the
  // step, which the tune's Step ends.
  TNotFiniteRun Fault;
  TNotFiniteStepRun SteadyFault;

  // The defaults, with a new expression.
  void Init(TProc *ownerProc);
  // Everything cleared, the ring emptied and the expression freed.
  void Done();
  // Copies all but integrating, nonlinear, message and the fault runs; reuses this element's storage.
  void Assign(const TETF &source);
  // Derives what the steps need from the texts; failures go to message.
  void Prepare();
  void Reset(double u, double yValue);
  // At rest at the input variable's present deviation, as if the input had held it since the
  // initial state: the next increment then counts only what moves from here. Returns what that
  // rest adds to the output over the initial state. An element with no rest (an integrating block,
  // no variable, no kind) or whose rest is no number is reset to zero instead and gives nothing.
  std::optional<double> ResetAtRest();
  // Adds the contribution to the output's calculated value and look-ahead (slot 0) or to its
  // trajectory slot 1..5; returns y. When the new output or a value it would write is not finite,
  // nothing changes (Fault).
  double AddIncrement(std::int32_t slot);
  // Steps with the input x and returns the output; an output that is not finite is returned but
  // changes nothing (Fault), so the caller writes it nowhere.
  double Step(double x);
  // The contribution to the output's steady state; SteadyFault tells whether it is finite.
  double SteadyStateIncrement();
  double SteadyStateOutput(double x);
  double GetGain();
  double GetFreeTerm();
  // The second-order block's kind for a transfer function, else 0.
  std::int32_t IntegratingKind() const { return ETFtyp == etfTransfer ? Block.kind : 0; }
  // Both Orders named variables of the processor when last prepared; an element that is not bound
  // takes no part in the calculation.
  bool Bound() const { return inputID >= 0 && outputID >= 0; }

private:
  double ExpressionValue() const;
  double ExpressionSteadyValue() const;
  bool UsableVars(TVar *&in, TVar *&out) const;
  double SteadyStateIncrementOf() const;
};

// Optimisation directions a tune acts on: range control (LIM) and setpoint (SV).
inline constexpr std::uint8_t kOptimizeRange = 3;
inline constexpr std::uint8_t kOptimizeSetpoint = 4;

// Kinds of a control loop.
enum TControlLoopKind : std::uint8_t { clNone = 0, clIntegral = 1, clProportional = 2, clPID = 3 };

// A discrete PID loop in velocity form driving one MV from the error of one CV.
class TControlLoop {
public:
  std::int32_t CVIndex = -1;
  std::int32_t MVIndex = -1;
  std::int32_t CVOrder = -1;
  std::int32_t MVOrder = -1;
  double Ki = 0;
  double Kp = 0;
  double Kd = 0;
  double q0 = 0, q1 = 0, q2 = 0;
  double e1 = 0; // kept by Init
  double e2 = 0;
  std::uint8_t kind = clNone;
  bool Enabled = true; // nothing reads it
  TProc *owner = nullptr;
  // Steps whose new MV value or error is not finite; such a step writes nothing and keeps e1, e2.
  TNotFiniteRun Fault; // kept by Init, as a rebuild makes the same loops again

  void Init(TProc *ownerProc);
  void Assign(const TControlLoop &source) { *this = source; }
  // Coefficients from the gains (Ki is divided again at each call); a range-controlled CV's
  // setpoint moves to the middle of its band.
  void Retune();
  // One control step; returns the error.
  double Step();

private:
  TVar &CV() const;
  TVar &MV() const;
};

} // namespace zr
