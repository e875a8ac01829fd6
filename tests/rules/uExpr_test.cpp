// The expression object: compiling names into references, the text a value is written as, and the
// evaluations, derivatives and linear form on the processor's variables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "model/EFFixture.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "rules/uExpr.h"

namespace zr {
namespace {

// The six names cover plain, upper-case-with-digits, and digit or underscore suffixed names, which
// the compile cases below resolve.
class Expr : public test::EFTest {
protected:
  // Variables y, a, b, FIC101PV, a1, b_2 at list indices 0..5.
  void SetUp() override {
    EFTest::SetUp();
    for (const char *name : {"y", "a", "b", "FIC101PV", "a1", "b_2"})
      NamedVar(name);
  }
  TVar &V(const char *name) { return Proc().VarAt(Proc().VarIndexByName(name)); }
  std::int32_t I(const char *name) { return Proc().VarIndexByName(name); }

  // Compiles a fresh expression and returns its message.
  std::string Compile(TExpression &e, const std::string &text) {
    e.Expression = text;
    // "stale" is preset so every check proves Compile wrote the message itself.
    std::string message = "stale";
    e.Compile(message);
    return message;
  }
};

constexpr const char *kOk = "OK!";
constexpr const char *kMalformedPrefix = "Некорректное выражение";

// Compiled text puts $ for each name, upper-cases functions, and writes "and" and "not" as "&" and
// "NOT". The refs list holds every name in source order, including repeats and names not found.
TEST_F(Expr, CompileTable) {
  struct Case {
    const char *source;
    const char *target; // "" for none
    std::vector<const char *> refs;
    const char *compiled;
    const char *message; // a prefix for the malformed ones
    bool nonlinear, compiledOk;
  };
  const Case cases[] = {
      {"y=a+b", "y", {"a", "b"}, "$+$", kOk, false, true},
      {"y = a + 2*b", "y", {"a", "b"}, "$ + 2*$", kOk, false, true},
      {"a+c", "", {"a", "c"}, "$+$", "Не найдены переменные: c, ", false, false},
      {"zz=a+c+d", "", {"a", "c", "d"}, "$+$+$", "Не найдены переменные: zz, c, d, ", false, false},
      {"a/b", "", {"a", "b"}, "$/$", kOk, true, true},
      {"a*b", "", {"a", "b"}, "$*$", kOk, false, true},
      {"a^2 | b < 1", "", {"a", "b"}, "$^2 | $ < 1", kOk, true, true},
      {"a and not(b)", "", {"a", "b"}, "$ & NOT($)", kOk, false, true},
      {"sqrt(abs(a)) + Sin(b)", "", {"a", "b"}, "SQRT(ABS($)) + SIN($)", kOk, false, true},
      {".5*a", "", {"a"}, "5*$", kOk, false, true},
      {"1.2.3 + a", "", {"a"}, "1.23 + $", kOk, false, true},
      {"FIC101.PV + 2,5", "", {"FIC101PV"}, "$ + 2.5", kOk, false, true},
      {"1e3*a1 + b_2", "", {"a1", "b_2"}, "1E3*$ + $", kOk, false, true},
      {"y=a+a", "y", {"a", "a"}, "$+$", kOk, false, true},
      {"Y=A", "y", {"a"}, "$", kOk, false, true},
      {"x=y=a", "y", {"a"}, "$", "Не найдены переменные: x, ", false, false},
      {"5=a", "", {"a"}, "$", kOk, false, true},
      // Dropped characters do not end a name; the evaluator's own names are taken as variables.
      {"a%b", "", {"ab"}, "$", "Не найдены переменные: ab, ", false, false},
      {"pi*a", "", {"pi", "a"}, "$*$", "Не найдены переменные: pi, ", false, false},
      {"a + \xD0\x91", "", {"a"}, "$ +", kMalformedPrefix, false, false},
      {"y=", "y", {}, "", kMalformedPrefix, false, false},
      {"   ", "", {}, "", kMalformedPrefix, false, false},
      {"2a + b", "", {"b"}, "2A + $", kMalformedPrefix, false, false},
      {"(a + b", "", {"a", "b"}, "($ + $", kMalformedPrefix, false, false},
      {"a 1", "", {"a"}, "$ 1", kMalformedPrefix, false, false},
      {"foo(a)", "", {"foo", "a"}, "$($)", "Не найдены переменные: foo, ", false, false},
      // A value fault is not a syntax fault.
      {"1/(a - a)", "", {"a", "a"}, "1/($ - $)", kOk, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    TExpression e(&Proc());
    const std::string message = Compile(e, c.source);
    // For the malformed cases the message is the prefix, ": ", then the same reason Refusal()
    // returns.
    if (std::strcmp(c.message, kMalformedPrefix) == 0) {
      // The reason the formulas' reports give is the one the message carries.
      EXPECT_NE(e.Refusal(), "");
      EXPECT_EQ(message, std::string(kMalformedPrefix) + ": " + e.Refusal());
    } else {
      EXPECT_EQ(message, c.message);
      EXPECT_EQ(e.Refusal(), "");
    }
    EXPECT_EQ(e.IsCompiled, c.compiledOk);
    EXPECT_EQ(e.Compiled, c.compiled);
    EXPECT_EQ(e.Nonlinear, c.nonlinear);
    // With no target, TargetIndex is -1.
    EXPECT_EQ(e.TargetIndex, *c.target ? I(c.target) : -1);
    if (*c.target) {
      EXPECT_EQ(e.TargetOrder, V(c.target).Order);
    }
    ASSERT_EQ(e.Count, static_cast<std::int32_t>(c.refs.size()));
    for (std::int32_t i = 1; i <= e.Count; ++i) {
      const std::int32_t index = I(c.refs[static_cast<std::size_t>(i - 1)]);
      EXPECT_EQ(e.VarIndex[i], index) << i;
      // A name that was not found keeps index -1 and order -1 in its slot. Slots are numbered from
      // 1.
      EXPECT_EQ(e.VarOrder[i], index >= 0 ? Proc().VarAt(index).Order : -1) << i;
    }
  }
}

TEST_F(Expr, NamesNotFoundAreKeptOnceForTheFormulasReports) {
  struct Case {
    const char *source;
    std::vector<std::string> notFound;
    const char *text;
  };
  const Case cases[] = {
      {"zz=a+c+d+C", {"zz", "c", "d"}, "отсутствующие переменные zz, c, d"},
      {"a+c", {"c"}, "отсутствующую переменную c"},
      {"y=a+b", {}, ""},
  };
  // One expression is reused, so the last case also shows that a clean compile empties NotFound.
  TExpression e(&Proc());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    Compile(e, c.source);
    EXPECT_EQ(e.NotFound, c.notFound);
    EXPECT_EQ(e.NotFoundText(), c.text);
  }
}

TEST_F(Expr, DecimalMarkOfTheProcessGoesIntoTheCompiledText) {
  // The comma goes into the compiled text, yet evaluation still reads 2.5: 2.5 x 2 = 5.
  ctx().DecimalMark = ',';
  TExpression e(&Proc());
  EXPECT_EQ(Compile(e, "2.5*a"), kOk);
  EXPECT_EQ(e.Compiled, "2,5*$");
  V("a").CorrValue = 2;
  const TExprValue r = e.Evaluate();
  EXPECT_TRUE(r.Ok);
  EXPECT_DOUBLE_EQ(static_cast<double>(r.Value), 5);
}

TEST_F(Expr, LimitsAreRefusedNotCut) {
  // refs(n) is n references to a, such as "a+a+a" for 3.
  auto refs = [](int n) {
    std::string s = "a";
    for (int i = 1; i < n; ++i)
      s += "+a";
    return s;
  };
  TExpression e(&Proc());
  EXPECT_EQ(Compile(e, refs(100)), kOk);
  EXPECT_EQ(e.Count, 100);
  // The 101st reference refuses the whole compile: IsCompiled is false, Count is 0 and the
  // compiled text is empty, rather than keeping the first 100.
  const std::string tooMany = Compile(e, refs(101));
  EXPECT_EQ(tooMany.rfind(kMalformedPrefix, 0), 0u) << tooMany;
  EXPECT_FALSE(e.IsCompiled);
  EXPECT_EQ(e.Count, 0);
  EXPECT_EQ(e.Compiled, "");

  // 255 compiled characters fit, 256 do not.
  std::string fits = "1";
  // Starting from "1" and adding "+1" reaches exactly 255 characters. The space branch only pads
  // when the length's parity differs. With no names the compiled text equals the source.
  while (fits.size() < 255)
    fits += fits.size() + 2 <= 255 ? "+1" : " ";
  ASSERT_EQ(fits.size(), 255u);
  EXPECT_EQ(Compile(e, fits), kOk);
  EXPECT_EQ(e.Compiled.size(), 255u);
  // Two more characters push the compiled text past the limit, and the whole compile is refused.
  const std::string longer = Compile(e, fits + "+1");
  EXPECT_EQ(longer.rfind(kMalformedPrefix, 0), 0u) << longer;
  EXPECT_FALSE(e.IsCompiled);
}

TEST_F(Expr, RecompileStartsAfreshAndAnEmptiedTextKeepsTheLastForm) {
  TExpression e(&Proc());
  EXPECT_EQ(Compile(e, "y=a+b"), kOk);
  EXPECT_EQ(Compile(e, "a+b"), kOk);
  EXPECT_EQ(e.TargetIndex, -1); // dropping "y=" drops the target
  EXPECT_EQ(e.Count, 2);
  EXPECT_EQ(Compile(e, "b"), kOk);
  EXPECT_EQ(e.Count, 1);
  // Recompiling clears the slots beyond the new Count, so slot 2 goes back to -1.
  EXPECT_EQ(e.VarIndex[2], -1);

  // Nonlinear is set by hand. An empty text returns "Нет выражения" and keeps the previous compile
  // of "b" whole.
  e.Nonlinear = true;
  EXPECT_EQ(Compile(e, ""), "Нет выражения");
  EXPECT_TRUE(e.IsCompiled);
  EXPECT_EQ(e.Compiled, "$");
  EXPECT_EQ(e.VarIndex[1], I("b"));
  V("b").CorrValue = 4;
  // The kept form still evaluates b's current value.
  EXPECT_DOUBLE_EQ(static_cast<double>(e.Evaluate().Value), 4);

  // Recompile sees renamed variables; its message goes nowhere.
  e.Expression = "q*2";
  // No variable is named q yet, so this compile fails. The rename below makes the next one succeed
  // with slot 1 on the renamed variable.
  e.Recompile();
  EXPECT_FALSE(e.IsCompiled);
  V("a").SetName("q");
  e.Recompile();
  EXPECT_TRUE(e.IsCompiled);
  EXPECT_EQ(e.VarIndex[1], I("q"));
}

TEST_F(Expr, AssignCopiesAllButNonlinearAndOwner) {
  TProc &other = *App().AddProcessor();
  TExpression source(&Proc());
  Compile(source, "y=a/b");
  TExpression copy(&other);
  const std::uint32_t before = copy.CompileCount();
  copy.Assign(source);
  EXPECT_EQ(copy.Expression, "y=a/b");
  EXPECT_EQ(copy.Compiled, "$/$");
  EXPECT_EQ(copy.VarIndex, source.VarIndex);
  EXPECT_EQ(copy.VarOrder, source.VarOrder);
  EXPECT_EQ(copy.Count, 2);
  EXPECT_EQ(copy.TargetIndex, I("y"));
  EXPECT_EQ(copy.TargetOrder, V("y").Order);
  EXPECT_TRUE(copy.IsCompiled);
  // "a/b" compiles as nonlinear in the source, but the copy's flag stays false.
  EXPECT_FALSE(copy.Nonlinear);
  EXPECT_EQ(copy.Owner(), &other);
  // The compile count changes on Assign even though no compile ran on the copy.
  EXPECT_NE(copy.CompileCount(), before);
}

TEST(ExprText, ValuesAreWrittenWithFifteenDigitsAndAPoint) {
  struct Case {
    double v;
    const char *text;
  };
  // Magnitudes below 1e-6 write "0", negatives go in parentheses, and at most 15 significant
  // digits are kept. From 1e15 up the exponent form is used, and 999999999999999.9 rounds up into
  // it.
  const Case cases[] = {
      {0.0, "0"},
      {0.0000005, "0"},
      {-0.0000009, "0"},
      {5e-324, "0"},
      {0.000001, "0.000001"},
      {-2, "(-2)"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {100, "100"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {-1234.5678, "(-1234.5678)"},
      {0.000123456789012345678, "0.000123456789012346"},
      {123456789012345.6, "123456789012346"},
      {1e14, "100000000000000"},
      {999999999999999.9, "1E15"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {-1e300, "(-1E300)"},
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
  };
  // Both decimal marks give the same text, so the written value always uses a point.
  for (const char mark : {'.', ','}) {
    ctx().DecimalMark = mark;
    for (const Case &c : cases) {
      std::string out = "x";
      EXPECT_TRUE(ValueToExprText(c.v, out)) << c.text;
      EXPECT_EQ(out, std::string("x") + c.text);
    }
  }
  // The mark is restored so later checks read values with a point.
  ctx().DecimalMark = '.';
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
    std::string out = "x";
    // A non-finite value returns false and appends nothing to out.
    EXPECT_FALSE(ValueToExprText(bad, out));
    EXPECT_EQ(out, "x");
  }
}

TEST_F(Expr, EvaluationsReadTheirValuesAndOnlySuccessWritesTheTarget) {
  TExpression e(&Proc());
  ASSERT_EQ(Compile(e, "y = a + 2*b"), kOk);
  V("a").CorrValue = 1;
  V("b").CorrValue = -3;
  V("a").InitValue = 10;
  V("b").InitValue = 20;
  V("a").SSValue = 0.0000004; // written as "0"
  V("b").SSValue = 0.25;
  V("y").CalcValue = 99;

  // EvaluateInitial reads InitValue: 10 + 2 x 20 = 50. EvaluateSteadyState reads SSValue, where
  // 4e-7 is written as "0": 0 + 2 x 0.25 = 0.5.
  EXPECT_DOUBLE_EQ(static_cast<double>(e.EvaluateInitial().Value), 50);
  EXPECT_DOUBLE_EQ(static_cast<double>(e.EvaluateSteadyState().Value), 0.5);
  EXPECT_EQ(V("y").CalcValue, 99); // only the current values' evaluation writes the target
  const TExprValue r = e.Evaluate();
  EXPECT_TRUE(r.Ok);
  // Evaluate reads CorrValue, 1 + 2 x (-3) = -5, and is the one that writes y.CalcValue.
  EXPECT_DOUBLE_EQ(static_cast<double>(r.Value), -5);
  EXPECT_DOUBLE_EQ(V("y").CalcValue, -5);

  // A failure leaves the target alone.
  ASSERT_EQ(Compile(e, "y = a / b"), kOk);
  // Division by zero fails the evaluation.
  V("b").CorrValue = 0;
  V("y").CalcValue = 99;
  EXPECT_FALSE(e.Evaluate().Ok);
  EXPECT_EQ(V("y").CalcValue, 99);
  // So does a value that is not finite, before the evaluator is asked.
  V("b").CorrValue = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(e.Evaluate().Ok);
  EXPECT_EQ(V("y").CalcValue, 99);
  // So does a result that the evaluator's long double holds but no double does: it fails in every
  // evaluation and leaves every value alone, while one just inside the doubles is written.
  ASSERT_EQ(Compile(e, "y = a * 1e308 * 10 + b"), kOk);
  V("a").CorrValue = V("a").InitValue = V("a").SSValue = 1;
  V("b").CorrValue = V("b").InitValue = V("b").SSValue = 0;
  for (const TExprValue &u :
       {e.Evaluate(), e.EvaluateInitial(), e.EvaluateSteadyState(), e.Derivative(I("a"))})
    EXPECT_FALSE(u.Ok);
  EXPECT_EQ(V("y").CalcValue, 99);
  EXPECT_EQ(V("a").CorrValue, 1) << "the difference's shift is taken back";
  ASSERT_EQ(Compile(e, "y = a * 1e308 * 1.7"), kOk);
  EXPECT_TRUE(e.Evaluate().Ok);
  // 1.7e308 still fits in a double, so this one is written.
  EXPECT_EQ(V("y").CalcValue, 1.7e308);
  V("y").CalcValue = 99;
  ASSERT_EQ(Compile(e, "y = a / b"), kOk);
  // A value in exponent form is never written with a minus inside: 1e-5 divides fine.
  V("b").CorrValue = 0.00001;
  V("a").CorrValue = 1;
  EXPECT_TRUE(e.Evaluate().Ok);
  EXPECT_DOUBLE_EQ(V("y").CalcValue, 100000);

  // An uncompiled expression gives 0 everywhere and writes nothing.
  Compile(e, "y = a + c");
  V("y").CalcValue = 99;
  for (const TExprValue &u :
       {e.Evaluate(), e.EvaluateInitial(), e.EvaluateSteadyState(), e.FreeTerm(), e.Derivative(-1)}) {
    EXPECT_TRUE(u.Ok);
    EXPECT_EQ(u.Value, 0);
  }
  // Linearize still lists one term per name, here a and c.
  EXPECT_TRUE(e.Linearize().Terms.size() == 2);
  EXPECT_EQ(V("y").CalcValue, 99);
}

TEST_F(Expr, AVariableNoLongerInTheListRaises) {
  TExpression e(&Proc());
  ASSERT_EQ(Compile(e, "b_2 * 2"), kOk);
  // Deleting a moves b_2 from index 5 to 4, so the stored slot no longer matches and evaluation
  // raises Error until Recompile rebinds it.
  Proc().DeleteVar(I("a"));
  EXPECT_THROW((void)e.Evaluate(), Error);
  e.Recompile();
  EXPECT_NO_THROW((void)e.Evaluate());
}

TEST_F(Expr, DerivativeFreeTermAndLinearForm) {
  TExpression e(&Proc());
  ASSERT_EQ(Compile(e, "y = 2*a + 3"), kOk);
  V("a").CorrValue = 0.1;
  const double before = V("a").CorrValue;
  // The derivative shifts a by kStep, evaluates, and compares with the unshifted result. memcmp
  // shows a is restored bit for bit.
  const TExprValue d = e.Derivative(I("a"));
  EXPECT_TRUE(d.Ok);
  EXPECT_NEAR(static_cast<double>(d.Value), 2, 1e-9);
  EXPECT_EQ(std::memcmp(&before, &V("a").CorrValue, sizeof before), 0);
  // The target keeps the shifted evaluation.
  EXPECT_DOUBLE_EQ(V("y").CalcValue, 2 * (0.1 + TExpression::kStep) + 3);
  EXPECT_NEAR(static_cast<double>(e.Derivative(-1).Value), 2, 1e-9);
  EXPECT_EQ(e.Derivative(I("b")).Value, 0); // not referenced
  // Index 50 is past the six variables and raises Error. b is a valid variable that is merely
  // unreferenced and gives 0.
  EXPECT_THROW((void)e.Derivative(50), Error);
  const TExprValue free = e.FreeTerm();
  EXPECT_TRUE(free.Ok);
  // The free term of 2*a + 3 is 3.
  EXPECT_EQ(free.Value, 3);

  // A variable named twice gives two terms, each with the full derivative.
  ASSERT_EQ(Compile(e, "a*a + b + a - 1"), kOk);
  V("a").CorrValue = 3;
  const TLinearForm form = e.Linearize();
  EXPECT_TRUE(form.FreeTerm.Ok);
  EXPECT_EQ(form.FreeTerm.Value, -1);
  ASSERT_EQ(form.Terms.size(), 4u);
  const std::int32_t order[] = {I("a"), I("a"), I("b"), I("a")};
  const double slope[] = {7, 7, 1, 7};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(form.Terms[i].Index, order[i]);
    EXPECT_TRUE(form.Terms[i].Derivative.Ok);
    EXPECT_NEAR(static_cast<double>(form.Terms[i].Derivative.Value), slope[i], 1e-3);
  }

  // A failing evaluation fails the derivative; the value is restored all the same.
  ASSERT_EQ(Compile(e, "1/(a - 3.0001)"), kOk);
  // At a=3 the plain evaluation succeeds, but next to the pole at 3.0001 the derivative fails, and
  // a is back at 3 afterwards.
  EXPECT_TRUE(e.Evaluate().Ok);
  EXPECT_FALSE(e.Derivative(I("a")).Ok);
  EXPECT_EQ(V("a").CorrValue, 3);
  ASSERT_EQ(Compile(e, "1/a"), kOk);
  V("a").CorrValue = 1e300; // the step vanishes in the sum
  EXPECT_FALSE(e.Derivative(I("a")).Ok);
  // FreeTerm of 1/a fails as well.
  EXPECT_FALSE(e.FreeTerm().Ok);
}

} // namespace
} // namespace zr
