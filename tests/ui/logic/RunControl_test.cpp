#include <gmock/gmock.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "LogicFixture.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znVar.h"
#include "support/FakeServer.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::ElementsAre;

class RunTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    app = &Create();
    proc = app->Processors[0].get();
    proc->AddAndRegister(ctVar)->SetName("TI1");
    // A new application is Inactive, and the step timer passes Inactive applications by.
    app->SetAllActive();
    Click(2);
  }
  // Spies on the hooks a tick and the step commands call, in call order.
  void Spy() {
    Hooks &h = S().Hook;
    h.ScenarioList = [this](double t) { calls.push_back("scenario " + std::to_string(static_cast<int>(t))); };
    for (auto [hook, name] : std::initializer_list<std::pair<std::function<void()> *, const char *>>{
             {&h.WriteArchiveHeader, "header"},
             {&h.WriteArchiveRow, "row"},
             {&h.AppendOnlineTrendPoints, "trend"},
             {&h.RefreshOperatorGrid, "grid"},
             {&h.RefreshLinkValues, "links"},
             {&h.AppendSimValues, "charts"},
             {&h.ClearSimCharts, "clear charts"},
             {&h.AssignArchiveFile, "archive file"},
             {&h.ResetScenario, "scenario reset"}})
      *hook = [this, name = std::string(name)] { calls.push_back(name); };
  }
  TApp *app = nullptr;
  TProc *proc = nullptr;
  std::vector<std::string> calls;
};

TEST(RunPeriods, IntervalAndStepsRoundHalvesToEvenAndStayInRange) {
  struct Case {
    double period;
    int interval;
    std::int32_t steps;
  };
  const Case cases[] = {
      {2, 120000, 120},
      {0.0125, 750, 1},
      {0.375, 22500, 22}, // 22.5 steps: the even neighbour
      {0.625, 37500, 38}, // 37.5 steps
      {0.0000125, 1, 0},  // 0.75 ms
      {0.00000833, 0, 0}, // 0.4998 ms rounds to nothing
      {0, 0, 0},
      {-1, 0, -60},
      {1e9, std::numeric_limits<int>::max(), std::numeric_limits<std::int32_t>::max()},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(PeriodInterval(c.period), c.interval) << c.period;
    EXPECT_EQ(PeriodSteps(c.period), c.steps) << c.period;
  }
}

TEST_F(RunTest, StartSetsTheTimingByTheAcceleratedModeAndTheSecondPressStops) {
  ctx().Busy = true; // as after a load dialog, until a run starts
  timer.Ms = 333;
  logic->Run.StartStop();
  EXPECT_FALSE(ctx().Busy);
  EXPECT_TRUE(app->goapp);
  EXPECT_TRUE(proc->goproc);
  EXPECT_TRUE(view.RunButtonStop);
  EXPECT_EQ(timer.Ms, 1000);
  EXPECT_EQ(app->TimeStep, 1.0);
  EXPECT_EQ(proc->procperiodsteps, 1);
  logic->Run.Timer1Tick();
  logic->Run.Timer1Tick();
  EXPECT_DOUBLE_EQ(app->CurTime, 2.0);
  logic->Run.StartStop();
  EXPECT_FALSE(app->goapp);
  EXPECT_FALSE(proc->goproc);
  EXPECT_FALSE(view.RunButtonStop);
  EXPECT_THAT(view.LogTexts(), ElementsAre("Запуск симуляции", "Останов симуляции"));

  // Accelerated mode off: one tick per period, the countdown from the period's seconds.
  app->SimMode = false;
  proc->procperiod = 2;
  logic->Run.StartRun();
  EXPECT_EQ(timer.Ms, 120000);
  EXPECT_EQ(app->TimeStep, 2.0);
  EXPECT_EQ(proc->procperiodsteps, 120);
  EXPECT_EQ(view.Countdown, " ");
  logic->Run.Timer2Tick();
  EXPECT_EQ(view.Countdown, "До обмена данными осталось 119 сек.");
  logic->Run.Timer1Tick();
  EXPECT_EQ(app->TimeCounter, 120);
  EXPECT_DOUBLE_EQ(app->CurTime, 4.0);
  logic->Run.StopRun();

  // A period that gives no interval stops the timer instead of firing without pause.
  proc->procperiod = 0;
  logic->Run.StartRun();
  EXPECT_FALSE(timer.Active);
  logic->Run.StopRun();

  // Above 9999 seconds the countdown reads in the exponent form.
  proc->procperiod = 200;
  logic->Run.StartRun();
  logic->Run.Timer2Tick();
  EXPECT_EQ(view.Countdown, "До обмена данными осталось 1.2E4 сек.");
  // In accelerated mode, stopped, or busy, the label keeps one blank or stays.
  app->SimMode = true;
  logic->Run.Timer2Tick();
  EXPECT_EQ(view.Countdown, " ");
}

