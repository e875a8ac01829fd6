#pragma once
// Processors for the control-action solver: variables with engineering limits of +-1000, no soft
// margins and priority 1, a static tune between them, and the calculation log captured.
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calc/SolverVars.h"
#include "calc/TuneFixture.h"
#include "calc/znSolven.h"
#include "model/EFFixture.h"
#include "model/znEF.h"

namespace zr::test {

class SolverTest : public TuneTest {
protected:
  void SetUp() override {
    TuneTest::SetUp();
    Log.clear();
    ctx().CalcPrn.SetCallback([this](const std::string &line) { Log.push_back(line); });
    App().ActMode = App().ReqMode = cmActive;
    Proc().ActMode = Proc().ReqMode = cmActive;
    Proc().controlmode = cmAut;
  }

  // A limited variable with the band lo..hi (control and operating alike) and value v.
  TVar &SVar(const std::string &name, std::uint8_t role, double lo = -1000, double hi = 1000, double v = 0) {
    TVar &x = Var(name, role, v);
    SetSolverBand(x, lo, hi);
    if (role == vrCV) x.OptimizationDirect = 3;
    return x;
  }

  // One tune over the given variables with static gains {input, output, gain} (Ctrl 1 unless given).
  struct Gain {
    TVar *In;
    TVar *Out;
    double K;
    std::uint8_t Ctrl = 1;
  };
  TTune &StaticTune(std::initializer_list<TVar *> members, std::initializer_list<Gain> gains) {
    TVarSet &set = Set(members);
    set.ActMode = set.ReqMode = cmActive;
    TTune &t = NewTune();
    t.AssociateVarSet(Proc().VarSetCount() - 1);
    for (const Gain &g : gains) {
      const std::int32_t i = InputOf(t, *g.In), j = OutputOf(t, *g.Out);
      TETF &e = Link(t, i, j, etfStatic, g.Ctrl);
      e.k = g.K;
    }
    RebuildFresh(t);
    return t;
  }
  std::int32_t InputOf(const TTune &t, const TVar &v) {
    for (std::int32_t i = 1; i <= t.HVN; ++i)
      if (t.HVID[i] == IndexOf(v)) return i;
    ADD_FAILURE() << v.Name << " is no input";
    return 1;
  }
  std::int32_t OutputOf(const TTune &t, const TVar &v) {
    for (std::int32_t j = 1; j <= t.VVN; ++j)
      if (t.VVID[j] == IndexOf(v)) return j;
    ADD_FAILURE() << v.Name << " is no output";
    return 1;
  }

  TEF &Linear(double c, const std::vector<std::pair<TVar *, double>> &inputs, TVar *out) {
    return AddLinearFormula(Proc(), c, inputs, out);
  }

  // A solver over the processor with the model built.
  std::unique_ptr<TSolver> Built(TSolverChain chain = {}) {
    auto s = std::make_unique<TSolver>(Proc(), std::move(chain));
    s->BuildModel();
    return s;
  }
  // Built, with subsystem 1 selected and its plan items collected.
  std::unique_ptr<TSolver> Planned() {
    auto s = Built();
    s->FindSubsystems();
    s->SelectSubsystem(1);
    s->CollectPlanItems();
    return s;
  }
  std::int32_t N(const TVar &v) { return IndexOf(v) + 1; }

  // Runs the solver the way the cycle does.
  void Solve() {
    ctx().Solver = SolveControls;
    Proc().RunSolver();
  }
  bool Logged(const std::string &line) const { return std::find(Log.begin(), Log.end(), line) != Log.end(); }
  bool LoggedPrefix(const std::string &prefix) const {
    return std::any_of(Log.begin(), Log.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
  }

  std::vector<std::string> Log;
};

} // namespace zr::test
