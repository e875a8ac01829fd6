/*
 * Tests the mode selectors ChangeReqMode, ChangeControlMode and SetRunScope on the controller that
 * LogicTest starts. The fixture builds one application whose first processor holds one set, tune,
 * formula and script, all made active, and clicks tree node 2. Each test then drives a selector by
 * item index and caption. It checks the log lines, the component's modes, the page redraws caught
 * through S().Hook or the page's Changed callback, and the solver runs counted through
 * ctx().Solver.
 */
#include <gmock/gmock.h>

#include <optional>

#include "LogicFixture.h"
#include "calc/znTune.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znVS.h"
#include "rules/znScript.h"
#include "ui/logic/ModeSelectors.h"
#include "ui/logic/PageFills.h"
#include "ui/logic/ProcessorParams.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::ElementsAre;

class ModeTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    // Create goes through the create command, and the code here needs the new application to hold
    // a processor at index 0.
    app = &Create("Завод");
    proc = app->Processors[0].get();
    proc->SetName("П1");
    // One component of each type, so index 0 of each list exists for the cases below.
    for (TComponentType type : {ctVarSet, ctTune, ctEF, ctScript})
      proc->AddAndRegister(type);
    proc->VarSets[0]->SetName("Набор");
    proc->Tunes[0]->SetName("Модель");
    proc->EFs[0]->SetName("Оценка");
    proc->Scripts[0]->SetName("Скрипт");
    app->SetAllActive();
    Click(2);
    // Object index 0 makes the first set, tune, formula or script the target of the selectors; the
    // refusal test uses index 5 to reach none.
    S().CurObj = 0;
    // Cleared so each test sees only the log lines it causes.
    view.LogMemo.clear();
  }
  TApp *app = nullptr;
  TProc *proc = nullptr;
};

// For each target, item 1 with caption "Неактивно" sets cmInactive and logs exactly one line; item
// 0 goes back to cmActive.
TEST_F(ModeTest, EverySelectorLogsOneExactLineAndRequestsTheMode) {
  struct Case {
    ReqModeTarget target;
    const char *line;
    std::function<TZantComponent &()> component;
  };
  const Case cases[] = {
      {ReqModeTarget::App, "Изменение ReqMode=Неактивно для приложения Завод",
       [&]() -> TZantComponent & { return *app; }},
      {ReqModeTarget::Proc, "Изменение ReqMode=Неактивно для процессора П1",
       [&]() -> TZantComponent & { return *proc; }},
      {ReqModeTarget::VarSet, "Изменение ReqMode=Неактивно для набора Набор",
       [&]() -> TZantComponent & { return *proc->VarSets[0]; }},
      {ReqModeTarget::Tune, "Изменение ReqMode=Неактивно для конфигурации Модель",
       [&]() -> TZantComponent & { return *proc->Tunes[0]; }},
      {ReqModeTarget::Formula, "Изменение ReqMode=Неактивно для функции Оценка",
       [&]() -> TZantComponent & { return *proc->EFs[0]; }},
      {ReqModeTarget::Script, "Изменение ReqMode=Неактивно для скрипта Скрипт",
       [&]() -> TZantComponent & { return *proc->Scripts[0]; }},
      {ReqModeTarget::SimProc, "Изменение ReqMode=Неактивно для П1",
       [&]() -> TZantComponent & { return *proc; }},
  };
  for (const Case &c : cases) {
    // Starts active so the change to inactive is a real change.
    c.component().SetModesActive();
    view.LogMemo.clear();
    ChangeReqMode(S(), c.target, 1, "Неактивно");
    EXPECT_THAT(view.LogTexts(), ElementsAre(c.line));
    EXPECT_EQ(c.component().ReqMode, cmInactive) << c.line;
    ChangeReqMode(S(), c.target, 0, "Активно");
    EXPECT_EQ(c.component().ReqMode, cmActive) << c.line;
    // One line per change: the return to active logs as well.
    EXPECT_EQ(view.LogMemo.size(), 2u);
  }
}

