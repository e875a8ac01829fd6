/*
 * Converts between numbers and text and works on the fixed-size vectors indexed 0..VectorHigh.
 * Numbers are written with the decimal mark kept in ctx(). Text is read first by an exact one-pass
 * reader, then by a tolerant reader that rebuilds a clean number text and hands it to
 * std::from_chars. Errors are raised as Error with Russian messages. The list readers split text
 * into vectors and drop whatever no longer fits. The list writers join the used part of a vector,
 * where the used length is found by scanning down from the top for the last element that counts as
 * set.
 */
#include "model/znConvert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "model/znContext.h"
#include "model/znError.h"

namespace zr {

void ThrowVectorIndex(int index) {
  throw Error("Ошибка: индекс " + IntToText(index) + " вне границ вектора 0..100");
}

namespace {

constexpr std::string_view NaNText = "NaN";
constexpr std::string_view InfText = "Inf";
constexpr std::string_view NegInfText = "-Inf";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// General format with `digits` (1..17) significant digits: fixed notation while -6 < exponent < digits,
// otherwise a bare mantissa, "E" and the exponent without "+" or leading zeros. One scientific
// conversion, read by position: [-]d[.ddd]e(+|-)dd[d].
template <int digits> std::string FormatGeneral(double x) {
  static_assert(digits >= 1 && digits <= 17);
  if (!std::isfinite(x)) return std::string(std::isnan(x) ? NaNText : x > 0 ? InfText : NegInfText);
  if (x == 0) return "0"; // -0 as well
  // std::to_chars scientific always writes a sign and at least two exponent digits. For digits = 4
  // and x = 1234.56 it writes "1.235e+03", so the fixed branch gives "1235". For 0.00012 it writes
  // "1.200e-04": trimming leaves 2 digits and the result is "0.00012". For 123456 it writes
  // "1.235e+05", which becomes "1,235E5" under a comma mark.
  char sci[48];
  const char *const end =
      std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific, digits - 1).ptr;
  const bool negative = sci[0] == '-';
  const char *const m = sci + (negative ? 1 : 0);
  // The mantissa holds one digit, a point and digits - 1 more digits, so 'e' sits at m + digits +
  // 1. With digits = 1 there is no point and 'e' sits at m + 1.
  const char *const e = m + (digits > 1 ? digits + 1 : 1);
  // Maps the i-th significant digit past the point at m[1].
  const auto digitAt = [m](int i) { return i == 0 ? m[0] : m[i + 1]; };
  // Trailing zeros are dropped, but the first digit always stays.
  int last = digits; // significant digits kept after trimming the zeros
  while (last > 1 && digitAt(last - 1) == '0')
    --last;
  // Skips the 'e' and the exponent sign.
  const char *expDigits = e + 2;
  int exponent = 0;
  for (const char *p = expDigits; p < end; ++p)
    exponent = exponent * 10 + (*p - '0');
  if (e[1] == '-') exponent = -exponent;

