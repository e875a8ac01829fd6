/*
 * Evaluates arithmetic and logical expression texts by recursive splitting. NormalizeOperators
 * uppercases the text and turns word and two-character operators into one-character codes. Analyse
 * strips leading plus signs, enclosing parentheses and blanks, then picks the rightmost top-level
 * operator of the loosest class, and Eval and Split recurse on both sides until atoms remain:
 * constants, function calls and literals in several bases. Every result is an EvalResult whose
 * failure kind separates syntax from value failures, and a syntax failure on either side wins.
 * ParsedExpression runs the same analysis once over a text holding '@' slots, folds slot-free
 * parts into constants and keeps a node tree that Evaluate fills with numbers.
 */
#include "calc/uScriptTF.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

namespace zr {

namespace {

// Divisors smaller in magnitude than this make '/' and '%' fail; a failed '/' carries the next
// constant as its value.
constexpr long double DivisorMin = 1e-13L;
constexpr long double DivisionFailedValue = 1e13L;
// '<' and '>' need a gap beyond this, so 1 < 1.000001 is false, while the L, R, P and N tests use
// the tighter equality tolerance.
constexpr long double StrictTolerance = 1e-5L;
constexpr double EqualTolerance = 1e-7;
// 1755! is past the largest extended value.
constexpr long double FactorialMax = 1754;

// Every byte up to 32 counts as blank; the unsigned cast keeps bytes above 127 from reading as
// negative and blank.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// The value field is extra payload; only division failures put a non-zero value there.
EvalResult Fail(EvalFailure why, long double value = 0) {
  return {false, value, why};
}

EvalResult Ok(long double v) {
  // An overflow or NaN anywhere becomes a Value failure, e.g. 10^5000.
  if (!std::isfinite(v)) return Fail(EvalFailure::Value);
  return {true, v, EvalFailure::None};
}

EvalResult Flag(bool b) {
  return Ok(b ? 1.0L : 0.0L);
}

bool IsTrue(long double x) {
  // Truth threshold: 0.5 itself is false.
  return x > 0.5L;
}

// The equality tests compare the difference rounded to a double.
bool NearlyEqual(long double a, long double b) {
  const long double d = a - b;
  // Also rejects NaN, since the comparison is then false; 1 and 1 + 5e-8 count as equal.
  if (!(std::fabs(d) <= DBL_MAX)) return false;
  return std::fabs(static_cast<double>(d)) < EqualTolerance;
}

// The class is the split order: Analyse tries class 1 first, so lower classes bind loosest and 0
// means no operator. '^' shares class 3 with the comparisons, so "1<2^3" is (1<2)^3.
int ClassOf(char c) {
  switch (c) {
  case '+':
  case '-':
  case '|':
    return 1;
  case '%':
  case '&':
  case '*':
  case '/':
  case ';':
    return 2;
  case '<':
  case '>':
  case 'L':
  case 'N':
  case 'P':
  case 'R':
  case '^':
    return 3;
  case '!':
    return 4;
  default:
    return 0;
  }
}

bool IsLetter(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsLetterCode(char c) {
  // The codes NormalizeOperators writes for <=, <> or !=, = or ==, and >=.
  return c == 'L' || c == 'N' || c == 'P' || c == 'R';
}

constexpr std::array<std::string_view, 11> FunctionNames = {"SQRT", "SQR", "SIN", "COS",   "ABS", "FACT",
                                                            "LN",   "EXP", "LOG", "LIMIT", "NOT"};
constexpr std::array<std::string_view, 2> ConstantNames = {"PI", "E"};

// Which characters act as operators. L, N, P and R are operator codes unless
// they belong to a name: within a run of letters, names are taken greedily from
// the left, a function name only where it ends the run and a "(" follows it, so
// "1PPI" is 1 = PI and "1LNOT(0)" is 1 <= NOT(0).
std::vector<bool> OperatorMask(std::string_view s) {
  std::vector<bool> mask(s.size(), false);
  std::size_t i = 0;
  while (i < s.size()) {
    if (!IsLetter(s[i])) {
      const char c = s[i];
      mask[i] = ClassOf(c) != 0;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < s.size() && IsLetter(s[end]))
      ++end;
    std::size_t after = end;
    while (after < s.size() && IsBlank(s[after]))
      ++after;
    // Blanks may stand between a name and its "(", as SplitCall trims the name.
    const bool callFollows = after < s.size() && s[after] == '(';
    for (std::size_t pos = i; pos < end;) {
      std::size_t best = 0;
      const std::string_view rest = s.substr(pos, end - pos);
      // The longest match wins, so "EXP(" reads as the function and not as the constant E followed
      // by XP.
      if (callFollows)
        for (std::string_view f : FunctionNames)
          if (rest == f) best = std::max(best, f.size());
      for (std::string_view c : ConstantNames)
        if (rest.substr(0, c.size()) == c) best = std::max(best, c.size());
      if (best > 0) {
        pos += best;
      } else {
        // A letter that starts no name is an operator only if it is one of the four codes; other
        // letters stay in the atom, such as the H of a hex literal.
        mask[pos] = IsLetterCode(s[pos]);
        ++pos;
      }
    }
    i = end;
  }
  return mask;
}

EvalResult EvalText(std::string_view text, int depth);
EvalResult Eval(std::string_view text, int depth);

EvalResult Factorial(long double x) {
  // Non-integers and negatives fail; the loop multiplies 2..n.
  if (x != std::trunc(x) || x < 0) return Fail(EvalFailure::Value);
  // Kept on purpose: the factorial of 0 is 0 here.
  if (x == 0) return Ok(0);
  // Where long double is only as wide as double, products past its range become infinite and Ok
  // reports them.
  if (x > FactorialMax) return Fail(EvalFailure::Value);
  const int n = static_cast<int>(x);
  long double p = 1;
  for (int k = 2; k <= n; ++k)
    p *= k;
  return Ok(p);
}

EvalResult Power(long double a, long double b) {
  // Any base to the power 0 gives 1, including 0^0.
  if (b == 0) return Ok(1);
  if (a == 0 && b > 0) return Ok(0);
  // Integral exponents up to the int32 magnitude use repeated squaring, so negative bases work:
  // 2^-3 takes base 0.5, n 3, r 0.5, base 0.25, then r 0.125.
  if (b == std::trunc(b) && std::fabs(b) <= 2147483647.0L) {
    std::int64_t n = static_cast<std::int64_t>(b);
    long double base = a;
    if (n < 0) {
      // For a zero base this gives infinity, which Ok turns into a Value failure.
      base = 1 / a;
      n = -n;
    }
    long double r = 1;
    while (n > 0) {
      if (n & 1) r *= base;
      n >>= 1;
      // No squaring after the last bit, so the base cannot overflow on a step whose result is
      // unused.
      if (n > 0) base *= base;
    }
    return Ok(r);
  }
  // Other exponents go through the logarithm: a negative base gives NaN and so a Value failure.
  return Ok(std::exp(b * std::log(a)));
}

EvalResult Apply(char op, long double a, long double b) {
  switch (op) {
  case '+':
    return Ok(a + b);
  case '-':
    return Ok(a - b);
  case '*':
    return Ok(a * b);
  case '/':
    if (std::fabs(b) < DivisorMin) return Fail(EvalFailure::Value, DivisionFailedValue);
    return Ok(a / b);
  case '%':
    if (std::fabs(b) < DivisorMin) return Fail(EvalFailure::Value);
    // The quotient truncated toward zero, not a remainder: 7 % 2 is 3 and -7 % 2 is -3.
    return Ok(std::trunc(a / b));
  case '&':
    return Flag(IsTrue(a) && IsTrue(b));
  case '|':
    return Flag(IsTrue(a) || IsTrue(b));
  case ';':
    // Exclusive or, each side compared strictly with 0.5.
    return Flag((a > 0.5L && b < 0.5L) || (a < 0.5L && b > 0.5L));
  case '<':
    return Flag(a - b < -StrictTolerance);
  case '>':
    return Flag(a - b > StrictTolerance);
  case 'L':
    return Flag(a < b || NearlyEqual(a, b));
  case 'R':
    return Flag(a > b || NearlyEqual(a, b));
  case 'P':
    return Flag(NearlyEqual(a, b));
  case 'N':
    return Flag(!NearlyEqual(a, b));
  case '^':
    return Power(a, b);
  case '!':
    // Only the left side counts; the right is the empty side, evaluated to 0.
    return Factorial(a);
  default:
    return Fail(EvalFailure::Syntax);
  }
}

// Class 1 may lack its left side, so "-5" is 0 - 5; class 4 must lack its right, so "5!" is
// Factorial(5). "2*-3" fails: its left "2*" has an empty right side.
bool EmptyOperandsAllowed(int cls, bool leftEmpty, bool rightEmpty) {
  switch (cls) {
  case 1:
    return !rightEmpty;
  case 4:
    return rightEmpty;
  default:
    return !leftEmpty && !rightEmpty;
  }
}

EvalResult Split(std::string_view s, std::size_t i, int cls, int depth) {
  const std::string_view left = Trim(s.substr(0, i));
  const std::string_view right = Trim(s.substr(i + 1));
  // A syntax fault anywhere is reported as such, so both sides are looked at
  // before a value fault.
  const EvalResult a = EvalText(left, depth + 1);
  if (!a.Success && a.Failure == EvalFailure::Syntax) return Fail(EvalFailure::Syntax);
  const EvalResult b = EvalText(right, depth + 1);
  if (!b.Success && b.Failure == EvalFailure::Syntax) return Fail(EvalFailure::Syntax);
  // Empty sides evaluate to 0, so the operand rule is checked only after both sides have had their
  // chance to report a syntax failure.
  if (!EmptyOperandsAllowed(cls, left.empty(), right.empty()))
    return Fail(EvalFailure::Syntax, s[i] == '/' ? DivisionFailedValue : 0);
  // Any value failure of an operand collapses to a plain Value failure without payload.
  if (!a.Success || !b.Success) return Fail(EvalFailure::Value);
  return Apply(s[i], a.Value, b.Value);
}

// Digits of a base in 0..base-1, or -1.
int DigitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  // Letters beyond the base, and non-digits (still -1), give -1.
  return d < base ? d : -1;
}

EvalResult BasedLiteral(std::string_view t, int base) {
  // The limit counts a sign and the point as well as the digits.
  const std::size_t maxLen = base == 2 ? 64 : base == 8 ? 21 : 15;
  if (t.size() > maxLen) return Fail(EvalFailure::Syntax);
  bool negative = false;
  std::size_t i = 0;
  // A sign is accepted here, though Analyse normally splits on it first.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  // At most 64 binary, 21 octal or 15 hex digits: the integers cannot overflow
  // 64 bits.
  std::uint64_t whole = 0, frac = 0;
  int fracDigits = 0, digits = 0;
  for (; i < t.size() && t[i] != '.'; ++i) {
    const int d = DigitValue(t[i], base);
    if (d < 0) return Fail(EvalFailure::Syntax);
    whole = whole * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    ++digits;
  }
  if (i < t.size()) {
    for (++i; i < t.size(); ++i) {
      const int d = DigitValue(t[i], base);
      if (d < 0) return Fail(EvalFailure::Syntax);
      frac = frac * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      ++fracDigits;
    }
  }
  // Texts like "$" or "0X." with no digit at all fail.
  if (digits + fracDigits == 0) return Fail(EvalFailure::Syntax);
  long double v = static_cast<long double>(whole);
  if (fracDigits > 0)
    v += static_cast<long double>(frac) / std::pow(static_cast<long double>(base), fracDigits);
  return Ok(negative ? -v : v);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

EvalResult DecimalLiteral(std::string_view t) {
  // Digits, an optional fraction and an optional exponent: no inf, nan or hex
  // floats.
  std::size_t i = 0, digits = 0;
  // Digits before and after the point are counted together, so ".5" and "5." both pass.
  while (i < t.size() && IsDigit(t[i]))
    ++i, ++digits;
  if (i < t.size() && t[i] == '.')
    for (++i; i < t.size() && IsDigit(t[i]); ++i)
      ++digits;
  if (digits == 0) return Fail(EvalFailure::Syntax);
  // Only an uppercase E is looked for, as NormalizeOperators has uppercased the text.
  if (i < t.size() && t[i] == 'E') {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < t.size() && IsDigit(t[i]))
      ++i, ++expDigits;
    if (expDigits == 0) return Fail(EvalFailure::Syntax);
  }
  if (i != t.size()) return Fail(EvalFailure::Syntax);
  // The extended-precision reader looks for a terminating NUL: give it its own
  // copy.
  const std::string copy(t);
  long double v = 0;
  const auto res = std::from_chars(copy.data(), copy.data() + copy.size(), v, std::chars_format::general);
  // A well-formed number beyond the long double range, e.g. "1E99999", is a Value failure, not a
  // syntax one.
  if (res.ec == std::errc::result_out_of_range) return Fail(EvalFailure::Value);
  if (res.ec != std::errc() || res.ptr != copy.data() + copy.size()) return Fail(EvalFailure::Syntax);
  return Ok(v);
}

EvalResult Literal(std::string_view s) {
  const char first = s.front(), last = s.back();
  const std::size_t n = s.size();
  auto startsWith = [&](std::string_view p) { return n > 2 && s.substr(0, 2) == p; };
  // The order matters: an H suffix is tried first, so "0BH" is hex 11, not binary. "17Q" is octal
  // 15, "1010B" and "0B1010" are binary 10; prefixes need more than two characters, so "0X" alone
  // reaches DecimalLiteral and fails.
  if (last == 'H' && (IsDigit(first) || (first >= 'A' && first <= 'F')))
    return BasedLiteral(s.substr(0, n - 1), 16);
  if (first == '$') return BasedLiteral(s.substr(1), 16);
  if (startsWith("0X")) return BasedLiteral(s.substr(2), 16);
  if (last == 'O' || last == 'Q') return BasedLiteral(s.substr(0, n - 1), 8);
  if (startsWith("0O") || startsWith("0Q")) return BasedLiteral(s.substr(2), 8);
  if (last == 'B') return BasedLiteral(s.substr(0, n - 1), 2);
  if (startsWith("0B")) return BasedLiteral(s.substr(2), 2);
  return DecimalLiteral(s);
}

EvalResult CallFunction(std::string_view name, long double x) {
  // Angles in radians; SQR squares, LIMIT clamps to 0..100.
  if (name == "SIN") return Ok(std::sin(x));
  if (name == "COS") return Ok(std::cos(x));
  if (name == "SQR") return Ok(x * x);
  if (name == "SQRT") return x < 0 ? Fail(EvalFailure::Value) : Ok(std::sqrt(x));
  if (name == "ABS") return Ok(std::fabs(x));
  if (name == "FACT") return Factorial(x);
  if (name == "LN") return x <= 0 ? Fail(EvalFailure::Value) : Ok(std::log(x));
  if (name == "EXP") return Ok(std::exp(x));
  if (name == "LOG") return x <= 0 ? Fail(EvalFailure::Value) : Ok(std::log10(x));
  if (name == "LIMIT") return Ok(x < 0 ? 0 : x > 100 ? 100 : x);
  // NOT
  return Flag(!(x > 0.5L));
}

bool IsFunctionName(std::string_view name) {
  for (std::string_view f : FunctionNames)
    if (name == f) return true;
  return false;
}

// A function call: a "(" that is not the last character, the first one after
// the name, and a closing ")" at the end.
struct CallParts {
  bool found = false;
  std::string_view name, arg;
  std::size_t open = 0;
};

// The first "(" is taken, s must end with ")", and found is set only for a function name, so other
// atoms go on to Literal.
CallParts SplitCall(std::string_view s) {
  CallParts c;
  const std::size_t p = s.find('(');
  if (p == std::string_view::npos || p + 1 >= s.size() || s.back() != ')') return c;
  c.name = Trim(s.substr(0, p));
  c.arg = Trim(s.substr(p + 1, s.size() - p - 2));
  c.open = p;
  c.found = IsFunctionName(c.name);
  return c;
}

// A constant, a function call or a literal.
EvalResult Atom(std::string_view s, int depth) {
  // Constants match only as the whole atom.
  if (s == "PI") return Ok(std::numbers::pi_v<long double>);
  if (s == "E") return Ok(std::numbers::e_v<long double>);
  const CallParts call = SplitCall(s);
  if (call.found) {
    if (call.arg.empty()) return Fail(EvalFailure::Syntax);
    const EvalResult x = EvalText(call.arg, depth + 1);
    // The argument's failure kind is kept, so a syntax failure inside a call stays a syntax
    // failure.
    if (!x.Success) return Fail(x.Failure);
    return CallFunction(call.name, x.Value);
  }
  return Literal(s);
}

// What the evaluator's first steps make of a text: where it splits, or that it
// is an atom.
struct Shape {
  // Empty is only a text empty on arrival; one that empties after stripping, like "+" or "()",
  // stays Malformed.
  enum Kind { Empty, Malformed, Split, Atom } kind = Malformed;
  std::string_view text; // without the leading "+", enclosing parentheses and outer blanks
  std::size_t at = 0;    // the operator of a split
  int cls = 0;
};

Shape Analyse(std::string_view s) {
  Shape r;
  if (s.empty()) {
    r.kind = Shape::Empty;
    return r;
  }
  // Plus signs are dropped before the first trim, so "+ +1" keeps its second plus and splits on it
  // with an empty left side.
  while (!s.empty() && s.front() == '+')
    s.remove_prefix(1);
  s = Trim(s);
  // Strips only when the first "(" closes at the last character: "(1)+(2)" stays whole; an
  // unclosed first "(" is stripped too and the balance check below rejects the rest.
  while (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    int level = 1;
    std::size_t close = std::string_view::npos;
    for (std::size_t i = 1; i < s.size(); ++i) {
      if (s[i] == '(') ++level;
      if (s[i] == ')' && --level == 0) {
        close = i;
        break;
      }
    }
    if (close != std::string_view::npos && close + 1 < s.size()) break;
    // Blanks must not keep "+ (1)" or "( (1) )" from reading as "(1)".
    s = Trim(s.substr(1, s.size() - 2));
  }
  s = Trim(s);
  if (s.empty()) return r;
  // Counts only the net balance; a ")" before its "(" is caught by the scan below.
  std::ptrdiff_t opens = 0;
  for (char c : s)
    opens += c == '(' ? 1 : c == ')' ? -1 : 0;
  if (opens != 0) return r;
  r.text = s;

  const std::vector<bool> mask = OperatorMask(s);
  // Scanning right to left and jumping over groups splits at the rightmost loosest operator, so
  // "8-3-2" is (8-3)-2 = 3 and "2^3^2" is 64.
  for (int cls = 1; cls <= 4; ++cls) {
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(s.size()) - 1;
    while (i >= 0) {
      const auto u = static_cast<std::size_t>(i);
      if (s[u] == ')') {
        int level = 0;
        std::ptrdiff_t j = i;
        for (; j >= 0; --j) {
          const char c = s[static_cast<std::size_t>(j)];
          if (c == ')') ++level;
          if (c == '(' && --level == 0) break;
        }
        if (j < 0) return r; // a ")" with no "(" before it
        i = j - 1;
        continue;
      }
      if (mask[u] && ClassOf(s[u]) == cls) {
        r.kind = Shape::Split;
        r.at = u;
        r.cls = cls;
        return r;
      }
      --i;
    }
  }
  r.kind = Shape::Atom;
  return r;
}

EvalResult Eval(std::string_view s, int depth) {
  // Both limits report a syntax failure; the numbers themselves come from EvalMaxDepth and
  // EvalMaxTextLength.
  if (depth > EvalMaxDepth || s.size() > EvalMaxTextLength) return Fail(EvalFailure::Syntax);
  const Shape shape = Analyse(s);
  switch (shape.kind) {
  case Shape::Empty:
    // This is how the missing side of a unary operator becomes 0.
    return Ok(0);
  case Shape::Split:
    return Split(shape.text, shape.at, shape.cls, depth);
  case Shape::Atom:
    return Atom(shape.text, depth);
  default:
    return Fail(EvalFailure::Syntax);
  }
}

EvalResult EvalText(std::string_view text, int depth) {
  if (depth > EvalMaxDepth) return Fail(EvalFailure::Syntax);
  // Every sub-text is normalized again before it is analysed.
  return Eval(NormalizeOperators(text), depth);
}

constexpr char Slot = '@';
// Longest text of a number put in place of a slot ("(-1.23456789012345E-308)"
// and the like).
constexpr std::size_t SlotTextMax = 32;

// Slots are numbered left to right over the whole text from 0.
std::size_t SlotsIn(std::string_view s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), Slot));
}

