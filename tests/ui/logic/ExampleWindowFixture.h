#pragma once
// The shipped example loaded into the controller through its own open command, with the pages,
// the value dialog and the save a test drives as the window does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "LogicFixture.h"
#include "SimPageFixture.h"
#include "model/znVar.h"
#include "support/TempDir.h"
#include "ui/logic/VarPage.h"

namespace zr::test {

class ExampleWindowTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    UseAppFile();
    path = files.Write("stabilizer.json", ExampleBytes());
    Load();
  }
  void Load() {
    boxes.OpenPaths.push_back(path);
    logic->Commands.LoadApp();
    ASSERT_EQ(AppCount(), 1);
    Click(NodeOf(ui::nkSimulation, 0));
  }
  void SaveCloseAndLoad() {
    view.Selected = NodeOf(ui::nkApp, 0);
    logic->Commands.SaveApp();
    boxes.ConfirmAnswers = {true};
    logic->Commands.CloseApp();
    ASSERT_EQ(AppCount(), 0);
    Load();
  }
  TProc &Proc() { return *AppAt(0)->Processors[0]; }
  TVar &Var(const std::string &name) { return Proc().VarAt(Proc().VarIndexByName(name)); }
  // The variable's limits come back from a save and a load; the next case starts from the example.
  void ExpectKeptOverASaveThenStartAgain(const std::string &name) {
    const auto saved = Limits(Var(name));
    SaveCloseAndLoad();
    EXPECT_EQ(Limits(Var(name)), saved) << "loaded";
    StartAgain();
  }
  // The example as shipped, or other bytes of its file, loaded afresh.
  void StartAgain(const std::string &bytes = ExampleBytes()) {
    boxes.ConfirmAnswers = {true};
    view.Selected = NodeOf(ui::nkApp, 0);
    logic->Commands.CloseApp();
    files.Write("stabilizer.json", bytes);
    Load();
  }
  // Every real-valued attribute of every variable is a finite number.
  void ExpectEveryNumberFinite(const std::string &when) {
    for (const auto &v : Proc().Vars)
      for (std::string_view k : TVar::ParamKeys()) {
        const std::string name(k);
        if (!v->IsRealParam(name)) continue;
        EXPECT_TRUE(std::isfinite(v->GetParamValue(name))) << v->Name << "." << k << " " << when;
      }
  }
  // A save writes no number that is not finite; the next case starts from the example.
  void ExpectAFiniteSaveThenStartAgain() {
    view.Selected = NodeOf(ui::nkApp, 0);
    logic->Commands.SaveApp();
    const std::string saved = Saved();
    EXPECT_EQ(saved.find("NaN"), std::string::npos);
    EXPECT_EQ(saved.find("Inf"), std::string::npos);
    StartAgain();
  }
  // The control table's row of the variable, as the simulation page shows it.
  int OperatorRow(const std::string &name) {
    Click(NodeOf(ui::nkSimulation, 0));
    const auto &rows = Proc().OpLayout.OpRows;
    const auto at = std::find(rows.begin(), rows.end(), Proc().VarIndexByName(name));
    EXPECT_NE(at, rows.end()) << name;
    return static_cast<int>(at - rows.begin());
  }
  ui::VarForm Open(const std::string &name) {
    S().CurVar = Proc().VarIndexByName(name);
    S().CurKind = ui::nkVar;
    S().WantedAction = ui::waEditVar;
    S().RefreshWindow();
    return logic->Pages.Var.Show();
  }
  // The value dialog opened from the control table, with the band typed into it (nothing: as shown).
  void ApplyInTheValueDialog(const std::string &name, const char *lo = nullptr, const char *hi = nullptr) {
    if (!sim) {
      sim = std::make_unique<ui::SimPage>(S(), logic->Run, simView, charts, valueDialog);
      sim->Install();
    }
    valueDialog.User = [=](ui::ValueDialogState &d, const auto &) {
      if (lo) d.Edit[1] = lo;
      if (hi) d.Edit[2] = hi;
      return true;
    };
    sim->OperatorDoubleClick(OperatorRow(name));
  }
  // A band typed on the variable's page and applied, or in the value dialog.
  void TypeBand(const std::string &name, const char *lo, const char *hi, bool onPage) {
    if (!onPage) {
      ApplyInTheValueDialog(name, lo, hi);
      return;
    }
    ui::VarForm f = Open(name);
    f.ControlL = lo;
    f.ControlH = hi;
    ASSERT_TRUE(logic->Pages.Var.Confirm(f));
  }
  // A CV's rates typed on its page.
  void SetRates(const std::string &name, const char *rate) {
    ui::VarForm f = Open(name);
    f.CVMoveUp = rate;
    f.CVMoveDown = rate;
    ASSERT_TRUE(logic->Pages.Var.Confirm(f));
  }
  std::string Saved() const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::array<double, 8> Limits(const TVar &v) {
    return {v.ValidLL, v.ValidHL, v.LimitMin, v.LimitMax, v.ControlL, v.ControlH, v.ControlMin, v.ControlMax};
  }
  // The nesting, with the sliding limits inside the operator's.
  static void ExpectNests(const TVar &v, const std::string &what) {
    const double chain[] = {v.ValidLL,    v.LimitMin, v.ControlL, v.ControlMin,
                            v.ControlMax, v.ControlH, v.LimitMax, v.ValidHL};
    for (std::size_t i = 1; i < std::size(chain); ++i)
      EXPECT_LE(chain[i - 1], chain[i]) << v.Name << " " << i << " " << what;
  }
  TempDir files;
  std::string path;
  FakeSimView simView;
  FakeSimCharts charts;
  FakeValueDialog valueDialog;
  std::unique_ptr<ui::SimPage> sim;
};

} // namespace zr::test
