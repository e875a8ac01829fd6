// Nested limits of a variable: the setters' ordering rules, the sliding control limits, the
// repair of an inconsistent set and the end-of-step events and clamps.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "VarFixture.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znVar.h"

namespace zr::test {
namespace {

class VarLimitsTest : public VarTest {};

TEST_F(VarLimitsTest, SettersIgnoreOutOfOrderValues) {
  struct Case {
    const char *key;
    const char *text;
    double expected;
  };
  // From valid -1000..1000, limits -100..100, control -50..50, lab -10..10, deviation 0..10.
  const Case cases[] = {
      {"validll", "2000", -1000},  {"validll", "-2000", -2000},  {"validhl", "-2000", 1000},
      {"limitmin", "150", -100},   {"limitmin", "-150", -150},   {"limitmax", "-150", 100},
      {"controlmin", "60", -50},   {"controlmax", "-60", 50},    {"lablolimit", "20", -10},
      {"labhilimit", "-20", 10},   {"deviationlow", "-2000", 0}, {"deviationlow", "20", 0},
      {"deviationlow", "5", 5},    {"deviationhi", "2000", 10},  {"deviationhi", "-1", 10},
      {"deviationhi", "50", 50},   {"controll", "60", -50},      {"controll", "-200", -100},
      {"controlh", "-60", 50},     {"controlh", "200", 100},     {"maxmoveup", "-3", 3},
      {"maxmovedown", "-4", 4},    {"minmove", "-0.5", 0.5},     {"move", "-7", -7},
      {"ssedge", "2", 1},          {"ssedge", "-1", 0},          {"averagetime", "2.5", 2},
      {"averagetime", "3.5", 4},   {"averagetime", "0.3", 1},    {"averagetime", "-5", 1},
      {"averagetime", "10.4", 10},
  };
  for (const Case &c : cases) {
    auto v = NewVar(vrUV);
    SetNested(*v);
    v->SetParam(c.key, c.text);
    EXPECT_DOUBLE_EQ(v->GetParamValue(c.key), c.expected) << c.key << " := " << c.text;
  }
}

// A bound's key given what is no finite number leaves the bound as it is, as it leaves one beyond
// its partner: a script, a rule, a link or a file can give "NaN" or "Inf".
TEST_F(VarLimitsTest, NoBoundKeyStoresWhatIsNoFiniteNumber) {
  const char *keys[] = {"validll",      "validhl",     "limitmin",     "limitmax",    "controll",
                        "controlh",     "controlmin",  "controlmax",   "lablolimit",  "labhilimit",
                        "deviationlow", "deviationhi", "softdeltamin", "softdeltamax"};
  const auto bounds = [](const TVar &v) {
    return std::array<double, 14>{v.ValidLL,      v.ValidHL,     v.LimitMin,     v.LimitMax,    v.ControlL,
                                  v.ControlH,     v.ControlMin,  v.ControlMax,   v.LabLoLimit,  v.LabHiLimit,
                                  v.DeviationLow, v.DeviationHi, v.SoftDeltaMin, v.SoftDeltaMax};
  };
  for (std::uint8_t role : {vrCV, vrMV}) {
    for (const char *key : keys) {
      for (const char *text : {"NaN", "nan", "Inf", "-Inf", "+Inf"}) {
        auto v = NewVar(role);
        SetNested(*v);
        v->SetParam("limited", "true");
        v->SetParam("softdeltamin", "5");
        const auto before = bounds(*v);
        v->SetParam(key, text);
        EXPECT_EQ(bounds(*v), before) << RoleText(role) << " " << key << " := " << text;
      }
    }
    // The range setters take the bound that is a number and leave the other.
    auto v = NewVar(role);
    SetNested(*v);
    v->SetControlRange("NaN", "20");
    v->SetLimitRange("-Inf", "80");
    v->SetValidRange("-900", "Inf");
    EXPECT_EQ(
        (std::array<double, 6>{v->ValidLL, v->ValidHL, v->LimitMin, v->LimitMax, v->ControlL, v->ControlH}),
        (std::array<double, 6>{-900, 1000, -100, 80, -50, 20}))
        << RoleText(role);
  }
}

// A band typed wholly beyond the engineering limits lands on their nearest end; one that reaches
// into them is clamped as before. Figures of the example's variables.
TEST_F(VarLimitsTest, ATypedBandWhollyBeyondTheLimitsLandsOnTheirNearestEnd) {
  struct Range {
    double lo, hi;
    bool operator==(const Range &) const = default;
  };
  const struct {
    std::uint8_t role;
    bool limited;
    Range limits, band;
    const char *lo, *hi;
    Range want;
  } cases[] = {
      {vrCV, true, {30, 90}, {50, 66}, "95", "100", {90, 90}},
      {vrCV, true, {30, 90}, {50, 66}, "100", "95", {90, 90}},
      {vrCV, true, {30, 90}, {50, 66}, "-10", "20", {30, 30}},
      {vrCV, false, {30, 90}, {50, 66}, "95", "100", {90, 90}},
      {vrMV, false, {10, 90}, {20, 70}, "95", "100", {90, 90}},
      {vrMV, false, {10, 90}, {20, 70}, "0", "5", {10, 10}},
      {vrMV, false, {2, 15}, {4, 12}, "-7.46", "-5.55", {2, 2}},
      // Reaching into the limits: the clamp of each bound.
      {vrCV, true, {30, 90}, {50, 66}, "20", "60", {30, 60}},
      {vrCV, true, {30, 90}, {50, 66}, "70", "100", {70, 90}},
      {vrMV, false, {10, 90}, {20, 70}, "0", "100", {10, 90}},
  };
  for (const auto &c : cases) {
    auto v = NewVar(c.role);
    v->SetValidRange("-1000", "1000");
    v->SetLimitRange(FloatToText(c.limits.lo), FloatToText(c.limits.hi));
    v->SetControlRange(FloatToText(c.band.lo), FloatToText(c.band.hi));
    v->SetParam("limited", c.limited ? "true" : "false");
    v->SetControlRange(c.lo, c.hi);
    const std::string what = RoleText(c.role) + " " + c.lo + ".." + c.hi;
    EXPECT_EQ((Range{v->ControlL, v->ControlH}), c.want) << what;
    EXPECT_FALSE(v->CorrectLimits()) << what << ": the set nests, nothing to tell";
  }
}

TEST_F(VarLimitsTest, ControlMinKeyAlsoMovesTheOperatorLimit) {
  auto v = NewVar(vrUV);
  SetNested(*v);
  v->SetParam("controlmin", "-20");
  EXPECT_DOUBLE_EQ(v->ControlMin, -20);
  EXPECT_DOUBLE_EQ(v->ControlL, -20);
  v->SetParam("controlmax", "30");
  EXPECT_DOUBLE_EQ(v->ControlMax, 30);
  EXPECT_DOUBLE_EQ(v->ControlH, 30);
}

// A limited CV at controlmin 0 whose operator limit is raised to 10.
class SlidingLimitsTest : public VarTest {
protected:
  std::unique_ptr<TVar> LimitedCV(const char *maxMoveUp) {
    auto v = NewVar(vrCV);
    SetNested(*v);
    v->SetParam("maxmoveup", "0");
    v->SetParam("maxmovedown", "0");
    v->SetParam("limited", "true");
    v->SetControlRange("0", "50");
    v->SetParam("maxmoveup", maxMoveUp);
    v->SetParam("maxmovedown", maxMoveUp);
    return v;
  }
};

TEST_F(SlidingLimitsTest, RateLimitedUpToTheOperatorLimit) {
  auto v = LimitedCV("2");
  ASSERT_DOUBLE_EQ(v->ControlMin, 0);
  v->SetParam("controll", "10");
  EXPECT_DOUBLE_EQ(v->ControlL, 10);
  EXPECT_DOUBLE_EQ(v->ControlMin, 2);
  const double expected[] = {4, 6, 8, 10, 10};
  for (double e : expected) {
    v->FollowControlLimits();
    EXPECT_DOUBLE_EQ(v->ControlMin, e);
  }
  // The upper sliding limit follows a lowered controlh at maxmovedown per step.
  v->SetParam("controlh", "45");
  EXPECT_DOUBLE_EQ(v->ControlMax, 48);
  v->FollowControlLimits();
  EXPECT_DOUBLE_EQ(v->ControlMax, 46);
  v->FollowControlLimits();
  EXPECT_DOUBLE_EQ(v->ControlMax, 45);
}

TEST_F(SlidingLimitsTest, NoRateLimitJumpsAtOnce) {
  auto v = LimitedCV("0");
  v->SetParam("controll", "10");
  EXPECT_DOUBLE_EQ(v->ControlMin, 10);
  v->SetParam("controlh", "20");
  EXPECT_DOUBLE_EQ(v->ControlMax, 20);
}

TEST_F(SlidingLimitsTest, UnlimitedOrOtherRolesFollowEverySet) {
  for (std::uint8_t role : {vrCV, vrMV}) {
    auto v = LimitedCV("2");
    v->Role = role;
    if (role == vrCV) v->SetParam("limited", "false");
    v->SetParam("controll", "10");
    v->SetParam("controlh", "20");
    EXPECT_DOUBLE_EQ(v->ControlMin, 10);
    EXPECT_DOUBLE_EQ(v->ControlMax, 20);
  }
}

TEST_F(SlidingLimitsTest, SlidingLimitBelowTheEngineeringLimitJumpsToItFirst) {
  auto v = LimitedCV("2");
  v->ControlMin = -300; // left behind by an older set of limits
  v->FollowControlLimits();
  // d is taken against the old controlmin, then added after the jump to limitmin.
  EXPECT_DOUBLE_EQ(v->ControlMin, -98);
}

// controlmin + d can round one step past the operator's limit, beyond a partner standing there, and
// be refused at every step: a step the rate leaves whole lands on the limit itself.
TEST_F(SlidingLimitsTest, AStepTheRateLeavesWholeLandsOnTheOperatorLimit) {
  const auto limitedCV = [this] {
    auto v = NewVar(vrCV);
    v->SetValidRange("0", "150");
    v->SetLimitRange("30", "90");
    v->SetControlRange("50", "66");
    v->SetParam("limited", "true");
    v->SetParam("maxmoveup", "100");
    v->SetParam("maxmovedown", "100");
    return v;
  };
  // As the value dialog applies a band.
  const auto apply = [](TVar &v, const std::string &lo, const std::string &hi) {
    v.SetControlRange(lo, hi);
    v.CorrectLimits();
  };
  const auto expectOnTheBand = [](TVar &v, const std::string &what) {
    for (int step = 1; step <= 100; ++step) {
      v.FollowControlLimits();
      if (step < 3) continue;
      ASSERT_EQ(v.ControlMin, v.ControlL) << what << " step " << step;
      ASSERT_EQ(v.ControlMax, v.ControlH) << what << " step " << step;
    }
  };
  const struct {
    const char *before[2]; // "" keeps 50..66
    const char *band[2];
  } cases[] = {
      {{"", ""}, {"30.02", "30.02"}},
      {{"30.56", "62.68"}, {"62.68", "62.68"}},
      {{"30.49", "62.61"}, {"30.49", "30.49"}},
  };
  for (const auto &c : cases) {
    auto v = limitedCV();
    const std::string what = std::string(c.before[0]) + ".." + c.before[1] + " then " + c.band[0];
    if (*c.before[0]) {
      apply(*v, c.before[0], c.before[1]);
      expectOnTheBand(*v, what + " before");
    }
    apply(*v, c.band[0], c.band[1]);
    expectOnTheBand(*v, what);
  }
  // Every one-point band of two decimals within the limits.
  for (int hundredths = 3000; hundredths <= 9000 && !HasFailure(); ++hundredths) {
    auto v = limitedCV();
    const std::string text = std::to_string(hundredths / 100) + "." + std::to_string(hundredths % 100 / 10) +
                             std::to_string(hundredths % 10);
    apply(*v, text, text);
    expectOnTheBand(*v, text);
  }
}

TEST_F(VarLimitsTest, RangeSettersSwapAndMovePastTheOldRange) {
  auto v = NewVar(vrUV);
  SetNested(*v);
  v->SetControlRange("70", "60"); // above the old controlh 50: the high bound goes first
  EXPECT_DOUBLE_EQ(v->ControlL, 60);
  EXPECT_DOUBLE_EQ(v->ControlH, 70);
  v->SetLimitRange("300", "200");
  EXPECT_DOUBLE_EQ(v->LimitMin, 200);
  EXPECT_DOUBLE_EQ(v->LimitMax, 300);
  v->SetValidRange("-3000", "-2000");
  EXPECT_DOUBLE_EQ(v->ValidLL, -3000);
  EXPECT_DOUBLE_EQ(v->ValidHL, -2000);
  v->SetValidRange("abc", "5"); // unreadable text is 0
  EXPECT_DOUBLE_EQ(v->ValidLL, 0);
  EXPECT_DOUBLE_EQ(v->ValidHL, 5);
}

TEST_F(VarLimitsTest, CorrectLimitsPullsLimitsIntoTheValidRangeAndReportsItForACV) {
  for (std::uint8_t role : {vrMV, vrCV}) {
    auto v = NewVar(role);
    SetNested(*v);
    v->SetParam("limitmax", "1200");
    EXPECT_EQ(v->CorrectLimits(), role == vrCV);
    EXPECT_DOUBLE_EQ(v->LimitMax, 1000);
  }
}

TEST_F(VarLimitsTest, CorrectLimitsSwapsReversedPairsAndPullsControlLimits) {
  auto v = NewVar(vrMV);
  SetNested(*v);
  v->ValidLL = 100;
  v->ValidHL = -100;
  ASSERT_TRUE(v->CorrectLimits());
  EXPECT_DOUBLE_EQ(v->ValidLL, -100);
  EXPECT_DOUBLE_EQ(v->ValidHL, 100);

  v->SetParam("limitmax", "40"); // below controlh 50
  ASSERT_TRUE(v->CorrectLimits());
  EXPECT_DOUBLE_EQ(v->ControlH, 40);
  EXPECT_DOUBLE_EQ(v->ControlMax, 40);
  EXPECT_FALSE(v->CorrectLimits());
}

TEST_F(VarLimitsTest, CorrectLimitsRepairsSoftMargins) {
  auto v = NewVar(vrCV);
  SetNested(*v);
  v->SetControlRange("0", "30");
  v->SetParam("softdeltamax", "-5");
  v->SetParam("softdeltamin", "40");
  ASSERT_TRUE(v->CorrectLimits());
  EXPECT_DOUBLE_EQ(v->SoftDeltaMax, 5);
  EXPECT_DOUBLE_EQ(v->SoftDeltaMin, 10);
}

// A margin equal to the band's width but for the rounding of the subtraction is the whole band.
TEST_F(VarLimitsTest, AMarginAsWideAsTheBandIsNoCorrection) {
  const struct {
    const char *lo, *hi, *margin;
    bool told;
  } cases[] = {
      {"0.95", "1.15", "0.2", false}, // 1.15 - 0.95 lies one step below 0.2
      {"65.7", "80.1", "14.4", false},  {"0", "30", "30", false},
      {"0.95", "1.15", "0.2001", true}, {"65.7", "80.1", "14.41", true},
  };
  for (const auto &c : cases) {
    auto v = NewVar(vrCV);
    SetNested(*v);
    v->SetControlRange(c.lo, c.hi);
    v->SetParam("softdeltamin", c.margin);
    v->SetParam("softdeltamax", c.margin);
    const double typed = v->SoftDeltaMin;
    const std::string what = std::string(c.lo) + ".." + c.hi + " with " + c.margin;
    EXPECT_EQ(v->CorrectLimits(), c.told) << what;
    const double want = c.told ? (v->ControlH - v->ControlL) / 3 : typed;
    EXPECT_EQ(v->SoftDeltaMin, want) << what;
    EXPECT_EQ(v->SoftDeltaMax, want) << what;
    EXPECT_FALSE(v->CorrectLimits()) << what;
  }
}

// Every pair of limits within the pair that holds it.
void ExpectNests(const TVar &v, const std::string &what) {
  EXPECT_LE(v.ValidLL, v.LimitMin) << what;
  EXPECT_LE(v.LimitMin, v.ControlL) << what;
  EXPECT_LE(v.ControlL, v.ControlH) << what;
  EXPECT_LE(v.ControlH, v.LimitMax) << what;
  EXPECT_LE(v.LimitMax, v.ValidHL) << what;
  EXPECT_LE(v.ControlMin, v.ControlMax) << what;
}

std::array<double, 10> AllLimits(const TVar &v) {
  return {v.ValidLL,  v.ValidHL,    v.LimitMin,   v.LimitMax,     v.ControlL,
          v.ControlH, v.ControlMin, v.ControlMax, v.SoftDeltaMin, v.SoftDeltaMax};
}

// A pair that an edit left beyond the pair that holds it, in part or whole, is pulled into it; the
// range typed stays where it holds the others.
TEST_F(VarLimitsTest, CorrectLimitsPullsEveryPairIntoThePairThatHoldsIt) {
  struct Range {
    double lo, hi;
  };
  struct Case {
    const char *what;
    std::uint8_t role;
    Range valid, limits, control;     // before the edit, the example's figures
    std::function<void(TVar &)> edit; // through the setters the pages use
    Range wantValid, wantLimits, wantControl, wantSliding;
    bool repaired = true; // false: the edit itself left the set nested
  };
  const auto mvLimits = [](const char *lo, const char *hi) {
    return [=](TVar &v) {
      v.SetValidRange(lo, hi);
      v.SetLimitRange(lo, hi);
    };
  };
  // Single-key sets, as a script, a rule, a link or a file make them.
  using Keys = std::vector<std::pair<const char *, const char *>>;
  const auto keys = [](Keys sets, std::function<void(TVar &)> then = {}) {
    return [=](TVar &v) {
      for (const auto &[key, text] : sets)
        v.SetParam(key, text);
      if (then) then(v);
    };
  };
  // No key stores a bound that is not a number; the repair still mends one stored some other way.
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const auto stored = [](std::vector<double TVar::*> fields) {
    return [=](TVar &v) {
      for (double TVar::*field : fields)
        v.*field = nan;
    };
  };
  const Case cases[] = {
      {"valid range narrowed below the control band",
       vrCV,
       {0, 150},
       {30, 90},
       {50, 66},
       [](TVar &v) { v.SetValidRange("0", "40"); },
       {0, 40},
       {30, 40},
       {40, 40},
       {40, 40}},
      {"valid range moved above the limits",
       vrCV,
       {0, 150},
       {30, 90},
       {50, 66},
       [](TVar &v) { v.SetValidRange("100", "150"); },
       {100, 150},
       {100, 100},
       {100, 100},
       {100, 100}},
      {"limits moved above the control band",
       vrMV,
       {0, 120},
       {10, 90},
       {48, 56},
       mvLimits("58", "62"),
       {58, 62},
       {58, 62},
       {58, 58},
       {58, 58}},
      {"the band typed again below the limits",
       vrMV,
       {0, 120},
       {10, 90},
       {48, 56},
       [&](TVar &v) {
         mvLimits("58", "62")(v);
         v.SetControlRange("48", "56"); // placed whole, on the limits' nearest end
       },
       {58, 62},
       {58, 62},
       {58, 58},
       {58, 58},
       false},
      {"limits moved below the control band",
       vrMV,
       {0, 120},
       {10, 90},
       {20, 70},
       mvLimits("0", "15"),
       {0, 15},
       {0, 15},
       {15, 15},
       {15, 15}},
      // A limited CV's sliding limits take a step of at most maxmoveup (100) toward the band.
      {"limits typed above the valid range",
       vrCV,
       {0, 200},
       {40, 110},
       {65, 80},
       [](TVar &v) { v.SetLimitRange("300", "400"); },
       {0, 200},
       {200, 200},
       {200, 200},
       {165, 180}},
      {"limits and band wholly above the valid range",
       vrCV,
       {-1000, 1000},
       {-100, 100},
       {-50, 50},
       [](TVar &v) {
         v.SetLimitRange("2000", "3000");
         v.SetControlRange("2100", "2900");
       },
       {-1000, 1000},
       {1000, 1000},
       {1000, 1000},
       {150, 250}},
      // The setters leave the band reversed (controll raised to limitmin above controlh), and the
      // limits then move beyond it.
      {"band reversed by the keys, limits then moved above the valid range",
       vrCV,
       {0, 150},
       {30, 90},
       {50, 66},
       keys({{"limitmin", "70"},
             {"controll", "60"},
             {"limitmax", "150"},
             {"limitmin", "100"},
             {"validhl", "80"}}),
       {0, 80},
       {80, 80},
       {80, 80},
       {80, 80}},
      {"band reversed below, limits moved under the valid range, then a scenario's low limit",
       vrCV,
       {0, 150},
       {30, 90},
       {50, 66},
       keys({{"limitmin", "-20"}, {"limitmax", "-10"}, {"controlh", "60"}, {"limitmax", "-15"}},
            [](TVar &v) { v.SetControlL(55); }),
       {0, 150},
       {0, 0},
       {0, 0},
       {0, 0}},
      {"an MV's band reversed by the keys, limits then moved above the valid range",
       vrMV,
       {0, 120},
       {10, 90},
       {20, 70},
       keys({{"limitmin", "75"},
             {"controll", "60"},
             {"limitmax", "150"},
             {"limitmin", "100"},
             {"validhl", "80"}}),
       {0, 80},
       {80, 80},
       {80, 80},
       {80, 80}},
      {"an MV's band reversed by the keys, limits then moved below the valid range",
       vrMV,
       {0, 120},
       {10, 90},
       {20, 70},
       keys(
           {{"limitmax", "15"}, {"controlh", "30"}, {"limitmin", "0"}, {"limitmax", "5"}, {"validll", "10"}}),
       {10, 120},
       {10, 10},
       {10, 10},
       {10, 10}},
      // The typed band is placed whole, with its sliding limits.
      {"an MV's limits moved above its band, then the value dialog's range",
       vrMV,
       {0, 120},
       {10, 90},
       {50, 66},
       keys({{"limitmax", "80"}, {"limitmin", "70"}}, [](TVar &v) { v.SetControlRange("10", "70"); }),
       {0, 120},
       {70, 80},
       {70, 70},
       {70, 70},
       false},
      // A bound that is not a number takes the holding pair's; the valid range's the nearest inside.
      {"a control limit that is not a number",
       vrCV,
       {0, 150},
       {30, 90},
       {50, 66},
       stored({&TVar::ControlL}),
       {0, 150},
       {30, 90},
       {30, 66},
       {30, 66}},
      {"a valid limit that is not a number",
       vrCV,
       {0, 150},
       {30, 90},
       {50, 66},
       stored({&TVar::ValidHL}),
       {0, 90},
       {30, 90},
       {50, 66},
       {50, 66}},
      {"an MV's limit that is not a number",
       vrMV,
       {0, 120},
       {10, 90},
       {20, 70},
       stored({&TVar::LimitMax, &TVar::ControlMin, &TVar::ControlL}),
       {0, 120},
       {10, 120},
       {10, 70},
       {10, 70}},
      {"a soft margin that is not a number",
       vrCV,
       {0, 150},
       {30, 90},
       {50, 66},
       stored({&TVar::SoftDeltaMin}),
       {0, 150},
       {30, 90},
       {50, 66},
       {50, 66}},
  };
  for (const Case &c : cases) {
    auto v = NewVar(c.role);
    v->SetValidRange(FloatToText(c.valid.lo), FloatToText(c.valid.hi));
    v->SetLimitRange(FloatToText(c.limits.lo), FloatToText(c.limits.hi));
    v->SetControlRange(FloatToText(c.control.lo), FloatToText(c.control.hi));
    v->SetParam("maxmoveup", "100");
    v->SetParam("maxmovedown", "100");
    v->SetParam("limited", "true");
    c.edit(*v);
    EXPECT_EQ(v->CorrectLimits(), c.repaired) << c.what;
    ExpectNests(*v, c.what);
    const std::pair<Range, std::array<double, 2>> got[] = {
        {c.wantValid, {v->ValidLL, v->ValidHL}},
        {c.wantLimits, {v->LimitMin, v->LimitMax}},
        {c.wantControl, {v->ControlL, v->ControlH}},
        {c.wantSliding, {v->ControlMin, v->ControlMax}},
    };
    for (const auto &[want, is] : got) {
      EXPECT_DOUBLE_EQ(is[0], want.lo) << c.what;
      EXPECT_DOUBLE_EQ(is[1], want.hi) << c.what;
    }
    EXPECT_GE(v->SoftDeltaMin, 0) << c.what;
    EXPECT_LE(v->SoftDeltaMin, v->ControlH - v->ControlL) << c.what;
    EXPECT_GE(v->SoftDeltaMax, 0) << c.what;
    EXPECT_LE(v->SoftDeltaMax, v->ControlH - v->ControlL) << c.what;
    // The repaired set nests: a second repair finds nothing and changes nothing.
    const auto repaired = AllLimits(*v);
    EXPECT_FALSE(v->CorrectLimits()) << c.what;
    EXPECT_EQ(AllLimits(*v), repaired) << c.what;
    // The sliding limits reach the band at the next steps.
    for (int step = 0; step < 20; ++step)
      v->FollowControlLimits();
    EXPECT_DOUBLE_EQ(v->ControlMin, v->ControlL) << c.what;
    EXPECT_DOUBLE_EQ(v->ControlMax, v->ControlH) << c.what;
  }
}

// Whatever set one to six single-key sets leave, one repair nests it and tells it (a CV's at least,
// whatever moved), a second finds nothing, and the sliding limits then reach the band and stay.
TEST_F(VarLimitsTest, OneRepairNestsWhateverSetTheKeysLeave) {
  const char *keyNames[] = {"validll",  "validhl",    "limitmin",   "limitmax",     "controll",
                            "controlh", "controlmin", "controlmax", "softdeltamin", "softdeltamax"};
  const char *values[] = {"-30", "-15", "0",  "5",  "10",  "15",  "30",  "50",  "55",  "60",
                          "66",  "70",  "80", "90", "100", "150", "200", "NaN", "Inf", "-Inf"};
  const char *rates[] = {"0", "1", "100"};
  const auto same = [](const std::array<double, 10> &a, const std::array<double, 10> &b) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
  };
  std::mt19937 random(73);
  const auto pick = [&](const auto &list) { return list[random() % std::size(list)]; };
  for (int run = 0; run < 4000 && !HasFailure(); ++run) {
    const std::uint8_t role = std::array<std::uint8_t, 4>{vrCV, vrCV, vrMV, vrDV}[run % 4];
    auto v = NewVar(role);
    v->SetValidRange("0", "150");
    v->SetLimitRange("30", "90");
    v->SetControlRange("50", "66");
    v->SetParam("limited", run % 4 == 1 ? "false" : "true");
    v->SetParam("maxmoveup", pick(rates));
    v->SetParam("maxmovedown", pick(rates));
    std::string what = RoleText(role) + std::string(v->Limited ? " limited" : "");
    for (int n = 1 + static_cast<int>(random() % 6); n > 0; --n) {
      const char *key = pick(keyNames);
      const char *text = pick(values);
      v->SetParam(key, text);
      what += std::string(" ") + key + "=" + text;
    }
    SCOPED_TRACE(what);
    const auto keyed = AllLimits(*v);
    for (double x : keyed)
      EXPECT_TRUE(std::isfinite(x)) << "a key stored a bound that is no finite number";
    const bool told = v->CorrectLimits();
    const auto repaired = AllLimits(*v);
    if (role == vrCV) {
      EXPECT_EQ(told, !same(keyed, repaired));
    } else if (!told) {
      auto limitsAsKeyed = repaired;
      limitsAsKeyed[2] = keyed[2];
      limitsAsKeyed[3] = keyed[3];
      EXPECT_TRUE(same(keyed, limitsAsKeyed)) << "only an MV's limits move untold";
    }
    for (double x : repaired)
      EXPECT_FALSE(std::isnan(x));
    ExpectNests(*v, what);
    const double w = v->ControlH - v->ControlL;
    EXPECT_TRUE(v->SoftDeltaMin >= 0 && v->SoftDeltaMin <= w && v->SoftDeltaMax >= 0 && v->SoftDeltaMax <= w);
    EXPECT_FALSE(v->CorrectLimits());
    EXPECT_TRUE(same(AllLimits(*v), repaired));
    for (int step = 0; step < 250; ++step)
      v->FollowControlLimits();
    EXPECT_EQ(v->ControlMin, v->ControlL);
    EXPECT_EQ(v->ControlMax, v->ControlH);
  }
}

TEST_F(VarLimitsTest, CorrectLimitsLeavesASetThatNestsAsItIs) {
  for (std::uint8_t role : {vrCV, vrMV}) {
    auto v = NewVar(role);
    SetNested(*v);
    v->SetParam("limited", "true");
    v->SetParam("maxmoveup", "2");
    v->SetParam("controll", "-40"); // a limited CV's sliding limit is still on its way
    const double sliding[] = {v->ControlMin, v->ControlMax};
    EXPECT_FALSE(v->CorrectLimits());
    EXPECT_DOUBLE_EQ(v->ControlMin, sliding[0]);
    EXPECT_DOUBLE_EQ(v->ControlMax, sliding[1]);
    EXPECT_DOUBLE_EQ(v->ControlL, -40);
  }
}

// The sliding limits at once, whichever way they move.
TEST_F(VarLimitsTest, SetSlidingLimitsMovesPastTheOldPair) {
  auto v = NewVar(vrMV);
  SetNested(*v);
  v->SetSlidingLimits(60, 70);
  EXPECT_DOUBLE_EQ(v->ControlMin, 60);
  EXPECT_DOUBLE_EQ(v->ControlMax, 70);
  v->SetSlidingLimits(-80, -70);
  EXPECT_DOUBLE_EQ(v->ControlMin, -80);
  EXPECT_DOUBLE_EQ(v->ControlMax, -70);
}

// ---- UpdateValue --------------------------------------------------------------------------------

class UpdateValueTest : public VarTest {
protected:
  // A limited variable: valid -1000..1000, limits -100..100, sliding and operator limits -50..50.
  std::unique_ptr<TVar> Limited(std::uint8_t role) {
    auto v = NewVar(role);
    SetNested(*v);
    v->SetParam("limited", "true");
    return v;
  }
};

TEST_F(UpdateValueTest, EventBandsAndAlarms) {
  struct Case {
    double proc, calc;
    std::uint8_t event;
    bool alarmL, alarmH;
  };
  const Case cases[] = {
      {0, 0, veNormal, false, false},
      {0, 50.00005, veAtMaxLimit, false, false},
      {0, 50.0002, veControlMax, false, false},
      {0, -50.00005, veAtMinLimit, false, false},
      {0, -50.0002, veControlMin, false, false},
      {-100.0002, 0, veAlarmMin, true, false},
      {100.0002, 0, veAlarmMax, false, true},
      {100.00005, 0, veNormal, false, false},
      {100.0002, 50, veAtMaxLimit, false, true}, // a later band wins over the alarm's event
  };
  for (const Case &c : cases) {
    auto v = Limited(vrCV);
    v->ProcValue = c.proc;
    v->CalcValue = c.calc;
    v->UpdateValue();
    EXPECT_EQ(v->EventType, c.event) << c.proc << " " << c.calc;
    EXPECT_EQ(v->AlarmL, c.alarmL) << c.proc;
    EXPECT_EQ(v->AlarmH, c.alarmH) << c.proc;
    EXPECT_DOUBLE_EQ(v->CorrValue, c.calc);
  }
}

// At a limit of 0 the tolerance itself decides: the value 0.0001 (0.0005) stored as a double lies
// just above the tolerance taken in extended precision, so it is past the limit, not at it.
TEST_F(UpdateValueTest, TolerancesAreTakenInExtendedPrecision) {
  auto v = Limited(vrPOV);
  v->ControlMax = v->ControlH = 0;
  v->CalcValue = 0.0001;
  v->SSValue = 0.0005;
  v->SetParam("optimizationdirect", "3");
  v->UpdateValue();
  EXPECT_EQ(v->EventType, veControlMax);
  EXPECT_EQ(v->SSEvent, veControlMax);
}

TEST_F(UpdateValueTest, UnlimitedVariableHasNoEvents) {
  auto v = Limited(vrCV);
  v->SetParam("limited", "false");
  v->ProcValue = 500;
  v->CalcValue = 60;
  v->EventType = veMaxMoveUp;
  v->UpdateValue();
  EXPECT_EQ(v->EventType, veNormal);
  EXPECT_FALSE(v->AlarmH);
}

TEST_F(UpdateValueTest, ClampsByRole) {
  struct Case {
    std::uint8_t role;
    double corr, ss;
  };
  // calc 2000 (innovation 0) and ssvalue 70 before the call.
  const Case cases[] = {
      {vrCV, 1000, 70},  // valid range only
      {vrMV, 100, 50},   // engineering limits, then sliding limits for ssvalue
      {vrPOV, 1000, 70}, //
      {vrUV, 2000, 70},  // no clamps
      {vrDV, -1, 70},    // left alone: corrvalue is not even recomputed
  };
  for (const Case &c : cases) {
    auto v = Limited(c.role);
    v->CorrValue = -1;
    v->CalcValue = 2000;
    v->SSValue = 70;
    v->UpdateValue();
    EXPECT_DOUBLE_EQ(v->CorrValue, c.corr) << int(c.role);
    EXPECT_DOUBLE_EQ(v->SSValue, c.ss) << int(c.role);
  }
}

TEST_F(UpdateValueTest, SteadyStateEventBandsRunFromTheSlidingToTheOperatorLimit) {
  struct Case {
    double ss;
    std::uint8_t event;
  };
  // Sliding limits -50..50, operator limits -40..40 (an unlimited-rate CV would jump, so set
  // the operator limits directly).
  const Case cases[] = {{0, veNormal},           {-45, veAtMinLimit},   {-39.9996, veAtMinLimit},
                        {-39.999, veNormal},     {45, veAtMaxLimit},    {39.9996, veAtMaxLimit},
                        {-50.001, veControlMin}, {50.001, veControlMax}};
  for (const Case &c : cases) {
    auto v = Limited(vrPOV);
    v->ControlL = -40;
    v->ControlH = 40;
    v->SetParam("optimizationdirect", "3");
    v->SSValue = c.ss;
    v->UpdateValue();
    EXPECT_EQ(v->SSEvent, c.event) << c.ss;
  }
  auto none = Limited(vrPOV);
  none->SetParam("optimizationdirect", "0");
  none->SSValue = 45;
  none->SSEvent = veControlMax;
  none->UpdateValue();
  EXPECT_EQ(none->SSEvent, veNormal);
}

TEST_F(UpdateValueTest, StatusOkInsideTheControlRangeOnlyWithTheSwitchOff) {
  for (bool extra : {false, true}) {
    ExtraChecksGuard guard(extra);
    for (std::uint8_t role : {vrCV, vrMV, vrUV}) {
      auto v = Limited(role);
      v->Status = 0;
      v->SSValue = 10;
      v->UpdateValue();
      EXPECT_EQ(v->Status, !extra && role != vrUV ? kVarStatusOk : 0) << extra << int(role);
    }
  }
}

} // namespace
} // namespace zr::test
