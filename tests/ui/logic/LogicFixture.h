#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "files/UnitArchive.h"
#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"
#include "support/UiFakes.h"
#include "ui/logic/MainLogic.h"

namespace zr::test {

// The controller over fake ports, started as the window starts it, with the shipped tables.
class LogicTest : public ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp(); // the clock stands at noon, 9 December 2025
    logic = std::make_unique<ui::MainLogic>(view, boxes, timer, progress, program.Path().string() + "/");
    logic->StartUp(SystemLocale{}, std::string(ZR_SETTINGS_DIR) + "/");
    logic->Log.Load(); // as the window fills its log memo
    // Runs archive into the temporary folder, not the working one.
    Archive().ArchiveBoxText = program.Path().string() + "/arc.csv";
    view.OnOPCToggled = [this](bool checked) { logic->Run.OPCSwitch(checked); };
  }
  void TearDown() override {
    logic->ShutDown();
    logic.reset();
    ContextTest::TearDown();
  }
  ui::U1intf &S() { return logic->State; }
  // Selects node n (1-based) and clicks it, as the tree's click does.
  void Click(int n) {
    view.Selected = n;
    if (S().NodeCount() > 0) {
      S().SyncSelection();
      S().RefreshWindow();
    }
  }
  // A new application through the create command, named as given.
  TApp &Create(const std::string &name = "App") {
    boxes.NewAppAnswers.push_back(true);
    boxes.NewAppName = name;
    logic->Commands.CreateApp();
    return *AppAt(AppCount() - 1);
  }
  // Loads and saves go through the application file object, as in the window.
  void UseAppFile() {
    S().LoadAppFile = [](const std::string &path) { return ctx().AppFile->LoadApp(path); };
    S().LoadLosses = [] { return ctx().AppFile->LoadLosses; };
    S().SaveAppFile = [](std::int32_t index, const std::string &path) {
      return ctx().AppFile->SaveApp(index, path);
    };
    S().SaveLosses = [] { return ctx().AppFile->SaveLosses; };
  }
  // The shipped example application as its file holds it.
  static std::string ExampleBytes() {
    std::ifstream in(std::filesystem::path(ExamplesDir()) / "stabilizer.json", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Node number of the first node of the kind (and object index), 0 when none.
  int NodeOf(std::int32_t kind, std::int32_t app = 0, std::int32_t proc = 0, std::int32_t obj = 0) const {
    const auto &nodes = logic->State.Nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const ui::TreeNode &n = nodes[i];
      if (n.Kind == kind && n.App == app && (kind == ui::nkApp || n.Proc == proc) &&
          (kind == ui::nkApp || kind == ui::nkProc || kind == ui::nkSimulation || n.Obj == obj))
        return static_cast<int>(i) + 1;
    }
    return 0;
  }

  TempDir program;
  FakeView view;
  FakeDialogs boxes;
  FakeTimer timer;
  FakeProgress progress;
  std::unique_ptr<ui::MainLogic> logic;
};

} // namespace zr::test
