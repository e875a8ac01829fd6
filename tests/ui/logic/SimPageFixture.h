/*
 * Provides fakes for the simulation page's view, charts and value dialog that record what the page
 * sends them, and a fixture that puts a ui::SimPage over the first processor of a new application.
 * SetUp builds the page over the session, the logic's run and the three fakes, installs it and
 * clicks 2. Tests add variable sets and variables with the helpers, open the page with Fill(), and
 * read the operator grid row by row or find a variable's row through the processor's
 * OpLayout.OpRows. TearDown destroys the page before the base fixture tears down.
 */
#pragma once
// The simulation page over fake ports, on a new application's processor.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "LogicFixture.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "ui/logic/SimPage.h"

namespace zr::test {

class FakeSimView : public ui::SimView {
public:
  ui::SimPageHeader Header;
  ui::SimRunLabels Labels;
  // Every GridChanged call is kept in order, with its reshaped flag.
  std::vector<std::pair<ui::SimGrid, bool>> Changes;
  int ColumnsItem = -1;
  void ShowSimHeader(const ui::SimPageHeader &header) override { Header = header; }
  void ShowRunLabels(const ui::SimRunLabels &labels) override { Labels = labels; }
  void GridChanged(ui::SimGrid grid, bool reshaped) override { Changes.emplace_back(grid, reshaped); }
  void SetColumnsItem(int item) override { ColumnsItem = item; }
};

class FakeSimCharts : public ui::SimCharts {
public:
  std::vector<std::string> Calls;
  // Columns() answers Cols, so a test can set the column count the charts report.
  std::int32_t Cols = 1;
  void Init() override { Calls.push_back("init"); }
  void BuildCharts() override { Calls.push_back("build"); }
  void ArrangeCharts() override { Calls.push_back("arrange"); }
  void AppendValues() override { Calls.push_back("append"); }
  void ClearCharts() override { Calls.push_back("clear"); }
  std::int32_t Columns() const override { return Cols; }
};

class FakeValueDialog : public ui::ValueDialogPort {
public:
  // What the user does in the dialog; answers Cancel when empty.
  std::function<bool(ui::ValueDialogState &, const std::function<void(ui::ValueDialogState &)> &)> User;
  std::vector<ui::ValueDialogState> Shown;
  bool Exec(ui::ValueDialogState &state,
            const std::function<void(ui::ValueDialogState &)> &onCheck) override {
    Shown.push_back(state);
    // With no User set, Exec answers false, as Cancel would. The callback gets the page's onCheck,
    // so a test can play the box being ticked.
    return User ? User(state, onCheck) : false;
  }
};

class SimPageTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    app = &Create();
    p = app->Processors[0].get();
    page = std::make_unique<ui::SimPage>(S(), logic->Run, simView, charts, dialog);
    page->Install();
    Click(2);
  }
  void TearDown() override {
    // The page is built over the session and the logic's run, so it goes first, before LogicTest
    // tears them down.
    page.reset();
    LogicTest::TearDown();
  }
  std::int32_t AddSet(const std::string &name = "VS") {
    // The returned index is the set's place in VarSets, which is how the new set is named.
    const std::int32_t i = p->AddAndRegisterIndex(ctVarSet);
    p->VarSets[static_cast<std::size_t>(i)]->Name = name;
    return i;
  }
  // A variable of the role and source kind, a member of set `set` unless that is -1.
  TVar &Var(const std::string &name, std::uint8_t role, std::uint8_t io = ioBasic, std::int32_t set = 0) {
    const std::int32_t i = p->AddAndRegisterIndex(ctVar);
    TVar &v = p->VarAt(i);
    v.Name = name;
    v.Role = role;
    v.Io = io;
    // Set 0 is the new processor's own set, and members go in the order they are added; with -1
    // the variable belongs to no set.
    if (set >= 0) p->VarSets[static_cast<std::size_t>(set)]->AddMember(i);
    return v;
  }
  // Opens the simulation page of the processor.
  void Fill() {
    // The page fills when the window refreshes with the simulation kind current.
    S().CurKind = ui::nkSimulation;
    S().RefreshWindow();
  }
  // OperatorGrid is the control table the page fills.
  const StringTable &Grid() const { return page->OperatorGrid; }
  std::vector<std::string> Row(int row) const {
    std::vector<std::string> cells;
    for (int c = 0; c < Grid().ColCount(); ++c)
      cells.push_back(Grid().Cell(c, row));
    return cells;
  }
  // The control-table row that shows the variable; -1 when none.
  int RowOf(const TVar &v) const {
    const auto &rows = p->OpLayout.OpRows;
    // The search starts at 1 to skip row 0, passes over negative entries and marker entries from
    // 32000 up, and compares addresses, so a variable is never matched by its name.
    for (std::size_t r = 1; r < rows.size(); ++r)
      if (rows[r] >= 0 && rows[r] < 32000 && &p->VarAt(rows[r]) == &v) return static_cast<int>(r);
    return -1;
  }

  TApp *app = nullptr;
  TProc *p = nullptr;
  FakeSimView simView;
  FakeSimCharts charts;
  FakeValueDialog dialog;
  std::unique_ptr<ui::SimPage> page;
};

} // namespace zr::test
