/*
 * Converts number and date texts between the program's standard server format and one server's
 * formats. A number is read by ReadServerNumber, which accepts only a strict decimal form with
 * chosen decimal marks and gives a double, and then written by WriteServerNumber with the target
 * mark. Dates go through TextToDateTime and DateTimeToText between StandardServerFormats and the
 * given TServerFormats. Texts that do not read pass through unchanged, except in DateFromServer,
 * which first normalises the server text (widening a two-digit year) and falls back to
 * kDefaultServerDate for texts it cannot take as a date and time.
 */
#include "servers/znServerConvert.h"

#include <charconv>
#include <cmath>

#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"

namespace zr {

namespace {
// Byte cap applied to a server date text before it is inspected.
constexpr std::size_t kMaxText = 255;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether the date format names the year after the day and the month.
bool YearComesLast(const std::string &format) {
  // The last of the letters d, m and y in the format decides. "dd.MM.yy" ends on 'y' and gives
  // true; "yy/MM/dd" ends on 'd' and gives false.
  char last = 0;
  for (char c : format) {
    // Only ASCII capitals are lowered, so "MM" and "mm" both count as the month.
    const char low = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (low == 'd' || low == 'm' || low == 'y') last = low;
  }
  return last == 'y';
}
} // namespace

// Builds a C-locale copy of the text for from_chars: a '+' sign is dropped, a '-' is kept, and the
// accepted mark becomes '.'. With ',' as the mark, "-1,5e3" becomes "-1.5e3" and gives -1500. With
// ',' and '.' both accepted, "1.234,5" fails, because the second mark ends the loop and the end
// check then rejects the text.
std::optional<double> ReadServerNumber(std::string_view text, char decimalMark, char otherMark) {
  text = TrimBlanks(text);
  // Sign, digits, one decimal mark, digits, and an optional exponent; nothing else.
  std::string plain;
  std::size_t k = 0;
  if (k < text.size() && (text[k] == '-' || text[k] == '+')) {
    if (text[k] == '-') plain += '-';
    ++k;
  }
  // Counts mantissa digits only, so a text of just a sign or a mark gives nullopt.
  std::size_t digits = 0;
  bool mark = false;
  for (; k < text.size(); ++k) {
    const char c = text[k];
    if (IsDigit(c)) {
      plain += c;
      ++digits;
    } else if (!mark && (c == decimalMark || (otherMark != 0 && c == otherMark))) {
      plain += '.';
      mark = true;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  // An exponent needs at least one digit: "1e" and "1e+" both give nullopt.
  if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
    plain += 'e';
    ++k;
    if (k < text.size() && (text[k] == '-' || text[k] == '+')) plain += text[k++];
    std::size_t expDigits = 0;
    for (; k < text.size() && IsDigit(text[k]); ++k, ++expDigits)
      plain += text[k];
    if (expDigits == 0) return std::nullopt;
  }
  // Any character left over rejects the whole text, including a blank inside it.
  if (k != text.size()) return std::nullopt;
  double value = 0;
  const auto res = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (res.ptr != plain.data() + plain.size()) return std::nullopt;
  // The largest double written at 15 digits lies past the range; it reads back as itself.
  if (res.ec == std::errc::result_out_of_range) return RoundedMaxDouble(plain);
  if (res.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Works like "%.15g": trailing zeros are dropped, '.' becomes the given mark and 'e' becomes 'E'.
// 1.5 with ',' gives "1,5" and 1e20 gives "1E+20". 64 bytes hold any such form.
std::string WriteServerNumber(double value, char decimalMark) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string out(buf, res.ptr);
  for (char &c : out) {
    if (c == '.')
      c = decimalMark;
    else if (c == 'e')
      c = 'E';
  }
  return out;
}

std::string ValueToServer(std::string_view text, const TServerFormats &server) {
  // The program's own mark is accepted as a second decimal mark, so a value typed locally still
  // converts.
  const auto value = ReadServerNumber(text, StandardServerFormats().DecimalSeparator, ctx().DecimalMark);
  if (!value) return std::string(text);
  return WriteServerNumber(*value, server.DecimalSeparator);
}

std::string ValueFromServer(std::string_view text, const TServerFormats &server) {
  // Only the server's separator is accepted here.
  const auto value = ReadServerNumber(text, server.DecimalSeparator);
  if (!value) return std::string(text);
  return WriteServerNumber(*value, StandardServerFormats().DecimalSeparator);
}

std::string DateToServer(std::string_view text, const TServerFormats &server) {
  const auto value = TextToDateTime(text, StandardServerFormats());
  if (!value) return std::string(text);
  return DateTimeToText(*value, server);
}

std::string DateFromServer(std::string_view text, const TServerFormats &server) {
  // Cut to 255 bytes of UTF-8 before any check.
  std::string t = CutUtf8(text, kMaxText);
  if (t.empty() || t == "0") return kDefaultServerDate;
  const std::size_t blank = t.find(' ');
  // A date needs at least five characters before the blank.
  if (blank == std::string::npos || blank + 1 <= 5) return kDefaultServerDate;
  const std::string date = t.substr(0, blank);
  std::size_t digits = 0;
  // Counts the trailing digits of the date part. More than four of them gives the default.
  while (digits < date.size() && IsDigit(date[date.size() - 1 - digits])) {
    ++digits;
    if (digits > 4) return kDefaultServerDate;
  }
  // A two-digit year becomes 20xx; only a year written last can be told from the day this way.
  if (digits < date.size() && digits == 2 && YearComesLast(server.ShortDateFormat))
    t = date.substr(0, date.size() - 2) + "20" + date.substr(date.size() - 2) + " " + t.substr(blank + 1);
  const auto value = TextToDateTime(t, server);
  // When the normalised text still does not read, that text is returned (with any widened year)
  // rather than the default.
  if (!value) return t;
  return DateTimeToText(*value, StandardServerFormats());
}

} // namespace zr
