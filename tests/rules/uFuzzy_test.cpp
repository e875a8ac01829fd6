// Fuzzy levels and fuzzy sets: memberships, default levels, level lookup and defuzzification.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "model/znError.h"
#include "rules/uFuzzy.h"

namespace zr {
namespace {

// Builds a level through SetParams, which the corner test below shows sorts the four corners into
// ascending order and sets sred to the middle of the top, (a1 + a2) / 2.
TFuzzyLevel MakeLevel(double a0, double a1, double a2, double a3) {
  TFuzzyLevel l;
  l.SetParams(a0, a1, a2, a3);
  return l;
}

// Memberships are checked at each corner, between the corners and past them. On the sides the
// value is linear: for corners 0, 10, 20, 30 the point 5 gives (5 - 0) / (10 - 0) = 0.5, and 25
// gives (30 - 25) / (30 - 20) = 0.5. A NaN input gives 0.
TEST(FuzzyLevel, MembershipAtEveryCorner) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char *what;
    TFuzzyLevel level;
    double x;
    double expected;
  };
  const TFuzzyLevel trapezoid = MakeLevel(0, 10, 20, 30);
  // The edge cases show how thin sides behave. A vertical edge belongs to the top, so it gives 1
  // at the edge and 0 just outside it. A side only 1e-7 wide is treated the same way, giving 1
  // even at its own foot. A level whose four corners coincide is 1 at that point only.
  const Case cases[] = {
      {"below the left foot", trapezoid, -0.001, 0},
      {"at the left foot", trapezoid, 0, 0},
      {"on the rising side", trapezoid, 5, 0.5},
      {"at the left shoulder", trapezoid, 10, 1},
      {"on the top", trapezoid, 15, 1},
      {"at the right shoulder", trapezoid, 20, 1},
      {"on the falling side", trapezoid, 25, 0.5},
      {"at the right foot", trapezoid, 30, 0},
      {"beyond the right foot", trapezoid, 31, 0},
      {"NaN", trapezoid, nan, 0},
      {"triangle peak", MakeLevel(0, 10, 10, 20), 10, 1},
      {"vertical left edge, just below", MakeLevel(10, 10, 20, 30), 9.9999, 0},
      {"vertical left edge, at it", MakeLevel(10, 10, 20, 30), 10, 1},
      {"nearly vertical left edge", MakeLevel(10, 10 + 1e-7, 20, 30), 10, 1},
      {"vertical right edge, at the foot", MakeLevel(0, 10, 20, 20), 20, 1},
      {"vertical right edge, beyond", MakeLevel(0, 10, 20, 20), 20.0001, 0},
      {"nearly vertical right edge, inside", MakeLevel(0, 10, 20, 20 + 1e-7), 20 + 5e-8, 1},
      {"nearly vertical right edge, at the foot", MakeLevel(0, 10, 20, 20 + 1e-7), 20 + 1e-7, 1},
      {"a point level at its point", MakeLevel(5, 5, 5, 5), 5, 1},
      {"a point level beside it", MakeLevel(5, 5, 5, 5), 5.001, 0},
  };
  // SCOPED_TRACE labels any failure with the case's text, and EXPECT_DOUBLE_EQ accepts a result
  // within four units in the last place.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(c.level.Membership(c.x), c.expected);
  }
}

TEST(FuzzyLevel, InitAndCornersStoredAscending) {
  // The corners are given out of order and read back sorted; sred is (10 + 20) / 2 = 15.
  TFuzzyLevel l = MakeLevel(30, 10, 20, 0);
  EXPECT_EQ(l.a0, 0);
  EXPECT_EQ(l.a1, 10);
  EXPECT_EQ(l.a2, 20);
  EXPECT_EQ(l.a3, 30);
  EXPECT_EQ(l.sred, 15);
  EXPECT_DOUBLE_EQ(l.Membership(5), 0.5);
  l.Name = "X";
  l.color = 7;
  l.WeightedSum = 1;
  // Init clears the level: the name becomes "None", and the corners, sred, colour and WeightedSum
  // become 0.
  l.Init();
  EXPECT_EQ(l.Name, "None");
  EXPECT_EQ(l.a3, 0);
  EXPECT_EQ(l.sred, 0);
  EXPECT_EQ(l.color, 0);
  EXPECT_EQ(l.WeightedSum, 0);
}

