// The number texts against the routines they replaced, kept here verbatim as the reference: every
// output byte and every value or error must stay as it was under both decimal marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "servers/znServerConvert.h"
#include "support/ContextFixture.h"

namespace zr {
namespace {

namespace reference {

constexpr std::string_view NaNText = "NaN";
constexpr std::string_view InfText = "Inf";
constexpr std::string_view NegInfText = "-Inf";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// General format with `digits` significant digits: fixed notation while -6 < exponent < digits,
// otherwise a bare mantissa, "E" and the exponent without "+" or leading zeros.
std::string FormatGeneral(double x, int digits) {
  if (std::isnan(x)) return std::string(NaNText);
  if (std::isinf(x)) return std::string(x > 0 ? InfText : NegInfText);
  if (x == 0) return "0"; // -0 as well
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, digits - 1);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf)); // [-]d.ddde[+-]xx
  const bool negative = sci.front() == '-';
  const std::size_t ePos = sci.find('e');
  std::string mantissa;
  for (char c : sci.substr(0, ePos))
    if (IsDigit(c)) mantissa += c;
  while (mantissa.size() > 1 && mantissa.back() == '0')
    mantissa.pop_back();
  int exponent = 0;
  const std::string_view expText = sci.substr(ePos + 1);
  const auto parsed = std::from_chars(expText.data() + (expText.front() == '+' ? 1 : 0),
                                      expText.data() + expText.size(), exponent);
  (void)parsed; // to_chars always writes an exponent

  const char mark = ctx().DecimalMark;
  std::string out = negative ? "-" : "";
  if (exponent > -6 && exponent < digits) {
    if (exponent >= 0) {
      const std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
      if (mantissa.size() <= intLen) {
        out += mantissa;
        out.append(intLen - mantissa.size(), '0');
      } else {
        out += mantissa.substr(0, intLen);
        out += mark;
        out += mantissa.substr(intLen);
      }
    } else {
      out += '0';
      out += mark;
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += mantissa;
    }
    return out;
  }
  out += mantissa[0];
  if (mantissa.size() > 1) {
    out += mark;
    out += mantissa.substr(1);
  }
  out += 'E';
  if (exponent < 0) out += '-';
  out += IntToText(exponent < 0 ? -exponent : exponent);
  return out;
}

[[noreturn]] void ThrowNotANumber(std::string_view text) {
  throw Error("Ошибка преобразования: '" + CutUtf8(text, 255) + "' не является числом");
}

[[noreturn]] void ThrowOutOfRange(std::string_view text) {
  throw Error("Ошибка преобразования: '" + CutUtf8(text, 255) + "' вне диапазона чисел");
}

