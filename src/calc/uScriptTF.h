#pragma once
// The text expression evaluator shared by expressions and scripts, and the reference numbers of
// compiled scripts.
//
// API summary (namespace zr):
//   std::string NormalizeOperators(text)   upper-cases a-z and rewrites AND XOR OR >= <= <> != == =
//                                          into & ; | R L N N P P; trims blanks and controls.
//   EvalResult EvaluateExpression(text)    evaluates a normalised text whose variables are numbers.
//   EvalResult EvaluateText(text)          NormalizeOperators, then EvaluateExpression.
//   std::string FormatRefNumber(n)         5 -> "005", 42 -> "042", 123 -> "123".
//   std::int32_t ParseRefNumber(a, b, c)   the three characters read by TextToInt.
//   ParsedExpression                       parse once with "@" for each number, evaluate many.
// EvalResult: Success, Value (extended precision) and, on failure, Failure:
//   Syntax - the text cannot be evaluated whatever numbers stand in it (empty operand, unknown
//            function, bad literal, unequal parentheses, too long or too deeply nested);
//   Value  - the form is sound but a number fails (division by |b| < 1e-13, SQRT or LN of a
//            negative, a bad factorial, a non-finite result, an out-of-range literal).
//   A syntax fault anywhere wins over a value fault. On failure Value is 0, except 1e13 when the
//   top level's own division failed. Values are never NaN or infinite on success.
// Operators, loosest first (the rightmost of a class splits first, so all associate to the left):
//   + - | ; % & * / ;(xor) ; < > L N P R ^ ; ! (postfix). True is above 0.5.
// Functions: SIN COS SQR SQRT ABS FACT LN EXP LOG LIMIT NOT; constants PI and E; literals in
// decimal, hex (FFH, $FF, 0XFF), octal (17O, 17Q, 0O17, 0Q17) and binary (101B, 0B101).
// A minus directly after another operator is not unary: write '2*(-3)', not '2*-3'; a decimal
// literal with a signed exponent splits at its sign. Stateless and re-entrant.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calc/tau2.h"
#include "model/znConvert.h"

namespace zr {

enum class EvalFailure : std::uint8_t { None, Syntax, Value };

struct EvalResult {
  bool Success = false;
  long double Value = 0;
  EvalFailure Failure = EvalFailure::None;
};

// What a script line or a tune element tells of an expression whose value fails.
inline constexpr std::string_view ExprValueFailure =
    "Ошибка: значение выражения не вычислено (деление на ноль, корень или логарифм отрицательного числа, "
    "переполнение)";

// Texts longer than this, or nested deeper (operators and parentheses), fail as Syntax.
inline constexpr std::size_t EvalMaxTextLength = 8192;
inline constexpr int EvalMaxDepth = 400;

std::string NormalizeOperators(std::string_view text);
EvalResult EvaluateExpression(std::string_view text);
EvalResult EvaluateText(std::string_view text);

// Parse once, evaluate many. The text is a normalised one in which every "@" stands for a number,
// numbered 0, 1, ... from the left. Evaluate(values) gives what EvaluateExpression gives for the
// text with each "@" replaced by its number's text - "." as the mark, at most 32 characters, a
// digit first and last (a negative one as "(-" digits ")"), no sign in an exponent - when
// values[k] is that text read back (EvaluateText(text).Value): the same success and failure kind
// always, the same value on success. Parse is false when the text cannot be taken apart this way
// (a malformed text, an "@" running into other characters, or a function name before one): then
// evaluate the substituted text.
class ParsedExpression {
public:
  bool Parse(std::string_view normalized);
  bool IsParsed() const { return root_ >= 0; }
  std::size_t SlotCount() const { return slots_; }
  // Fails (Syntax) when unparsed or given fewer values than slots.
  EvalResult Evaluate(std::span<const long double> values) const;

private:
  struct Node {
    enum Kind : std::uint8_t { Constant, Number, Binary, Call } kind = Constant;
    char op = 0;
    std::int32_t left = -1, right = -1; // a call's argument is left
    std::int32_t slot = -1;
    std::string_view name; // a function's, in static storage
    EvalResult result;     // a constant's
  };
  struct Parser;
  EvalResult EvaluateNode(std::int32_t i, std::span<const long double> values) const;

  std::vector<Node> nodes_;
  std::int32_t root_ = -1;
  std::size_t slots_ = 0;
};

std::string FormatRefNumber(std::int32_t n);
std::int32_t ParseRefNumber(char c1, char c2, char c3);

} // namespace zr

namespace zr {

// A script's transfer-function block: a continuous transfer function (coefficients highest power
// first) turned once into a difference equation for the sample period, then stepped per sample.
class TScriptTF {
public:
  std::string Name;
  std::string NumText = "1";
  std::string DenText = "1";
  double Gain = 1.0;
  double InitialOutput = 0.0;
  NumVector Den;    // element i: coefficient of s^i
  NumVector Num;    // element i: coefficient of s^i, times the gain
  NumVector b;      // element i multiplies the input i samples back
  NumVector a;      // element j multiplies the output j samples back; a[0] = 1
  std::int32_t NumCount = 0;
  std::int32_t DenCount = 0;
  NumVector InputHistory;  // element i: the input i samples back
  NumVector OutputHistory; // element j: the output j samples back
  // Steps whose output is not finite: told once per run, and they leave the histories as they were.
  TNotFiniteRun Fault;

  // Reads the texts and builds the difference equation, restarting the block from the initial
  // output. Unreadable texts and coefficient counts or a period the conversion refuses raise zr::Error.
  void Prepare();
  // Advances one sample; allocates nothing. An output that is not finite is returned for the caller
  // to refuse, and the block stays where it was.
  double Step(double x);
};

} // namespace zr