// For 2 to 7 levels over -20..80, the test checks the default names and colours, that memberships
// sum to 1, where neighbouring levels cross, and the two outer ends.
TEST(FuzzySet, DefaultLevelsForEveryCount) {
  struct Case {
    std::int32_t n;
    const char *names;
    // Seven slots cover the largest count; slots past n stay zero and are never read.
    std::int32_t colors[7];
  };
  const Case cases[] = {
      {2, "L H", {0xFF0000, 0x0000FF}},
      {3, "L M H", {0xFF0000, 0x00FF00, 0x0000FF}},
      {4, "LL L H HH", {0xFF0000, 0xCCCC00, 0x00CCCC, 0x0000FF}},
      {5, "LL L M H HH", {0xFF0000, 0xCCCC00, 0x00FF00, 0x00CCCC, 0x0000FF}},
      {6, "LL L ML MH H HH", {0xFF0000, 0xCCCC00, 0x88CC66, 0x66CC88, 0x00CCCC, 0x0000FF}},
      {7, "LL L ML M MH H HH", {0xFF0000, 0xCCCC00, 0x88CC66, 0x00FF00, 0x66CC88, 0x00CCCC, 0x0000FF}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.n);
    TFuzzySet set(nullptr);
    set.MakeDefaultLevels(c.n, -20, 80);
    ASSERT_EQ(set.fuzzyLevelCount, c.n);
    std::string names;
    for (std::int32_t k = 1; k <= c.n; ++k) {
      // The level names are joined with single spaces so they can be compared with the expected
      // list.
      names += (k > 1 ? " " : "") + set.Level(k).Name;
      EXPECT_EQ(set.Level(k).color, c.colors[k - 1]) << k;
    }
    EXPECT_EQ(names, c.names);
    // Inside the range every point's memberships add up to 1, and neighbours cross at 0.5.
    const double step = 100.0 / (c.n + 1);
    // Two hundred sample points run from -19.75 to 79.75 in steps of 0.5.
    for (double x = -19.75; x < 80; x += 0.5) {
      double sum = 0;
      for (std::int32_t k = 1; k <= c.n; ++k)
        sum += set.Level(k).Membership(x);
      EXPECT_NEAR(sum, 1.0, 1e-12) << x;
    }
    for (std::int32_t k = 1; k < c.n; ++k) {
      // Levels k and k + 1 meet halfway between their tops, at -20 + (k + 0.5) * step. For n = 3
      // and k = 1 that is 17.5.
      const double cross = -20 + (k + 0.5) * step;
      EXPECT_NEAR(set.Level(k).Membership(cross), 0.5, 1e-12);
      EXPECT_NEAR(set.Level(k + 1).Membership(cross), 0.5, 1e-12);
    }
    // The ends of the range belong to the outer shoulders; below the range is in no level.
    EXPECT_EQ(set.Level(1).Membership(-20), 1);
    EXPECT_EQ(set.Level(c.n).Membership(80), 1);
    EXPECT_EQ(set.Level(1).Membership(-20.001), 0);
    EXPECT_EQ(set.Level(c.n).Membership(80.001), 0);
  }
}

TEST(FuzzySet, ThreeDefaultLevelsOverHundred) {
  TFuzzySet set(nullptr);
  set.MakeDefaultLevels(3, 0, 100);
  // Each row holds a0, a1, a2, a3 and sred. Level 1 spans 0, 0, 25, 50, so its sred is (0 + 25) /
  // 2 = 12.5.
  const double corners[3][5] = {{0, 0, 25, 50, 12.5}, {25, 50, 50, 75, 50}, {50, 75, 100, 100, 87.5}};
  for (std::int32_t k = 1; k <= 3; ++k) {
    const TFuzzyLevel &l = set.Level(k);
    EXPECT_EQ(l.a0, corners[k - 1][0]);
    EXPECT_EQ(l.a1, corners[k - 1][1]);
    EXPECT_EQ(l.a2, corners[k - 1][2]);
    EXPECT_EQ(l.a3, corners[k - 1][3]);
    EXPECT_EQ(l.sred, corners[k - 1][4]);
  }
  // At 40, L falls as (50 - 40) / 25 = 0.4, M rises as (40 - 25) / 25 = 0.6, and H has not yet
  // started at 50.
  EXPECT_DOUBLE_EQ(set.LevelMembership("L", 40), 0.4);
  EXPECT_DOUBLE_EQ(set.LevelMembership("M", 40), 0.6);
  EXPECT_DOUBLE_EQ(set.LevelMembership("H", 40), 0);
}