// A negative number comes in parentheses: a function name before the slot would turn into a call.
// (A slot that runs into other characters is part of an atom, which the parse refuses.)
bool SlotStandsAlone(std::string_view s, std::size_t i) {
  std::size_t end = i;
  while (end > 0 && IsBlank(s[end - 1]))
    --end;
  std::size_t begin = end;
  while (begin > 0 && IsLetter(s[begin - 1]))
    --begin;
  const std::string_view letters = s.substr(begin, end - begin);
  // "2+SIN @" is refused here; "2+@" is accepted.
  for (std::string_view f : FunctionNames)
    if (letters.ends_with(f)) return false;
  return true;
}

} // namespace

// The parse follows the evaluator step by step on the text with its slots, so
// that evaluating the tree and evaluating the text with the numbers in place
// give the same result.
struct ParsedExpression::Parser {
  // ParsedExpression's own node list; children are added before their parent, so a parent's index
  // is always higher.
  std::vector<Node> &nodes;

  std::int32_t Add(const Node &n) {
    nodes.push_back(n);
    return static_cast<std::int32_t>(nodes.size() - 1);
  }
  std::int32_t Constant(const EvalResult &r) {
    Node n;
    n.kind = Node::Constant;
    n.result = r;
    return Add(n);
  }
  bool IsConstant(std::int32_t i) const { return nodes[static_cast<std::size_t>(i)].kind == Node::Constant; }
  const EvalResult &ResultOf(std::int32_t i) const { return nodes[static_cast<std::size_t>(i)].result; }

