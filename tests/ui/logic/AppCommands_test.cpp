#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "CloseCases.h"
#include "LogicFixture.h"
#include "calc/znTune.h"
#include "model/znError.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/znScript.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::ElementsAre;

class CommandsTest : public LogicTest {
protected:
  // The loader puts a new application with one processor and a script at the end of the list.
  void FakeLoader(std::int32_t result = 0) {
    S().LoadAppFile = [this, result](const std::string &path) -> std::int32_t {
      loaded.push_back(path);
      if (result < 0) return result;
      const std::int32_t index = NewDefaultApp();
      AppAt(index)->Processors[0]->AddAndRegister(ctScript);
      return index;
    };
  }
  std::vector<std::string> loaded;
};

class Memo : public ScriptEditor {
public:
  void ShowLines(const std::vector<std::string> &lines) override { shown = lines; }
  std::vector<std::string> Lines() const override { return shown; }
  std::vector<std::string> shown;
};

TEST_F(CommandsTest, MenuOffersEditingOnlyWhileTheCurrentApplicationIsIdle) {
  const auto shown = [](const MenuState &m) {
    std::vector<std::string> names;
    for (const auto &[name, visible] : m)
      if (visible) names.push_back(name);
    return names;
  };
  EXPECT_THAT(shown(logic->Commands.PopupMenu()), ElementsAre("App1", "N3"));
  TApp &app = Create();
  S().CurApp = 7; // out of the list: the last application becomes current
  EXPECT_THAT(shown(logic->Commands.PopupMenu()),
              ElementsAre("App1", "N1", "N10", "N13", "N15", "N19", "N2", "N20", "N21", "N3", "N35", "N4",
                          "N5", "N75", "N77"));
  EXPECT_EQ(S().CurApp, 0);
  app.goapp = true;
  EXPECT_THAT(shown(logic->Commands.PopupMenu()), ElementsAre("App1", "N3"));
}

TEST_F(CommandsTest, CreateAsksWithAGeneratedNameAndCancelChangesNothing) {
  S().Random = [](std::int32_t n) { return n - 1; };
  logic->Commands.CreateApp(); // Cancel
  EXPECT_EQ(boxes.SuggestedNames, std::vector<std::string>{"App9999"});
  EXPECT_EQ(AppCount(), 0);
  EXPECT_EQ(S().CurApp, -1);
  EXPECT_TRUE(ctx().Busy);

  boxes.NewAppAnswers.push_back(true);
  boxes.NewAppName = std::string(300, 'x');
  boxes.NewAppComment = "Стабилизация";
  logic->Commands.CreateApp();
  ASSERT_EQ(AppCount(), 1);
  TApp &app = *AppAt(0);
  EXPECT_EQ(app.Name, std::string(255, 'x'));
  EXPECT_EQ(app.Comment, "Стабилизация");
  EXPECT_EQ(S().CurApp, 0);
  EXPECT_EQ(S().CurProc, 0);
  EXPECT_EQ(S().CurProcessor, app.Processors[0].get());
  EXPECT_EQ(S().CurKind, nkApp);
  EXPECT_EQ(view.PageShown, pgApp);
  EXPECT_EQ(view.Tree.size(), 5u);
  EXPECT_FALSE(ctx().Busy);
}

TEST_F(CommandsTest, LoadRefusesWrongNamesAndAlwaysEndsNotBusy) {
  FakeLoader();
  Memo memo;
  S().ScriptMemo = &memo;
  struct Case {
    std::string path;
    std::vector<std::string> boxes;
    std::int32_t apps;
  };
  const Case cases[] = {
      {"", {}, 0},                                               // Cancel
      {"/data/a.json.bak", {"! Выбран неверный тип файла!"}, 0}, // a further extension
      {"/data/a.qmv", {"! Выбран неверный тип файла!"}, 0},
      {"json", {"! Выбран неверный тип файла!"}, 0},
      {"/data/A.JSON", {}, 1}, // the test is on the lower-cased end
  };
  for (const Case &c : cases) {
    boxes.Boxes.clear();
    boxes.OpenPaths.push_back(c.path);
    bool busyInside = false;
    boxes.WhileOpen = [&] { busyInside = ctx().Busy; };
    ctx().Busy = false;
    logic->Commands.LoadApp();
    EXPECT_TRUE(busyInside) << c.path;
    EXPECT_FALSE(ctx().Busy) << c.path;
    EXPECT_EQ(boxes.Boxes, c.boxes) << c.path;
    EXPECT_EQ(AppCount(), c.apps) << c.path;
    boxes.WhileOpen = nullptr;
  }
  EXPECT_EQ(loaded, std::vector<std::string>{"/data/A.JSON"});
  TApp &app = *AppAt(0);
  EXPECT_EQ(app.filestr, "/data/A.JSON");
  EXPECT_EQ(S().CurApp, 0);
  EXPECT_EQ(S().CurProc, 0);
  EXPECT_EQ(S().CurProcessor, app.Processors[0].get());
  // The loaded application's page is shown, not the page that was there before.
  EXPECT_EQ(view.PageShown, pgApp);
  EXPECT_EQ(view.Tree.front().Caption, app.Name + " (A.JSON)");
  // The script shows its text in the script page's memo.
  memo.shown = {"не тронуто"};
  app.Processors[0]->Scripts[0]->TextToMemo();
  EXPECT_NE(memo.shown, std::vector<std::string>{"не тронуто"});

  // An unreadable file and a raising reader leave the selection and end not busy.
  FakeLoader(-1);
  boxes.Boxes.clear();
  boxes.OpenPaths.push_back("/data/b.json");
  logic->Commands.LoadApp();
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{"! Не удалось прочитать файл!"});
  // The reader's cause goes under it: an application already open says so.
  S().LoadFailure = [] { return std::string("Приложение уже было загружено ранее!"); };
  boxes.Boxes.clear();
  boxes.OpenPaths.push_back("/data/b.json");
  logic->Commands.LoadApp();
  EXPECT_EQ(boxes.Boxes,
            std::vector<std::string>{"! Не удалось прочитать файл!\nПриложение уже было загружено ранее!"});
  S().LoadAppFile = [](const std::string &) -> std::int32_t { throw Error("Ошибка чтения"); };
  boxes.OpenPaths.push_back("/data/c.json");
  EXPECT_THROW(logic->Commands.LoadApp(), Error);
  EXPECT_FALSE(ctx().Busy);
  EXPECT_EQ(S().CurApp, 0);
  EXPECT_EQ(AppCount(), 1);
}

