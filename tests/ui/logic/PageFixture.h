#pragma once
#include <string>
#include <vector>

#include "LogicFixture.h"
#include "calc/znTune.h"
#include "model/znVS.h"
#include "model/znVar.h"

namespace zr::test {

// One application with one processor (its set and tune at 0), variables added by role and name.
class PageTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    app = &Create();
    proc = app->Processors[0].get();
    set = proc->VarSets[0].get();
    tune = proc->Tunes[0].get();
  }
  TVar &AddVar(std::uint8_t role, const std::string &name, std::uint8_t io = ioBasic) {
    auto *v = static_cast<TVar *>(proc->AddAndRegister(ctVar));
    v->Role = role;
    v->Io = io;
    v->SetName(name);
    return *v;
  }
  // The set page of set 0, as the tree's click shows it.
  void ShowSet(std::int32_t obj = 0) {
    S().CurProcessor = proc;
    S().CurApp = 0;
    S().CurProc = 0;
    S().CurObj = obj;
    S().CurKind = ui::nkVarSet;
    S().RefreshWindow();
  }
  StringTable &Members() { return S().GridTable("StringGrid14"); }
  // Column c of the shown data rows, top to bottom.
  static std::vector<std::string> Column(const StringTable &grid, int c) {
    std::vector<std::string> cells;
    for (int r = 1; r < grid.RowCount(); ++r)
      if (!grid.RowHidden(r)) cells.push_back(grid.Cell(c, r));
    return cells;
  }
  ui::PageContents &Pages() { return logic->Pages; }

  TApp *app = nullptr;
  TProc *proc = nullptr;
  TVarSet *set = nullptr;
  TTune *tune = nullptr;
};

} // namespace zr::test
