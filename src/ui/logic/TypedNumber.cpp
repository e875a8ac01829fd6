/*
 * Checks typed field text against a strict number form before the model's converters read it, and
 * raises zr::Error with the window's bad-number message otherwise. IsNumberText scans with
 * pointers, and the digit runs on either side of the decimal mark count together.
 */
#include "ui/logic/TypedNumber.h"

#include "model/znConvert.h"
#include "model/znError.h"

namespace zr::ui {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

const char *Digits(const char *p, const char *end) {
  while (p < end && IsDigit(*p))
    ++p;
  return p;
}

// Whether the text is one number of the typed form, with nothing around it.
bool IsNumberText(std::string_view s) {
  const char *p = s.data();
  const char *const end = p + s.size();
  if (p < end && (*p == '+' || *p == '-')) ++p;
  const char *q = Digits(p, end);
  bool digits = q > p;
  p = q;
  // Either a point or a comma is taken as the mark, and "5." and ",5" pass because digits on one
  // side are enough.
  if (p < end && (*p == '.' || *p == ',')) {
    q = Digits(++p, end);
    digits = digits || q > p;
    p = q;
  }
  if (!digits) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    q = Digits(p, end);
    // An exponent mark needs digits after it, so "1e" and "1e+" fail.
    if (q == p) return false;
    p = q;
  }
  return p == end;
}

} // namespace

double TypedFloat(std::string_view text) {
  const std::string_view s = TrimBlanks(text);
  if (!IsNumberText(s)) throw Error(NotANumberText(text));
  // The form checked, the system's reader gives the value (and refuses one past the double range).
  return TextToFloat(s);
}

std::int32_t TypedInt(std::string_view text) {
  std::int32_t n = 0;
  if (!TryStrictInt(TrimBlanks(text), n)) throw Error(NotAnIntegerText(text));
  return n;
}

std::int32_t TypedNumberCount(std::string_view text) {
  std::int32_t count = 0;
  std::string_view rest = text;
  while (!rest.empty()) {
    // The split is on single blanks, so runs of blanks give empty words, which are skipped: "1  2
    // " counts 2.
    const std::size_t blank = rest.find(' ');
    const std::string_view word = rest.substr(0, blank);
    if (!word.empty()) {
      if (!IsNumberText(word)) throw Error(NotANumberText(word));
      ++count;
    }
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }
  // An empty or all-blank text has no word and is refused as a whole.
  if (count == 0) throw Error(NotANumberText(text));
  return count;
}

void RefuseNegative(double value, std::string_view text, std::string_view what) {
  if (value < 0)
    throw Error("Ошибка: " + std::string(what) + " не может быть меньше нуля: '" + CutUtf8(text, 255) + "'");
}

} // namespace zr::ui
