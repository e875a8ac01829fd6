// Feeds arbitrary texts to the expression evaluator. A crash, a sanitizer
// report, a time-out, a non-finite success, an answer that changes between two
// calls, or a parse-once evaluation that differs from the text with its numbers
// in place fails the run.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "calc/uScriptTF.h"

namespace {

bool Same(const zr::EvalResult &a, const zr::EvalResult &b) {
  return a.Success == b.Success && a.Failure == b.Failure &&
         std::memcmp(&a.Value, &b.Value, 10) == 0; // the 80 value bits, not the padding
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// A number as an expression's substitution writes it: "0" below 1e-6, else 15
// significant digits without trailing zeros, fixed below 1e15 and with "E" from
// there, negatives in parentheses.
std::string LeafText(double v) {
  const double a = std::fabs(v);
  if (!(a >= 1e-6)) return "0";
  char buf[400];
  auto sci = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
  std::string s(buf, sci.ptr);
  const std::size_t e = s.find('e');
  const int exponent = std::atoi(s.c_str() + e + 1);
  auto trim = [](std::string t) {
    if (t.find('.') != std::string::npos) {
      while (t.back() == '0')
        t.pop_back();
      if (t.back() == '.') t.pop_back();
    }
    return t;
  };
  std::string body;
  if (a < 1e15) {
    const auto fixed =
        std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, std::max(0, 14 - exponent));
    body = trim(std::string(buf, fixed.ptr));
  } else {
    body = trim(s.substr(0, e)) + "E" + std::to_string(exponent);
  }
  return v < 0 ? "(-" + body + ")" : body;
}

constexpr double Numbers[] = {
    0,         1, -1,   0.5, -2.25, 3.14159265358979,    1e20, -7.5e15, 123456.789, 1e-7,   -1e300,
    5e-5,      2, 1754, 100, -1e-6, 9.99999999999999e14, -3,   0.1,     1e-13,      -1e-13, 255,
    2147483647};
constexpr std::size_t NumberCount = sizeof Numbers / sizeof Numbers[0];

void CheckParseOnce(std::string_view text) {
  const std::string normalized = zr::NormalizeOperators(text);
  zr::ParsedExpression parsed;
  if (!parsed.Parse(normalized)) return;
  unsigned seed = 0;
  for (unsigned char c : text)
    seed = seed * 31 + c;
  for (int round = 0; round < 3; ++round) {
    std::vector<long double> values;
    std::string substituted;
    std::size_t k = 0;
    for (char c : normalized) {
      if (c != '@') {
        substituted += c;
        continue;
      }
      const std::string leaf = LeafText(Numbers[(seed + round * 5 + k * 7) % NumberCount]);
      const zr::EvalResult back = zr::EvaluateText(leaf);
      Check(back.Success);
      values.push_back(back.Value);
      substituted += leaf;
      ++k;
    }
    Check(values.size() == parsed.SlotCount());
    const zr::EvalResult byText = zr::EvaluateExpression(substituted);
    const zr::EvalResult byTree = parsed.Evaluate(values);
    Check(byText.Success == byTree.Success);
    Check(byText.Failure == byTree.Failure);
    if (byText.Success) Check(byText.Value == byTree.Value);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  const zr::EvalResult first = zr::EvaluateText(text);
  Check(!first.Success || std::isfinite(first.Value));
  Check(first.Success == (first.Failure == zr::EvalFailure::None));
  Check(Same(first, zr::EvaluateText(text)));
  // The text route is normalising once and evaluating the normalised text.
  Check(Same(first, zr::EvaluateExpression(zr::NormalizeOperators(text))));
  CheckParseOnce(text);
  return 0;
}
