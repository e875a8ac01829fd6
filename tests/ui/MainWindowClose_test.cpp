#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include <nlohmann/json.hpp>

#include "WindowFixture.h"
#include "files/znScenario.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znStartup.h"
#include "model/znVar.h"
#include "rules/znRules.h"
#include "support/TestFolders.h"
#include "ui/FormStep.h"
#include "ui/IntegrationForms.h"
#include "ui/Program.h"
#include "ui/RulePage.h"
#include "ui/StringGridView.h"

namespace zr::ui {
namespace {

std::string Bytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ExampleFile(const char *name) {
  return Bytes(std::filesystem::path(test::ExamplesDir()) / name);
}

// The window as main() starts it, shown at 1280 x 720, with the example and its scenario copied
// into a folder of their own; the user acts through mouse and keyboard events.
class CloseWindowTest : public test::WindowFixture {
protected:
  void SetUp() override {
    test::WindowFixture::SetUp();
    ASSERT_TRUE(ShowSmallScreen());
    file = work.Write("stabilizer.json", ExampleFile("stabilizer.json"));
    work.Write("stabilizer.scn", ExampleFile("stabilizer.scn"));
  }
  template <class W> W *find(const char *name) {
    W *widget = window->centralWidget()->findChild<W *>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void Load(const std::string &path) {
    boxes->OpenPaths.push_back(path);
    QTest::mouseClick(find<QPushButton>("ButtonLoadApp"), Qt::LeftButton);
  }
  // A click on the tree node whose caption starts with the text.
  void ClickNode(const QString &caption) {
    auto *tree = find<QTreeWidget>("TreeView1");
    const auto items = tree->findItems(caption, Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_FALSE(items.isEmpty()) << caption.toStdString();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(items.front()).center());
  }
  void ClickEveryNode() {
    auto *tree = find<QTreeWidget>("TreeView1");
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      tree->scrollToItem(*it);
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(*it).center());
    }
  }
  void Click(const char *button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i)
      window->Timer1Timer();
  }
  // The close of the program; the boxes it showed.
  std::vector<std::string> Close() {
    boxes->Boxes.clear();
    window->close();
    return boxes->Boxes;
  }

  test::TempDir work;
  std::string file;
};

TEST_F(CloseWindowTest, ClosingOffersASaveOfWhatTheEngineerChangedAndNotOfWhatARunMoved) {
  Load(file);
  ASSERT_EQ(AppCount(), 1);
  TApp &app = *AppAt(0);
  TProc &proc = *app.Processors[0];
  app.SetAllActive();
  boxes->SavePaths.clear();
  window->findChild<QAction *>("N10")->trigger(); // "Сохранить приложение"

  // Looking at every page is no edit: the plain question, and Cancel keeps the window.
  ClickEveryNode();
  EXPECT_EQ(Close(), std::vector<std::string>{"? Закрыть программу?"});
  EXPECT_TRUE(window->isVisible());

  // Ten steps, "На 1 шаг", "На начало": the scenario's feed step is due, its limits are not yet.
  ClickNode("Симуляция");
  Click("BitBtn19");
  Ticks(10);
  Click("BitBtn19");
  Click("BitBtn1");
  Click("BitBtn13");
  EXPECT_EQ(Close(), std::vector<std::string>{"? Закрыть программу?"});

  // A rename through the application page while the run goes on is an edit; "Отмена" keeps it.
  ClickNode("Симуляция");
  Click("BitBtn19");
  Ticks(3);
  ClickNode("Стабилизатор");
  auto *name = find<QLineEdit>("Edit21");
  name->setFocus();
  QTest::keyClick(name, Qt::Key_End);
  QTest::keyClicks(name, " 2");
  Click("BitBtn2");
  Ticks(3);
  ClickNode("Симуляция");
  Click("BitBtn19");
  EXPECT_EQ(app.Name, "Стабилизатор 2");
  boxes->YesNoCancelAnswers = {YesNoCancel::Cancel};
  EXPECT_EQ(Close(), std::vector<std::string>{"? Сохранить изменения в приложении Стабилизатор 2?"});
  EXPECT_TRUE(window->isVisible());

  // Saved, then the scenario narrows a limit during the run: that too is offered a save.
  window->findChild<QAction *>("N10")->trigger();
  Click("BitBtn13");
  Click("BitBtn19");
  Ticks(12);
  EXPECT_EQ(Close(), std::vector<std::string>{"? Закрыть программу?"}) << "the limit is not due yet";
  Ticks(6);
  Click("BitBtn19");
  const TVar &rvp = proc.VarAt(proc.VarIndexByName("RVP_BOT"));
  EXPECT_EQ(rvp.ControlH, 58);

  // "Да" saves into the file and the window closes.
  boxes->YesNoCancelAnswers = {YesNoCancel::Yes};
  EXPECT_EQ(Close(), std::vector<std::string>{"? Сохранить изменения в приложении Стабилизатор 2?"});
  EXPECT_FALSE(window->isVisible());
  const auto saved = nlohmann::json::parse(Bytes(file).substr(3));
  EXPECT_EQ(saved["Name"], "Стабилизатор 2");
  for (const auto &var : saved["Procs"][0]["PVs"])
    if (var["Name"] == "RVP_BOT") {
      EXPECT_EQ(var["ControlH"], "58");
    }
}

