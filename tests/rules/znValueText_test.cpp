/*
 * Checks two ways of turning a double into text, using the ContextTest fixture. AppendSubstitution
 * appends the value's text to a string and returns whether the value was finite.
 * ShortestPositionalText gives the shortest plain decimal that reads back as the same value.
 */
#include <gtest/gtest.h>

#include <limits>

#include "rules/znValueText.h"
#include "support/ContextFixture.h"

namespace zr::test {
namespace {

class ValueTextTest : public ContextTest {};

TEST_F(ValueTextTest, SubstitutionIsPositionalWhereTheEvaluatorWouldSplit) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double v;
    const char *text;
    bool ok;
  };
  // Magnitudes below 1e-6 become "0", and negatives are wrapped in parentheses. At most 15
  // significant digits are kept, so 999999999999999.9 rounds to 1E15 and switches to exponent
  // form. NaN and the infinities are still appended but return false.
  const Case cases[] = {
      {0, "0", true},
      {4e-7, "0", true},
      {-9.99e-7, "0", true},
      {1e-6, "0.000001", true},
      {1.5e-6, "0.0000015", true},
      {0.000012345678901234567, "0.0000123456789012346", true},
      {-3, "(-3)", true},
      {2.34567, "2.34567", true},
      {1.0 / 3, "0.333333333333333", true},
      {123456789012345, "123456789012345", true},
      {999999999999999.9, "1E15", true},
      {-2.5e20, "(-2.5E20)", true},
      {1e300, "1E300", true},
      {std::numeric_limits<double>::quiet_NaN(), "NaN", false},
      {inf, "Inf", false},
      {-inf, "(-Inf)", false},
  };
  // The decimal mark is set to a comma, yet every expected text uses a point, so substitution does
  // not follow the context's mark.
  ctx().DecimalMark = ',';
  for (const auto &c : cases) {
    // Starting from "x" shows the value is appended, not written over the string.
    std::string out = "x";
    EXPECT_EQ(AppendSubstitution(out, c.v), c.ok) << c.text;
    EXPECT_EQ(out, std::string("x") + c.text);
  }
}

TEST_F(ValueTextTest, ShortestPositionalRoundTrips) {
  // Unlike substitution, these texts have no parentheses and no exponent: 1e20 is written out in
  // full, and -0.0 gives "0".
  const std::pair<double, const char *> cases[] = {
      {12346, "12346"},
      {1e-6, "0.000001"},
      {-0.0, "0"},
      {-1.5, "-1.5"},
      {1e20, "100000000000000000000"},
      {0.1, "0.1"},
      {123.456, "123.456"},
      {-2e-7, "-0.0000002"},
  };
  for (const auto &[v, text] : cases)
    EXPECT_EQ(ShortestPositionalText(v), text);
}

} // namespace
} // namespace zr::test