  const char mark = ctx().DecimalMark;
  char out[48];
  int n = 0;
  if (negative) out[n++] = '-';
  if (exponent > -6 && exponent < digits) {
    if (exponent >= 0) {
      // With exponent 3 the number has 4 integer digits. When fewer significant digits are kept,
      // the rest of the integer part is padded with '0'.
      const int intLen = exponent + 1;
      for (int i = 0; i < intLen; ++i)
        out[n++] = i < last ? digitAt(i) : '0';
      if (last > intLen) {
        out[n++] = mark;
        for (int i = intLen; i < last; ++i)
          out[n++] = digitAt(i);
      }
    } else {
      out[n++] = '0';
      out[n++] = mark;
      // exponent -4 writes three zeros after "0." before the significant digits.
      for (int i = 0; i < -exponent - 1; ++i)
        out[n++] = '0';
      for (int i = 0; i < last; ++i)
        out[n++] = digitAt(i);
    }
    return std::string(out, static_cast<std::size_t>(n));
  }
  out[n++] = m[0];
  if (last > 1) {
    out[n++] = mark;
    for (int i = 1; i < last; ++i)
      out[n++] = digitAt(i);
  }
  out[n++] = 'E';
  if (exponent < 0) out[n++] = '-';
  // Strips the exponent's leading zeros but keeps its last digit, so "e+00" would still write "0".
  while (expDigits + 1 < end && *expDigits == '0')
    ++expDigits;
  while (expDigits < end)
    out[n++] = *expDigits++;
  return std::string(out, static_cast<std::size_t>(n));
}

// The powers of ten that a double holds exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::ptrdiff_t kExactPow10Max = 22;

// Leading zeros aside, at most this many digits fit a double's 53-bit mantissa exactly.
constexpr int kExactDigits = 15;

// One strict pass over [-]digits[(.|,)digits][(e|E)[+-]digits]. With at most 15 significant digits
// and a decimal exponent within +-22 both factors are exact doubles, so one multiply or divide
// rounds correctly. Anything else is left to the tolerant reader.
bool TryExactNumber(std::string_view s, double &value) {
  const char *p = s.data();
  const char *const end = p + s.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  int significant = 0;
  const auto take = [&](char c) {
    // Leading zeros are skipped while nothing has been taken, so they do not count towards the
    // 15-digit limit. Zeros after a nonzero digit do count.
    if (mantissa == 0 && c == '0') return true;
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    // Returns false at the 16th significant digit, which sends the text to the tolerant reader.
    return ++significant <= kExactDigits;
  };
  const char *const intStart = p;
  for (; p < end && IsDigit(*p); ++p)
    if (!take(*p)) return false;
  if (p == intStart) return false;
  std::ptrdiff_t scale = 0;
  if (p < end && (*p == '.' || *p == ',')) {
    const char *const fracStart = ++p;
    for (; p < end && IsDigit(*p); ++p)
      if (!take(*p)) return false;
    if (p == fracStart) return false;
    // scale becomes minus the number of fraction digits. For "12,5e2" the mantissa is 125 and
    // scale is -1 + 2 = 1, giving 1250.
    scale = fracStart - p;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool expNegative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    const char *const expStart = p;
    std::ptrdiff_t exponent = 0;
    for (; p < end && IsDigit(*p); ++p)
      if (exponent <= kExactPow10Max * 100) exponent = exponent * 10 + (*p - '0');
    if (p == expStart) return false;
    scale += expNegative ? -exponent : exponent;
  }
  // Any trailing character, including a blank, rejects the fast path.
  if (p != end || scale < -kExactPow10Max || scale > kExactPow10Max) return false;
  const double m = static_cast<double>(mantissa);
  const double v = scale < 0 ? m / kExactPow10[-scale] : m * kExactPow10[scale];
  value = negative ? -v : v;
  return true;
}

[[noreturn]] void ThrowNotANumber(std::string_view text) {
  throw Error(NotANumberText(text));
}

[[noreturn]] void ThrowOutOfRange(std::string_view text) {
  throw Error("Ошибка преобразования: '" + CutUtf8(text, 255) + "' вне диапазона чисел");
}

// Whether a number text that the converter found out of range is too large (rather than too
// small): its decimal magnitude, from the mantissa's first significant digit and the exponent.
bool IsOverflow(std::string_view num) {
  // The sign of magnitude + exponent is all that matters. "123.4E5" gives 3 + 5 > 0 (too large),
  // and "0.001E-400" gives -2 - 400 (too small).
  const std::size_t ePos = num.find('E');
  const std::string_view mantissa = num.substr(0, ePos);
  long long magnitude = 0;
  bool seenPoint = false, seenDigit = false;
  for (char c : mantissa) {
    if (c == '.') {
      seenPoint = true;
    } else if (IsDigit(c)) {
      if (c != '0') seenDigit = true;
      // Each integer digit from the first nonzero one adds one. Each zero between the point and
      // the first nonzero digit subtracts one.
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
  // from_chars takes no leading '+' and no blanks. On out of range it still advances ptr past the
  // match, so the trailing-text test still holds.
  const auto [ptr, ec] = std::from_chars(num.data(), end, value, std::chars_format::general);
  if (ec == std::errc::invalid_argument || ptr != end) ThrowNotANumber(shown);
  if (ec == std::errc::result_out_of_range) {
    if (IsOverflow(num)) {
      // A text that overflowed only by its own rounding, such as "1.8e308", gives the largest
      // double instead of an error.
      if (const auto max = RoundedMaxDouble(num)) return *max;
      ThrowOutOfRange(shown);
    }
    // An underflow keeps the sign of the text: "-1E-400" gives -0.0.
    return num.front() == '-' ? -0.0 : 0.0;
  }
  return value;
}

// Keeps the low 32 bits as two's complement. 3000000000 becomes -1294967296 and 4294967297 becomes
// 1.
std::int32_t Low32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// --- list readers ---

// Shared store step of the readers: drops what no longer fits.
template <class V, class T> void StoreAt(V &v, std::int32_t &count, T value) {
  // Storing stops after index VectorHigh, so count ends at VectorHigh + 1 at most. Elements occupy
  // indices 0..count-1.
  if (count > VectorHigh) return;
  v[count] = std::move(value);
  ++count;
}

void ReadNumbers(std::string_view text, std::string_view separators, NumVector &v, std::int32_t &count,
                 std::string *numbersText) {
  ClearNumVector(v);
  count = 0;
  std::string current;
  bool hasMark = false, hasExp = false;
  auto flush = [&] {
    // Past the capacity the rest of the text is dropped unread.
    if (!current.empty() && current != "-" && count <= VectorHigh) {
      // A piece such as "1E" or "." reaches ConvertNumber and raises the not-a-number error, which
      // names that piece.
      StoreAt(v, count, ConvertNumber(current, current));
      if (numbersText) {
        std::string shown = current;
        // numbersText gets each accepted number with the context's decimal mark and a trailing
        // blank.
        std::replace(shown.begin(), shown.end(), '.', ctx().DecimalMark);
        *numbersText += shown;
        *numbersText += ' ';
      }
    }
    current.clear();
    hasMark = hasExp = false;
  };
  for (char c : text) {
    if (separators.find(c) != std::string_view::npos) {
      flush();
    } else if (c == '.' || c == ',') {
      // The first '.' or ',' in a piece becomes '.', and later marks are dropped. "1,2.3" gives
      // "1.23".
      if (!hasMark) current += '.';
      hasMark = true;
    } else if (c == '-') {
      // '-' is kept only at the start of a piece or after its 'E'. Elsewhere it is dropped, so
      // "3-4" reads as 34.
      if (current.empty() || hasExp) current += '-';
    } else if (IsDigit(c)) {
      current += c;
    } else if (c == 'E' || c == 'e') {
      // 'E' is accepted once per piece and only after something has been taken. Any other
      // character is ignored.
      if (!current.empty() && !hasExp) {
        current += 'E';
        hasExp = true;
      }
    }
  }
  flush();
}

// '+', '*' and '/' split numbers as blanks and tabs do.
constexpr std::string_view NumberSeparators = " \t*+/";

void ReadWords(std::string_view text, std::string_view separators, StrVector &v, std::int32_t &count) {
  ClearStrVector(v);
  count = 0;
  std::string word;
  for (char c : text) {
    if (separators.find(c) == std::string_view::npos) {
      word += c;
    } else if (!word.empty()) {
      StoreAt(v, count, std::move(word));
      word.clear();
    }
  }
  // Only the final word is dropped when it is a lone "-". A lone "-" between separators is stored.
  if (!word.empty() && word != "-") StoreAt(v, count, std::move(word));
}

// A digit run of TextToIntList; the conversion error covers runs past the 32-bit range.
std::int32_t DigitRunValue(const std::string &digits) {
  std::int32_t value = 0;
  const char *end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  // The range test comes first, because from_chars reports an overflowing digit run as
  // result_out_of_range rather than a generic error.
  if (ec == std::errc::result_out_of_range) ThrowOutOfRange(digits);
  if (ec != std::errc() || ptr != end) ThrowNotANumber(digits);
  return value;
}

// --- list writers ---

template <class V, class F>
std::string JoinRange(const V &v, std::int32_t from, std::int32_t to, F &&textOf, std::string_view sep) {
  // Every element is followed by sep, the last one too. A range with to < from gives "".
  std::string out;
  for (std::int32_t i = from; i <= to; ++i) {
    out += textOf(v[i]);
    out += sep;
  }
  return out;
}

template <class V, class F>
std::string Text1(const V &v, std::int32_t usedLength, F &&textOf, std::string_view sep) {
  const std::int32_t last = usedLength - 1;
  // The join runs from index 1 to the highest used index. When nothing past index 0 is used, the
  // result is the text of v[1] alone with no separator, for example "0" for a NumVector.
  if (last <= 0) return textOf(v[1]);
  return JoinRange(v, 1, last, textOf, sep);
}

template <class V, class F> std::string RangeText(const V &v, std::int32_t i, std::int32_t j, F &&textOf) {
  if (i < 0 || j < 0) return "";
  // The bounds are put in order and the upper one is clipped to VectorHigh. RangeText(v, 5, 2)
  // joins indices 2..5.
  return JoinRange(v, std::min(i, j), std::min(std::max(i, j), VectorHigh), textOf, " ");
}

// These lambdas let the templates use the converters as one callable each.
const auto NumText = [](double x) { return FloatToText(x); };
const auto IntText = [](std::int32_t x) { return IntToText(x); };
const auto ByteText = [](std::uint8_t x) { return IntToText(x); };
const auto StrText = [](const std::string &s) { return s; };

// --- vector operations ---

template <class V, class Pred> std::int32_t UsedLength(const V &v, Pred &&used) {
  // Returns the index of the highest element that counts as used, plus one. An empty vector gives
  // 0.
  for (std::int32_t i = VectorHigh; i >= 0; --i)
    if (used(v[i])) return i + 1;
  return 0;
}

template <class V> void Reverse(const V &source, V &dest, std::int32_t length) {
  // Only the first length elements are reversed. dest keeps its own values above length.
  const V copy = source; // source and dest may be the same vector
  for (std::int32_t j = 0; j < length; ++j)
    dest[j] = copy[length - 1 - j];
}

template <class S, class D, class F> void MapVector(const S &source, D &dest, F &&f) {
  for (std::int32_t i = 0; i <= VectorHigh; ++i)
    dest[i] = f(source[i]);
}

std::int32_t BitsValue(const ByteVector &bits, std::int32_t first) {
  // The highest position is the highest element equal to exactly 1. Elements above it are ignored.
  std::int32_t highest = -1;
  for (std::int32_t i = VectorHigh; i >= first; --i)
    if (bits[i] == 1) {
      highest = i;
      break;
    }
  std::uint32_t sum = 0;
  // Digits past the 32nd fall outside 32-bit arithmetic and add nothing.
  for (std::int32_t j = first; j <= highest && j - first < 32; ++j)
    sum += static_cast<std::uint32_t>(bits[j]) << (j - first);
  return static_cast<std::int32_t>(sum);
}

void ValueBits(std::int32_t value, ByteVector &bits, std::int32_t first) {
  for (std::int32_t i = first; i <= VectorHigh; ++i)
    bits[i] = 0;
  // A negative value is written as its 32-bit two's complement pattern.
  auto u = static_cast<std::uint32_t>(value);
  for (std::int32_t i = first; u != 0; ++i, u >>= 1)
    bits[i] = static_cast<std::uint8_t>(u & 1u);
}

} // namespace

// --- Scalar conversions ---

std::string FloatToText(double x) {
  // Four significant digits with the context's mark: 3.14159 gives "3,142" under a comma mark.
  return FormatGeneral<4>(x);
}

std::string IntToText(std::int32_t x) {
  // 16 bytes hold the longest int32 text, "-2147483648".
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, res.ptr);
}

std::string BoolToText(bool b) {
  return b ? "true" : "false";
}
std::int32_t BoolToNum(bool b) {
  return b ? 1 : 0;
}
std::string ToText(double x) {
  return FloatToText(x);
}
std::string ToText(std::int32_t x) {
  return IntToText(x);
}
std::string ToText(bool b) {
  return BoolToText(b);
}

double TextToFloat(std::string_view text) {
  // Plain texts such as "12,5" or "-3e4" are read exactly without allocating. Anything with
  // blanks, grouping marks or letters goes on to the tolerant reader.
  if (double exact = 0; TryExactNumber(text, exact)) return exact;
  const std::string s = RemoveBlanks(text);
  // NaN and Inf are recognised without regard to case and after blanks are removed.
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
      // Right to left, a mark that is the last character is dropped. The next mark becomes '.',
      // and every mark further left is dropped. "1.234.567,8" gives 1234567.8.
      if (!last && !hasMark) {
        kept += '.';
        hasMark = true;
      }
    } else if (c == '-') {
      // '-' survives only as the first character or right after an exponent letter.
      if (k == 0 || s[k - 1] == 'e' || s[k - 1] == 'E') kept += '-';
    } else if (IsDigit(c)) {
      kept += c;
    } else if (c == 'e' || c == 'E') {
      // Only the rightmost exponent letter that is not the last character is kept. Any other
      // letters are dropped.
      if (!last && !hasExp) {
        kept += 'E';
        hasExp = true;
      }
    }
  }
  std::reverse(kept.begin(), kept.end());
  // A text with nothing numeric in it, or only "-", reads as 0 instead of raising.
  if (kept.empty() || kept == "-") return 0;
  // An error names the caller's text, not the rebuilt one.
  return ConvertNumber(kept, text);
}

