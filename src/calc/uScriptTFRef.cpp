// The reference numbers of compiled scripts; apart from the evaluator so that the evaluator builds
// on the standard library alone (the fuzzer links it by itself).
#include "calc/uScriptTF.h"
#include "model/znConvert.h"

namespace zr {

std::string FormatRefNumber(std::int32_t n) {
  std::string s = IntToText(n);
  if (n <= 99) s.insert(0, "0");
  if (n <= 9) s.insert(0, "0");
  return s;
}

std::int32_t ParseRefNumber(char c1, char c2, char c3) {
  return TextToInt(std::string{c1, c2, c3});
}

} // namespace zr