TEST_F(CommandsTest, LoadOfAFileWithoutProcessorsSelectsNoProcessor) {
  S().LoadAppFile = [](const std::string &) { return NewApp(); };
  Create();
  TProc *before = S().CurProcessor;
  ASSERT_NE(before, nullptr);
  boxes.OpenPaths.push_back("/data/empty.json");
  logic->Commands.LoadApp();
  EXPECT_EQ(S().CurApp, 1);
  EXPECT_EQ(S().CurProc, -1);
  EXPECT_EQ(S().CurProcessor, nullptr);
}

TEST_F(CommandsTest, SaveAsksForANameOnceAndRefusesARunningApplication) {
  std::vector<std::pair<std::int32_t, std::string>> saves;
  bool result = true;
  S().SaveAppFile = [&](std::int32_t index, const std::string &path) {
    saves.emplace_back(index, path);
    if (result) AppAt(index)->filestr = path;
    return result;
  };
  TApp &app = Create("Первое");
  view.MessageMemo.push_back("старое");
  logic->Commands.SaveApp(); // no name yet: the save dialog, cancelled
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(view.MessageMemo.size(), 1u);
  boxes.SavePaths.push_back("/data/first.json");
  logic->Commands.SaveApp();
  logic->Commands.SaveApp(); // the same file, without asking
  EXPECT_EQ(saves, (std::vector<std::pair<std::int32_t, std::string>>{{0, "/data/first.json"},
                                                                      {0, "/data/first.json"}}));
  EXPECT_TRUE(view.MessageMemo.empty());
  EXPECT_EQ(view.Tree.front().Caption, "Первое (first.json)");

  // A failed save shows the start page, where the writer's messages stand.
  result = false;
  view.PageShown = pgApp;
  boxes.SavePaths.push_back("/data/second.json");
  logic->Commands.SaveAppAs();
  EXPECT_EQ(view.PageShown, pgStart);

  app.goapp = true;
  boxes.Boxes.clear();
  logic->Commands.SaveApp();
  logic->Commands.SaveAppAs();
  EXPECT_EQ(boxes.Boxes, (std::vector<std::string>{"! Остановите приложение", "! Остановите приложение"}));
  EXPECT_EQ(saves.size(), 3u);
}

