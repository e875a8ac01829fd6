/*
 * Checks that a message is readable. The text is walked one UTF-8 sequence at a time, and the
 * first invalid byte stops the walk and reports its offset. Then each of four parser phrases is
 * looked for, and a phrase is skipped when the quoted text holds it too.
 */
#include "support/ReadableText.h"

#include <cstddef>

namespace zr::test {

namespace {

// The length of the UTF-8 sequence at i, 0 when none starts there.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  std::size_t n = 0;
  char32_t cp = 0;
  // ASCII bytes stand alone. Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF reach the final else and
  // count as invalid. 0xC0 and 0xC1 could only start overlong two-byte forms.
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    cp = b & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, so the loop never reads past the
  // end.
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

} // namespace

std::string UnreadableText(std::string_view text, std::string_view quoted) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = SequenceLength(text, i);
    if (n == 0) return "not UTF-8 at byte " + std::to_string(i);
    i += n;
  }
  for (std::string_view phrase : {"json.exception", "parse error", "syntax error", "last read"})
    if (const std::size_t at = text.find(phrase);
        at != std::string_view::npos && quoted.find(phrase) == std::string_view::npos)
      return "the parser's own text at byte " + std::to_string(at) + ": " + std::string(phrase);
  return {};
}

} // namespace zr::test