TEST_F(RunTest, StartPreparesEvenWhenRunningAndStopKeepsAnApplicationWithARunningProcessor) {
  logic->Run.StartRun();
  app->CurTime = 5;
  logic->Run.StartRun(); // prepares again, nothing else
  EXPECT_TRUE(view.RunButtonStop);
  logic->Run.StopRun();

  logic->Commands.AddProcessor();
  TProc *second = app->Processors[1].get();
  app->PacketGo = false;
  Click(2); // the first processor
  logic->Run.StartRun();
  EXPECT_TRUE(proc->goproc);
  EXPECT_FALSE(second->goproc);
  second->goproc = true;
  logic->Run.StopRun();
  EXPECT_FALSE(proc->goproc);
  EXPECT_TRUE(app->goapp);
  EXPECT_FALSE(view.RunButtonStop);
  // With the processor stopped already, stop logs nothing.
  const std::size_t lines = view.LogMemo.size();
  logic->Run.StopRun();
  EXPECT_EQ(view.LogMemo.size(), lines);
}

TEST_F(RunTest, SpeedUpHalvesWhileRunningDownToSevenMilliseconds) {
  logic->Run.SpeedUp();
  EXPECT_EQ(timer.Ms, 1000); // not running
  logic->Run.StartRun();
  std::vector<int> seen;
  for (int i = 0; i < 8; ++i) {
    logic->Run.SpeedUp();
    seen.push_back(timer.Ms);
  }
  EXPECT_EQ(seen, (std::vector<int>{500, 250, 125, 62, 31, 15, 7, 7}));
  EXPECT_EQ(view.LogTexts().back(), "Ускорение счета");
}

TEST_F(RunTest, TickRunsItsStepsInOrderOnlyWhenItMay) {
  Spy();
  S().ArchiveOn = true;
  S().SimChartsReady = true;
  logic->Run.StartRun();
  calls.clear();
  logic->Run.Timer1Tick();
  logic->Run.Timer1Tick();
  EXPECT_THAT(calls, ElementsAre("scenario 0", "header", "row", "trend", "grid", "links", "charts",
                                 "scenario 1", "row", "trend", "grid", "links", "charts"));
  EXPECT_DOUBLE_EQ(app->CurTime, 2.0);

  // Busy, stopped, or no application current: the tick does nothing.
  struct Guard {
    const char *why;
    std::function<void()> set, undo;
  };
  const Guard guards[] = {
      {"busy", [] { ctx().Busy = true; }, [] { ctx().Busy = false; }},
      {"stopped", [this] { app->goapp = false; }, [this] { app->goapp = true; }},
      {"no application", [this] { S().CurApp = -1; }, [this] { S().CurApp = 0; }},
      {"past the list", [this] { S().CurApp = 3; }, [this] { S().CurApp = 0; }},
  };
  for (const Guard &g : guards) {
    calls.clear();
    g.set();
    logic->Run.Timer1Tick();
    logic->Run.Timer2Tick();
    EXPECT_TRUE(calls.empty()) << g.why;
    EXPECT_DOUBLE_EQ(app->CurTime, 2.0) << g.why;
    g.undo();
  }
  // Without variables the scenario and the grids wait; charts only while the run feeds them.
  proc->DeleteVar(0);
  S().TrendRun = false;
  calls.clear();
  logic->Run.Timer1Tick();
  EXPECT_THAT(calls, ElementsAre("row", "trend"));
}

