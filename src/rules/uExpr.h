#pragma once
// An arithmetic or logical expression over a processor's variables, written with their names
// (y=a+2*b). Compiling resolves each name to a variable and keeps a text with a "$" mark per
// reference; evaluating puts the variables' values in place of the marks and hands the text to
// the text expression evaluator.
#include <cstdint>
#include <string>
#include <vector>

#include "model/znConvert.h"

namespace zr {

class TProc;
class TVar;

// One evaluation: whether it succeeded, and its value (0 unless it did).
struct TExprValue {
  bool Ok = true;
  long double Value = 0;
};

// One term of the linear form: a referenced variable and the partial derivative by it.
struct TExprTerm {
  std::int32_t Index = -1;
  TExprValue Derivative;
};

struct TLinearForm {
  TExprValue FreeTerm;
  std::vector<TExprTerm> Terms; // one per reference, in order of appearance
};

class TExpression {
public:
  static constexpr std::int32_t kMaxRefs = 100;
  static constexpr std::size_t kMaxText = 255;
  // The step of the forward difference.
  static constexpr double kStep = 0.0001;

  // The owner is not owned; its variables are the ones referenced.
  explicit TExpression(TProc *owner);

  std::string Expression; // the source text
  std::string Compiled;   // normalised for the evaluator, a "$" per reference
  IntVector VarIndex;     // entries 1..Count: variable list index of each reference
  IntVector VarOrder;     // entries 1..Count: Order of each referenced variable
  std::int32_t Count = 0;
  std::int32_t TargetIndex = -1; // the variable left of "=", -1 for none
  std::int32_t TargetOrder = 0;
  bool Nonlinear = false; // the source has one of ! & / ; < > ^ |
  bool IsCompiled = false;
  // The names the last compilation found no variable for, each once, in order of appearance.
  std::vector<std::string> NotFound;

  TProc *Owner() const { return owner_; }
  // "отсутствующую переменную A" or "отсутствующие переменные A, B" for NotFound; empty when none.
  std::string NotFoundText() const;
  // Why the last compilation refused the text as malformed ("синтаксическая ошибка"...); empty when
  // it compiled, found names missing or had no text.
  const std::string &Refusal() const { return refusal_; }

  // Copies everything but Nonlinear and the owner.
  void Assign(const TExpression &source);
  // The outcome goes only to the message and IsCompiled: "Нет выражения" for an empty source
  // (the previous compiled form stays), "Не найдены переменные: " with the unknown names,
  // "Некорректное выражение..." for a refused or malformed text, "OK!" otherwise.
  void Compile(std::string &message);
  void Recompile();
  // Counts every compile and Assign, so that an owner can tell a fresh compiled form.
  std::uint32_t CompileCount() const { return compileCount_; }

  // Values on the variables' corrected, initial and steady-state values. An uncompiled
  // expression gives 0 with success; a result that is no finite double fails. Evaluate also stores
  // a successful result as the target's calculated value. A variable index outside the processor's
  // list raises zr::Error.
  TExprValue Evaluate() const;
  TExprValue EvaluateInitial() const;
  TExprValue EvaluateSteadyState() const;
  // The forward difference by the variable at that index (-1: the first reference); the
  // variable's corrected value is restored bit for bit, and the target keeps the second value.
  TExprValue Derivative(std::int32_t varIndex) const;
  // The value with every variable taken as 0.
  TExprValue FreeTerm() const;
  TLinearForm Linearize() const;

private:
  enum class Source { Corrected, Initial, SteadyState, Zero };
  TExprValue EvaluateOn(Source source) const;
  void Reset();

  TProc *owner_ = nullptr;
  std::uint32_t compileCount_ = 0;
  std::string refusal_;
};

// The text that stands for a value in an evaluated expression: "0" below 1e-6 in magnitude,
// else 15 significant digits with "." (fixed below 1e15, "E" form above), negatives in
// parentheses. False, with nothing written, for a value that is not finite.
bool ValueToExprText(double v, std::string &out);

} // namespace zr