// The tree menu's save acts on the application whose node the right click marked, whatever page
// shows; the page keeps its selection, so its "Применить" still acts on its own application.
TEST_F(CommandsTest, TreeSaveActsOnTheMarkedApplicationAndLeavesTheShownPageItsOwn) {
  using Save = std::pair<std::string, std::string>; // the application's name, the path
  std::vector<Save> saves;
  bool result = true;
  S().SaveAppFile = [&](std::int32_t index, const std::string &path) {
    saves.emplace_back(AppAt(index)->Name, path);
    if (result) AppAt(index)->filestr = path;
    return result;
  };
  // Nothing open: nothing asked, nothing written.
  logic->Commands.SaveApp();
  logic->Commands.SaveAppAs();
  EXPECT_EQ(boxes.SaveDialogs, 0);
  TApp &a = Create("A");
  TApp &b = Create("B");
  for (const std::int32_t i : {0, 1}) {
    view.Selected = NodeOf(nkApp, i);
    boxes.SavePaths.push_back(i == 0 ? "/data/a.json" : "/data/b.json");
    logic->Commands.SaveApp();
  }
  ASSERT_EQ(saves, (std::vector<Save>{{"A", "/data/a.json"}, {"B", "/data/b.json"}}));

  const struct {
    const char *what;
    int shown;  // the node clicked: its page shows
    int marked; // the node the right click marks; 0: none, the last node counts
    bool as;
    Save saved;
  } cases[] = {
      {"B's page, A marked", NodeOf(nkApp, 1), NodeOf(nkApp, 0), false, {"A", "/data/a.json"}},
      {"A's processor, B's simulation marked", NodeOf(nkProc, 0), NodeOf(nkSimulation, 1), false,
       {"B", "/data/b.json"}},
      {"B's set, A's tune marked, save as", NodeOf(nkVarSet, 1), NodeOf(nkTune, 0), true, {"A", "/data/a2.json"}},
      {"A's page, nothing marked", NodeOf(nkApp, 0), 0, false, {"B", "/data/b.json"}},
  };
  for (const auto &c : cases) {
    Click(c.shown);
    const std::int32_t kind = S().CurKind, app = S().CurApp, proc = S().CurProc, obj = S().CurObj;
    const TProc *processor = S().CurProcessor;
    const int page = view.PageShown;
    view.Selected = c.marked;
    saves.clear();
    boxes.SaveDialogs = 0;
    if (c.as) {
      boxes.SavePaths.push_back(c.saved.second);
      logic->Commands.SaveAppAs();
    } else {
      logic->Commands.SaveApp();
    }
    EXPECT_EQ(saves, std::vector<Save>{c.saved}) << c.what;
    EXPECT_EQ(boxes.SaveDialogs, c.as ? 1 : 0) << c.what;
    EXPECT_EQ(std::vector<std::int32_t>({S().CurKind, S().CurApp, S().CurProc, S().CurObj}),
              std::vector<std::int32_t>({kind, app, proc, obj}))
        << c.what;
    EXPECT_EQ(S().CurProcessor, processor) << c.what;
    EXPECT_EQ(view.PageShown, page) << c.what;
    // The tree marks the page shown again; save as shows the new file name in it.
    EXPECT_EQ(view.Selected, c.shown) << c.what;
    if (c.as) {
      EXPECT_EQ(view.Tree[static_cast<std::size_t>(NodeOf(nkApp, 0) - 1)].Caption, "A (a2.json)") << c.what;
    }
    logic->Commands.RenameApp(AppAt(app)->Name, c.what);
    EXPECT_EQ(AppAt(app)->Comment, c.what);
    EXPECT_NE(AppAt(1 - app)->Comment, c.what);
  }

  // The refusal is for the marked application running, not for the shown one.
  Click(NodeOf(nkApp, 1));
  a.goapp = true;
  saves.clear();
  boxes.Boxes.clear();
  for (const auto save : {&AppCommands::SaveApp, &AppCommands::SaveAppAs}) {
    view.Selected = NodeOf(nkApp, 0);
    (logic->Commands.*save)();
    EXPECT_EQ(view.Selected, NodeOf(nkApp, 1)) << "refused, the tree marks the page shown again";
  }
  EXPECT_EQ(boxes.Boxes, (std::vector<std::string>{"! Остановите приложение", "! Остановите приложение"}));
  EXPECT_TRUE(saves.empty());
  a.goapp = false;
  b.goapp = true;
  view.Selected = NodeOf(nkApp, 0);
  logic->Commands.SaveApp();
  EXPECT_EQ(saves, (std::vector<Save>{{"A", "/data/a2.json"}}));
  b.goapp = false;

  // A failed save shows the start page, where the writer's messages stand; B stays selected.
  result = false;
  logic->Commands.SaveApp();
  EXPECT_EQ(view.PageShown, pgStart);
  EXPECT_EQ(S().CurApp, 1);
}

// A tree command on A's node that ends without a change (a question answered "Отмена", a refusal,
// nothing to do) leaves B's page as it was: the selection, the page, the tree's mark and the
// simulation charts; B's "Применить" and its run act on B.
TEST_F(CommandsTest, ACommandEndedWithoutAChangeLeavesThePageShownActingOnItsOwnApplication) {
  int charts = 0;
  S().Hook.SetupSimCharts = [&, setup = S().Hook.SetupSimCharts] {
    ++charts;
    if (setup) setup();
  };
  TApp &a = Create("СтабА");
  TApp &b = Create("СтабБ");
  a.Processors[0]->AddAndRegister(ctEF)->SetName("ФА");
  TProc &bProc = *b.Processors[0];
  bProc.AddAndRegister(ctVar)->SetName("TI_B");
  S().RebuildTree();
  // C has no processor: an add on its node is refused.
  TApp &c = Create("СтабВ");
  S().ForgetProcessor(c.Processors[0].get());
  c.DeleteProcessor(0);
  S().RebuildTree();
  // A is saved and unedited: its close asks the plain question.
  a.filestr = "/data/a.json";
  S().Edits.Saved(a);
  AppCommands &cmd = logic->Commands;
  const std::function<void()> close = [&] { cmd.CloseApp(); }, remove = [&] { cmd.Delete(); };
  const struct {
    const char *what;
    int node; // right-clicked
    std::function<void()> command;
    std::vector<std::string> boxes;
  } cases[] = {
      {"close on A, Отмена", NodeOf(nkApp, 0), close, {"? Закрыть приложение СтабА?"}},
      {"close on A's formula, Отмена", NodeOf(nkFormula, 0), close, {"? Закрыть приложение СтабА?"}},
      {"close on never saved C, Отмена", NodeOf(nkApp, 2), close, {"? Сохранить изменения в приложении СтабВ?"}},
      {"delete A, Отмена", NodeOf(nkApp, 0), remove, {"? Удалить приложение СтабА?"}},
      {"delete A's processor, Отмена", NodeOf(nkProc, 0), remove, {"? Удалить процессор Процессор 1?"}},
      {"delete A's formula, Отмена", NodeOf(nkFormula, 0), remove, {"? Удалить ФА?"}},
      {"delete A's only set, refused", NodeOf(nkVarSet, 0), remove, {"! Необходим хотя бы один набор переменных!"}},
      {"delete A's simulation, nothing to do", NodeOf(nkSimulation, 0), remove, {}},
      {"add a script to C, refused", NodeOf(nkApp, 2), [&] { cmd.AddComponent(ctScript); },
       {"x Ошибка: в приложении СтабВ нет процессора. Сначала добавьте процессор"}},
  };
  // B's pages: application, processor, variable, simulation and tune.
  const auto showVarPage = [&] {
    Click(NodeOf(nkProc, 1));
    StringTable &grid = S().VarGrid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetFixedRows(1);
    grid.SetTag(0, 1, 1);
    view.Rows[Grid::ProcVars] = 1;
    logic->Commands.OpenVarPage(false);
  };
  const struct {
    const char *page;
    std::function<void()> show;
  } pages[] = {
      {"B's application page", [&] { Click(NodeOf(nkApp, 1)); }},
      {"B's processor page", [&] { Click(NodeOf(nkProc, 1)); }},
      {"B's variable page", showVarPage},
      {"B's simulation page", [&] { Click(NodeOf(nkSimulation, 1)); }},
      {"B's tune page", [&] { Click(NodeOf(nkTune, 1)); }},
  };
  for (const auto &pg : pages)
    for (const auto &cs : cases) {
      SCOPED_TRACE(std::string(pg.page) + ", " + cs.what);
      pg.show();
      ASSERT_EQ(S().CurApp, 1);
      const std::vector<std::int32_t> selection{S().CurKind, S().CurApp, S().CurProc, S().CurObj, S().CurVar};
      const TProc *processor = S().CurProcessor;
      const bool ready = S().SimChartsReady;
      const int page = view.PageShown, marked = view.Selected, chartsBefore = charts;
      view.Selected = cs.node;
      boxes.Boxes.clear();
      boxes.ConfirmAnswers = {false};
      cs.command();
      EXPECT_EQ(boxes.Boxes, cs.boxes);
      EXPECT_EQ(AppCount(), 3);
      EXPECT_EQ(std::vector<std::int32_t>({S().CurKind, S().CurApp, S().CurProc, S().CurObj, S().CurVar}),
                selection);
      EXPECT_EQ(S().CurProcessor, processor);
      EXPECT_EQ(S().SimChartsReady, ready);
      EXPECT_EQ(charts, chartsBefore) << "the charts of the page shown were built anew";
      EXPECT_EQ(view.PageShown, page);
      EXPECT_EQ(view.Selected, marked);
    }
  // "Применить" and a step act on B.
  Click(NodeOf(nkSimulation, 1));
  view.Selected = NodeOf(nkApp, 0);
  boxes.ConfirmAnswers = {false};
  cmd.CloseApp();
  cmd.RenameApp("СтабБ-2", "");
  EXPECT_EQ(a.Name, "СтабА");
  EXPECT_EQ(b.Name, "СтабБ-2");
  EXPECT_EQ(S().CurProcessor, &bProc);
}

