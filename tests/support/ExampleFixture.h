#pragma once
// The program's start on the shipped tables, with the extra-checks switch off as it starts, and the
// shipped example at hand: its file and text, a load of a text, its values and a scenario action.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "files/znFile.h"
#include "files/znScenario.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znStartup.h"
#include "model/znVar.h"
#include "support/ContextFixture.h"
#include "support/ScenarioAction.h"
#include "support/TestFolders.h"

namespace zr::test {

inline std::string ReadBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::string ExampleText() {
  return ReadBytes(std::filesystem::path(ExamplesDir()) / "stabilizer.json");
}

class ExampleTest : public ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    StartUpCore(SystemLocale{}, std::string(ZR_SETTINGS_DIR) + "/");
    ctx().Busy = false;
    ctx().LogPrn.SetCallback([this](const std::string &t) { log.push_back(t); });
    ctx().CalcPrn.SetCallback([this](const std::string &t) { calc.push_back(t); });
  }
  void TearDown() override {
    ShutDownCore();
    ContextTest::TearDown();
  }

  static std::string ExamplePath() {
    return (std::filesystem::path(ExamplesDir()) / "stabilizer.json").string();
  }
  // The text with one occurrence of `from` replaced.
  static std::string Replaced(std::string text, const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw Error("no " + from + " in the example");
    return text.replace(at, from.size(), to);
  }
  // What the file reader makes of the text, as a load does.
  static TApp &LoadText(const std::string &text) {
    const std::int32_t index = ctx().AppFile->LoadAppFromText(text, "stabilizer.json");
    if (index < 0) throw Error("the example did not load");
    return *AppAt(index);
  }
  // What a step of the scenario does with one action.
  static void Apply(TProc &p, const char *var, std::string_view param, double value) {
    ApplyAction(p, var, param, value);
  }
  static std::map<std::string, double> Values(const TProc &p) {
    std::map<std::string, double> values;
    for (const auto &v : p.Vars)
      values[v->Name] = v->CorrValue;
    return values;
  }

  std::vector<std::string> log, calc;
};

} // namespace zr::test