// The loss seen in the window before: a rule renamed in its dialog and a link added in its
// dialog, then "Закрыть приложение".
TEST_F(CloseWindowTest, ARenamedRuleAndANewLinkAreSavedBeforeTheApplicationCloses) {
  Load(file);
  ASSERT_EQ(AppCount(), 1);
  TProc &proc = *AppAt(0)->Processors[0];
  TRuleSet &rs = *proc.RuleSets[0];

  ClickNode(QString::fromStdString(rs.Name));
  auto *page = window->findChild<RulePage *>("RulSheet");
  ASSERT_NE(page, nullptr);
  auto *rules = find<StringGridView>("StringGrid18");
  const QPoint at = rules->visualRect(rules->model()->index(0, 1)).center();
  FormRule &form = page->RuleForm();
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (!form.isVisible()) return;
    user.stop();
    auto *edit = form.findChild<QLineEdit *>("Edit1");
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, " 2");
    QTest::mouseClick(form.findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
  });
  user.start(5);
  QTest::mouseClick(rules->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(rules->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(rules->viewport(), Qt::LeftButton, {}, at);
  user.stop();
  ASSERT_EQ(rs.Engine.Rules[0]->Comment, "Высокое ДНП 2");

  ClickNode(QString::fromStdString(proc.Name));
  window->IntegrationForms().Exec = [](QDialog &dialog) {
    dialog.setResult(0);
    QTest::mouseClick(dialog.findChild<QPushButton *>("BitBtnApply"), Qt::LeftButton);
    return dialog.result();
  };
  Click("ButtonAddLink");
  ASSERT_EQ(proc.LinkCount(), 1);

  // "Отмена" keeps it open, "Да" saves and closes; the file read again holds both.
  boxes->Boxes.clear();
  boxes->YesNoCancelAnswers = {YesNoCancel::Cancel, YesNoCancel::Yes};
  window->findChild<QAction *>("N35")->trigger();
  ASSERT_EQ(AppCount(), 1);
  window->findChild<QAction *>("N35")->trigger();
  EXPECT_EQ(boxes->Boxes, (std::vector<std::string>{"? Сохранить изменения в приложении Стабилизатор?",
                                                    "? Сохранить изменения в приложении Стабилизатор?"}));
  ASSERT_EQ(AppCount(), 0);
  boxes->Boxes.clear();
  Load(file);
  ASSERT_EQ(AppCount(), 1);
  EXPECT_EQ(AppAt(0)->Processors[0]->RuleSets[0]->Engine.Rules[0]->Comment, "Высокое ДНП 2");
  EXPECT_EQ(AppAt(0)->Processors[0]->LinkCount(), 1);
  // Just loaded: closing it asks the plain question.
  boxes->ConfirmAnswers = {true};
  window->findChild<QAction *>("N35")->trigger();
  EXPECT_EQ(boxes->Boxes, std::vector<std::string>{"? Закрыть приложение Стабилизатор?"});
}

// The loss seen in the window before: steps of the loaded scenario changed on the "Сценарий" tab,
// then "Закрыть приложение" or closing the program; the ".scn" beside the application is checked
// after each answer.
TEST_F(CloseWindowTest, AnEditedScenarioIsOfferedASaveAtEachClose) {
  const std::filesystem::path scn = work.Path() / "stabilizer.scn";
  const std::string shipped = Bytes(scn);
  const std::string question = "? Сохранить изменения в сценарии Рост загрузки?";
  auto *grid = find<StringGridView>("StringGrid7");
  auto *step = window->findChild<FormStep *>("FormStep");
  ASSERT_NE(step, nullptr);
  const auto openTab = [&] {
    ClickNode("Симуляция");
    auto *tabs = find<QTabWidget>("PageControl4");
    QTabBar *bar = tabs->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == "Сценарий")
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    ASSERT_TRUE(grid->isVisible());
  };
  const auto rowCenter = [&](int row) { return grid->visualRect(grid->model()->index(row - 1, 1)).center(); };
  // A double click on the row opens the step dialog; its delay typed over, then "Изменить".
  const auto changeDelay = [&](int row, const char *delay) {
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (!step->isVisible()) return;
      user.stop();
      auto *edit = step->findChild<QLineEdit *>("EditDelay");
      edit->setFocus();
      edit->selectAll();
      QTest::keyClicks(edit, delay);
      QTest::mouseClick(step->findChild<QPushButton *>("ButtonConfirm"), Qt::LeftButton);
    });
    user.start(5);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCenter(row));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rowCenter(row));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, rowCenter(row));
    user.stop();
  };
  const auto deleteStep = [&](int row) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCenter(row));
    Click("ButtonActionDelete");
  };
  const auto closeApp = [&](YesNoCancel answer) {
    boxes->Boxes.clear();
    boxes->YesNoCancelAnswers = {answer};
    window->findChild<QAction *>("N35")->trigger();
    return boxes->Boxes;
  };
  ScenarioEngine &engine = window->Logic().Scenario;

  Load(file);
  openTab();
  changeDelay(2, "3");
  deleteStep(5);
  ASSERT_EQ(engine.Scenario.ActionCount(), 5);
  ASSERT_EQ(engine.Scenario.RunAt(2).StepDelay, 3);
  ASSERT_EQ(grid->model()->rowCount(), 5);

  // "Отмена": the application, the scenario's steps and the file stay as they were.
  EXPECT_EQ(closeApp(YesNoCancel::Cancel), std::vector<std::string>{question});
  EXPECT_EQ(AppCount(), 1);
  EXPECT_EQ(engine.Scenario.ActionCount(), 5);
  EXPECT_EQ(Bytes(scn), shipped);

  // "Нет": the application closes and the file keeps the six steps it had.
  EXPECT_EQ(closeApp(YesNoCancel::No), std::vector<std::string>{question});
  EXPECT_EQ(AppCount(), 0);
  EXPECT_EQ(Bytes(scn), shipped);

  // Loaded again, edited again; closing the program, "Да": the file holds the edits, and the
  // application, which did not change, is not asked about.
  Load(file);
  ASSERT_EQ(engine.Scenario.ActionCount(), 6) << "the file as it was";
  openTab();
  deleteStep(5);
  changeDelay(2, "3");
  const std::string edited = engine.Scenario.SaveText();
  boxes->YesNoCancelAnswers = {YesNoCancel::Yes};
  EXPECT_EQ(Close(), std::vector<std::string>{question});
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(Bytes(scn), edited);
  TScenario written;
  written.LoadFile(scn.string());
  EXPECT_EQ(written.ActionCount(), 5);
  EXPECT_EQ(written.RunAt(2).StepDelay, 3);
  EXPECT_EQ(Bytes(file), ExampleFile("stabilizer.json"));
}