  // -1 when the text cannot be parsed this way.
  std::int32_t ParseText(std::string_view text, int depth, std::int32_t firstSlot) {
    if (depth > EvalMaxDepth) return -1;
    return Parse(NormalizeOperators(text), depth, firstSlot);
  }

  std::int32_t Parse(std::string_view s, int depth, std::int32_t firstSlot) {
    if (depth > EvalMaxDepth || s.size() > EvalMaxTextLength) return -1;
    const Shape shape = Analyse(s);
    switch (shape.kind) {
    case Shape::Empty:
      // An empty text is the constant 0, as in Eval.
      return Constant(Ok(0));
    case Shape::Split:
      return ParseSplit(shape, depth, firstSlot);
    case Shape::Atom:
      return ParseAtom(shape.text, depth, firstSlot);
    default:
      return -1;
    }
  }

  std::int32_t ParseSplit(const Shape &shape, int depth, std::int32_t firstSlot) {
    const std::string_view s = shape.text;
    const std::string_view left = Trim(s.substr(0, shape.at));
    const std::string_view right = Trim(s.substr(shape.at + 1));
    const std::int32_t l = ParseText(left, depth + 1, firstSlot);
    if (l < 0) return -1;
    // The right side's slots start after those left of the operator: "@*(@+@)" gives the left slot
    // 0 and the right side slots 1 and 2.
    const auto rightSlot = firstSlot + static_cast<std::int32_t>(SlotsIn(s.substr(0, shape.at)));
    const std::int32_t r = ParseText(right, depth + 1, rightSlot);
    // The operand rule comes after both parses, as in Split; any refusal fails the whole parse.
    if (r < 0 || !EmptyOperandsAllowed(shape.cls, left.empty(), right.empty())) return -1;
    const char op = s[shape.at];
    // Two constant sides fold at once, so evaluation later works only on the parts that hold
    // slots.
    if (IsConstant(l) && IsConstant(r)) {
      const EvalResult &a = ResultOf(l);
      const EvalResult &b = ResultOf(r);
      // Failed operands fold to a Value failure, as Split gives; syntax failures have already
      // ended the parse.
      return Constant(a.Success && b.Success ? Apply(op, a.Value, b.Value) : Fail(EvalFailure::Value));
    }
    Node n;
    n.kind = Node::Binary;
    n.op = op;
    n.left = l;
    n.right = r;
    return Add(n);
  }

