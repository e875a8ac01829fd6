// The expressions the benchmark times give muparser's values on every value set.
#include <gtest/gtest.h>

#include "expr_compare.h"
#include "support/ContextFixture.h"

namespace zr {
namespace {

// Adds nothing to test::ContextTest, so the test runs under that fixture's setup and teardown.
class ExprMuparser : public test::ContextTest {};

TEST_F(ExprMuparser, TextRouteAgreesWithMuparser) {
  bench::ExprBench b;
  // Checked once before any value set is loaded: every case must report "OK!".
  for (std::size_t i = 0; i < b.Count(); ++i)
    EXPECT_EQ(b.Message(i), "OK!") << bench::ExprCases()[i].name;
  // Each value set is loaded before the cases are evaluated again, so Ours, Agree and Reference
  // all read the values just set; values[0] is reported as a.
  for (const auto &values : bench::ExprValueSets()) {
    b.SetValues(values);
    for (std::size_t i = 0; i < b.Count(); ++i) {
      const TExprValue ours = b.Ours(i);
      EXPECT_TRUE(ours.Ok) << bench::ExprCases()[i].name;
      EXPECT_TRUE(b.Agree(i)) << bench::ExprCases()[i].name << ": " << static_cast<double>(ours.Value)
                              << " against " << b.Reference(i) << " at a = " << values[0];
    }
  }
}

} // namespace
} // namespace zr
