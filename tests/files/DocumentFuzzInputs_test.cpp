/*
 * Runs every committed input of the document fuzzer through the same read and write round-trip
 * check. It covers the seeds and every input that once made the check fail, found under the fuzz
 * folder two levels above the settings folder.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "model/znContext.h"
#include "model/znTables.h"
#include "support/ContextFixture.h"
#include "support/FileTables.h"
#include "support/FileWalk.h"

namespace zr {
namespace {

// The document fuzzer's seeds and every input it ever found at fault, through the same check.
class DocumentFuzzInputs : public test::FileTablesTest {};

TEST_F(DocumentFuzzInputs, ReadWriteCycleHolds) {
  const std::filesystem::path fuzz = std::filesystem::path(ZR_SETTINGS_DIR) / ".." / ".." / "fuzz";
  int inputs = 0;
  for (const char *folder : {"seeds/document", "finds/document"}) {
    // A missing folder is skipped, but the count below still requires at least one input overall.
    if (!std::filesystem::exists(fuzz / folder)) continue;
    for (const auto &entry : std::filesystem::directory_iterator(fuzz / folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      // An empty result means the round-trip held. Any other text describes the mismatch and is
      // shown with the file's path.
      EXPECT_EQ(test::CheckReadWriteCycle(bytes.str()), "") << entry.path();
      ++inputs;
    }
  }
  // Without this check, a wrong path would find no inputs and pass silently.
  EXPECT_GT(inputs, 0) << "the seeds are committed";
}

} // namespace
} // namespace zr
