#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ExampleApp.h"
#include "ExampleScenario.h"
#include "ScenarioFuzzCheck.h"
#include "model/znCreate.h"
#include "support/ContextFixture.h"

namespace zr::test {
namespace {

// The scenario fuzzer's seeds and every input it ever found at fault, through the same check.
class ScenarioFuzzInputs : public ContextTest {};

TEST_F(ScenarioFuzzInputs, EveryInputKeepsTheChecks) {
  const std::filesystem::path fuzz = std::filesystem::path(ZR_SETTINGS_DIR) / ".." / ".." / "fuzz";
  int inputs = 0;
  for (const char *folder : {"seeds/scenario", "finds/scenario"}) {
    if (!std::filesystem::exists(fuzz / folder)) continue;
    for (const auto &entry : std::filesystem::directory_iterator(fuzz / folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      EXPECT_EQ(CheckScenarioInput(bytes.str()), "") << entry.path();
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 0) << "the seeds are committed";
}

// The committed example scenario is what the engine makes for the example application.
TEST_F(ScenarioFuzzInputs, TheExampleScenarioIsTheEnginesText) {
  InitAppList(std::string(ZR_SETTINGS_DIR) + "/");
  const std::int32_t index = example::LoadedStabilizer();
  ui::ScenarioEngine engine;
  BuildStabilizerScenario(engine, *AppAt(index)->Processors[0]);
  std::ifstream in(std::filesystem::path(ExamplesDir()) / "stabilizer.scn", std::ios::binary);
  std::ostringstream committed;
  committed << in.rdbuf();
  EXPECT_EQ(committed.str(), engine.Scenario.SaveText());
  FreeAppList();
}

} // namespace
} // namespace zr::test