// The example with PI_TOP's Order deleted: its set member, tune column and two elements point
// nowhere after the load, which says so in the window's box; the save writes them back as they
// were read, so no copy is kept.
TEST_F(CloseWindowTest, ALoadThatLeftAReferencePointingNowhereShowsItsBox) {
  auto damaged = nlohmann::ordered_json::parse(ExampleFile("stabilizer.json").substr(3));
  for (auto &var : damaged["Procs"][0]["PVs"])
    if (var["Name"] == "PI_TOP") var.erase("Order");
  const std::string original = damaged.dump();
  const std::string path = work.Write("damaged.json", original);
  auto *messages = find<QPlainTextEdit>("Memo2");
  Load(path);
  ASSERT_EQ(AppCount(), 1);
  const std::string tune =
      " конфигурации Модель колонны ссылается на отсутствующую переменную (порядковый номер 3)";
  EXPECT_EQ(boxes->Boxes,
            std::vector<std::string>{
                "! Приложение загружено с ошибками!\n\nОшибка: член 2 набора Основной режим ссылается на "
                "отсутствующую переменную (порядковый номер 3)\nОшибка: выход 2" +
                tune + "\nОшибка: выход: звено 1-2" + tune + "\nОшибка: выход: звено 2-2" + tune +
                "\n\nВсе сообщения загрузки — в отчете (ссылка «Отчет» под панелью «Структура»)."});
  EXPECT_TRUE(messages->toPlainText().endsWith("Приложение загружено с ошибками!"));
  boxes->Boxes.clear();
  window->findChild<QAction *>("N10")->trigger(); // "Сохранить приложение"
  EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
  EXPECT_NE(Bytes(path), original);
}

