/*
 * Turns doubles into text for the expression evaluator and for display. AppendSubstitution gets
 * correctly rounded digits from std::to_chars in scientific form and lays them out itself, so
 * small and mid-sized values never come out in exponent form. ShortestPositionalText takes
 * std::to_chars' fixed form as it is.
 */
#include "rules/znValueText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zr {

namespace {

constexpr double kNearZero = 1e-6;
constexpr int kSubstitutionDigits = 15;

// Always answers false, so the caller can return it directly and skip evaluating the text.
bool AppendNonFinite(std::string &out, double v) {
  if (std::isnan(v))
    out += "NaN";
  else
    out += v > 0 ? "Inf" : "(-Inf)";
  return false;
}

} // namespace

bool AppendSubstitution(std::string &out, double v) {
  if (!std::isfinite(v)) return AppendNonFinite(out, v);
  // Both signs fall here and give an unsigned "0", so -1e-7 substitutes as "0".
  if (std::fabs(v) < kNearZero) {
    out += '0';
    return true;
  }
  // d.dddddddddddddde[+-]x..x: the digits correctly rounded, then placed by hand.
  char buf[40];
  // A precision of 14 after the point gives 15 significant digits. The magnitude is printed, and
  // the sign is added later as "(-".
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific,
                                 kSubstitutionDigits - 1);
  const char *e = buf;
  while (*e != 'e')
    ++e;
  char digits[kSubstitutionDigits];
  int count = 0;
  for (const char *c = buf; c != e; ++c)
    if (*c != '.') digits[count++] = *c;
  // Trailing zeros go, and one digit always stays. For 2.5 the text "2.50000000000000e+00" leaves
  // the digits "25" and exponent 0.
  while (count > 1 && digits[count - 1] == '0')
    --count;
  int exponent = 0;
  const char *expFirst = e + 1;
  if (*expFirst == '+') ++expFirst;
  std::from_chars(expFirst, res.ptr, exponent);

  if (v < 0) out += "(-";
  // Examples: 2.5 gives whole 1, so "2" then ".5". 150 has digits "15" and exponent 2, so it gives
  // "150". 0.0012 has digits "12" and exponent -3, so it gives "0." + "00" + "12". 1.5e20 gives
  // "1.5E20". Rounding may raise the exponent, so 999999999999999.9 gives "1E15".
  if (exponent >= kSubstitutionDigits) {
    out += digits[0];
    if (count > 1) {
      out += '.';
      out.append(digits + 1, static_cast<std::size_t>(count - 1));
    }
    out += 'E';
    char expBuf[8];
    const auto expRes = std::to_chars(expBuf, expBuf + sizeof expBuf, exponent);
    out.append(expBuf, expRes.ptr);
  } else if (exponent >= 0) {
    const int whole = exponent + 1;
    for (int i = 0; i < whole; ++i)
      out += i < count ? digits[i] : '0';
    if (count > whole) {
      out += '.';
      out.append(digits + whole, static_cast<std::size_t>(count - whole));
    }
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits, static_cast<std::size_t>(count));
  }
  if (v < 0) out += ')';
  return true;
}

std::string ShortestPositionalText(double v) {
  if (!std::isfinite(v)) {
    if (std::isnan(v)) return "NaN";
    return v > 0 ? "Inf" : "-Inf";
  }
  // This also catches -0, since -0 == 0.
  if (v == 0) return "0";
  // The longest positional double (the smallest subnormal) has about 330 characters.
  char buf[400];
  // The fixed form with no precision gives the shortest digits that read back as the same double.
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

} // namespace zr
