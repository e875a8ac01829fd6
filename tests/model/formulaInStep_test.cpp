// A formula or rule that cannot run in a loaded, controlling application: told once, left with its
// last output or idle, and the rest of every step (the solver above all) goes on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znStartup.h"
#include "model/znVar.h"
#include "rules/uRule.h"
#include "rules/znRules.h"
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

json ExampleJson() {
  const std::string text = test::ExampleText();
  return json::parse(text.substr(text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0));
}

// A copy of TI_FEED under another name and Order, every value of its 135 made `value`.
json FeedCopy(json &vars, const char *name, const char *order, const char *value) {
  json v = Member(vars, "TI_FEED");
  v["Name"] = name;
  v["Order"] = order;
  for (auto &[key, text] : v.items())
    if (text == "135") text = value;
  return v;
}

// The shipped example with a heat duty computed by an expression formula over its own new
// variable TI_IN, as an engineer adds them before saving.
std::string ExampleWithHeatDuty() {
  json doc = ExampleJson();
  json &proc = doc["Procs"][0];
  json &vars = proc["PVs"];
  json in_ = FeedCopy(vars, "TI_IN", "15", "135");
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

// The example with its distillate formula named so that a script can name it, and its script
// writing the formula's output index out of the variable list at every step.
std::string ExampleWithOutputIndexScript() {
  json doc = ExampleJson();
  json &proc = doc["Procs"][0];
  proc["EFs"][0]["Name"] = "dist";
  proc["Scripts"][0]["Lines"][0]["line2"] = "dist.outputid = 99";
  return doc.dump();
}

// The example with TI_AUX (Order 15) at 50 and its rule set switched on, its one rule being
// `<if order>.value > 10` then `<then order>.value := 5`.
std::string ExampleWithAuxRule(const char *ifOrder, const char *thenOrder) {
  json doc = ExampleJson();
  json &proc = doc["Procs"][0];
  proc["PVs"].push_back(FeedCopy(proc["PVs"], "TI_AUX", "15", "50"));
  proc["PVN"] = std::to_string(proc["PVs"].size());
  json &rules = proc["RuleSets"][0];
  rules["ActMode"] = rules["ReqMode"] = "0";
  json &rule = rules["Rules"][0];
  json &condition = rule["IF"][0];
  condition["LeftOrder"] = ifOrder;
  condition["RightValue"] = "10";
  json &action = rule["THEN"][0];
  action["LeftOrder"] = thenOrder;
  action["LeftAttr"] = "value";
  action["RightValue"] = "5";
  doc["OrderN"] = "15";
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
  TApp &Load(const std::string &text) {
    const std::int32_t index = ctx().AppFile->LoadAppFromText(text, "example.json");
    if (index < 0) throw Error("the example did not load");
    return *AppAt(index);
  }
  // Narrows RVP_BOT's high limit to 58 and settles: the solver must move an MV to bring it inside.
  static void ExpectTheSolverBringsRvpInside(TApp &app) {
    TProc &p = *app.Processors[0];
    const double steam = Var(p, "FC_STEAM").CorrValue;
    const double reflux = Var(p, "FC_REFLUX").CorrValue;
    ASSERT_GT(Var(p, "RVP_BOT").CorrValue, 58);
    ApplyAction(p, "RVP_BOT", kParamHighLimit, 58);
    Settle(app);
    EXPECT_GT(std::fabs(Var(p, "FC_STEAM").CorrValue - steam) +
                  std::fabs(Var(p, "FC_REFLUX").CorrValue - reflux),
              0.1);
    EXPECT_LE(Var(p, "RVP_BOT").CorrValue, 58 + 1e-3);
  }
  // A new run's preparation tells the reference with the others that point nowhere; its steps do not.
  void ExpectThePreparationTells(TApp &app, const std::string &line) {
    errors.clear();
    app.PrepareRun();
    Settle(app);
    EXPECT_EQ(errors, Lines{line});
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
  ExpectTheSolverBringsRvpInside(app);
  EXPECT_EQ(errors.size(), 1u);

  ExpectThePreparationTells(app,
                            "Ошибка: выражение формулы Тепло ссылается на отсутствующую переменную TI_IN, "
                            "формула не вычисляется");
  EXPECT_EQ(duty.CorrValue, lastDuty);
}

// A script may write any formula key: an output index past the list must not stop the solver.
TEST_F(FormulaInStep, AnOutputIndexOutOfTheListIsToldOnceAndTheSolverStillActs) {
  TApp &app = Load(ExampleWithOutputIndexScript());
  TProc &p = *app.Processors[0];
  const TEF &formula = *p.EFs[0];
  app.PrepareRun();
  Settle(app);
  ASSERT_EQ(formula.outputid, 99);
  const double output = formula.output;
  ExpectTheSolverBringsRvpInside(app);
  EXPECT_EQ(
      errors,
      (Lines{"Ошибка: формула dist не вычислена: выходная переменная (индекс 99) не найдена в процессоре"}));
  EXPECT_EQ(formula.output, output) << "left out of the model and of the step";
}

// "Удалить переменную" while running: a rule whose condition or action names the variable.
TEST_F(FormulaInStep, ARuleOnAVariableDeletedWhileRunningIsToldOnceAndNeverActs) {
  struct Case {
    const char *what;
    const char *ifOrder, *thenOrder;
    bool action; // the deleted variable is the action's
  };
  const Case cases[] = {
      {"TI_AUX > 10 -> TI_FEED := 5", "15", "8", false},
      {"RVP_BOT > 10 -> TI_AUX := 5", "4", "15", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    TApp &app = Load(ExampleWithAuxRule(c.ifOrder, c.thenOrder));
    TProc &p = *app.Processors[0];
    TRule &rule = *p.RuleSets[0]->Engine.Rules[0];
    TVar &feed = Var(p, "TI_FEED");
    app.PrepareRun();
    app.Step();
    ASSERT_TRUE(rule.ResultC);
    ASSERT_EQ((c.action ? Var(p, "TI_AUX") : feed).GetParamValue("value"), 5);

    p.DeleteVar(p.VarIndexByName("TI_AUX"));
    ApplyAction(p, "TI_FEED", kParamValue, 135);
    const std::string line =
        std::string("Ошибка: операнд правила \"Высокое ДНП\" набора правил Защита по ДНП "
                    "ссылается на отсутствующую переменную (порядковый номер 15), ") +
        (c.action ? "действие не выполняется" : "условие не выполняется");
    // Steps, then a new run's preparation, which tells it itself.
    for (const bool prepared : {false, true}) {
      if (prepared) app.PrepareRun();
      for (int step = 0; step < 5; ++step)
        app.Step();
      EXPECT_EQ(errors, Lines{line}) << prepared;
      EXPECT_FALSE(rule.ResultC) << prepared;
      EXPECT_EQ(feed.GetParamValue("value"), 135) << prepared;
      errors.clear();
    }
    TTerm &term = c.action ? *rule.THEN[0] : *rule.IF[0];
    EXPECT_EQ(term.Left.DisplayCaption(), "-");
    DeleteApp(AppCount() - 1);
  }
}

TEST_F(FormulaInStep, AFormulaWhoseOutputIsDeletedWhileRunningIsToldOnceAndNotCalculated) {
  TApp &app = Load(test::ExampleText());
  TProc &p = *app.Processors[0];
  const TEF &formula = *p.EFs[0];
  app.PrepareRun();
  Settle(app);
  ASSERT_EQ(errors, Lines{});
  const double output = formula.output;

  p.DeleteVar(p.VarIndexByName("FI_DIST"));
  ApplyAction(p, "FI_FEED", kParamValue, 140); // 0.3 per m3/h on the distillate
  Settle(app);
  EXPECT_EQ(errors,
            (Lines{"Ошибка: формула Дистиллят не вычислена: выход ссылается на отсутствующую переменную "
                   "(порядковый номер 9)"}));
  EXPECT_EQ(formula.output, output);

  ExpectThePreparationTells(app, "Ошибка: выход формулы Дистиллят ссылается на отсутствующую переменную "
                                 "(порядковый номер 9), формула не вычисляется");
  EXPECT_EQ(formula.output, output);
}

} // namespace
} // namespace zr::test
