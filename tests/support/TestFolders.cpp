/*
 * Hands out the source-tree paths that the build defines as macros.
 */
#include "support/TestFolders.h"

namespace zr::test {

const char *SettingsDir() {
  return ZR_SOURCE_SETTINGS_DIR;
}

const char *ExamplesDir() {
  return ZR_SOURCE_EXAMPLES_DIR;
}

const char *SourceDir() {
  return ZR_SOURCE_DIR;
}

} // namespace zr::test