  std::int32_t ParseAtom(std::string_view s, int depth, std::int32_t firstSlot) {
    if (s.size() == 1 && s[0] == Slot) {
      // A negative number in parentheses is read one level deeper.
      if (depth + 1 > EvalMaxDepth) return -1;
      Node n;
      n.kind = Node::Number;
      n.slot = firstSlot;
      return Add(n);
    }
    const CallParts call = SplitCall(s);
    if (call.found) {
      if (call.arg.empty()) return -1;
      // Counts slots before the "(", keeping the numbering of the argument in step with the whole
      // text.
      const auto argSlot = firstSlot + static_cast<std::int32_t>(SlotsIn(s.substr(0, call.open)));
      const std::int32_t a = ParseText(call.arg, depth + 1, argSlot);
      if (a < 0) return -1;
      // A slot-free argument folds the call into a constant.
      if (IsConstant(a)) {
        const EvalResult &x = ResultOf(a);
        return Constant(x.Success ? CallFunction(call.name, x.Value) : Fail(x.Failure));
      }
      Node n;
      n.kind = Node::Call;
      // call.name views the parsed text, which need not outlive Parse; the find always succeeds
      // because found implies a listed name.
      n.name = *std::find(FunctionNames.begin(), FunctionNames.end(),
                          call.name); // static storage
      n.left = a;
      return Add(n);
    }
    // Other atoms with a slot, such as "@5" or "1@", would read differently once the number is
    // written in, so they are refused.
    if (SlotsIn(s) > 0) return -1;
    const EvalResult r = Atom(s, depth);
    // Syntax failures refuse the parse; value failures are kept as constants and returned by every
    // Evaluate.
    if (!r.Success && r.Failure == EvalFailure::Syntax) return -1;
    return Constant(r);
  }
};