TEST_F(CloseWindowTest, ALoadThatLostSomethingShowsABoxAndTheReportItsNewestLines) {
  auto lossy = nlohmann::ordered_json::parse(ExampleFile("stabilizer.json").substr(3));
  lossy["Procs"][0]["PVs"] = "x";
  const std::string path = work.Write("lossy.json", lossy.dump());
  auto *messages = find<QPlainTextEdit>("Memo2");
  auto *log = find<QPlainTextEdit>("Memo3");
  // Another page stands in front of the report while lines come and the load writes into it.
  find<QStackedWidget>("PageControl1")->setCurrentIndex(pgApp);
  for (int i = 0; i < 100; ++i) {
    window->LogLine(QString("строка %1").arg(i));
    ctx().LogPrn.Print("сообщение " + std::to_string(i));
  }
  Load(path);
  ASSERT_EQ(AppCount(), 1);
  ASSERT_EQ(boxes->Boxes.size(), 1u);
  // The cause first; what it left pointing nowhere follows, the rest stands in the report.
  const std::string &box = boxes->Boxes.front();
  EXPECT_EQ(
      box.rfind("! Приложение загружено с ошибками!\n\nОшибка чтения: процессор \"К-1\": ключ \"PVs\" не "
                "прочитан: значение — строка, а не массив\nОшибка: член 1 набора Основной режим ссылается на "
                "отсутствующую переменную (порядковый номер 2)\n",
                0),
      0u)
      << box;
  EXPECT_TRUE(
      box.ends_with("\n...\n\nВсе сообщения загрузки — в отчете (ссылка «Отчет» под панелью «Структура»)."))
      << box;

  // "Отчет" shows the start page with the newest lines of both memos in view.
  auto *report = window->findChild<QLabel *>("Label149");
  ASSERT_NE(report, nullptr);
  emit report->linkActivated("report");
  QApplication::processEvents();
  for (QPlainTextEdit *memo : {messages, log}) {
    ASSERT_TRUE(memo->isVisible());
    EXPECT_GT(memo->verticalScrollBar()->maximum(), 0) << memo->objectName().toStdString();
    EXPECT_EQ(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum())
        << memo->objectName().toStdString();
  }
  EXPECT_TRUE(messages->toPlainText().endsWith("Приложение загружено с ошибками!"));
}

// Where a memo of the report stands: "" when every line shows from its start and the newest line is
// in sight, else what is wrong.
std::string ReportPlace(const QPlainTextEdit &memo) {
  const std::string name = memo.objectName().toStdString();
  if (!memo.isVisible()) return name + " hidden";
  const QScrollBar *side = memo.horizontalScrollBar();
  if (side->value() != side->minimum())
    return name + " scrolled sideways to " + std::to_string(side->value());
  const QRect newest = memo.cursorRect(QTextCursor(memo.document()->lastBlock()));
  if (!memo.viewport()->rect().contains(newest)) return name + ": the newest line is out of sight";
  return {};
}