// A confirmed close or delete that frees the processor it made current sets up no charts for it,
// and the window shows what it showed before: the application page after a deleted processor,
// the start page after a closed application.
TEST_F(CommandsTest, AConfirmedCommandSetsUpNoChartsForAProcessorItFrees) {
  std::vector<const TProc *> chartsFor;
  S().Hook.SetupSimCharts = [&, setup = S().Hook.SetupSimCharts] {
    chartsFor.push_back(S().CurProcessor);
    if (setup) setup();
  };
  AppCommands &cmd = logic->Commands;
  const struct {
    const char *what;
    std::int32_t node;
    std::function<void()> command;
    int page;
    std::int32_t app;
  } cases[] = {
      {"delete A's processor", nkProc, [&] { cmd.Delete(); }, pgApp, 0},
      {"close A from its formula", nkFormula, [&] { cmd.CloseApp(); }, pgStart, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TApp &a = Create("СтабА");
    a.Processors[0]->AddAndRegister(ctEF)->SetName("ФА");
    a.filestr = "/data/a.json";
    S().Edits.Saved(a);
    TApp &b = Create("СтабБ");
    S().RebuildTree();
    const TProc *freed = a.Processors[0].get();
    Click(NodeOf(nkSimulation, 1));
    ASSERT_EQ(S().CurProcessor, b.Processors[0].get());
    chartsFor.clear();
    view.Selected = NodeOf(c.node, 0);
    boxes.ConfirmAnswers = {true};
    c.command();
    EXPECT_EQ(std::count(chartsFor.begin(), chartsFor.end(), freed), 0);
    EXPECT_EQ(view.PageShown, c.page);
    EXPECT_EQ(S().CurApp, c.app);
    EXPECT_EQ(S().CurProcessor, nullptr);
    EXPECT_FALSE(S().SimChartsReady);
    while (AppCount() > 0) {
      S().ForgetApp(AppCount() - 1);
      DeleteApp(AppCount() - 1);
    }
    S().ClearSelection();
    S().RebuildTree();
  }
}

TEST_F(CommandsTest, CloseOfAnUneditedApplicationAsksAndClearsTheMemosWhateverTheAnswer) {
  int headers = 0;
  S().Hook.SetGridHeaders = [&] { ++headers; };
  S().SaveAppFile = [](std::int32_t index, const std::string &path) {
    AppAt(index)->filestr = path;
    return true;
  };
  Create("Первое");
  boxes.SavePaths.push_back("/data/first.json");
  logic->Commands.SaveApp();
  S().LogLine("строка");
  Click(2);
  boxes.ConfirmAnswers = {false};
  logic->Commands.CloseApp();
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{"? Закрыть приложение Первое?"});
  EXPECT_EQ(AppCount(), 1);
  EXPECT_TRUE(view.LogMemo.empty());
  EXPECT_EQ(headers, 0);

  boxes.ConfirmAnswers = {true};
  logic->Commands.CloseApp();
  EXPECT_EQ(AppCount(), 0);
  EXPECT_EQ(S().CurApp, -1);
  EXPECT_EQ(S().CurProcessor, nullptr);
  EXPECT_EQ(view.PageShown, pgStart);
  EXPECT_EQ(view.HeaderClears, 2); // start-up, and the close
  EXPECT_EQ(headers, 1);
  EXPECT_TRUE(view.Tree.empty());
  logic->Commands.CloseApp(); // nothing open: nothing asked
  EXPECT_EQ(boxes.Boxes.size(), 2u);
}

