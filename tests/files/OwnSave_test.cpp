// Whatever the keys, the rules, the scripts and the steps make of the example, the program's own
// save gives it back whole: through steps, "На начало" and more steps, no number is left that is
// not finite, and the save loads back with nothing to report and every variable as it was.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FiniteFixture.h"
#include "model/znEF.h"
#include "rules/uRule.h"
#include "rules/znRules.h"

namespace zr {
namespace {

using Members = std::vector<std::pair<const char *, const char *>>;
using Keys = std::vector<std::pair<const char *, const char *>>; // FI_FEED's keys, in order

// The example's rule always acting (its condition holds for any value) with the action given.
Members RuleActs(const char *leftOrder, const char *leftAttr, std::pair<const char *, const char *> right) {
  Members m = {{"/Procs/0/RuleSets/0/Rules/0/IF/0/RightValue", "-1e300"},
               {"/Procs/0/RuleSets/0/Rules/0/THEN/0/LeftOrder", leftOrder},
               {"/Procs/0/RuleSets/0/Rules/0/THEN/0/LeftAttr", leftAttr}};
  if (right.first != nullptr) {
    m.push_back({"/Procs/0/RuleSets/0/Rules/0/THEN/0/RightTyp", "14"});
    m.push_back({"/Procs/0/RuleSets/0/Rules/0/THEN/0/RightOrder", right.first});
    m.push_back({"/Procs/0/RuleSets/0/Rules/0/THEN/0/RightAttr", right.second});
  } else {
    m.push_back({"/Procs/0/RuleSets/0/Rules/0/THEN/0/RightValue", right.second});
  }
  return m;
}

class OwnSave : public test::FiniteTest {
protected:
  // The keys, steps, "На начало", steps, each followed by the check of every number; then the
  // save and its load.
  TApp &Drive(const Members &members, const Keys &keys, bool textsReadAsNumbers = false) {
    TApp &app = LoadWith(members);
    TProc &p = *app.Processors[0];
    for (const auto &[key, text] : keys)
      Var(p, "FI_FEED").SetParam(key, text);
    p.RebuildVarLinks(); // as the window's open command and "Построить" do
    ExpectFinite(p, "after the dependency graph");
    RunStartRun(app);
    return SaveAndLoadBack(textsReadAsNumbers);
  }
};

// An evaluation whose result lies beyond the doubles fails as any other: the formula is told once
// and left out, and neither its output nor its target takes the result.
TEST_F(OwnSave, AnEvaluationBeyondTheDoublesIsAFailedOne) {
  for (const char *expression : {"FI_DIST = FI_FEED * 1e308 * 10", "FI_FEED * 1e308 * 10"}) {
    SCOPED_TRACE(expression);
    const double dist = Var(*LoadWith({}).Processors[0], "FI_DIST").CorrValue;
    CloseAll();
    calc.clear();
    TApp &loaded = Drive({{"/Procs/0/EFs/0/EFtyp", "2"}, {"/Procs/0/EFs/0/Expression", expression}}, {});
    TProc &q = *loaded.Processors[0];
    EXPECT_EQ(Var(q, "FI_DIST").CorrValue, dist) << "no value is written from the result";
    EXPECT_EQ(q.EFs[0]->output, 0);
    EXPECT_EQ(Told("Ошибка вычисления формулы Дистиллят: " + std::string(expression)), 2)
        << "once a run: the first and the one after \"На начало\"";
    CloseAll();
  }
}

// A UV given "Lab" or "EF" by a key, in either order with its role, by a rule's action or by a
// script's line comes back from its own save with every variable, its role and source as they were.
TEST_F(OwnSave, AUVsSourceKindComesBackAsItWas) {
  const struct {
    const char *what;
    Members members;
    Keys keys;
    int io;
  } rows[] = {
      {"role, then \"io\" 2", {}, {{"role", "4"}, {"io", "2"}}, ioLab},
      {"\"io\" 2, then role", {}, {{"io", "2"}, {"role", "4"}}, ioLab},
      {"role, then \"io\" 3", {}, {{"role", "4"}, {"io", "3"}}, 3},
      {"\"io\" \"Lab\" as a text", {}, {{"role", "UV"}, {"io", "Lab"}}, ioLab},
      {"a rule's action FI_FEED.io := 2", RuleActs("7", "io", {nullptr, "2"}), {{"role", "4"}}, ioLab},
      {"a script's line FI_FEED.io = 2",
       {{"/Procs/0/Scripts/0/Lines/0/line3", "FI_FEED.io = 2"}},
       {{"role", "4"}},
       ioLab},
      {"\"B\" reads as \"I\"", {}, {{"role", "4"}, {"io", "0"}}, ioInput},
      {"\"Calc\" reads as \"O\"", {}, {{"role", "4"}, {"io", "1"}}, ioOutput},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    TProc &p = *Drive(row.members, row.keys).Processors[0];
    ASSERT_EQ(p.VarCount(), 8);
    EXPECT_EQ(Var(p, "FI_FEED").Role, vrUV);
    EXPECT_EQ(Var(p, "FI_FEED").Io, row.io);
    CloseAll();
  }
}

// No key takes a code without a name of its own (a number beyond the names), which the file would
// give back as another code; a rule's action and a script's line write through the same keys.
TEST_F(OwnSave, NoKeyTakesACodeTheFileCannotGiveBack) {
  TApp &app = LoadWith(RuleActs("7", "role", {nullptr, "6"}));
  TProc &p = *app.Processors[0];
  TVar &feed = Var(p, "FI_FEED");
  int coded = 0;
  for (std::string_view k : TVar::ParamKeys()) {
    const std::string key(k);
    if (!feed.UnnamedCode(key, "200") || key == "status" || key == "varstatus") continue;
    ++coded;
    const std::string before = feed.GetParamRaw(key);
    feed.SetParam(key, "200");
    EXPECT_EQ(feed.GetParamRaw(key), before) << key;
  }
  EXPECT_GE(coded, 10) << "every coded key";
  Run(app, 2);
  EXPECT_EQ(feed.Role, vrDV) << "the rule's action";
  SaveAndLoadBack();
  CloseAll();
}

// A band that a limit key left beyond the limits (the limit setters leave the band alone) comes back
// from the save as the run had it, its sliding limits with it, whether a script's line, a rule's
// action or a key moved the limit, on an MV, a limited CV and a DV.
TEST_F(OwnSave, ABandLeftBeyondTheLimitsComesBackAsItWas) {
  const struct {
    const char *what;
    Members members;
    const char *var;
    Keys keys;
  } rows[] = {
      {"a script's line FC_STEAM.limitmax = 4",
       {{"/Procs/0/Scripts/0/Lines/0/line3", "FC_STEAM.limitmax = 4"}},
       "FC_STEAM",
       {}},
      {"a rule's action FC_STEAM.limitmin := 13", RuleActs("6", "limitmin", {nullptr, "13"}), "FC_STEAM", {}},
      {"TI_TOP's limitmax 70", {}, "TI_TOP", {{"limitmax", "70"}}},
      {"FI_FEED's limitmin 100", {}, "FI_FEED", {{"limitmin", "100"}}},
  };
  const auto bounds = [](const TVar &v) {
    return std::vector<double>{v.LimitMin, v.LimitMax, v.ControlL, v.ControlH, v.ControlMin, v.ControlMax};
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    TApp &app = LoadWith(row.members);
    TVar &v = Var(*app.Processors[0], row.var);
    for (const auto &[key, text] : row.keys)
      v.SetParam(key, text);
    RunStartRun(app);
    EXPECT_TRUE(v.ControlL < v.LimitMin || v.ControlH > v.LimitMax) << "the band lies beyond the limits";
    const std::vector<double> before = bounds(v);
    EXPECT_EQ(bounds(Var(*SaveAndLoadBack().Processors[0], row.var)), before);
    CloseAll();
  }
}

// A rule copies a text attribute as it stands, a text that reads as a number that is not finite
// included; a number attribute still takes no such number.
TEST_F(OwnSave, ARuleCopiesATextAsItIs) {
  for (const char *text : {"NaN", "inf", "-Inf", "N a N", "Норма"}) {
    SCOPED_TRACE(text);
    TProc &p = *Drive(RuleActs("9", "comment", {"7", "comment"}), {{"comment", text}}, true).Processors[0];
    EXPECT_EQ(Var(p, "FI_DIST").Comment, text);
    const TTerm &action = *p.RuleSets[0]->Engine.Rules[0]->THEN[0];
    EXPECT_EQ(action.Left.Text, text);
    EXPECT_EQ(action.Right.Text, text);
    CloseAll();
  }
  const double sv = Var(*LoadWith({}).Processors[0], "FI_DIST").SV;
  CloseAll();
  TProc &p = *Drive(RuleActs("9", "sv", {"7", "comment"}), {{"comment", "NaN"}}, true).Processors[0];
  EXPECT_EQ(Var(p, "FI_DIST").SV, sv) << "a number attribute takes no such text";
  CloseAll();
}

} // namespace
} // namespace zr
