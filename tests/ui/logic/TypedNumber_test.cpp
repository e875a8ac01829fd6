/*
 * Tests the strict readers of typed numbers: TypedFloat for one number, TypedInt for a whole
 * number within 32 bits, and TypedNumberCount for a space-separated list. Each returns its value
 * or count, and throws Error for any text it cannot read whole. The message quotes the text
 * exactly as typed.
 */
#include <gtest/gtest.h>

#include <optional>

#include "Refusal.h"
#include "model/znError.h"
#include "support/ContextFixture.h"
#include "ui/logic/TypedNumber.h"

namespace zr::test {
namespace {

using ui::TypedFloat;
using ui::TypedInt;
using ui::TypedNumberCount;

class TypedNumberTest : public ContextTest {};

// What a field reads from a typed text; none where it refuses it.
std::optional<double> Read(const char *text) {
  try {
    return TypedFloat(text);
  } catch (const Error &) {
    return std::nullopt;
  }
}

TEST_F(TypedNumberTest, AFieldTakesOneNumberWithEitherMarkAndRefusesEverythingElse) {
  struct Case {
    const char *text;
    std::optional<double> value;
  };
  // A comma or a point serves as the decimal mark. Surrounding spaces are allowed, and a sign or a
  // mark with digits on one side is enough. Inner spaces, a tab, hex, NaN, Inf and an overflowing
  // 1e400 are refused.
  const Case cases[] = {
      {"1,5", 1.5},
      {"1.5", 1.5},
      {"  -2,25 ", -2.25},
      {"+3", 3},
      {",5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1,5E-2", 0.015},
      {"-0", 0},
      {"1e+2", 100},
      // The tolerant reader makes 0 or a number of the digits of each of these.
      {"abc", {}},
      {"", {}},
      {"   ", {}},
      {"-", {}},
      {".", {}},
      {"12abc", {}},
      {"a = x", {}},
      {"1 000", {}},
      {"1,234.5", {}},
      {"1-2", {}},
      {"--5", {}},
      {"5e", {}},
      {"E5", {}},
      {"1e5.5", {}},
      {"NaN", {}},
      {"Inf", {}},
      {"0x10", {}},
      {"1\t", {}},
      {"1e400", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Read(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(TypedNumberTest, TheRefusalNamesTheTextAsTyped) {
  EXPECT_EQ(RefusalOf([] { TypedFloat(" abc"); }), "Ошибка преобразования: ' abc' не является числом");
  EXPECT_EQ(RefusalOf([] { TypedInt("2,9"); }), "Ошибка преобразования: '2,9' не является целым числом");
}

TEST_F(TypedNumberTest, AWholeNumberFieldTakesOnlyDigitsWithinThirtyTwoBits) {
  EXPECT_EQ(TypedInt(" 7 "), 7);
  EXPECT_EQ(TypedInt("-12"), -12);
  // 2147483647 is the largest value accepted; one more, a fraction or an exponent throws.
  EXPECT_EQ(TypedInt("+2147483647"), 2147483647);
  for (const char *bad : {"", "abc", "9x", "2.0", "1e2", "2147483648", "1 2"})
    EXPECT_THROW(TypedInt(bad), Error) << '"' << bad << '"';
}

TEST_F(TypedNumberTest, AListCountsItsNumbersAndNamesTheFirstWordThatIsNone) {
  EXPECT_EQ(TypedNumberCount("5,2 1"), 2);
  // Words are split on spaces only, so a tab, a word like "2-3" or an empty list is refused.
  EXPECT_EQ(TypedNumberCount("  2,4   3,1 1 "), 3);
  EXPECT_EQ(RefusalOf([] { TypedNumberCount("abc 1"); }), "Ошибка преобразования: 'abc' не является числом");
  for (const char *bad : {"", "  ", "1 x", "1 2-3", "1\t2"})
    EXPECT_THROW(TypedNumberCount(bad), Error) << '"' << bad << '"';
}

} // namespace
} // namespace zr::test
