#include <gtest/gtest.h>

#include "ExampleScenario.h"
#include "LogicFixture.h"
#include "calc/znTune.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/znRules.h"
#include "rules/znScript.h"
#include "servers/znLink.h"

namespace zr::test {
namespace {

using namespace zr::ui;

// The tracker alone, over a snapshot that writes the name (what the engineer sets) and the
// current time (what a run moves), counting its calls.
class TrackerTest : public ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    InitAppList(std::string(ZR_SETTINGS_DIR) + "/");
    app = AppAt(NewDefaultApp());
    app->filestr = "/data/a.json";
  }
  void TearDown() override {
    FreeAppList();
    ContextTest::TearDown();
  }
  void Run(const std::function<void()> &moves) {
    EditTracker::RunScope run(tracker);
    moves();
  }
  int snapshots = 0;
  bool failing = false;
  EditTracker tracker{[this](TApp &a) {
    ++snapshots;
    if (failing) throw Error("Ошибка записи");
    return a.Name + "|" + std::to_string(a.CurTime);
  }};
  TApp *app = nullptr;
};

TEST_F(TrackerTest, AChangeIsAnEditUnlessARunMadeIt) {
  EXPECT_TRUE(tracker.NeedsSave(*app)) << "never seen loaded or saved";
  tracker.Saved(*app);
  EXPECT_FALSE(tracker.NeedsSave(*app));
  Run([&] { app->CurTime += 5; });
  EXPECT_FALSE(tracker.NeedsSave(*app));

  // Changed back before a run is no edit; changed before a run stays an edit whatever the run does.
  const std::string name = app->Name;
  app->SetName("Другое");
  EXPECT_TRUE(tracker.NeedsSave(*app));
  app->SetName(name);
  EXPECT_FALSE(tracker.NeedsSave(*app));
  app->SetName("Другое");
  Run([&] {
    app->CurTime += 1;
    app->SetName(name);
  });
  EXPECT_TRUE(tracker.NeedsSave(*app));
  tracker.Saved(*app);
  EXPECT_FALSE(tracker.NeedsSave(*app));

  // What a run applies as an edit counts; what it applies without changing anything does not.
  Run([&] { tracker.Edit(app, [&] { app->SetName(name); }); });
  EXPECT_FALSE(tracker.NeedsSave(*app));
  Run([&] { tracker.Edit(app, [&] { app->SetName("Сценарий"); }); });
  EXPECT_TRUE(tracker.NeedsSave(*app));

  // Nested brackets count once; a never saved application always needs a save.
  tracker.Saved(*app);
  Run([&] { Run([&] { app->CurTime += 1; }); });
  EXPECT_FALSE(tracker.NeedsSave(*app));
  app->filestr.clear();
  EXPECT_TRUE(tracker.NeedsSave(*app));
}

TEST_F(TrackerTest, AnApplicationWhoseTextCannotBeWrittenCountsAsEdited) {
  tracker.Saved(*app);
  failing = true;
  EXPECT_TRUE(tracker.NeedsSave(*app));
  failing = false;
  EXPECT_FALSE(tracker.NeedsSave(*app));
  failing = true;
  tracker.Saved(*app);
  failing = false;
  EXPECT_TRUE(tracker.NeedsSave(*app));
  // A forgotten application is unknown again.
  tracker.Saved(*app);
  tracker.Forget(app);
  EXPECT_TRUE(tracker.NeedsSave(*app));
}

TEST_F(TrackerTest, WithTheUsersInputReportedARunWritesNoTextUntilInputComes) {
  tracker.ReportsInput(true);
  tracker.Saved(*app);
  Run([&] { app->CurTime += 1; });
  snapshots = 0;
  for (int i = 0; i < 5; ++i)
    Run([&] { app->CurTime += 1; });
  EXPECT_FALSE(tracker.NeedsSave(*app));
  EXPECT_EQ(snapshots, 0) << "steps without input between them cost no text";

  // Input takes the reference once; an edit after it is seen by the next run and kept after it.
  tracker.InputComing();
  tracker.InputComing();
  EXPECT_EQ(snapshots, 1);
  app->SetName("Другое");
  Run([&] { app->CurTime += 1; });
  EXPECT_TRUE(tracker.NeedsSave(*app));

  // Input inside a run takes nothing: the run has not ended.
  tracker.Saved(*app);
  snapshots = 0;
  Run([&] {
    app->CurTime += 1;
    tracker.InputComing();
  });
  EXPECT_EQ(snapshots, 1) << "only the comparison before the run";
  EXPECT_FALSE(tracker.NeedsSave(*app));
}

