// The solver's candidates: least squares, plans, scoring, the choice, guarded failures and the
// whole-system pass.
#include <algorithm>
#include <cmath>
#include <limits>

#include "calc/SolverFixture.h"
#include "model/znError.h"

namespace zr::test {
namespace {

using SolverChoice = SolverTest;

// The CV starts at 0, outside its band of about 10 to 20, so there is something to correct; the
// band's middle is 15, and with gain 2 the MV must reach 15 / 2 = 7.5, which the preliminary
// solution logs and writes to both SSValue and CorrValue.
TEST_F(SolverChoice, PreliminaryHitsTheBandMiddle) {
  TVar &mv = SVar("mv", vrMV);
  TVar &cv = SVar("cv", vrCV, 10 - 1e-5, 20 + 1e-5);
  StaticTune({&mv, &cv}, {{&mv, &cv, 2}});
  cv.SSValue = 0;
  Solve();
  EXPECT_TRUE(Logged("------ Решение № 1 (Предварительное)"));
  EXPECT_TRUE(Logged("Предлагается задействовать для управления 1 переменных MV:  mv=7.5, "));
  EXPECT_TRUE(Logged("Получаемые значения CV: cv=15, "));
  EXPECT_DOUBLE_EQ(mv.SSValue, 7.5);
  EXPECT_DOUBLE_EQ(mv.CorrValue, 7.5);
  EXPECT_NEAR(cv.SSValue, 15, 1e-9);
}

TEST_F(SolverChoice, NothingToChangeOrNothingToMove) {
  TVar &mv = SVar("mv", vrMV, -1, 1, 0);
  TVar &cv = SVar("cv", vrCV, -10, 10);
  StaticTune({&mv, &cv}, {{&mv, &cv, 1}});
  // With every CV inside its band, the solver stops at the nothing-to-change lines and never logs
  // a best solution.
  Solve();
  EXPECT_TRUE(Logged("Все SS в пределах"));
  EXPECT_TRUE(Logged("Не стоит ничего менять"));
  EXPECT_FALSE(LoggedPrefix("Наилучшее решение"));

  // Outside, but the only MV is held by a running loop.
  cv.ControlMin = 5;
  // Tunes[0] is the tune StaticTune built; loop slot 1 is reset to a default value before its
  // fields are set, so nothing from an earlier state remains.
  TTune &t = *Proc().Tunes[0];
  t.LoopN = 1;
  t.Loops[1] = {};
  t.Loops[1].kind = clPID;
  // Cleared so that the checks below see only the second solve's lines.
  Log.clear();
  // The loop's CV is a fresh variable, so cv stays free while mv is claimed by the loop.
  TVar &other = SVar("other", vrCV);
  t.Loops[1].CVIndex = IndexOf(other);
  t.Loops[1].MVIndex = IndexOf(mv);
  Solve();
  EXPECT_TRUE(Logged("Итог: Нет управлений MV"));
  EXPECT_FALSE(LoggedPrefix("Наилучшее решение"));
}

TEST_F(SolverChoice, LeastSquaresMeetsAnIndependentSolve) {
  // Two MVs on three LIM CVs: the normal equations hold at the step's point.
  TVar &a = SVar("a", vrMV);
  TVar &b = SVar("b", vrMV);
  TVar &c1 = SVar("c1", vrCV, 10, 20);
  TVar &c2 = SVar("c2", vrCV, -5, 5);
  TVar &c3 = SVar("c3", vrCV, 30, 70);
  c2.LimitMax = 400;
  StaticTune({&a, &b, &c1, &c2, &c3},
             {{&a, &c1, 1.5}, {&b, &c1, -0.5}, {&a, &c2, 0.25}, {&b, &c2, 2}, {&a, &c3, 3}, {&b, &c3, 1}});
  auto s = Planned();
  s->SolveLeastSquares();
  const TVar *cvs[] = {&c1, &c2, &c3};
  // Gradient of sum MScale_j (K_aj x_a + K_bj x_b - T_j)^2 vanishes.
  for (const TVar *mv : {&a, &b}) {
    // g is this MV's gradient component; scale sums the magnitudes of the same terms, so the check
    // is relative and does not depend on the size of the gains or targets.
    double g = 0, scale = 0;
    for (const TVar *cv : cvs) {
      const auto j = N(*cv);
      const double r = s->K(N(a), j) * s->V[N(a)] + s->K(N(b), j) * s->V[N(b)] - s->Target[j];
      g += s->MScale[j] * s->K(N(*mv), j) * r;
      scale += std::fabs(s->MScale[j] * s->K(N(*mv), j) * s->Target[j]);
    }
    EXPECT_NEAR(g / scale, 0, 1e-12) << mv->Name;
  }
  // An off MV is held at its value and taken out of the targets.
  s->V[N(b)] = 3;
  s->MVPlan = {1, 0};
  s->SolveLeastSquares();
  EXPECT_EQ(s->V[N(b)], 3);
  double g = 0;
  for (const TVar *cv : cvs) {
    const auto j = N(*cv);
    g += s->MScale[j] * s->K(N(a), j) * (s->K(N(a), j) * s->V[N(a)] + s->K(N(b), j) * 3 - s->Target[j]);
  }
  // The tolerance is absolute here, not scaled as in the loop above.
  EXPECT_NEAR(g, 0, 1e-6);
}

TEST_F(SolverChoice, MVAndCVPlansInOrder) {
  TVar &m2 = SVar("m2", vrMV);
  TVar &m1 = SVar("m1", vrMV);
  m2.Priority = 2;
  TVar &c1 = SVar("c1", vrCV);
  TVar &c2 = SVar("c2", vrCV);
  TVar &c3 = SVar("c3", vrCV);
  c1.PriorityCV = 3;
  c2.PriorityCV = 1;
  c3.PriorityCV = 2;
  StaticTune({&m1, &m2, &c1, &c2, &c3}, {{&m1, &c1, 1}, {&m2, &c2, 1}, {&m1, &c3, 1}, {&m2, &c3, 1}});
  auto s = Planned();
  ASSERT_EQ(s->MVItems, (std::vector<std::int32_t>{N(m2), N(m1)}));
  // For two MVs and three CVs these counts equal 2^2 - 1 and 2^3 - 1.
  EXPECT_EQ(s->MVPlanCount, 3);
  EXPECT_EQ(s->CVPlanCount, 7);
  // MVItems lists m2 before m1, so plan {0, 1} switches on only m1.
  s->FirstMVPlan();
  EXPECT_EQ(s->MVPlan, (std::vector<std::uint8_t>{0, 1})); // priority 1 first
  s->NextMVPlan();
  EXPECT_EQ(s->MVPlan, (std::vector<std::uint8_t>{1, 0}));
  s->NextMVPlan();
  EXPECT_EQ(s->MVPlan, (std::vector<std::uint8_t>{1, 1}));

  // CV priorities (dense) c1 3, c2 1, c3 2: the lowest goes off first; dropping c3 ends the plans.
  const std::vector<std::vector<std::uint8_t>> cvPlans = {{1, 0, 1}, {1, 1, 0}};
  const bool done[] = {false, true};
  // Cleared before stepping, so the flag each NextCVPlan call leaves can be checked.
  s->CVPlansDone = false;
  for (std::size_t k = 0; k < cvPlans.size(); ++k) {
    s->NextCVPlan();
    EXPECT_EQ(s->CVPlan, cvPlans[k]) << k;
    EXPECT_EQ(s->CVPlansDone, done[k]) << k;
  }
}

TEST_F(SolverChoice, ScoresPerMode) {
  TVar &mv = SVar("mv", vrMV, -1000, 1000, 0);
  TVar &lim = SVar("lim", vrCV, 10, 20);
  TVar &sv = SVar("sv", vrCV);
  TVar &max = SVar("max", vrCV);
  TVar &inherit = SVar("inherit", vrCV);
  sv.OptimizationDirect = 4;
  sv.SV = 5;
  max.OptimizationDirect = 2;
  inherit.OptimizationDirect = 0;
  lim.PriorityCV = 2;
  StaticTune({&mv, &lim, &sv, &max, &inherit},
             {{&mv, &lim, 1}, {&mv, &sv, 1}, {&mv, &max, 1}, {&mv, &inherit, 1}});
  // The per-CV arrays such as OptMode are set after building, finding subsystems and selecting
  // subsystem 1, in that order.
  auto s = Built();
  s->FindSubsystems();
  s->SelectSubsystem(1);
  s->OptMode[N(inherit)] = 2; // inherited MAX
  s->OptMode[N(lim)] = 3;     // the forward pass made it MAX
  // With every gain 1, each CV equals 30: lim is 10 above its band of 10 to 20, and sv is 25 away
  // from its SV of 5.
  mv.SSValue = 30;
  s->RegisterSolution("Начальное состояние");
  const TOneSolve &r = s->Solutions[0];
  EXPECT_DOUBLE_EQ(r.Values[N(lim)], 30);
  // lim: 6^(2-1) x |30-20| / 2000; sv: |30-5|; max: -30 - 300000; inherit: -30.
  EXPECT_NEAR(r.CVScore, 6 * 10.0 / 2000 + 25 - 30 - 300000 - 30, 1e-9);
  EXPECT_EQ(r.OutCount, 2);
  EXPECT_EQ(r.PriorityCounts[2], 1); // lim has priority 2 (dense), sv 1
  EXPECT_EQ(r.PriorityCounts[1], 1);
  EXPECT_EQ(r.MaxOutPriority, 2);
  EXPECT_EQ(r.PriorityScore, 1 + 4); // c = 4 CVs
  EXPECT_EQ(r.UsedMVCount, 0);
  mv.SSValue = 40;
  s->RegisterSolution("Предварительное");
  // Moving the MV from 30 to 40 marks it used; its score is (-10 / 2000 * 100)^2 = (-0.5)^2 =
  // 0.25, the move as a percent of the 2000-wide range, squared.
  EXPECT_EQ(s->Solutions[1].UsedMVCount, 1);
  EXPECT_DOUBLE_EQ(s->Solutions[1].MVScore, std::pow(-10.0 / 2000 * 100, 2));
  // An MV beyond controlmax is pulled back before the chain.
  mv.SSValue = 5000;
  s->RegisterSolution("x");
  // Clamped to its upper bound of 1000.
  EXPECT_EQ(mv.SSValue, 1000);
  EXPECT_EQ(mv.CorrValue, 1000);
}

// Candidates set by hand, then the four filters.
class SolverPick : public SolverTest {
protected:
  // Each field is copied into a TOneSolve: priority into PriorityScore, used into UsedMVCount, cv
  // into CVScore, mv into MVScore.
  struct Cand {
    std::int64_t priority;
    std::int32_t used;
    double cv, mv;
  };
  // Adds one MV to the process, loads the candidates in order as solutions 0, 1 and so on, runs
  // the choice and returns its last log line, the verdict.
  std::string Pick(const std::vector<Cand> &cands) {
    SVar("mv", vrMV);
    auto s = std::make_unique<TSolver>(Proc());
    for (const Cand &c : cands) {
      TOneSolve o;
      o.Values.assign(2, 0);
      o.MVUsed.assign(2, 0);
      o.CVOut.assign(2, 0);
      o.PriorityScore = c.priority;
      o.UsedMVCount = c.used;
      o.CVScore = c.cv;
      o.MVScore = c.mv;
      s->Solutions.push_back(o);
    }
    Log.clear();
    s->ChooseBestSolution();
    return Log.back();
  }
};

// In the fourth case, candidates 1 and 2 differ in CV score by 1e-9, inside the 1e-8 tie, so MV
// score 2 beats 3 and candidate 2 wins; in the fifth the 2e-8 gap breaks the tie and candidate 1
// wins on CV score alone.
TEST_F(SolverPick, Filters) {
  struct Case {
    std::vector<Cand> cands;
    std::string chosen;
  } cases[] = {
      {{{0, 0, 0, 0}}, "Наилучшее решение: ничего не менять"},
      {{{2, 0, 0, 0}, {1, 2, 5, 5}, {1, 1, 9, 9}}, "Наилучшее решение: 2"},
      {{{0, 0, 0, 0}, {0, 1, 0, 0}}, "Наилучшее решение: 1"},                      // ties: the later one
      {{{0, 0, 1, 0}, {0, 1, 1 - 1e-9, 3}, {0, 1, 1, 2}}, "Наилучшее решение: 2"}, // 1e-8 tie, then MV
      {{{0, 0, 1, 0}, {0, 1, 1 - 2e-8, 3}, {0, 1, 1, 2}}, "Наилучшее решение: 1"},
      {{{0, 0, 5, 0}, {0, 1, 7, 0}}, "Наилучшее решение: ничего не менять"},
      // Filter 4 with negative scores: the seed doubles, the larger move wins; positive: the smaller.
      {{{0, 0, 9, 0}, {0, 1, -100010, 1}, {0, 1, -100010, 4}}, "Наилучшее решение: 2"},
      {{{0, 0, 9e9, 0}, {0, 1, 100010, 1}, {0, 1, 100010, 4}}, "Наилучшее решение: 1"},
  };
  // Each case gets a fresh fixture because Pick adds a variable on every call; the trailing SetUp
  // leaves the fixture set up again for the TearDown that the framework runs after the test body.
  for (const Case &c : cases) {
    SetUp();
    EXPECT_EQ(Pick(c.cands), c.chosen) << c.cands.size() << " " << c.cands.back().cv;
    TearDown();
  }
  SetUp();
}

TEST_F(SolverPick, FlagLines) {
  // Candidate 0 has priority score 1 against 0 for the other two, so it carries flag 0 on each of
  // the four lines.
  EXPECT_EQ(Pick({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}}), "Наилучшее решение: 2");
  const std::vector<std::string> flags = {"Flags: 0 1 1  best=2", "Flags: 0 1 1  best=2",
                                          "Flags: 0 1 1  best=2", "Flags: 0 1 1  best=2"};
  // The first four log lines are the flag lines, one per filter; they come before the verdict.
  EXPECT_EQ(std::vector<std::string>(Log.begin(), Log.begin() + 4), flags);
}

TEST_F(SolverChoice, GuardedFailuresStillChoose) {
  TVar &mv = SVar("mv", vrMV);
  TVar &cv = SVar("cv", vrCV, 10, 20);
  cv.OptimizationDirect = 1; // MIN: every strategy runs
  StaticTune({&mv, &cv}, {{&mv, &cv, 2}});
  // Each chain run after the first two (initial, preliminary) fails.
  int runs = 0;
  // The second argument is the chain the solver calls; runs counts every call, so the third and
  // later calls throw.
  TSolver s(Proc(), [&](TProc &p) {
    if (++runs > 2) throw Error("формула");
    p.CalcChainShort();
  });
  s.Run();
  for (const char *m : {"Ошибка при расчете решения №2 с оптимизациями", "Ошибка при расчете решения №2",
                        "Ошибка при расчете решения с итерациями", "Ошибка при расчете с итерациями от н.у.",
                        "Ошибка при расчете от случайной точки"})
    EXPECT_TRUE(Logged(m)) << m;
  // Only the initial and preliminary solutions, the two runs that succeeded, are registered; each
  // failing strategy logs an error instead.
  EXPECT_EQ(s.Solutions.size(), 2u);
  EXPECT_TRUE(LoggedPrefix("Наилучшее решение: "));
  // The run still finishes in the ready state even though strategies failed.
  EXPECT_TRUE(ctx().SolverReady);
}

TEST_F(SolverChoice, WholeSystemPassOnlyWhenSubsystemsLeaveCVsOut) {
  struct Case {
    bool forced, reachable, twoSystems;
    bool whole;
  } cases[] = {
      {true, false, true, true},
      {false, false, true, false},
      {true, true, true, false},
      {true, false, false, false},
  };
  // Band 1 cannot reach the CV bands of 500 to 600 with gain 1, while band 1000 can; linking a to
  // cb merges the pairs into one subsystem, and the whole-system pass appears only when forced,
  // unreachable and split.
  for (const Case &c : cases) {
    SetUp();
    ctx().SolverSwitches.ForcedSolutionOn = c.forced;
    const double band = c.reachable ? 1000 : 1;
    TVar &a = SVar("a", vrMV, -band, band);
    TVar &ca = SVar("ca", vrCV, 500, 600);
    TVar &b = SVar("b", vrMV, -band, band);
    TVar &cb = SVar("cb", vrCV, 500, 600);
    if (c.twoSystems)
      StaticTune({&a, &ca, &b, &cb}, {{&a, &ca, 1}, {&b, &cb, 1}});
    else
      StaticTune({&a, &ca, &b, &cb}, {{&a, &ca, 1}, {&b, &cb, 1}, {&a, &cb, 1}});
    Solve();
    EXPECT_EQ(Logged("ВСЯ СИСТЕМА:"), c.whole) << c.forced << c.reachable << c.twoSystems;
    TearDown();
  }
  SetUp();
}

TEST_F(SolverChoice, DecisionSingularLeastSquaresTakesTheNearestPoint) {
  TVar &u1 = SVar("u1", vrMV);
  TVar &u2 = SVar("u2", vrMV);
  TVar &cv = SVar("cv", vrCV, 10 - 1e-5, 20 + 1e-5);
  StaticTune({&u1, &u2, &cv}, {{&u1, &cv, 1}, {&u2, &cv, 1}});
  auto s = Planned();
  // The step starts at the point (1, 3), where u1 + u2 = 4; the band middle 15 leaves 11 to cover,
  // and the nearest point splits it equally, 5.5 to each.
  s->V[N(u1)] = 1;
  s->V[N(u2)] = 3;
  s->SolveLeastSquares();
  // Nearest to (1, 3) on u1 + u2 = 15: (6.5, 8.5).
  EXPECT_NEAR(s->V[N(u1)], 6.5, 1e-9);
  EXPECT_NEAR(s->V[N(u2)], 8.5, 1e-9);
}

TEST_F(SolverChoice, DecisionPlanCostIsNotSquared) {
  TVar &m1 = SVar("m1", vrMV, 0, 10);
  TVar &m2 = SVar("m2", vrMV, 0, 10);
  m2.Priority = 2;
  TVar &sv = SVar("sv", vrCV, 0, 100);
  TVar &max = SVar("max", vrCV, 0, 100);
  sv.OptimizationDirect = 4;
  sv.SV = 10.01;
  max.OptimizationDirect = 2;
  StaticTune({&m1, &m2, &sv, &max}, {{&m1, &sv, 1}, {&m2, &sv, 1}, {&m1, &max, 1}, {&m2, &max, 2}});
  auto s = Planned();
  s->PlanCost();
  // StartV lets every plan start from the same point; CostBest starts far above any cost.
  s->StartV = s->V;
  s->CostBest = 1e32;
  s->FirstMVPlan();
  double costs[3];
  for (double &c : costs) {
    s->V = s->StartV;
    s->SolveLeastSquares();
    // With m1 alone, sv needs m1 = 10.01, clamped to 10, so the MAX CV is 10; with m2 alone it is
    // 2 * 10 = 20.
    s->ClampControls();
    c = s->PlanCost();
    s->NextMVPlan();
  }
  // Moving m2 alone drives the MAX CV higher and costs less.
  EXPECT_LT(costs[1], costs[0]);
  // The MAX CV gain of 10 over a range of about 100 gives about 0.1, the linear difference; a
  // squared term would not give this.
  EXPECT_NEAR(costs[0] - costs[1], 10 / (100 - 1e-5), 1e-3);
}

TEST_F(SolverChoice, DecisionFoundPlanIsTheOneRegistered) {
  TVar &m1 = SVar("m1", vrMV, 0, 4.45);
  TVar &m2 = SVar("m2", vrMV, 0, 100);
  m2.Priority = 2;
  TVar &c1 = SVar("c1", vrCV, 90, 100);
  TVar &c2 = SVar("c2", vrCV, 0, 10);
  StaticTune({&m1, &m2, &c1, &c2}, {{&m1, &c1, 20}, {&m2, &c1, 12}, {&m1, &c2, 1}, {&m2, &c2, 1}});
  // Without the flag lines, the solution blocks keep the fixed layout checked below.
  ctx().SolverSwitches.ChoiceFlagsOn = false;
  Solve();
  // m1 alone reaches only 20 * 4.45 = 89, below c1's 90, while m2 alone fits both bands for m2
  // from 7.5 to about 8.33.
  ASSERT_TRUE(Logged("Решение найдено (2)"));
  auto line = std::find(Log.begin(), Log.end(), "------ Решение № 2 (При разных планах MV)");
  ASSERT_NE(line, Log.end());
  // Relies on the all-CVs-inside line being the fifth after the heading of solution 2.
  EXPECT_EQ(*(line + 5), "Все CV в пределах");
}

TEST_F(SolverChoice, DecisionPlanEnumerationIsBounded) {
  std::vector<std::pair<TVar *, double>> inputs;
  for (int k = 0; k < 31; ++k)
    inputs.emplace_back(&SVar("m" + std::to_string(k), vrMV), 1);
  TVar &cv = SVar("cv", vrCV);
  TEF &f = Linear(0, inputs, &cv);
  f.optimizationactive = true;
  f.optimizationdirect = 3;
  auto s = Planned();
  EXPECT_EQ(s->MVItems.size(), 31u);
  // 31 MVs are enumerated as 2^30 - 1 plans, not 2^31 - 1.
  EXPECT_EQ(s->MVPlanCount, (std::int64_t{1} << 30) - 1);
  // A plan with no MV on leaves every value alone.
  std::fill(s->MVPlan.begin(), s->MVPlan.end(), std::uint8_t{0});
  const std::vector<double> before = s->V;
  s->SolveLeastSquares();
  EXPECT_EQ(s->V, before);
}

TEST_F(SolverChoice, DecisionPriorityScoreSaturates) {
  TVar &mv = SVar("mv", vrMV);
  std::vector<TVar *> cvs;
  for (int k = 0; k < 80; ++k) {
    TVar &cv = SVar("c" + std::to_string(k), vrCV, 10, 20);
    Linear(0, {{&mv, 1}}, &cv);
    cvs.push_back(&cv);
  }
  auto s = Built();
  s->FindSubsystems();
  s->SelectSubsystem(1);
  for (TVar *cv : cvs) {
    s->OptMode[N(*cv)] = 3;
    s->Prior[N(*cv)] = 10;
  }
  s->RegisterSolution("Начальное состояние");
  EXPECT_EQ(s->Solutions[0].OutCount, 80);
  // Eighty out-of-band CVs of priority 10 push the score past what fits, so it stays at the int64
  // maximum instead of wrapping.
  EXPECT_EQ(s->Solutions[0].PriorityScore, std::numeric_limits<std::int64_t>::max());
}

TEST_F(SolverChoice, DecisionCVPlanThatDropsAHigherPriorityIsEvaluated) {
  // One MV against three CVs it cannot satisfy together.
  TVar &mv = SVar("mv", vrMV);
  TVar &c1 = SVar("c1", vrCV, 100, 110);
  TVar &c2 = SVar("c2", vrCV, 200, 210);
  TVar &c3 = SVar("c3", vrCV, 300, 310);
  c1.PriorityCV = 1;
  c2.PriorityCV = 2;
  c3.PriorityCV = 3;
  // With gain 1 the CVs need the MV near 105, 205 and 305 at once, which no single value meets.
  StaticTune({&mv, &c1, &c2, &c3}, {{&mv, &c1, 1}, {&mv, &c2, 1}, {&mv, &c3, 1}});
  TSolver s(Proc());
  s.Run();
  ASSERT_TRUE(Logged("Попытки попробовать исключать CV с малыми приоритетами"));
  // One MV plan trial, then all on, c1 off, and c2 off (the plan that ends the search).
  EXPECT_EQ(s.PlanTrials, 1 + 3);
}

} // namespace
} // namespace zr::test
