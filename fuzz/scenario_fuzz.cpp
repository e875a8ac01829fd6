// Feeds arbitrary bytes to the scenario file's reader inside an engine holding a seeded scenario.
// A refusal may raise zr::Error only and changes nothing; an accepted text keeps its invariants, runs
// on a processor and writes back the same text. Any other outcome aborts the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/znContext.h"
#include "ui/logic/ScenarioFuzzCheck.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  zr::ResetContext();
  zr::ctx().Now = [] { return 46000.5; };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string fault =
      zr::test::CheckScenarioInput(std::string_view(reinterpret_cast<const char *>(data), size));
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
