// A formula that cannot be calculated in a loaded, controlling application: told once, left with its
// last output, and the rest of every step (the solver above all) goes on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znStartup.h"
#include "model/znVar.h"
#include "support/ExampleFixture.h"

namespace zr::test {
namespace {

using Lines = std::vector<std::string>;
using nlohmann::json;

json &Member(json &array, const std::string &name) {
  for (json &item : array)
    if (item["Name"] == name) return item;
  throw Error("no " + name + " in the example");
}

// The shipped example with a heat duty computed by an expression formula over its own new
// variable TI_IN, as an engineer adds them before saving.
std::string ExampleWithHeatDuty() {
  const std::string text = test::ExampleText();
  json doc = json::parse(text.substr(text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0));
  json &proc = doc["Procs"][0];
  json &vars = proc["PVs"];
  json in_ = Member(vars, "TI_FEED");
  in_["Name"] = "TI_IN";
  in_["Order"] = "15";
  json duty = Member(vars, "FI_DIST");
  duty["Name"] = "Q_HEAT";
  duty["Order"] = "16";
  for (const char *key : {"ValidHL", "LimitMax", "ControlMax", "ControlH", "TrendMax"})
    duty[key] = "1E5";
  vars.push_back(in_);
  vars.push_back(duty);
  json formula = proc["EFs"][0];
  formula["Name"] = "Тепло";
  formula["Order"] = "17";
  formula["EFtyp"] = "2";
  formula["Expression"] = "4.2*FC_STEAM*(TI_IN-TI_TOP)";
  formula["OutputOrder"] = "16";
  formula["PVNum"] = "0";
  proc["EFs"].push_back(formula);
  proc["PVN"] = std::to_string(vars.size());
  proc["EFN"] = std::to_string(proc["EFs"].size());
  doc["OrderN"] = "17";
  return doc.dump();
}

class FormulaInStep : public test::ExampleTest {
protected:
  void SetUp() override {
    ExampleTest::SetUp();
    ctx().CalcPrn.SetCallback([this](const std::string &t) {
      if (t.rfind("Ошибка", 0) == 0) errors.push_back(t);
    });
  }
  static TVar &Var(TProc &p, const std::string &name) {
    const std::int32_t index = p.VarIndexByName(name);
    if (index < 0) throw Error("no " + name);
    return p.VarAt(index);
  }
  // Steps until no variable moves any more, past the model's longest delay (4 steps).
  static void Settle(TApp &app) {
    const TProc &p = *app.Processors[0];
    for (int s = 0; s < 2000; ++s) {
      std::vector<double> before;
      for (const auto &v : p.Vars)
        before.push_back(v->CorrValue);
      app.Step();
      bool still = true;
      for (std::size_t i = 0; i < before.size(); ++i)
        still = still && std::fabs(p.Vars[i]->CorrValue - before[i]) < 1e-9;
      if (still && s > 10) return;
    }
    FAIL() << "the application did not settle";
  }
  Lines errors;
};

TEST_F(FormulaInStep, DeletedExpressionInputIsToldOnceAndTheControllerGoesOn) {
  const std::int32_t index = ctx().AppFile->LoadAppFromText(ExampleWithHeatDuty(), "heat.json");
  ASSERT_GE(index, 0);
  TApp &app = *AppAt(index);
  TProc &p = *app.Processors[0];
  app.PrepareRun();
  Settle(app);
  ASSERT_EQ(errors, Lines{});
  TVar &duty = Var(p, "Q_HEAT");
  const double lastDuty = duty.CorrValue;
  // TI_IN holds the 135 it was copied with.
  ASSERT_NEAR(lastDuty, 4.2 * Var(p, "FC_STEAM").CorrValue * (135 - Var(p, "TI_TOP").CorrValue), 1e-6);

  // "Удалить переменную" while the run goes on: no preparation follows.
  p.DeleteVar(p.VarIndexByName("TI_IN"));
  const double top = Var(p, "TI_TOP").CorrValue;
  const double rvp = Var(p, "RVP_BOT").CorrValue;
  ApplyAction(p, "FI_FEED", kParamValue, 140);
  Settle(app);
  EXPECT_EQ(errors, (Lines{"Ошибка: формула Тепло не вычислена: выражение ссылается на отсутствующую "
                           "переменную TI_IN"}));
  EXPECT_EQ(duty.CorrValue, lastDuty);
  EXPECT_NEAR(Var(p, "TI_TOP").CorrValue - top, 1.0, 0.05) << "0.05 per m3/h of feed";
  EXPECT_NEAR(Var(p, "RVP_BOT").CorrValue - rvp, 1.6, 0.05) << "0.08 per m3/h of feed";

  // The solver still acts: a narrowed limit moves an MV and brings RVP_BOT inside.
  const double steam = Var(p, "FC_STEAM").CorrValue;
  const double reflux = Var(p, "FC_REFLUX").CorrValue;
  ASSERT_GT(Var(p, "RVP_BOT").CorrValue, 58);
  ApplyAction(p, "RVP_BOT", kParamHighLimit, 58);
  Settle(app);
  EXPECT_GT(std::fabs(Var(p, "FC_STEAM").CorrValue - steam) +
                std::fabs(Var(p, "FC_REFLUX").CorrValue - reflux),
            0.1);
  EXPECT_LE(Var(p, "RVP_BOT").CorrValue, 58 + 1e-3);
  EXPECT_EQ(errors.size(), 1u);

  // A new run's preparation tells it with the other references that point nowhere; its steps do not.
  errors.clear();
  app.PrepareRun();
  Settle(app);
  EXPECT_EQ(errors, (Lines{"Ошибка: выражение формулы Тепло ссылается на отсутствующую переменную TI_IN, "
                           "формула не вычисляется"}));
  EXPECT_EQ(duty.CorrValue, lastDuty);
}

} // namespace
} // namespace zr::test
