/*
 * Tests the number and text conversions: FloatToText's four-significant-digit format, the tolerant
 * TextToFloat reader and its range errors, the integer and boolean readers, list readers and
 * writers over the fixed vectors, and bit packing. Tests that format or read decimals use
 * ConvertTest, so the decimal mark they see is the context's starting one unless the test changes
 * it. The fixed vectors hold indices 0..100 and throw Error outside them, which is why the readers
 * stop at capacity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "support/ContextFixture.h"

namespace zr {
namespace {

// Every test of this file that reads or writes numbers starts from a clean context.
class ConvertTest : public test::ContextTest {};

// A vector with the given elements set and every other one zero or empty.
template <class V> V Filled(std::initializer_list<std::pair<int, typename V::value_type>> at) {
  V v;
  for (const auto &[i, x] : at)
    v[i] = x;
  return v;
}

// --- number format -------------------------------------------------------------------

struct FloatCase {
  double x;
  const char *text;
};

// Values are rounded to four significant digits (123.44 → 123.4, 12345.6 → 1.235E4) with trailing
// zeros dropped. Plain notation covers 0.00001 up to 9999 and exponent form everything outside,
// with no '+' and no leading zeros in the exponent; negative zero prints as "0".
const FloatCase FloatCases[] = {
    {0, "0"},
    {-0.0, "0"},
    {1.5, "1.5"},
    {100, "100"},
    {123.44, "123.4"},
    {9999, "9999"},
    {9999.5, "1E4"}, // rounding carries into the next exponent
    {10000, "1E4"},
    {15000, "1.5E4"},
    {12345.6, "1.235E4"},
    {-0.5, "-0.5"},
    {-0.15, "-0.15"},
    {0.00012344, "0.0001234"},
    {0.00001, "0.00001"},
    {0.000001, "1E-6"},
    {-0.0000012346, "-1.235E-6"},
    {1e20, "1E20"},
    {1e100, "1E100"},
    {-2.5e-300, "-2.5E-300"},
    {1234, "1234"},
    {0.1, "0.1"},
};

TEST_F(ConvertTest, FloatToTextWithPointMark) {
  for (const auto &c : FloatCases)
    EXPECT_EQ(FloatToText(c.x), c.text) << c.x;
}

TEST_F(ConvertTest, FloatToTextWithCommaMarkAndBackWhateverTheMark) {
  // The mark changes only the output; TextToFloat reads both marks whatever DecimalMark is.
  InitDecimalSeparator(',');
  EXPECT_EQ(FloatToText(1.5), "1,5");
  EXPECT_EQ(FloatToText(-0.0001234), "-0,0001234");
  EXPECT_EQ(FloatToText(15000), "1,5E4");
  EXPECT_EQ(FloatToText(100), "100");
  EXPECT_EQ(TextToFloat("1.5"), 1.5);
  EXPECT_EQ(TextToFloat("1,5"), 1.5);
  // Every text written under either mark reads back to the 4-digit value.
  for (char mark : {',', '.'}) {
    InitDecimalSeparator(mark);
    for (const auto &c : FloatCases)
      EXPECT_EQ(FloatToText(TextToFloat(FloatToText(c.x))), FloatToText(c.x)) << mark << " " << c.x;
  }
}

TEST_F(ConvertTest, InitDecimalSeparatorKeepsOnlyMarksTheReaderKnows) {
  InitDecimalSeparator(',');
  EXPECT_EQ(ctx().DecimalMark, ',');
  // An apostrophe is not kept as a mark: DecimalMark falls back to '.'.
  InitDecimalSeparator('\'');
  EXPECT_EQ(ctx().DecimalMark, '.');
}

TEST_F(ConvertTest, NonFiniteValuesRoundTrip) {
  const double inf = std::numeric_limits<double>::infinity();
  // Non-finite values are written as NaN, Inf and -Inf and read back in any letter case, with
  // surrounding blanks and an optional sign. TextToInt turns them into 0, and SignedTermText puts
  // the sign in front of "Inf".
  EXPECT_EQ(FloatToText(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(FloatToText(inf), "Inf");
  EXPECT_EQ(FloatToText(-inf), "-Inf");
  EXPECT_TRUE(std::isnan(TextToFloat("NaN")));
  EXPECT_TRUE(std::isnan(TextToFloat(" nan ")));
  EXPECT_EQ(TextToFloat("Inf"), inf);
  EXPECT_EQ(TextToFloat("-Inf"), -inf);
  EXPECT_EQ(TextToFloat("+INF"), inf);
  EXPECT_EQ(TextToInt("NaN"), 0);
  EXPECT_EQ(TextToInt("Inf"), 0);
  EXPECT_EQ(SignedTermText(-inf), " - Inf");
}

// Letters and other stray characters are dropped ("x7y" → 7, "0.5 кг" → 0.5), and blanks inside a
// number are skipped ("1 000 000" → 1e6). When decimal marks repeat, only the last counts as the
// point ("1,23.5" → 123.5, "2,5.75" → 25.75). Exponent letters work the same way: in "1E5E3" the
// last E is kept, giving 15E3 = 15000.
TEST_F(ConvertTest, TextToFloatTolerantReader) {
  const struct {
    const char *text;
    double value;
  } cases[] = {
      {"", 0},           {"  ", 0},     {"abc", 0},        {"-", 0},
      {"1,5", 1.5},      {"1.5", 1.5},  {"1 23,5", 123.5}, {"1,23.5", 123.5},
      {"1.23,5", 123.5}, {"12.", 12},   {"2,5.75", 25.75}, {"1 000 000", 1e6},
      {"--5", -5},       {"1e3", 1000}, {"1E-3", 0.001},   {"-3.5e-2", -0.035},
      {"12E", 12},       {"5e", 5},     {"1-2", 12},       {"1E+5", 1e5},
      {"x7y", 7},        {",5", 0.5},   {"1E-400", 0},     {"0.5 кг", 0.5},
      {"1E5E3", 15000},
  };
  // A minus counts only at the front ("1-2" → 12, "--5" → -5). A bare trailing E is ignored ("12E"
  // → 12), an underflowing exponent gives 0, and text with no digits gives 0.
  for (const auto &c : cases)
    EXPECT_EQ(TextToFloat(c.text), c.value) << c.text;
}

TEST_F(ConvertTest, TextToFloatRaisesWhenTheKeptTextIsNoNumber) {
  // The reader throws when the kept text has an exponent with no mantissa, a fractional exponent
  // or a value past the double range. A trailing "e-" also throws, unlike a bare trailing E.
  for (const char *text : {"E5", "e5", "-e5", "1e-", "1E3.5", "1E400", "-1E400"})
    EXPECT_THROW(TextToFloat(text), Error) << text;
  try {
    TextToFloat("E5");
    FAIL();
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Ошибка преобразования: 'E5' не является числом");
  }
}

// FloatToText writes the largest double as 1.798E308, which lies above its true value. A text that
// equals the largest double when that value is rounded to the text's own number of digits is read
// as the largest double instead of overflowing. Thus "1.8E308" and "2E308" pass, while "1.799E308"
// and the 15-digit "...233E308" raise the range message.
TEST_F(ConvertTest, TextsOfTheLargestDoubleRoundedAtTheirPrecisionReadAsIt) {
  const double max = std::numeric_limits<double>::max();
  EXPECT_EQ(FloatToText(max), "1.798E308");
  EXPECT_EQ(FloatToText(-max), "-1.798E308");
  const struct {
    const char *text;
    double value;
  } reads[] = {
      {"1.798E308", max},
      {"-1,798E308", -max},
      {"1.79769313486232E308", max},
      {"-1.79769313486232E+308", -max},
      {"1.8E308", max},
      {"2E308", max},
      {"1.7977E308", max},
      {"179,8E306", max},
      {"0.0001798E312", max},
      {"1.797693134862315807937E308", max}, // under half a step past it: the converter's own rounding
  };
  for (const auto &c : reads)
    EXPECT_EQ(TextToFloat(c.text), c.value) << c.text;
  // Past the largest double at the precision written.
  for (const char *text : {"1.799E308", "2.0E308", "3E308", "1.79769313486233E308", "-1.8E309", "1E400"}) {
    try {
      TextToFloat(text);
      ADD_FAILURE() << text;
    } catch (const Error &e) {
      EXPECT_EQ(std::string(e.what()),
                "Ошибка преобразования: '" + std::string(text) + "' вне диапазона чисел");
    }
  }
  NumVector v;
  std::int32_t count = 0;
  // The list readers share this rule, so both written extremes read back.
  TextToNumVector("1.798E308 -1,798E308", v, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(v[0], max);
  EXPECT_EQ(v[1], -max);
}

TEST_F(ConvertTest, TextToIntTruncatesAndKeepsLow32Bits) {
  const struct {
    const char *text;
    std::int32_t value;
  } cases[] = {
      {"7.9", 7},
      {"-7.9", -7},
      {"", 0},
      {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1}, // low 32 bits of 2^31
      {"4294967297", 1},               // 2^32 + 1
      {"-4294967297", -1},
      {"9.3E18", 0}, // past the 64-bit range
      {"-9.3E18", 0},
      {"1E300", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
}

TEST(Convert, TextToBoolLooksAtTheFirstCharacter) {
  // Only the first character decides: t, y, 1 and + give true, as do Д and И in either case. A
  // leading blank or '-' gives false.
  for (const char *t : {"true", "Yes", "1", "+", "да", "Истина", "Д", "и", "T", "y"})
    EXPECT_TRUE(TextToBool(t)) << t;
  for (const char *t : {"false", "0", "", "no", "Нет", " true", "-1"})
    EXPECT_FALSE(TextToBool(t)) << t;
}

TEST(Convert, ScalarHelpers) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(ToText(true), "true");
  EXPECT_EQ(ToText(std::int32_t{-5}), "-5");
  EXPECT_EQ(BoolToNum(true), 1);

  // The negligible threshold lies between 1e-9, which counts, and 1e-8, which does not; NaN is
  // never negligible.
  EXPECT_TRUE(IsNegligible(1e-9));
  EXPECT_TRUE(IsNegligible(-1e-9));
  EXPECT_FALSE(IsNegligible(1e-8));
  EXPECT_FALSE(IsNegligible(std::numeric_limits<double>::quiet_NaN()));

  const struct {
    double x;
    std::int64_t r;
  } rounds[] = {{0.5, 0},
                {1.5, 2},
                {2.5, 2},
                {-0.5, 0},
                {-1.5, -2},
                {-2.5, -2},
                {2.4, 2},
                {-2.6, -3},
                {std::numeric_limits<double>::quiet_NaN(), 0},
                {1e30, std::numeric_limits<std::int64_t>::max()},
                {-1e30, std::numeric_limits<std::int64_t>::min()}};
  for (const auto &c : rounds)
    EXPECT_EQ(RoundToInt(c.x), c.r) << c.x;
}

// --- text routines ----------------------------------------------------------------------

TEST(Convert, CollapseSpacesAndRemoveBlanks) {
  // Only spaces are collapsed or trimmed; a tab stays as an ordinary character, and RemoveBlanks
  // and TrimBlanks likewise act on spaces only.
  EXPECT_EQ(CollapseSpaces("  a   b \t c  "), "a b \t c");
  EXPECT_EQ(CollapseSpaces("   "), "");
  EXPECT_EQ(RemoveBlanks(" a b\tc "), "ab\tc");
  EXPECT_EQ(TrimBlanks("  a b\t "), "a b\t");
  EXPECT_EQ(TrimBlanks("   "), "");
}

TEST(Convert, SplitAtChar) {
  const struct {
    const char *text, *before, *after;
  } cases[] = {
      {"PV1.value", "PV1", "value"}, {"a", "", ""},    {".", "", ""},   {"", "", ""},
      {"a.b.c", "a", "b.c"},         {"ab", "ab", ""}, {".x", "", "x"}, {"x.", "x", ""},
  };
  for (const auto &c : cases) {
    // Both outputs start as "old" so each case shows that the call overwrites them; "a.b.c" shows
    // the split is at the first separator.
    std::string before = "old", after = "old";
    SplitAtChar(c.text, '.', before, after);
    EXPECT_EQ(before, c.before) << c.text;
    EXPECT_EQ(after, c.after) << c.text;
  }
}

TEST_F(ConvertTest, SignedTermTextUses15Digits) {
  // The sign comes first with a space on each side, then the magnitude with up to 15 significant
  // digits. Zero takes the minus sign, and 1e15 would need 16 digits, so it switches to exponent
  // form.
  EXPECT_EQ(SignedTermText(2.5), " + 2.5");
  EXPECT_EQ(SignedTermText(-2.5), " - 2.5");
  EXPECT_EQ(SignedTermText(0), " - 0");
  EXPECT_EQ(SignedTermText(1.0 / 3), " + 0.333333333333333");
  EXPECT_EQ(SignedTermText(123456789012345.0), " + 123456789012345");
  EXPECT_EQ(SignedTermText(1e15), " + 1E15");
  EXPECT_EQ(SignedTermText(-1e-7), " - 1E-7");
}

TEST(Convert, SmallPredicatesAndStepDigits) {
  EXPECT_TRUE(StartsNumeric("-1"));
  // A leading comma counts as numeric, as a leading minus does.
  EXPECT_TRUE(StartsNumeric(",5"));
  EXPECT_FALSE(StartsNumeric(""));
  EXPECT_FALSE(StartsNumeric("a1"));
  EXPECT_TRUE(IsDigitChar('7'));
  EXPECT_FALSE(IsDigitChar('a'));

  const struct {
    double x;
    std::int32_t p, q;
  } cases[] = {{0, 1, 0},  {1e-9, 1, 0}, {5, 0, 4},    {2, 1, 4},
               {50, 2, 4}, {500, 3, 4},  {0.05, 2, 4}, {0.00005, 5, 5}};
  for (const auto &c : cases) {
    // Both outputs are preset to -1 so each case proves both are written.
    std::int32_t p = -1, q = -1;
    StepDigits(c.x, p, q);
    EXPECT_EQ(p, c.p) << c.x;
    EXPECT_EQ(q, c.q) << c.x;
  }
  std::int32_t p = 0, q = 0;
  StepDigits(std::numeric_limits<double>::infinity(), p, q); // defined, no trap
  StepDigits(std::numeric_limits<double>::quiet_NaN(), p, q);
}

// --- list readers -----------------------------------------------------------------------

std::vector<double> Numbers(const NumVector &v, int from, int count) {
  std::vector<double> out;
  for (int i = from; i < from + count; ++i)
    out.push_back(v[i]);
  return out;
}

TEST_F(ConvertTest, NumberListReaders) {
  using R = void (*)(std::string_view, NumVector &, std::int32_t &);
  const struct {
    R reader;
    const char *text;
    std::vector<double> values; // from index 0
  } cases[] = {
      {TextToNumVector, "1 2.5 -3", {1, 2.5, -3}},
      {TextToNumVector, "1e-3 2e3", {0.001, 2000}},
      {TextToNumVector, "1 - 2", {1, 2}},
      {TextToNumVector, "", {}},
      {TextToNumVector, "  7  ", {7}},
      {TextToNumVector, "1,5 2.5.5 1-2", {1.5, 2.55, 12}},
      {TextToNumVector, "1\t2", {12}}, // a tab is no separator here
      {SplitNumbers, "1*2+3/4", {1, 2, 3, 4}},
      {SplitNumbers, "1\t-2e-1", {1, -0.2}},
      {SplitNumbersAfterZero, "3 4", {0, 3, 4}},
      {SplitNumbersAfterZero, "", {0}},
  };
  for (const auto &c : cases) {
    NumVector v;
    std::int32_t count = -1;
    c.reader(c.text, v, count);
    EXPECT_EQ(count, static_cast<std::int32_t>(c.values.size())) << c.text;
    EXPECT_EQ(Numbers(v, 0, count), c.values) << c.text;
  }
}

TEST_F(ConvertTest, NumberListReadersRaiseOnBrokenNumbers) {
  NumVector v;
  std::int32_t count = 0;
  EXPECT_THROW(SplitNumbers("1e+5", v, count), Error); // "+" separates: "1E" is no number
  // A lone "." word throws, unlike a lone "-" word, which is skipped.
  EXPECT_THROW(TextToNumVector("1 . 2", v, count), Error);
  EXPECT_THROW(TextToNumVector("2e-", v, count), Error);
}

TEST_F(ConvertTest, SplitNumbersTextGivesTheNumbersTexts) {
  NumVector v;
  std::int32_t count = 0;
  // Returns each number written by FloatToText followed by a space, or "0" for empty text. Letters
  // are dropped as in TextToFloat ("x2" → 2), and the current mark is used.
  EXPECT_EQ(SplitNumbersText("1 2", v, count), "1 2 ");
  EXPECT_EQ(SplitNumbersText("", v, count), "0");
  InitDecimalSeparator(',');
  EXPECT_EQ(SplitNumbersText("1.5*x2", v, count), "1,5 2 ");
  EXPECT_EQ(count, 2);
}

TEST_F(ConvertTest, ReadersClearStaleElements) {
  NumVector v;
  std::int32_t count = 0;
  TextToNumVector("1 2 3 4", v, count);
  // The reader resets the vector first, so the earlier, longer list leaves no elements behind.
  TextToNumVector("9", v, count);
  EXPECT_EQ(v, NumVector({9}));
}

TEST_F(ConvertTest, ReadersStopAtCapacity) {
  std::string many;
  for (int i = 1; i <= 150; ++i)
    many += IntToText(i) + " ";
  NumVector v;
  std::int32_t count = 0;
  TextToNumVector(many, v, count);
  // TextToNumVector fills indices 0..100, that is 101 numbers, and the rest of the text is left
  // unread.
  EXPECT_EQ(count, 101);
  EXPECT_EQ(v[100], 101);
  EXPECT_NO_THROW(TextToNumVector(many + "e5", v, count)); // dropped unread
  SplitNumbersAfterZero(many, v, count);
  EXPECT_EQ(count, 101);
  // Index 0 holds the zero, so the last number that fits is 100.
  EXPECT_EQ(v[100], 100);

  StrVector s;
  TextToStrVector(many, s, count);
  EXPECT_EQ(count, 101);
  EXPECT_EQ(s[100], "101");

  IntVector iv;
  TextToIntList("1-500", iv, count);
  // TextToIntList fills indices 1..100, so its count stops at 100, and a range stops expanding
  // once the vector is full.
  EXPECT_EQ(count, 100);
  EXPECT_EQ(iv[100], 100);
  TextToIntList(many, iv, count);
  EXPECT_EQ(count, 100);
  EXPECT_EQ(iv[100], 100);
  TextToIntList("5 1-2000000000", iv, count); // a huge range ends at capacity, not after 2e9 steps
  EXPECT_EQ(count, 100);
  // Index 1 holds 5, so the range fills indices 2..100 with 1..99.
  EXPECT_EQ(iv[100], 99);
}

TEST(Convert, WordReaders) {
  using R = void (*)(std::string_view, StrVector &, std::int32_t &);
  const struct {
    R reader;
    const char *text;
    std::vector<std::string> words;
  } cases[] = {
      {TextToStrVector, "a  b\tc", {"a", "b", "c"}},
      {TextToStrVector, " a - b -", {"a", "-", "b"}}, // a trailing "-" word is dropped
      {TextToStrVector, "", {}},
      {TextToStrVectorAfterDot, "x y", {".", "x", "y"}},
  };
  for (const auto &c : cases) {
    StrVector v;
    std::int32_t count = -1;
    c.reader(c.text, v, count);
    ASSERT_EQ(count, static_cast<std::int32_t>(c.words.size())) << c.text;
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(v[i], c.words[static_cast<std::size_t>(i)]) << c.text;
  }
  StrVector v;
  std::int32_t count = 0;
  // Every character of the separator argument splits, and empty pieces are skipped, so "if(a>b);c"
  // gives three pieces with "a>b" second.
  SplitText("if(a>b);c", "();", v, count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(v[1], "a>b");
  SplitTextToStrVector("a,,b", ",", v, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(v[1], "b");
}

TEST(Convert, IntListReaders) {
  const struct {
    const char *text;
    std::vector<std::int32_t> values; // from index 1
  } cases[] = {
      {"1 3-5 8", {1, 3, 4, 5, 8}},
      {"2-4,7", {2, 3, 4, 7}},
      {"5-3", {5}},
      {"4-", {4}},
      {"-3 x7.", {3, 7}},
      {"3-3", {3}},
      {"", {}},
      {"007", {7}},
  };
  for (const auto &c : cases) {
    IntVector v;
    std::int32_t count = -1;
    TextToIntList(c.text, v, count);
    ASSERT_EQ(count, static_cast<std::int32_t>(c.values.size())) << c.text;
    for (int i = 1; i <= count; ++i)
      EXPECT_EQ(v[i], c.values[static_cast<std::size_t>(i - 1)]) << c.text;
    IntVector z = Filled<IntVector>({{0, 9}});
    std::int32_t zc = -1;
    // The AfterZero form writes 0 to index 0, overwriting the 9, and keeps the same count.
    TextToIntListAfterZero(c.text, z, zc);
    EXPECT_EQ(z[0], 0);
    EXPECT_EQ(zc, count);
  }
  IntVector v;
  std::int32_t count = 0;
  // A number past 32 bits throws Error instead of wrapping as TextToInt does.
  EXPECT_THROW(TextToIntList("1 99999999999", v, count), Error);
}

// --- list writers -----------------------------------------------------------------------

TEST_F(ConvertTest, ListWriters) {
  const NumVector n = Filled<NumVector>({{0, 1.5}, {1, 3}, {2, 4}});
  const IntVector i = Filled<IntVector>({{1, 3}, {2, -4}});
  const StrVector s = Filled<StrVector>({{0, "a"}, {2, "c"}});
  const ByteVector b = Filled<ByteVector>({{0, 1}, {1, 0}, {2, 1}, {3, 1}});

  // Each writer prints elements up to the used length, each followed by a separator: a space for
  // numbers and '|' for strings. The variants ending in 1 start at index 1, and an empty numeric
  // one gives "0".
  EXPECT_EQ(NumVectorText(n), "1.5 3 4 ");
  EXPECT_EQ(VectorToText(i), "0 3 -4 ");
  EXPECT_EQ(VectorToText(s), "a||c|");
  EXPECT_EQ(ByteVectorText(b), "1 0 1 "); // up to the used length - 1, as the routine always did
  EXPECT_EQ(NumVectorText1(Filled<NumVector>({{1, 3}, {2, 4}})), "3 4 ");
  EXPECT_EQ(NumVectorText1(NumVector{}), "0");
  EXPECT_EQ(NumVectorText1(Filled<NumVector>({{0, 5}})), "0");
  EXPECT_EQ(IntVectorText1(i), "3 -4 ");
  EXPECT_EQ(StrVectorText1(s), "|c|");
  EXPECT_EQ(StrVectorText1(StrVector{}), "");
  EXPECT_EQ(ByteVectorText1(b), "0 1 1 ");
  EXPECT_EQ(NumVectorText(NumVector{}), "");

  // The bounds 2, 0 print indices 0 to 2, as 0, 2 would. A negative start prints nothing, and an
  // end past 100 is capped, so 99..500 prints indices 99 and 100.
  EXPECT_EQ(NumRangeText(n, 2, 0), "1.5 3 4 ");
  EXPECT_EQ(IntRangeText(i, 1, 1), "3 ");
  EXPECT_EQ(StrRangeText(s, -1, 2), "");
  EXPECT_EQ(ByteRangeText(b, 99, 500), "0 0 "); // capped at the last element
}

// --- vector operations --------------------------------------------------------------------

TEST(Convert, VectorsCheckEveryIndex) {
  NumVector v;
  EXPECT_THROW(v[101], Error);
  EXPECT_THROW(v.at(-1), Error);
  EXPECT_NO_THROW(v[100]);
  // A braced list of 102 elements is one more than the 101 slots, so constructing it throws Error
  // too.
  const auto tooMany = [] {
    NumVector w{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,  17,  18, 19, 20, 21,
                22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,  38,  39, 40, 41, 42,
                43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58,  59,  60, 61, 62, 63,
                64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,  80,  81, 82, 83, 84,
                85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102};
    return w;
  };
  EXPECT_THROW(tooMany(), Error);
  try {
    (void)v[101];
    FAIL();
  } catch (const Error &e) {
    // The message names the offending index and the valid range 0..100.
    EXPECT_STREQ(e.what(), "Ошибка: индекс 101 вне границ вектора 0..100");
  }
}

TEST(Convert, UsedLengths) {
  // The numeric length ignores negligible values, so 1e-9 at index 3 is skipped and the last real
  // value at index 2 gives 3. The byte length is the highest non-zero index itself, so a lone
  // element at 0 gives 0 and one at 7 gives 7.
  EXPECT_EQ(NumVectorLength(Filled<NumVector>({{3, 1e-9}, {2, 1}})), 3);
  EXPECT_EQ(NumVectorLength(NumVector{}), 0);
  EXPECT_EQ(IntVectorLength(Filled<IntVector>({{100, -1}})), 101);
  EXPECT_EQ(StrVectorLength(Filled<StrVector>({{4, "x"}})), 5);
  EXPECT_EQ(ByteVectorLength(Filled<ByteVector>({{0, 1}})), 0);
  EXPECT_EQ(ByteVectorLength(Filled<ByteVector>({{7, 2}})), 7);
}

TEST(Convert, CopyClearConvert) {
  ByteVector src = Filled<ByteVector>({{0, 1}, {5, 1}});
  ByteVector dst = Filled<ByteVector>({{0, 7}, {9, 1}});
  // Index 0 of the target keeps its 7 while every other element is copied, so dst[9] becomes
  // src[9], which is zero.
  CopyByteVector(src, dst);
  EXPECT_EQ(dst[0], 7);
  EXPECT_EQ(dst[5], 1);
  EXPECT_EQ(dst[9], 0);
  ClearByteVector(dst);
  EXPECT_EQ(dst, ByteVector{});

  const NumVector n = Filled<NumVector>({{0, 2.5}, {1, -2.5}, {2, 3.6}, {3, 4294967296.0 + 5}});
  IntVector i;
  // Conversion rounds halves to even (2.5 → 2, -2.5 → -2, 3.6 → 4) and keeps the low 32 bits, so
  // 2^32 + 5 becomes 5.
  NumToIntVector(n, i);
  EXPECT_EQ(i, (Filled<IntVector>({{0, 2}, {1, -2}, {2, 4}, {3, 5}})));
  NumVector back;
  IntToNumVector(i, back);
  EXPECT_EQ(back[2], 4.0);

  StrVector s;
  NumToStrVector(n, s);
  EXPECT_EQ(s[2], "3.6");
  // Every element is written with FloatToText, including zeros out to index 100.
  EXPECT_EQ(s[50], "0");
  IntToStrVector(i, s);
  EXPECT_EQ(s[1], "-2");
  s[7] = "1,25";
  NumVector fromText;
  StrToNumVector(s, fromText);
  // "1,25" reads as 1.25 through TextToFloat, and StrToIntVector truncates it to 1.
  EXPECT_EQ(fromText[7], 1.25);
  StrToIntVector(s, i);
  EXPECT_EQ(i[7], 1);
  s[8] = "E5";
  // A text that TextToFloat refuses makes the whole vector conversion throw.
  EXPECT_THROW(StrToNumVector(s, fromText), Error);
}

TEST(Convert, ReverseAndShift) {
  NumVector v{1, 2, 3};
  NumVector r;
  ReverseNumVector(v, r);
  EXPECT_EQ(r, NumVector({3, 2, 1}));
  // Source and target may be the same vector.
  ReverseNumVector(v, v); // in place
  EXPECT_EQ(v, NumVector({3, 2, 1}));
  NumVector one{1};
  ReverseNumVector(one, one);
  EXPECT_EQ(one, NumVector{1});
  IntVector iv{1, 0, 2};
  IntVector ir = Filled<IntVector>({{5, 9}});
  ReverseIntVector(iv, ir);
  // Only the used length of three elements is reversed.
  EXPECT_EQ(ir, (Filled<IntVector>({{0, 2}, {2, 1}, {5, 9}}))); // beyond the used length untouched
  StrVector sv = Filled<StrVector>({{0, "a"}, {1, "b"}});
  ReverseStrVector(sv, sv);
  EXPECT_EQ(sv[0], "b");

  NumVector s = Filled<NumVector>({{0, 1}, {1, 2}, {100, 9}});
  // Every element moves up one index and index 0 keeps its value, so element 100 is pushed out and
  // lost.
  ShiftNumVector(s);
  EXPECT_EQ(s, (Filled<NumVector>({{0, 1}, {1, 1}, {2, 2}})));
}

TEST(Convert, BitsAndIntegers) {
  ByteVector b;
  // Bit k of the value goes to index k+1, so 6 = 2 + 4 sets indices 2 and 3.
  IntToBits(6, b);
  EXPECT_EQ(b, (Filled<ByteVector>({{2, 1}, {3, 1}})));
  EXPECT_EQ(BitsToInt(b), 6);
  b[0] = 1;
  // Index 0 is left alone while the bit positions are cleared.
  IntToBits(0, b);
  EXPECT_EQ(b, (Filled<ByteVector>({{0, 1}})));
  EXPECT_EQ(BitsToInt(b), 0);
  IntToBits(-1, b);
  EXPECT_EQ(ByteVectorLength(b), 32);
  EXPECT_EQ(BitsToInt(b), -1);

  // Digits past the 32nd add nothing; digit 32 is the sign bit.
  EXPECT_EQ(BitsToInt(Filled<ByteVector>({{33, 1}, {1, 1}})), 1);
  EXPECT_EQ(BitsToInt(Filled<ByteVector>({{32, 1}})), -2147483647 - 1);
  EXPECT_EQ(BitsToInt(Filled<ByteVector>({{100, 1}})), 0);
  // Elements other than 1 count by their value up to the highest 1 only.
  EXPECT_EQ(BitsToInt(Filled<ByteVector>({{1, 2}, {2, 1}, {3, 2}})), 4);

  // The From0 forms put bit k at index k, so 5 sets indices 0 and 2, and index 32 lies past the 32
  // bits.
  IntToBitsFrom0(5, b);
  EXPECT_EQ(b, (Filled<ByteVector>({{0, 1}, {2, 1}})));
  EXPECT_EQ(BitsToIntFrom0(b), 5);
  EXPECT_EQ(BitsToIntFrom0(Filled<ByteVector>({{32, 1}, {0, 1}})), 1);
}

} // namespace
} // namespace zr