TEST(FuzzySet, DefaultLevelCountClampedAndNegligibleRangeIgnored) {
  // Each pair is the count asked for and the count made. Counts below 2 give 3 levels, counts
  // above 7 give 7, and 2 through 7 are kept as asked.
  const std::pair<std::int32_t, std::int32_t> counts[] = {{-4, 3}, {0, 3}, {1, 3}, {2, 2}, {7, 7}, {9, 7}};
  for (const auto &[asked, made] : counts) {
    TFuzzySet set(nullptr);
    set.MakeDefaultLevels(asked, 0, 10);
    EXPECT_EQ(set.fuzzyLevelCount, made) << asked;
  }
  TFuzzySet set(nullptr);
  set.MakeDefaultLevels(5, 0, 10);
  // A range only 5e-7 wide makes no levels, so the five levels built over 0..10 stay in place.
  set.MakeDefaultLevels(3, 4, 4 + 5e-7);
  EXPECT_EQ(set.fuzzyLevelCount, 5);
  EXPECT_EQ(set.Level(5).a3, 10);
}

// Limits far apart are finite, and so must be every corner and centre made from them: the range
// itself, max - min, is past the largest number.
TEST(FuzzySet, DefaultLevelsOfFiniteLimitsAreFiniteHoweverFarApart) {
  const double top = std::numeric_limits<double>::max();
  // In every pair, max - min overflows a double, although each limit is finite.
  const std::pair<double, double> ranges[] = {{-1e308, 1e308}, {-top, top}, {-top, 1e308}, {-1e300, top}};
  for (const auto &[min, max] : ranges) {
    for (std::int32_t n = 2; n <= 7; ++n) {
      SCOPED_TRACE(testing::Message() << min << ".." << max << ", " << n << " levels");
      TFuzzySet set(nullptr);
      set.MakeDefaultLevels(n, min, max);
      ASSERT_EQ(set.fuzzyLevelCount, n);
      // previous tracks the last a0, so the levels' left feet must never go backwards.
      double previous = min;
      for (std::int32_t k = 1; k <= n; ++k) {
        const TFuzzyLevel &l = set.Level(k);
        for (const double x : {l.a0, l.a1, l.a2, l.a3, l.sred})
          ASSERT_TRUE(std::isfinite(x)) << "level " << k;
        EXPECT_GE(l.a0, previous) << "level " << k << " starts before the one before it";
        EXPECT_LE(l.a0, l.sred) << k;
        EXPECT_LE(l.sred, l.a3) << k;
        previous = l.a0;
      }
      // The outer corners must equal the limits exactly; they must not be rebuilt from an
      // overflowed width.
      EXPECT_EQ(set.Level(1).a0, min);
      EXPECT_EQ(set.Level(n).a3, max);
      // Inside the range every point's memberships still add up to 1.
      for (const double share : {0.01, 0.3, 0.5, 0.77, 0.99}) {
        // The sample point is formed as a blend of the two limits, so it never needs max - min and
        // stays finite.
        const double x = min * (1 - share) + max * share;
        double sum = 0;
        for (std::int32_t k = 1; k <= n; ++k)
          sum += set.Level(k).Membership(x);
        EXPECT_NEAR(sum, 1.0, 1e-12) << x;
      }
    }
  }
  // A limit that is no finite number makes no levels and leaves those there.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each of these pairs has an infinite or NaN limit; after MakeDefaultLevels the count is still 5
  // and a3 is still 10.
  for (const auto &[min, max] : {std::pair{0.0, inf}, {-inf, 0.0}, {nan, 10.0}, {0.0, nan}}) {
    TFuzzySet set(nullptr);
    set.MakeDefaultLevels(5, 0, 10);
    set.MakeDefaultLevels(3, min, max);
    EXPECT_EQ(set.fuzzyLevelCount, 5) << min << ".." << max;
    EXPECT_EQ(set.Level(5).a3, 10);
  }
}

