// Fuzzy rule sets against fuzzylite's zero-order Takagi-Sugeno engine on one 20-rule system.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "RuleFixture.h"
#include "support/FuzzyReference.h"

namespace zr::test {
namespace {

class FuzzyliteReference : public RuleTest {};

// True when x lies more than 1e-6 from every corner of the input's levels (fuzzylite compares
// with that tolerance).
bool AwayFromCorners(const TFuzzySet &set, double x) {
  // Levels are numbered from 1, so the loop runs up to fuzzyLevelCount inclusive and checks all
  // four corners of each level. A set with no levels accepts every x.
  for (std::int32_t k = 1; k <= set.fuzzyLevelCount; ++k) {
    const TFuzzyLevel &l = set.Level(k);
    for (double a : {l.a0, l.a1, l.a2, l.a3})
      if (std::fabs(x - a) <= 1e-6) return false;
  }
  return true;
}

TEST_F(FuzzyliteReference, SameOutputsOverTheInputRanges) {
  FuzzyRefRuleSet rs(Proc());
  ASSERT_TRUE(rs.Rules->Engine.FuzzyMode);
  auto engine = MakeFuzzyliteReference(rs);
  std::string status;
  ASSERT_TRUE(engine->isReady(&status)) << status;

  // A fixed seed keeps the 500 samples the same on every run. Each input is drawn uniformly over
  // its own Min..Max.
  std::mt19937 random(20261214);
  int compared = 0;
  for (int sample = 0; sample < 500; ++sample) {
    double x[3];
    bool usable = true;
    for (int i = 0; i < 3; ++i) {
      const FuzzyRefVar &d = kFuzzyRefInputs[i];
      x[i] = std::uniform_real_distribution<double>(d.Min, d.Max)(random);
      usable = usable && AwayFromCorners(rs.InputSet(i), x[i]);
    }
    // One input near a corner drops the whole sample, so compared counts only the samples that
    // were kept.
    if (!usable) continue;
    rs.SetInputs(x);
    rs.Rules->Execute();
    for (int i = 0; i < 3; ++i)
      engine->setInputValue(kFuzzyRefInputs[i].Name, rs.Inputs[i]->GetParamValue("value"));
    engine->process();
    for (int o = 0; o < 2; ++o) {
      SCOPED_TRACE(testing::Message() << "sample " << sample << " output " << o);
      const double reference = engine->getOutputValue(kFuzzyRefOutputs[o].Name);
      const double ours = rs.OutputSet(o).output;
      double strength = 0;
      for (std::int32_t k = 1; k <= rs.OutputSet(o).fuzzyLevelCount; ++k)
        strength += rs.OutputSet(o).Level(k).StrengthSum;
      // fuzzylite gives NaN when no rule fired for this output, and the system must then have
      // written 0.
      if (std::isnan(reference)) {
        EXPECT_EQ(ours, 0) << "no rule fired";
        continue;
      }
      if (IsNearZero(strength)) continue; // the system's own zero test
      // The tolerance is relative above magnitude 1 and absolute below it: a reference of 250
      // allows 2.5e-7, and one of 0.2 allows 1e-9.
      EXPECT_NEAR(ours, reference, 1e-9 * std::max(1.0, std::fabs(reference)));
      EXPECT_EQ(rs.Outputs[o]->GetParam("value"), FloatToText(ours));
      ++compared;
    }
  }
  // At most 1000 comparisons can happen (500 samples by 2 outputs). More than 500 needs over half
  // of them to pass both the corner filter and the strength filter.
  EXPECT_GT(compared, 500) << "most samples fire rules for both outputs";
}

TEST_F(FuzzyliteReference, WhereNoRuleFiresTheSystemKeepsZero) {
  FuzzyRefRuleSet rs(Proc());
  auto engine = MakeFuzzyliteReference(rs);
  const double below[3] = {-10, -60, -1};
  // Presetting 5 shows that the 0 checked below was written by the pass rather than left over.
  rs.Outputs[0]->SetParam("value", "5");
  rs.SetInputs(below);
  rs.Rules->Execute();
  for (int i = 0; i < 3; ++i)
    engine->setInputValue(kFuzzyRefInputs[i].Name, below[i]);
  engine->process();
  for (int o = 0; o < 2; ++o) {
    EXPECT_TRUE(std::isnan(engine->getOutputValue(kFuzzyRefOutputs[o].Name)));
    EXPECT_EQ(rs.OutputSet(o).output, 0);
    EXPECT_EQ(rs.Outputs[o]->GetParamValue("value"), 0);
  }
}

} // namespace
} // namespace zr::test
