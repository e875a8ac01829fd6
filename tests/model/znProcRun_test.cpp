// The processor's run-time half: one step of the cycle and the operations around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "calc/znTune.h"
#include "diag/znDiagnostic.h"
#include "model/znApp.h"
#include "model/znConvert.h"
#include "model/znContext.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znTables.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "servers/znLink.h"
#include "support/CycleFakes.h"
#include "support/FakeServer.h"
#include "support/TestFolders.h"

#include "AppFixture.h"

namespace zr::test {
namespace {

using Calls = std::vector<std::string>;

// Fixture for processor P1 whose servers are fakes that note their calls in journal, whose
// recording components from the AddRec helpers note theirs in seams, and whose calculation log
// lines land in Calc.
class CycleTest : public ProcFixture {
protected:
  void SetUp() override {
    ProcFixture::SetUp();
    // The shipped tables decide which attributes a cross link may write, as in the program.
    LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
    ctx().CalcPrn.SetCallback([this](const std::string &line) { Calc.push_back(line); });
    // A stage bracketed by two reads of this clock spans 1.7 ms and is recorded as 1 in the
    // whole-millisecond series.
    ctx().MonotonicNs = [this] { return mono += 1'700'000; }; // every stage lasts 1.7 ms
    p->SetName("P1");
  }

  // New fake servers are named S0, S1 and so on by the count before appending, and their calls
  // appear in journal under that name.
  FakeServer &AddServer() {
    p->AppendServer(MakeFakeServer(journal, "S" + std::to_string(p->ServerCount())));
    return static_cast<FakeServer &>(*p->Servers.back());
  }
  // Adds a variable to P1, or to owner when one is given, with both its modes set to mode.
  TVar &AddVar(TVarRole role = vrUV, TComponentMode mode = cmActive, TProc *owner = nullptr) {
    auto &v = static_cast<TVar &>(*(owner ? owner : p)->AddAndRegister(ctVar));
    v.Role = role;
    v.ActMode = v.ReqMode = mode;
    return v;
  }
  TVarSet &AddSet(TComponentMode mode = cmActive) {
    auto &s = static_cast<TVarSet &>(*p->AddAndRegister(ctVarSet));
    s.ActMode = s.ReqMode = mode;
    return s;
  }
  // Members are added by variable index, and the set's lists are rebuilt once after all of them
  // are in.
  static void AddMembers(TVarSet &s, std::initializer_list<std::int32_t> varIndices) {
    for (std::int32_t v : varIndices)
      s.AddMember(v);
    s.RebuildLists();
  }
  // The processor and its application in one mode, as a started run leaves them.
  void Run(TComponentMode mode) {
    // An inactive processor is still placed in an active application, so only the processor's own
    // mode differs between rows.
    app->ActMode = app->ReqMode = mode == cmInactive ? cmActive : mode;
    p->ActMode = p->ReqMode = mode;
  }
  // A fresh processor for the next row of a table.
  void Fresh() {
    // TearDown then SetUp builds a new processor, but the fixture's own containers survive that,
    // so journal, seams and Calc are emptied by hand; mono keeps counting.
    TearDown();
    SetUp();
    journal.clear();
    seams = CycleJournal{};
    Calc.clear();
  }
  // Counts the points recorded in the named series of the processor's time diagnostics.
  std::size_t Points(const char *series) const {
    return p->TimeDiag->FindByName(series).Series.Points.size();
  }