// The report after a load whose loss lines are wider than the memo, and after a refused load,
// written while another page stood in front: the link "Отчет" and a double click on the status bar
// show it with each line from its start and the newest line in sight.
TEST_F(CloseWindowTest, TheReportShowsEveryLineFromItsStartAndTheNewestInSight) {
  // The example whose tune drops an element, under an ID of its own each time.
  int loads = 0;
  const auto loadLossy = [&] {
    auto lossy = nlohmann::ordered_json::parse(ExampleFile("stabilizer.json").substr(3));
    lossy["Procs"][0]["TUNs"][0]["Ctrl4"] = "0 0 0 ";
    lossy["ID"] = std::to_string(20260100 + ++loads);
    Load(work.Write("lossy" + std::to_string(loads) + ".json", lossy.dump()));
  };
  auto *messages = find<QPlainTextEdit>("Memo2");
  auto *log = find<QPlainTextEdit>("Memo3");
  auto *pages = find<QStackedWidget>("PageControl1");
  auto *link = find<QLabel>("Label149");
  const auto viaLink = [&] {
    // The link's text starts at the label's left edge.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, link->height() / 2));
  };
  const auto viaStatusBar = [&] { QTest::mouseDClick(window->statusBar(), Qt::LeftButton); };
  const struct {
    const char *what;
    std::function<void()> fill, show;
  } ways[] = {
      {"a lossy load, then \"Отчет\"", loadLossy, viaLink},
      {"a lossy load, then a double click on the status bar", loadLossy, viaStatusBar},
      {"a refused load, then \"Отчет\"", [&] { Load(work.Write("broken.json", "{\"Name\":")); }, viaLink},
  };
  for (const auto &w : ways) {
    pages->setCurrentIndex(pgApp);
    QApplication::processEvents();
    boxes->Boxes.clear();
    w.fill();
    ASSERT_EQ(boxes->Boxes.size(), 1u) << w.what;
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(pages->currentIndex(), pgStart) << w.what;
    for (const QPlainTextEdit *memo : {messages, log})
      EXPECT_EQ(ReportPlace(*memo), "") << w.what;
  }
  // The loss line is wider than the memo, which could scroll to its end.
  EXPECT_NE(messages->toPlainText().indexOf("\"Ctrl4\" равен 0"), -1);
  EXPECT_GT(messages->horizontalScrollBar()->maximum(), 0);
}

// The log of the day, read at start into a memo not yet laid out, shows each line from its start.
TEST_F(CloseWindowTest, TheDaysLogAtStartShowsEveryLineFromItsStart) {
  window.reset();
  {
    std::ofstream day(DayLogFileName(program.Path().string() + "/"), std::ios::binary | std::ios::app);
    for (int i = 0; i < 3; ++i)
      day << "строка " << i << ": " << std::string(300, 'x') << " конец\n";
  }
  auto fake = std::make_unique<test::FakeDialogs>();
  boxes = fake.get();
  window = StartMainWindow(program.Path().string() + "/", std::move(fake));
  ASSERT_TRUE(ShowSmallScreen());
  QApplication::processEvents();
  auto *log = find<QPlainTextEdit>("Memo3");
  EXPECT_NE(log->toPlainText().indexOf("строка 2"), -1);
  EXPECT_GT(log->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(ReportPlace(*log), "");
}

// What the grids of each page show, tab by tab, page by page of the tree.
std::map<std::string, std::string> GridTexts(QTreeWidget &tree, QStackedWidget &pages) {
  std::map<std::string, std::string> texts;
  for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
    tree.scrollToItem(*it);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(*it).center());
    for (const StringGridView *grid : pages.currentWidget()->findChildren<StringGridView *>()) {
      const QAbstractItemModel &m = *grid->model();
      std::string &text = texts[(*it)->text(0).toStdString() + " / " + grid->objectName().toStdString()];
      for (int r = 0; r < m.rowCount(); ++r) {
        for (int c = 0; c < m.columnCount(); ++c)
          text += m.index(r, c).data().toString().toStdString() + "|";
        text += "\n";
      }
    }
  }
  return texts;
}

