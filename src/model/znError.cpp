/*
 * Helpers for error text: reading the message of the exception being handled, adding or removing
 * the Russian error prefix, and cutting UTF-8 text to a byte limit without splitting a character.
 */
#include "model/znError.h"

#include <exception>

namespace zr {

std::string CurrentErrorText() {
  try {
    // A bare rethrow is valid only while an exception is being handled; called outside a catch
    // block it ends the program through std::terminate.
    throw;
  } catch (const std::exception &e) {
    return e.what();
  } catch (...) {
    return "неизвестная ошибка";
  }
}

std::string AsError(const std::string &text) {
  // rfind with position 0 only tests whether the text starts with the prefix; it never searches
  // further in.
  return text.rfind("Ошибка", 0) == 0 ? text : "Ошибка: " + text;
}

std::string WithoutErrorPrefix(const std::string &text) {
  constexpr std::string_view prefix = "Ошибка:";
  if (text.rfind(prefix, 0) != 0) return text;
  // If only blanks follow the prefix, npos comes back and the result is empty.
  const std::size_t start = text.find_first_not_of(' ', prefix.size());
  return start == std::string::npos ? std::string() : text.substr(start);
}

std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // Example: the text "ЖЖ" is four bytes; with maxBytes 3, text[3] is a continuation byte, so end
  // steps back to 2 and one whole letter remains.
  std::size_t end = maxBytes;
  // Step back over continuation bytes (10xxxxxx) so the cut falls before a lead byte.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return std::string(text.substr(0, end));
}

} // namespace zr