bool ParsedExpression::Parse(std::string_view normalized) {
  nodes_.clear();
  // Counted over the whole text: Evaluate demands this many values.
  slots_ = SlotsIn(normalized);
  root_ = -1;
  // Each slot may become up to SlotTextMax characters, so 200 characters with 3 slots count as 296
  // against the text limit.
  if (normalized.size() + slots_ * SlotTextMax > EvalMaxTextLength) return false;
  for (std::size_t i = 0; i < normalized.size(); ++i)
    if (normalized[i] == Slot && !SlotStandsAlone(normalized, i)) return false;
  Parser parser{nodes_};
  root_ = parser.Parse(normalized, 0, 0);
  // A failed parse leaves no partial tree behind.
  if (root_ < 0) nodes_.clear();
  return root_ >= 0;
}

EvalResult ParsedExpression::Evaluate(std::span<const long double> values) const {
  // Fewer values than slots is a syntax failure; extra values are ignored.
  if (root_ < 0 || values.size() < slots_) return Fail(EvalFailure::Syntax);
  return EvaluateNode(root_, values);
}

EvalResult ParsedExpression::EvaluateNode(std::int32_t i, std::span<const long double> values) const {
  const Node &n = nodes_[static_cast<std::size_t>(i)];
  switch (n.kind) {
  case Node::Constant:
    return n.result;
  case Node::Number:
    // A non-finite value becomes a Value failure through Ok.
    return Ok(values[static_cast<std::size_t>(n.slot)]);
  case Node::Call: {
    const EvalResult x = EvaluateNode(n.left, values);
    if (!x.Success) return Fail(x.Failure);
    return CallFunction(n.name, x.Value);
  }
  default: {
    const EvalResult a = EvaluateNode(n.left, values);
    const EvalResult b = EvaluateNode(n.right, values);
    // Both sides are evaluated before either failure collapses into a Value failure, matching
    // Split once parsing has passed.
    if (!a.Success || !b.Success) return Fail(EvalFailure::Value);
    return Apply(n.op, a.Value, b.Value);
  }
  }
}

