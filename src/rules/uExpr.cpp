/*
 * Compiles an expression written with variable names into the evaluator's text, and evaluates it.
 * Compile scans the source one character at a time. Each name that is neither a number nor a
 * built-in function becomes a "$" mark, and the variable it resolves to is recorded in the next
 * VarIndex/VarOrder slot. EvaluateOn then walks Compiled, replacing the n-th mark with the value
 * of reference n. Only after a successful Compile (IsCompiled) does evaluation give a real value.
 * Derivative and Linearize build on Evaluate: they change a variable's corrected value for a
 * moment and write the target's calculated value as they go.
 */
#include "rules/uExpr.h"

#include <cmath>
#include <string_view>

#include "calc/uScriptTF.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "rules/znValueText.h"

namespace zr {

namespace {

constexpr std::string_view kNoExpression = "Нет выражения";
constexpr std::string_view kNotFound = "Не найдены переменные: ";
constexpr std::string_view kMalformed = "Некорректное выражение";

// Matching ignores Latin case, so "SIN" stays in the compiled text as written instead of becoming
// a reference.
bool IsFunctionName(const std::string &identifier) {
  static constexpr std::string_view names[] = {"sin", "cos", "exp", "abs", "sqr", "sqrt",
                                               "ln",  "log", "and", "or",  "not", "xor"};
  const std::string lower = LowerLatin(identifier);
  for (std::string_view n : names)
    if (lower == n) return true;
  return false;
}

bool IsLatinLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}


// Whether the compiled text fails whatever values stand for its references.
bool HasSyntaxFault(const std::string &compiled) {
  // Each mark becomes 1 and each comma a point, so only the shape of the text is tested; any
  // failure other than a syntax one does not count here.
  std::string text;
  for (const char ch : compiled) {
    if (ch == '$')
      text += '1';
    else
      text += ch == ',' ? '.' : ch;
  }
  return EvaluateExpression(text).Failure == EvalFailure::Syntax;
}

} // namespace

bool ValueToExprText(double v, std::string &out) {
  // Scripts substitute the same text; only they also append a mark for a non-finite value.
  if (!std::isfinite(v)) return false;
  return AppendSubstitution(out, v);
}

TExpression::TExpression(TProc *owner) : owner_(owner) {
  Reset();
}

// Every slot is set to -1, so a slot the current compilation does not fill reads as no variable.
// Compiled and IsCompiled are left to the caller.
void TExpression::Reset() {
  for (std::int32_t &i : VarIndex)
    i = -1;
  for (std::int32_t &o : VarOrder)
    o = -1;
  Count = 0;
  TargetIndex = -1;
  TargetOrder = 0;
  NotFound.clear();
}

// The copy's own counter is advanced rather than copied, so an owner of the copy sees a fresh
// compiled form.
void TExpression::Assign(const TExpression &source) {
  Expression = source.Expression;
  Compiled = source.Compiled;
  VarIndex = source.VarIndex;
  VarOrder = source.VarOrder;
  Count = source.Count;
  TargetIndex = source.TargetIndex;
  TargetOrder = source.TargetOrder;
  IsCompiled = source.IsCompiled;
  NotFound = source.NotFound;
  refusal_ = source.refusal_;
  ++compileCount_;
}

std::string TExpression::NotFoundText() const {
  if (NotFound.empty()) return {};
  std::string text = NotFound.size() == 1 ? "отсутствующую переменную " : "отсутствующие переменные ";
  for (std::size_t i = 0; i < NotFound.size(); ++i)
    text += (i == 0 ? "" : ", ") + NotFound[i];
  return text;
}

void TExpression::Recompile() {
  std::string dropped;
  Compile(dropped);
}

