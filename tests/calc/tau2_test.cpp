/*
 * Tests the sampled-time settings and blocks. It covers the global sample period and its
 * validation, and the guard that raises the full-element-reset switch for a scope. The
 * second-order block block2 is checked for its coefficients, kind, gain, peek and clamped steps.
 * The delay line blockT is checked for its sample count, fill value, copy, repeated setup and
 * capacity. SamplePeriod starts at 1 in the fixture's context.
 */
#include "calc/tau2.h"

#include <cmath>
#include <limits>

#include "support/ContextFixture.h"

namespace zr::test {
namespace {

using Tau2Test = ContextTest;

TEST_F(Tau2Test, SamplePeriodRefusesWhatIsNotFiniteAndPositive) {
  // A refused value must leave the last accepted period, 0.25, in place.
  EXPECT_EQ(SamplePeriod(), 1.0);
  EXPECT_TRUE(SetSamplePeriod(0.25));
  for (double bad :
       {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_FALSE(SetSamplePeriod(bad)) << bad;
  EXPECT_EQ(SamplePeriod(), 0.25);
}

TEST_F(Tau2Test, FullElementResetGuardRestoresTheSwitchOnARaise) {
  try {
    FullElementResetGuard full;
    EXPECT_EQ(ctx().FullElementReset, 1);
    // Throwing checks that the guard puts the switch back to 0 while unwinding, not only on normal
    // scope exit.
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(ctx().FullElementReset, 0);
}

TEST_F(Tau2Test, FirstOrderLagCoefficientsAndStepResponse) {
  block2 b;
  ASSERT_TRUE(b.Setup(1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(b.kind, 0);
  EXPECT_DOUBLE_EQ(b.gain, 1.0);
  // With period 1 the block computes y = 0.5 u + 0.5 y1, so a unit step gives 1 - 0.5^k: 0.5,
  // 0.75, 0.875.
  EXPECT_DOUBLE_EQ(b.b0, 0.5);
  EXPECT_DOUBLE_EQ(b.b1, 0);
  EXPECT_DOUBLE_EQ(b.b2, 0);
  EXPECT_DOUBLE_EQ(b.a1, 0.5);
  EXPECT_DOUBLE_EQ(b.a2, 0);
  for (double expected : {0.5, 0.75, 0.875})
    EXPECT_DOUBLE_EQ(b.Step(1), expected);
}

TEST_F(Tau2Test, KindAndGainFollowTheLowestNonZeroDenominatorTerm) {
  // Gain is the product of the first and fifth Setup arguments divided by the lowest denominator
  // term counted as non-zero, and kind is that term's index: 3 * 2 / 4 = 1.5 for p0 = 4. The last
  // row shows a p0 of 5e-9 counting as zero, giving kind 1 and gain 6 / 2 = 3.
  struct Row {
    double p0, p1, p2;
    std::int32_t kind;
    double gain;
  } rows[] = {
      {4, 1, 0, 0, 3.0 * 2 / 4},
      {0, 2, 1, 1, 3.0 * 2 / 2},
      {0, 0, 4, 2, 3.0 * 2 / 4},
      {5e-9, 2, 1, 1, 3.0},
  };
  for (const Row &r : rows) {
    block2 b;
    EXPECT_TRUE(b.Setup(3, r.p0, r.p1, r.p2, 2, 0, 0, 0, 0, 0, 0)) << r.p0 << " " << r.p1;
    EXPECT_EQ(b.kind, r.kind) << r.p0 << " " << r.p1;
    EXPECT_DOUBLE_EQ(b.gain, r.gain) << r.p0 << " " << r.p1;
  }
}

TEST_F(Tau2Test, DivisionsByZeroLeaveAZeroBlock) {
  block2 none;
  EXPECT_FALSE(none.Setup(1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0));
  // D = p0 T^2 + p1 T + p2 vanishes although the terms do not.
  block2 cancelling;
  EXPECT_FALSE(cancelling.Setup(1, 1, -2, 1, 1, 0, 0, 0, 0, 0, 0));
  // A refused setup must still leave a block whose gain and every output are zero.
  for (block2 *b : {&none, &cancelling}) {
    EXPECT_EQ(b->gain, 0);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(b->Step(1), 0);
  }
}

TEST_F(Tau2Test, PeekChangesNothingAndStepClampedLimitsTheState) {
  block2 b;
  b.Setup(1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0);
  b.Step(1);
  const double first = b.Peek(1);
  // Peeking twice gives the same value and the following Step returns it, so Peek advances no
  // state.
  EXPECT_EQ(b.Peek(1), first);
  EXPECT_EQ(b.Step(1), first);

  // Each row clamps the first output 0.5 to [lo, hi]; with lo above hi, as in the last row, the
  // result is hi.
  struct Row {
    double lo, hi, out;
  } rows[] = {{0, 0.3, 0.3}, {0.8, 2, 0.8}, {0, 2, 0.5}, {0.8, 0.3, 0.3}};
  for (const Row &r : rows) {
    block2 c;
    c.Setup(1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(c.StepClamped(1, r.lo, r.hi), r.out) << r.lo << " " << r.hi;
    // The limited value is the history of the next step: 0.5 * 1 + 0.5 * y1.
    EXPECT_DOUBLE_EQ(c.Step(1), 0.5 + 0.5 * r.out) << r.lo << " " << r.hi;
  }
}

TEST_F(Tau2Test, DelaySamplesFollowTheRoundedRatio) {
  struct Row {
    double period, delay;
    std::int32_t samples;
  } rows[] = {
      {1, 0, 0},   {1, 0.4, 0}, {1, 0.5, 0}, {1, 1.0, 1},   {1, 2.0, 1},   {1, 2.5, 2},
      {1, 3.0, 3}, {1, -5, 0},  {1, 4.0, 3}, {0.5, 1.5, 3}, {0.5, 2.0, 3}, {2, 7, 3},
  };
  for (const Row &r : rows) {
    ASSERT_TRUE(SetSamplePeriod(r.period));
    blockT d;
    ASSERT_TRUE(d.Setup(r.delay, 0));
    EXPECT_GE(d.delay, 0);
    // A recorded input 1, 2, 3, ... comes out shifted by the number of samples.
    for (int k = 1; k <= 10; ++k) {
      // Output at step k is input k - samples once the line has filled, and the zero fill value
      // before.
      const double expected = k > r.samples ? k - r.samples : 0;
      // PeekAfterPush(k, k + 1) must predict what Peek(k + 1) returns after pushing k.
      const double afterPush = d.PeekAfterPush(k, k + 1);
      EXPECT_EQ(d.Peek(k), expected) << r.delay << " at " << k;
      EXPECT_EQ(d.Push(k), expected) << r.delay << " at " << k;
      EXPECT_EQ(d.Peek(k + 1), afterPush) << r.delay << " at " << k;
    }
  }
}

TEST_F(Tau2Test, DelayFillRefillAndDeepCopy) {
  blockT d;
  // Three places filled with 7 give 7 for the first three pushes, and the fourth returns the first
  // input.
  d.Setup(3, 7);
  for (double v : {1.0, 2.0, 3.0})
    EXPECT_EQ(d.Push(v), 7);
  EXPECT_EQ(d.Push(4), 1);

  blockT copy;
  copy.Assign(d);
  // The copy carries the history: its next output is the 2 pushed earlier.
  EXPECT_EQ(copy.Push(5), 2);
  EXPECT_EQ(d.Peek(0), 2); // the source's ring was not shared
  EXPECT_EQ(d.Push(5), 2);

  d.Setup(1, 9); // another delay: the history is gone
  EXPECT_EQ(d.Push(1), 9);
  EXPECT_EQ(d.Push(2), 1);

  d.SetupKeeping(1, 0); // same place count: kept
  EXPECT_EQ(d.Push(3), 2);
  d.SetupKeeping(3, 0); // another count: set up afresh
  EXPECT_EQ(d.Push(3), 0);
}

TEST_F(Tau2Test, DelaysOutsideTheCapPassThrough) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     kMaxDelayPlaces + 1.0, 1e300}) {
    blockT d;
    EXPECT_FALSE(d.Setup(bad, 0)) << bad;
    // A refused delay leaves no places, and the line passes its input straight through.
    EXPECT_EQ(d.n, 0);
    EXPECT_EQ(d.Push(3), 3);
  }
  blockT edge;
  // One below the cap is accepted and gives exactly kMaxDelayPlaces places.
  EXPECT_TRUE(edge.Setup(kMaxDelayPlaces - 1.0, 0));
  EXPECT_EQ(edge.n, kMaxDelayPlaces);
}

} // namespace
} // namespace zr::test