bool ReadsNotFinite(std::string_view text) {
  try {
    // True for NaN and infinite texts. Unreadable or overflowing texts give false instead of
    // raising.
    return !std::isfinite(TextToFloat(text));
  } catch (const Error &) {
    return false;
  }
}

// Takes a number text that overflowed. If the text, compared at its own number of significant
// digits, equals or is below the largest double rounded to that many digits, it returns ±max.
// "1.8e308" compares "18" with max rounded to "1.8e+308" and gives max, while "1.9e308" gives
// nullopt.
std::optional<double> RoundedMaxDouble(std::string_view number) {
  if (number.empty()) return std::nullopt;
  const bool negative = number.front() == '-';
  std::size_t k = (number.front() == '-' || number.front() == '+') ? 1 : 0;
  std::string digits;
  std::size_t intDigits = std::string::npos;
  for (; k < number.size(); ++k) {
    if (number[k] == '.' && intDigits == std::string::npos)
      intDigits = digits.size();
    else if (IsDigit(number[k]))
      digits += number[k];
    else
      break;
  }
  if (intDigits == std::string::npos) intDigits = digits.size();
  const std::size_t first = digits.find_first_not_of('0');
  // A mantissa that is all zeros cannot have overflowed.
  if (first == std::string::npos) return std::nullopt;
  // The significant digits as written, trailing zeros too, and the decimal exponent of the first.
  const std::string significant = digits.substr(first);
  // The decimal exponent of the first significant digit: "123" gives 2 and "0.05" gives -2.
  long long firstExponent = static_cast<long long>(intDigits) - static_cast<long long>(first) - 1;
  if (k < number.size() && (number[k] == 'e' || number[k] == 'E')) {
    ++k;
    const bool expNegative = k < number.size() && number[k] == '-';
    if (k < number.size() && (number[k] == '-' || number[k] == '+')) ++k;
    long long exponent = 0;
    for (; k < number.size() && IsDigit(number[k]); ++k)
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (number[k] - '0');
    firstExponent += expNegative ? -exponent : exponent;
  }
  // At 309 digits and more the largest double is written exactly, so anything past it is larger.
  constexpr std::size_t maxDigits = 309;
  if (significant.size() >= maxDigits) return std::nullopt;
  char buf[maxDigits + 16];
  const double largest = std::numeric_limits<double>::max();
  const char *const end = std::to_chars(buf, buf + sizeof buf, largest, std::chars_format::scientific,
                                        static_cast<int>(significant.size()) - 1)
                              .ptr;
  // d[.ddd]e+XXX
  std::string rounded;
  const char *p = buf;
  // Collects the digits in front of 'e' and skips the point.
  for (; *p != 'e'; ++p)
    if (IsDigit(*p)) rounded += *p;
  long long roundedExponent = 0;
  // Skips 'e' and '+', since the exponent of the largest double is positive.
  for (p += 2; p < end; ++p)
    roundedExponent = roundedExponent * 10 + (*p - '0');
  // Both digit strings have the same length, so comparing the strings compares the numbers.
  if (firstExponent != roundedExponent || significant > rounded) return std::nullopt;
  return negative ? -largest : largest;
}