TEST_F(RunTest, ARaisingTickStopsTheRunAndShowsOneBoxEvenWhenTheBoxLetsTicksIn) {
  logic->Run.StartRun();
  int ticks = 0;
  S().Hook.ScenarioList = [&](double) {
    ++ticks;
    throw Error("Ошибка сценария");
  };
  // The box's nested event loop fires the timers again.
  boxes.WhileOpen = [&] {
    logic->Run.Timer1Tick();
    logic->Run.Timer2Tick();
  };
  logic->Run.Timer1Tick();
  EXPECT_EQ(boxes.Errors(), std::vector<std::string>{"Ошибка сценария"});
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(app->goapp);
  EXPECT_FALSE(proc->goproc);
  EXPECT_FALSE(view.RunButtonStop);
  EXPECT_EQ(view.LogTexts().back(), "Останов симуляции");
  // The next tick finds the run stopped; a new start runs again.
  boxes.WhileOpen = nullptr;
  S().Hook.ScenarioList = nullptr;
  logic->Run.Timer1Tick();
  logic->Run.StartRun();
  logic->Run.Timer1Tick();
  EXPECT_DOUBLE_EQ(app->CurTime, 1.0);
}

TEST_F(RunTest, StepCommandsRefuseWhileRunningAndPrepareAsTheyShould) {
  Spy();
  S().SimChartsReady = true;
  app->MessageText = "метка";
  logic->Run.OneStep();
  EXPECT_EQ(app->MessageText, ""); // one step always prepares
  EXPECT_THAT(calls, ElementsAre("archive file", "scenario 0", "grid", "links", "charts"));
  EXPECT_DOUBLE_EQ(app->CurTime, 1.0);

  // N steps prepare only when the application asks for it.
  calls.clear();
  app->RunN = 3;
  app->PrepareNeeded = false;
  app->MessageText = "метка"; // a preparation starts the application's messages afresh
  logic->Run.NSteps();
  EXPECT_EQ(app->MessageText, "метка");
  EXPECT_THAT(calls, ElementsAre("archive file", "scenario 1", "charts", "scenario 2", "charts", "scenario 3",
                                 "charts", "grid", "links"));
  EXPECT_DOUBLE_EQ(app->CurTime, 4.0);
  EXPECT_EQ(progress.Total, -1); // few steps: no progress shown

  // A count below one (a file may hold it) is refused as the field refuses it: nothing runs.
  calls.clear();
  app->RunN = 0;
  app->PrepareNeeded = true;
  logic->Run.NSteps();
  EXPECT_EQ(app->MessageText, "метка");
  EXPECT_TRUE(calls.empty());
  EXPECT_THAT(boxes.Errors(), ElementsAre("Ошибка: \"0\" не является целым числом больше нуля"));
  EXPECT_THAT(view.LogTexts(), ElementsAre("Просчет на один шаг", "Просчет нескольких шагов"));
  EXPECT_DOUBLE_EQ(app->CurTime, 4.0);

  logic->Run.StartRun();
  calls.clear();
  logic->Run.OneStep();
  logic->Run.NSteps();
  EXPECT_TRUE(calls.empty());
}

TEST_F(RunTest, ManyStepsShowProgressAndCancelStopsTheRest) {
  app->RunN = 1000;
  progress.CancelAt = 120;
  int ticksLetIn = 0;
  // The progress box spins the event loop: the timers must stay out.
  S().Hook.AppendSimValues = [&] {
    logic->Run.Timer1Tick();
    logic->Run.Timer2Tick();
    ++ticksLetIn;
  };
  S().SimChartsReady = true;
  app->goapp = true; // a tick that got in would step again
  logic->Run.NSteps();
  app->goapp = false;
  EXPECT_EQ(progress.Total, 1000);
  EXPECT_EQ(progress.Done, 120);
  EXPECT_EQ(progress.Ends, 1);
  EXPECT_DOUBLE_EQ(app->CurTime, 120.0);
  EXPECT_EQ(ticksLetIn, 120);
}

TEST_F(RunTest, ResetStopsRewindsAndClearsTheMemos) {
  Spy();
  logic->Run.StartRun();
  logic->Run.Timer1Tick();
  calls.clear();
  view.MessageMemo = {"сообщение"};
  logic->Run.ResetToStart();
  EXPECT_FALSE(app->goapp);
  EXPECT_TRUE(app->PrepareNeeded);
  EXPECT_EQ(app->CurTime, 0);
  EXPECT_EQ(view.NextAction, "Следующее действие: 1");
  EXPECT_TRUE(view.MessageMemo.empty());
  EXPECT_TRUE(view.LogMemo.empty());
  // The charts are touched only once they are built.
  EXPECT_THAT(calls, ElementsAre("scenario reset", "grid"));
  S().SimChartsReady = true;
  calls.clear();
  logic->Run.ResetToStart();
  EXPECT_THAT(calls, ElementsAre("scenario reset", "clear charts", "charts", "grid"));
}

