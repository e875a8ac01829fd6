#pragma once
// Numbers typed into the window's fields. Files go through the tolerant readers, which make 0 of a
// text without a number; a field must not: its text is one number and nothing else, or the field
// refuses it with the window's message for bad numbers and stores nothing.
#include <cstdint>
#include <string>
#include <string_view>

namespace zr::ui {

// One number, blanks at either end aside: [+|-]digits[(.|,)digits][(e|E)[+|-]digits], digits on at
// least one side of the mark. Raises zr::Error otherwise, also for an empty text.
double TypedFloat(std::string_view text);
// One whole number within 32 bits, blanks at either end aside. Raises zr::Error otherwise.
std::int32_t TypedInt(std::string_view text);
// The count of a list of numbers separated by blanks. Raises zr::Error naming the first word that is
// no number, or the whole text when it holds no word.
std::int32_t TypedNumberCount(std::string_view text);
// Refuses a value read from text that is below zero: a delay cannot reach back in time. `what` names
// the field in the message ("запаздывание").
void RefuseNegative(double value, std::string_view text, std::string_view what);

} // namespace zr::ui
