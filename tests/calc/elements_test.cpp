// Model elements per kind and the PID loop.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "calc/TuneFixture.h"
#include "model/znError.h"
#include "rules/uExpr.h"

namespace zr::test {
namespace {

class ElementTest : public TuneTest {
protected:
  void SetUp() override {
    TuneTest::SetUp();
    u = &Var("u", vrMV);
    y = &Var("y", vrCV);
  }
  // A loop driving u from y, retuned once from its gains.
  TControlLoop Loop(std::uint8_t kind, double ki, double kp) {
    TControlLoop l;
    l.Init(&Proc());
    l.CVIndex = IndexOf(*y);
    l.MVIndex = IndexOf(*u);
    l.kind = kind;
    l.Ki = ki;
    l.Kp = kp;
    l.Retune();
    return l;
  }
  TVar *u = nullptr;
  TVar *y = nullptr;
};

TEST_F(ElementTest, CoefficientTextsReadConstantTermLast) {
  struct Row {
    const char *text;
    double d0, d1, d2;
  } rows[] = {{"2 3 1", 1, 3, 2}, {"5", 5, 0, 0}, {"", 1, 0, 0}, {"10 1", 1, 10, 0}, {"1 2 3 4", 3, 2, 1}};
  for (const Row &r : rows) {
    auto e = Element(*u, *y, etfTransfer, "1", r.text);
    PrepareFresh(*e);
    EXPECT_EQ(e->den0, r.d0) << r.text;
    EXPECT_EQ(e->den1, r.d1) << r.text;
    EXPECT_EQ(e->den2, r.d2) << r.text;
  }
}

TEST_F(ElementTest, InitialOutputsUnderBothSwitchValues) {
  struct Row {
    bool full;
    const char *initial;
    double y, yPrev, delayed;
  } rows[] = {
      {true, "4", 4, 4, 4},
      {true, "3 4", 4, 3, 4},
      {false, "4", 4, 0, 0},
  };
  for (const Row &r : rows) {
    auto e = Element(*u, *y, etfTransfer, "1", "1 1", 2.5);
    e->initial = r.initial;
    if (r.full)
      PrepareFresh(*e);
    else
      e->Prepare();
    EXPECT_EQ(e->y, r.y) << r.initial << r.full;
    EXPECT_EQ(e->yPrev, r.yPrev) << r.initial << r.full;
    EXPECT_EQ(e->Delay.Peek(0), r.delayed) << r.initial << r.full;
    if (r.full) {
      EXPECT_EQ(e->Block.y1, 4) << r.initial;
    }
  }
}

TEST_F(ElementTest, StaticPassThroughAndTransferFollowTheInputDeviation) {
  u->InitValue = 2;
  struct Row {
    std::int32_t kind;
    double gain;
  } rows[] = {{etfStatic, 3}, {etfPass, 1}, {etfTransfer, 3}};
  for (const Row &r : rows) {
    auto e = Element(*u, *y, r.kind);
    e->k = 3;
    PrepareFresh(*e);
    EXPECT_EQ(e->GetGain(), r.gain) << r.kind;
    y->CalcValue = 0;
    e->y = e->yPrev = 0;
    for (double value : {2.0, 5.0, 5.0, 1.0}) {
      u->CorrValue = value;
      e->AddIncrement(0);
      EXPECT_DOUBLE_EQ(y->CalcValue, r.gain * (value - 2)) << r.kind << " at " << value;
    }
    u->SSValue = 7;
    EXPECT_DOUBLE_EQ(e->SteadyStateIncrement(), r.gain * 5) << r.kind;
  }
}

TEST_F(ElementTest, InactiveVariablesContributeNothing) {
  auto e = Element(*u, *y, etfStatic);
  e->k = 2;
  PrepareFresh(*e);
  u->CorrValue = u->SSValue = 5;
  struct Row {
    TVar *var;
    bool act;
    double inc, ss;
  } rows[] = {
      {nullptr, false, 10, 10}, {u, true, 0, 0}, {u, false, 0, 10}, {y, true, 0, 10}, {y, false, 0, 10}};
  for (const Row &r : rows) {
    u->ActMode = u->ReqMode = y->ActMode = y->ReqMode = cmActive;
    if (r.var != nullptr) (r.act ? r.var->ActMode : r.var->ReqMode) = cmInactive;
    y->CalcValue = 0;
    e->yPrev = 0;
    e->AddIncrement(0);
    EXPECT_EQ(y->CalcValue, r.inc) << (r.var == u ? "u" : "y") << r.act;
    EXPECT_EQ(e->SteadyStateIncrement(), r.ss) << (r.var == u ? "u" : "y") << r.act;
  }
}

// The CV of a first-order lag 10 s + 1 sampled at 0.5 follows the backward-difference recursion.
TEST_F(ElementTest, FirstOrderLagFeedingACV) {
  ASSERT_TRUE(SetSamplePeriod(0.5));
  auto e = Element(*u, *y, etfTransfer, "1", "10 1");
  e->k = 2;
  PrepareFresh(*e);
  u->CorrValue = 1;
  const double r = 10 / 10.5;
  for (int k = 1; k <= 100; ++k) {
    e->AddIncrement(0);
    EXPECT_NEAR(y->CalcValue, 2 * (1 - std::pow(r, k)), 1e-12) << k;
    EXPECT_NEAR(y->CalcValue, 2 * (1 - std::exp(-k * 0.05)), 2 * 0.05) << k;
  }
}

TEST_F(ElementTest, PureDelayShiftsTheRecordedInput) {
  struct Row {
    double delay;
    int samples;
  } rows[] = {{1, 1}, {2.5, 2}, {3, 3}, {6, 5}};
  for (const Row &r : rows) {
    auto e = Element(*u, *y, etfTransfer, "1", "1", r.delay);
    PrepareFresh(*e);
    y->CalcValue = 0;
    for (int k = 1; k <= 12; ++k) {
      u->CorrValue = k * k;
      e->AddIncrement(0);
      const int shifted = k - r.samples;
      EXPECT_EQ(y->CalcValue, shifted > 0 ? shifted * shifted : 0) << r.delay << " at " << k;
    }
  }
}

TEST_F(ElementTest, IntegratingElementRampsByItsWholeOutput) {
  ASSERT_TRUE(SetSamplePeriod(0.5));
  auto e = Element(*u, *y, etfTransfer, "1", "1 0");
  e->k = 0.2;
  PrepareFresh(*e);
  EXPECT_TRUE(e->integrating);
  EXPECT_EQ(e->IntegratingKind(), 1);
  // Prepared again without the switch it stays integrating with its history.
  e->Prepare();
  EXPECT_TRUE(e->integrating);
  u->InitValue = 1;
  u->CorrValue = 3; // the integrating block is fed the value, not the deviation
  for (int k = 1; k <= 5; ++k) {
    e->AddIncrement(0);
    EXPECT_NEAR(y->CalcValue, 0.2 * 3 * k, 1e-12) << k;
  }
}

TEST_F(ElementTest, IntegratingSteadyStateIsAMarkerUnlessAtRest) {
  auto e = Element(*u, *y, etfTransfer, "1", "1 0");
  e->k = 2;
  PrepareFresh(*e);
  u->InitValue = 5;
  struct Row {
    double ss, expected;
  } rows[] = {{6, 2.1e9}, {4, -2.1e9}, {5, 0}};
  for (const Row &r : rows) {
    u->SSValue = r.ss;
    EXPECT_EQ(e->SteadyStateIncrement(), r.expected) << r.ss;
    EXPECT_EQ(e->SteadyStateOutput(r.ss - 5), r.expected) << r.ss;
  }
}

TEST_F(ElementTest, LookAheadIsTheNextOutputAndRecalibrationAddsTheIncrement) {
  auto e = Element(*u, *y, etfTransfer, "1", "1 1", 1);
  PrepareFresh(*e);
  for (bool recalibrate : {false, true}) {
    y->RecalibratePrediction = recalibrate;
    y->PredictionRaw = 0;
    u->CorrValue = 1;
    const double before = y->CalcValue;
    e->AddIncrement(0);
    const double inc = y->CalcValue - before;
    // The delayed output of the next step is what the block gave this step.
    const double next = e->Delay.Peek(0);
    EXPECT_DOUBLE_EQ(y->PredictionRaw, (recalibrate ? inc : 0) + next - e->y) << recalibrate;
  }
}

TEST_F(ElementTest, DelayRingSurvivesARebuildWithTheSameDelay) {
  auto e = Element(*u, *y, etfStatic);
  e->ETFtyp = etfTransfer;
  e->timeDelay = 3;
  PrepareFresh(*e);
  u->CorrValue = 1;
  for (int k = 0; k < 5; ++k)
    e->AddIncrement(0);
  EXPECT_EQ(y->CalcValue, 1);
  e->Prepare(); // a rebuild without the switch
  for (int k = 0; k < 3; ++k) {
    e->AddIncrement(0);
    EXPECT_EQ(y->CalcValue, 1) << k;
  }
  e->timeDelay = 5; // another place count: the ring starts over
  e->Prepare();
  e->AddIncrement(0);
  EXPECT_EQ(y->CalcValue, 0);
}

TEST_F(ElementTest, UnusableSetUpsLeaveAMessageAndNoNumberBreaks) {
  struct Row {
    const char *num, *denum;
    double delay;
  } rows[] = {{"1", "0", 0},
              {"1", "0 0 0", 0},
              {"1", "1", std::numeric_limits<double>::infinity()},
              {"1", "1", 1e9},
              {"1", "1 1", std::numeric_limits<double>::quiet_NaN()},
              {"1", "1 1e-", 0}};
  for (const Row &r : rows) {
    auto e = Element(*u, *y, etfTransfer, r.num, r.denum, r.delay);
    PrepareFresh(*e);
    EXPECT_EQ(e->message.rfind("Ошибка", 0), 0u) << r.denum << " " << r.delay;
    EXPECT_EQ(e->message.find("Ошибка: Ошибка"), std::string::npos) << e->message;
    y->CalcValue = 0;
    u->CorrValue = 1;
    for (int k = 0; k < 3; ++k)
      e->AddIncrement(0);
    EXPECT_TRUE(std::isfinite(y->CalcValue)) << r.denum << " " << r.delay;
    EXPECT_TRUE(std::isfinite(e->SteadyStateIncrement()));
  }
}

TEST_F(ElementTest, TheTransferFunctionCheckTellsWhatTheElementsPreparationTells) {
  const std::string dividesByZero = " делит на нуль", outOfRange = " дает коэффициенты вне диапазона чисел";
  struct Row {
    const char *num, *denum;
    double k, delay, period;
    std::string fault; // after "Ошибка: передаточная функция <num> / <denum>" unless it starts "Ошибка"
  } rows[] = {
      {"1", "3 1", 1, 2, 1, ""},
      {"1 0", "1 0", 2, 0, 1, ""},  // integrating
      {"1", "1 0 0", 1, 0, 1, ""},  // double integrating
      {"1", "1 -1", 1, 0, 0.5, ""}, // s - 1 has a backward difference at 0.5
      {"0", "1", 1, 0, 1, ""},      // a zero numerator is a zero gain, not a fault
      {"1", "1", 1, -5, 1, ""},     // the model takes a negative delay as none
      {"1", "0", 1, 0, 1, dividesByZero},
      {"1", "0 0 0", 1, 0, 1, dividesByZero},
      {"1", "1e-9", 1, 0, 1, dividesByZero},   // as good as zero to the block
      {"1", "1 -1", 1, 0, 1, dividesByZero},   // (s - 1) at T = 1: D = 0
      {"1", "-1 1 0", 1, 0, 1, dividesByZero}, // integrating, and D = 0
      {"1e308 1e308 1e308", "1", 1, 0, 1, outOfRange},
      {"2", "1", 1e308, 0, 1, outOfRange}, // the gain
      {"1e400 1", "1", 1, 0, 1, "Ошибка преобразования: '1E400' вне диапазона чисел"},
      {"1", "1 1e-", 1, 0, 1, "Ошибка преобразования: '1E-' не является числом"},
      {"1", "1", 1, 1e9, 1, "Ошибка: запаздывание 1E9 вне допустимых пределов (не больше 100000 шагов)"},
  };
  for (const Row &r : rows) {
    ASSERT_TRUE(SetSamplePeriod(r.period));
    const std::string expected =
        r.fault.empty() || r.fault.rfind("Ошибка", 0) == 0
            ? r.fault
            : "Ошибка: передаточная функция " + std::string(r.num) + " / " + r.denum + r.fault;
    const std::string what = std::string(r.num) + " / " + r.denum;
    EXPECT_EQ(TransferFunctionFault(r.num, r.denum, r.k, r.delay), expected) << what;
    auto e = Element(*u, *y, etfTransfer, r.num, r.denum, r.delay);
    e->k = r.k;
    PrepareFresh(*e);
    EXPECT_EQ(e->message, expected) << what;
  }
}

TEST_F(ElementTest, GainsAndFreeTermsByKind) {
  struct Row {
    std::int32_t kind;
    double gain, free;
  } rows[] = {{etfNone, 0, 0}, {etfStatic, 3, 4}, {etfPass, 1, 0}, {etfTransfer, 1.5, 0}};
  for (const Row &r : rows) {
    auto e = Element(*u, *y, r.kind, "1", "2");
    e->k = 3;
    e->c = 4;
    PrepareFresh(*e);
    EXPECT_EQ(e->GetGain(), r.gain) << r.kind;
    EXPECT_EQ(e->GetFreeTerm(), r.free) << r.kind;
  }
}

TEST_F(ElementTest, ExpressionElements) {
  u->InitValue = 1;
  u->CorrValue = 2;
  u->SSValue = 4;
  auto e = Element(*u, *y, etfExpression);
  e->expression->Expression = "3*u+1";
  PrepareFresh(*e);
  EXPECT_EQ(e->message, "");
  EXPECT_DOUBLE_EQ(e->y, 7);
  EXPECT_DOUBLE_EQ(e->y0, 4);
  EXPECT_NEAR(e->GetGain(), 3, 1e-6);
  EXPECT_DOUBLE_EQ(e->GetFreeTerm(), 1);
  EXPECT_DOUBLE_EQ(e->SteadyStateIncrement(), 13 - 4);
  e->yPrev = 7;
  u->CorrValue = 3;
  e->AddIncrement(0);
  EXPECT_DOUBLE_EQ(y->CalcValue, 3);
  EXPECT_FALSE(e->nonlinear);

  e->expression->Expression = "u/nothing";
  e->Prepare();
  EXPECT_EQ(e->message, "Ошибка в выражении");
  EXPECT_TRUE(e->nonlinear);

  // A transfer function takes its gain from the expression.
  auto g = Element(*u, *y, etfTransfer);
  g->KFunction = true;
  g->expression->Expression = "2*u";
  PrepareFresh(*g);
  EXPECT_NEAR(g->GetGain(), 2, 1e-6);
  EXPECT_DOUBLE_EQ(g->SteadyStateIncrement(), 8 * 3);
}

TEST_F(ElementTest, AssignCopiesTheStateWithoutSharingIt) {
  auto e = Element(*u, *y, etfTransfer, "1", "2 1", 3);
  PrepareFresh(*e);
  u->CorrValue = 1;
  e->AddIncrement(0);
  TETF copy(&Proc());
  copy.Assign(*e);
  EXPECT_EQ(copy.Block.y1, e->Block.y1);
  copy.AddIncrement(0);
  EXPECT_NE(copy.Block.y1, e->Block.y1);
  EXPECT_EQ(e->Delay.Peek(0), 0); // the source's ring kept its place
  EXPECT_NE(copy.Delay.buf.data(), e->Delay.buf.data());
}

TEST_F(ElementTest, StepOfTheInputElements) {
  struct Row {
    std::int32_t kind;
    double expected;
  } rows[] = {{etfStatic, 2 * 5 + 1}, {etfPass, 5}, {etfTransfer, 2 * 5 + 1}, {etfNone, 0}};
  for (const Row &r : rows) {
    auto e = Element(*u, *y, r.kind);
    e->k = 2;
    e->c = 1;
    PrepareFresh(*e);
    e->c = 1;
    EXPECT_EQ(e->Step(5), r.expected) << r.kind;
  }
}

// An output that is no number changes neither the element nor its variable; the run of such steps
// is marked as begun at its first step only and ends at the first finite output.
TEST_F(ElementTest, OutputsThatAreNoNumberChangeNothingUntilTheyAreNumbersAgain) {
  struct Row {
    const char *name;
    std::int32_t kind;
    const char *denum;
    double delay;
  } rows[] = {{"static", etfStatic, "1", 0},
              {"lag", etfTransfer, "10 1", 0},
              {"lag with delay", etfTransfer, "10 1", 2}};
  for (const Row &r : rows) {
    auto e = Element(*u, *y, r.kind, "1", r.denum, r.delay);
    e->k = 1e308;
    PrepareFresh(*e);
    y->CalcValue = y->PredictionRaw = 0;
    u->CorrValue = 0;
    e->AddIncrement(0); // at rest: a number
    ASSERT_FALSE(e->Fault.Active()) << r.name;
    const block2 block = e->Block;
    const std::vector<double> ring = e->Delay.buf;
    for (const bool first : {true, false}) {
      u->CorrValue = 100;
      e->AddIncrement(0);
      EXPECT_EQ(e->Fault.Began(), first) << r.name;
      EXPECT_TRUE(e->Fault.Active()) << r.name;
      EXPECT_EQ(y->CalcValue, 0) << r.name;
      EXPECT_EQ(y->PredictionRaw, 0) << r.name;
      EXPECT_EQ(e->y, 0) << r.name;
      EXPECT_EQ(e->Block.y1, block.y1) << r.name;
      EXPECT_EQ(e->Block.x1, block.x1) << r.name;
      EXPECT_EQ(e->Delay.buf, ring) << r.name;
      e->AddIncrement(1);
      EXPECT_EQ(y->Trajectory[0], 0) << r.name;
    }
    u->CorrValue = 0;
    e->AddIncrement(0);
    EXPECT_FALSE(e->Fault.Active()) << r.name;
    EXPECT_EQ(y->CalcValue, 0) << r.name;
    u->CorrValue = 100;
    e->AddIncrement(0);
    EXPECT_TRUE(e->Fault.Began()) << r.name << ": a new run";

    // The steady state's run is judged over steps: a number inside a step with a fault goes on
    // with the run, a step of numbers only ends it, and a step that asked nothing leaves it.
    u->SSValue = 100;
    EXPECT_FALSE(std::isfinite(e->SteadyStateIncrement())) << r.name;
    EXPECT_TRUE(e->SteadyFault.Began()) << r.name;
    u->SSValue = 0;
    EXPECT_EQ(e->SteadyStateIncrement(), 0) << r.name;
    EXPECT_FALSE(e->SteadyFault.Began()) << r.name;
    e->SteadyFault.EndStep();
    EXPECT_TRUE(e->SteadyFault.Active()) << r.name;
    e->SteadyFault.EndStep();
    EXPECT_TRUE(e->SteadyFault.Active()) << r.name;
    e->SteadyStateIncrement();
    EXPECT_TRUE(e->SteadyFault.Active()) << r.name;
    e->SteadyFault.EndStep();
    EXPECT_FALSE(e->SteadyFault.Active()) << r.name;
    u->SSValue = 100;
    e->SteadyStateIncrement();
    EXPECT_TRUE(e->SteadyFault.Began()) << r.name << ": a new run";
  }
}

TEST_F(ElementTest, AStepThatIsNoNumberLeavesTheInputElementAsItWas) {
  auto e = Element(*u, *y, etfTransfer, "1", "5 1");
  PrepareFresh(*e);
  e->Step(6);
  const block2 block = e->Block;
  e->k = 1e308;
  e->Prepare();
  const double out = e->y;
  EXPECT_FALSE(std::isfinite(e->Step(60)));
  EXPECT_TRUE(e->Fault.Began());
  EXPECT_EQ(e->y, out);
  EXPECT_EQ(e->Block.y1, block.y1);
  EXPECT_EQ(e->Block.x1, block.x1);
  e->k = 1;
  e->Prepare();
  EXPECT_DOUBLE_EQ(e->Step(6), block.Peek(6));
  EXPECT_FALSE(e->Fault.Active());
}

// An MV element or filter carries absolute values: started at rest at its first input, a lag or a
// lead passes that input on unchanged and then shapes only what moves afterwards.
TEST_F(ElementTest, AnInputElementStartsAtRestAtItsFirstInput) {
  struct Row {
    const char *num, *denum;
    double fromZeros; // what the first step gives from a history of zeros
  } rows[] = {{"1", "5 1", 45.0 / 6}, {"10 1", "14 1", 45.0 * 11 / 15}, {"10 1", "5.25 1", 45.0 * 11 / 6.25}};
  for (const Row &r : rows) {
    auto e = Element(*u, *y, etfTransfer, r.num, r.denum);
    PrepareFresh(*e);
    block2 zeros = e->Block;
    EXPECT_DOUBLE_EQ(zeros.Step(45), r.fromZeros) << r.denum;
    e->SteadyStart = true;
    EXPECT_DOUBLE_EQ(e->Step(45), 45) << r.denum;
    EXPECT_FALSE(e->SteadyStart);
    EXPECT_DOUBLE_EQ(e->Step(45), 45) << r.denum;
    const double moved = e->Step(50);
    EXPECT_NE(moved, 50) << r.denum;
    EXPECT_EQ(moved < 50, std::string(r.denum) != "5.25 1")
        << r.denum << ": a lag stays behind, a lead runs ahead";
  }
  // An integrating element has no rest: its history stays.
  auto i = Element(*u, *y, etfTransfer, "1", "1 0");
  PrepareFresh(*i);
  i->SteadyStart = true;
  const double fromHistory = i->Block.Peek(2);
  EXPECT_DOUBLE_EQ(i->Step(2), fromHistory);
  EXPECT_FALSE(i->SteadyStart);
}

// A model element put at rest at its input's deviation gives what it gives there and adds nothing
// while the input holds; its response to a later move is measured from there.
TEST_F(ElementTest, AModelElementAtRestAddsOnlyWhatMovesFromThere) {
  u->InitValue = 2;
  struct Row {
    const char *what;
    std::int32_t kind;
    const char *denum;
    double delay;
    const char *expression;
    double rest, added; // at the deviation 3 (u 5); what that adds over u at 2
    double afterMove;   // the output's settled move when u goes on to 6
  } rows[] = {
      {"static", etfStatic, "1", 0, "", 6, 6, 2},
      {"pass", etfPass, "1", 0, "", 3, 3, 1},
      {"lag", etfTransfer, "2 1", 0, "", 6, 6, 2},
      {"lag, delayed", etfTransfer, "2 1", 3, "", 6, 6, 2},
      {"gain from an expression", etfTransfer, "2 1", 1, "u+1", 3 * 6, 3 * 6, 4 * 7 - 3 * 6},
      {"expression", etfExpression, "1", 0, "3*u+1", 16, 16 - 7, 3},
  };
  for (const Row &r : rows) {
    auto e = Element(*u, *y, r.kind, "1", r.denum, r.delay);
    e->k = 2;
    e->KFunction = r.kind == etfTransfer && r.expression[0] != '\0';
    e->expression->Expression = r.expression;
    PrepareFresh(*e);
    u->CorrValue = 5;
    const std::optional<double> added = e->ResetAtRest();
    ASSERT_TRUE(added) << r.what;
    EXPECT_DOUBLE_EQ(*added, r.added) << r.what;
    EXPECT_DOUBLE_EQ(e->y, r.rest) << r.what;
    y->CalcValue = 0;
    for (int step = 0; step < 5; ++step)
      e->AddIncrement(0);
    EXPECT_DOUBLE_EQ(y->CalcValue, 0) << r.what;
    u->CorrValue = 6;
    for (int step = 0; step < 200; ++step)
      e->AddIncrement(0);
    EXPECT_NEAR(y->CalcValue, r.afterMove, 1e-9) << r.what;
  }

  // No rest: an integrating element, one bound to no variable, a rest that is no number.
  auto integrating = Element(*u, *y, etfTransfer, "1", "1 0");
  auto unbound = Element(*u, *y, etfStatic);
  unbound->inputOrder = -1;
  auto huge = Element(*u, *y, etfStatic);
  huge->k = std::numeric_limits<double>::max();
  for (TETF *e : {integrating.get(), unbound.get(), huge.get()}) {
    PrepareFresh(*e);
    u->CorrValue = 5;
    e->y = e->yPrev = 9;
    EXPECT_FALSE(e->ResetAtRest());
    EXPECT_EQ(e->y, 0);
    EXPECT_EQ(e->yPrev, 0);
  }
}

// ---- Control loops ----

TEST_F(ElementTest, LoopCoefficients) {
  TControlLoop l = Loop(clPID, 1, 2);
  EXPECT_EQ(l.q0, 3);
  EXPECT_EQ(l.q1, -2);
  EXPECT_EQ(l.q2, 0);
  ASSERT_TRUE(SetSamplePeriod(0.5));
  l.kind = clIntegral;
  l.Retune();
  l.Retune(); // each call divides again
  EXPECT_EQ(l.Ki, 4);
}

TEST_F(ElementTest, RangeControlledSetpoints) {
  y->OptimizationDirect = kOptimizeRange;
  y->ControlL = 10;
  y->ControlH = 20;
  y->SoftDeltaMin = y->SoftDeltaMax = 1;
  TControlLoop l = Loop(clIntegral, 1, 0);
  EXPECT_EQ(y->SV, 15);
  struct Row {
    double value, setpoint;
  } rows[] = {{8, 11}, {25, 19}, {12, 15}};
  for (const Row &r : rows) {
    y->SV = 15;
    y->CorrValue = r.value;
    u->CalcValue = 100;
    const double e = l.Step();
    EXPECT_EQ(e, r.setpoint - r.value) << r.value;
    EXPECT_EQ(y->SSValue, r.setpoint) << r.value;
    EXPECT_EQ(u->CalcValue, 100 + e) << r.value;
    EXPECT_EQ(u->SSValue, u->CalcValue) << r.value;
  }
}

TEST_F(ElementTest, LoopStepsByKind) {
  struct Row {
    std::uint8_t kind;
    double u1, u2;
  } rows[] = {
      {clNone, 10, 10},
      {clProportional, 2 * 3, 2 * 1},
      // u += q0 e + q1 e1 + q2 e2 with q = (3, -2, 0): 10 + 9 = 19, then 19 + 3 - 6 = 16.
      {clPID, 19, 16},
  };
  for (const Row &r : rows) {
    TControlLoop l = Loop(r.kind, 1, 2);
    y->SV = 5;
    u->CalcValue = 10;
    y->CorrValue = 2;
    l.Step();
    EXPECT_EQ(u->CalcValue, r.u1) << int(r.kind);
    y->CorrValue = 4;
    l.Step();
    EXPECT_EQ(u->CalcValue, r.u2) << int(r.kind);
  }
}

TEST_F(ElementTest, ALoopMoveThatIsNoNumberWritesNothing) {
  y->OptimizationDirect = kOptimizeRange;
  y->ControlL = 10;
  y->ControlH = 20;
  TControlLoop l = Loop(clPID, 1e308, 1e308);
  l.e1 = 3;
  y->SV = y->SSValue = 15;
  u->CalcValue = u->SSValue = 7;
  for (const bool first : {true, false}) {
    y->CorrValue = 30;
    l.Step();
    EXPECT_EQ(l.Fault.Began(), first);
    EXPECT_EQ(u->CalcValue, 7);
    EXPECT_EQ(u->SSValue, 7);
    EXPECT_EQ(y->SV, 15);
    EXPECT_EQ(y->SSValue, 15);
    EXPECT_EQ(l.e1, 3);
  }
  l.Init(&Proc()); // a rebuild makes the loop again: the run goes on
  EXPECT_TRUE(l.Fault.Active());
}

} // namespace
} // namespace zr::test
