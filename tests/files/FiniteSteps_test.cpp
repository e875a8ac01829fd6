// Sums that pass the largest number, from finite keys and members: every number of a variable
// and every rule operand stays finite through steps, "На начало", a save and every other path the
// guard of the numbers covers, and the save loads back with nothing to report.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FiniteFixture.h"
#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znProc.h"
#include "model/znVar.h"

namespace zr {
namespace {

// A key of a variable, or "На начало" where var is nullptr.
struct Edit {
  const char *var, *key, *text;
};
constexpr Edit kToStart{nullptr, nullptr, nullptr};

using FiniteSteps = test::FiniteTest;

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
    calc.clear();
    TApp &app = LoadWith(row.members);
    TProc &p = *app.Processors[0];
    const auto edit = [&](bool toStart) {
      for (const Edit &e : row.edits) {
        if (e.var != nullptr)
          Var(p, e.var).SetParam(e.key, e.text);
        else if (toStart)
          ToStart(app);
      }
    };
    edit(true);
    RunStartRun(app);
    edit(false);
    p.RunSolverAlone(); // the control mode changed
    ExpectFinite(p, "after the solve of a control mode");
    EXPECT_GE(Told(row.told), 1) << "told";
    EXPECT_LE(Told(row.told), 3) << "once while it lasts";
    SaveAndLoadBack();
    CloseAll();
  }
}

// Every path the guard of the variables' numbers covers, each on a state whose sum overflows on that
// path: the numbers are finite right after it, before anything else could mend them. A path's row
// fails when its guard (or, for the evaluator's callers, the evaluator's own check) is taken off.
TEST_F(FiniteSteps, EveryPathTheGuardCoversLeavesEveryNumberFinite) {
  // FI_FEED a UV whose corrected value (value + innovation) passes the largest number.
  const std::vector<Edit> uv = {{"FI_FEED", "role", "4"},
                                {"FI_FEED", "validhl", "1.7e308"},
                                {"FI_FEED", "value", "1e308"},
                                {"FI_FEED", "innovation", "1e308"}};
  const auto expression = [](const char *text) {
    return std::vector<std::pair<const char *, const char *>>{{"/Procs/0/EFs/0/EFtyp", "2"},
                                                              {"/Procs/0/EFs/0/Expression", text}};
  };
  const struct {
    const char *what;
    std::vector<std::pair<const char *, const char *>> members;
    std::vector<Edit> edits;
    void (*path)(TApp &, TProc &);
  } rows[] = {
      {"a step", {}, uv, [](TApp &, TProc &p) { p.Calculate(); }},
      {"a solve that fails half way",
       {},
       uv,
       [](TApp &, TProc &p) {
         // The solver's sums are done when it fails: the fault goes on to the caller.
         auto solver = std::move(ctx().Solver);
         ctx().Solver = [](TProc &q) {
           q.UpdateValues();
           throw Error("Ошибка: решатель");
         };
         p.controlmode = cmAut;
         EXPECT_THROW(p.RunSolverAlone(), Error);
         ctx().Solver = std::move(solver);
       }},
      // Its sums are the variables' resets, which are guarded on their own as well.
      {"a run's preparation", {}, uv, [](TApp &app, TProc &) { app.PrepareRun(); }},
      {"\"На начало\" (an output's rest)",
       {{"/Procs/0/InitInnoToZero", "false"}},
       {{"RVP_BOT", "role", "4"},
        {"RVP_BOT", "validhl", "1.7e308"},
        {"RVP_BOT", "initvalue", "1.7e308"},
        {"RVP_BOT", "innovation", "1e308"}},
       [](TApp &app, TProc &) { ToStart(app); }},
      {"the control mode's solve", {}, uv, [](TApp &, TProc &p) { p.RunSolverAlone(); }},
      {"the variable's reset (a page's apply)",
       {},
       {{"FI_FEED", "innovation", "1e308"},
        {"FI_FEED", "validhl", "1.7e308"},
        {"FI_FEED", "initvalue", "1.7e308"}},
       [](TApp &, TProc &p) { Var(p, "FI_FEED").ResetState(); }},
      {"the signal's start (a dialog)",
       {{"/TimeStep", "2"}},
       {{"FI_FEED", "signalsimtype", "3"}, {"FI_FEED", "signalsima", "1e308"}},
       [](TApp &, TProc &p) { Var(p, "FI_FEED").InitSignalSim(); }},
      {"a formula's evaluation in a step",
       expression("FI_DIST = FI_FEED * 1e308 * 10"),
       {},
       [](TApp &, TProc &p) { p.Calculate(); }},
      {"a formula's evaluation without a target",
       expression("FI_FEED * 1e308 * 10"),
       {},
       [](TApp &, TProc &p) { p.Calculate(); }},
      {"the dependency graph",
       expression("FI_DIST = FI_FEED * 1e308 * 10"),
       {},
       [](TApp &, TProc &p) { p.RebuildVarLinks(); }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    TApp &app = LoadWith(row.members);
    TProc &p = *app.Processors[0];
    for (const Edit &e : row.edits)
      Var(p, e.var).SetParam(e.key, e.text);
    ExpectFinite(p, "before");
    row.path(app, p);
    ExpectFinite(p, "after the path");
    SaveAndLoadBack();
    CloseAll();
  }
}

} // namespace
} // namespace zr
