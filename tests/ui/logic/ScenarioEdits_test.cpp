#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "CloseCases.h"
#include "LogicFixture.h"
#include "ScenarioFakes.h"

namespace zr::test {
namespace {

using namespace zr::ui;

std::string Bytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string &ExampleScenarioBytes() {
  static const std::string bytes = Bytes(std::filesystem::path(ExamplesDir()) / "stabilizer.scn");
  return bytes;
}

// The lines the report gets while it lives.
struct Report {
  std::vector<std::string> lines;
  Report() {
    ctx().LogPrn.SetCallback([this](const std::string &text) { lines.push_back(text); });
  }
  ~Report() { ctx().LogPrn.SetCallback({}); }
};

// The example application loaded through its file with its scenario beside it; the scenario tab
// and its boxes are fakes.
class ScenarioEditsTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    UseAppFile();
    scenarioView.Engine = &E();
    E().View = &scenarioView;
    dialogs.Bind(E());
    E().Boxes = &dialogs;
    Fresh();
  }
  ScenarioEngine &E() { return logic->Scenario; }
  // Every application closed unasked.
  void CloseAll() {
    while (AppCount() > 0) {
      S().ForgetApp(0);
      DeleteApp(0);
    }
    S().ClearSelection();
  }
  // Every application closed, both files as shipped, the example loaded again.
  void Fresh() {
    CloseAll();
    // The edits of the case before go with it, unasked.
    E().DropEdits();
    std::filesystem::remove_all(files.Path());
    std::filesystem::create_directories(files.Path());
    appPath = files.Write("stabilizer.json", ExampleBytes());
    scnPath = files.Write("stabilizer.scn", ExampleScenarioBytes());
    Load(appPath);
    ASSERT_EQ(E().Scenario.ActionCount(), 6);
    ASSERT_FALSE(E().NeedsSave()) << "just loaded";
    boxes.Boxes.clear();
    dialogs.Boxes.clear();
  }
  TApp &Load(const std::string &path) {
    boxes.OpenPaths.push_back(path);
    logic->Commands.LoadApp();
    Click(NodeOf(nkSimulation, AppCount() - 1));
    return *AppAt(AppCount() - 1);
  }
  // The step dialog opened on a row by a double click; the user's changes, then "Изменить".
  void EditRow(int row, const std::function<void(StepDialogModel &)> &change) {
    scenarioView.Row = row;
    dialogs.OnStep = [&](StepDialogModel &m) {
      change(m);
      m.Confirm();
    };
    E().TableDoubleClick();
    dialogs.OnStep = nullptr;
  }
  // "Добавить действие": FI_FEED to the value after the delay.
  void AddStep(const std::string &value, const std::string &delay) {
    dialogs.OnStep = [&](StepDialogModel &m) {
      m.ChooseVarSet(0);
      m.ChooseRole(static_cast<int>(m.Roles.Items.size()) - 1); // DV
      m.ChooseVar(0);
      m.ChooseParam(3); // Value
      m.Value.Text = value;
      m.Delay.Text = delay;
      ASSERT_EQ(m.Confirm(), StepDialogModel::Result::Added);
    };
    E().AddClick();
    dialogs.OnStep = nullptr;
  }
  void DeleteRow(int row) {
    scenarioView.Row = row;
    E().DeleteClick();
  }
  // "Закрыть приложение" on the application's node; the boxes it showed.
  std::vector<std::string> CloseAppAt(std::int32_t index) {
    boxes.Boxes.clear();
    Click(NodeOf(nkApp, index));
    logic->Commands.CloseApp();
    return boxes.Boxes;
  }
  // The example again under an ID of its own, loaded as a second application.
  TApp &LoadSecond() {
    auto json = nlohmann::ordered_json::parse(ExampleBytes().substr(3));
    json["ID"] = "20260002";
    return Load(files.Write("second.json", json.dump()));
  }

  FakeScenarioView scenarioView;
  FakeScenarioDialogs dialogs;
  TempDir files;
  std::string appPath, scnPath;
};

