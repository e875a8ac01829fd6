/*
 * Checks CutUtf8, which cuts a string to at most max bytes without splitting a multi-byte
 * character. Also checks the shared context: ResetContext restores the default decimal mark, and
 * ExtraChecksGuard sets the extra-checks switch only inside its scope.
 */
#include <gtest/gtest.h>

#include "model/znContext.h"
#include "model/znError.h"

namespace zr {
namespace {

TEST(CutUtf8, CutsOnlyAtWholeCharacters) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"abc", 2, "ab"},
      {"\xD0\x96\xD0\x96", 3, "\xD0\x96"}, // "ЖЖ": the second Ж would be split
      {"\xD0\x96", 1, ""},
      {"a\xE2\x82\xAC", 3, "a"}, // the euro sign is three bytes
      {"", 0, ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CutUtf8(c.text, c.max), c.expected) << c.text << " " << c.max;
}

TEST(Context, ResetRestoresDefaultsAndGuardRestoresSwitch) {
  ctx().DecimalMark = ',';
  ResetContext();
  EXPECT_EQ(ctx().DecimalMark, '.');
  {
    ExtraChecksGuard g(true);
    EXPECT_TRUE(ctx().ExtraChecks);
  }
  EXPECT_FALSE(ctx().ExtraChecks);
}

} // namespace
} // namespace zr