void TExpression::Compile(std::string &message) {
  message.clear();
  refusal_.clear();
  Nonlinear = false;
  // An empty source returns before Reset and before the counter advances, so the previous
  // references, compiled text and IsCompiled all stay.
  if (Expression.empty()) {
    message = kNoExpression;
    return;
  }
  ++compileCount_;
  Reset();
  IsCompiled = false;

  std::string output;
  std::string token;
  bool number = false;    // the token is a number
  bool separator = false; // the number has its decimal mark
  bool tooMany = false;   // a reference past the capacity
  std::vector<std::string> missing;

  // Writes the pending token: a number or function name as written, anything else as "$" plus the
  // next reference slot, numbered from 1.
  auto flush = [&] {
    if (token.empty()) return;
    if (number || IsFunctionName(token)) {
      output += token;
    } else {
      output += '$';
      // Past kMaxRefs the mark is still written but no slot is filled; tooMany then has the whole
      // text refused below.
      if (Count >= kMaxRefs) {
        tooMany = true;
      } else {
        ++Count;
        const std::int32_t index = owner_ != nullptr ? owner_->VarIndexByName(token) : -1;
        VarIndex[Count] = index;
        VarOrder[Count] = index >= 0 ? owner_->VarAt(index).Order : -1;
        if (index < 0) {
          missing.push_back(token);
          // Every missing occurrence goes into missing for the message, while NotFound keeps each
          // name once, compared without regard to Latin case.
          bool known = false;
          for (const std::string &name : NotFound)
            known = known || EqualsAsciiNoCase(name, token);
          if (!known) NotFound.push_back(token);
        }
      }
    }
    token.clear();
    number = separator = false;
  };

  for (const char ch : Expression) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
    case ' ':
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
      flush();
      output += ch;
      break;
    case '!':
    case '&':
    case '/':
    case ';':
    case '<':
    case '>':
    case '^':
    case '|':
      flush();
      output += ch;
      Nonlinear = true;
      break;
    // Only a number's first mark is kept, written as the context's decimal mark. A mark outside a
    // number, or a later one, is dropped, so "1.2.3" becomes 1.23.
    case ',':
    case '.':
      if (number && !separator) {
        token += ctx().DecimalMark;
        separator = true;
      }
      break;
    // What stands left of "=" is discarded, and its first reference becomes the target. For
    // "y=a+2*b": y fills slot 1; "=" takes slot 1 as the target and clears the output and Count; a
    // and b then refill slots 1 and 2, leaving "$+2*$".
    case '=':
      flush();
      TargetIndex = VarIndex[1];
      TargetOrder = VarOrder[1];
      output.clear();
      Count = 0;
      break;
    default:
      // A digit that starts a token makes it a number for the rest of that token.
      if (c >= '0' && c <= '9') {
        if (token.empty()) number = true;
        token += ch;
      } else if (IsLatinLetter(c) || c == '_') {
        token += ch;
      }
      // Anything else, every non-ASCII byte included, is dropped.
      break;
    }
  }
  flush();

  std::string normalised = NormalizeOperators(output);
  std::string refusal;
  // The length limit is tested on the normalised text, not on the source.
  if (tooMany)
    refusal = "больше " + std::to_string(kMaxRefs) + " ссылок на переменные";
  else if (normalised.size() > kMaxText)
    refusal = "длиннее " + std::to_string(kMaxText) + " символов";
  auto refuse = [&](std::string why) {
    refusal_ = std::move(why);
    message = std::string(kMalformed) + ": " + refusal_;
  };
  if (!refusal.empty()) {
    Reset();
    Compiled.clear();
    refuse(refusal);
    return;
  }
  Compiled = std::move(normalised);

  // Missing names are reported before the empty and syntax checks. Compiled is kept, IsCompiled
  // stays false and Refusal stays empty; the message lists every occurrence, each followed by ",
  // ".
  if (!missing.empty()) {
    message = kNotFound;
    for (const std::string &name : missing)
      message += name + ", ";
    return;
  }
  if (Compiled.empty()) {
    refuse("пустое выражение");
    return;
  }
  if (HasSyntaxFault(Compiled)) {
    refuse("синтаксическая ошибка");
    return;
  }
  message = "OK!";
  IsCompiled = true;
}

