#pragma once
// Number texts that the text expression evaluator reads back: it splits a literal at the minus of a
// negative exponent, so every text here is positional wherever that could happen.
#include <string>

namespace zr {

// A variable's value as it is put into an expression: "0" below 1e-6 in magnitude; otherwise 15
// significant digits with "." as the mark, positional below 1e15 and "E" with the exponent (no "+",
// no leading zeros) from 1e15; a negative value in parentheses. A NaN or an infinity appends "NaN",
// "Inf" or "(-Inf)" and answers false: no evaluation should be made of such a text.
bool AppendSubstitution(std::string &out, double v);

// The shortest text that reads back as the same double, always positional, "." as the mark; -0 and
// 0 give "0". NaN and infinities give "NaN", "Inf" and "-Inf".
std::string ShortestPositionalText(double v);

} // namespace zr
