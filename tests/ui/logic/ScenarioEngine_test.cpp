/*
 * Tests of the scenario engine against one application whose first processor holds DV1, CV1 and
 * MV1, a formula writing CV1 and a single variable set VS of all three. The engine talks to a fake
 * view and fake dialogs. Each test queues the dialogs' answers first (YesNo, OpenPaths, SavePaths,
 * NewScenarios, OnStep), calls a click handler, then checks the recorded boxes, the table cells
 * and the engine's fields. The areas covered are a missing scenario, creating, saving, loading,
 * the lookup beside the application's file, applying actions per call and per run tick, row moves
 * and deletes, and the step dialog's cascade and confirm.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "LogicFixture.h"
#include "Refusal.h"
#include "ScenarioFakes.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znVS.h"
#include "model/znVar.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::ElementsAre;

// Every action gets set VS and role CV whatever the variable is, so tests that open the step
// dialog on it override RoleName. VarIndex starts at -1, and the run test sets a stored index
// afterwards where it matters.
TAction Make(std::int32_t step, std::int32_t delay, const std::string &var, std::string_view param,
             double value = 0, bool on = true) {
  TAction a;
  a.VarSetName = "VS";
  a.RoleName = "CV";
  a.VarName = var;
  a.StepNo = step;
  a.ParamName = std::string(param);
  a.ParamValue = value;
  a.OnFlag = on;
  a.StepDelay = delay;
  a.VarIndex = -1;
  return a;
}

// An application with a DV, a CV with limits, an MV, a formula writing the CV and one set of the three.
class ScenarioTest : public LogicTest {
protected:
  // The view and dialogs are bound to the engine before the application exists, so the simulation
  // click at the end already reaches them.
  void SetUp() override {
    LogicTest::SetUp();
    scenarioView.Engine = &E();
    E().View = &scenarioView;
    dialogs.Bind(E());
    E().Boxes = &dialogs;
    app = &Create();
    proc = app->Processors[0].get();
    // The order of adding fixes the indices DV1 = 0, CV1 = 1, MV1 = 2. The set's members, the
    // formula's output and the VarIndex values checked later all rely on it.
    for (auto [name, role] : {std::pair{"DV1", vrDV}, std::pair{"CV1", vrCV}, std::pair{"MV1", vrMV}}) {
      auto &v = static_cast<TVar &>(*proc->AddAndRegister(ctVar));
      v.SetName(name);
      v.Role = role;
    }
    // The limits 80 and 20 are the starting values that the run test's HighLimit and LowLimit
    // actions replace with 70 and 30.
    Var("CV1").SetLimitRange("0", "100");
    Var("CV1").SetControlH(80);
    Var("CV1").SetControlL(20);
    formula = static_cast<TEF *>(proc->AddAndRegister(ctEF));
    // Output index 1 is CV1, so an Optimization action on CV1 reaches this formula's
    // optimizationactive flag.
    formula->outputid = 1;
    formula->outputorder = proc->VarAt(1).Order;
    // The new processor's own set becomes the one set.
    ASSERT_EQ(proc->VarSetCount(), 1);
    TVarSet *set = proc->VarSets[0].get();
    set->SetName("VS");
    for (std::int32_t i = 0; i < 3; ++i)
      set->AddMember(i);
    // The lists are rebuilt after the members are added, and the step dialog reads its role and
    // variable choices from them.
    set->RebuildLists();
    app->SetAllActive();
    Click(NodeOf(nkSimulation));
  }
  ScenarioEngine &E() { return logic->Scenario; }
  // The variable is found by name on each call, so it still works after DeleteVar shifts the
  // indices.
  TVar &Var(const std::string &name) { return proc->VarAt(proc->VarIndexByName(name)); }
  // A named scenario with the actions, as the dialogs would leave it.
  void Start(std::initializer_list<TAction> actions) {
    // A new scenario named "S" replaces whatever was there, so each call starts from exactly the
    // given actions.
    E().NewScenario("S", "");
    for (const TAction &a : actions)
      E().ActionAdd(a);
  }
  std::string Write(const std::string &name, const std::string &text) {
    // Files go into the program's folder in binary mode, so the "\n" separators reach the reader
    // unchanged.
    const std::string path = (program.Path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  FakeScenarioView scenarioView;
  FakeScenarioDialogs dialogs;
  TApp *app = nullptr;
  TProc *proc = nullptr;
  TEF *formula = nullptr;
};

TEST_F(ScenarioTest, AtStartThereIsNoScenarioAndTheCommandsThatNeedOneSaySo) {
  // A default-constructed engine shows the state before any scenario: NextAction 0, disabled, and
  // a table with only its header row.
  ScenarioEngine fresh;
  EXPECT_EQ(fresh.NextAction, 0);
  EXPECT_EQ(fresh.LabelText, "Следующее действие: 0");
  EXPECT_FALSE(fresh.Enabled);
  EXPECT_EQ(fresh.Table.RowCount(), 1);
  EXPECT_EQ(fresh.Table.Cell(8, 0), "ID переменной");
  EXPECT_EQ(E().Table.Cell(0, 0), "№");

  // Row 0 is the header, so a delete there shows nothing at all.
  scenarioView.Row = 0;
  E().DeleteClick(); // no row: nothing at all
  scenarioView.Row = 1;
  E().DeleteClick();
  E().SaveClick();
  E().AddClick();
  E().TableDoubleClick();
  E().UpClick();
  // Five commands on row 1 give three "no scenario" boxes between them, and none of them opens the
  // step dialog.
  EXPECT_THAT(dialogs.Boxes,
              ElementsAre("! " + std::string(kNoScenarioText), "! " + std::string(kNoScenarioText),
                          "! " + std::string(kNoScenarioText)));
  EXPECT_TRUE(dialogs.StepOpened.empty());
}

TEST_F(ScenarioTest, CreateAsksBeforeReplacingAndAnEmptyNameLeavesNoScenario) {
  dialogs.NewScenarios = {NewScenarioModel{"Пуск", "первый"}};
  dialogs.NewScenarioApply = {true};
  // With no scenario yet, CreateClick takes the queued name and comment without asking.
  E().CreateClick(); // none exists: no question
  EXPECT_TRUE(E().Scenario.Exists());
  EXPECT_TRUE(scenarioView.Enabled);
  EXPECT_EQ(scenarioView.Name, "Пуск");
  EXPECT_EQ(scenarioView.Comment, "первый");
  E().ActionAdd(Make(1, 0, "DV1", kParamValue, 1));
  EXPECT_EQ(E().Table.RowCount(), 2);

  // A "no" to the replace warning keeps the existing scenario with its one action.
  dialogs.YesNo = {false};
  E().CreateClick();
  EXPECT_EQ(E().Scenario.ActionCount(), 1);
  EXPECT_THAT(dialogs.Boxes, ElementsAre("? Предупреждение: Текущий сценарий будет удален. Продолжить?"));

  dialogs.YesNo = {true};
  dialogs.NewScenarios = {NewScenarioModel{"", "c"}};
  dialogs.NewScenarioApply = {true};
  // An empty name is refused with an error box and leaves no scenario at all, not the previous
  // one.
  E().CreateClick();
  EXPECT_FALSE(E().Scenario.Exists());
  EXPECT_EQ(dialogs.Boxes.back(), "x Заполните название сценария");
  // The page shows the reset scenario, not the old name and rows.
  EXPECT_EQ(scenarioView.Name, "");
  EXPECT_EQ(E().Table.RowCount(), 1);
  E().SaveClick();
  EXPECT_EQ(dialogs.Boxes.back(), "! " + std::string(kNoScenarioText));
}

// The suffix test compares only the last three bytes, case-sensitively: "a" becomes "a.scn",
// "b.SCN" becomes "b.SCN.scn", and "cscn" is kept as it is although it has no dot.
TEST_F(ScenarioTest, SaveAppendsTheSuffixByItsLastThreeBytesAndStoresOnlyAfterSuccess) {
  Start({Make(1, 0, "DV1", kParamValue, 2.5)});
  struct Case {
    const char *chosen;
    const char *written;
  };
  for (const Case &c :
       {Case{"a", "a.scn"}, Case{"b.SCN", "b.SCN.scn"}, Case{"cscn", "cscn"}, Case{"d.scn", "d.scn"}}) {
    const std::string chosen = (program.Path() / c.chosen).string();
    dialogs.SavePaths = {chosen};
    E().SaveClick();
    const std::string written = (program.Path() / c.written).string();
    EXPECT_TRUE(std::filesystem::is_regular_file(written)) << c.chosen;
    EXPECT_EQ(E().ScenarioPath, written);
    EXPECT_EQ(app->ScenarioFileName, c.written);
  }
  // A failed write raises and changes neither name.
  dialogs.SavePaths = {(program.Path() / "no" / "e.scn").string()};
  EXPECT_THROW(E().SaveClick(), Error);
  EXPECT_EQ(app->ScenarioFileName, "d.scn");
  EXPECT_EQ(E().ScenarioPath, (program.Path() / "d.scn").string());
  // Cancel still rebuilds the table.
  const int shown = scenarioView.TableShows;
  E().SaveClick();
  EXPECT_EQ(scenarioView.TableShows, shown + 1);
}

TEST_F(ScenarioTest, LoadTakesAGoodFileWholeAndAFailedOneChangesNothing) {
  // The old path, file name and NextAction 0 are set by hand so that a failed load can be seen to
  // leave each of them alone.
  Start({Make(1, 3, "DV1", kParamValue, 2.5)});
  E().ScenarioPath = "/old.scn";
  app->ScenarioFileName = "old.scn";
  E().NextAction = 0;
  // This file ends before its action is complete, so LoadClick throws.
  const std::string bad = Write("bad.scn", "B\n\n1\n1\nVS\nDV\nDV1\n5\n");
  dialogs.YesNo = {true};
  dialogs.OpenPaths = {bad};
  EXPECT_THROW(E().LoadClick(), Error);
  EXPECT_EQ(E().Scenario.ScenarioName, "S");
  EXPECT_EQ(E().Scenario.ActionCount(), 1);
  EXPECT_EQ(E().ScenarioPath, "/old.scn");
  EXPECT_EQ(app->ScenarioFileName, "old.scn");
  EXPECT_EQ(E().NextAction, 0);

  dialogs.YesNo = {false};
  // A "no" to the replace warning loads nothing and leaves NextAction unchanged.
  E().LoadClick();
  EXPECT_EQ(E().NextAction, 0); // No: nothing at all

  // This file holds a name, a comment and zero actions. A successful load still sets NextAction to
  // 1, takes the full path, and stores only the file name in the application.
  const std::string good = Write("good.scn", "G\nc\n0\n");
  dialogs.YesNo = {true};
  dialogs.OpenPaths = {good};
  E().LoadClick();
  EXPECT_EQ(E().Scenario.ScenarioName, "G");
  EXPECT_EQ(scenarioView.Name, "G");
  EXPECT_EQ(E().ScenarioPath, good);
  EXPECT_EQ(app->ScenarioFileName, "good.scn");
  EXPECT_EQ(E().NextAction, 1);
  EXPECT_TRUE(scenarioView.Enabled);
}

TEST_F(ScenarioTest, TheApplicationsScenarioIsLookedForOnlyBesideItsFile) {
  // The same valid one-action text is written into the program folder and into its subfolder
  // "sub".
  const std::string text = "Из файла\n\n1\n4\nVS\nDV\nDV1\n1\nValue\nTrue\n7\n0\n2\n0\n-------\n";
  Write("s.scn", text);
  std::filesystem::create_directory(program.Path() / "sub");
  Write("sub/other.scn", text);
  Write("broken.scn", "X\n\nmany\n");
  // The application's file is placed in the program folder, and that folder is the only one
  // searched for the scenario.
  app->filestr = (program.Path() / "app.json").string();
  struct Case {
    const char *stored;
    bool found;
    bool error;
  };
  // Only the last component of the stored name counts, with either "/" or "\" as separator.
  // Folders, "..", an empty name and names found only in a subfolder are not found.
  const Case cases[] = {
      {"s.scn", true, false},
      {"/somewhere/else/s.scn", true, false}, // only the last component counts
      {"C:\\work\\s.scn", true, false},
      {"other.scn", false, false}, // in a subfolder: not found
      {"sub/..", false, false},
      {"", false, false},
      {"..", false, false},
      {"sub", false, false}, // a folder is no file
      {"missing.scn", false, false},
      {"broken.scn", false, true},
  };
  for (const Case &c : cases) {
    // Each case starts from a two-action scenario, so a miss is seen to leave an empty scenario
    // (no name, no actions, header only) rather than the old one.
    Start({Make(1, 0, "CV1", kParamHighLimit, 90), Make(2, 0, "CV1", kParamHighLimit, 91)});
    dialogs.Boxes.clear();
    app->ScenarioFileName = c.stored;
    S().Hook.LoadAppScenario();
    EXPECT_EQ(E().Scenario.ScenarioName, c.found ? "Из файла" : "") << c.stored;
    EXPECT_EQ(E().Scenario.ActionCount(), c.found ? 1 : 0) << c.stored;
    EXPECT_EQ(E().Table.RowCount(), c.found ? 2 : 1) << c.stored;
    EXPECT_EQ(dialogs.Boxes.size(), c.error ? 1u : 0u) << c.stored;
    if (c.error) {
      EXPECT_THAT(dialogs.Boxes[0], ::testing::StartsWith("x Ошибка чтения сценария: строка 3"));
    }
  }
}

TEST_F(ScenarioTest, OneDueActionIsAppliedPerCallWithItsLabel) {
  // The cumulative due times are 0, 0, 0 and 5, so three actions are due at once at time 0.
  Start({Make(1, 0, "DV1", kParamValue, 1), Make(2, 0, "DV1", kParamValue, 2),
         Make(3, 0, "DV1", kParamValue, 3), Make(4, 5, "DV1", kParamValue, 4)});
  EXPECT_EQ(E().NextAction, 1);
  E().OrdRefresh();
  EXPECT_EQ(scenarioView.Label, "Следующий сценарий=1");
  // Each List call applies at most one due action, even when several are due at its time.
  E().List(0);
  EXPECT_EQ(Var("DV1").CalcValue, 1);
  EXPECT_EQ(scenarioView.Label, "Следующее действие: 1 Value 0  0");
  E().List(0);
  EXPECT_EQ(Var("DV1").CalcValue, 2);
  E().List(0);
  EXPECT_EQ(Var("DV1").CalcValue, 3);
  // At 4.5 the fourth action, due at 5, is not yet due, and the label shows the time and the due
  // time.
  E().List(4.5); // the fourth is due at 5
  EXPECT_EQ(Var("DV1").CalcValue, 3);
  EXPECT_EQ(scenarioView.Label, "Следующее действие: 4 Value 4.5  5");
  E().List(5);
  EXPECT_EQ(Var("DV1").CalcValue, 4);
  EXPECT_EQ(E().NextAction, 5);
  // Past the last action the label reads an empty action and nothing more happens.
  E().List(6);
  EXPECT_EQ(scenarioView.Label, "Следующее действие: 5  6  0");
  EXPECT_EQ(E().NextAction, 5);
  // The search of a rebuild: nothing due any more hides the label.
  app->CurTime = 5.6;
  E().TableChange();
  EXPECT_EQ(E().NextAction, 0);
  EXPECT_FALSE(scenarioView.LabelVisible);
  // With NextAction 0, List leaves the label as it was.
  E().List(7);
  EXPECT_EQ(scenarioView.Label, "Следующее действие: 5  6  0");
}

TEST_F(ScenarioTest, MovesAndDeletesFollowTheSelectedRowWithinTheTable) {
  // The delays 1, 2 and 3 give start times 1, 3 and 6 in column 7, and column 1 holds the
  // variable's name.
  Start({Make(1, 1, "A", kParamValue), Make(2, 2, "B", kParamValue), Make(3, 3, "C", kParamValue)});
  const auto names = [&] {
    std::string s;
    for (int r = 1; r < E().Table.RowCount(); ++r)
      s += E().Table.Cell(1, r);
    return s;
  };
  scenarioView.Row = 1;
  // Moving the first row up changes nothing and the selection stays on row 1.
  E().UpClick();
  EXPECT_EQ(names(), "ABC");
  EXPECT_EQ(scenarioView.Row, 1);
  // Moving down takes the selection with the row to row 2, and the start times are recomputed: A's
  // becomes B's delay 2 plus its own 1, giving 3.
  E().DownClick();
  EXPECT_EQ(names(), "BAC");
  EXPECT_EQ(scenarioView.Row, 2);
  EXPECT_EQ(E().Table.Cell(7, 2), "3"); // A now starts after B's delay
  // Moving the last row down changes nothing.
  scenarioView.Row = 3;
  E().DownClick();
  EXPECT_EQ(names(), "BAC");
  // Up, delete and double click on a row beyond the count are all ignored without a box or dialog.
  scenarioView.Row = 4; // beyond the count: ignored
  E().UpClick();
  E().DeleteClick();
  E().TableDoubleClick();
  EXPECT_EQ(names(), "BAC");
  EXPECT_TRUE(dialogs.StepOpened.empty());
  scenarioView.Row = 1;
  // After the delete, the rows are renumbered and C's start becomes A's 1 plus its own 3, giving
  // 4.
  E().DeleteClick();
  EXPECT_EQ(names(), "AC");
  EXPECT_EQ(E().Table.Cell(0, 2), "2");
  EXPECT_EQ(E().Table.Cell(7, 2), "4"); // C starts earlier by B's delay
}

TEST_F(ScenarioTest, TheNameAndCommentBoxesWriteBack) {
  Start({});
  // The name and comment boxes write straight into the scenario's fields.
  E().NameChanged("Новое");
  E().CommentChanged("к");
  EXPECT_EQ(E().Scenario.ScenarioName, "Новое");
  EXPECT_EQ(E().Scenario.ScenarioComment, "к");
}

// The step dialog as "Добавить действие" and a double click open it.
class StepDialogTest : public ScenarioTest {
protected:
  // This is the model the fake dialogs hold for the last opened step dialog, so it is only
  // meaningful after AddClick or a double click opened one.
  StepDialogModel &M() { return *dialogs.Step; }
  // Chooses set, role, variable and parameter by their texts.
  void Pick(const std::string &role, const std::string &var, std::string_view param) {
    M().ChooseVarSet(0);
    M().ChooseRole(Index(M().Roles, role));
    M().ChooseVar(Index(M().Vars, var));
    M().ChooseParam(Index(M().Params, std::string(param)));
  }
  // The result is -1 when the text is absent, and a Choose call with it then selects nothing.
  static int Index(const ChoiceList &list, const std::string &text) {
    for (std::size_t i = 0; i < list.Items.size(); ++i)
      if (list.Items[i] == text) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(StepDialogTest, TheCascadeFillsAndEnablesEachListInTurn) {
  Start({});
  E().AddClick();
  ASSERT_THAT(dialogs.StepOpened, ElementsAre("add"));
  StepDialogModel &m = M();
  EXPECT_EQ(m.ConfirmCaption, "Добавить");
  EXPECT_THAT(m.VarSets.Items, ElementsAre("VS"));
  EXPECT_TRUE(m.VarSets.Enabled);
  // Before a set is chosen, only the set list is enabled.
  EXPECT_FALSE(m.Roles.Enabled || m.Vars.Enabled || m.Params.Enabled || m.StepNo.Enabled || m.Delay.Enabled);

  EXPECT_TRUE(m.ChooseVarSet(0));
  // Choosing the set fills the roles in the order CV, MV, DV and enables the step and delay boxes
  // as well.
  EXPECT_THAT(m.Roles.Items, ElementsAre("CV", "MV", "DV"));
  EXPECT_TRUE(m.Roles.Enabled && m.StepNo.Enabled && m.Delay.Enabled);
  EXPECT_FALSE(m.Vars.Enabled);
  EXPECT_TRUE(m.ChooseRole(1));
  EXPECT_THAT(m.Vars.Items, ElementsAre("MV1"));
  EXPECT_TRUE(m.Vars.Enabled);
  EXPECT_TRUE(m.ChooseVar(0));
  EXPECT_EQ(m.Params.Items.size(), 5u);
  EXPECT_EQ(m.Params.Items[0], "Минимальное значение ограничения переменной");
  EXPECT_THAT(m.OnOff.Items, ElementsAre("Активно", "Неактивно"));
  EXPECT_FALSE(m.Value.Enabled || m.OnOff.Enabled);
  // ReqMode, index 2 of the five parameters, shows the on/off choice, and Value, index 3, hides it
  // again.
  EXPECT_TRUE(m.ChooseParam(2)); // ReqMode
  EXPECT_TRUE(m.OnOffShown && m.OnOff.Enabled && m.Value.Enabled);
  EXPECT_TRUE(m.ChooseParam(3)); // Value
  EXPECT_FALSE(m.OnOffShown);
  // The same item again is no change; another set choice clears what follows.
  EXPECT_FALSE(m.ChooseVar(0));
  EXPECT_EQ(m.Params.Selected, 3);
  EXPECT_FALSE(m.ChooseVarSet(0));
  EXPECT_EQ(m.Vars.Selected, 0);
  EXPECT_FALSE(m.ChooseRole(7));
}

TEST_F(StepDialogTest, ConfirmWarnsOrAddsWithTheStepNumberClamped) {
  Start({Make(1, 1, "DV1", kParamValue), Make(2, 1, "DV1", kParamValue)});
  // The counter is set to 40 so the ActionIDs of the added actions can be checked: 40 to 44 for
  // the five adds.
  E().ActionCounter = 40;
  dialogs.OnStep = [this](StepDialogModel &m) {
    m.ChooseVarSet(0);
    // With only the set chosen, Confirm reports Missing and adds nothing.
    EXPECT_EQ(m.Confirm(), StepDialogModel::Result::Missing);
    Pick("MV", "MV1", kParamReqMode);
    m.ChooseOnOff(1);
    m.Delay.Text = "4";
    struct Case {
      const char *step;
      std::int32_t placed;
    };
    // The step number is placed within 1 to count+1. With two actions, "" gives 3. With three, "0"
    // gives 4, the end. "99" clamps to the end, 5. Surrounding spaces are trimmed.
    for (const Case &c : {Case{"", 3}, Case{"0", 4}, Case{"99", 5}, Case{"1", 1}, Case{" 2 ", 2}}) {
      m.StepNo.Text = c.step;
      ASSERT_EQ(m.Confirm(), StepDialogModel::Result::Added);
      // Entry with the action count reads the most recently added action, whatever run position it
      // got.
      const TAction &last = E().Scenario.Entry(E().Scenario.ActionCount());
      EXPECT_EQ(last.StepNo, c.placed) << c.step;
    }
    m.StepNo.Text = "E5";
    // "E5" is no integer, so Confirm throws and takes no ActionID.
    EXPECT_THROW(m.Confirm(), Error);
  };
  E().AddClick();
  EXPECT_EQ(E().Scenario.ActionCount(), 7);
  // Entry(3) is the first action this dialog added. Its value is 0 because ReqMode takes its
  // on/off flag instead, and its VarIndex is 2, MV1's.
  const TAction &a = E().Scenario.Entry(3);
  EXPECT_EQ(a.ActionID, 40);
  EXPECT_EQ(a.VarName, "MV1");
  EXPECT_EQ(a.RoleName, "MV");
  EXPECT_EQ(a.VarSetName, "VS");
  EXPECT_FALSE(a.OnFlag);
  EXPECT_EQ(a.ParamValue, 0.0);
  EXPECT_EQ(a.StepDelay, 4);
  EXPECT_EQ(a.VarIndex, 2);
  EXPECT_EQ(E().ActionCounter, 45); // the refused text took no number
  EXPECT_EQ(E().NextAction, 1);
}

TEST_F(StepDialogTest, TypedTextThatIsNoNumberIsRefusedAndStoresNoAction) {
  Start({Make(1, 1, "DV1", kParamValue)});
  dialogs.OnStep = [this](StepDialogModel &m) {
    Pick("CV", "CV1", kParamHighLimit);
    struct Case {
      const char *value, *step, *delay;
      const char *refusal; // empty where the action is added
    };
    // The value accepts a comma decimal and an exponent, but "1,2,3" is refused. Step and delay
    // must be integers. An empty delay means 0, and a negative delay is refused with its text
    // quoted as typed.
    const Case cases[] = {
        {"abc", "", "", "Ошибка преобразования: 'abc' не является числом"},
        {"", "", "", "Ошибка преобразования: '' не является числом"},
        {"1,2,3", "", "", "Ошибка преобразования: '1,2,3' не является числом"},
        {"1", "x", "", "Ошибка преобразования: 'x' не является целым числом"},
        {"1", "2,9", "", "Ошибка преобразования: '2,9' не является целым числом"},
        {"1", "", "5 мин", "Ошибка преобразования: '5 мин' не является целым числом"},
        {"1", "", "-5", "Ошибка: задержка шага не может быть меньше нуля: '-5'"},
        {"1", "1", " -1 ", "Ошибка: задержка шага не может быть меньше нуля: ' -1 '"},
        {" 1,35 ", "", "", ""},
        {"-2e1", "1", "3", ""},
    };
    for (const Case &c : cases) {
      m.Value.Text = c.value;
      m.StepNo.Text = c.step;
      m.Delay.Text = c.delay;
      const std::int32_t before = E().Scenario.ActionCount();
      // RefusalOf yields the refusal's text, or an empty string when Confirm went through.
      EXPECT_EQ(RefusalOf([&] { m.Confirm(); }), c.refusal);
      EXPECT_EQ(E().Scenario.ActionCount(), before + (*c.refusal ? 0 : 1)) << c.value;
    }
  };
  E().AddClick();
  ASSERT_EQ(E().Scenario.ActionCount(), 3);
  // "-2e1" was placed at step 1, which pushes " 1,35 " from run position 2 to 3.
  EXPECT_EQ(E().Scenario.RunAt(3).ParamValue, 1.35);
  EXPECT_EQ(E().Scenario.RunAt(3).StepDelay, 0);
  EXPECT_EQ(E().Scenario.RunAt(1).ParamValue, -20);
  EXPECT_EQ(E().Scenario.RunAt(1).StepDelay, 3);
}

TEST_F(StepDialogTest, AHundredAndFirstActionIsRefusedWithTheDialogOpen) {
  Start({});
  // One hundred actions are the limit checked here.
  for (int i = 0; i < 100; ++i)
    E().ActionAdd(Make(0, 1, "DV1", kParamValue));
  const std::int32_t counter = E().ActionCounter;
  dialogs.OnStep = [this](StepDialogModel &m) {
    Pick("DV", "DV1", kParamValue);
    m.Value.Text = "1.5";
    // The hundred-and-first Confirm throws inside the dialog, so neither the count nor the counter
    // moves.
    EXPECT_THROW(m.Confirm(), Error);
  };
  E().AddClick();
  EXPECT_EQ(E().Scenario.ActionCount(), 100);
  EXPECT_EQ(E().ActionCounter, counter);
}

TEST_F(StepDialogTest, EditPrefillsTheActionAndKeepsItsRunPosition) {
  // The ReqMode action is given step 2 and the value action step 1, so the table shows the value
  // action first and the mode action at row 2.
  TAction mode = Make(2, 6, "MV1", kParamReqMode, 0, false);
  mode.RoleName = "MV";
  TAction value = Make(1, 1, "DV1", kParamValue, 2.25);
  value.RoleName = "DV";
  Start({mode, value});
  E().ActionCounter = 9;
  scenarioView.Row = 2; // the ReqMode action runs second
  dialogs.OnStep = [this](StepDialogModel &m) {
    EXPECT_EQ(m.ConfirmCaption, "Изменить");
    EXPECT_EQ(m.VarSets.SelectedText(), "VS");
    EXPECT_EQ(m.Roles.SelectedText(), "MV");
    EXPECT_EQ(m.Vars.SelectedText(), "MV1");
    EXPECT_EQ(m.Params.SelectedText(), "ReqMode");
    EXPECT_EQ(m.OnOff.SelectedText(), "Неактивно");
    EXPECT_TRUE(m.OnOffShown);
    EXPECT_EQ(m.StepNo.Text, "2");
    EXPECT_FALSE(m.StepNo.Enabled);
    EXPECT_EQ(m.Delay.Text, "6");
    // A new set choice keeps the run position fixed.
    m.ChooseVarSet(-1);
    m.VarSets.Selected = -1;
    m.ChooseVarSet(0);
    EXPECT_FALSE(m.StepNo.Enabled);
    m.ChooseRole(1);
    m.ChooseVar(0);
    m.ChooseParam(2);
    m.ChooseOnOff(1);
    // The typed step is ignored: an edit keeps the action at run position 2, and only its fields
    // and ActionID change.
    m.StepNo.Text = "1";
    EXPECT_EQ(m.Confirm(), StepDialogModel::Result::Edited);
  };
  E().TableDoubleClick();
  ASSERT_THAT(dialogs.StepOpened, ElementsAre("edit 2"));
  ASSERT_EQ(E().Scenario.ActionCount(), 2);
  const TAction &edited = E().Scenario.RunAt(2);
  EXPECT_EQ(edited.VarName, "MV1");
  EXPECT_FALSE(edited.OnFlag);
  EXPECT_EQ(edited.StepDelay, 6);
  // An edit takes the next counter number, 9, instead of keeping the old ID.
  EXPECT_EQ(edited.ActionID, 9); // a new number
  EXPECT_EQ(E().Scenario.RunAt(1).VarName, "DV1");

  // The value of a value action is shown in full; a set that is gone leaves the later lists empty.
  scenarioView.Row = 1;
  // The value is shown as stored, "2.25", without rounding.
  dialogs.OnStep = [](StepDialogModel &m) { EXPECT_EQ(m.Value.Text, "2.25"); };
  E().TableDoubleClick();
  // Renaming the set makes the stored set name "VS" match nothing, so the prefill finds no set and
  // Confirm reports Missing.
  proc->VarSets[0]->SetName("VS2");
  dialogs.OnStep = [](StepDialogModel &m) {
    EXPECT_FALSE(m.VarSets.HasSelection());
    EXPECT_TRUE(m.Roles.Items.empty() && m.Vars.Items.empty() && m.Params.Items.empty());
    EXPECT_EQ(m.Confirm(), StepDialogModel::Result::Missing);
  };
  E().TableDoubleClick();
}

TEST_F(StepDialogTest, WithoutAProcessorAddOpensNothing) {
  Start({});
  // Without a current processor, AddClick opens no dialog and shows no box.
  S().CurProcessor = nullptr;
  E().AddClick();
  EXPECT_TRUE(dialogs.StepOpened.empty());
  EXPECT_TRUE(dialogs.Boxes.empty());
}

// A run through the run control: each action on the tick it falls due, a reset replays, and a saved
// and reloaded scenario runs the same.
TEST_F(ScenarioTest, ARunAppliesEachActionOnItsTick) {
  // GONE gets index 3 and MOVED index 4. The actions below store those indices before GONE is
  // deleted.
  auto &gone = static_cast<TVar &>(*proc->AddAndRegister(ctVar));
  gone.SetName("GONE");
  auto &moved = static_cast<TVar &>(*proc->AddAndRegister(ctVar));
  moved.SetName("MOVED");
  moved.Role = vrDV;
  TAction onMoved = Make(0, 1, "MOVED", kParamValue, 77);
  onMoved.VarIndex = 4;
  TAction onGone = Make(0, 1, "GONE", kParamValue, 5);
  onGone.VarIndex = 3;
  TAction opt = Make(0, 1, "CV1", kParamOptimization, 1, true);
  opt.VarIndex = 1;
  Start({Make(0, 1, "DV1", kParamValue, 12.5), Make(0, 1, "CV1", kParamHighLimit, 70),
         Make(0, 0, "CV1", kParamLowLimit, 30), Make(0, 2, "MV1", kParamReqMode, 0, false), opt, onGone,
         onMoved});
  // After the delete, GONE's action names a variable that is gone, and MOVED's stored index 4 is
  // out of range. MOVED still receives 77, and GONE's action is only logged.
  proc->DeleteVar(3); // GONE: MOVED now sits at index 3
  ASSERT_EQ(proc->VarCount(), 4);

  // The tick each run position is applied on, and what the log says.
  const auto run = [&](int ticks) {
    std::vector<std::string> trace;
    for (int tick = 1; tick <= ticks; ++tick) {
      const std::int32_t before = E().NextAction;
      logic->Run.Timer1Tick();
      for (std::int32_t k = before; k < E().NextAction; ++k)
        trace.push_back(std::to_string(tick) + ":" + std::to_string(k));
    }
    return trace;
  };
  logic->Run.StartRun();
  // Exactly one action goes per tick, the third included despite its 0 delay, so the seven actions
  // land on ticks 2 through 8 and tick 9 adds nothing.
  const std::vector<std::string> expected = {"2:1", "3:2", "4:3", "5:4", "6:5", "7:6", "8:7"};
  EXPECT_EQ(run(9), expected);
  EXPECT_EQ(Var("CV1").ControlH, 70);
  EXPECT_EQ(Var("CV1").ControlL, 30);
  EXPECT_EQ(Var("MV1").ReqMode, mdInactive);
  EXPECT_TRUE(formula->optimizationactive);
  EXPECT_EQ(Var("MOVED").CalcValue, 77);
  // The only scenario error logged is GONE's, at step 6, and its action still counts as applied.
  std::vector<std::string> errors;
  for (const std::string &line : view.LogTexts())
    if (line.rfind("Ошибка сценария", 0) == 0) errors.push_back(line);
  EXPECT_THAT(errors,
              ElementsAre("Ошибка сценария: переменная \"GONE\" не найдена, действие шага 6 пропущено"));

  // The reset brings NextAction back to 1, and replaying gives the same trace.
  logic->Run.ResetToStart();
  EXPECT_EQ(E().NextAction, 1);
  EXPECT_EQ(view.NextAction, "Следующее действие: 1");
  logic->Run.StartRun();
  EXPECT_EQ(run(9), expected);

  // Saved, reloaded through the application, run again from the start.
  dialogs.SavePaths = {(program.Path() / "run.scn").string()};
  E().SaveClick();
  // The application's file is placed beside run.scn, and Init empties the scenario, so the seven
  // actions afterwards can only come from LoadAppScenario finding that file.
  app->filestr = (program.Path() / "run.json").string();
  E().Scenario.Init();
  S().Hook.LoadAppScenario();
  ASSERT_EQ(E().Scenario.ActionCount(), 7);
  logic->Run.ResetToStart();
  logic->Run.StartRun();
  EXPECT_EQ(run(9), expected);
}

} // namespace
} // namespace zr::test
