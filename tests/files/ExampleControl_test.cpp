// The shipped example as an engineer meets it: loaded by the file reader on the shipped tables, a
// disturbance stepped in the way its scenario steps it, and the CVs answering as the model says.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc/znTune.h"
#include "support/ExampleFixture.h"
#include "files/znFile.h"
#include "files/znScenario.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znStartup.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "rules/znRules.h"

namespace zr {
namespace {

// The example as the program loads it, stepped until its model settles.
class ExampleControl : public test::ExampleTest {
protected:
  TApp &Load() {
    const std::int32_t index = ctx().AppFile->LoadApp(ExamplePath());
    if (index < 0) throw Error("the example did not load");
    return *AppAt(index);
  }
  // Enough steps for the slowest element's delay and ten of its time constants.
  static int SettleSteps(const TTune &t) {
    double longest = 0;
    for (std::int32_t i = 1; i <= t.HVN; ++i)
      for (std::int32_t j = 1; j <= t.VVN; ++j)
        if (t.Ctrl(i, j) != 0 && t.TF(i, j)) {
          const TETF &e = *t.TF(i, j);
          longest = std::max(longest, e.timeDelay + 10 * e.den1 / e.den0);
        }
    return static_cast<int>(std::ceil(longest)) + 2;
  }
  // Steps the application until the model settled; every MV stays inside its control band on the way.
  void Settle(TApp &app) {
    const TTune &t = *app.Processors[0]->Tunes[0];
    for (int s = SettleSteps(t); s > 0; --s) {
      app.Step();
      for (const auto &v : app.Processors[0]->Vars)
        if (v->Role == vrMV) {
          ASSERT_GE(v->CorrValue, v->ControlMin - 1e-9) << v->Name;
          ASSERT_LE(v->CorrValue, v->ControlMax + 1e-9) << v->Name;
        }
    }
  }
  // Every CV moved by the elements' gains times its inputs' moves, within 2 % of its range.
  static void ExpectModelResponse(const TProc &p, const std::map<std::string, double> &before) {
    const TTune &t = *p.Tunes[0];
    const std::map<std::string, double> after = Values(p);
    for (std::int32_t j = 1; j <= t.VVN; ++j) {
      const TVar &cv = *p.Vars[static_cast<std::size_t>(t.VVID[j])];
      double predicted = 0;
      for (std::int32_t i = 1; i <= t.HVN; ++i) {
        if (t.Ctrl(i, j) == 0 || !t.TF(i, j)) continue;
        const std::string &in = p.Vars[static_cast<std::size_t>(t.HVID[i])]->Name;
        predicted += t.TF(i, j)->GetGain() * (after.at(in) - before.at(in));
      }
      const double moved = after.at(cv.Name) - before.at(cv.Name);
      EXPECT_NEAR(moved, predicted, 0.02 * (cv.LimitMax - cv.LimitMin)) << cv.Name;
    }
  }
};

TEST_F(ExampleControl, RaisedFeedMovesEachCVAsTheModelPredicts) {
  TApp &app = Load();
  TProc &p = *app.Processors[0];
  app.PrepareRun();
  Settle(app);
  const auto before = Values(p);

  Apply(p, "FI_FEED", kParamValue, 140);
  Settle(app);
  EXPECT_NEAR(p.Vars[0]->CorrValue - before.at("TI_TOP"), 1.0, 0.05) << "0.05 per m3/h of feed";
  EXPECT_NEAR(p.Vars[2]->CorrValue - before.at("RVP_BOT"), 1.6, 0.05) << "0.08 per m3/h of feed";
  ExpectModelResponse(p, before);
}

TEST_F(ExampleControl, NarrowedRvpLimitMakesTheSolverMoveAnMVAndBringsRvpInside) {
  TApp &app = Load();
  TProc &p = *app.Processors[0];
  app.PrepareRun();
  Apply(p, "FI_FEED", kParamValue, 140);
  Settle(app);
  const auto before = Values(p);
  TVar &rvp = *p.Vars[2];
  ASSERT_EQ(rvp.Name, "RVP_BOT");
  ASSERT_GT(rvp.CorrValue, 58);

  Apply(p, "RVP_BOT", kParamHighLimit, 58);
  Settle(app);
  const auto after = Values(p);
  EXPECT_GT(std::fabs(after.at("FC_STEAM") - before.at("FC_STEAM")) +
                std::fabs(after.at("FC_REFLUX") - before.at("FC_REFLUX")),
            0.1);
  EXPECT_LE(rvp.CorrValue, 58 + 1e-3);
  EXPECT_GE(rvp.CorrValue, rvp.ControlMin);
  ExpectModelResponse(p, before);
}

TEST_F(ExampleControl, ExampleShowsTitlesAttributesAndItsScenario) {
  TApp &app = Load();
  const TProc &p = *app.Processors[0];
  for (const auto &rs : p.RuleSets)
    for (const auto &rule : rs->Engine.Rules)
      EXPECT_FALSE(rule->Comment.empty()) << "the rule grid shows the comment as the title";
  for (const auto &ef : p.EFs)
    for (std::int32_t i = 1; i <= ef->pvnum; ++i)
      EXPECT_EQ(ef->Attr[i], "Value") << ef->Name << " input " << i;

  EXPECT_EQ(app.ScenarioFileName, "stabilizer.scn");
  TScenario scenario;
  scenario.LoadFile((std::filesystem::path(app.filestr).parent_path() / app.ScenarioFileName).string());
  EXPECT_GT(scenario.ActionCount(), 0);
}

// References that name no variable are told once, at load, and the cycle runs on without them.
TEST_F(ExampleControl, DanglingReferencesAreToldOnceAtLoadAndLeftOutOfEveryStep) {
  std::string text = test::ExampleText();
  text = Replaced(text, R"("PVOrder":"7 5 ")", R"("PVOrder":"7 99 ")");
  text = Replaced(text, R"("HVOrder":"5 6 7 8 ")", R"("HVOrder":"5 6 7 97 ")");
  // Order 12 is the formula: a component, but no variable.
  text = Replaced(text, R"("inputOrder":"5","OutputOrder":"2")", R"("inputOrder":"12","OutputOrder":"2")");
  text = Replaced(text, R"("LeftOrder":"4")", R"("LeftOrder":"98")");
  const std::int32_t index = ctx().AppFile->LoadAppFromText(text, "stabilizer.json");
  ASSERT_GE(index, 0);
  EXPECT_EQ(calc, (std::vector<std::string>{
                      "Ошибка: вход 2 формулы Дистиллят ссылается на отсутствующую переменную (порядковый "
                      "номер 99), формула не вычисляется",
                      "Ошибка: вход 4 конфигурации Модель колонны ссылается на отсутствующую переменную "
                      "(порядковый номер 97)",
                      "Ошибка: вход: звено 1-1 конфигурации Модель колонны ссылается на отсутствующую "
                      "переменную (порядковый номер 12)",
                      "Ошибка: операнд правила \"Высокое ДНП\" набора правил Защита по ДНП ссылается на "
                      "отсутствующую переменную (порядковый номер 98), условие не выполняется",
                  }));

  TApp &app = *AppAt(index);
  TProc &p = *app.Processors[0];
  const double distillate = p.Vars[7]->CorrValue;
  const auto before = Values(p);
  calc.clear();
  Apply(p, "FI_FEED", kParamValue, 140);
  Settle(app);
  for (const std::string &line : calc) {
    EXPECT_EQ(line.find("ссылается"), std::string::npos) << line;
    EXPECT_EQ(line.find("Ошибка при просчете"), std::string::npos) << line;
  }
  // The elements that name their variables still answer; the formula keeps its last output.
  EXPECT_NEAR(p.Vars[0]->CorrValue - before.at("TI_TOP"), 1.0, 0.05);
  EXPECT_NEAR(p.Vars[2]->CorrValue - before.at("RVP_BOT"), 1.6, 0.05);
  EXPECT_EQ(p.Vars[7]->CorrValue, distillate);
}

} // namespace
} // namespace zr
