// Feeds arbitrary texts to the expression evaluator. A crash, a sanitizer report, a time-out, a
// non-finite success or an answer that changes between two calls fails the run.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "calc/uScriptTF.h"

namespace {

bool Same(const zr::EvalResult &a, const zr::EvalResult &b) {
  return a.Success == b.Success && a.Failure == b.Failure &&
         std::memcmp(&a.Value, &b.Value, 10) == 0; // the 80 value bits, not the padding
}

void Check(bool ok) {
  if (!ok) std::abort();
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
  return 0;
}