// Closing one application ("Закрыть приложение") and closing the program ask the same: an edited or
// never saved application is offered a save, an unedited one gets the plain question.
TEST_F(CommandsTest, CloseDecisions) {
  using enum CloseCase::State;
  using enum CloseCase::Save;
  constexpr auto Yes = YesNoCancel::Yes;
  bool writes = true;
  std::vector<std::string> written;
  S().SaveAppFile = [&](std::int32_t index, const std::string &path) {
    written.push_back(path);
    if (writes) AppAt(index)->filestr = path;
    return writes;
  };
  for (const bool program : {false, true}) {
    for (const CloseCase &c : kCloseCases) {
      const std::string what = c.What(program);
      while (AppCount() > 0) {
        S().ForgetApp(0);
        DeleteApp(0);
      }
      S().ClearSelection();
      TApp &app = Create("Прил");
      if (c.state != NeverSaved) {
        writes = true;
        boxes.SavePaths.push_back("/data/pril.json");
        logic->Commands.SaveApp();
      }
      if (c.state == Edited) logic->Commands.RenameApp("Прил", "новый комментарий");
      boxes.Boxes.clear();
      written.clear();
      boxes.SaveDialogs = 0;
      writes = c.save != WriterFails;
      if (c.state == NeverSaved && c.save != NoSave)
        boxes.SavePaths.push_back(c.save == DialogCancelled ? "" : "/data/new.json");
      if (c.state == Unedited)
        boxes.ConfirmAnswers = {c.answer == Yes};
      else
        boxes.YesNoCancelAnswers = {c.answer};
      view.PageShown = pgApp;

      bool closes = false;
      if (program) {
        closes = logic->Commands.CloseQuery();
        EXPECT_EQ(AppCount(), 1) << what << ": the program closes its applications itself";
      } else {
        logic->Commands.CloseApp();
        closes = AppCount() == 0;
      }
      EXPECT_EQ(closes, c.closes) << what;
      const std::string question = c.state == Unedited
                                       ? (program ? "? Закрыть программу?" : "? Закрыть приложение Прил?")
                                       : "? Сохранить изменения в приложении Прил?";
      EXPECT_EQ(boxes.Boxes, std::vector<std::string>{question}) << what;
      const bool saving = c.answer == Yes && c.state != Unedited;
      EXPECT_EQ(boxes.SaveDialogs, saving && c.state == NeverSaved ? 1 : 0) << what;
      const std::string target = c.state == NeverSaved ? "/data/new.json" : "/data/pril.json";
      EXPECT_EQ(written, saving && c.save != DialogCancelled ? std::vector<std::string>{target}
                                                             : std::vector<std::string>{})
          << what;
      // A failed save leaves its messages on the start page.
      if (c.save == WriterFails) {
        EXPECT_EQ(view.PageShown, pgStart) << what;
      }
      if (!closes) {
        EXPECT_EQ(AppAt(0), &app) << what << ": kept open";
      }
    }
  }
}

TEST_F(CommandsTest, ProgramCloseAsksForEachEditedApplicationAndStopsAtCancel) {
  S().SaveAppFile = [](std::int32_t index, const std::string &path) {
    AppAt(index)->filestr = path;
    return true;
  };
  Create("Первое");
  Create("Второе");
  Create("Третье");
  for (std::int32_t i = 0; i < 3; ++i) {
    view.Selected = NodeOf(nkApp, i); // as the right click marks it
    boxes.SavePaths.push_back("/data/" + std::to_string(i) + ".json");
    logic->Commands.SaveApp();
  }
  S().CurApp = 0;
  logic->Commands.RenameApp("Первое", "правка");
  S().CurApp = 2;
  logic->Commands.RenameApp("Третье", "правка");

  // "Да" saves the first; "Отмена" at the third keeps the program open; the second is not asked.
  boxes.YesNoCancelAnswers = {YesNoCancel::Yes, YesNoCancel::Cancel};
  EXPECT_FALSE(logic->Commands.CloseQuery());
  EXPECT_EQ(boxes.Boxes, (std::vector<std::string>{"? Сохранить изменения в приложении Первое?",
                                                   "? Сохранить изменения в приложении Третье?"}));
  EXPECT_FALSE(S().Edits.NeedsSave(*AppAt(0)));
  EXPECT_TRUE(S().Edits.NeedsSave(*AppAt(2)));

  // "Нет" for the last edited one: the program closes without asking once more.
  boxes.Boxes.clear();
  boxes.YesNoCancelAnswers = {YesNoCancel::No};
  EXPECT_TRUE(logic->Commands.CloseQuery());
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{"? Сохранить изменения в приложении Третье?"});

  // A running application cannot be saved: the close stops there.
  AppAt(2)->goapp = true;
  boxes.Boxes.clear();
  boxes.YesNoCancelAnswers = {YesNoCancel::Yes};
  EXPECT_FALSE(logic->Commands.CloseQuery());
  EXPECT_EQ(boxes.Boxes, (std::vector<std::string>{"? Сохранить изменения в приложении Третье?",
                                                   "! Остановите приложение"}));
}

