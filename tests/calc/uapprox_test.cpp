#include "calc/uapprox.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calc/tau2.h"
#include "calc/uScriptTF.h"
#include "model/znError.h"
#include "support/ContextFixture.h"

namespace zr::test {
namespace {

using DiscreteTest = ContextTest;

NumVector Of(std::initializer_list<double> values) {
  return NumVector(values);
}

TEST_F(DiscreteTest, ContinuousToDiscreteCoefficients) {
  struct Row {
    std::int32_t m, n;
    NumVector num, den;
    double t;
    std::vector<double> b, a;
  } rows[] = {
      // 1 / (10 s + 1): y[k] = (1/11) u[k] + (10/11) y[k-1].
      {1, 2, Of({1}), Of({1, 10}), 1, {1.0 / 11, 0}, {1, -10.0 / 11, 0}},
      // den[0] is not read.
      {1, 2, Of({1}), Of({4, 2}), 1, {1.0 / 3, 0}, {1, -2.0 / 3, 0}},
      {1, 2, Of({1}), Of({1, 2}), 1, {1.0 / 3, 0}, {1, -2.0 / 3, 0}},
      // No denominator: no output feedback; a cleared numerator gives b = (0).
      {1, 0, Of({3}), Of({}), 1, {3, 0}, {1}},
      {0, 0, Of({}), Of({}), 1, {0}, {1}},
      // The derivative s / (s + 1) at T = 0.5: (1 - z^-1) / 0.5 / (1 + (1 - z^-1) / 0.5).
      {2, 2, Of({0, 1}), Of({1, 1}), 0.5, {2.0 / 3, -2.0 / 3, 0}, {1, -2.0 / 3, 0}},
  };
  for (const Row &r : rows) {
    NumVector b, a;
    ContinuousToDiscrete(r.m, r.n, r.num, r.den, b, a, r.t);
    for (std::size_t i = 0; i < r.b.size(); ++i)
      EXPECT_NEAR(b[static_cast<int>(i)], r.b[i], 1e-15) << r.m << "/" << r.n << " b" << i;
    for (std::size_t i = 0; i < r.a.size(); ++i)
      EXPECT_NEAR(a[static_cast<int>(i)], r.a[i], 1e-15) << r.m << "/" << r.n << " a" << i;
  }
}

TEST_F(DiscreteTest, ContinuousToDiscreteRefusesWhatItCannotConvert) {
  struct Row {
    std::int32_t m, n;
    double t, den1;
  } rows[] = {
      {100, 1, 1, 1}, {1, 100, 1, 1}, {-1, 1, 1, 1},
      {1, 1, 0, 1},   {1, 1, -1, 1},  {1, 1, std::numeric_limits<double>::infinity(), 1},
      {1, 2, 1, -1}, // 1 - s: the substituted constant term 1 + den1 / T vanishes
  };
  for (const Row &r : rows) {
    NumVector num = Of({1}), den = Of({1, r.den1}), b, a;
    EXPECT_THROW(ContinuousToDiscrete(r.m, r.n, num, den, b, a, r.t), Error)
        << r.m << " " << r.n << " " << r.t;
  }
}

// A second-order polynomial with unit constant term is the same block both ways.
TEST_F(DiscreteTest, SecondOrderAgreesWithTheSecondOrderBlock) {
  ASSERT_TRUE(SetSamplePeriod(0.5));
  const double k = 2, q0 = 1, q1 = 3, q2 = 0.5, p1 = 4, p2 = 6;
  block2 block;
  ASSERT_TRUE(block.Setup(k, 1, p1, p2, q0, q1, q2, 0, 0, 0, 0));
  NumVector num = Of({k * q0, k * q1, k * q2}), den = Of({1, p1, p2}), b, a;
  ContinuousToDiscrete(3, 3, num, den, b, a, SamplePeriod());
  double u1 = 0, u2 = 0, y1 = 0, y2 = 0;
  for (int step = 0; step < 40; ++step) {
    const double u = std::sin(0.3 * step) + (step > 5 ? 1.0 : 0.0);
    const double y = b[0] * u + b[1] * u1 + b[2] * u2 - a[1] * y1 - a[2] * y2;
    EXPECT_NEAR(block.Step(u), y, 1e-12) << step;
    u2 = u1;
    u1 = u;
    y2 = y1;
    y1 = y;
  }
}

TScriptTF Block(const char *num, const char *den, double gain = 1, double initial = 0) {
  TScriptTF tf;
  tf.NumText = num;
  tf.DenText = den;
  tf.Gain = gain;
  tf.InitialOutput = initial;
  tf.Prepare();
  return tf;
}

TEST_F(DiscreteTest, ScriptBlockSteps) {
  struct Row {
    const char *num, *den;
    double gain, initial;
    std::vector<double> inputs, outputs;
  } rows[] = {
      {"1", "10 1", 1, 0, {1, 1, 1}, {1.0 / 11, 1.0 / 11 + 10.0 / 121, 1.0 / 11 + 10.0 / 121 + 100.0 / 1331}},
      {"1", "10 1", 1, 5, {0, 0}, {50.0 / 11, 500.0 / 121}},
      {"1", "10 1", 3, 0, {1}, {3.0 / 11}},
      // The derivative keeps its zero constant term: s / (s + 1) at T = 1 is (u[k] - u[k-1]) / 2 + y[k-1]
      // / 2.
      {"1 0", "1 1", 1, 0, {1, 1, 0}, {0.5, 0.25, -0.375}},
      // Separators of the script reader.
      {"2*0", "1+1", 1, 0, {1, 1}, {1, 0.5}},
      {"1", "", 2, 0, {1, 4}, {2, 8}},
  };
  for (const Row &r : rows) {
    TScriptTF tf = Block(r.num, r.den, r.gain, r.initial);
    for (std::size_t s = 0; s < r.inputs.size(); ++s)
      EXPECT_NEAR(tf.Step(r.inputs[s]), r.outputs[s], 1e-15) << r.num << " / " << r.den << " step " << s;
  }
}

TEST_F(DiscreteTest, ScriptBlockPreparedAgainStartsOver) {
  TScriptTF tf = Block("1", "10 1", 1, 5);
  for (int i = 0; i < 7; ++i)
    tf.Step(3);
  tf.Prepare();
  EXPECT_NEAR(tf.Step(0), 50.0 / 11, 1e-15);
  EXPECT_EQ(tf.InputHistory[1], 0);
}

// An output that is no number is told once per run of such steps and leaves the histories, so the
// block answers again as soon as its input allows.
TEST_F(DiscreteTest, ScriptBlockOutputThatIsNoNumberIsToldOnceAndKeepsItsHistory) {
  std::vector<std::string> log;
  ctx().CalcPrn.SetCallback([&](const std::string &line) { log.push_back(line); });
  TScriptTF tf = Block("1", "10 1", 1e308);
  tf.Name = "f";
  EXPECT_EQ(tf.Step(0), 0);
  const NumVector inputs = tf.InputHistory, outputs = tf.OutputHistory;
  for (int k = 0; k < 3; ++k) {
    EXPECT_FALSE(std::isfinite(tf.Step(100)));
    EXPECT_EQ(tf.InputHistory, inputs);
    EXPECT_EQ(tf.OutputHistory, outputs);
  }
  EXPECT_EQ(log, std::vector<std::string>{"Ошибка: выход блока tf f не является числом"});
  EXPECT_EQ(tf.Step(0), 0);
  EXPECT_FALSE(std::isfinite(tf.Step(100)));
  EXPECT_EQ(log.size(), 2u) << "a new run is told again";
}

TEST_F(DiscreteTest, ScriptBlockRaisesForTextsItCannotRead) {
  for (const char *den : {"1e+5 1", "1 1e-"}) {
    TScriptTF tf;
    tf.DenText = den;
    EXPECT_THROW(tf.Prepare(), Error) << den;
  }
  TScriptTF zeroPeriod;
  ctx().SamplePeriod = 0; // as a test double only: the setter refuses it
  EXPECT_THROW(zeroPeriod.Prepare(), Error);
}

// A first-order lag T s + 1 sampled at h: y[k] = (h u + T y[k-1]) / (h + T) through every block.
TEST_F(DiscreteTest, FirstOrderLagMatchesItsClosedForm) {
  const double lag = 10, h = 0.5, gain = 2;
  ASSERT_TRUE(SetSamplePeriod(h));
  block2 block;
  ASSERT_TRUE(block.Setup(gain, 1, lag, 0, 1, 0, 0, 0, 0, 0, 0));
  TScriptTF tf = Block("1", "10 1", gain);
  const double r = lag / (h + lag);
  for (int k = 1; k <= 200; ++k) {
    // Closed form of the backward-difference recursion for a unit step from rest.
    const double exact = gain * (1 - std::pow(r, k));
    EXPECT_NEAR(block.Step(1), exact, 1e-12) << k;
    EXPECT_NEAR(tf.Step(1), exact, 1e-12) << k;
    // The continuous response differs by an error proportional to the sample period.
    EXPECT_NEAR(exact, gain * (1 - std::exp(-k * h / lag)), gain * h / lag) << k;
  }
}

} // namespace
} // namespace zr::test