TEST_F(RunTest, OPCBoxConnectsAndAFailedSwitchOnIsToldAsSuchOnly) {
  std::vector<std::string> journal;
  proc->AppendServer(MakeFakeServer(journal, "S1"));
  logic->Run.StartRun();
  view.SetOPCChecked(true);
  EXPECT_TRUE(proc->opcmode);
  EXPECT_EQ(view.OPCLabel, "Подключение установлено");
  EXPECT_FALSE(app->goapp); // the run is stopped either way

  view.SetOPCChecked(false);
  EXPECT_FALSE(proc->opcmode);
  EXPECT_EQ(view.OPCLabel, "Подключение разорвано");

  // Of two servers one connects: it is let go again, and no switch-off is told.
  proc->AppendServer(MakeFakeServer(journal, "S2"));
  static_cast<FakeServer &>(*proc->Servers[1]).ConnectResult = false;
  view.LogMemo.clear();
  journal.clear();
  view.SetOPCChecked(true);
  EXPECT_FALSE(view.OPCChecked);
  EXPECT_FALSE(proc->opcmode);
  EXPECT_EQ(view.OPCLabel, "Подключение не установлено");
  EXPECT_THAT(view.LogTexts(), ElementsAre("Не удалось подключиться к OPC"));
  EXPECT_THAT(journal, ElementsAre("S1.Connect", "S1.UpdateStatus", "S2.Connect", "S2.UpdateStatus",
                                   "S1.Disconnect", "S2.Disconnect"));
}

TEST_F(RunTest, TheOPCLabelFollowsTheSwitchAndTellsAServerThatStopsAnswering) {
  std::vector<std::string> journal;
  proc->AppendServer(MakeFakeServer(journal, "S1"));
  TOPCServer &server = *proc->Servers[0];
  view.SetOPCChecked(true);
  ASSERT_EQ(view.OPCLabel, "Подключение установлено");

  server.Outage = true;
  logic->Run.OneStep();
  EXPECT_EQ(view.OPCLabel, "Нет связи с сервером S1");
  logic->Run.StartRun();
  server.Outage = false;
  logic->Run.Timer1Tick();
  EXPECT_EQ(view.OPCLabel, "Подключение установлено");

  // A page fill shows the box and the label as the processor's switch stands, running no handler.
  logic->Run.ShowOPCSwitch();
  EXPECT_TRUE(view.OPCChecked);
  EXPECT_EQ(view.OPCLabel, "Подключение установлено");
  journal.clear();
  proc->opcmode = false; // as a processor loaded anew
  logic->Run.ShowOPCSwitch();
  EXPECT_FALSE(view.OPCChecked);
  EXPECT_EQ(view.OPCLabel, "ОРС выкл.");
  EXPECT_TRUE(journal.empty());
  // While the switch is off a step leaves the label alone.
  view.OPCLabel = "Подключение разорвано";
  server.Outage = true;
  logic->Run.Timer1Tick();
  EXPECT_EQ(view.OPCLabel, "Подключение разорвано");
}

TEST_F(RunTest, ApplySimParamsTakesTheTabAndStopsAtABadStepCount) {
  int simPages = 0;
  S().Hook.SetupSimPage = [&] { ++simPages; };
  logic->Commands.AddComponent(ctVarSet);
  SimParams params;
  params.RunN = " 25 ";
  params.SimMode = false;
  params.ControlMode = 0;
  params.InitInnoToZero = false;
  params.VarSet = 1;
  logic->Run.ApplySimParams(params);
  EXPECT_EQ(app->RunN, 25);
  EXPECT_FALSE(app->SimMode);
  EXPECT_EQ(proc->controlmode, 0);
  EXPECT_FALSE(proc->initinnotozero);
  EXPECT_EQ(proc->vsid, 1);
  EXPECT_EQ(S().CurKind, nkSimulation);
  EXPECT_EQ(simPages, 1);
  logic->Run.ApplySimParams(params); // the same set: the page stays
  EXPECT_EQ(simPages, 1);

  // A count that is no whole number of steps: the message, and nothing after it is applied.
  const struct {
    const char *typed;
    const char *message;
  } refused[] = {{"2.5", "Ошибка: \"2.5\" не является целым числом"},
                 {"-5", "Ошибка: \"-5\" не является целым числом больше нуля"},
                 {"0", "Ошибка: \"0\" не является целым числом больше нуля"}};
  for (const auto &r : refused) {
    params.RunN = r.typed;
    params.SimMode = true;
    try {
      logic->Run.ApplySimParams(params);
      ADD_FAILURE() << "no error for " << r.typed;
    } catch (const Error &e) {
      EXPECT_EQ(std::string(e.what()), r.message);
    }
    EXPECT_EQ(app->RunN, 25) << r.typed;
    EXPECT_FALSE(app->SimMode) << r.typed;
  }
  params.RunN = "1";
  logic->Run.ApplySimParams(params);
  EXPECT_EQ(app->RunN, 1);
}