// Closing one application clears the window's grids; the other's pages, and the scenario it
// brought, show what they hold afterwards as they did before.
TEST_F(CloseWindowTest, ClosingAnotherApplicationLeavesEveryGridShowingWhatItHolds) {
  Load(file);
  ASSERT_EQ(AppCount(), 1);
  auto *tree = find<QTreeWidget>("TreeView1");
  auto *pages = find<QStackedWidget>("PageControl1");
  // A first walk fills what a page fills only when another page was shown.
  GridTexts(*tree, *pages);
  const std::map<std::string, std::string> before = GridTexts(*tree, *pages);
  const std::string scenarioRows = before.at("Симуляция / StringGrid7");
  ASSERT_NE(scenarioRows.find("FI_FEED"), std::string::npos) << scenarioRows;

  boxes->NewAppAnswers = {true};
  boxes->NewAppName = "Новое";
  Click("ButtonNewApp");
  ASSERT_EQ(AppCount(), 2);
  ClickNode("Новое");
  boxes->Boxes.clear();
  boxes->YesNoCancelAnswers = {YesNoCancel::No};
  window->findChild<QAction *>("N35")->trigger();
  ASSERT_EQ(AppCount(), 1);
  EXPECT_EQ(boxes->Boxes, std::vector<std::string>{"? Сохранить изменения в приложении Новое?"});

  const std::map<std::string, std::string> after = GridTexts(*tree, *pages);
  for (const auto &[grid, text] : before) {
    ASSERT_TRUE(after.contains(grid)) << grid;
    EXPECT_EQ(after.at(grid), text) << grid;
  }
}

// Days of work in the window: a damaged copy loaded, run, saved and closed each day keeps its
// original beside it and nothing else; then two applications saved in the same second both open
// again.
TEST_F(CloseWindowTest, DaysOfWorkKeepOneCopyAndTwoApplicationsSavedTogetherOpenTogether) {
  auto damaged = nlohmann::ordered_json::parse(ExampleFile("stabilizer.json").substr(3));
  for (auto &var : damaged["Procs"][0]["PVs"])
    if (var["Name"] == "FI_FEED") var["CorrValue"] = "1e400";
  const std::string original = damaged.dump();
  const std::string path = work.Write("plant.json", original);
  const auto day = [&](const std::string &file) {
    Load(file);
    ASSERT_EQ(AppCount(), 1);
    ClickNode("Симуляция");
    Click("BitBtn19");
    Ticks(20);
    Click("BitBtn19");
    window->findChild<QAction *>("N10")->trigger(); // "Сохранить приложение"
    boxes->ConfirmAnswers = {true};
    boxes->YesNoCancelAnswers = {YesNoCancel::No};
    window->findChild<QAction *>("N35")->trigger(); // "Закрыть приложение"
    ASSERT_EQ(AppCount(), 0);
  };
  for (int k = 0; k < 4; ++k)
    day(path);
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(work.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"plant.json", "plant.json.bak", "stabilizer.json", "stabilizer.scn"}));
  EXPECT_EQ(Bytes(path + ".bak"), original);

  // Both saved within one second, as two quick answers would save them.
  auto other = nlohmann::ordered_json::parse(ExampleFile("stabilizer.json").substr(3));
  other["Name"] = "Второе";
  other["ID"] = "12345";
  const std::string second = work.Write("second.json", other.dump());
  ctx().Now = [] { return 46000.5; };
  Load(file);
  Load(second);
  ASSERT_EQ(AppCount(), 2);
  for (const char *name : {"Стабилизатор", "Второе"}) {
    ClickNode(name);
    window->findChild<QAction *>("N10")->trigger();
  }
  EXPECT_NE(AppAt(0)->ID, AppAt(1)->ID);
  for (int k = 0; k < 2; ++k) {
    boxes->ConfirmAnswers = {true};
    window->findChild<QAction *>("N35")->trigger();
  }
  ASSERT_EQ(AppCount(), 0);
  boxes->Boxes.clear();
  Load(file);
  Load(second);
  EXPECT_EQ(AppCount(), 2) << (boxes->Boxes.empty() ? "" : boxes->Boxes.back());
}

} // namespace
} // namespace zr::ui