TEST_F(CommandsTest, ALoadThatLostSomethingSaysSoInABox) {
  UseAppFile();
  const std::string example = ExampleBytes();
  // The example whose variables are a text: all eight are gone, and what referred to them points
  // nowhere; the box shows the cause first.
  auto noVars = nlohmann::ordered_json::parse(example.substr(3));
  noVars["Procs"][0]["PVs"] = "x";
  // Each variable's limit a number: eight lines, five of them shown.
  auto numbers = nlohmann::ordered_json::parse(example.substr(3));
  for (auto &var : numbers["Procs"][0]["PVs"])
    var["ControlMax"] = 100;
  TempDir dir;
  const std::string tail = "\n\nВсе сообщения загрузки — в отчете (ссылка «Отчет» под панелью «Структура»).";
  const struct {
    const char *file;
    std::string text;
    std::size_t linesShown;
    bool more;
    std::string first;
  } cases[] = {
      {"clean.json", example, 0, false, ""},
      {"novars.json", noVars.dump(), 5, true,
       "Ошибка чтения: процессор \"К-1\": ключ \"PVs\" не прочитан: значение — строка, а не массив"},
      {"numbers.json", numbers.dump(), 5, true,
       "Ошибка чтения: процессор \"К-1\", PVs[0] \"TI_TOP\": ключ \"ControlMax\" не прочитан: значение — "
       "число, а не строка"},
  };
  for (const auto &c : cases) {
    boxes.Boxes.clear();
    boxes.OpenPaths.push_back(dir.Write(c.file, c.text));
    logic->Commands.LoadApp();
    ASSERT_EQ(AppCount(), 1) << c.file;
    const std::vector<std::string> &losses = ctx().AppFile->LoadLosses;
    if (c.linesShown == 0) {
      EXPECT_TRUE(boxes.Boxes.empty()) << c.file;
    } else {
      ASSERT_GE(losses.size(), c.linesShown) << c.file;
      EXPECT_EQ(losses.size() > 5, c.more) << c.file;
      EXPECT_EQ(losses.front(), c.first) << c.file;
      std::string shown = "! Приложение загружено с ошибками!\n";
      for (std::size_t k = 0; k < c.linesShown; ++k)
        shown += "\n" + losses[k];
      EXPECT_EQ(boxes.Boxes, std::vector<std::string>{shown + (c.more ? "\n..." : "") + tail}) << c.file;
    }
    S().ForgetApp(0);
    DeleteApp(0);
  }
}

TEST_F(CommandsTest, DeleteAsksByKindAndKeepsOneVariableSet) {
  TApp &app = Create("Прил");
  TProc &proc = *app.Processors[0];
  proc.AddAndRegister(ctEF)->SetName("Ф1");
  proc.AddAndRegister(ctScript)->SetName("С1");
  proc.VarSets[0]->SetName("Набор");
  S().RebuildTree();

  struct Case {
    int node;
    bool answer;
    std::vector<std::string> boxes;
    std::int32_t kindAfter;
  };
  // Nodes: 1 app, 2 proc, 3 set, 4 tune, 5 formula, 6 script, 7 simulation.
  const Case cases[] = {
      {3, true, {"! Необходим хотя бы один набор переменных!"}, nkVarSet},
      {5, false, {"? Удалить Ф1?"}, nkFormula},
      {5, true, {"? Удалить Ф1?"}, nkProc},
      {5, true, {"? Удалить С1?"}, nkProc}, // the script moved up to node 5
      {5, true, {}, nkSimulation},          // the simulation node has no row
  };
  for (const Case &c : cases) {
    boxes.Boxes.clear();
    boxes.ConfirmAnswers = {c.answer};
    view.LogMemo = {"x"};
    Click(c.node);
    logic->Commands.Delete();
    EXPECT_EQ(boxes.Boxes, c.boxes) << c.node;
    EXPECT_EQ(S().CurKind, c.kindAfter) << c.node;
    if (c.kindAfter == nkVarSet) {
      EXPECT_EQ(view.LogMemo.size(), 1u); // the refusal ends the command at once
    } else {
      EXPECT_TRUE(view.LogMemo.empty());
    }
  }
  EXPECT_EQ(proc.EFCount(), 0);
  EXPECT_EQ(proc.ScriptCount(), 0);

  // One of two sets goes, and the processor page follows.
  logic->Commands.AddComponent(ctVarSet);
  Click(NodeOf(nkVarSet, 0, 0, 1));
  boxes.ConfirmAnswers = {true};
  logic->Commands.Delete();
  EXPECT_EQ(proc.VarSetCount(), 1);
  EXPECT_EQ(view.PageShown, pgProc);

  // The processor, then the application.
  Click(2);
  boxes.Boxes.clear();
  boxes.ConfirmAnswers = {true};
  logic->Commands.Delete();
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{"? Удалить процессор Процессор 1?"});
  EXPECT_EQ(app.ProcCount(), 0);
  EXPECT_EQ(S().CurProcessor, nullptr);
  EXPECT_EQ(S().CurProc, -1);
  EXPECT_EQ(view.PageShown, pgApp);
  Click(1);
  boxes.ConfirmAnswers = {true};
  logic->Commands.Delete();
  EXPECT_EQ(boxes.Boxes.back(), "? Удалить приложение Прил?");
  EXPECT_EQ(AppCount(), 0);
  EXPECT_EQ(S().CurApp, -1);
}