// Whatever frees the current processor or application first lets go of it: later ticks, starts,
// stops, steps and the OPC box find nothing to touch.
TEST_F(RunTest, FreedProcessorOrApplicationLeavesNothingDangling) {
  logic->Run.StartRun();
  Click(2);
  boxes.ConfirmAnswers = {true};
  logic->Commands.Delete();
  ASSERT_EQ(app->ProcCount(), 0);
  EXPECT_EQ(S().CurProcessor, nullptr);
  for (int i = 0; i < 2; ++i) {
    logic->Run.Timer1Tick();
    logic->Run.Timer2Tick();
    logic->Run.StartStop();
    logic->Run.OneStep();
    logic->Run.NSteps();
    logic->Run.SpeedUp();
    logic->Run.ResetToStart();
    logic->Run.OPCSwitch(true);
    logic->Run.ApplySimParams(SimParams{});
    S().CurKind = nkSimulation;
    S().RefreshWindow();
  }
  // An application freed while current.
  Create("Второе");
  logic->Run.StartRun();
  boxes.YesNoCancelAnswers = {YesNoCancel::No}; // never saved: closed without a save
  logic->Commands.CloseApp();
  EXPECT_EQ(S().CurProcessor, nullptr);
  logic->Run.Timer1Tick();
  logic->Run.StartStop();
  logic->Run.OneStep();
  logic->Run.ResetToStart();
  EXPECT_TRUE(boxes.Errors().empty());
}

// The example with its lag FI_FEED -> TI_TOP given the gain -2.59, loaded from its file: the model
// drives TI_TOP (valid 0 to 200) below its range, and each command that prepares, resets, saves or
// loads shows it, and every CV, within its valid range.
class RunRangeTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    UseAppFile();
    auto json = nlohmann::ordered_json::parse(ExampleBytes().substr(3));
    for (auto &e : json["Procs"][0]["TUNs"][0]["TF"])
      if (e["i"] == "3" && e["j"] == "1") e["k"] = "-2.59";
    path = files.Write("stabilizer.json", json.dump());
    boxes.OpenPaths.push_back(path);
    logic->Commands.LoadApp();
    Click(NodeOf(nkSimulation, 0));
  }
  TProc &Proc() { return *AppAt(0)->Processors[0]; }
  TVar &Var(const char *name) {
    TProc &p = Proc();
    return *p.Vars[static_cast<std::size_t>(p.VarIndexByName(name))];
  }
  // Every CV's value, process value, steady state and averages, and what a save writes of them.
  void ExpectInRange(const std::string &when) {
    for (const auto &v : Proc().Vars) {
      if (v->Role != vrCV) continue;
      for (const double x : {v->CorrValue, v->ProcValue, v->SSValue, v->CorrAverage, v->ProcAverage})
        EXPECT_TRUE(x >= v->ValidLL && x <= v->ValidHL) << v->Name << " " << x << " " << when;
    }
    for (const auto &v : SavedVariables()) {
      if (v["Role"] != "CV") continue;
      const double low = TextToFloat(v["ValidLL"].get<std::string>());
      const double high = TextToFloat(v["ValidHL"].get<std::string>());
      for (const char *key : {"CorrValue", "ProcValue", "SSvalue", "CorrAverage", "ProcAverage"}) {
        const double x = TextToFloat(v[key].get<std::string>());
        EXPECT_TRUE(x >= low && x <= high) << v["Name"] << " " << key << " " << x << " saved " << when;
      }
    }
    Click(NodeOf(nkSimulation, 0));
  }
  // What a save of the application writes of its variables.
  nlohmann::json SavedVariables() {
    view.Selected = NodeOf(nkApp, 0);
    logic->Commands.SaveApp();
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return nlohmann::json::parse(text.substr(text.find('{')))["Procs"][0]["PVs"];
  }
  TempDir files;
  std::string path;
};