std::int32_t TextToInt(std::string_view text) {
  // Truncates towards zero.
  const double t = std::trunc(TextToFloat(text));
  // 2^63 is exactly representable; everything from it up is outside the 64-bit range.
  constexpr double limit = 9223372036854775808.0;
  // NaN and values outside the 64-bit range, infinities included, give 0. Otherwise only the low
  // 32 bits are kept, so "3000000000" gives -1294967296.
  if (std::isnan(t) || t >= limit || t < -limit) return 0;
  return Low32(static_cast<std::int64_t>(t));
}

bool TextToBool(std::string_view text) {
  if (text.empty()) return false;
  // Only the first bytes are checked: "yes", "true" and "1" give true, while "0" and "no" give
  // false. The Cyrillic letters are compared as UTF-8 byte sequences.
  for (std::string_view start : {"+", "1", "t", "T", "y", "Y", "д", "Д", "и", "И"})
    if (text.substr(0, start.size()) == start) return true;
  return false;
}

bool IsNegligible(double x) {
  // Vector lengths use this test, so elements below 1e-8 count as unused.
  return std::fabs(x) < 1e-8;
}

std::int64_t RoundToInt(double x) {
  if (std::isnan(x)) return 0;
  const double f = std::floor(x);
  const double diff = x - f;
  double r = f;
  // Exact halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0)) r = f + 1;
  constexpr double limit = 9223372036854775808.0;
  // Values past the 64-bit range, infinities included, saturate to the int64 limits.
  if (r >= limit) return std::numeric_limits<std::int64_t>::max();
  if (r < -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

double IntToFloat(std::int32_t x) {
  return static_cast<double>(x);
}

void InitDecimalSeparator(char mark) {
  // Any mark other than ',' is stored as '.'.
  ctx().DecimalMark = mark == ',' ? ',' : '.';
}

// --- Text routines ---

std::string CollapseSpaces(std::string_view text) {
  std::string out;
  bool pendingBlank = false;
  for (char c : text) {
    if (c == ' ') {
      // Leading and trailing blanks are dropped, and each inner run of blanks becomes one. Only '
      // ' counts as a blank: "  a   b " gives "a b".
      pendingBlank = !out.empty();
      continue;
    }
    if (pendingBlank) out += ' ';
    pendingBlank = false;
    out += c;
  }
  return out;
}

// The result views the caller's text, so that text must outlive it.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

std::string RemoveBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

void SplitAtChar(std::string_view text, char c, std::string &before, std::string &after) {
  before.clear();
  after.clear();
  // A text of 0 or 1 characters leaves both parts empty, even when it is not c itself.
  if (text.size() <= 1) return;
  const std::size_t pos = text.find(c);
  if (pos == std::string_view::npos) {
    // Without c the whole text goes to before. "key=val" split at '=' gives "key" and "val".
    before = text;
    return;
  }
  before = text.substr(0, pos);
  after = text.substr(pos + 1);
}

std::string SignedTermText(double x) {
  // Fifteen significant digits. Zero and NaN take the " - " branch, so 0 gives " - 0".
  if (x > 0) return " + " + FormatGeneral<15>(x);
  return " - " + FormatGeneral<15>(std::fabs(x));
}

bool IsDigitChar(char c) {
  return IsDigit(c);
}

bool StartsNumeric(std::string_view text) {
  if (text.empty()) return false;
  const char c = text.front();
  // Only the first character is tested, so a lone "-" or "." counts.
  return c == ',' || c == '-' || c == '.' || IsDigit(c);
}

void StepDigits(double x, std::int32_t &p, std::int32_t &q) {
  // Values at or below 1e-8 in size give p = 1 and q = 0, and the minimum of 4 below is skipped.
  if (std::fabs(x) <= 1e-8) {
    p = 1;
    q = 0;
    return;
  }
  // k is the rounded decimal exponent of |x| minus one, clamped so that pow stays finite.
  const auto k = std::clamp<std::int64_t>(RoundToInt(std::log10(std::fabs(x)) - 1), -400, 400);
  double c = std::pow(10.0, static_cast<double>(k));
  // c is halved or doubled to bring x/c between about 3 and 10. For x = 25, c starts at 1 and is
  // doubled to 2, which gives p = 0 + 1 = 1 and q = 4. For x = 0.05, c is 0.01, which gives p = 2
  // and q = 4.
  if (x / c < 3) c /= 2;
  if (x / c > 10) c *= 2;
  p = static_cast<std::int32_t>(std::clamp<std::int64_t>(RoundToInt(std::fabs(std::log10(c))), 0, 1000));
  if (c > 1) {
    q = 0;
    p += 1;
  } else {
    q = p;
  }
  if (q < 4) q = 4;
}

// --- Readers of lists ---

void TextToNumVector(std::string_view text, NumVector &v, std::int32_t &count) {
  // Only blanks separate. Tabs and '+' are ignored inside a number.
  ReadNumbers(text, " ", v, count, nullptr);
}

void SplitNumbers(std::string_view text, NumVector &v, std::int32_t &count) {
  ReadNumbers(text, NumberSeparators, v, count, nullptr);
}

std::string SplitNumbersText(std::string_view text, NumVector &v, std::int32_t &count) {
  std::string numbers;
  ReadNumbers(text, NumberSeparators, v, count, &numbers);
  // When no number was read the text is "0".
  return numbers.empty() ? "0" : numbers;
}

void SplitNumbersAfterZero(std::string_view text, NumVector &v, std::int32_t &count) {
  // The extra "0 " puts 0 at v[0], so the numbers of the text start at index 1.
  SplitNumbers("0 " + std::string(text), v, count);
}

void TextToStrVector(std::string_view text, StrVector &v, std::int32_t &count) {
  ReadWords(text, " \t", v, count);
}

void TextToStrVectorAfterDot(std::string_view text, StrVector &v, std::int32_t &count) {
  // The leading "." becomes the word at v[0], so the words of the text start at index 1.
  ReadWords(". " + std::string(text), " \t", v, count);
}

void SplitText(std::string_view text, std::string_view separators, StrVector &v, std::int32_t &count) {
  ReadWords(text, separators, v, count);
}

void SplitTextToStrVector(std::string_view text, std::string_view separators, StrVector &v,
                          std::int32_t &count) {
  ReadWords(text, separators, v, count);
}

void TextToIntList(std::string_view text, IntVector &v, std::int32_t &count) {
  ClearIntVector(v);
  count = 0;
  std::string current;
  bool range = false;
  // Elements go to index count + 1; nothing is stored past index 100.
  auto append = [&](std::int32_t value) {
    // Once index VectorHigh is filled, further elements are refused. count then equals the last
    // index used, and v[0] is never written.
    if (count >= VectorHigh) return false;
    v[++count] = value;
    return true;
  };
  auto complete = [&] {
    if (!current.empty()) {
      // A run such as "1,3-5 8" gives 1, 3, 4, 5 and 8: the start of a range is stored at the '-',
      // and the numbers after it up to b are stored here. A falling range such as "6-3" stores
      // only 6.
      const std::int32_t b = DigitRunValue(current);
      if (range) {
        const std::int32_t a = v[count];
        // Counting in 64 bits keeps k from overflowing when b is the largest int32.
        for (std::int64_t k = std::int64_t{a} + 1; k <= b; ++k)
          if (!append(static_cast<std::int32_t>(k))) break;
      } else {
        append(b);
      }
    }
    current.clear();
    range = false;
  };
  for (char c : text) {
    if (IsDigit(c)) {
      current += c;
    } else if (c == '-') {
      // A '-' with no digits before it, or a second '-' in a range, is ignored, as is any
      // character other than a digit, blank, ',' or '.'.
      if (!current.empty() && !range) {
        append(DigitRunValue(current));
        current.clear();
        range = true;
      }
    } else if (c == ' ' || c == ',' || c == '.') {
      complete();
    }
  }
  complete();
}

// The same as TextToIntList, with v[0] set to 0.
void TextToIntListAfterZero(std::string_view text, IntVector &v, std::int32_t &count) {
  TextToIntList(text, v, count);
  v[0] = 0;
}

// --- Writers of lists ---

std::string NumVectorText(const NumVector &v) {
  // Joins indices 0..length-1 with a trailing blank. An empty vector gives "".
  return JoinRange(v, 0, NumVectorLength(v) - 1, NumText, " ");
}
std::string IntVectorText(const IntVector &v) {
  return JoinRange(v, 0, IntVectorLength(v) - 1, IntText, " ");
}
std::string StrVectorText(const StrVector &v) {
  return JoinRange(v, 0, StrVectorLength(v) - 1, StrText, "|");
}
std::string ByteVectorText(const ByteVector &v) {
  // ByteVectorLength returns the highest nonzero index itself, so this joins indices 0 through
  // that index minus one.
  return JoinRange(v, 0, ByteVectorLength(v) - 1, ByteText, " ");
}
std::string NumVectorText1(const NumVector &v) {
  return Text1(v, NumVectorLength(v), NumText, " ");
}
std::string IntVectorText1(const IntVector &v) {
  return Text1(v, IntVectorLength(v), IntText, " ");
}
std::string StrVectorText1(const StrVector &v) {
  return Text1(v, StrVectorLength(v), StrText, "|");
}
std::string ByteVectorText1(const ByteVector &v) {
  // Joins indices 1 through the highest nonzero index.
  return JoinRange(v, 1, ByteVectorLength(v), ByteText, " ");
}

std::string NumRangeText(const NumVector &v, std::int32_t i, std::int32_t j) {
  return RangeText(v, i, j, NumText);
}
std::string IntRangeText(const IntVector &v, std::int32_t i, std::int32_t j) {
  return RangeText(v, i, j, IntText);
}
std::string StrRangeText(const StrVector &v, std::int32_t i, std::int32_t j) {
  return RangeText(v, i, j, StrText);
}
std::string ByteRangeText(const ByteVector &v, std::int32_t i, std::int32_t j) {
  return RangeText(v, i, j, ByteText);
}
std::string VectorToText(const NumVector &v) {
  return NumVectorText(v);
}
std::string VectorToText(const IntVector &v) {
  return IntVectorText(v);
}
std::string VectorToText(const StrVector &v) {
  return StrVectorText(v);
}

// --- Vector operations ---

std::int32_t NumVectorLength(const NumVector &v) {
  return UsedLength(v, [](double x) { return !IsNegligible(x); });
}
std::int32_t IntVectorLength(const IntVector &v) {
  return UsedLength(v, [](std::int32_t x) { return x != 0; });
}
std::int32_t StrVectorLength(const StrVector &v) {
  return UsedLength(v, [](const std::string &s) { return !s.empty(); });
}
std::int32_t ByteVectorLength(const ByteVector &v) {
  // Returns the highest index from 1 up whose byte is nonzero, not that index plus one. v[0] is
  // not looked at.
  for (std::int32_t i = VectorHigh; i >= 1; --i)
    if (v[i] != 0) return i;
  return 0;
}

void ClearNumVector(NumVector &v) {
  v = NumVector{};
}
void ClearIntVector(IntVector &v) {
  v = IntVector{};
}
void ClearStrVector(StrVector &v) {
  v = StrVector{};
}
void ClearByteVector(ByteVector &v) {
  v = ByteVector{};
}
void CopyNumVector(const NumVector &source, NumVector &dest) {
  dest = source;
}
void CopyIntVector(const IntVector &source, IntVector &dest) {
  dest = source;
}
void CopyStrVector(const StrVector &source, StrVector &dest) {
  dest = source;
}
void CopyByteVector(const ByteVector &source, ByteVector &dest) {
  // Index 0 of dest keeps its value.
  for (std::int32_t i = 1; i <= VectorHigh; ++i)
    dest[i] = source[i];
}

void NumToIntVector(const NumVector &source, IntVector &dest) {
  // Each element is rounded half to even, then cut to its low 32 bits.
  MapVector(source, dest, [](double x) { return Low32(RoundToInt(x)); });
}
void IntToNumVector(const IntVector &source, NumVector &dest) {
  MapVector(source, dest, [](std::int32_t x) { return static_cast<double>(x); });
}
void NumToStrVector(const NumVector &source, StrVector &dest) {
  MapVector(source, dest, NumText);
}
void IntToStrVector(const IntVector &source, StrVector &dest) {
  MapVector(source, dest, IntText);
}
void StrToNumVector(const StrVector &source, NumVector &dest) {
  // If one element cannot be read, the error is raised with dest filled up to that element.
  MapVector(source, dest, [](const std::string &s) { return TextToFloat(s); });
}
void StrToIntVector(const StrVector &source, IntVector &dest) {
  MapVector(source, dest, [](const std::string &s) { return TextToInt(s); });
}

void ReverseNumVector(const NumVector &source, NumVector &dest) {
  Reverse(source, dest, NumVectorLength(source));
}
void ReverseIntVector(const IntVector &source, IntVector &dest) {
  Reverse(source, dest, IntVectorLength(source));
}
void ReverseStrVector(const StrVector &source, StrVector &dest) {
  Reverse(source, dest, StrVectorLength(source));
}

void ShiftNumVector(NumVector &v) {
  // Each element moves up one index and the top element is lost. v[0] keeps its value, so it also
  // appears at v[1].
  for (std::int32_t i = VectorHigh; i >= 1; --i)
    v[i] = v[i - 1];
}

std::int32_t BitsToInt(const ByteVector &bits) {
  // Reads binary digits from index 1 upward, least significant first. The From0 forms start at
  // index 0.
  return BitsValue(bits, 1);
}
void IntToBits(std::int32_t value, ByteVector &bits) {
  ValueBits(value, bits, 1);
}
std::int32_t BitsToIntFrom0(const ByteVector &bits) {
  return BitsValue(bits, 0);
}
void IntToBitsFrom0(std::int32_t value, ByteVector &bits) {
  ValueBits(value, bits, 0);
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  // Only ASCII letters are compared without regard to case. Other bytes must match exactly.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool TryStrictInt(std::string_view text, std::int32_t &out) {
  // One leading '+' is allowed, since from_chars takes none. "++5", blanks, trailing text and
  // values outside int32 give false.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

std::string NotANumberText(std::string_view text) {
  return "Ошибка преобразования: '" + CutUtf8(text, 255) + "' не является числом";
}

std::string NotAnIntegerText(std::string_view text) {
  return "Ошибка преобразования: '" + CutUtf8(text, 255) + "' не является целым числом";
}

} // namespace zr