// The controller over the example application, loaded and saved through the real file.
class EditsTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    UseAppFile();
    // Without its scenario beside it: each test makes the one it needs.
    boxes.OpenPaths.push_back(files.Write("stabilizer.json", ExampleBytes()));
    logic->Commands.LoadApp();
    ASSERT_EQ(AppCount(), 1);
    app = AppAt(0);
    proc = app->Processors[0].get();
    app->SetAllActive();
    logic->Commands.SaveApp();
    ASSERT_FALSE(S().Edits.NeedsSave(*app));
  }
  void Action(const std::string &var, std::string_view param, double value, std::int32_t delay) {
    TAction a;
    a.ActionID = logic->Scenario.TakeActionID();
    a.VarName = var;
    a.StepNo = logic->Scenario.Scenario.ActionCount() + 1;
    a.ParamName = std::string(param);
    a.ParamValue = value;
    a.StepDelay = delay;
    a.VarIndex = proc->VarIndexByName(var);
    logic->Scenario.ActionAdd(a);
  }
  TempDir files;
  TApp *app = nullptr;
  TProc *proc = nullptr;
};

TEST_F(EditsTest, EveryEditOfTheEngineerIsNoticedUntilTheNextSave) {
  const struct {
    const char *what;
    std::function<void()> edit;
  } edits[] = {
      {"the application page's \"Применить\"", [&] { logic->Commands.RenameApp("Стабилизатор 2", ""); }},
      {"a formula added",
       [&] {
         Click(NodeOf(nkProc));
         logic->Commands.AddComponent(ctEF);
       }},
      {"a formula deleted",
       [&] {
         Click(NodeOf(nkFormula));
         boxes.ConfirmAnswers = {true};
         logic->Commands.Delete();
       }},
      {"a rule renamed", [&] { proc->RuleSets[0]->Engine.Rules[0]->SetComment("Переименовано"); }},
      {"a link added",
       [&] {
         proc->AddLink();
         TZantLink &link = *proc->Links.back();
         link.LinkDir = ldFromAttr;
         link.SetAttr("ProcValue");
       }},
      {"a variable's limit", [&] { proc->VarAt(0).SetParam("controlh", "91.5"); }},
      {"a set member's essential flag",
       [&] { proc->VarSets[0]->SetMemberEssential(1, !proc->VarSets[0]->MemberEssential(1)); }},
      {"a tune's gain", [&] { proc->Tunes[0]->TF(1, 1)->k += 0.5; }},
      {"a script line", [&] { proc->Scripts[0]->Source.push_back("x = 1"); }},
      {"a formula's coefficient", [&] { proc->EFs[0]->c = 7; }},
      {"the processor's period", [&] { proc->procperiod = 3; }},
  };
  for (const auto &e : edits) {
    e.edit();
    EXPECT_TRUE(S().Edits.NeedsSave(*app)) << e.what;
    logic->Commands.SaveApp();
    EXPECT_FALSE(S().Edits.NeedsSave(*app)) << e.what;
  }
}

TEST_F(EditsTest, WhatARunMovesIsNoEditAndAScenarioLimitIs) {
  Click(NodeOf(nkSimulation));
  Action("FI_FEED", kParamValue, 140, 2);
  app->RunN = 20;
  // With the accelerated mode off the countdown moves the time counter every second.
  app->SimMode = false;
  logic->Commands.SaveApp();
  logic->Run.StartRun();
  for (int i = 0; i < 5; ++i)
    logic->Run.Timer1Tick();
  EXPECT_EQ(proc->VarAt(proc->VarIndexByName("FI_FEED")).CalcValue, 140) << "the scenario's value applied";
  logic->Run.Timer2Tick();
  logic->Run.StopRun();
  logic->Run.OneStep();
  logic->Run.NSteps();
  logic->Run.ResetToStart();
  logic->Run.OPCSwitch(true);
  logic->Run.OPCSwitch(false);
  EXPECT_FALSE(S().Edits.NeedsSave(*app));

  // An edit between two ticks stays one after them.
  logic->Run.StartRun();
  logic->Run.Timer1Tick();
  logic->Commands.RenameApp("Между шагами", "");
  logic->Run.Timer1Tick();
  logic->Run.StopRun();
  EXPECT_TRUE(S().Edits.NeedsSave(*app));

  // A limit the scenario sets during the run is the engineer's edit.
  logic->Commands.SaveApp();
  logic->Run.ResetToStart();
  Action("RVP_BOT", kParamHighLimit, 58, 3);
  logic->Run.StartRun();
  for (int i = 0; i < 3; ++i)
    logic->Run.Timer1Tick();
  EXPECT_FALSE(S().Edits.NeedsSave(*app)) << "the limit is not due yet";
  for (int i = 0; i < 3; ++i)
    logic->Run.Timer1Tick();
  logic->Run.StopRun();
  EXPECT_EQ(proc->VarAt(proc->VarIndexByName("RVP_BOT")).ControlH, 58);
  EXPECT_TRUE(S().Edits.NeedsSave(*app));
}

} // namespace
} // namespace zr::test
