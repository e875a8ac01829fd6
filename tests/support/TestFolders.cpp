#include "support/TestFolders.h"

namespace zr::test {

const char *SettingsDir() {
  return ZR_SOURCE_SETTINGS_DIR;
}

} // namespace zr::test