TEST_F(RunRangeTest, EveryCommandThatPreparesResetsOrLoadsShowsACVWithinItsValidRange) {
  TVar &top = Var("TI_TOP");
  Var("FI_FEED").SetParam("value", "164.95");
  AppAt(0)->RunN = 30;
  logic->Run.NSteps();
  ASSERT_LT(top.CalcValue, 0) << "the model runs below the range";
  EXPECT_EQ(top.CorrValue, 0);
  ExpectInRange("after 30 steps");
  for (int again = 0; again < 3; ++again) {
    logic->Run.OneStep();
    EXPECT_EQ(top.CorrValue, 0) << "step " << again;
    EXPECT_EQ(top.ProcValue, 0) << "step " << again;
    ExpectInRange("after a step");
  }
  logic->Run.StartStop();
  EXPECT_EQ(top.CorrValue, 0) << "the run's start";
  ExpectInRange("after the run's start");
  logic->Run.StartStop();
  SimParams params;
  params.RunN = "30";
  logic->Run.ApplySimParams(params);
  ExpectInRange("after the simulation page's apply");
  logic->Run.ResetToStart();
  EXPECT_EQ(top.CorrValue, 72) << "a member of the current set starts again";
  ExpectInRange("after a reset");
  logic->Run.OneStep();
  ExpectInRange("a step after the reset");
  logic->Run.NSteps();
  ExpectInRange("30 steps after the reset");

  // A load of what was saved.
  boxes.ConfirmAnswers = {true};
  view.Selected = NodeOf(nkApp, 0);
  logic->Commands.CloseApp();
  ASSERT_EQ(AppCount(), 0);
  boxes.OpenPaths.push_back(path);
  logic->Commands.LoadApp();
  ASSERT_EQ(AppCount(), 1);
  Click(NodeOf(nkSimulation, 0));
  ExpectInRange("after a load");
  logic->Run.NSteps();
  ExpectInRange("30 steps after a load");

  // RVP_BOT at 60 with its range narrowed to 0..40 on the variable page: its value and CorrAverage
  // stand within the new range at once. An applied edit runs no step: the process value, the steady
  // state and ProcAverage keep what the last step made of them, and a save writes them so, until the
  // next step brings them within the range; ProcAverage comes down to it over its averaging time.
  TVar &rvp = Var("RVP_BOT");
  ASSERT_NEAR(rvp.CorrValue, 60, 1e-9);
  const double measured[] = {rvp.ProcValue, rvp.SSValue, rvp.ProcAverage};
  S().CurVar = Proc().VarIndexByName("RVP_BOT");
  S().CurKind = nkVar;
  S().WantedAction = waEditVar;
  S().RefreshWindow();
  VarForm form = logic->Pages.Var.Show();
  form.ValidLL = "0";
  form.ValidHL = "40";
  form.LimitMax = "40";
  form.ControlH = "40";
  ASSERT_TRUE(logic->Pages.Var.Confirm(form));
  EXPECT_EQ(rvp.ValidHL, 40);
  EXPECT_EQ(rvp.CorrValue, 40) << "applied";
  EXPECT_EQ(rvp.CorrAverage, 40) << "applied";
  const double kept[] = {rvp.ProcValue, rvp.SSValue, rvp.ProcAverage};
  for (std::size_t i = 0; i < std::size(kept); ++i) {
    EXPECT_EQ(kept[i], measured[i]) << i;
    EXPECT_GT(kept[i], 40) << i;
  }
  for (const auto &v : SavedVariables()) {
    if (v["Name"] != "RVP_BOT") continue;
    EXPECT_EQ(TextToFloat(v["CorrValue"].get<std::string>()), 40);
    EXPECT_NEAR(TextToFloat(v["ProcValue"].get<std::string>()), kept[0], 1e-3);
    EXPECT_NEAR(TextToFloat(v["SSvalue"].get<std::string>()), kept[1], 1e-3);
  }
  Click(NodeOf(nkSimulation, 0));
  logic->Run.OneStep();
  EXPECT_EQ(rvp.ProcValue, 40);
  EXPECT_EQ(rvp.CorrValue, 40);
  EXPECT_LE(rvp.SSValue, 40);
  EXPECT_LT(rvp.ProcAverage, kept[2]);
}

} // namespace
} // namespace zr::test