TEST_F(ModeTest, AfterApplyThePageShowsTheModesInEffectAndApplyKeepsThem) {
  // What a page redraws during "Применить": its actual-mode text and its selector's item.
  struct Drawn {
    std::string act;
    int req;
  };
  // Left empty when the apply step redraws nothing.
  std::optional<Drawn> drawn;
  S().Hook.FillAppPage = [&] {
    const AppPageView v = FillAppPage(S());
    drawn = Drawn{v.ActMode, v.ReqMode};
  };
  S().Hook.FillProcPage = [&] {
    const ProcPageView v = FillProcPage(S());
    drawn = Drawn{v.ActMode, v.ReqMode};
  };
  S().Hook.FillVarSetHeader = [&] {
    const VarSetHeaderView v = FillVarSetHeader(S());
    drawn = Drawn{v.ActMode, v.ReqMode};
  };
  TunePage &tunePage = logic->Tunes.Tune;
  // The tune page then opens without asking to bind a set, which the empty box check below relies
  // on.
  proc->Tunes[0]->AssociateVarSet(0); // opens without the question to bind it
  tunePage.Changed = [&] { drawn = Drawn{tunePage.ActModeText, tunePage.ReqModeIndex}; };
  ScriptPage &scriptPage = logic->Tunes.Script;
  scriptPage.Changed = [&] { drawn = Drawn{scriptPage.ActModeText, scriptPage.ReqModeIndex}; };

  struct Case {
    ReqModeTarget target;
    std::int32_t kind;
    std::function<TZantComponent &()> component;
    std::function<void()> apply;
  };
  const Case cases[] = {
      {ReqModeTarget::App, nkApp, [&]() -> TZantComponent & { return *app; },
       [&] { logic->Commands.RenameApp(app->Name, app->Comment); }},
      {ReqModeTarget::Proc, nkProc, [&]() -> TZantComponent & { return *proc; },
       [&] {
         ApplyProcessorParams(S(), {proc->Name, proc->Comment, FloatToText(proc->procperiod), true, true,
                                    app->SimMode, proc->initinnotozero});
       }},
      {ReqModeTarget::VarSet, nkVarSet, [&]() -> TZantComponent & { return *proc->VarSets[0]; },
       [&] { logic->Pages.Sets.ApplyHeader("Набор", ""); }},
      {ReqModeTarget::Tune, nkTune, [&]() -> TZantComponent & { return *proc->Tunes[0]; },
       [&] { tunePage.Apply("Модель", ""); }},
      {ReqModeTarget::Script, nkScript, [&]() -> TZantComponent & { return *proc->Scripts[0]; },
       [&] { scriptPage.Apply("Скрипт", ""); }},
      // "Проверить" redraws the page as well.
      {ReqModeTarget::Script, nkScript, [&]() -> TZantComponent & { return *proc->Scripts[0]; },
       [&] { scriptPage.Check(); }},
  };
  // Six cases times two modes give twelve runs, each starting from the opposite mode.
  for (const Case &c : cases)
    for (const TComponentMode mode : {cmInactive, cmActive}) {
      TZantComponent &component = c.component();
      SCOPED_TRACE(component.Name + " -> " + ModeText(mode));
      // The selector item for the mode, passed to ChangeReqMode as the user's choice.
      const int chosen = ModeItem(mode);
      // The page opens showing the other mode.
      if (mode == cmInactive)
        component.SetModesActive();
      else
        component.SetModesInactive();
      Click(NodeOf(c.kind));
      // Opening the page must raise no dialog, or the run would depend on a box answer.
      ASSERT_TRUE(boxes.Boxes.empty());
      ChangeReqMode(S(), c.target, chosen, ModeText(mode));
      ASSERT_EQ(component.ReqMode, mode);
      // Read before applying: the apply step must leave the actual mode as it was.
      const TComponentMode act = component.ActMode;
      drawn.reset();
      c.apply();
      EXPECT_EQ(component.ReqMode, mode);
      EXPECT_EQ(component.ActMode, act);
      // A page that redraws nothing leaves its selector on the item chosen.
      EXPECT_EQ(drawn ? drawn->req : chosen, chosen);
      if (drawn) {
        // The redrawn actual-mode text follows the actual mode, not the one requested.
        EXPECT_EQ(drawn->act, ModeText(act));
      }
    }
  // The pages outlive what they drew into: the checked script's results are cleared at teardown.
  S().Hook.FillAppPage = S().Hook.FillProcPage = S().Hook.FillVarSetHeader = nullptr;
  // Cleared so no callback runs into this test's locals after it ends.
  tunePage.Changed = scriptPage.Changed = nullptr;
}