TEST_F(CommandsTest, DeleteRefusesASetATuneIsBoundTo) {
  TApp &app = Create("Прил");
  TProc &proc = *app.Processors[0];
  logic->Commands.AddComponent(ctVarSet);
  TTune &tune = *proc.Tunes[0];
  auto tryDelete = [&](std::int32_t set) {
    boxes.Boxes.clear();
    boxes.ConfirmAnswers = {true};
    view.LogMemo = {"x"};
    Click(NodeOf(nkVarSet, 0, 0, set));
    logic->Commands.Delete();
  };
  const std::string refusal = "! Набор используется конфигурацией " + tune.Name + "!";
  // The new processor's tune holds its first set.
  tryDelete(0);
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{refusal});
  EXPECT_EQ(proc.VarSetCount(), 2);
  EXPECT_EQ(S().CurKind, nkVarSet);
  EXPECT_EQ(view.LogMemo.size(), 1u) << "the refusal ends the command at once";
  // Bound to the second set, by its Order as a loaded tune is, the tune lets the first go.
  tune.AssociateVarSet(1);
  tune.AssociatedVS = nullptr;
  tryDelete(1);
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{refusal});
  EXPECT_EQ(proc.VarSetCount(), 2);
  tryDelete(0);
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{"? Удалить Набор переменных 1?"});
  ASSERT_EQ(proc.VarSetCount(), 1);
  EXPECT_EQ(tune.AssociatedVSOrder, proc.VarSets[0]->Order);
  EXPECT_EQ(S().CurKind, nkProc);
}

TEST_F(CommandsTest, AddedComponentsBecomeCurrentWithTheirPendingAction) {
  Memo memo;
  S().ScriptMemo = &memo;
  logic->Commands.AddComponent(ctScript); // no application: says so
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{"x Ошибка: нет открытого приложения"});
  boxes.Boxes.clear();
  logic->Commands.AddProcessor();
  EXPECT_EQ(AppCount(), 0);
  TApp &app = Create();
  struct Case {
    TComponentType type;
    std::int32_t kind;
    TDWantedAction action;
    std::int32_t obj;
    int page;
  };
  const Case cases[] = {
      {ctVarSet, nkVarSet, waAddVS, 1, pgVarSet}, {ctTune, nkTune, waAddTun, 1, pgTune},
      {ctEF, nkFormula, waAddEST, 0, pgFormula},  {ctRuleSet, nkRuleSet, waAddRS, 0, pgRuleSet},
      {ctMnemo, nkMnemo, waAddMnemo, 0, pgMnemo}, {ctScript, nkScript, waAddScript, 0, pgScript},
  };
  for (const Case &c : cases) {
    Click(2);
    logic->Commands.AddComponent(c.type);
    EXPECT_EQ(S().CurKind, c.kind) << int(c.type);
    EXPECT_EQ(S().WantedAction, c.action) << int(c.type);
    EXPECT_EQ(S().CurObj, c.obj) << int(c.type);
    EXPECT_EQ(view.PageShown, c.page) << int(c.type);
  }
  // The new script writes into the script page's memo.
  memo.shown = {"не тронуто"};
  app.Processors[0]->Scripts[0]->TextToMemo();
  EXPECT_NE(memo.shown, std::vector<std::string>{"не тронуто"});
  logic->Commands.AddComponent(ctVar); // not a tree command
  EXPECT_EQ(app.Processors[0]->VarCount(), 0);

  Click(1);
  logic->Commands.AddProcessor();
  EXPECT_EQ(app.ProcCount(), 2);
  EXPECT_EQ(S().CurProc, 1);
  EXPECT_EQ(S().CurProcessor, app.Processors[1].get());
  EXPECT_EQ(S().CurKind, nkProc);
  EXPECT_EQ(view.PageShown, pgProc);
}

// The number of components of the kind's list in the processor.
std::int32_t ListCount(const TProc &proc, TComponentType type) {
  switch (type) {
  case ctVarSet:
    return proc.VarSetCount();
  case ctTune:
    return proc.TuneCount();
  case ctEF:
    return proc.EFCount();
  case ctRuleSet:
    return proc.RuleSetCount();
  case ctMnemo:
    return proc.MnemoCount();
  default:
    return proc.ScriptCount();
  }
}

TEST_F(CommandsTest, AfterALoadEveryAddFromAnyNodeAddsToTheProcessorInViewAndMarksIt) {
  UseAppFile();
  boxes.OpenPaths.push_back((std::filesystem::path(ExamplesDir()) / "stabilizer.json").string());
  logic->Commands.LoadApp();
  ASSERT_EQ(AppCount(), 1);
  TProc &proc = *AppAt(0)->Processors[0];
  ASSERT_EQ(view.Selected, NodeOf(nkApp)); // the load marks the application node
  boxes.Boxes.clear();
  struct Kind {
    TComponentType type;
    std::int32_t node;
  };
  const Kind kinds[] = {{ctVarSet, nkVarSet},   {ctTune, nkTune},   {ctEF, nkFormula},
                        {ctRuleSet, nkRuleSet}, {ctMnemo, nkMnemo}, {ctScript, nkScript}};
  // The node a right click marks before the menu opens: the menu itself syncs nothing.
  const std::pair<const char *, std::function<int()>> froms[] = {
      {"application", [&] { return NodeOf(nkApp); }},
      {"processor", [&] { return NodeOf(nkProc); }},
      {"component", [&] { return NodeOf(nkVarSet); }},
      {"simulation", [&] { return NodeOf(nkSimulation); }},
  };
  for (const auto &[from, node] : froms)
    for (const Kind &k : kinds) {
      const std::int32_t before = ListCount(proc, k.type);
      view.Selected = node();
      logic->Commands.AddComponent(k.type);
      EXPECT_EQ(ListCount(proc, k.type), before + 1) << from << " " << int(k.type);
      EXPECT_EQ(S().CurProc, 0) << from << " " << int(k.type);
      EXPECT_EQ(S().CurKind, k.node) << from << " " << int(k.type);
      EXPECT_EQ(view.Selected, NodeOf(k.node, 0, 0, before)) << from << " " << int(k.type);
    }
  // Only the tune page's own question on a new tune's set.
  for (const std::string &box : boxes.Boxes)
    EXPECT_EQ(box.rfind("? Ассоциировать матрицы управлений", 0), 0u) << box;
}

