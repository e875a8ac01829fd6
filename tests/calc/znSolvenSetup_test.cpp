// The solver's set-up: model build, bands, directions, free controls, priorities, loops,
// subsystems, entry lines and switches.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "calc/SolverFixture.h"
#include "model/znError.h"

namespace zr::test {
namespace {

using SolverSetup = SolverTest;

TEST_F(SolverSetup, FormulaLinksOffsetsAndSkips) {
  TVar &mv = SVar("mv", vrMV);
  TVar &dv = SVar("dv", vrDV);
  TVar &out = SVar("out", vrCV);
  TVar &off = SVar("off", vrCV);
  out.Innovation = 0.5;
  TEF &first = Linear(5, {{&mv, 2}, {&dv, 3}}, &out);
  first.optimizationactive = true;
  first.optimizationdirect = 2;
  Linear(7, {{&mv, 9}}, &out); // same output: only the first counts
  off.ActMode = cmInactive;
  Linear(1, {{&mv, 4}}, &off);
  auto s = Built();
  const auto m = N(mv), d = N(dv), o = N(out), x = N(off);
  EXPECT_EQ(s->K(m, o), 2);
  EXPECT_EQ(s->K(d, o), 3);
  EXPECT_EQ(s->K(o, o), 0);
  EXPECT_EQ(s->K(m, x), 0);
  EXPECT_EQ(s->Link(m, o), 1);
  EXPECT_EQ(s->Link(d, o), 0); // a DV link is a gain only
  EXPECT_DOUBLE_EQ(s->Inno[o], 5.5);
  EXPECT_EQ(s->InCalc[m], 1);
  EXPECT_EQ(s->InCalc[x], 0);
  EXPECT_EQ(s->MainOptMode[o], 2);
  EXPECT_EQ(s->Prior[m], 1);
  EXPECT_EQ(s->Prior[o], 0); // a formula output gets no priority
  // The formula output's 5.5 combines the formula's first argument 5 with the output's own
  // innovation 0.5. The MV gets priority 1 and a control flag, while the DV gets neither.
  EXPECT_EQ(s->Ctrl[m], 1);
  EXPECT_EQ(s->Ctrl[d], 0);
  // Without the formula's optimisation the output's own direction is dropped.
  first.optimizationactive = false;
  EXPECT_EQ(Built()->OptMode[o], 0);
}

// A tune's links are coded by the input's kind. A free MV gets link 1. A held MV (SolverControl
// off) or an element marked 2 (model only) gets link 2, which still carries its gain.
TEST_F(SolverSetup, TuneLinksHeldInputsAndOffsets) {
  TVar &mv = SVar("mv", vrMV, -1000, 1000, 2);
  TVar &manual = SVar("manual", vrMV, -1000, 1000, 1);
  TVar &model = SVar("model", vrMV);
  TVar &cv = SVar("cv", vrCV, -1000, 1000, 10);
  TVar &fed = SVar("fed", vrCV, -1000, 1000, 4);
  manual.SolverControl = false;
  StaticTune({&mv, &manual, &model, &cv, &fed},
             {{&mv, &cv, 2}, {&manual, &cv, 3}, {&model, &cv, 4, 2}, {&mv, &fed, 5}});
  // The tune also links mv to fed with gain 5, but the formula owns fed. So K(m, f) ends 0, and
  // fed's gain comes only from the formula.
  Linear(1, {{&model, 6}}, &fed); // the formula keeps the output; the tune sets its offset
  auto s = Built();
  const auto m = N(mv), h = N(manual), o = N(model), c = N(cv), f = N(fed);
  EXPECT_EQ(s->K(m, c), 2);
  EXPECT_EQ(s->Link(m, c), 1);
  EXPECT_EQ(s->Link(h, c), 2);
  EXPECT_EQ(s->Link(o, c), 2);
  EXPECT_EQ(s->K(o, f), 6);
  EXPECT_EQ(s->K(m, f), 0);
  EXPECT_EQ(s->Link(o, f), 1);
  // Worked offset: cv holds 10 and loses each input's gain times its value. That is 2·2 for mv,
  // 3·1 for manual and 4·0 for model, giving 10 − 7 = 3.
  EXPECT_DOUBLE_EQ(s->Inno[c], 10 - (2 * 2 + 3 * 1 + 4 * 0));
  EXPECT_DOUBLE_EQ(s->Inno[f], 4 - 6 * 0);
  EXPECT_EQ(s->Ctrl[m], 1);
  EXPECT_EQ(s->Ctrl[h], 0);
  // A held MV's present contribution leaves the target: the band's middle less 3 x corrvalue.
  EXPECT_DOUBLE_EQ(s->VurOpt[c], (s->Vmin[c] + s->Vmax[c]) * 0.5 - 3 * manual.CorrValue);

  // Making the CV Inactive removes its row: the MV link drops to 0 and the CV leaves the
  // calculation.
  cv.ActMode = cmInactive;
  auto t = Built();
  EXPECT_EQ(t->Link(m, c), 0);
  EXPECT_EQ(t->InCalc[c], 0);
}

// Each case adds a fresh variable with limits 10..20, innovation 1 and soft margins 0.5 and 1.
// Worked first case: Vmin = 10 − 1 + 0.5 + 1e-5 and Vmax = 20 − 1 − 1 − 1e-5. An unlimited
// variable gets ±1e20, Scale 1e-20 and MScale 2000/2e20.
TEST_F(SolverSetup, BandsScalesAndTargets) {
  struct Case {
    std::uint8_t role, mode;
    bool limited;
    double vmin, vmax, target, scale, mscale;
  } cases[] = {
      // CV 10..20, innovation 1, soft margins 0.5 / 1.
      {vrCV, 3, true, 10 - 1 + 0.5 + 1e-5, 20 - 1 - 1 - 1e-5, 0, 0, 0},
      {vrCV, 3, false, -1e20, 1e20, 0, 1e-20, 2000 / 2e20},
      // SV 15: the band and then the target's +-2e-5.
      {vrCV, 4, true, 14 - 2e-5, 14 + 2e-5, 14, 0, 0},
      // An MV uses its operating band 12..18.
      {vrMV, 0, true, 12 - 1 + 0.5 + 1e-5, 18 - 1 - 1 - 1e-5, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Naming by the current count keeps names unique while every case shares one processor.
    // Built() is called anew after each setting.
    TVar &v = SVar("v" + std::to_string(Proc().VarCount()), c.role, 10, 20);
    v.ControlL = 12;
    v.ControlH = 18;
    v.Innovation = 1;
    v.SoftDeltaMin = 0.5;
    v.SoftDeltaMax = 1;
    v.Limited = c.limited;
    v.OptimizationDirect = c.mode;
    v.SV = 15;
    auto s = Built();
    const auto i = N(v);
    EXPECT_DOUBLE_EQ(s->Vmin[i], c.vmin);
    EXPECT_DOUBLE_EQ(s->Vmax[i], c.vmax);
    // Lo is the lower limit less the innovation, 10 − 1 = 9. For a setpoint (mode 4) it is 15 − 1
    // − 0.5 = 13.5.
    EXPECT_DOUBLE_EQ(s->Lo[i], c.mode == 4 ? 14 - 0.5 : 9);
    if (c.mode == 4) {
      EXPECT_DOUBLE_EQ(s->Target[i], c.target);
    }
    if (c.scale != 0) {
      EXPECT_DOUBLE_EQ(s->Scale[i], c.scale);
    }
    if (c.mode == 4) {
      // Scale and MScale come from the SV band before the target narrows it.
      EXPECT_DOUBLE_EQ(s->Scale[i], 1 / (14 + 1.0));
      EXPECT_DOUBLE_EQ(s->MScale[i], 2000 / 1.5);
    }
    if (c.mscale != 0) {
      EXPECT_DOUBLE_EQ(s->MScale[i], c.mscale);
    }
  }
}

// A MIN or MAX CV passes its direction to each free MV linked to it, flipped by a negative gain.
// DVs, SV variables and LIM CVs pass or take nothing. The LIM CV mid then takes mv's direction, or
// stays 3 when mv has none.
TEST_F(SolverSetup, DirectionsPropagateThroughManipulatedLinks) {
  struct Case {
    double gain;
    std::uint8_t cvMode, otherRole, otherMode;
    std::int32_t mvDir, otherDir;
  } cases[] = {
      {2, 1, vrMV, 0, 1, 1},  // MIN with a positive gain: MIN
      {-2, 1, vrMV, 0, 2, 2}, // negative gain: MAX
      {2, 2, vrMV, 0, 2, 2},  // MAX
      {2, 1, vrDV, 0, 1, 0},  // a DV never derives
      {2, 1, vrMV, 4, 1, 4},  // nor does an SV variable
      {2, 3, vrMV, 0, 0, 0},  // LIM sets nothing
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.gain);
    // Each case runs on a fresh processor. The SetUp after the loop leaves one for the fixture's
    // own TearDown.
    SetUp();
    TVar &mv = SVar("mv", vrMV);
    TVar &other = SVar("other", c.otherRole);
    TVar &cv = SVar("cv", vrCV);
    TVar &mid = SVar("mid", vrCV); // LIM CV fed by the MV: the forward pass gives it the MV's direction
    cv.OptimizationDirect = c.cvMode;
    other.OptimizationDirect = c.otherMode;
    StaticTune({&mv, &other, &cv, &mid}, {{&mv, &cv, c.gain}, {&other, &cv, c.gain}, {&mv, &mid, 1}});
    auto s = Built();
    EXPECT_EQ(s->OptMode[N(mv)], c.mvDir);
    EXPECT_EQ(s->OptMode[N(other)], c.otherDir);
    EXPECT_EQ(s->OptMode[N(mid)], c.mvDir == 0 ? 3 : c.mvDir);
    TearDown();
  }
  SetUp();
}

// Given 3, 7, 7, 0, 12, the levels 3 and 7 become 1 and 2, equal values share a level, 0 stays 0
// and 12 is kept as it is. PriorityCount counts only the two renumbered levels.
TEST_F(SolverSetup, PrioritiesAreRenumberedDensely) {
  const std::int32_t given[] = {3, 7, 7, 0, 12}, dense[] = {1, 2, 2, 0, 12};
  std::vector<TVar *> mvs;
  TVar &cv = SVar("cv", vrCV);
  cv.PriorityCV = 0;
  for (std::int32_t p : given) {
    TVar &mv = SVar("mv" + std::to_string(mvs.size()), vrMV);
    mv.Priority = p;
    mvs.push_back(&mv);
  }
  StaticTune({mvs[0], mvs[1], mvs[2], mvs[3], mvs[4], &cv},
             {{mvs[0], &cv, 1}, {mvs[1], &cv, 1}, {mvs[2], &cv, 1}, {mvs[3], &cv, 1}, {mvs[4], &cv, 1}});
  auto s = Built();
  for (std::size_t k = 0; k < mvs.size(); ++k)
    EXPECT_EQ(s->Prior[N(*mvs[k])], dense[k]) << k;
  EXPECT_EQ(s->PriorityCount, 2);
}

// A running PID or proportional loop takes both its CV and MV out of the calculation. An integral
// loop does so only while the tune's integral regulators are on.
TEST_F(SolverSetup, RunningLoopsLeaveTheCalculation) {
  struct Case {
    std::uint8_t kind;
    bool integral;
    std::int32_t inCalc;
  } cases[] = {{clPID, false, 0}, {clProportional, false, 0}, {clIntegral, false, 1}, {clIntegral, true, 0}};
  for (const Case &c : cases) {
    SetUp();
    TVar &mv = SVar("mv", vrMV);
    TVar &cv = SVar("cv", vrCV);
    TTune &t = StaticTune({&mv, &cv}, {{&mv, &cv, 1}});
    t.LoopN = 1;
    t.Loops[1].kind = c.kind;
    t.Loops[1].CVIndex = IndexOf(cv);
    t.Loops[1].MVIndex = IndexOf(mv);
    t.IRegulatorOn = c.integral;
    auto s = Built();
    EXPECT_EQ(s->InCalc[N(cv)], c.inCalc) << int(c.kind);
    EXPECT_EQ(s->InCalc[N(mv)], c.inCalc) << int(c.kind);
    TearDown();
  }
  SetUp();
}

// Only free-MV links join variables. The held MV touches both ca and cb yet leaves them in
// separate subsystems 1 and 2. Variables with no free link, including the Inactive MV, get
// subsystem 0.
TEST_F(SolverSetup, SubsystemsJoinOnlyByManipulatedLinks) {
  TVar &a = SVar("a", vrMV);
  TVar &b = SVar("b", vrMV);
  TVar &held = SVar("held", vrMV);
  TVar &ca = SVar("ca", vrCV);
  TVar &cb = SVar("cb", vrCV);
  TVar &lone = SVar("lone", vrCV);
  TVar &gone = SVar("gone", vrMV);
  held.SolverControl = false;
  StaticTune({&a, &b, &held, &ca, &cb, &lone, &gone},
             {{&a, &ca, 1}, {&b, &cb, 1}, {&held, &ca, 1}, {&held, &cb, 1}, {&gone, &ca, 1}});
  gone.ActMode = cmInactive;
  auto s = Built();
  s->FindSubsystems();
  EXPECT_EQ(s->SubNetCount, 2);
  EXPECT_EQ(s->SubNet[N(a)], 1);
  EXPECT_EQ(s->SubNet[N(ca)], 1);
  EXPECT_EQ(s->SubNet[N(b)], 2);
  EXPECT_EQ(s->SubNet[N(cb)], 2);
  EXPECT_EQ(s->SubNet[N(held)], 0);
  EXPECT_EQ(s->SubNet[N(lone)], 0);
  EXPECT_EQ(s->SubNet[N(gone)], 0);
  EXPECT_EQ(s->SubsystemSize(1), 2);
  s->SelectSubsystem(0);
  EXPECT_EQ(std::count(s->Mask.begin(), s->Mask.end(), 1), 4);
}

// With no variables, the run logs a rule of 36 '=' signs, a header with the clock and CurTime 2.5,
// and the no-variables line, and ends ready. A held MV alone still logs the output sequence before
// the closing rule. Starting with SolverReady false makes Solve report "in progress" and leave the
// flag as it was.
TEST_F(SolverSetup, EntryLines) {
  ctx().Now = [] { return 46000.0; }; // midnight keeps its time
  App().CurTime = 2.5;
  Solve();
  const std::vector<std::string> empty = {std::string(36, '='),
                                          "РАСЧЕТ УПРАВЛЕНИЙ (ВРЕМЯ 09.12.2025 00:00:00 | 2.5)",
                                          "Нет переменных для расчета"};
  EXPECT_EQ(Log, empty);
  EXPECT_TRUE(ctx().SolverReady);

  TVar &mv = SVar("mv", vrMV);
  TVar &cv = SVar("cv", vrCV);
  mv.SolverControl = false;
  StaticTune({&mv, &cv}, {{&mv, &cv, 1}});
  Log.clear();
  Solve();
  EXPECT_TRUE(Logged("Нет включенных управлений. Решение искать не требуется."));
  EXPECT_TRUE(Logged("Последовательность для " + Proc().Tunes[0]->Name + ": cv, "));
  EXPECT_EQ(Log.back(), std::string(36, '='));

  Log.clear();
  ctx().SolverReady = false;
  Solve();
  EXPECT_EQ(Log.back(), "В процессе...");
  EXPECT_FALSE(ctx().SolverReady);
}

// The three targets of an MV, bit for bit (a NaN equals itself here).
std::array<double, 3> Targets(const TVar &v) {
  return {v.SSValue, v.CalcValue, v.CorrValue};
}
// memcmp compares bytes, so a NaN matches a NaN with the same bits, while 0 and −0 differ.
bool SameBits(const std::array<double, 3> &a, const std::array<double, 3> &b) {
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

TEST_F(SolverSetup, AValueThatIsNoNumberIsToldOncePerRunAndNothingIsSolved) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  TVar &mv = SVar("mv", vrMV, 0, 10, 5);
  TVar &other = SVar("mv2", vrMV, 0, 10, 5);
  TVar &cv = SVar("cv", vrCV, 10, 20, 0); // outside: a solve would move the MVs
  TVar &dv = SVar("dv", vrDV);
  // The DV's element is marked 2 (model only), so the DV still feeds cv's prediction.
  StaticTune({&mv, &other, &cv, &dv}, {{&mv, &cv, 2}, {&other, &cv, 1}, {&dv, &cv, 1, 2}});
  const struct {
    const char *name;
    std::function<void()> spoil;
  } rows[] = {
      {"mv", [&] { mv.SSValue = nan; }},
      {"mv", [&] { mv.CorrValue = -inf; }},
      {"cv", [&] { cv.SSValue = nan; }},
      {"cv", [&] { cv.Innovation = inf; }},
      {"dv", [&] { dv.CorrValue = nan; }},
  };
  // cv starts at 0, below its band 10..20, and the others start at 5 with zero innovation. That
  // way any solve that ran would have to move the MVs.
  auto reset = [&] {
    for (TVar *v : {&mv, &other, &cv, &dv}) {
      v->SSValue = v->CalcValue = v->CorrValue = v == &cv ? 0 : 5;
      v->Innovation = 0;
    }
  };
  for (const auto &row : rows) {
    reset();
    // A run with finite values everywhere ends the previous row's fault, so this row's fault is
    // told afresh.
    TSolver(Proc()).Run(); // numbers everywhere end the run of values of the row before
    reset();
    row.spoil();
    const auto before = Targets(mv), beforeOther = Targets(other);
    // Told at the first calculation of the run only; neither calculation solves.
    for (const int told : {1, 0}) {
      Log.clear();
      TSolver(Proc()).Run(); // without the chain that follows it in the cycle
      EXPECT_EQ(std::count(Log.begin(), Log.end(),
                           "Ошибка: значение " + std::string(row.name) + " не является числом"),
                told)
          << row.name;
      EXPECT_FALSE(Logged("Все CV в пределах")) << row.name;
      EXPECT_FALSE(LoggedPrefix("Наилучшее решение")) << row.name;
      EXPECT_TRUE(SameBits(Targets(mv), before)) << row.name;
      EXPECT_TRUE(SameBits(Targets(other), beforeOther)) << row.name;
      EXPECT_TRUE(ctx().SolverReady) << row.name;
    }
  }

  // Finite at the start, a CV that becomes no number in a candidate is never called inside.
  reset();
  Log.clear();
  // The second constructor argument runs after each candidate. Here it spoils cv after the short
  // chain, so cv becomes no number only while candidates are evaluated. The solver then counts it
  // as one CV out of its limits and keeps the MV targets finite.
  TSolver(Proc(), [&](TProc &p) {
    p.CalcChainShort();
    cv.SSValue = nan;
  }).Run();
  EXPECT_FALSE(Logged("Все CV в пределах"));
  EXPECT_TRUE(Logged("К-во CV, вышедших за пределы =1"));
  for (const TVar *v : {&mv, &other})
    for (double x : Targets(*v))
      EXPECT_TRUE(std::isfinite(x)) << v->Name;
}

// Default switches print the solution heading, the flags and the attributes but not the matrix
// dump. The second set prints only the dump.
TEST_F(SolverSetup, SwitchesChooseTheOutput) {
  TVar &mv = SVar("mv", vrMV);
  TVar &cv = SVar("cv", vrCV, 10, 20);
  StaticTune({&mv, &cv}, {{&mv, &cv, 2}});
  struct Case {
    TSolverSwitches sw;
    bool dump, info, flags, attributes;
  } cases[] = {
      {{}, false, true, true, true},
      {{true, false, false, false, true}, true, false, false, false},
  };
  for (const Case &c : cases) {
    ctx().SolverSwitches = c.sw;
    Log.clear();
    // Both MVs are reset so each case solves from the same start.
    mv.SSValue = mv.CorrValue = 0;
    Solve();
    EXPECT_EQ(Logged("Kmatr:"), c.dump);
    EXPECT_EQ(LoggedPrefix("------ Решение"), c.info);
    EXPECT_EQ(LoggedPrefix("Flags: "), c.flags);
    EXPECT_EQ(LoggedPrefix("Атрибуты активных переменных"), c.attributes);
    if (c.attributes) {
      EXPECT_TRUE(LoggedPrefix("cv (CV)"));
    }
  }
}

// Calling the solver again from inside its own log callback gets the "in progress" answer. The
// outer run still completes, bringing cv to the middle of its 10..20 band. The counter limits the
// nested call to the first matching line.
TEST_F(SolverSetup, ReentryFromTheLogAnswersInProgress) {
  TVar &mv = SVar("mv", vrMV);
  TVar &cv = SVar("cv", vrCV, 10, 20);
  StaticTune({&mv, &cv}, {{&mv, &cv, 2}});
  int nested = 0;
  ctx().CalcPrn.SetCallback([&](const std::string &line) {
    Log.push_back(line);
    if (line == "Обнаружена одна подсистема" && nested++ == 0) Proc().RunSolver();
  });
  Solve();
  EXPECT_TRUE(Logged("В процессе..."));
  EXPECT_TRUE(ctx().SolverReady);
  EXPECT_NEAR(cv.SSValue, 15, 1e-3);
}

// An expression that cannot be linearised leaves its output out of the calculation, with no MV
// gain and a self gain of 1. This differs from the 0 a linear formula's output gets.
TEST_F(SolverSetup, DecisionFailedLinearisationLeavesTheFormulaOut) {
  TVar &mv = SVar("mv", vrMV);
  TVar &cv = SVar("cv", vrCV);
  TEF &f = static_cast<TEF &>(*Proc().AddAndRegister(ctEF));
  f.SetModesActive();
  f.EFtyp = efExpression;
  f.SetParam("expression", "cv=1/mv");
  f.outputorder = cv.Order;
  f.PrepareRun();
  auto s = Built();
  EXPECT_EQ(s->InCalc[N(cv)], 0);
  EXPECT_EQ(s->K(N(mv), N(cv)), 0);
  EXPECT_EQ(s->K(N(cv), N(cv)), 1);
}

// A formula input index past the list drops the formula. A loop whose CV index is −1 makes the
// build throw. An output sequence entry of 2 makes Solve throw yet leaves SolverReady true, while
// −1 is accepted.
TEST_F(SolverSetup, DecisionCapacities) {
  TVar &mv = SVar("mv", vrMV);
  TVar &cv = SVar("cv", vrCV);
  TEF &f = Linear(0, {{&mv, 1}}, &cv);
  f.pvid[1] = 7; // past the list: the formula is left out, as the cycle leaves it out
  EXPECT_EQ(Built()->InCalc[N(cv)], 0);
  f.pvid[1] = IndexOf(mv);
  TTune &t = StaticTune({&mv, &cv}, {{&mv, &cv, 1}});
  t.LoopN = 1;
  t.Loops[1].kind = clPID;
  t.Loops[1].CVIndex = -1;
  t.Loops[1].MVIndex = IndexOf(mv);
  EXPECT_THROW(Built(), Error);
  t.LoopN = 0;
  t.OutputSequence[1] = 2;
  EXPECT_THROW(Solve(), Error);
  EXPECT_TRUE(ctx().SolverReady);
  t.OutputSequence[1] = -1;
  EXPECT_NO_THROW(Solve());

  // POVs are added until the count passes kSolverCapacity by one. Constructing the solver must
  // then throw an error whose text starts with the error prefix.
  while (Proc().VarCount() <= kSolverCapacity)
    SVar("x" + std::to_string(Proc().VarCount()), vrPOV);
  try {
    TSolver s(Proc());
    FAIL();
  } catch (const Error &e) {
    EXPECT_EQ(std::string(e.what()).rfind("Ошибка", 0), 0u);
  }
}

TEST_F(SolverSetup, DecisionFailureOutsideTheGuardsSetsReadyBack) {
  TVar &mv = SVar("mv", vrMV);
  TVar &cv = SVar("cv", vrCV, 10, 20);
  StaticTune({&mv, &cv}, {{&mv, &cv, 2}});
  // The selector calls the solver outside the cycle's guard; the initial candidate's chain fails.
  ctx().Solver = [](TProc &p) { TSolver(p, [](TProc &) { throw Error("сбой"); }).Run(); };
  EXPECT_THROW(Proc().RunSolver(), Error);
  EXPECT_TRUE(ctx().SolverReady);
}

TEST_F(SolverSetup, DecisionGainsAsRebuiltAndEveryLineToCalc) {
  TVar &mv = SVar("mv", vrMV);
  TVar &cv = SVar("cv", vrCV, 10, 20);
  TTune &t = StaticTune({&mv, &cv}, {{&mv, &cv, 2}});
  // The element's gain changes to 5 without a rebuild. The plain build and Solve still use the
  // gain of 2 and write nothing to the main log.
  t.TF(1, 1)->k = 5; // not rebuilt yet
  std::vector<std::string> main;
  ctx().LogPrn.SetCallback([&](const std::string &line) { main.push_back(line); });
  auto s = Built();
  EXPECT_EQ(s->K(N(mv), N(cv)), 2);
  Solve();
  EXPECT_TRUE(main.empty());
  // Only the variant for nonlinear models computes the gains again.
  s->FindSubsystems();
  s->SelectSubsystem(1);
  s->CollectPlanItems();
  s->SolveNonlinear();
  EXPECT_EQ(s->K(N(mv), N(cv)), 5);
  EXPECT_TRUE(Logged("------ Решение № 1 (После итераций)"));
}

TEST_F(SolverSetup, DebugLogsWithoutACaller) {
  TVar &mv = SVar("mv", vrMV, -1000, 1000, 1);
  TVar &cv = SVar("cv", vrCV, -1000, 1000, 2);
  StaticTune({&mv, &cv}, {{&mv, &cv, 1}});
  auto s = Planned();
  Log.clear();
  s->LogMask();
  s->LogBestMask();
  s->LogUsedCVs();
  s->LogUsedMVs();
  // With both variables planned, the mask is 1 1 and no best mask exists yet. The used-variable
  // lines show each variable's value as given to SVar.
  const std::vector<std::string> expected = {"Mask: 1 1 ", "BestMask: 0 0 ", "Задействованы как CV:  cv=2",
                                             "Задействованы как MV:  mv=1"};
  EXPECT_EQ(Log, expected);
}

} // namespace
} // namespace zr::test