TEST_F(ScenarioEditsTest, EveryChangeOfTheStepsIsUnsavedWorkUntilSavedAndARunIsNone) {
  const struct {
    const char *what;
    std::function<void()> act;
    bool edit;
  } cases[] = {
      {"a step added", [&] { AddStep("150", "4"); }, true},
      {"a step deleted", [&] { DeleteRow(2); }, true},
      {"a delay changed", [&] { EditRow(3, [](StepDialogModel &m) { m.Delay.Text = "7"; }); }, true},
      {"a value changed", [&] { EditRow(2, [](StepDialogModel &m) { m.Value.Text = "59"; }); }, true},
      {"an action's parameter changed", [&] { EditRow(4, [](StepDialogModel &m) { m.ChooseOnOff(0); }); },
       true},
      {"a step moved down",
       [&] {
         scenarioView.Row = 1;
         E().DownClick();
       },
       true},
      {"the comment typed", [&] { E().CommentChanged("другой"); }, true},
      {"the first step moved up",
       [&] {
         scenarioView.Row = 1;
         E().UpClick();
       },
       false},
      {"a step moved down and back up",
       [&] {
         scenarioView.Row = 2;
         E().DownClick();
         E().UpClick();
       },
       false},
      {"a delete with no row selected", [&] { DeleteRow(0); }, false},
      {"a run through every action, then \"На начало\"",
       [&] {
         logic->Run.StartRun();
         for (int i = 0; i < 60; ++i)
           logic->Run.Timer1Tick();
         logic->Run.StopRun();
         ASSERT_EQ(E().NextAction, 7) << "every action applied";
         logic->Run.OneStep();
         logic->Run.ResetToStart();
       },
       false},
      {"a load cancelled",
       [&] {
         dialogs.YesNo = {true};
         dialogs.OpenPaths = {""};
         E().LoadClick();
       },
       false},
      {"the application saved", [&] { logic->Commands.SaveApp(); }, false},
  };
  for (const auto &c : cases) {
    c.act();
    EXPECT_EQ(E().NeedsSave(), c.edit) << c.what;
    if (!c.edit) continue;
    // Saved, it is clean again, and the file holds the change.
    const std::string text = E().Scenario.SaveText();
    dialogs.SavePaths = {scnPath};
    E().SaveClick();
    EXPECT_FALSE(E().NeedsSave()) << c.what;
    EXPECT_EQ(Bytes(scnPath), text) << c.what;
  }

  // A scenario loaded over an edited one is clean; a new one is work until saved; none is nothing.
  DeleteRow(1);
  dialogs.YesNo = {true};
  dialogs.OpenPaths = {files.Write("other.scn", ExampleScenarioBytes())};
  E().LoadClick();
  EXPECT_FALSE(E().NeedsSave());
  E().NewScenario("Новый", "");
  EXPECT_TRUE(E().NeedsSave());
  E().NewScenario("", "");
  EXPECT_FALSE(E().NeedsSave());
}

