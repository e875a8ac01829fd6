// Feeds arbitrary bytes to the application file's document and the tests' walk of an application.
// A refusal may raise zr::Error only; whatever reads must write, read back and write the same text.
// A crash, a sanitizer report, a time-out or any other exception fails the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/znContext.h"
#include "model/znTables.h"
#include "support/FileWalk.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  zr::ResetContext();
  zr::ctx().Now = [] { return 46000.5; };
  const std::string folder = ZR_FUZZ_SETTINGS_DIR "/";
  zr::LoadParameterTables(folder);
  zr::ctx().VarStartupTable.Init();
  zr::ctx().VarStartupTable.LoadFromFile(folder + "p2var.ini");
  if (zr::ctx().VarStartupTable.Count() == 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string fault =
      zr::test::CheckReadWriteCycle(std::string_view(reinterpret_cast<const char *>(data), size));
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