// Whether a number text that the converter found out of range is too large (rather than too
// small): its decimal magnitude, from the mantissa's first significant digit and the exponent.
bool IsOverflow(std::string_view num) {
  const std::size_t ePos = num.find('E');
  const std::string_view mantissa = num.substr(0, ePos);
  long long magnitude = 0;
  bool seenPoint = false, seenDigit = false;
  for (char c : mantissa) {
    if (c == '.') {
      seenPoint = true;
    } else if (IsDigit(c)) {
      if (c != '0') seenDigit = true;
      if (!seenPoint && seenDigit)
        ++magnitude;
      else if (seenPoint && !seenDigit)
        --magnitude;
    }
  }
  long long exponent = 0;
  if (ePos != std::string_view::npos) {
    bool negative = false;
    for (char c : num.substr(ePos + 1)) {
      if (c == '-')
        negative = true;
      else if (IsDigit(c) && exponent < 1'000'000'000)
        exponent = exponent * 10 + (c - '0');
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

// Converts a number text of digits, at most one "." and one "E" (with an optional "-" in front
// of the mantissa and of the exponent). `shown` is the text named in the error.
double ConvertNumber(std::string_view num, std::string_view shown) {
  double value = 0;
  const char *end = num.data() + num.size();
  const auto [ptr, ec] = std::from_chars(num.data(), end, value, std::chars_format::general);
  if (ec == std::errc::invalid_argument || ptr != end) ThrowNotANumber(shown);
  if (ec == std::errc::result_out_of_range) {
    if (IsOverflow(num)) ThrowOutOfRange(shown);
    return num.front() == '-' ? -0.0 : 0.0;
  }
  return value;
}

double TextToFloat(std::string_view text) {
  const std::string s = RemoveBlanks(text);
  if (EqualsAsciiNoCase(s, NaNText)) return std::numeric_limits<double>::quiet_NaN();
  if (EqualsAsciiNoCase(s, InfText) || EqualsAsciiNoCase(s, "+Inf"))
    return std::numeric_limits<double>::infinity();
  if (EqualsAsciiNoCase(s, NegInfText)) return -std::numeric_limits<double>::infinity();

  // Scanned from the right, so the rightmost separator that is not last is the decimal mark
  // and every other one is a grouping mark.
  std::string kept;
  bool hasMark = false, hasExp = false;
  const std::size_t n = s.size();
  for (std::size_t k = n; k-- > 0;) {
    const char c = s[k];
    const bool last = k == n - 1;
    if (c == '.' || c == ',') {
      if (!last && !hasMark) {
        kept += '.';
        hasMark = true;
      }
    } else if (c == '-') {
      if (k == 0 || s[k - 1] == 'e' || s[k - 1] == 'E') kept += '-';
    } else if (IsDigit(c)) {
      kept += c;
    } else if (c == 'e' || c == 'E') {
      if (!last && !hasExp) {
        kept += 'E';
        hasExp = true;
      }
    }
  }
  std::reverse(kept.begin(), kept.end());
  if (kept.empty() || kept == "-") return 0;
  return ConvertNumber(kept, text);
}

} // namespace reference

class NumberTextReferenceTest : public test::ContextTest {};

bool SameDouble(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

struct Reading {
  std::optional<double> value;
  std::string error;
};

template <class Read> Reading ReadWith(Read &&read, std::string_view text) {
  try {
    return {read(text), {}};
  } catch (const Error &e) {
    return {std::nullopt, e.what()};
  }
}

// Empty when the reader answers as the reference does. The one change allowed: a text the reference
// found past the range may now read as the largest double of its sign.
std::string ReadDifference(std::string_view text) {
  const Reading ours = ReadWith([](std::string_view t) { return TextToFloat(t); }, text);
  const Reading ref = ReadWith([](std::string_view t) { return reference::TextToFloat(t); }, text);
  if (ours.value && ref.value) return SameDouble(*ours.value, *ref.value) ? "" : "values differ";
  if (!ours.value && !ref.value) return ours.error == ref.error ? "" : ours.error + " / " + ref.error;
  if (ours.value && std::fabs(*ours.value) == std::numeric_limits<double>::max() &&
      ref.error.find("вне диапазона") != std::string::npos)
    return "";
  return ours.value ? "reference raised: " + ref.error : "raised: " + ours.error;
}

// The shortest text that reads back exactly, with the given decimal mark.
std::string ShortestText(double x, char mark) {
  char buf[64];
  std::string text(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
  std::replace(text.begin(), text.end(), '.', mark);
  return text;
}

// Hand-picked edges: the rounding steps of four digits, the exact-conversion limits, the largest
// and smallest doubles, and the values that are no number.
const std::vector<double> EdgeValues = {0.0,
                                        -0.0,
                                        9999.5,
                                        -9999.5,
                                        9999.4999999999,
                                        0.0000099995,
                                        0.000009999,
                                        0.00001,
                                        0.000001,
                                        99995,
                                        999.95,
                                        0.1,
                                        1e22,
                                        1e23,
                                        9007199254740993.0,
                                        123456789012345.0,
                                        1234567890123456.0,
                                        std::numeric_limits<double>::max(),
                                        -std::numeric_limits<double>::max(),
                                        std::nextafter(std::numeric_limits<double>::max(), 0.0),
                                        1.7975e308,
                                        1.79765e308,
                                        std::numeric_limits<double>::min(),
                                        std::numeric_limits<double>::denorm_min(),
                                        -std::numeric_limits<double>::denorm_min(),
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::signaling_NaN()};

// Values of every kind from a fixed generator: random bit patterns (NaNs and infinities among them),
// denormals, plant-sized values, and values at and next to the rounding steps of four digits.
std::vector<double> RandomValues() {
  std::mt19937_64 random(20261214);
  std::vector<double> values;
  for (int i = 0; i < 500'000; ++i)
    values.push_back(std::bit_cast<double>(random()));
  for (int i = 0; i < 25'000; ++i) {
    const std::uint64_t sign = random() & (std::uint64_t{1} << 63);
    values.push_back(std::bit_cast<double>(sign | (random() & ((std::uint64_t{1} << 52) - 1))));
  }
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-9, 9);
  for (int i = 0; i < 100'000; ++i)
    values.push_back(unit(random) * std::pow(10.0, exponent(random)));
  std::uniform_int_distribution<int> digits(1000, 9999);
  std::uniform_int_distribution<int> scale(-310, 305);
  for (int i = 0; i < 25'000; ++i) {
    const double x = (digits(random) * 10 + 5) * std::pow(10.0, scale(random));
    values.insert(values.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, HUGE_VAL)});
  }
  std::shuffle(values.begin(), values.end(), random);
  return values;
}

// The edges under both marks, the random values under one each, in turn. `check` answers what
// differs; the first difference ends the run.
template <class Check> void ForSampleValues(std::size_t stride, Check &&check) {
  for (double x : EdgeValues)
    for (char mark : {'.', ','}) {
      ctx().DecimalMark = mark;
      if (const std::string d = check(x); !d.empty()) FAIL() << d << " (mark " << mark << ")";
    }
  static const std::vector<double> values = RandomValues();
  for (std::size_t i = 0; i < values.size(); i += stride) {
    ctx().DecimalMark = i / stride % 2 == 0 ? '.' : ',';
    if (const std::string d = check(values[i]); !d.empty())
      FAIL() << d << " (mark " << ctx().DecimalMark << ")";
  }
}

TEST_F(NumberTextReferenceTest, WrittenTextsAreByteIdentical) {
  ForSampleValues(1, [](double x) -> std::string {
    const std::string ours = FloatToText(x), ref = reference::FormatGeneral(x, 4);
    return ours == ref ? "" : ours + " instead of " + ref + " for " + ShortestText(x, '.');
  });
  ForSampleValues(8, [](double x) -> std::string {
    const std::string term = SignedTermText(x);
    const std::string ref =
        x > 0 ? " + " + reference::FormatGeneral(x, 15) : " - " + reference::FormatGeneral(std::fabs(x), 15);
    return term == ref ? "" : term + " instead of " + ref;
  });
}

TEST_F(NumberTextReferenceTest, ReadValuesAndErrorsAreTheSame) {
  ForSampleValues(32, [](double x) -> std::string {
    const char mark = ctx().DecimalMark;
    for (const std::string &text :
         {reference::FormatGeneral(x, 4), RunTimeFloatText(x), ShortestText(x, mark)})
      if (const std::string d = ReadDifference(text); !d.empty()) return text + ": " + d;
    // Every text written for a finite double reads back; the shortest one to the same double.
    if (!std::isfinite(x)) return "";
    const std::string shortest = ShortestText(x, mark);
    if (!SameDouble(TextToFloat(shortest), x)) return shortest + " reads as another double";
    for (const std::string &text : {FloatToText(x), RunTimeFloatText(x)})
      if (!std::isfinite(TextToFloat(text))) return text + " does not read back";
    return "";
  });
}

// Short texts over the characters the readers care about, so the strict pass meets lone signs,
// marks without digits, doubled marks and exponents without digits.
TEST_F(NumberTextReferenceTest, ArbitraryTextsReadAsTheReferenceReadsThem) {
  constexpr std::string_view alphabet = "0123456789012345678901234567890123456789.,.,--+eE x";
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 12);
  for (const char *text : {"-",
                           "1e",
                           "1,2,3",
                           "1.",
                           ",5",
                           "-.5",
                           "1e+",
                           "+5",
                           "1E+5",
                           "00000000000000000012",
                           "1234567890123456",
                           "123456789012345",
                           "0.000000000000000000000001",
                           "1E22",
                           "1E23",
                           "1e-22",
                           "1e-23",
                           "9007199254740993",
                           "-0",
                           "-0E5",
                           "0E999999",
                           "1E0000000000000000005"})
    ASSERT_EQ(ReadDifference(text), "") << text;
  for (int i = 0; i < 100'000; ++i) {
    std::string text;
    for (int k = length(random); k > 0; --k)
      text += alphabet[pick(random)];
    if (const std::string d = ReadDifference(text); !d.empty()) FAIL() << text << ": " << d;
  }
}

// Several million raw bit patterns, in shards that ctest runs side by side: each written text is the
// reference's, and reads as the reference reads it (value or error text), under both marks.
class BitPatternSweep : public NumberTextReferenceTest, public ::testing::WithParamInterface<int> {};

TEST_P(BitPatternSweep, WritesAndReadsLikeTheReference) {
  constexpr int kPatternsPerShard = 1'000'000;
  std::mt19937_64 random(0x5EEDu + static_cast<std::uint64_t>(GetParam()));
  for (int i = 0; i < kPatternsPerShard; ++i) {
    const double x = std::bit_cast<double>(random());
    ctx().DecimalMark = i % 2 == 0 ? '.' : ',';
    const std::string ours = FloatToText(x), ref = reference::FormatGeneral(x, 4);
    if (ours != ref) FAIL() << ours << " instead of " << ref << " for " << ShortestText(x, '.');
    if (i % 4 == 0)
      if (const std::string d = ReadDifference(ref); !d.empty()) FAIL() << ref << ": " << d;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, BitPatternSweep, ::testing::Range(0, 4));

} // namespace
} // namespace zr