// Covers a mode the target refuses, an object index out of range, and no current processor.
TEST_F(ModeTest, ARefusedModeIsLoggedAndChangesNothingAndNoComponentLogsNothing) {
  TVarSet &set = *proc->VarSets[0];
  // Item 2 is logged like any change, but a set keeps cmActive.
  ChangeReqMode(S(), ReqModeTarget::VarSet, 2, "Наблюдение"); // only applications and processors
  EXPECT_THAT(view.LogTexts(), ElementsAre("Изменение ReqMode=Наблюдение для набора Набор"));
  EXPECT_EQ(set.ReqMode, cmActive);

  view.LogMemo.clear();
  S().CurObj = 5;
  ChangeReqMode(S(), ReqModeTarget::Formula, 1, "Неактивно");
  S().CurProcessor = nullptr;
  ChangeReqMode(S(), ReqModeTarget::Proc, 1, "Неактивно");
  // With no component to change, not even a log line appears.
  EXPECT_TRUE(view.LogMemo.empty());
  EXPECT_EQ(proc->ReqMode, cmActive);
}

// Control mode starts at cmAut. Choosing item 1 again logs nothing, yet it still runs the solver
// once and refills the simulation page.
TEST_F(ModeTest, ControlModeLogsOnlyAChangeButAlwaysRunsTheSolverAndRefills) {
  int refills = 0;
  int solves = 0;
  S().Hook.SetupSimPage = [&] { ++refills; };
  ctx().Solver = [&](TProc &) { ++solves; };
  proc->controlmode = cmAut;
  ChangeControlMode(S(), 1);
  EXPECT_TRUE(view.LogMemo.empty());
  EXPECT_EQ(solves, 1);
  EXPECT_EQ(refills, 1);
  ChangeControlMode(S(), 0);
  EXPECT_EQ(proc->controlmode, cmMan);
  // In manual mode the solver is not called, though the page still refills.
  EXPECT_EQ(solves, 1); // MAN: the solver is off
  EXPECT_EQ(refills, 2);
  ChangeControlMode(S(), 1);
  // Only the two real changes, to manual and back, are logged.
  EXPECT_THAT(view.LogTexts(), ElementsAre("Изменение режима управления на \"Ручной\" для П1",
                                           "Изменение режима управления на \"Авт.\" для П1"));
  // Index -1 keeps the mode but still refills.
  ChangeControlMode(S(), -1); // nothing chosen
  EXPECT_EQ(proc->controlmode, cmAut);
  EXPECT_EQ(refills, 3);
}

// SetRunScope writes PacketGo of the current application.
TEST_F(ModeTest, RunScopeSetsTheApplicationsFlag) {
  SetRunScope(S(), false);
  EXPECT_FALSE(app->PacketGo);
  SetRunScope(S(), true);
  EXPECT_TRUE(app->PacketGo);
  S().CurApp = -1;
  // With CurApp at -1, the flag keeps its last value.
  SetRunScope(S(), false); // nothing current
  EXPECT_TRUE(app->PacketGo);
}

} // namespace
} // namespace zr::test