// Closing one application and closing the program ask about an edited or never saved scenario as
// about an application: "Да" writes its file or asks for one, "Нет" leaves the file, "Отмена" and a
// save that wrote nothing keep everything open.
TEST_F(ScenarioEditsTest, CloseDecisions) {
  using enum CloseCase::State;
  using enum CloseCase::Save;
  constexpr auto Yes = YesNoCancel::Yes, No = YesNoCancel::No;
  for (const bool program : {false, true}) {
    for (const CloseCase &c : kCloseCases) {
      const std::string what = c.What(program);
      Fresh();
      TApp *app = AppAt(0);
      std::string name = "Рост загрузки";
      if (c.state == Edited) DeleteRow(2);
      if (c.state == NeverSaved) {
        name = "Новый";
        E().NewScenario(name, "");
        AddStep("150", "4");
      }
      const std::string text = E().Scenario.SaveText();
      const std::string newPath = (files.Path() / "new").string();
      if (c.save == WriterFails && c.state == Edited) {
        // The file's place is taken by a folder: the write is refused.
        std::filesystem::remove(scnPath);
        std::filesystem::create_directory(scnPath);
      }
      if (c.state == NeverSaved && c.save != NoSave)
        dialogs.SavePaths = {c.save == DialogCancelled ? std::string()
                             : c.save == WriterFails   ? (files.Path() / "missing" / "new.scn").string()
                                                       : newPath};
      boxes.ConfirmAnswers.clear();
      boxes.YesNoCancelAnswers.clear();
      if (c.state == Unedited)
        boxes.ConfirmAnswers = {c.answer == Yes};
      else
        boxes.YesNoCancelAnswers = {c.answer, No}; // "Нет" for the application, when it is asked

      bool closes = false;
      if (program) {
        closes = logic->Commands.CloseQuery();
      } else {
        logic->Commands.CloseApp();
        closes = AppCount() == 0;
      }
      EXPECT_EQ(closes, c.closes) << what;
      std::vector<std::string> questions{
          c.state == Unedited ? (program ? "? Закрыть программу?" : "? Закрыть приложение Стабилизатор?")
                              : "? Сохранить изменения в сценарии " + name + "?"};
      // A scenario saved under a new name is named in the application, whose save is offered next.
      if (c.state == NeverSaved && c.answer == Yes && c.save == Writes)
        questions.push_back("? Сохранить изменения в приложении Стабилизатор?");
      EXPECT_EQ(boxes.Boxes, questions) << what;
      EXPECT_EQ(dialogs.SavePaths.empty(), true) << what << ": the save dialog shown when asked for";

      // The files on disk.
      const bool wrote = c.answer == Yes && c.save == Writes;
      if (c.save != WriterFails || c.state != Edited) {
        EXPECT_EQ(Bytes(scnPath), c.state == Edited && wrote ? text : ExampleScenarioBytes()) << what;
      }
      EXPECT_EQ(std::filesystem::exists(newPath + ".scn"), c.state == NeverSaved && wrote) << what;
      if (c.state == NeverSaved && wrote) {
        EXPECT_EQ(Bytes(newPath + ".scn"), text) << what;
      }
      const std::size_t errors = c.save == WriterFails ? 1u : 0u;
      ASSERT_EQ(dialogs.Boxes.size(), errors) << what;
      if (errors) {
        EXPECT_EQ(dialogs.Boxes[0].rfind("x Ошибка записи файла ", 0), 0u) << dialogs.Boxes[0];
      }
      if (!closes) {
        EXPECT_EQ(AppAt(0), app) << what << ": kept open";
        EXPECT_EQ(E().NeedsSave(), c.state != Unedited) << what << ": the work is still offered";
      }
    }
  }
}

TEST_F(ScenarioEditsTest, TheScenarioIsAskedAboutBeforeItsApplicationAndOnlyWhenItWouldGo) {
  const std::string question = "? Сохранить изменения в сценарии Рост загрузки?";
  // Both edited: the scenario first; its "Отмена" asks nothing more.
  DeleteRow(1);
  logic->Commands.RenameApp("Стабилизатор 2", "");
  boxes.YesNoCancelAnswers = {YesNoCancel::Cancel};
  EXPECT_EQ(CloseAppAt(0), std::vector<std::string>{question});
  ASSERT_EQ(AppCount(), 1);

  // A new scenario saved at the close under a new name: the application's save, asked next,
  // keeps that name, so the scenario comes back with the application.
  Fresh();
  E().NewScenario("Новый", "");
  AddStep("150", "4");
  const std::string text = E().Scenario.SaveText();
  dialogs.SavePaths = {(files.Path() / "new.scn").string()};
  boxes.YesNoCancelAnswers = {YesNoCancel::Yes, YesNoCancel::Yes};
  EXPECT_EQ(CloseAppAt(0), (std::vector<std::string>{"? Сохранить изменения в сценарии Новый?",
                                                     "? Сохранить изменения в приложении Стабилизатор?"}));
  ASSERT_EQ(AppCount(), 0);
  EXPECT_EQ(nlohmann::json::parse(Bytes(appPath).substr(3))["ScenarioFileName"], "new.scn");
  E().NewScenario("", "");
  Load(appPath);
  EXPECT_EQ(E().Scenario.SaveText(), text);
  EXPECT_FALSE(E().NeedsSave());

  // Two applications: the scenario came with the second. Closing the second asks even while the
  // first stays open; closing the first leaves the scenario in use and asks nothing about it.
  Fresh();
  LoadSecond();
  ASSERT_EQ(AppCount(), 2);
  DeleteRow(1);
  boxes.YesNoCancelAnswers = {YesNoCancel::Cancel};
  EXPECT_EQ(CloseAppAt(1), std::vector<std::string>{question});
  ASSERT_EQ(AppCount(), 2);
  boxes.ConfirmAnswers = {true};
  EXPECT_EQ(CloseAppAt(0), std::vector<std::string>{"? Закрыть приложение Стабилизатор?"});
  ASSERT_EQ(AppCount(), 1);
  boxes.YesNoCancelAnswers = {YesNoCancel::No};
  EXPECT_EQ(CloseAppAt(0), std::vector<std::string>{question});
  EXPECT_EQ(AppCount(), 0);
  // "Нет" once the application went: the program's close does not ask again.
  boxes.Boxes.clear();
  boxes.ConfirmAnswers = {true};
  EXPECT_TRUE(logic->Commands.CloseQuery());
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{"? Закрыть программу?"});
  EXPECT_EQ(Bytes(scnPath), ExampleScenarioBytes());

  // The application it came with deleted without a question: the last one's close asks.
  Fresh();
  LoadSecond();
  DeleteRow(1);
  Click(NodeOf(nkApp, 1));
  boxes.ConfirmAnswers = {true};
  logic->Commands.Delete();
  ASSERT_EQ(AppCount(), 1);
  boxes.YesNoCancelAnswers = {YesNoCancel::Cancel};
  EXPECT_EQ(CloseAppAt(0), std::vector<std::string>{question});
}