TEST(FuzzyLevel, CornersFarApartGiveAMembershipInZeroToOne) {
  // The rising side is 2e308 wide, which is past the largest double. At 0 the membership is still
  // (0 + 1e308) / 2e308 = 0.5, and at 5e307 it is 1.5e308 / 2e308 = 0.75.
  const TFuzzyLevel wide = MakeLevel(-1e308, 1e308, 1e308, 1e308);
  EXPECT_EQ(wide.sred, 1e308);
  EXPECT_DOUBLE_EQ(wide.Membership(0), 0.5);
  EXPECT_DOUBLE_EQ(wide.Membership(5e307), 0.75);
  EXPECT_EQ(wide.Membership(-1e308), 0);
  // The falling side spans -1e308 to 1e308, so -5e307 gives (1e308 + 5e307) / 2e308 = 0.75.
  const TFuzzyLevel falling = MakeLevel(-1e308, -1e308, -1e308, 1e308);
  EXPECT_EQ(falling.sred, -1e308);
  EXPECT_DOUBLE_EQ(falling.Membership(-5e307), 0.75);
  EXPECT_DOUBLE_EQ(falling.Membership(1e308), 0);
}

TEST(FuzzySet, AddAndFindLevelsByName) {
  TFuzzySet set(nullptr);
  // Level indices start at 1, and 0 means no match; on an empty set the membership of any name is
  // 0.
  EXPECT_EQ(set.IndexOfLevel("L"), 0);
  EXPECT_EQ(set.LevelMembership("L", 0), 0);
  set.AddLevel("L", 0, 0, 1, 2);
  set.AddLevel("L", 1, 2, 3, 4);
  EXPECT_EQ(set.IndexOfLevel("L"), 2); // the later of two
  EXPECT_EQ(set.IndexOfLevel("l"), 0); // case matters
  EXPECT_EQ(set.IndexOfLevel(""), 0);
  // With two levels named L, the later one (corners 1, 2, 3, 4) is used, and 1.5 lies halfway up
  // its side, giving 0.5.
  EXPECT_DOUBLE_EQ(set.LevelMembership("L", 1.5), 0.5);

  // Names are cut at 30 bytes on a whole character, and so is the name looked up.
  const std::string cyr = "Очень-высокий-уровень"; // 20 letters, 39 bytes
  set.AddLevel(cyr, 5, 6, 7, 8);
  // Each Cyrillic letter takes two bytes in UTF-8. "Очень-высокий-ур" is 14 letters plus 2
  // hyphens, which is 30 bytes.
  EXPECT_EQ(set.Level(3).Name, "Очень-высокий-ур"); // 30 bytes
  EXPECT_EQ(set.IndexOfLevel(cyr), 3);
  // The name looked up is cut in the same way, so a longer text with the same first 30 bytes still
  // finds level 3.
  EXPECT_EQ(set.IndexOfLevel(cyr + "-ещё"), 3);

  // The two-byte Я does not fit whole after 254 single-byte letters, so only the 254 'n' remain.
  set.SetName(std::string(254, 'n') + "Я");
  EXPECT_EQ(set.Name, std::string(254, 'n'));
  // Attributes are cut at 30 bytes on a whole character like level names: "Очень-длинный-ат" is 30
  // bytes.
  set.SetAttr("Очень-длинный-атрибут-переменной");
  EXPECT_EQ(set.attr, "Очень-длинный-ат");

  // The colour of an appended slot is kept.
  set.Level(4).color = 0x123456;
  // AddLevel sorts the corners 9, 8, 7, 6 so a0 becomes 6, and it keeps the colour already in the
  // slot.
  set.AddLevel("M", 9, 8, 7, 6);
  EXPECT_EQ(set.Level(4).color, 0x123456);
  EXPECT_EQ(set.Level(4).a0, 6);
}

TEST(FuzzySet, CapacityChecked) {
  TFuzzySet set(nullptr);
  set.MakeDefaultLevels(7, 0, 80);
  // Seven is the limit. An eighth AddLevel throws Error and leaves both the count and the names
  // unchanged.
  EXPECT_THROW(set.AddLevel("X", 0, 1, 2, 3), Error);
  EXPECT_EQ(set.fuzzyLevelCount, 7);
  EXPECT_EQ(set.IndexOfLevel("X"), 0);
  // Slot indices outside 1..7 throw, whatever the current count is.
  for (std::int32_t k : {0, 8, -1})
    EXPECT_THROW(set.Level(k), Error) << k;
  for (std::int32_t n : {-1, 8})
    EXPECT_THROW(set.SetLevelCount(n), Error) << n;
  // A count of 0 is accepted and empties the set, so a default name is no longer found.
  set.SetLevelCount(0);
  EXPECT_EQ(set.IndexOfLevel("LL"), 0);
}

