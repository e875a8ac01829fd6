/*
 * Tests for the design routines: step responses and their formula texts, step images, frequency
 * tables of a plant and of a loop with a controller, D-partition points, area-method
 * identification, transient, root and frequency indices, and the linear and relay loop
 * simulations. Each test builds transfer functions with Tf and checks the routine against closed
 * forms computed independently with std::exp or std::complex. Tables are read from entry 1 on, and
 * step responses also write a starting point at entry 0. The simulation tests go through the
 * shared record returned by ASR(). Fields set on it stay in force for later calls until
 * ResetContext.
 */
#include "calc/tau2Design.h"

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "calc/tau2.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "support/ContextFixture.h"

namespace zr::test {
namespace {

using DesignTest = ContextTest;

// Coefficient arrays run from s^0 upward, so Tf({1}, 0, {1, 4}, 1, 3, 0) is 3 / (1 + 4 s) with no
// dead time.
TransferFunction Tf(PFVector num, std::uint8_t numOrder, PFVector den, std::uint8_t denOrder, double gain,
                    double delay) {
  TransferFunction tf;
  tf.Num = num;
  tf.NumOrder = numOrder;
  tf.Den = den;
  tf.DenOrder = denOrder;
  tf.Gain = gain;
  tf.Delay = delay;
  return tf;
}

TEST_F(DesignTest, StepResponseMatchesClosedForms) {
  const double x = 2;
  // Each case pairs a plant with its unit-step answer. For example, 1 + 2 s + s^2 = (s + 1)^2
  // gives the repeated-pole form. The triple pole with the zero cancels to 1 / (1 + s)^2 and must
  // give the same curve.
  struct Case {
    const char *what;
    TransferFunction tf;
    std::function<double(double)> y; // for a unit step without dead time
  } cases[] = {
      {"lag", Tf({1}, 0, {1, 4}, 1, 3, 0), [](double t) { return 3 * (1 - std::exp(-t / 4)); }},
      {"two real poles", Tf({1}, 0, {2, 3, 1}, 2, 1, 0),
       [](double t) { return 0.5 - std::exp(-t) + 0.5 * std::exp(-2 * t); }},
      {"complex pair", Tf({5}, 0, {5, 2, 1}, 2, 1, 0),
       [](double t) { return 1 - std::exp(-t) * (std::cos(2 * t) + 0.5 * std::sin(2 * t)); }},
      {"repeated pole", Tf({1}, 0, {1, 2, 1}, 2, 1, 0),
       [](double t) { return 1 - std::exp(-t) - t * std::exp(-t); }},
      {"triple pole and a zero", Tf({1, 1}, 1, {1, 3, 3, 1}, 3, 1, 0),
       [](double t) { return 1 - std::exp(-t) - t * std::exp(-t); }},
  };
  for (const Case &c : cases) {
    for (double delay : {0.0, 1.5}) {
      TransferFunction tf = c.tf;
      tf.Delay = delay;
      TablPK table;
      std::string text;
      // The call asks for 41 points, a step of height x, and times from 0 in steps of 0.25, so the
      // last point lies at t = 10.
      StepResponse(PFVector{}, false, 41, table, text, x, 0, 0.25, tf);
      ASSERT_EQ(table.Count, 41) << c.what;
      EXPECT_EQ(table.T[0], 0);
      EXPECT_EQ(table.Y[0], 0);
      for (int k = 1; k <= 41; ++k) {
        const double t = (k - 1) * 0.25;
        EXPECT_NEAR(table.T[k], t, 1e-12);
        // The dead time shifts the curve: with delay 1.5 the output stays 0 up to t = 1.25, and
        // from t = 1.5 on it is the undelayed form at t - 1.5, scaled by x = 2.
        const double expected = t < delay ? 0.0 : x * c.y(t - delay);
        EXPECT_NEAR(table.Y[k], expected, 1e-7) << c.what << " delay " << delay << " t " << t;
      }
      // rfind with position 0 only matches at the start, so this checks a prefix.
      EXPECT_EQ(text.rfind("y(t) =", 0), 0u) << text;
    }
  }
}

TEST_F(DesignTest, TransientTexts) {
  TablPK table;
  std::string text;
  // 1 / (1 + s) under a unit step gives 1 - e^(-t), so the text has one exponential term.
  StepResponse(PFVector{}, false, 2, table, text, 1, 0, 1, Tf({1}, 0, {1, 1}, 1, 1, 0));
  EXPECT_EQ(text, "y(t) =   1.0000  -1.0000*exp( -1.0000*t)");
  // The default dead time 0.5 is a tie written as 0; a repeated pole has its power of time.
  StepResponse(PFVector{}, false, 2, table, text, 1, 0, 1, Tf({1}, 0, {1, 2, 1}, 2, 1, 0.5));
  EXPECT_EQ(text, "y(t) =   1.0000  -1.0000*exp( -1.0000*(t-   0))  -1.0000*(t-   0)*exp( -1.0000*(t-   0))");
  // The pair -1 +- 2j is written as one damped cosine and sine term. The dead time 2.5 is another
  // tie and appears as 2.
  StepResponse(PFVector{}, false, 2, table, text, 1, 0, 1, Tf({5}, 0, {5, 2, 1}, 2, 1, 2.5));
  EXPECT_EQ(text, "y(t) =   1.0000 + 2*exp( -1.0000*(t-   2))*( -0.5000*cos(  2.0000*(t-   2)) -   0.2500"
                  "*sin(  2.0000*(t-   2)))");
  // 4 / (s^2 + 4) has poles +-2j with no damping, so no exp factor appears and the sine
  // coefficient prints as 0.0000.
  StepResponse(PFVector{}, false, 2, table, text, 1, 0, 1, Tf({4}, 0, {4, 0, 1}, 2, 1, 0));
  EXPECT_EQ(text, "y(t) =   1.0000 + 2*( -0.5000*cos(  2.0000*t) -   0.0000*sin(  2.0000*t))");
}

TEST_F(DesignTest, StepImageWithInitialConditionsAndItsCapacity) {
  TransferFunction image;
  // Coefficient i = Gain num[i] x + sum over m = i..n of den[m] c[m - i].
  StepImage(PFVector{2, 3}, true, image, 1, Tf({1}, 0, {1, 4}, 1, 5, 0.3));
  // The image divides by s, so the denominator gains one order and a zero constant term. The gain
  // moves into the numerator, leaving Gain at 1 and the delay unchanged.
  EXPECT_EQ(image.DenOrder, 2);
  EXPECT_EQ(image.Den[0], 0);
  EXPECT_EQ(image.Den[1], 1);
  EXPECT_EQ(image.Den[2], 4);
  EXPECT_EQ(image.NumOrder, 1);
  EXPECT_EQ(image.Num[0], 5 + 1 * 2 + 4 * 3);
  EXPECT_EQ(image.Num[1], 4 * 2);
  EXPECT_EQ(image.Gain, 1);
  EXPECT_EQ(image.Delay, 0.3);
  PFVector den{};
  den[9] = 1;
  // An order-9 denominator gives an order-10 image, which is still accepted; order 10 would need
  // 11 and raises Error.
  StepImage(PFVector{}, false, image, 1, Tf({1}, 0, den, 9, 1, 0));
  EXPECT_EQ(image.DenOrder, 10);
  den[10] = 1;
  EXPECT_THROW(StepImage(PFVector{}, false, image, 1, Tf({1}, 0, den, 10, 1, 0)), Error);
  TablPK table;
  std::string text;
  // 201 points exceed what the step table accepts.
  EXPECT_THROW(StepResponse(PFVector{}, false, 201, table, text, 1, 0, 1, Tf({1}, 0, {1, 1}, 1, 1, 0)),
               Error);
  TablAFH afh;
  // A numerator order of 11 is beyond the coefficient arrays and raises Error.
  EXPECT_THROW(FrequencyTable(1, true, afh, 0, 0, 1, Tf({1}, 11, {1, 1}, 1, 1, 0)), Error);
}

TEST_F(DesignTest, FrequencyTablesOfALoop) {
  const TransferFunction plant = Tf({1}, 0, {1, 3, 5, 1}, 3, 2.8, 0.5);
  const TransferFunction pi = Tf({0.1, 0.4}, 1, {0, 1}, 1, 1, 0);
  TablAFH single, open, chain, closed, error, control;
  // 100 points from w = 0.05 in steps of 0.02. With the flag set, each point is s = j w.
  FrequencyTable(100, true, single, 0, 0.05, 0.02, plant);
  // The tables hold the open loop W1 W2, the closed loop W1 W2 / (1 + W1 W2), the error 1 / (1 +
  // W1 W2), and the control W2 / (1 + W1 W2). The chain holds the characteristic expression
  // checked below.
  LoopFrequencyTables(100, true, open, chain, closed, error, control, 0, 0.05, 0.02, plant, pi);
  double previous = 0;
  for (int k = 1; k <= 100; ++k) {
    const double w = 0.05 + (k - 1) * 0.02;
    const std::complex<double> s(0, w);
    const std::complex<double> w1 = 2.8 * std::exp(-0.5 * s) / (1.0 + 3.0 * s + 5.0 * s * s + s * s * s);
    const std::complex<double> w2 = (0.1 + 0.4 * s) / s;
    EXPECT_NEAR(single.Re[k], w1.real(), 1e-12);
    EXPECT_NEAR(single.Im[k], w1.imag(), 1e-12);
    EXPECT_NEAR(single.Mod[k], std::abs(w1), 1e-12);
    // The phase runs on past -180 without a jump.
    if (k > 1) {
      // Neighbouring entries 0.02 apart never differ by 30 degrees here, so a wrap from -180 to
      // +180 would fail this check.
      EXPECT_LT(std::fabs(single.Phase[k] - previous), 30);
    }
    previous = single.Phase[k];
    const std::complex<double> wo = w1 * w2;
    EXPECT_NEAR(open.Re[k], wo.real(), 1e-12);
    EXPECT_NEAR(std::abs(std::complex<double>(closed.Re[k], closed.Im[k]) - wo / (1.0 + wo)), 0, 1e-12);
    EXPECT_NEAR(std::abs(std::complex<double>(error.Re[k], error.Im[k]) - 1.0 / (1.0 + wo)), 0, 1e-12);
    EXPECT_NEAR(std::abs(std::complex<double>(control.Re[k], control.Im[k]) - w2 / (1.0 + wo)), 0, 1e-12);
    // This is the gain and delay times the PI numerator, plus the plant denominator times the PI
    // denominator s.
    const std::complex<double> ch =
        2.8 * std::exp(-0.5 * s) * (0.1 + 0.4 * s) + (1.0 + 3.0 * s + 5.0 * s * s + s * s * s) * s;
    EXPECT_NEAR(std::abs(std::complex<double>(chain.Re[k], chain.Im[k]) - ch), 0, 1e-9);
  }
  // The delay of 0.5 and the third-order lag carry the phase below -180 by the last point, w =
  // 2.03.
  EXPECT_LT(single.Phase[100], -180);
  // With the flag off, s = -m w + j w.
  FrequencyTable(1, false, single, 0.5, 2, 0, plant);
  // The call uses m = 0.5 and w = 2, so s = -0.5 * 2 + 2j = -1 + 2j.
  const std::complex<double> s(-1, 2);
  const std::complex<double> w1 = 2.8 * std::exp(-0.5 * s) / (1.0 + 3.0 * s + 5.0 * s * s + s * s * s);
  EXPECT_NEAR(single.Re[1], w1.real(), 1e-12);
  EXPECT_NEAR(single.Phase[1], std::arg(w1) * 180 / std::numbers::pi, 1e-9);
}

// A D-partition point puts a root of s den + N (ki + kp s + kd s^2) at its point s; a PID point
// whose quadratic in ki has no real root is the nearest real value instead.
TEST_F(DesignTest, DPartitionPointsLieOnTheBoundary) {
  const TransferFunction plant = Tf({1}, 0, {1, 3, 5, 1}, 3, 2.8, 0.5);
  for (double alpha : {0.0, 0.5}) {
    for (bool fixedReal : {true, false}) {
      int off = 0;
      TablD d;
      // The call asks for 40 points with real part 0.2 or damping 0.2, alpha, and frequencies from
      // 0 in steps of 0.05.
      DPartitionTable(fixedReal, 40, d, 0.2, alpha, 0, 0.05, plant);
      ASSERT_EQ(d.Count, 40);
      for (int k = 1; k <= 40; ++k) {
        const double w = d.W[k];
        // A frequency of 0 is taken at s = 0.01j. Otherwise fixedReal places s on the line Re s =
        // 0.2, and its absence places s on the ray -0.2 w + j w.
        const std::complex<double> s =
            w == 0 ? std::complex<double>(0, 0.01)
                   : (fixedReal ? std::complex<double>(0.2, w) : std::complex<double>(-0.2 * w, w));
        const std::complex<double> n = 2.8 * std::exp(-0.5 * s);
        const std::complex<double> den = 1.0 + 3.0 * s + 5.0 * s * s + s * s * s;
        const std::complex<double> c = s * den + n * (d.Ki[k] + d.Kp[k] * s + d.Kd[k] * s * s);
        // With alpha 0 the controller is a PI, so every point must satisfy the boundary equation
        // to a relative 1e-8.
        if (alpha == 0) {
          EXPECT_LT(std::abs(c), 1e-8 * (1 + std::abs(s * den))) << fixedReal << " w " << w;
        } else if (!(std::abs(c) < 1e-8 * (1 + std::abs(s * den)))) {
          ++off;
        }
        if (alpha > 0 && d.Ki[k] != 0) {
          // With alpha > 0 the derivative gain is tied to the others as alpha kp^2 / ki.
          EXPECT_NEAR(d.Kd[k], alpha * d.Kp[k] * d.Kp[k] / d.Ki[k], 1e-12);
        }
        if (alpha == 0) {
          EXPECT_EQ(d.Kd[k], 0);
        }
      }
      // Fewer than 8 of the 40 PID points may fall back to the nearest real value described above.
      EXPECT_LT(off, 8) << alpha << " " << fixedReal;
    }
  }
}

TEST_F(DesignTest, AreaMethodFindsALag) {
  // Samples of 3 (1 - e^(-t/5)) for a step of 1.5: gain 2, time constant 5.
  std::vector<double> q(801);
  const double dt = 0.1;
  for (std::size_t i = 0; i < q.size(); ++i)
    q[i] = 3 * (1 - std::exp(-static_cast<double>(i) * dt / 5));
  PFArray candidates{};
  std::int32_t count = -1;
  std::array<double, 5> areas{};
  std::array<double, 6> f{};
  // The call passes a step of 1.5 and the 801 samples spaced dt = 0.1 apart.
  AreaMethod(candidates, count, areas, f, 1.5, 801, 10, 10 + dt, q);
  // The method offers 9 candidate models, from the first-order lag in entry 0 up to the order-2
  // over order-3 model in entry 8.
  ASSERT_EQ(count, 9);
  EXPECT_NEAR(f[1], 5, 0.01);
  EXPECT_NEAR(candidates[0].Den[1], 5, 0.01);
  EXPECT_EQ(candidates[0].DenOrder, 1);
  EXPECT_EQ(candidates[0].NumOrder, 0);
  // The gain is the last sample over the step: 3 (1 - e^(-16)) / 1.5, just below 2.
  EXPECT_NEAR(candidates[0].Gain, q[800] / 1.5, 1e-15);
  EXPECT_EQ(candidates[8].NumOrder, 2);
  EXPECT_EQ(candidates[8].DenOrder, 3);
  EXPECT_EQ(candidates[5].Num[0], 1);
  // Denominators are (1 + b1 s + b2 s^2) (F0 + F1 s + ...).
  EXPECT_NEAR(candidates[5].Den[1], f[1] + candidates[5].Num[1] * f[0], 1e-12);
  // A last sample of 0 produces nothing, not even the count.
  q.back() = 0;
  count = -1;
  AreaMethod(candidates, count, areas, f, 1.5, 801, 0, dt, q);
  EXPECT_EQ(count, -1);
  // Sample counts of 800 and 803, set against the 801 samples held, both raise Error.
  EXPECT_THROW(AreaMethod(candidates, count, areas, f, 1.5, 800, 0, dt, q), Error);
  EXPECT_THROW(AreaMethod(candidates, count, areas, f, 1.5, 803, 0, dt, q), Error);
}

// Fills entries 1..count with T = (k - 1) dt and leaves entry 0 as constructed. A dt of 0 gives
// every entry the time 0.
TablPK Curve(std::function<double(double)> y, int count, double dt) {
  TablPK t;
  t.Count = count;
  for (int k = 1; k <= count; ++k) {
    t.T[k] = (k - 1) * dt;
    t.Y[k] = y(t.T[k]);
  }
  return t;
}

TEST_F(DesignTest, TransientIndicesOfCurves) {
  TypePPK r;
  std::int32_t code = -1;
  TransientIndices(r, code, 1, Curve([](double t) { return 1 - std::exp(-t); }, 200, 0.1));
  EXPECT_EQ(code, 0);
  EXPECT_NEAR(r.SteadyValue, 1, 1e-8);
  EXPECT_EQ(r.FirstPeak, 0);
  EXPECT_EQ(r.SecondPeak, 0);
  EXPECT_EQ(r.DecayRatio, 1);
  EXPECT_EQ(r.Overshoot, 0);
  // 1 - e^(-2.9) is about 0.945, while 1 - e^(-3.0) is about 0.950, so the band is 5% of the
  // steady value.
  EXPECT_NEAR(r.SettlingTime, 2.9, 1e-9); // the last value at or below 0.95
  // A damped oscillation: overshoot and decay against the closed form of 1/(s^2 + 2 z s + 1).
  const double zeta = 0.3, wd = std::sqrt(1 - zeta * zeta);
  auto second = [&](double t) {
    return 1 - std::exp(-zeta * t) * (std::cos(wd * t) + zeta / wd * std::sin(wd * t));
  };
  TransientIndices(r, code, 1, Curve(second, 200, 0.25));
  // For zeta 0.3, wd is about 0.954 and the first overshoot e^(-zeta pi / wd) is about 0.37. The
  // next positive peak is its cube, and the decay ratio is 1 - over^2.
  const double over = std::exp(-zeta * std::numbers::pi / wd);
  EXPECT_EQ(code, 0);
  EXPECT_NEAR(r.Overshoot, over, 0.01);
  EXPECT_NEAR(r.SecondPeak, over * over * over, 0.01);
  EXPECT_NEAR(r.DecayRatio, 1 - over * over, 0.02);
  // Not settled: still rising at the end.
  TransientIndices(r, code, 1, Curve([](double t) { return t; }, 20, 1));
  // A ramp never enters a band at its end, giving code 1.
  EXPECT_EQ(code, 1);
  // A negative steady value still has a band; a curve inside it settles at its first entry.
  TransientIndices(r, code, -1, Curve([](double t) { return -1 - 0.01 * std::exp(-t); }, 50, 0.5));
  EXPECT_EQ(r.SettlingTime, 0);
  TransientIndices(r, code, -1, Curve([](double t) { return -1 + std::exp(-t); }, 50, 0.5));
  // The samples fall every 0.5. -1 + e^(-2.5) is about -0.918, outside the band of 0.05 around -1,
  // while -1 + e^(-3) is about -0.950, inside it. So 2.5 is the last sample outside, as 2.9 was
  // above.
  EXPECT_NEAR(r.SettlingTime, 2.5, 1e-12);
  TablPK flat = Curve([](double) { return 1; }, 10, 0);
  TransientIndices(r, code, 1, flat);
  // Equal times everywhere give code 2.
  EXPECT_EQ(code, 2);
}

TEST_F(DesignTest, RootAndFrequencyIndices) {
  TypeKPK k;
  std::int32_t code = -1;
  // (s + 1)(s^2 + 2 s + 5): poles -1, -1 +- 2j.
  RootIndices(k, code, Tf({1}, 0, {5, 7, 3, 1}, 3, 1, 0));
  EXPECT_EQ(code, 0);
  // The poles nearest the imaginary axis lie at real part -1. The oscillation value 0.5 equals
  // |-1| / 2 for the pair -1 +- 2j.
  EXPECT_NEAR(k.Stability, 1, 1e-9);
  EXPECT_NEAR(k.Oscillation, 0.5, 1e-9);
  EXPECT_TRUE(k.Stable);
  // 1 / (s - 1) has its pole at +1.
  RootIndices(k, code, Tf({1}, 0, {-1, 1}, 1, 1, 0));
  EXPECT_FALSE(k.Stable);
  RootIndices(k, code, Tf({1}, 0, {1}, 0, 1, 0));
  // An order-0 denominator has no roots, giving code 1.
  EXPECT_EQ(code, 1);

  const TransferFunction plant = Tf({1}, 0, {1, 3, 5, 1}, 3, 2.8, 0.5);
  const TransferFunction pi = Tf({0.1, 0.4}, 1, {0, 1}, 1, 1, 0);
  TablAFH open, chain, closed, error, control;
  // 200 points from w = 0.01 in steps of 0.01.
  LoopFrequencyTables(200, true, open, chain, closed, error, control, 0, 0.01, 0.01, plant, pi);
  TypeFPK f;
  FrequencyIndices(f, code, open, closed, error);
  EXPECT_EQ(code, 0);
  double peak = 0, at = 0;
  for (int i = 1; i <= 200; ++i)
    if (closed.Mod[i] > peak) peak = closed.Mod[i], at = closed.W[i];
  EXPECT_EQ(f.Peak2, peak);
  EXPECT_EQ(f.PeakFrequency2, at);
  // The crossing of the negative real axis: between two entries of opposite imaginary sign.
  int cross = 0;
  for (int i = 200; i >= 1; --i)
    if (open.Re[i] < 0 && open.Im[i] * open.Im[i - 1] < 0) cross = i;
  ASSERT_GT(cross, 1);
  EXPECT_EQ(f.RealCrossing, -open.Re[cross]);
  int unit = 0;
  for (int i = 200; i >= 1; --i)
    if (open.Mod[i] < 1 && open.Mod[i - 1] > 1) unit = i;
  ASSERT_GT(unit, 1);
  EXPECT_EQ(f.PhaseMargin, open.Phase[unit] - 180);
  // A peak at the last entry of both closed-loop tables.
  TablAFH rising = closed;
  // With the maximum on the last entry of the closed-loop and error tables, no peak is found
  // inside the range and the code is 2.
  rising.Mod[200] = 1e6;
  FrequencyIndices(f, code, open, rising, rising);
  EXPECT_EQ(code, 2);
  // Two equal frequencies give code 3.
  open.W[2] = open.W[1];
  FrequencyIndices(f, code, open, closed, error);
  EXPECT_EQ(code, 3);
}

TEST_F(DesignTest, LinearLoopWithTheDefaults) {
  LoopTables t;
  SimulateLinearLoop(t);
  // After a run of the default record, the sample period reads 0.002.
  EXPECT_DOUBLE_EQ(SamplePeriod(), 0.002);
  EXPECT_EQ(t.Output.Count, 20);
  EXPECT_EQ(t.FineOutput.Count, 200);
  EXPECT_NEAR(t.Output.T[20], 20, 1e-9); // 21 entries written, the count reads 20
  EXPECT_NE(t.Output.Y[20], 0);
  // The fine table holds ten entries per unit step, so entry 199 lies at 19.9 and entry 200 is
  // left at 0.
  EXPECT_NEAR(t.FineOutput.T[199], 19.9, 1e-9);
  EXPECT_EQ(t.FineOutput.T[200], 0);
  EXPECT_EQ(t.Error.Y[0], 1);
  // Dead time 0.5: no answer at t = 0.4.
  EXPECT_EQ(t.FineOutput.Y[4], 0);
  EXPECT_GT(t.FineOutput.Y[10], 0);
  // The integral action drives a long run to the setpoint.
  ASR().NPoints = 200;
  ASR().TStep = 1;
  ASR().Kd = 0;
  SimulateLinearLoop(t);
  EXPECT_NEAR(t.Output.Y[200], 1, 0.01);
  EXPECT_NEAR(t.Error.Y[200], 0, 0.01);
  // A PID keeps its derivative: another answer than the PI.
  ASR().RegKind = 2;
  ASR().Kd = 1.5;
  LoopTables pid;
  SimulateLinearLoop(pid);
  // Only the controller kind and Kd differ from the PI run above, so a different control at entry
  // 3 shows the derivative acting.
  EXPECT_NE(pid.Control.Y[3], t.Control.Y[3]);
}

TEST_F(DesignTest, SimulationsRefuseWhatTheyCannotRun) {
  struct Bad {
    const char *what;
    std::function<void(TASRdata &)> set;
  } bad[] = {
      {"no points", [](TASRdata &r) { r.NPoints = 0; }},
      {"too many points", [](TASRdata &r) { r.NPoints = 201; }},
      {"negative points", [](TASRdata &r) { r.NPoints = -5; }},
      {"zero step", [](TASRdata &r) { r.TStep = 0; }},
      {"NaN step", [](TASRdata &r) { r.TStep = std::numeric_limits<double>::quiet_NaN(); }},
      {"infinite step", [](TASRdata &r) { r.TStep = std::numeric_limits<double>::infinity(); }},
      {"start before the end", [](TASRdata &r) { r.TStart = -30; }},
  };
  for (const Bad &b : bad) {
    for (bool relay : {false, true}) {
      ResetContext();
      b.set(ASR());
      LoopTables t;
      // The counts are preset to 7, so a 0 afterwards shows that a refused run clears the tables.
      t.Output.Count = t.FineControl.Count = 7;
      relay ? SimulateRelayLoop(t) : SimulateLinearLoop(t);
      EXPECT_EQ(t.Output.Count, 0) << b.what;
      EXPECT_EQ(t.FineControl.Count, 0) << b.what;
      // A refused run leaves the sample period at 1.0 for both simulations.
      EXPECT_EQ(SamplePeriod(), 1.0) << b.what;
    }
  }
  // A negative start still runs, its table writes bounded at 201 entries.
  ResetContext();
  ASR().TStart = -10;
  ASR().NPoints = 200;
  LoopTables t;
  SimulateLinearLoop(t);
  EXPECT_EQ(t.Output.Count, 200);
  // Entry 200 lies at -10 + 200 steps of 1 = 190.
  EXPECT_EQ(t.Output.T[200], 190);
}

TEST_F(DesignTest, RelayAndDigitalControllers) {
  // Kind 3 keeps UMax while the error lies between the relay bounds.
  ASR().RegKind = 3;
  ASR().Setpoint = 1;
  LoopTables t;
  SimulateRelayLoop(t);
  // The error starts at setpoint minus output = 1, and the relay answers with UMax = 10.
  EXPECT_EQ(t.Control.Y[0], 10);
  EXPECT_EQ(t.Error.Y[0], 1);
  // Past the bounds it switches to UMin.
  ASR().Setpoint = -5;
  SimulateRelayLoop(t);
  // An error of -5 lies past the bounds, and the relay answers with UMin = -10.
  EXPECT_EQ(t.Control.Y[0], -10);
  // Kind 4 rests in its dead zone.
  ASR().RegKind = 4;
  ASR().Setpoint = 1;
  SimulateRelayLoop(t);
  EXPECT_EQ(t.Control.Y[0], 0);
  // Every control value of a relay kind is one of its three levels.
  for (int m = 0; m <= 20; ++m)
    EXPECT_TRUE(t.Control.Y[m] == 0 || t.Control.Y[m] == 10 || t.Control.Y[m] == -10) << m;
  // Kind 5 with Q0 = -Q1 is proportional at the sampling instants: u = Q0 e there.
  ASR().RegKind = 5;
  SimulateRelayLoop(t);
  for (int m = 0; m <= 20; ++m)
    EXPECT_NEAR(t.Control.Y[m], 0.4 * t.Error.Y[m], 1e-12) << m;
  // The proportional control still moves the plant, lifting the output above 0.05 by entry 20.
  EXPECT_GT(t.Output.Y[20], 0.05);
  // Another kind leaves u at 0.
  ASR().RegKind = 7;
  SimulateRelayLoop(t);
  for (int m = 0; m <= 20; ++m)
    EXPECT_EQ(t.Control.Y[m], 0);
}

} // namespace
} // namespace zr::test
