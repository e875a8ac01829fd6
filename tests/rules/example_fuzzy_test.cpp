// Fuzzy rules on the shipped example whose levels lie near the largest number: the output the rule
// writes into FC_STEAM, the levels and the saved file stay finite through steps, "На начало" and steps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "rules/uRule.h"
#include "rules/znRules.h"
#include "support/ExampleFixture.h"

namespace zr::test {
namespace {

class ExampleFuzzy : public ExampleTest {
protected:
  // A rule set of its own, active: IF RVP_BOT.value is HIGH (a level over all its values) THEN
  // FC_STEAM.value is each of `levels` of the set over FC_STEAM that `makeSet` fills.
  void AddRule(TProc &p, const std::function<void(TFuzzySet &)> &makeSet,
               std::initializer_list<const char *> levels) {
    auto &rs = static_cast<TRuleSet &>(*p.AddAndRegister(ctRuleSet));
    rs.SetName("Пар по ДНП");
    rs.SetParam("active", "0");
    TFRuleSet &e = rs.Engine;
    const std::int32_t rvp = p.VarIndexByName("RVP_BOT");
    const std::int32_t steam = p.VarIndexByName("FC_STEAM");
    TFuzzySet &high = e.AddFuzzySet(rvp, "value", 3);
    high.SetLevelCount(0);
    high.AddLevel("HIGH", -1e9, -1e9, 1e9, 1e9);
    TFuzzySet &out = e.AddFuzzySet(steam, "value", 3);
    out.SetName("Пар");
    makeSet(out);
    TRule &r = rs.AddRule();
    r.SetComment("Высокое ДНП");
    const auto term = [&](TTerm &t, std::int32_t var, TTermSign sign, const char *level) {
      t.TermTyp = tkTerm;
      t.Sign = sign;
      t.Left.Typ = okVar;
      t.Left.SetVarByName(p.VarAt(var).Name);
      t.Left.SetAttr("value");
      t.Right.Typ = okFuzzyLevel;
      t.Right.Text = level;
    };
    term(r.AddCondition(), rvp, tsIs, "HIGH");
    for (const char *level : levels)
      term(r.AddAction(), steam, tsIsAction, level);
  }

  // Ten steps, "На начало" as the main window does it, ten steps; every value finite after each.
  static void Run(TApp &app) {
    TProc &p = *app.Processors[0];
    app.goapp = true;
    app.PrepareNeeded = true;
    const auto steps = [&](const char *when) {
      for (int step = 1; step <= 10; ++step) {
        app.GuardedStep();
        for (const auto &v : p.Vars)
          for (const double x : {v->ProcValue, v->CalcValue, v->CorrValue, v->SSValue, v->ProcAverage,
                                 v->CalcAverage, v->CorrAverage})
            ASSERT_TRUE(std::isfinite(x)) << v->Name << " at step " << step << " " << when;
      }
    };
    steps("before the reset");
    p.ResetToStart();
    app.PrepareNeeded = true;
    app.CurTime = 0;
    steps("after the reset");
  }

  static std::size_t Count(const std::string &text, const std::string &part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  }
};

TEST_F(ExampleFuzzy, LevelsNearTheLargestNumberGiveAFiniteOutputAndAFiniteFile) {
  struct Case {
    const char *what;
    std::function<void(TFuzzySet &)> makeSet;
    std::initializer_list<const char *> levels;
    double steam; // what the rule writes
  };
  const Case cases[] = {
      {"two levels whose centre is 1e308",
       [](TFuzzySet &s) {
         s.SetLevelCount(0);
         s.AddLevel("A", 1e308, 1e308, 1e308, 1e308);
         s.AddLevel("B", 1e308, 1e308, 1e308, 1e308);
         s.Level(1).sred = s.Level(2).sred = 1e308; // as the file gives them
       },
       {"A", "B"},
       1e308},
      {"three default levels over -1e308..1e308",
       [](TFuzzySet &s) { s.MakeDefaultLevels(3, -1e308, 1e308); },
       {"L", "M", "H"},
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TApp &app = LoadText(ExampleText());
    TProc &p = *app.Processors[0];
    AddRule(p, c.makeSet, c.levels);
    const TFuzzySet &set = *p.RuleSets.back()->Engine.FuzzySets[1];
    for (std::int32_t k = 1; k <= set.fuzzyLevelCount; ++k)
      for (const double x :
           {set.Level(k).a0, set.Level(k).a1, set.Level(k).a2, set.Level(k).a3, set.Level(k).sred})
        ASSERT_TRUE(std::isfinite(x)) << set.Level(k).Name;
    calc.clear();
    ASSERT_NO_FATAL_FAILURE(Run(app));
    EXPECT_EQ(set.output, c.steam);
    const std::string saved = ctx().AppFile->AppText(app);
    EXPECT_EQ(Count(saved, "NaN") + Count(saved, "Inf"), 0u);
    for (const std::string &line : calc)
      EXPECT_EQ(line.find("нечеткого множества"), std::string::npos) << line;
  }
}

} // namespace
} // namespace zr::test