TEST(FuzzySet, Defuzzify) {
  TFuzzySet set(nullptr);
  set.output = 7;
  set.Defuzzify(); // no levels: the output stays
  EXPECT_EQ(set.output, 7);

  set.AddLevel("A", 0, 10, 10, 20);
  set.AddLevel("B", 40, 50, 50, 60);
  // When the levels exist but have no strength, the output becomes 0 instead of keeping its last
  // value.
  set.Defuzzify(); // no strength: 0
  EXPECT_EQ(set.output, 0);
  set.Level(1).StrengthSum = 0.2;
  set.Level(1).WeightedSum = 0.2 * 10;
  set.Level(2).StrengthSum = 0.6;
  set.Level(2).WeightedSum = 0.6 * 50;
  // The output is the weighted mean, the sum of WeightedSum over the sum of StrengthSum: (2 + 30)
  // / (0.2 + 0.6) = 40.
  set.Defuzzify();
  EXPECT_DOUBLE_EQ(set.output, 40);
  set.ResetAccumulators();
  EXPECT_EQ(set.Level(1).StrengthSum, 0);
  EXPECT_EQ(set.Level(2).WeightedSum, 0);
  // A total strength of 5e-7 counts as none: the output is 0, not 1 / 5e-7.
  set.Level(2).StrengthSum = 5e-7; // negligible
  set.Level(2).WeightedSum = 1;
  set.Defuzzify();
  EXPECT_EQ(set.output, 0);
}

// Each rule adds its strength times the level's centre, as a fuzzy pass does; the sum of finite
// products may pass the largest number, the mean of the centres may not.
TEST(FuzzySet, TheWeightedMeanOfFiniteCentresIsFiniteAndAmongThem) {
  const double top = std::numeric_limits<double>::max();
  struct Case {
    const char *what;
    std::vector<double> centres;
    std::vector<std::vector<double>> strengths; // per level, one per rule
    double expected;
  };
  // In the first case the two weighted sums add to 2e308, which overflows, yet the mean is 1e308.
  // Case five gives (-2 * top + top) / 3 = -top / 3.
  const Case cases[] = {
      {"two levels at 1e308", {1e308, 1e308}, {{1}, {1}}, 1e308},
      {"one level at 1e308 by two rules", {1e308, 0}, {{1, 1}, {}}, 1e308},
      {"the largest number and its half", {top, top / 2}, {{1}, {1}}, top * 0.75},
      {"both ends, each by two rules", {-top, top}, {{1, 1}, {1, 1}}, 0},
      {"both ends, unequally", {-top, top}, {{1, 1}, {1}}, -top / 3},
      {"ordinary centres stay as they were", {10, 50}, {{0.2}, {0.6}}, 40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TFuzzySet set(nullptr);
    for (const double centre : c.centres)
      set.AddLevel("L" + std::to_string(set.fuzzyLevelCount), centre, centre, centre, centre);
    set.ResetAccumulators();
    for (std::size_t k = 0; k < c.centres.size(); ++k) {
      TFuzzyLevel &l = set.Level(static_cast<std::int32_t>(k) + 1);
      for (const double strength : c.strengths[k]) {
        // Each rule adds strength times sred to WeightedSum and strength to StrengthSum, the same
        // way a fuzzy pass accumulates.
        l.WeightedSum += strength * l.sred;
        l.StrengthSum += strength;
      }
    }
    set.Defuzzify();
    ASSERT_TRUE(std::isfinite(set.output));
    EXPECT_DOUBLE_EQ(set.output, c.expected);
    // The mean must lie between the smallest and the largest centre.
    EXPECT_GE(set.output, *std::min_element(c.centres.begin(), c.centres.end()));
    EXPECT_LE(set.output, *std::max_element(c.centres.begin(), c.centres.end()));
  }
}

} // namespace
} // namespace zr