  // Calls noted by the recording tunes, scripts, formulas, rule sets and solver.
  CycleJournal seams;
  Calls Calc;
  // Nanoseconds the monotonic clock last reported.
  std::int64_t mono = 0;
};

// ---- The branches of one step ------------------------------------------------------------------

TEST_F(CycleTest, BranchesReadWriteAndTimeByTheSwitchTheModeAndOnlineExchange) {
  // One row per branch: checks is the extra-checks switch, opcmode the online exchange,
  // serverCalls the whole expected journal, timed the series that must get exactly one point,
  // rebuildAfter the RebuildTunes flag after the step, lostPartner a partner whose counter does
  // not echo.
  struct Case {
    const char *name;
    bool checks;
    TComponentMode mode;
    bool opcmode;
    Calls serverCalls;
    std::vector<const char *> timed; // series that got a point
    bool rebuildAfter;
    bool lostPartner = false;
  };
  // Switch off and offline, no server is touched; going online adds the exchange unless the
  // processor is inactive. Switch on, the exchange always runs, and standby, inactive and shed
  // steps write with arguments 1 and 3 instead of 0; only inactive and shed steps time WriteDB.
  const Case cases[] = {
      {"off, offline", false, cmActive, false, {}, {}, true},
      {"off, online", false, cmActive, true, {"S0.UpdateStatus", "S0.Read(0)", "S0.Write(0)"}, {}, true},
      {"off, online, inactive", false, cmInactive, true, {}, {}, false},
      {"on, active",
       true,
       cmActive,
       false,
       {"S0.UpdateStatus", "S0.Read(0)", "S0.Write(0)"},
       {"Read", "Verification", "Calc", "Write"},
       false},
      {"on, standby",
       true,
       cmStandby,
       true,
       {"S0.UpdateStatus", "S0.Read(0)", "S0.Write(1)", "S0.Write(3)"},
       {"Read", "Verification", "Calc", "Write"},
       false},
      {"on, inactive",
       true,
       cmInactive,
       false,
       {"S0.UpdateStatus", "S0.Read(0)", "S0.Write(1)", "S0.Write(3)"},
       {"Read", "Verification", "Calc", "Write", "WriteDB"},
       true},
      // The watchdog sheds it: its mode reaction writes, then the Inactive step writes again.
      {"on, shed in verification",
       true,
       cmActive,
       false,
       {"S0.UpdateStatus", "S0.Read(0)", "S0.Write(1)", "S0.Write(3)", "S0.Write(1)", "S0.Write(3)"},
       {"Read", "Verification", "Calc", "Write", "WriteDB"},
       true,
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // Sets the extra-checks switch for this row.
    ExtraChecksGuard g(c.checks);
    AddServer();
    AddVar();
    AddRecTune(*p, seams, "T");
    Run(c.mode);
    p->opcmode = c.opcmode;
    p->RebuildTunes = c.mode != cmInactive; // to see an Inactive step ask for the rebuild
    // With 7 in place of the processor's own counter, the shed row expects the watchdog to shed
    // the processor in verification; the other rows echo the counter exactly.
    p->heisalive = c.lostPartner ? 7 : p->isalive;
    int stepped = 0;
    // OnStep fires only when the switch is on and the step calculated, as the count below
    // requires.
    p->OnStep = [&](TProc &, double) { ++stepped; };
    p->Calculate();
    EXPECT_EQ(p->ProcTimer, c.checks ? 1 : 0) << "the countdown moves only with the switch on";
    EXPECT_EQ(journal, c.serverCalls);
    for (const char *s : {"Read", "Verification", "Calc", "Write", "WriteDB"}) {
      const bool expected = std::find_if(c.timed.begin(), c.timed.end(),
                                         [&](const char *t) { return std::string(t) == s; }) != c.timed.end();
      EXPECT_EQ(Points(s), expected ? 1u : 0u) << s;
    }
    // Switch off, an active step leaves the rebuild request pending; switch on, a calculating step
    // rebuilds the tune and clears it, while an inactive or shed step leaves it set, as the
    // on-inactive row starts false and ends true.
    EXPECT_EQ(p->RebuildTunes, c.rebuildAfter);
    const bool calculated = c.mode != cmInactive && !c.lostPartner;
    EXPECT_EQ(std::count(seams.Calls.begin(), seams.Calls.end(), "T.Step"), calculated ? 1 : 0);
    EXPECT_EQ(std::count(seams.Calls.begin(), seams.Calls.end(), "T.Rebuild"),
              c.checks && calculated ? 1 : 0);
    EXPECT_EQ(stepped, c.checks && calculated ? 1 : 0);
    // gtest builds the streamed text only when the check fails, so front() is read only from a
    // nonempty list.
    EXPECT_TRUE(Log.empty()) << Log.front();
    EXPECT_TRUE(Calc.empty()) << Calc.front();
  }
}

TEST_F(CycleTest, CountdownSkipsStepsThatStillGetStatistics) {
  ExtraChecksGuard g(true);
  AddServer();
  TVar &a = AddVar();
  AddVar(vrUV, cmInactive);
  Run(cmActive);
  app->TimeStep = 1;
  // With a period of three steps only steps 1 and 4 do the work; the countdown skips steps 2 and
  // 3.
  p->procperiodsteps = 3;
  std::vector<double> kpi;
  std::vector<std::size_t> reads;
  for (int step = 1; step <= 4; ++step) {
    // Each step starts with the status flag raised; it is still set afterwards only in the working
    // steps.
    p->StatusRefreshed = true;
    p->heisalive = p->isalive; // the partner echoes in time
    a.ActMode = step % 2 ? cmActive : cmInactive;
    app->Step();
    EXPECT_EQ(p->StatusRefreshed, step == 1 || step == 4) << step;
    kpi.push_back(p->kpipr);
    reads.push_back(static_cast<std::size_t>(std::count(journal.begin(), journal.end(), "S0.Read(0)")));
  }
  EXPECT_EQ(reads, (std::vector<std::size_t>{1, 1, 1, 2})); // steps 1 and 4 work
  EXPECT_EQ(Points("Calc"), 2u);
  // Statistics run in skipped steps too: a is active in odd steps, so one of two variables is
  // active (50), and in even steps none is (0), step 3 included although skipped.
  EXPECT_EQ(kpi, (std::vector<double>{50, 0, 50, 0}));
}

TEST_F(CycleTest, WorkingStepsResynchroniseOnlyWithTheSwitchOnAndMoveTheCrossLinks) {
  for (bool checks : {false, true}) {
    SCOPED_TRACE(checks);
    Fresh();
    ExtraChecksGuard g(checks);
    TVar &v = AddVar(vrUV);
    TVar &source = AddVar(vrUV);
    // A variable awaiting resynchronisation that is read through a link.
    v.PendingResync = v.LinkedRead = true;
    source.Comment = "из другого";
    p->AddLink();
    p->Links[0]->OutProcOrder = p->Order;
    p->Links[0]->OutOrder = source.Order;
    p->Links[0]->ComponentOrder = v.Order;
    // Comment to Comment inside P1, so the copy can be checked as text.
    p->Links[0]->OutAttr = p->Links[0]->Attr = "Comment";
    AddSet();
    // The set and NoModel keep the processor working without MVs.
    p->NoModel = true;
    Run(cmActive);
    p->Calculate();
    // Only with the switch on does a working step clear PendingResync; the link copies the comment
    // either way.
    EXPECT_EQ(v.PendingResync, !checks);
    EXPECT_EQ(v.Comment, "из другого");
  }
}

TEST_F(CycleTest, StagesAreTimedInWholeMillisecondsAgainstOneXPerStep) {
  ExtraChecksGuard g(true);
  AddVar();
  AddSet();
  p->NoModel = true; // keeps the set and the processor on without MVs
  Run(cmActive);
  double wall = 46000.0;
  // Each call adds 0.25 and a step reads it twice, so step k marks 46000 + 0.25 × (2k − 1) and
  // sets LastTimeCalc to the next value: step 51 marks 46000 + 0.25 × 101 and leaves 46000 + 0.25
  // × 102.
  ctx().Now = [&] { return wall += 0.25; };
  std::vector<double> stepped;
  p->OnStep = [&](TProc &sender, double t) {
    EXPECT_EQ(&sender, p);
    stepped.push_back(t);
  };
  for (int step = 0; step < 51; ++step) {
    p->heisalive = p->isalive;
    p->Calculate();
  }
  auto &read = p->TimeDiag->FindByName("Read");
  // 51 steps give 50 points, the first step adding none.
  ASSERT_EQ(read.Series.Points.size(), 50u);
  EXPECT_EQ(read.Series.Points.front().X, 46000.0 + 0.25 * 3); // step 2's mark; step 1 was dropped
  for (const char *s : {"Read", "Verification", "Calc", "Write"}) {
    const auto &pts = p->TimeDiag->FindByName(s).Series.Points;
    EXPECT_EQ(pts.back().X, 46000.0 + 0.25 * 101) << s; // the mark of the last step, before LastTimeCalc
    EXPECT_EQ(pts.back().Y, 1) << s;                    // 1.7 ms
  }
  EXPECT_EQ(p->LastTimeCalc, 46000.0 + 0.25 * 102);
  // OnStep still fires in all 51 steps, the first included.
  EXPECT_EQ(stepped.size(), 51u);
}

TEST_F(CycleTest, StepTimeDropsTheMillisecondsAfterRoundingThem) {
  ExtraChecksGuard g(true);
  AddVar();
  AddSet();
  p->NoModel = true;
  Run(cmActive);
  // Noon of day 46000, with Now counting in days, so seconds convert through 86400.
  const double day = 46000.5;
  struct Case {
    double secondsPastNoon, expectedSeconds;
  };
  // The time is rounded to whole milliseconds before they are dropped: 12.9996 s rounds to 13.000
  // and gives 13, while 59.9994 s rounds to 59.999 and gives 59; 12.3456 gives 12 and 0.0004 gives
  // 0.
  const Case cases[] = {{12.3456, 12}, {12.9996, 13}, {0.0004, 0}, {59.9994, 59}};
  for (const Case &c : cases) {
    ctx().Now = [&] { return day + c.secondsPastNoon / 86400.0; };
    double got = -1;
    p->OnStep = [&](TProc &, double t) { got = t; };
    p->heisalive = p->isalive;
    p->Calculate();
    EXPECT_NEAR((got - day) * 86400.0, c.expectedSeconds, 1e-5) << c.secondsPastNoon;
  }
}

// ---- The calculation stage ----------------------------------------------------------------------

TEST_F(CycleTest, CalculationRunsItsStagesInOrderWithValueUpdatesBetween) {
  TVar &probe = AddVar(vrUV);
  // A status of 99 that the solver reads as 3 shows the variables were prepared before it ran.
  probe.Status = 99;
  Run(cmActive);
  // With a probe set, each recording fake appends " seen N" with what it observes on the probe, so
  // a change in N between calls marks a value update between stages.
  seams.Probe = &probe;
  AddRecTune(*p, seams, "T");
  AddRecScript(*p, seams, "S");
  RecEF &withOutput = AddRecEF(*p, seams, "E");
  // E gets an output at index 0; F keeps none.
  withOutput.OutIndex = 0;
  RecEF &withoutOutput = AddRecEF(*p, seams, "F");
  AddRecRuleSet(*p, seams, "R");
  std::uint8_t statusSeenBySolver = 0;
  ctx().Solver = [&](TProc &sender) {
    EXPECT_EQ(&sender, p);
    statusSeenBySolver = probe.Status;
    seams.Note("Solver");
  };
  p->Calculate();

  EXPECT_EQ(statusSeenBySolver, 3) << "the variables' before-step runs first";
  ASSERT_EQ(seams.Calls.size(), 9u);
  // The solver's own seen number is not pinned; its suffix is taken and required of T.Predict as
  // well.
  const std::string first = seams.Calls[0].substr(seams.Calls[0].find(" seen"));
  EXPECT_EQ(seams.Calls[0], "Solver" + first);
  EXPECT_EQ(seams.Calls[1], "T.Predict" + first) << "no update between the solver and its short chain";
  const Calls rest(seams.Calls.begin() + 2, seams.Calls.end());
  // Both formulas always share a number, so the formula stage runs as one block; it runs once
  // after the solver's short chain and again after the script, before the rule sets.
  EXPECT_EQ(rest, (Calls{"E.Calculate seen 2", "F.Calculate seen 2", "T.Step seen 4", "S.Execute seen 5",
                         "E.Calculate seen 6", "F.Calculate seen 6", "R.Execute seen 8"}));
  EXPECT_EQ(probe.CorrValue, 9);
  EXPECT_EQ(probe.SSValue, 9) << "the after-step follows the rule sets";
  EXPECT_FALSE(withOutput.LabAccepted);
  EXPECT_TRUE(withoutOutput.LabAccepted);
}

TEST_F(CycleTest, CalculationChainsUpdateTheValuesAfterEachStage) {
  TVar &probe = AddVar(vrUV);
  // A valid range that holds every value the chain reaches.
  probe.ValidLL = -100;
  probe.ValidHL = 100;
  seams.Probe = &probe;
  AddRecTune(*p, seams, "T");
  AddRecScript(*p, seams, "S");
  AddRecEF(*p, seams, "E");
  AddRecRuleSet(*p, seams, "R");
  p->CalcChain();
  // The full chain runs tune prediction, script, formulas and rule sets in that order, each seeing
  // the probe one update further.
  EXPECT_EQ(seams.Calls,
            (Calls{"T.Predict seen 0", "S.Execute seen 1", "E.Calculate seen 2", "R.Execute seen 3"}));
  EXPECT_EQ(probe.CorrValue, 4);
  seams.Calls.clear();
  // The short chain runs only tune prediction and formulas.
  p->CalcChainShort();
  EXPECT_EQ(seams.Calls, (Calls{"T.Predict seen 4", "E.Calculate seen 1"}));
}

TEST_F(CycleTest, ManualControlLogsEachStepAndStillRunsTheShortChain) {
  AddVar();
  Run(cmActive);
  // With controlmode 0 the solver is never called and each step logs the same message, while the
  // short chain still starts the record.
  p->controlmode = 0;
  InstallRecSolver(seams);
  AddRecTune(*p, seams, "T");
  AddRecEF(*p, seams, "E");
  p->Calculate();
  p->Calculate();
  EXPECT_EQ(Calc,
            (Calls{"При ручном управлении решатель отключен", "При ручном управлении решатель отключен"}));
  EXPECT_EQ(std::count(seams.Calls.begin(), seams.Calls.end(), "Solver"), 0);
  EXPECT_EQ(std::vector<std::string>(seams.Calls.begin(), seams.Calls.begin() + 2),
            (Calls{"T.Predict", "E.Calculate"}));
}

// Components added plainly, none recording, and no solver installed; the step still carries
// CalcValue 5 through to CorrValue within the valid range of -10 to 10.
TEST_F(CycleTest, EmptySeamsAndNoSolverStillStepTheVariables) {
  TVar &v = AddVar(vrUV);
  p->AddComponent(ctTune);
  p->AddComponent(ctEF);
  p->AddComponent(ctScript);
  p->AddComponent(ctRuleSet);
  Run(cmActive);
  v.ValidLL = -10;
  v.ValidHL = 10;
  v.CalcValue = 5;
  p->Calculate();
  EXPECT_EQ(v.CorrValue, 5);
  EXPECT_TRUE(Calc.empty());
}

// A set but no variables: the step ends after verification, so neither the installed solver nor
// the tune is called.
TEST_F(CycleTest, AProcessorWithoutVariablesStopsAfterVerification) {
  AddSet();
  Run(cmActive);
  InstallRecSolver(seams);
  AddRecTune(*p, seams, "T");
  p->Calculate();
  EXPECT_TRUE(seams.Calls.empty());
}

// ---- Guards -------------------------------------------------------------------------------------

TEST_F(CycleTest, FailuresAreReportedBySwitchAndTheStepGoesOnOrStops) {
  // log holds the expected diagnostic Log lines, calc the calculation-log lines, tuneStepRan
  // whether T.Step ran once, serverTail the last server calls of the step.
  struct Case {
    bool checks;
    const char *failing;
    Calls log, calc;
    bool tuneStepRan;
    Calls serverTail;
  };
  // Switch off, solver and script failures go to the calculation log with the processor's name;
  // switch on, they go to Log bare. A formula's failure always goes to the calculation log. Switch
  // off, a failing script leaves Read(0) last; switch on, the step ends with Write(3) and
  // Write(4); a failing rebuild keeps T.Step from running.
  const Case cases[] = {
      {false, "Solver", {}, {"Ошибка при просчете процессора P1: сбой Solver"}, true, {"S0.Write(0)"}},
      {true, "Solver", {"сбой Solver"}, {}, true, {"S0.Write(0)"}},
      // A formula's failure is its own, in the solver's short chain too, whatever the switch.
      {false,
       "E.Calculate",
       {},
       {"Ошибка: формула Формула 1 не вычислена: сбой E.Calculate"},
       true,
       {"S0.Write(0)"}},
      {true,
       "E.Calculate",
       {},
       {"Ошибка: формула Формула 1 не вычислена: сбой E.Calculate"},
       true,
       {"S0.Write(0)"}},
      {false,
       "S.Execute",
       {},
       {"Ошибка при просчете процессора P1 (23): сбой S.Execute"},
       true,
       {"S0.Read(0)"}},
      {true, "S.Execute", {"сбой S.Execute"}, {}, true, {"S0.Write(3)", "S0.Write(4)"}},
      {true, "T.Rebuild", {"сбой T.Rebuild"}, {}, false, {"S0.Write(3)", "S0.Write(4)"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.failing) + (c.checks ? " on" : " off"));
    Fresh();
    ExtraChecksGuard g(c.checks);
    AddServer();
    AddVar();
    Run(cmActive);
    p->opcmode = true;
    AddRecTune(*p, seams, "T");
    AddRecScript(*p, seams, "S");
    AddRecEF(*p, seams, "E");
    AddRecRuleSet(*p, seams, "R");
    ctx().Solver = [&](TProc &) {
      // When the fake fails on Solver, the reset to true below it never runs, so the ready flag
      // checked afterwards has to come back through Calculate.
      ctx().SolverReady = false; // a calculation in progress
      seams.Note("Solver");
      ctx().SolverReady = true;
    };
    seams.FailOn = c.failing;
    // No failure escapes Calculate.
    EXPECT_NO_THROW(p->Calculate());
    EXPECT_EQ(Log, c.log);
    EXPECT_EQ(Calc, c.calc);
    EXPECT_TRUE(ctx().SolverReady);
    EXPECT_EQ(std::count(seams.Calls.begin(), seams.Calls.end(), "T.Step") == 1, c.tuneStepRan);
    ASSERT_GE(journal.size(), c.serverTail.size());
    EXPECT_EQ(Calls(journal.end() - static_cast<std::ptrdiff_t>(c.serverTail.size()), journal.end()),
              c.serverTail);
    // Switch off, the request is never consumed, so it stays set in every such row.
    EXPECT_EQ(p->RebuildTunes, !c.checks || std::string(c.failing) == "T.Rebuild")
        << "a failed rebuild is tried again";
  }
}

TEST_F(CycleTest, AFailingProcessorDoesNotStopTheNextOne) {
  AddVar();
  AddRecScript(*p, seams, "S");
  TProc *q = app->AddProcessor();
  q->SetName("P2");
  AddVar(vrUV, cmActive, q);
  AddRecScript(*q, seams, "Q");
  app->ActMode = app->ReqMode = cmActive;
  p->ActMode = p->ReqMode = q->ActMode = q->ReqMode = cmActive;
  seams.FailOn = "S.Execute";
  // P1's script fails, yet the application's step still reaches P2: the failure is told once and Q
  // executes.
  EXPECT_NO_THROW(app->Step());
  EXPECT_EQ(Calc, (Calls{"Ошибка при просчете процессора P1 (23): сбой S.Execute"}));
  EXPECT_EQ(std::count(seams.Calls.begin(), seams.Calls.end(), "Q.Execute"), 1);
}

// ---- Modes with the switch off ------------------------------------------------------------------

TEST_F(CycleTest, SwitchOffAnEssentialMemberRequestedOffShedsItsSetAndTheProcessorAtOnce) {
  TVar &a = AddVar(vrCV);
  TVar &b = AddVar(vrMV);
  TVarSet &s = AddSet();
  // Members are variables 0 and 1; only b, at index 1, is essential.
  AddMembers(s, {0, 1});
  s.SetEssential(1, true);
  s.VSEssential = 1;
  Run(cmActive);
  AddRecTune(*p, seams, "T");
  a.ReqMode = cmInactive; // not essential: nothing
  p->Calculate();
  EXPECT_EQ(s.ActMode, cmActive);
  EXPECT_EQ(p->ActMode, cmActive);
  seams.Calls.clear();
  // An essential member requested inactive takes its set and the processor down in the same step,
  // before any calculation.
  b.ReqMode = cmInactive;
  p->Calculate();
  EXPECT_EQ(s.ActMode, cmInactive);
  EXPECT_EQ(p->ActMode, cmInactive);
  EXPECT_TRUE(seams.Calls.empty()) << "no calculation in that step";
}

TEST_F(CycleTest, SwitchOffTheModeFollowUpReachesTheCurrentSetsMembers) {
  AddVar(vrCV, cmInactive);
  AddVar(vrMV, cmInactive);
  AddVar(vrDV, cmInactive);
  TVarSet &other = AddSet();
  AddMembers(other, {2});
  TVarSet &current = AddSet();
  AddMembers(current, {0, 1});
  // The current set is the second one, holding the CV and the MV; the DV belongs only to the other
  // set.
  p->vsid = 1;
  app->ActMode = app->ReqMode = cmActive;
  // Only the processor's requested mode is raised; all variables start inactive.
  p->ReqMode = cmActive;
  p->Calculate();
  // Activating the processor requests the current set's members active and leaves other sets'
  // variables alone.
  EXPECT_EQ(p->ActMode, cmActive);
  EXPECT_EQ(p->Vars[0]->ReqMode, cmActive);
  EXPECT_EQ(p->Vars[1]->ReqMode, cmActive);
  EXPECT_EQ(p->Vars[2]->ReqMode, cmInactive);
}

// ---- Cross links --------------------------------------------------------------------------------

TEST_F(CycleTest, CrossLinksCopyTheSourceTextAndMarkOnlyFailures) {
  TProc *src = app->AddProcessor();
  TVar &source = AddVar(vrCV, cmActive, src);
  source.ProcValue = 12.3456;
  TProc *third = app->AddProcessor();
  TVar &foreign = AddVar(vrCV, cmActive, third);
  TVar &target = AddVar(vrCV);
  auto &formula = *p->AddAndRegister(ctEF);
  struct Case {
    const char *name;
    std::int32_t procOrder, sourceOrder, targetOrder;
    const char *outAttr, *attr;
    bool ok;
    const char *value; // link value afterwards
    std::uint8_t health;
  };
  // A comment of 130 two-byte letters: cut at 254 bytes, never inside a letter.
  std::string letters;
  for (int k = 0; k < 130; ++k)
    letters += "Ж";
  source.Comment = letters;
  // 130 letters of two bytes make 260 bytes; 254 bytes hold 127 whole letters.
  const std::string cut = letters.substr(0, 254);
  // A value is copied as text, 12.3456 arriving as 12.35; a broken reference leaves the text a
  // dash with health 255, while a target refusing the text gives health 2; every failing row
  // returns false.
  const Case cases[] = {
      {"value", src->Order, source.Order, target.Order, "ProcValue", "ProcValue", true, "12.35", 0},
      {"long text", src->Order, source.Order, target.Order, "Comment", "Comment", true, cut.c_str(), 0},
      {"target is a formula", src->Order, source.Order, formula.Order, "ProcValue", "ProcValue", false, "-",
       255},
      {"source of another processor", src->Order, foreign.Order, target.Order, "ProcValue", "ProcValue",
       false, "-", 255},
      {"no source processor", 999, source.Order, target.Order, "ProcValue", "ProcValue", false, "-", 255},
      {"source processor is a variable", source.Order, source.Order, target.Order, "ProcValue", "ProcValue",
       false, "-", 255},
      {"target refuses the text", src->Order, source.Order, target.Order, "ProcValue", "Priority", false, "-",
       2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The link is rebuilt for each row and the target value zeroed, so each row sees only its own
    // link.
    p->Links.clear();
    p->AddLink();
    TZantLink &l = *p->Links.back();
    l.OutProcOrder = c.procOrder;
    l.OutOrder = c.sourceOrder;
    l.ComponentOrder = c.targetOrder;
    l.OutAttr = c.outAttr;
    l.Attr = c.attr;
    target.ProcValue = 0;
    EXPECT_EQ(p->TransferCrossLinks(), c.ok);
    EXPECT_EQ(l.Value, c.value);
    EXPECT_EQ(l.LinkHealth, c.health);
  }
  // The long-text row left its cut comment on the target; no later row writes a Comment.
  EXPECT_EQ(target.Comment, cut);
}

TEST_F(CycleTest, ACrossLinkOntoAReadOnlyAttributeWritesNothingAndIsToldOncePerPreparation) {
  TVar &source = AddVar(vrCV);
  source.SetName("TI_TOP");
  TVar &target = AddVar(vrCV);
  target.SetName("PI_TOP");
  const auto link = [&](const char *attr) {
    p->AddLink();
    TZantLink &l = *p->Links.back();
    l.SetOutProcOrder(p->Order);
    l.OutOrder = source.Order;
    l.SetLinkDir(ldFromAttr);
    l.SetComponentType(ctVar);
    l.SetComponentOrder(target.Order);
    l.SetAttr(attr);
    return &l;
  };
  TZantLink *name = link("Name");
  TZantLink *calc = link("CalcValue");
  TZantLink *value = link("Value"); // hidden in the table, yet a link's to write
  TZantLink *comment = link("Comment");
  // A link of another direction only reads its attribute.
  TZantLink *out = link("Name");
  out->SetLinkDir(ldToServer);

  // Preparation tells each link onto a read-only attribute once, in link order; the Value link and
  // the link of another direction are not told.
  p->PrepareRun();
  const std::string told = "Ошибка: связь процессора P1 не может записать атрибут PI_TOP.";
  EXPECT_EQ(Calc,
            (Calls{told + "Name: атрибут только для чтения", told + "CalcValue: атрибут только для чтения"}));
  Calc.clear();
  Run(cmActive);
  // Three steps repeat none of those messages.
  for (int step = 0; step < 3; ++step) {
    source.ProcValue = 72;
    p->Calculate();
  }
  for (const std::string &line : Calc)
    EXPECT_EQ(line.find("не может записать"), std::string::npos) << line;
  EXPECT_EQ(target.Name, "PI_TOP");
  // The Comment link carries the source's 72 as text.
  EXPECT_EQ(comment->Value, "72");
  EXPECT_EQ(target.Comment, "72");
  EXPECT_EQ(value->LinkHealth, lhOk);
  for (const TZantLink *l : {name, calc}) {
    EXPECT_EQ(l->Value, "-");
    EXPECT_EQ(l->LinkHealth, lhNotWritable);
  }
  // With the not-writable links present, the transfer reports false.
  EXPECT_FALSE(p->TransferCrossLinks());
}

TEST_F(CycleTest, AWorkingCrossLinkWhoseSourceIsDeletedWhileRunningIsMarkedFailedAndToldOnce) {
  TProc *src = app->AddProcessor();
  TVar &source = AddVar(vrCV, cmActive, src);
  source.SetName("TI_TOP");
  source.ProcValue = 7;
  const std::int32_t sourceOrder = source.Order;
  TVar &target = AddVar(vrCV);
  p->AddLink();
  TZantLink &l = *p->Links.back();
  l.SetOutProcOrder(src->Order);
  l.OutOrder = sourceOrder;
  l.SetLinkDir(ldFromAttr);
  l.SetComponentType(ctVar);
  l.SetComponentOrder(target.Order);
  l.SetAttr("ProcValue");
  l.OutAttr = "ProcValue";
  // At first the link works against the live source.
  ASSERT_TRUE(p->TransferCrossLinks());
  ASSERT_EQ(l.LinkHealth, lhOk);
  Calc.clear();
  // After the source is deleted while running, each later transfer fails, but the message is told
  // only once and names the Order the source had.
  src->DeleteVar(src->VarIndexByName("TI_TOP"));
  for (int step = 0; step < 3; ++step)
    EXPECT_FALSE(p->TransferCrossLinks());
  EXPECT_EQ(l.Value, "-");
  EXPECT_EQ(l.LinkHealth, lhFailed);
  EXPECT_EQ(Calc, Calls{"Ошибка: источник: связь 1 процессора P1 ссылается на отсутствующий компонент "
                        "(порядковый номер " +
                        IntToText(sourceOrder) + ")"});
}

// A link of another direction is skipped: its unknown source processor 12345 is never reported,
// the result stays true and the health stays unset.
TEST_F(CycleTest, OnlyLinksReadFromAnAttributeAreTransferred) {
  TVar &target = AddVar();
  p->AddLink();
  TZantLink &l = *p->Links.back();
  l.LinkDir = ldFromServer;
  l.ComponentOrder = target.Order;
  l.OutProcOrder = 12345;
  EXPECT_TRUE(p->TransferCrossLinks());
  EXPECT_EQ(l.LinkHealth, lhUnset);
}

// ---- Preparation, reset and statistics ----------------------------------------------------------

TEST_F(CycleTest, PrepareRunReadiesEveryKindAndCollectsTheTunesMessages) {
  AddVar();
  AddSet();
  AddSet();
  // vsid 5 with only two sets is out of range.
  p->vsid = 5;
  // An old message that preparation discards.
  p->AddMessage("old");
  AddRecRuleSet(*p, seams, "R");
  AddRecEF(*p, seams, "E");
  AddRecScript(*p, seams, "S");
  AddRecTune(*p, seams, "T1").RebuildMessage = "Ошибка в выражении";
  AddRecTune(*p, seams, "T2");
  AddRecTune(*p, seams, "T3").RebuildMessage = "второе";
  p->PrepareRun();
  // Preparation goes by kind: rule sets, formulas, scripts marked uncompiled, then each tune
  // rebuilt.
  EXPECT_EQ(seams.Calls, (Calls{"R.PrepareRun", "E.PrepareRun", "S.MarkUncompiled", "T1.Rebuild",
                                "T2.Rebuild", "T3.Rebuild"}));
  // Messages of the tunes that gave one are joined by a backslash and n; T2 gave none.
  EXPECT_EQ(p->MessageText, "Ошибка в выражении\\nвторое");
  // An out-of-range current set falls back to the first, and that set's Order is recorded.
  EXPECT_EQ(p->vsid, 0);
  EXPECT_EQ(p->vsorder, p->VarSets[0]->Order);
  p->vsid = 1;
  p->PrepareRun();
  EXPECT_EQ(p->vsid, 1);

  p->DeleteVarSet(1);
  p->DeleteVarSet(0);
  p->vsid = 7;
  p->PrepareRun();
  EXPECT_EQ(p->vsid, 7) << "no set: left as it is";
}

TEST_F(CycleTest, PrepareRunClearsNoModelOnlyWhenAUsableTuneIsThere) {
  struct Case {
    bool before;
    std::vector<std::pair<int, int>> tunes; // MV and CV counts
    bool after;
  };
  // A single tune with MVs and CVs clears NoModel; a second tune without MVs keeps it set, as do
  // no tunes and a tune without CVs; a clear flag stays clear.
  const Case cases[] = {
      {true, {{1, 1}}, false}, {true, {{1, 1}, {0, 2}}, true}, {true, {}, true}, {true, {{2, 0}}, true},
      {false, {}, false},
  };
  for (const Case &c : cases) {
    // The processor is reused, so its tunes are deleted before each row.
    while (p->TuneCount() > 0)
      p->DeleteTune(0);
    for (auto [mv, cv] : c.tunes) {
      RecTune &t = AddRecTune(*p, seams, "T");
      t.MVs = mv;
      t.CVs = cv;
    }
    p->NoModel = c.before;
    p->PrepareRun();
    EXPECT_EQ(p->NoModel, c.after) << c.tunes.size();
  }
}

TEST_F(CycleTest, PrepareRunMovesEveryBindingDownWhenOneIsOnePastTheEnd) {
  AddServer();
  AddServer();
  // Binds each link to a server index and both links of the MV watchdog and of the processor
  // watchdog to wd and proc.
  auto bind = [&](std::vector<std::int32_t> links, std::int32_t wd, std::int32_t proc) {
    p->Links.clear();
    p->WDLinks.clear();
    for (std::int32_t s : links) {
      p->AddLink();
      p->Links.back()->ServerID = s;
      p->Links.back()->LinkDir = ldFromServer;
    }
    p->WDLinks.push_back(std::make_unique<TWDLink>(p));
    p->WDLinks.back()->ValueLink->ServerID = wd;
    p->WDLinks.back()->ReqModeLink->ServerID = wd;
    p->WDProc->IsAliveLink->ServerID = proc;
    p->WDProc->HeIsAliveLink->ServerID = proc;
  };
  auto servers = [&] {
    std::vector<std::int32_t> r;
    for (const auto &l : p->Links)
      r.push_back(l->ServerID);
    r.push_back(p->WDLinks.back()->ServerIndex());
    r.push_back(p->WDLinks.back()->ReqModeLink->ServerID);
    r.push_back(p->GetWDServerID());
    return r;
  };
  struct Case {
    std::vector<std::int32_t> links;
    std::int32_t wd, proc;
    std::vector<std::int32_t> after; // links, watchdog value and mode links, processor watchdog
  };
  // With two servers index 2 is one past the end; when any binding has it, every binding above 0
  // drops by one while 0 and -1 stay: links {0, 1, 2, -1} become {0, 0, 1, -1} and both watchdogs
  // go from 1 to 0.
  const Case cases[] = {
      {{0, 1, 2, -1}, 1, 1, {0, 0, 1, -1, 0, 0, 0}}, // a link one past the end: all move
      {{0, 1}, 2, 0, {0, 0, 1, 1, 0}},               // the MV watchdog
      {{1}, 1, 2, {0, 0, 0, 1}},                     // the processor watchdog
      {{0, 1}, 1, 1, {0, 1, 1, 1, 1}},               // none: nothing moves
  };
  for (const Case &c : cases) {
    bind(c.links, c.wd, c.proc);
    p->PrepareRun();
    EXPECT_EQ(servers(), c.after) << c.links.size();
  }
}

TEST_F(CycleTest, ResetToStartRestoresTheCurrentSetAndClearsTheRun) {
  TVar &member = AddVar(vrCV);
  TVar &outside = AddVar(vrCV);
  for (TVar *v : {&member, &outside}) {
    // Both variables share range, InitValue 4 and ProcValue 9; only the member is in the current
    // set.
    v->SetValidRange("0", "10");
    v->InitValue = 4;
    v->ProcValue = 9;
  }
  TVarSet &s = AddSet();
  AddMembers(s, {0});
  s.KPIVS = 50;
  p->vsid = 0;
  p->kpipr = 50;
  p->goproc = true;
  AddRecTune(*p, seams, "T");
  AddRecEF(*p, seams, "E");
  // Reset restores the current set's members to InitValue, resets tune outputs and formula
  // optimisation, zeroes both statistics and clears goproc.
  p->ResetToStart();
  EXPECT_FALSE(p->goproc);
  EXPECT_EQ(member.ProcValue, 4);
  EXPECT_EQ(outside.ProcValue, 9);
  EXPECT_EQ(seams.Calls, (Calls{"T.ResetOutputs", "E.ResetOptimization"}));
  EXPECT_EQ(s.KPIVS, 0);
  EXPECT_EQ(p->kpipr, 0);

  p->vsid = 3; // no such set: the members are left, the rest is reset
  member.ProcValue = 9;
  p->goproc = true;
  p->ResetToStart();
  EXPECT_EQ(member.ProcValue, 9);
  EXPECT_FALSE(p->goproc);
}

TEST_F(CycleTest, StatisticsCountActiveVariables) {
  // With no variables the share is 0.
  p->UpdateStatistics();
  EXPECT_EQ(p->kpipr, 0);
  AddVar(vrCV, cmActive);
  AddVar(vrCV, cmActive);
  AddVar(vrMV, cmInactive);
  AddVar(vrMV, cmActive);
  TVarSet &s = AddSet();
  AddMembers(s, {0, 2});
  p->UpdateStatistics();
  // Three of four variables active gives 75; the set's members are an active CV and the inactive
  // MV, 50.
  EXPECT_EQ(p->kpipr, 75);
  EXPECT_EQ(s.KPIVS, 50);
  // Three of seven: n / N x 100 in that order.
  AddVar(vrCV, cmInactive);
  AddVar(vrCV, cmInactive);
  AddVar(vrCV, cmInactive);
  p->Vars[0]->ActMode = cmInactive;
  p->UpdateStatistics();
  // Now only the second CV and the active MV are active, 2 of 7.
  EXPECT_EQ(p->kpipr, 2.0 / 7.0 * 100.0);
}

// ---- Servers ------------------------------------------------------------------------------------

TEST_F(CycleTest, ServersRefreshTheirStatusOncePerStep) {
  AddServer();
  AddServer();
  // Only the first read refreshes each server's status; the second read only reads, and each
  // Calculate refreshes once, as checked below.
  EXPECT_TRUE(p->ReadServers(2));
  EXPECT_TRUE(p->ReadServers(0));
  EXPECT_EQ(journal, (Calls{"S0.UpdateStatus", "S1.UpdateStatus", "S0.Read(2)", "S1.Read(2)", "S0.Read(0)",
                            "S1.Read(0)"}));
  // S0 now fails every read and S1 only its next one: that read reports false, and a second read
  // of index 1 reports true.
  static_cast<FakeServer &>(*p->Servers[0]).ReadResult = false;
  static_cast<FakeServer &>(*p->Servers[1]).ReadResults = {false};
  EXPECT_FALSE(p->ReadServers(1));
  EXPECT_TRUE(p->ReadServers(1));

  journal.clear();
  AddVar();
  Run(cmActive);
  p->opcmode = true;
  p->Calculate();
  p->Calculate();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "S0.UpdateStatus"), 2) << "once in each step";
}

TEST_F(CycleTest, ProbesConnectWhatIsNotConnectedAndAnswerForAll) {
  struct Case {
    bool connected, connects, reads;
    Calls calls;
    bool result;
  };
  // A connected server is simply read; one not connected is connected, read and disconnected
  // again; one that fails to connect is not read. The result is false when that server fails, and
  // the connected S1 is read in every row.
  const Case cases[] = {
      {true, true, true, {"S0.Read(0)"}, true},
      {true, true, false, {"S0.Read(0)"}, false},
      {false, true, true, {"S0.Connect", "S0.Read(0)", "S0.Disconnect"}, true},
      {false, false, true, {"S0.Connect"}, false},
  };
  TVar &target = AddVar();
  TVar &source = AddVar();
  source.ProcValue = 3;
  p->AddLink();
  p->Links[0]->OutProcOrder = p->Order;
  p->Links[0]->OutOrder = source.Order;
  p->Links[0]->ComponentOrder = target.Order;
  for (const Case &c : cases) {
    p->Servers.clear();
    FakeServer &s = AddServer();
    FakeServer &other = AddServer();
    other.Connected = true;
    s.Connected = c.connected;
    s.ConnectResult = c.connects;
    s.ReadResult = s.WriteResult = c.reads;
    journal.clear();
    target.ProcValue = 0;
    EXPECT_EQ(p->ProbeRead(), c.result);
    Calls expected = c.calls;
    expected.push_back("S1.Read(0)");
    EXPECT_EQ(journal, expected);
    // The read probe transfers the cross links, so the target gets the source's 3.
    EXPECT_EQ(target.ProcValue, 3) << "the read probe moves the cross links";

    s.Connected = c.connected;
    journal.clear();
    target.ProcValue = 0;
    EXPECT_EQ(p->ProbeWrite(), c.result);
    // The write probe expects the same calls with Write in place of Read.
    for (auto &e : expected)
      if (e.find("Read") != std::string::npos) e.replace(e.find("Read"), 4, "Write");
    EXPECT_EQ(journal, expected);
    // The write probe moves no links.
    EXPECT_EQ(target.ProcValue, 0);
  }
  p->Servers.clear();
  // With no servers both probes succeed.
  EXPECT_TRUE(p->ProbeRead());
  EXPECT_TRUE(p->ProbeWrite());
}

TEST_F(CycleTest, SingleServerOperationsCheckTheIndex) {
  FakeServer &s = AddServer();
  s.Connected = true;
  // Indices 1 and -1 lie outside the single server and do nothing.
  p->ReconnectServer(1);
  p->ReconnectServer(-1);
  EXPECT_TRUE(journal.empty());
  // Reconnecting a connected server disconnects it first.
  p->ReconnectServer(0);
  EXPECT_EQ(journal, (Calls{"S0.Disconnect", "S0.Connect"}));
  EXPECT_FALSE(p->ServerReserved(0));
  // ServerReserved is false for the fake and for an index with no server.
  EXPECT_FALSE(p->ServerReserved(1));
}

TEST_F(CycleTest, WatchdogCounterDifference) {
  struct Case {
    std::int32_t isalive, heisalive, alivetime, gap;
  };
  // Counters 3 and 9998 are 5 apart with an alivetime of 5, and 2 and 9998 are 4 apart, but with
  // alivetime 2 the plain distance 9995 is kept; swapping the two counters changes nothing;
  // extreme int32 counters give the int32 maximum instead of overflowing.
  const Case cases[] = {
      {3, 9998, 5, 5},
      {50, 40, 0, 10},
      {40, 50, 0, 10},
      {2, 9998, 5, 4},
      {3, 9998, 2, 9995}, // no wrap allowed for so short a wait
      {0, std::numeric_limits<std::int32_t>::min(), 0, std::numeric_limits<std::int32_t>::max()},
      {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(), 0,
       std::numeric_limits<std::int32_t>::max()},
  };
  for (const Case &c : cases) {
    p->isalive = c.isalive;
    p->heisalive = c.heisalive;
    p->alivetime = c.alivetime;
    EXPECT_EQ(p->AliveCounterDifference(), c.gap) << c.isalive << " " << c.heisalive;
  }
}

} // namespace
} // namespace zr::test