TEST_F(CommandsTest, OnAnApplicationNodeTheCurrentProcessorElseTheFirstAndWithoutOneAMessage) {
  TApp &a = Create("A");
  logic->Commands.AddProcessor(); // A's second processor is current
  view.Selected = NodeOf(nkApp, 0);
  logic->Commands.AddComponent(ctScript);
  EXPECT_EQ(a.Processors[1]->ScriptCount(), 1);
  EXPECT_EQ(S().CurProcessor, a.Processors[1].get());
  EXPECT_EQ(S().CurProc, 1);
  // B's processor is current now: on A's node the command takes A's first.
  TApp &b = Create("B");
  view.Selected = NodeOf(nkApp, 0);
  logic->Commands.AddComponent(ctEF);
  EXPECT_EQ(a.Processors[0]->EFCount(), 1);
  EXPECT_EQ(S().CurProcessor, a.Processors[0].get());
  EXPECT_EQ(b.Processors[0]->EFCount(), 0);
  EXPECT_TRUE(boxes.Boxes.empty());

  Click(NodeOf(nkProc, 1, 0));
  boxes.ConfirmAnswers.push_back(true);
  logic->Commands.Delete();
  ASSERT_EQ(b.ProcCount(), 0);
  boxes.Boxes.clear();
  view.Selected = NodeOf(nkApp, 1);
  logic->Commands.AddComponent(ctScript);
  EXPECT_EQ(boxes.Boxes,
            std::vector<std::string>{"x Ошибка: в приложении B нет процессора. Сначала добавьте процессор"});
  EXPECT_EQ(a.Processors[0]->ScriptCount(), 0);
  EXPECT_EQ(a.Processors[1]->ScriptCount(), 1);
}

TEST_F(CommandsTest, DeleteVariableAsksByRoleAndGuardsTheRow) {
  TApp &app = Create();
  TProc &proc = *app.Processors[0];
  for (const char *name : {"TI1", "FC2"})
    proc.AddAndRegister(ctVar)->SetName(name);
  proc.Vars[0]->Role = vrCV;
  proc.Vars[1]->Role = vrMV;
  StringTable &grid = S().VarGrid;
  grid.SetColCount(2);
  grid.SetRowCount(3);
  grid.SetFixedRows(1);
  grid.SetTag(0, 1, 1);
  grid.SetTag(0, 2, 2);
  Click(2);

  view.Rows[Grid::ProcVars] = 0; // the header row: nothing
  logic->Commands.DeleteVariable();
  view.Rows[Grid::ProcVars] = 2;
  boxes.ConfirmAnswers = {false};
  logic->Commands.DeleteVariable();
  view.Rows[Grid::ProcVars] = 1;
  boxes.ConfirmAnswers = {true};
  logic->Commands.DeleteVariable();
  EXPECT_EQ(boxes.Boxes, (std::vector<std::string>{"? Удалить переменную FC2 (MV)  и ее связи и/или сторожа?",
                                                   "? Удалить переменную TI1 (CV)  и ее связи?"}));
  ASSERT_EQ(proc.VarCount(), 1);
  EXPECT_EQ(proc.Vars[0]->Name, "FC2");
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(view.PageShown, pgProc);

  // The variable page opens for the selected row; from the menu it also hides the attribute box.
  int opened = 0;
  S().Hook.OpenVarPage = [&] { ++opened; };
  grid.SetTag(0, 1, 1);
  logic->Commands.OpenVarPage(true);
  EXPECT_EQ(S().CurVar, 0);
  EXPECT_EQ(S().CurKind, nkVar);
  EXPECT_EQ(S().WantedAction, waEditVar);
  EXPECT_EQ(view.VarAttributesHidden, 1);
  EXPECT_EQ(view.PageShown, pgVar);
  grid.SetTag(0, 1, 0); // a row without an object: nothing
  logic->Commands.OpenVarPage(false);
  EXPECT_EQ(opened, 1);
  logic->Commands.BackToApp();
  EXPECT_EQ(view.PageShown, pgApp);
}

TEST_F(CommandsTest, RenameAndMakeEverythingActive) {
  int grids = 0;
  S().Hook.RefreshOperatorGrid = [&] { ++grids; };
  TApp &app = Create();
  logic->Commands.RenameApp(std::string(200, 'z') + std::string(100, 'y'), "комментарий");
  EXPECT_EQ(app.Name.size(), 255u);
  EXPECT_EQ(view.Tree.front().Caption, app.Name + " ()");
  logic->Commands.MakeAppActive();
  EXPECT_EQ(app.ActMode, cmActive);
  EXPECT_EQ(app.Processors[0]->VarSets[0]->ActMode, cmActive);
  EXPECT_EQ(view.Tree.front().Image, 2);
  app.SetAllInactive();
  logic->Commands.MakeProcActive();
  EXPECT_EQ(app.Processors[0]->ActMode, cmActive);
  EXPECT_EQ(view.RequestedModeActive, (std::vector<bool>{false, true}));
  EXPECT_EQ(grids, 2);
}

} // namespace
} // namespace zr::test
