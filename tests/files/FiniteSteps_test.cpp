// Sums of a step that pass the largest number, from finite keys and members: every number of a
// variable and every rule operand stays finite through steps, "На начало" and a save, and the save
// loads back with nothing to report.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znConvert.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "rules/uRule.h"
#include "rules/znRules.h"
#include "support/ExampleFixture.h"

namespace zr {
namespace {

using json = nlohmann::ordered_json;

// A key of a variable, or "На начало" where var is nullptr.
struct Edit {
  const char *var, *key, *text;
};
constexpr Edit kToStart{nullptr, nullptr, nullptr};

class FiniteSteps : public test::ExampleTest {
protected:
  // "На начало" as the window does it.
  static void ToStart(TApp &app) {
    app.Processors[0]->ResetToStart();
    app.PrepareNeeded = true;
    app.CurTime = 0;
  }
  static void Run(TApp &app, int steps) {
    app.goapp = true;
    for (int step = 0; step < steps; ++step)
      app.GuardedStep();
  }
  // Every real-valued field of every variable, and every number of a rule operand.
  static void ExpectFinite(TProc &p, const std::string &when) {
    for (const auto &v : p.Vars) {
      for (const auto &f : TVar::RealFields())
        EXPECT_TRUE(std::isfinite(v.get()->*f.field)) << v->Name << "." << f.name << " " << when;
      for (double x : v->Trajectory)
        EXPECT_TRUE(std::isfinite(x)) << v->Name << " trajectory " << when;
      for (double x : v->PredictionHistory)
        EXPECT_TRUE(std::isfinite(x)) << v->Name << " prediction history " << when;
    }
    for (const auto &set : p.RuleSets)
      for (const auto &rule : set->Engine.Rules)
        for (const auto *terms : {&rule->IF, &rule->THEN})
          for (const auto &t : *terms) {
            EXPECT_TRUE(std::isfinite(t->OldLeftValue)) << when;
            for (const TTermVar *op : {&t->Left, &t->Right}) {
              EXPECT_TRUE(std::isfinite(op->Value)) << op->Text << " " << when;
              EXPECT_FALSE(ReadsNotFinite(op->Text)) << op->Text << " " << when;
            }
          }
  }
};

TEST_F(FiniteSteps, NoSumOfAStepLeavesAVariableOrARuleOperandANumberThatIsNotFinite) {
  const struct {
    const char *what;
    std::vector<std::pair<const char *, const char *>> members; // the file's, by JSON pointer
    std::vector<Edit> edits;
    const char *told;
  } rows[] = {
      {"a UV's corrected value",
       {},
       {{"FI_FEED", "role", "4"},
        {"FI_FEED", "validhl", "1.7e308"},
        {"FI_FEED", "value", "1e308"},
        {"FI_FEED", "innovation", "1e308"}},
       "Ошибка: расчет оставил переменной FI_FEED не конечные числа"},
      {"a UV's sine signal",
       {{"/TimeStep", "1e307"}},
       {{"FI_FEED", "role", "4"}, {"FI_FEED", "signalsimtype", "4"}, {"FI_FEED", "signalsimt1", "1"}},
       "Ошибка: расчет оставил переменной FI_FEED не конечные числа"},
      {"a CV's EV",
       {},
       {{"RVP_BOT", "validll", "-1.7e308"},
        {"RVP_BOT", "initvalue", "-1e308"},
        kToStart,
        {"RVP_BOT", "sv", "1.7e308"}},
       "Ошибка: расчет оставил переменной RVP_BOT не конечные числа (ev)"},
      {"a CV's prediction value",
       {},
       {{"RVP_BOT", "validhl", "1.7e308"},
        {"RVP_BOT", "initvalue", "1.7e308"},
        kToStart,
        {"RVP_BOT", "maxinnovationsize", "1e308"},
        {"RVP_BOT", "innovation", "1e308"}},
       "Ошибка: расчет оставил переменной RVP_BOT не конечные числа"},
      {"the laboratory correction's innovation",
       {{"/Procs/0/TUNs/0/TF/0/denum", "8 0"}},
       {{"TI_TOP", "calibrationstatus", "1"},
        {"TI_TOP", "calibrationhilimit", "-1"},
        {"TI_TOP", "calibrationhilimitaction", "false"},
        {"TI_TOP", "calibrationlolimit", "0"},
        {"TI_TOP", "ssedge", "1"},
        {"TI_TOP", "innovationrate", "1e308"},
        {"TI_TOP", "innovation", "10"}},
       "Ошибка: расчет оставил переменной TI_TOP не конечные числа"},
      {"a formula's output",
       {{"/Procs/0/EFs/0/c", "1.7e308"}},
       {{"FI_DIST", "innovation", "1e308"}},
       "Ошибка: расчет оставил переменной FI_DIST не конечные числа"},
      {"a rule's action += 1e308",
       {{"/Procs/0/RuleSets/0/Rules/0/IF/0/RightValue", "-1e300"},
        {"/Procs/0/RuleSets/0/Rules/0/THEN/0/Sign", "7"},
        {"/Procs/0/RuleSets/0/Rules/0/THEN/0/RightValue", "1e308"}},
       {},
       "Ошибка: результат действия FC_STEAM.sv += 1e308 не является конечным числом, FC_STEAM.sv "
       "сохраняет прежнее значение"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    json doc = json::parse(test::ExampleText().substr(3));
    for (const auto &[pointer, text] : row.members) {
      const json::json_pointer at(pointer);
      ASSERT_TRUE(doc.contains(at)) << pointer;
      doc[at] = text;
    }
    calc.clear();
    TApp &app = LoadText("\xEF\xBB\xBF" + doc.dump());
    ASSERT_TRUE(ctx().AppFile->LoadLosses.empty());
    TProc &p = *app.Processors[0];
    const auto edit = [&](bool toStart) {
      for (const Edit &e : row.edits) {
        if (e.var != nullptr)
          p.VarAt(p.VarIndexByName(e.var)).SetParam(e.key, e.text);
        else if (toStart)
          ToStart(app);
      }
    };
    edit(true);
    Run(app, 10);
    ExpectFinite(p, "after 10 steps");
    ToStart(app);
    ExpectFinite(p, "at the start");
    Run(app, 10);
    ExpectFinite(p, "after 10 more steps");
    edit(false);
    p.RunSolverAlone(); // the control mode changed
    ExpectFinite(p, "after the solve of a control mode");
    const auto told = std::count_if(calc.begin(), calc.end(),
                                    [&](const std::string &line) { return line.starts_with(row.told); });
    EXPECT_GE(told, 1) << "told";
    EXPECT_LE(told, 3) << "once while it lasts";

    const std::string saved = ctx().AppFile->AppText(app);
    EXPECT_EQ(saved.find("NaN"), std::string::npos);
    EXPECT_EQ(saved.find("Inf"), std::string::npos);
    DeleteApp(AppCount() - 1);
    LoadText(saved);
    EXPECT_TRUE(ctx().AppFile->LoadLosses.empty()) << ctx().AppFile->LoadLosses.front();
    while (AppCount() > 0)
      DeleteApp(AppCount() - 1);
  }
}

} // namespace
} // namespace zr
