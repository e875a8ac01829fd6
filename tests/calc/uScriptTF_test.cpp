/*
 * Checks the expression calculator through its public entry points. EvaluateText turns raw text
 * into an EvalResult holding a success flag, a failure kind and a value. NormalizeOperators
 * rewrites word and two-character operators into one-character codes, and EvaluateExpression reads
 * only that normalised form. ParsedExpression parses a template with "@" slots once and then
 * evaluates it against a list of numbers. Most cases run through ExpectCases tables; the rest
 * probe the EvalMaxDepth and EvalMaxTextLength guards, stack use on a 1 MiB thread, and the
 * three-digit reference number format.
 */
#include "calc/uScriptTF.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <pthread.h>

#include <gtest/gtest.h>

namespace zr {
namespace {

// Short aliases keep each table entry to one compact text, kind and value triple.
constexpr auto Syntax = EvalFailure::Syntax;
constexpr auto Value = EvalFailure::Value;
constexpr auto None = EvalFailure::None;

// The value is compared even when failure is not None, so a failing case also pins what the
// evaluator leaves in Value, e.g. 1e13 for 7/0.
struct Case {
  const char *text;
  EvalFailure failure; // None: succeeds
  long double value;   // the value, also on failure
};

// Success must equal (failure == None), and the failure kind must match exactly, so a Value fault
// cannot pass for a Syntax fault.
void ExpectCases(std::initializer_list<Case> cases) {
  for (const Case &c : cases) {
    // One call checks many texts, so the trace names the text in any failure message.
    SCOPED_TRACE(c.text);
    const EvalResult r = EvaluateText(c.text);
    EXPECT_EQ(r.Success, c.failure == None);
    EXPECT_EQ(r.Failure, c.failure);
    // The tolerance is relative: an expected 0 must be met exactly, while an expected 1e13 allows
    // a gap of 1e-4.
    const long double tolerance = std::fabs(c.value) * 1e-17L;
    EXPECT_LE(std::fabs(r.Value - c.value), tolerance) << static_cast<double>(r.Value);
  }
}

// Cases pin the grammar. ^ is right-associative (2^3^2 = 2^9 = 64). < binds tighter than + (1+2<3
// = 1+1 = 2). A sign may lead the text or follow "(" but not another binary operator (2*-3, 2^-1).
// There is no exponent sign (1E-5), and no implicit multiplication between groups ((1)(2)). Empty
// text succeeds with 0.
TEST(EvaluatorTest, OperatorsPrecedenceAndEmptyOperands) {
  ExpectCases({
      {"", None, 0},          {"()", Syntax, 0},   {"((1+2))*3", None, 9}, {"(1+2)*(3+4)", None, 21},
      {"-(2+3)", None, -5},   {"+5", None, 5},     {"++5", None, 5},       {"8-4-2", None, 2},
      {"2^3^2", None, 64},    {"1+2<3", None, 2},  {"2*3+4*5", None, 26},  {"2+3*4^2", None, 50},
      {"3!+1", None, 7},      {"-3", None, -3},    {"1-", Syntax, 0},      {"*2", Syntax, 0},
      {"2*", Syntax, 0},      {"2*-3", Syntax, 0}, {"2*(-3)", None, -6},   {"2^-1", Syntax, 0},
      {"2^(-1)", None, 0.5L}, {"1E-5", Syntax, 0}, {"3!2", Syntax, 0},     {"!", None, 0},
      {"1 2", Syntax, 0},     {"(1", Syntax, 0},   {"1)", Syntax, 0},      {")1(", Syntax, 0},
      {"(1)(2)", Syntax, 0},  {"  7  ", None, 7},
  });
}

// % yields the truncated quotient, not a remainder (7%2 = 3). Quotients past 1e13 in size fail
// with value 1e13, as 7/(1/1E14) = 7e14 shows. A failed part inside a larger sum reports 0. Logic
// operands above 0.5 count as true, so 0.5 XOR 1 = 0. AND binds tighter than OR: 1 OR (0 AND 0) =
// 1.
TEST(EvaluatorTest, DivisionQuotientAndLogic) {
  ExpectCases({
      {"7/2", None, 3.5L},
      {"7%2", None, 3},
      {"-7%2", None, -3},
      {"7/0", Value, 1e13L},
      {"7/(1/1E14)", Value, 1e13L},
      {"1+7/0", Value, 0},
      {"7%0", Value, 0},
      {"7/", Syntax, 1e13L},
      {"1 AND 0", None, 0},
      {"1 and 1", None, 1},
      {"1 XOR 1", None, 0},
      {"0.5 XOR 1", None, 0},
      {"0.6 XOR 0", None, 1},
      {"2 OR 0", None, 1},
      {"0 OR 0.5", None, 0},
      {"1 OR 0 AND 0", None, 1},
  });
}

// The bounds are bracketed by the cases rather than stated. = and <> treat a relative gap of 1e-8
// as equal but 1e-6 as unequal. < and > ignore a gap of 1e-6 but see one of 1e-4.
TEST(EvaluatorTest, ComparisonTolerances) {
  ExpectCases({
      {"1=1.00000001", None, 1},
      {"1==1.00000001", None, 1},
      {"1<1.000001", None, 0},
      {"1>0.999999", None, 0},
      {"1<1.0001", None, 1},
      {"2>1", None, 1},
      {"1<=1.000001", None, 1},
      {"1>=1.000001", None, 0},
      {"1.000001>=1", None, 1},
      {"1<>1.000001", None, 1},
      {"1!=1.000001", None, 1},
      {"1<>1.00000001", None, 0},
      {"1=2", None, 0},
  });
}

// 1754! is the largest factorial accepted and 1755! overflows. Non-integer and negative arguments
// fail as Value. LIMIT clamps to 0..100. Function names are case-insensitive. An unknown name or a
// missing argument is Syntax.
TEST(EvaluatorTest, FunctionsConstantsAndFactorial) {
  const long double pi = std::numbers::pi_v<long double>;
  ExpectCases({
      {"3!", None, 6},           {"0!", None, 0},           {"2.5!", Value, 0},
      {"(-1)!", Value, 0},       {"FACT(4)", None, 24},     {"fact(0)", None, 0},
      {"1755!", Value, 0},       {"1E300!", Value, 0},      {"LIMIT(150)", None, 100},
      {"LIMIT(-3)", None, 0},    {"LIMIT(42)", None, 42},   {"NOT(0)", None, 1},
      {"NOT(1)", None, 0},       {"NOT(0.5)", None, 1},     {"SQRT(-1)", Value, 0},
      {"SQRT(16)", None, 4},     {"SQR(3)", None, 9},       {"SIN(0)", None, 0},
      {"COS(0)", None, 1},       {"ABS(0-4)", None, 4},     {"LN(E)", None, 1},
      {"LN(0)", Value, 0},       {"LOG(-1)", Value, 0},     {"EXP(0)", None, 1},
      {"EXP(100000)", Value, 0}, {"FOO(1)", Syntax, 0},     {"SIN()", Syntax, 0},
      {"SIN(", Syntax, 0},       {"PI", None, pi},          {"E", None, std::numbers::e_v<long double>},
      {"2*PI", None, 2 * pi},    {"SIN ( PI/2 )", None, 1},
  });
  // 1754! lies near the top of the long double range, so it is checked by its ratio to
  // tgamma(1755), which equals 1754!.
  const EvalResult big = EvaluateText("1754!");
  ASSERT_TRUE(big.Success);
  EXPECT_NEAR(static_cast<double>(big.Value / std::tgamma(1755.0L)), 1.0, 1e-12);
  // LOG is base 10. The long double result need not be exactly 3, hence the double-sized
  // tolerance.
  const EvalResult log = EvaluateText("LOG(1000)");
  ASSERT_TRUE(log.Success);
  EXPECT_NEAR(static_cast<double>(log.Value), 3.0, 1e-15);
}

TEST(EvaluatorTest, NamesBesideOperatorCodeLetters) {
  // L, N, P and R are operator codes and letters of names at once.
  const long double pi = std::numbers::pi_v<long double>;
  // After normalisation, = becomes P, <= becomes L and <> becomes N. So "1=PI" is read as 1, P,
  // PI, and these letters must still be split correctly from the names PI, LN, NOT and LIMIT.
  // "2PI" fails because there is no implicit product.
  ExpectCases({
      {"1=PI", None, 0},      {"PI=PI", None, 1},          {"PI<>E", None, 1},
      {"PI>=E", None, 1},     {"E<=PI", None, 1},          {"1=E", None, 0},
      {"1<=NOT(0)", None, 1}, {"1<>NOT(0)", None, 0},      {"1=NOT(0)", None, 1},
      {"0<=LN(1)", None, 1},  {"1>=LN(E)", None, 1},       {"1=LOG(10)", None, 1},
      {"2>=EXP(1)", None, 0}, {"100=LIMIT(500)", None, 1}, {"2<>SQRT(4)", None, 0},
      {"0=SIN(0)", None, 1},  {"SIN(0)=0", None, 1},       {"PI*PI", None, pi * pi},
      {"2PI", Syntax, 0},     {"PPI", Syntax, 0},
  });
}

TEST(EvaluatorTest, PowerAndLiterals) {
  // 0^0 is 1. A negative base with a fractional exponent fails. 0.5^2147483647 underflows to 0
  // successfully, while 2^2147483647 overflows. Hex takes a trailing H, a leading $ or 0X. Binary
  // takes 0B or a trailing B. Octal takes 0Q, 0O or a trailing O or Q. Fraction digits are read in
  // the literal's base: 1.8H = 1 + 8/16 = 1.5. The long literals fix the longest digit strings
  // accepted per base.
  ExpectCases({
      {"2^10", None, 1024},
      {"2^0", None, 1},
      {"0^0", None, 1},
      {"0^2", None, 0},
      {"0^(-1)", Value, 0},
      {"(-2)^3", None, -8},
      {"(-8)^(1/3)", Value, 0},
      {"4^0.5", None, 2},
      {"10^5000", Value, 0},
      {"2^2147483647", Value, 0},
      {"0.5^2147483647", None, 0},
      {"FFH", None, 255},
      {"$FF", None, 255},
      {"0XFF", None, 255},
      {"ffh", None, 255},
      {"0B101", None, 5},
      {"101B", None, 5},
      {"0Q17", None, 15},
      {"0O17", None, 15},
      {"17O", None, 15},
      {"17Q", None, 15},
      {"1.8H", None, 1.5L},
      {"1.1B", None, 1.5L},
      {"$1F", None, 31},
      {"1E3", None, 1000},
      {"1.5E2", None, 150},
      {".5", None, 0.5L},
      {"5.", None, 5},
      {"1E5000", Value, 0},
      {"1E", Syntax, 0},
      {"18O", Syntax, 0},
      {"102B", Syntax, 0},
      {"0XFFFFFFFFFFFFFFF", None, 1152921504606846975.0L},
      {"0XFFFFFFFFFFFFFFFF", Syntax, 0},
      {"1111111111111111111111111111111111111111111111111111111111111111B", None, 18446744073709551615.0L},
      {"11111111111111111111111111111111111111111111111111111111111111111B", Syntax, 0},
      {"777777777777777777777O", None, 9223372036854775807.0L},
      {"B", Syntax, 0},
      {"$", Syntax, 0},
      {"INF", Syntax, 0},
      {"NAN", Syntax, 0},
      {"0X1.8", None, 1.5L},
      {"0X1P3", None, 0}, // 1 = 3, not a hex float
      {"1,5", Syntax, 0},
      {"X", Syntax, 0},
      {"\xD0\xA4", Syntax, 0},
  });
}

TEST(EvaluatorTest, SyntaxFaultWinsOverValueFault) {
  // Whatever numbers stand in a malformed text, it is reported as malformed.
  ExpectCases({
      {"1/0+*2", Syntax, 0},
      {"SQRT(-1)+FOO(1)", Syntax, 0},
      {"1/0 2", Syntax, 0},
      {"(1/0)!2", Syntax, 0},
      {"1/0+SQRT(-1)", Value, 0},
  });
}

TEST(EvaluatorTest, GuardsFailFastWithoutExhaustingTheStack) {
  // Long operator chains and deep nesting fail cleanly past the limits.
  std::string chain = "1";
  // EvalMaxDepth/2 additions lie within the depth limit, so the sum 1 + EvalMaxDepth/2 is exact.
  for (int i = 0; i < EvalMaxDepth / 2; ++i)
    chain += "+1";
  const EvalResult ok = EvaluateText(chain);
  ASSERT_TRUE(ok.Success);
  EXPECT_EQ(ok.Value, EvalMaxDepth / 2 + 1);

  std::string longChain = "1";
  // The text grows by two characters until one more step would pass EvalMaxTextLength, so it ends
  // at that length or one less. It and a text four characters longer must both fail as Syntax.
  while (longChain.size() + 2 <= EvalMaxTextLength)
    longChain += "-1";
  EXPECT_EQ(EvaluateText(longChain).Failure, Syntax);
  EXPECT_EQ(EvaluateText(longChain + "-1-1").Failure, Syntax);

  const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
  // Bare parentheses 5000 deep are refused, but 1000 are accepted. Each ABS( opens a real call, so
  // 1000 nested calls are refused where 1000 parentheses were not.
  EXPECT_EQ(EvaluateText(deep).Failure, Syntax);
  const std::string nested = std::string(1000, '(') + "1" + std::string(1000, ')');
  // Enclosing parentheses are peeled without recursion.
  EXPECT_TRUE(EvaluateText(nested).Success);
  std::string calls;
  for (int i = 0; i < 1000; ++i)
    calls += "ABS(";
  calls += "1" + std::string(1000, ')');
  EXPECT_EQ(EvaluateText(calls).Failure, Syntax);
}

// Runs f on a thread whose stack is only `bytes` large.
template <class F> void OnSmallStack(std::size_t bytes, F f) {
  pthread_attr_t attr;
  // The ASSERT_ macros return from this void function, so a failed attribute setup skips creating
  // the thread.
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer pthread_create needs. f
  // travels by address and outlives the thread because the join below waits for it.
  auto run = [](void *arg) -> void * {
    (*static_cast<F *>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &f), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(EvaluatorTest, TheDeepestAcceptedTextsFitASmallStack) {
  // Each text is the deepest of its kind below EvalMaxDepth: EvalMaxDepth-1 products of 1, nested
  // ABS calls around -2, and parenthesised differences. Each ")-1" stops the parentheses from
  // being peeled. With a depth of 4, (((1)-1)-1)-1 = -2 = 2-4.
  std::string chain = "1";
  for (int i = 1; i < EvalMaxDepth; ++i)
    chain += "*1";
  std::string calls;
  for (int i = 1; i < EvalMaxDepth; ++i)
    calls += "ABS(";
  calls += "-2" + std::string(EvalMaxDepth - 1, ')');
  std::string parens = "1";
  for (int i = 1; i < EvalMaxDepth; ++i)
    parens = "(" + parens + ")-1";
  EvalResult a, b, c;
  // A 1 MiB stack. Results are written through the reference captures and read only after the
  // join.
  OnSmallStack(1 << 20, [&] {
    a = EvaluateText(chain);
    b = EvaluateText(calls);
    c = EvaluateText(parens);
  });
  EXPECT_TRUE(a.Success);
  EXPECT_EQ(a.Value, 1);
  EXPECT_TRUE(b.Success);
  EXPECT_EQ(b.Value, 2);
  EXPECT_TRUE(c.Success);
  EXPECT_EQ(c.Value, 2 - EvalMaxDepth);
}

TEST(EvaluatorTest, NormalizeRewritesAndTrims) {
  // Word operators become &, | and ;, while >=, <= and <> or != become R, L and N, and == or =
  // becomes P. Letters are uppercased and edge spaces and control characters dropped. Non-ASCII
  // bytes pass through unchanged.
  EXPECT_EQ(NormalizeOperators(" a and b or c xor d "), "A & B | C ; D");
  EXPECT_EQ(NormalizeOperators("a>=b<=c<>d!=e==f=g"), "ARBLCNDNEPFPG");
  EXPECT_EQ(NormalizeOperators("\t\x01x\n"), "X");
  EXPECT_EQ(NormalizeOperators("sin(x)=пи"), "SIN(X)Pпи");
  // Plain substitution: a name holding OR is rewritten too.
  EXPECT_EQ(NormalizeOperators("floor"), "FLO|");
}

TEST(EvaluatorTest, EvaluateExpressionTakesTheNormalisedText) {
  // "2R1" is the normalised form of 2>=1. The raw form is refused here because only EvaluateText
  // normalises.
  EXPECT_EQ(EvaluateExpression("2R1").Value, 1);
  EXPECT_FALSE(EvaluateExpression("2>=1").Success);
  EXPECT_TRUE(EvaluateExpression("").Success);
}

// FormatRefNumber pads to three digits. ParseRefNumber reads the three characters back, checked
// for every value 0..999.
TEST(EvaluatorTest, RefNumbersRoundTrip) {
  EXPECT_EQ(FormatRefNumber(5), "005");
  EXPECT_EQ(FormatRefNumber(42), "042");
  EXPECT_EQ(FormatRefNumber(123), "123");
  EXPECT_EQ(FormatRefNumber(0), "000");
  for (int n = 0; n <= 999; ++n) {
    const std::string t = FormatRefNumber(n);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(ParseRefNumber(t[0], t[1], t[2]), n);
  }
}

// Replaces each "@" of a normalised text by the next of the given number texts.
std::string Substitute(std::string_view text, const std::vector<std::string> &leaves) {
  std::string out;
  std::size_t k = 0;
  for (char c : text)
    out += c == '@' ? leaves.at(k++) : std::string(1, c);
  return out;
}

TEST(ParsedExpressionTest, AgreesWithTheTextWithItsNumbersInPlace) {
  // Negative numbers are parenthesised because a bare "-2" after an operator is a Syntax fault.
  // Templates with fewer slots than a set's three numbers must ignore the extras, since the text
  // route succeeds for them.
  const std::vector<std::vector<std::string>> valueSets = {
      {"1.5", "(-2)", "0.25"}, {"0", "(-1E20)", "3"}, {"(-0.5)", "1754", "(-3.25)"}, {"2", "0", "0"}};
  const char *const templates[] = {"@+@*@",    "-@",       "SIN(@)P@",       "@^2",      "2^@",
                                   "(@)!",     "@NPI",     "LIMIT(@)*@&@",   "((@))/@",  "@%@",
                                   "FACT(@)",  "NOT(@)|@", "@R2.5*@",        "LN(@)+@",  "@",
                                   "+@",       "1/0+@",    "SQRT(@)+SQR(@)", "@;@;@",    "2^3^@",
                                   "EXP(@)L@", "ABS( @ )", "@-@-@",          "(1+2)*@!", "PI*@/E"};
  for (const char *t : templates) {
    SCOPED_TRACE(t);
    ParsedExpression parsed;
    ASSERT_TRUE(parsed.Parse(t));
    for (const auto &leaves : valueSets) {
      std::vector<long double> values;
      for (const std::string &leaf : leaves)
        values.push_back(EvaluateText(leaf).Value);
      const EvalResult byText = EvaluateExpression(Substitute(t, leaves));
      const EvalResult byTree = parsed.Evaluate(values);
      EXPECT_EQ(byTree.Success, byText.Success) << Substitute(t, leaves);
      EXPECT_EQ(byTree.Failure, byText.Failure);
      if (byText.Success) {
        EXPECT_EQ(byTree.Value, byText.Value);
      }
    }
  }
}

TEST(ParsedExpressionTest, RefusesTextsWhoseNumbersWouldNotStandAlone) {
  // Each would read differently, or not at all, once a number stands in place of "@".
  const char *const refused[] = {"2@",  "@2",  "@.5",  "$@",   "@H", "@@",     "LN@", "SIN @",
                                 "X @", "@ 2", "@(2)", "1+*@", "(@", "FOO(@)", "@E",  "@PI"};
  for (const char *t : refused) {
    SCOPED_TRACE(t);
    ParsedExpression parsed;
    EXPECT_FALSE(parsed.Parse(t));
    EXPECT_FALSE(parsed.IsParsed());
    EXPECT_EQ(parsed.Evaluate({}).Failure, EvalFailure::Syntax);
  }
  ParsedExpression parsed;
  ASSERT_TRUE(parsed.Parse("@+@"));
  EXPECT_EQ(parsed.SlotCount(), 2u);
  const long double one[] = {1};
  // Fewer values than SlotCount is a Syntax fault, not a read past the end.
  EXPECT_EQ(parsed.Evaluate(one).Failure, EvalFailure::Syntax);
  const long double two[] = {1, 2};
  EXPECT_EQ(parsed.Evaluate(two).Value, 3);
  // A template too long for its numbers to fit the text limit is left to the text route.
  std::string many = "@";
  // The template reaches EvalMaxTextLength/16 characters. Parse is also refused on an object
  // already holding "@+@".
  while (many.size() < EvalMaxTextLength / 16)
    many += "+@";
  EXPECT_FALSE(parsed.Parse(many));
}

} // namespace
} // namespace zr
