#pragma once
// The one error type of the system: it carries a Russian message byte for byte.
#include <stdexcept>
#include <string>
#include <string_view>

namespace zr {

class Error : public std::runtime_error {
public:
  explicit Error(const std::string &message) : std::runtime_error(message) {}
};

// Inside a catch block: the message of the exception being handled ("неизвестная ошибка" for one
// that carries none).
std::string CurrentErrorText();

// A text told as an error: "Ошибка: " in front unless it starts with "Ошибка" already.
std::string AsError(const std::string &text);
// The text without a leading "Ошибка:" and the blanks after it, for a line that says "Ошибка" itself.
std::string WithoutErrorPrefix(const std::string &text);

// Cuts a UTF-8 text to at most maxBytes bytes, never inside a multibyte character.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);

} // namespace zr