// Uppercases ASCII letters, then applies each rewrite in turn as a left-to-right, non-overlapping
// replacement.
std::string NormalizeOperators(std::string_view text) {
  std::string s(text);
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // The order matters: XOR before OR, so it does not become "X|"; the two-character forms before
  // "=", so "==" becomes one P. "!=" is rewritten before any '!' is read, so "3!=6" is a not-equal
  // test, not 3 factorial.
  static constexpr std::array<std::pair<std::string_view, char>, 9> Rewrites = {{{"AND", '&'},
                                                                                 {"XOR", ';'},
                                                                                 {"OR", '|'},
                                                                                 {">=", 'R'},
                                                                                 {"<=", 'L'},
                                                                                 {"<>", 'N'},
                                                                                 {"!=", 'N'},
                                                                                 {"==", 'P'},
                                                                                 {"=", 'P'}}};
  for (const auto &[from, to] : Rewrites) {
    // A pass whose text is absent skips the rebuild of the string.
    if (s.find(from) == std::string::npos) continue;
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
      if (s.compare(i, from.size(), from) == 0) {
        out += to;
        i += from.size();
      } else {
        out += s[i++];
      }
    }
    s = std::move(out);
  }
  return std::string(Trim(s));
}

EvalResult EvaluateExpression(std::string_view text) {
  // Takes the text as given, with no uppercasing or rewriting, so a word operator such as AND is
  // not recognized here.
  return Eval(text, 0);
}

EvalResult EvaluateText(std::string_view text) {
  // Normalizes the text first, then evaluates from depth 0.
  return EvalText(text, 0);
}

} // namespace zr