// The application keeps only its scenario's file name and looks for it beside its own file: the
// scenario's dialogs start there, a save elsewhere is told at once, and a load that misses the file
// names it in the report while the application loads as before.
TEST_F(ScenarioEditsTest, AScenarioIsSavedWhereItsApplicationLooksForIt) {
  Report report;
  const std::string folder = files.Path().string();
  dialogs.YesNo = {true};
  E().LoadClick();
  E().SaveClick();
  EXPECT_EQ(dialogs.OpenStarts, std::vector<std::string>{folder});
  EXPECT_EQ(dialogs.SaveStarts, std::vector<std::string>{folder});

  // A new scenario saved at the application's close, beside it or in the program's folder.
  for (const bool beside : {true, false}) {
    Fresh();
    E().NewScenario("Новый", "");
    AddStep("150", "4");
    dialogs.SaveStarts.clear();
    const std::string target = ((beside ? files.Path() : program.Path()) / "new.scn").string();
    dialogs.SavePaths = {target};
    boxes.YesNoCancelAnswers = {YesNoCancel::Yes, YesNoCancel::Yes};
    CloseAppAt(0);
    ASSERT_EQ(AppCount(), 0) << beside;
    EXPECT_EQ(dialogs.SaveStarts, std::vector<std::string>{folder}) << beside;
    EXPECT_TRUE(std::filesystem::is_regular_file(target)) << beside;
    if (beside) {
      EXPECT_TRUE(dialogs.Boxes.empty());
    } else {
      const std::string told = "! Сценарий сохранен в файл " + target +
                               ", но приложение Стабилизатор ищет свой сценарий только в папке своего "
                               "файла (" +
                               folder + "): при загрузке приложения этот сценарий не будет найден.";
      EXPECT_EQ(dialogs.Boxes, std::vector<std::string>{told});
    }

    report.lines.clear();
    E().NewScenario("", "");
    Load(appPath);
    ASSERT_EQ(AppCount(), 1);
    EXPECT_EQ(E().Scenario.ActionCount(), beside ? 1 : 0) << beside;
    std::vector<std::string> expected{"Приложение загружено!"};
    if (!beside)
      expected.push_back("Сценарий приложения Стабилизатор не найден: нет файла " +
                         (files.Path() / "new.scn").string());
    EXPECT_EQ(report.lines, expected);
  }
}