TExprValue TExpression::EvaluateOn(Source source) const {
  // An uncompiled expression gives the default TExprValue: success with 0.
  if (!IsCompiled) return {};
  std::string text;
  text.reserve(Compiled.size() + static_cast<std::size_t>(Count) * 24);
  std::int32_t ref = 0;
  for (const char ch : Compiled) {
    if (ch == '$') {
      // References are used in mark order; a mark beyond Count fails the evaluation.
      if (++ref > Count) return {false, 0};
      double v = 0;
      // Source::Zero never reads a variable, so the free term needs no valid index.
      if (source != Source::Zero) {
        const TVar &var = owner_->VarAt(VarIndex[ref]);
        v = source == Source::Corrected ? var.CorrValue
                                        : (source == Source::Initial ? var.InitValue : var.SSValue);
      }
      if (!ValueToExprText(v, text)) return {false, 0};
    } else {
      text += ch == ',' ? '.' : ch;
    }
  }
  const EvalResult r = EvaluateExpression(text);
  // The evaluator works in long double: a result past the largest double would become "Inf" in
  // every value, output and state written from it, so it fails as any other evaluation does.
  if (!r.Success || !std::isfinite(static_cast<double>(r.Value))) return {false, 0};
  return {true, r.Value};
}

TExprValue TExpression::Evaluate() const {
  const TExprValue r = EvaluateOn(Source::Corrected);
  // FreeTerm and the other sources never write the target; only a successful result here does.
  if (IsCompiled && r.Ok && TargetIndex >= 0)
    owner_->VarAt(TargetIndex).CalcValue = static_cast<double>(r.Value);
  return r;
}

TExprValue TExpression::EvaluateInitial() const {
  return EvaluateOn(Source::Initial);
}

TExprValue TExpression::EvaluateSteadyState() const {
  return EvaluateOn(Source::SteadyState);
}

TExprValue TExpression::FreeTerm() const {
  return EvaluateOn(Source::Zero);
}

TExprValue TExpression::Derivative(std::int32_t varIndex) const {
  if (!IsCompiled) return {};
  // With no references, -1 gives the default success with 0.
  if (varIndex == -1) {
    if (Count == 0) return {};
    varIndex = VarIndex[1];
  }
  TVar &var = owner_->VarAt(varIndex);
  const TExprValue f0 = Evaluate();
  if (!f0.Ok) return {false, 0};
  const double x = var.CorrValue;
  const double shifted = x + kStep;
  var.CorrValue = shifted;
  TExprValue f1;
  // If evaluation raises, the value is restored before the exception goes on.
  try {
    f1 = Evaluate();
  } catch (...) {
    var.CorrValue = x;
    throw;
  }
  var.CorrValue = x;
  if (!f1.Ok) return {false, 0};
  // Dividing by x - shifted, not by kStep, uses the step the double really took. At x = 1e12
  // doubles are about 1.22e-4 apart, so shifted lands 1.22e-4 above x, and dividing by 0.0001
  // would overstate the slope by about 22%. Where shifted equals x, the quotient is not finite and
  // the result fails.
  const auto d = static_cast<double>((f0.Value - f1.Value) / static_cast<long double>(x - shifted));
  if (!std::isfinite(d)) return {false, 0};
  return {true, d};
}

TLinearForm TExpression::Linearize() const {
  TLinearForm form;
  form.FreeTerm = FreeTerm();
  form.Terms.reserve(static_cast<std::size_t>(Count));
  // Each reference gets its own term, so a variable named twice appears twice with the same
  // derivative. Each call also rewrites the target's calculated value.
  for (std::int32_t i = 1; i <= Count; ++i)
    form.Terms.push_back({VarIndex[i], Derivative(VarIndex[i])});
  return form;
}

} // namespace zr