// A scenario loaded with "Загрузить сценарий" becomes the application's by its file name alone: a
// file from another folder is told at once, as a save there is, and the application saved and
// loaded again does not find it. An application with no file yet has no folder to tell of.
TEST_F(ScenarioEditsTest, AScenarioLoadedFromAnotherFolderIsToldAtOnce) {
  const std::string question = "? Предупреждение: Текущий сценарий будет удален. Продолжить?";
  const struct {
    const char *what;
    bool beside;
    bool appFile;
  } cases[] = {
      {"beside the application", true, true},
      {"from the program's folder", false, true},
      {"into a new application", false, false},
  };
  for (const auto &c : cases) {
    Fresh();
    const std::filesystem::path source = (c.beside ? files.Path() : program.Path()) / "other.scn";
    std::ofstream(source, std::ios::binary) << ExampleScenarioBytes();
    if (!c.appFile) {
      Create("Новое");
      Click(NodeOf(nkSimulation, 1));
    }
    TApp &app = *AppAt(AppCount() - 1);
    ASSERT_EQ(app.filestr.empty(), !c.appFile) << c.what;
    dialogs.YesNo = {true};
    dialogs.OpenPaths = {source.string()};
    E().LoadClick();
    EXPECT_EQ(E().Scenario.ActionCount(), 6) << c.what;
    EXPECT_EQ(app.ScenarioFileName, "other.scn") << c.what;
    std::vector<std::string> told{question};
    if (c.appFile && !c.beside)
      told.push_back("! Сценарий загружен из файла " + source.string() +
                     ", но приложение Стабилизатор ищет свой сценарий только в папке своего файла (" +
                     files.Path().string() + "): при загрузке приложения этот сценарий не будет найден.");
    EXPECT_EQ(dialogs.Boxes, told) << c.what;
    if (!c.appFile) continue;

    // Saved and loaded again: the application looks for the file's name beside itself only.
    Click(NodeOf(nkApp, 0));
    logic->Commands.SaveApp();
    CloseAll();
    Report report;
    Load(appPath);
    std::vector<std::string> expected{"Приложение загружено!"};
    if (!c.beside)
      expected.push_back("Сценарий приложения Стабилизатор не найден: нет файла " +
                         (files.Path() / "other.scn").string());
    EXPECT_EQ(report.lines, expected) << c.what;
    EXPECT_EQ(E().Scenario.ActionCount(), c.beside ? 6 : 0) << c.what;
  }
}

// The grids' reset at an application's close leaves the scenario, which outlives it, on the table.
TEST_F(ScenarioEditsTest, ClosingAnotherApplicationLeavesTheScenarioOnItsTable) {
  const auto cells = [&] {
    std::vector<std::string> all;
    for (int r = 0; r < E().Table.RowCount(); ++r)
      for (int c = 0; c < E().Table.ColCount(); ++c)
        all.push_back(E().Table.Cell(c, r));
    return all;
  };
  const std::vector<std::string> before = cells();
  ASSERT_EQ(E().Table.Cell(1, 1), "FI_FEED");
  Create("Новое");
  boxes.YesNoCancelAnswers = {YesNoCancel::No};
  CloseAppAt(1);
  ASSERT_EQ(AppCount(), 1);
  EXPECT_EQ(cells(), before);
  EXPECT_EQ(E().NextAction, 1);
}

// A load brings the loaded application's scenario in place of the edited one: asked first.
TEST_F(ScenarioEditsTest, AnEditedScenarioIsOfferedASaveBeforeALoadReplacesIt) {
  const std::string question = "? Сохранить изменения в сценарии Рост загрузки?";
  DeleteRow(1);
  // "Отмена": nothing is loaded and the edits stay.
  boxes.YesNoCancelAnswers = {YesNoCancel::Cancel};
  boxes.OpenPaths.push_back(appPath);
  logic->Commands.LoadApp();
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{question});
  EXPECT_EQ(AppCount(), 1);
  EXPECT_EQ(E().Scenario.ActionCount(), 5);
  EXPECT_TRUE(E().NeedsSave());

  // "Да": the edits are written, then the second application loads the file it names.
  boxes.Boxes.clear();
  boxes.YesNoCancelAnswers = {YesNoCancel::Yes};
  LoadSecond();
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{question});
  EXPECT_EQ(AppCount(), 2);
  EXPECT_EQ(E().Scenario.ActionCount(), 5);
  EXPECT_FALSE(E().NeedsSave());

  // "Нет": the file stays as it was and the load brings it back.
  Fresh();
  DeleteRow(1);
  boxes.YesNoCancelAnswers = {YesNoCancel::No};
  LoadSecond();
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{question});
  EXPECT_EQ(Bytes(scnPath), ExampleScenarioBytes());
  EXPECT_EQ(E().Scenario.ActionCount(), 6);

  // An unedited scenario is replaced without a question.
  boxes.Boxes.clear();
  Fresh();
  LoadSecond();
  EXPECT_TRUE(boxes.Boxes.empty());
}

} // namespace
} // namespace zr::test
