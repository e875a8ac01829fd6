#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "WindowFixture.h"
#include "files/UnitArchive.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "rules/znScript.h"
#include "support/ContextFixture.h"
#include "support/FakeServer.h"
#include "support/TempDir.h"
#include "support/TreeMenuClicks.h"
#include "support/UiFakes.h"
#include "ui/Program.h"

namespace zr::ui {
namespace {

const std::string kExample = std::string(ZR_SETTINGS_DIR) + "/../examples/stabilizer.json";

class WindowTest : public test::WindowFixture {
protected:
  // Designer names repeat across forms: look inside the main form's own widgets only.
  template <class W> W *find(const char *name) {
    W *widget = window->centralWidget()->findChild<W *>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
};

TEST_F(WindowTest, FindsItsWidgetsByDesignerNameAndShowsOneBoxForAFailingSlot) {
  EXPECT_TRUE(boxes->Boxes.empty()) << boxes->Boxes.front();
  for (const char *name :
       {"TreeView1",    "PageControl1", "Memo2",       "Memo3",       "Label3",       "StatusBar1",
        "BitBtn19",     "BitBtn1",      "BitBtn43",    "BitBtn42",    "BitBtn13",     "CheckBoxOPCmode",
        "LabelOPCmode", "Button5",      "Label18",     "Label152",    "Edit13",       "ComboBox7",
        "CheckBox6",    "CheckBox9",    "StringGrid4", "StringGrid5", "StringGrid16", "Label142",
        "CheckBox17",   "Memo7",        "CheckBox8",   "CheckBox23",  "CheckBox3",    "CheckBox19",
        "CheckBox20",   "CheckBox21",   "CheckBox22",  "FormAskApp",  "FormAbout",    "Timer1",
        "Timer2"})
    EXPECT_NE(window->findChild<QObject *>(name), nullptr) << name;
  const auto *pages = find<QStackedWidget>("PageControl1");
  ASSERT_EQ(pages->count(), 12);
  const char *sheets[] = {"FirstSheet", "AppSheet", "ProcSheet", "VSSheet",  "TabSheet6",  "EstSheet",
                          "TabSheet2",  "RulSheet", "RelProp",   "VarSheet", "TabSheet21", "TabSheet22"};
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(pages->widget(i)->objectName(), sheets[i]);
  // The texts that mix alphabets.
  EXPECT_EQ(find<QCheckBox>("CheckBoxOPCmode")->text(), QString("Включить \u041e\u0420\u0421"));
  EXPECT_EQ(find<QLabel>("LabelOPCmode")->text(), QString("\u041e\u0420\u0421 выкл."));
  EXPECT_EQ(find<QCheckBox>("CheckBox19")->text(), QString("Выводить флаги при вычи") + QChar('c') + "лении");
  EXPECT_EQ(find<QPushButton>("BitBtn1")->text(), QString(" На 1 шаг"));
  EXPECT_EQ(find<QPushButton>("BitBtn43")->text(), QString("  На N шагов"));

  // A slot that raises: one box with the error's text, and the program goes on.
  boxes->NewAppAnswers.push_back(true);
  find<QPushButton>("ButtonNewApp")->click();
  ASSERT_EQ(AppCount(), 1);
  find<QLineEdit>("Edit13")->setText("много");
  window->findChild<QWidget *>("TabSheet3")->findChild<QPushButton *>("BitBtn45")->click();
  EXPECT_EQ(boxes->Errors(), std::vector<std::string>{"Ошибка: \"много\" не является целым числом"});
  EXPECT_EQ(AppAt(0)->RunN, 10);
}

TEST_F(WindowTest, CheckBoxesSetByCodeRunTheirHandlersAndCombosDoNot) {
  auto *extra = find<QCheckBox>("CheckBox8");
  extra->setChecked(true);
  EXPECT_TRUE(ctx().ExtraChecks);
  extra->setChecked(false);
  EXPECT_FALSE(ctx().ExtraChecks);
  find<QCheckBox>("CheckBox3")->setChecked(true);
  find<QCheckBox>("CheckBox22")->setChecked(false);
  EXPECT_TRUE(ctx().SolverSwitches.DumpArraysOn);
  EXPECT_FALSE(ctx().SolverSwitches.ForcedSolutionOn);
  // No processor current: the trajectory box changes nothing and raises nothing.
  find<QCheckBox>("CheckBox23")->setChecked(false);
  EXPECT_TRUE(boxes->Boxes.empty());

  // "Сделать все компоненты активными" shows "Активно" in the mode box without running a handler
  // of the box; a user's choice reaches the box's "activated" signal.
  boxes->NewAppAnswers.push_back(true);
  window->Logic().Commands.CreateApp();
  auto *mode = find<QComboBox>("ComboBox25");
  mode->setCurrentIndex(1);
  int activated = 0;
  QObject::connect(mode, &QComboBox::activated, [&] { ++activated; });
  find<QPushButton>("BitBtn66")->click();
  EXPECT_EQ(mode->currentIndex(), 0);
  EXPECT_EQ(activated, 0);
  mode->show();
  QTest::keyClick(mode, Qt::Key_Down);
  EXPECT_EQ(activated, 1);
}

TEST_F(WindowTest, AFailedOPCConnectUnchecksTheBoxAndIsToldAsSuchOnly) {
  boxes->NewAppAnswers.push_back(true);
  window->Logic().Commands.CreateApp();
  std::vector<std::string> journal;
  TProc &proc = *AppAt(0)->Processors[0];
  proc.AppendServer(test::MakeFakeServer(journal, "S1"));
  static_cast<test::FakeServer &>(*proc.Servers[0]).ConnectResult = false;
  find<QPlainTextEdit>("Memo3")->clear();
  auto *box = find<QCheckBox>("CheckBoxOPCmode");
  box->click();
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(proc.opcmode);
  EXPECT_EQ(find<QLabel>("LabelOPCmode")->text(), QString("Подключение не установлено"));
  const QStringList log = find<QPlainTextEdit>("Memo3")->toPlainText().split('\n');
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].endsWith(" | Не удалось подключиться к OPC"));
  EXPECT_TRUE(boxes->Boxes.empty());
}

TEST_F(WindowTest, AfterTheApplicationIsClosedAndOpenedAgainTheOPCLabelReadsTheSwitch) {
  std::vector<std::string> journal;
  const auto openSimPage = [&] {
    boxes->NewAppAnswers.push_back(true);
    window->Logic().Commands.CreateApp();
    auto *tree = find<QTreeWidget>("TreeView1");
    const QList<QTreeWidgetItem *> sim = tree->findItems("Симуляция", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(sim.size(), 1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(sim.front()).center());
    ASSERT_EQ(window->Logic().State.CurKind, nkSimulation);
  };
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  openSimPage();
  AppAt(0)->Processors[0]->AppendServer(test::MakeFakeServer(journal, "S1"));
  auto *box = find<QCheckBox>("CheckBoxOPCmode");
  auto *label = find<QLabel>("LabelOPCmode");
  box->click();
  ASSERT_TRUE(box->isChecked());
  ASSERT_EQ(label->text(), QString("Подключение установлено"));

  // What the servers tell goes into the log with its time.
  ctx().ExchangePrn.Print("Ошибка: сервер S1 не отвечает, обмен данными прерван");
  EXPECT_TRUE(find<QPlainTextEdit>("Memo3")->toPlainText().endsWith(
      " | Ошибка: сервер S1 не отвечает, обмен данными прерван"));

  // Never saved: the save question; "Нет" closes it.
  boxes->YesNoCancelAnswers = {YesNoCancel::No};
  window->Logic().Commands.CloseApp();
  ASSERT_EQ(AppCount(), 0);
  journal.clear();
  openSimPage();
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(label->text(), QString("\u041e\u0420\u0421 выкл."));
  EXPECT_TRUE(journal.empty());
}

TEST_F(WindowTest, CancelAtTheCloseQuestionChangesNothing) {
  boxes->NewAppAnswers.push_back(true);
  window->Logic().Commands.CreateApp();
  window->show();
  // Never saved: the save question, whose "Отмена" keeps everything and "Нет" closes.
  boxes->YesNoCancelAnswers = {YesNoCancel::Cancel};
  EXPECT_FALSE(window->close());
  EXPECT_EQ(boxes->Boxes.back(), "? Сохранить изменения в приложении " + AppAt(0)->Name + "?");
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(AppCount(), 1);
  EXPECT_TRUE(ctx().LogPrn.Bound());
  boxes->YesNoCancelAnswers = {YesNoCancel::No};
  EXPECT_TRUE(window->close());
  EXPECT_EQ(AppCount(), 0);
  EXPECT_FALSE(ctx().LogPrn.Bound());
}

TEST_F(WindowTest, TreeClickShowsThePageOfTheClickedNode) {
  boxes->NewAppAnswers.push_back(true);
  window->Logic().Commands.CreateApp();
  auto *tree = find<QTreeWidget>("TreeView1");
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const QList<QTreeWidgetItem *> sim = tree->findItems("Симуляция", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(sim.size(), 1);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(sim.front()).center());
  EXPECT_EQ(window->Logic().State.CurKind, nkSimulation);
  EXPECT_EQ(find<QStackedWidget>("PageControl1")->currentIndex(), pgSimulation);
  // A click on empty space takes the selected node again.
  window->Logic().State.CurKind = -1;
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(5, tree->viewport()->height() - 5));
  EXPECT_EQ(window->Logic().State.CurKind, nkSimulation);
}

class TreeMenuTest : public WindowTest {
protected:
  // A right click on the node, then a left click on the menu item of that caption.
  void Command(QTreeWidgetItem *node, const QString &item) {
    auto *tree = find<QTreeWidget>("TreeView1");
    test::RightClickNode(*tree, *node);
    auto *menu = tree->findChild<QMenu *>("PopupMenu1");
    ASSERT_TRUE(menu && menu->isVisible()) << item.toStdString();
    ASSERT_TRUE(test::ClickMenuItem(*menu, item)) << item.toStdString();
    EXPECT_FALSE(menu->isVisible());
  }
  QTreeWidgetItem *Node(const std::string &caption) {
    const QList<QTreeWidgetItem *> found =
        find<QTreeWidget>("TreeView1")
            ->findItems(QString::fromStdString(caption), Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(found.size(), 1) << caption;
    return found.value(0);
  }
  // The caption of the node the tree marks.
  std::string Marked() {
    const QList<QTreeWidgetItem *> marked = find<QTreeWidget>("TreeView1")->selectedItems();
    return marked.size() == 1 ? marked.front()->text(0).toStdString() : std::string("-");
  }
};

TEST_F(TreeMenuTest, AfterALoadEveryAddFromTheMenuAddsToTheProcessorInView) {
  if (!std::filesystem::exists(kExample)) GTEST_SKIP() << "no example application yet";
  ASSERT_TRUE(ShowSmallScreen());
  boxes->OpenPaths.push_back(kExample);
  QTest::mouseClick(find<QPushButton>("ButtonLoadApp"), Qt::LeftButton);
  ASSERT_EQ(AppCount(), 1);
  TProc &proc = *AppAt(0)->Processors[0];
  auto *tree = find<QTreeWidget>("TreeView1");
  ASSERT_EQ(Marked(), tree->topLevelItem(0)->text(0).toStdString());
  auto *pages = find<QStackedWidget>("PageControl1");

  // On the application node: into К-1, whose new script is marked and shown.
  Command(tree->topLevelItem(0), "Добавить скрипт");
  ASSERT_EQ(proc.ScriptCount(), 2);
  EXPECT_EQ(Marked(), proc.Scripts[1]->Name);
  EXPECT_EQ(pages->currentIndex(), pgScript);
  // On the processor node, with no left click in between.
  Command(Node(proc.Name), "Добавить скрипт");
  EXPECT_EQ(proc.ScriptCount(), 3);
  Command(Node(proc.Name), "Добавить косв. измерение");
  ASSERT_EQ(proc.EFCount(), 2);
  EXPECT_EQ(Marked(), proc.EFs[1]->Name);
  EXPECT_EQ(pages->currentIndex(), pgFormula);
  // On a component node, and on the application node once more.
  Command(Node(proc.Scripts[0]->Name), "Добавить набор правил");
  EXPECT_EQ(proc.RuleSetCount(), 2);
  Command(tree->topLevelItem(0), "Добавить конфигурацию");
  EXPECT_EQ(proc.TuneCount(), 2);
  EXPECT_EQ(pages->currentIndex(), pgTune);
  // Only the new tune's page asks about its set.
  EXPECT_EQ(boxes->Boxes, std::vector<std::string>{"? Ассоциировать матрицы управлений с набором переменных "
                                                   "\"Основной режим\"?"});
}

// Two applications loaded from their files: the tree menu's save and save as write the application
// right-clicked, whichever page shows, and that page's "Применить" still acts on its own.
TEST_F(TreeMenuTest, SaveAndSaveAsWriteTheApplicationRightClicked) {
  if (!std::filesystem::exists(kExample)) GTEST_SKIP() << "no example application yet";
  ASSERT_TRUE(ShowSmallScreen());
  const auto bytes = [](const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The file's fields, past its byte order mark.
  const auto saved = [&](const std::string &path) { return nlohmann::json::parse(bytes(path).substr(3)); };
  test::TempDir work;
  auto second = nlohmann::ordered_json::parse(bytes(kExample).substr(3));
  second["Name"] = "Второе";
  second["ID"] = "12345";
  const std::string pathA = work.Write("a.json", bytes(kExample));
  const std::string pathB = work.Write("b.json", second.dump());
  for (const std::string &path : {pathA, pathB}) {
    boxes->OpenPaths.push_back(path);
    QTest::mouseClick(find<QPushButton>("ButtonLoadApp"), Qt::LeftButton);
  }
  ASSERT_EQ(AppCount(), 2);
  TApp &a = *AppAt(0);
  TApp &b = *AppAt(1);
  const std::string nameA = a.Name;
  a.SetComment("правка a");
  auto *tree = find<QTreeWidget>("TreeView1");
  auto *pages = find<QStackedWidget>("PageControl1");
  auto *name = find<QLineEdit>("Edit21");
  const auto apply = [&](const QString &tail) {
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, tail);
    QTest::mouseClick(find<QPushButton>("BitBtn2"), Qt::LeftButton);
  };
  ASSERT_EQ(name->text(), QString("Второе"));
  const std::string fileB = bytes(pathB);

  // b's page shows; a right-clicked is the one written.
  Command(tree->topLevelItem(0), "Сохранить приложение");
  EXPECT_EQ(saved(pathA)["Comment"], "правка a");
  EXPECT_TRUE(bytes(pathB) == fileB) << "b's file written";
  EXPECT_EQ(pages->currentIndex(), pgApp);
  apply(" 2");
  EXPECT_EQ(b.Name, "Второе 2");
  EXPECT_EQ(a.Name, nameA);

  // The reverse: a's page shows, b right-clicked.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
  ASSERT_EQ(name->text().toStdString(), nameA);
  const std::string fileA = bytes(pathA);
  Command(tree->topLevelItem(1), "Сохранить приложение");
  EXPECT_EQ(saved(pathB)["Name"], "Второе 2");
  EXPECT_TRUE(bytes(pathA) == fileA) << "a's file written";

  // Save as on b, a's page still showing: b goes to the chosen file under its new name, and the
  // tree marks a's node again.
  const std::string pathC = (work.Path() / "c.json").string();
  boxes->SavePaths.push_back(pathC);
  Command(tree->topLevelItem(1), "Сохранить приложение как...");
  EXPECT_EQ(saved(pathC)["Name"], "Второе 2");
  EXPECT_EQ(b.filestr, pathC);
  EXPECT_EQ(tree->topLevelItem(1)->text(0), QString("Второе 2 (c.json)"));
  EXPECT_TRUE(bytes(pathA) == fileA) << "a's file written";
  EXPECT_EQ(Marked(), tree->topLevelItem(0)->text(0).toStdString());
  EXPECT_EQ(pages->currentIndex(), pgApp);
  apply(" 3");
  EXPECT_EQ(a.Name, nameA + " 3");
  EXPECT_EQ(b.Name, "Второе 2");
  EXPECT_TRUE(boxes->Boxes.empty()) << boxes->Boxes.front();
}

// Two applications from their files: a close or delete on A's node answered "Отмена" leaves the
// window as it was, and every command of B's page shown acts on B: the application's and the
// processor's "Применить" and the run's steps.
TEST_F(TreeMenuTest, AfterOtmenaEveryPageShownActsOnItsOwnApplication) {
  if (!std::filesystem::exists(kExample)) GTEST_SKIP() << "no example application yet";
  ASSERT_TRUE(ShowSmallScreen());
  test::TempDir work;
  std::ifstream in(kExample, std::ios::binary);
  const std::string example{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string ids = "11111111";
  for (const char *name : {"СтабА", "СтабБ"}) {
    auto doc = nlohmann::ordered_json::parse(example.substr(3));
    doc["Name"] = name;
    doc["ID"] = ids;
    ids[0] = '2';
    boxes->OpenPaths.push_back(work.Write(std::string(name == std::string("СтабА") ? "A" : "B") + ".json",
                                          doc.dump()));
    QTest::mouseClick(find<QPushButton>("ButtonLoadApp"), Qt::LeftButton);
  }
  ASSERT_EQ(AppCount(), 2);
  TApp &a = *AppAt(0), &b = *AppAt(1);
  TProc &bProc = *b.Processors[0];
  const std::string commentA = a.Comment, procCommentA = a.Processors[0]->Comment;
  auto *tree = find<QTreeWidget>("TreeView1");
  // A rebuild of the tree makes its items anew.
  const auto nodeA = [&] { return tree->topLevelItem(0); };
  const auto nodeB = [&] { return tree->topLevelItem(1); };
  const auto click = [&](QTreeWidgetItem *node) {
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
  };
  // B's node of that caption (both applications have the same processor and components).
  const auto childOfB = [&](const QString &caption) {
    QTreeWidgetItem *processor = nodeB()->child(0);
    if (processor && processor->text(0) == caption) return processor;
    for (int k = 0; processor && k < processor->childCount(); ++k)
      if (processor->child(k)->text(0) == caption) return processor->child(k);
    ADD_FAILURE() << caption.toStdString();
    return nodeB();
  };
  // Typed at the field's end.
  const auto type = [&](const char *edit, const QString &tail) {
    auto *field = find<QLineEdit>(edit);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, tail);
  };
  // The command on A's node, its question answered "Отмена": the tree marks B's node again.
  const auto cancelled = [&](const QString &item, const std::string &question) {
    const std::string marked = Marked();
    boxes->ConfirmAnswers = {false};
    Command(nodeA(), item);
    EXPECT_EQ(boxes->Boxes, std::vector<std::string>{question});
    EXPECT_EQ(Marked(), marked);
    boxes->Boxes.clear();
  };
  auto *pages = find<QStackedWidget>("PageControl1");

  click(nodeB());
  cancelled("Закрыть приложение", "? Закрыть приложение СтабА?");
  EXPECT_EQ(pages->currentIndex(), pgApp);
  EXPECT_EQ(find<QLineEdit>("Edit21")->text(), "СтабБ");
  type("Edit21", "-2");
  QTest::mouseClick(find<QPushButton>("BitBtn2"), Qt::LeftButton);
  EXPECT_EQ(b.Name, "СтабБ-2");
  EXPECT_EQ(a.Name, "СтабА");
  cancelled("Удалить", "? Удалить приложение СтабА?");
  const std::string commentB = b.Comment + " B";
  type("Edit22", " B");
  QTest::mouseClick(find<QPushButton>("BitBtn2"), Qt::LeftButton);
  EXPECT_EQ(b.Comment, commentB);
  EXPECT_EQ(a.Comment, commentA);
  EXPECT_EQ(a.Name, "СтабА");

  // The processor's "Параметры".
  click(childOfB(QString::fromStdString(bProc.Name)));
  cancelled("Закрыть приложение", "? Закрыть приложение СтабА?");
  auto *params = find<QWidget>("TabSheet12");
  qobject_cast<QTabWidget *>(params->parentWidget()->parentWidget())->setCurrentWidget(params);
  const std::string procCommentB = bProc.Comment + " B";
  type("Edit2", " B");
  QTest::mouseClick(find<QPushButton>("BitBtn3"), Qt::LeftButton);
  EXPECT_EQ(bProc.Comment, procCommentB);
  EXPECT_EQ(a.Processors[0]->Comment, procCommentA);
  EXPECT_TRUE(boxes->Boxes.empty()) << boxes->Boxes.front();

  // The simulation page's steps.
  click(childOfB("Симуляция"));
  cancelled("Закрыть приложение", "? Закрыть приложение СтабА?");
  const double timeA = a.CurTime, timeB = b.CurTime;
  for (int k = 0; k < 3; ++k)
    QTest::mouseClick(find<QPushButton>("BitBtn1"), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(b.CurTime, timeB + 3 * b.TimeStep);
  EXPECT_DOUBLE_EQ(a.CurTime, timeA);
  EXPECT_EQ(find<QLabel>("LabelTimeControl")->text().toDouble(), b.CurTime);

  // Confirmed, the close does what it does: A goes, the start page shows.
  boxes->ConfirmAnswers = {true};
  Command(nodeA(), "Закрыть приложение");
  ASSERT_EQ(AppCount(), 1);
  EXPECT_EQ(AppAt(0), &b);
  EXPECT_EQ(pages->currentIndex(), pgStart);
}

TEST_F(WindowTest, LoadsTheExampleRunsItAndStopsALongStepRunOnCancel) {
  if (!std::filesystem::exists(kExample)) GTEST_SKIP() << "no example application yet";
  boxes->OpenPaths.push_back(kExample);
  find<QPushButton>("ButtonLoadApp")->click();
  ASSERT_EQ(AppCount(), 1) << (boxes->Boxes.empty() ? "" : boxes->Boxes.front());
  TApp &app = *AppAt(0);
  auto *tree = find<QTreeWidget>("TreeView1");
  ASSERT_GT(tree->topLevelItemCount(), 0);
  EXPECT_TRUE(tree->topLevelItem(0)->text(0).endsWith("(stabilizer.json)"));
  EXPECT_EQ(find<QStackedWidget>("PageControl1")->currentIndex(), pgApp);

  find<QPushButton>("BitBtn19")->click();
  EXPECT_EQ(find<QPushButton>("BitBtn19")->text(), QString("Стоп"));
  const double start = app.CurTime;
  for (int i = 0; i < 3; ++i)
    window->Timer1Timer();
  EXPECT_DOUBLE_EQ(app.CurTime, start + 3 * app.TimeStep);
  find<QPushButton>("BitBtn19")->click();
  EXPECT_EQ(find<QPushButton>("BitBtn19")->text(), QString("Старт"));
  EXPECT_TRUE(boxes->Errors().empty()) << boxes->Errors().front();

  // A long run of steps shows its progress; its Cancel stops the steps that remain.
  app.RunN = 1000000;
  const double before = app.CurTime;
  QTimer::singleShot(0, [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *progress = w->findChild<QProgressDialog *>("ProgressSteps")) progress->cancel();
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *progress = qobject_cast<QProgressDialog *>(w)) progress->cancel();
  });
  find<QPushButton>("BitBtn43")->click();
  EXPECT_GT(app.CurTime, before);
  EXPECT_LT(app.CurTime, before + 1000000 * app.TimeStep);
  EXPECT_EQ(window->findChild<QProgressDialog *>("ProgressSteps"), nullptr);
  EXPECT_TRUE(boxes->Errors().empty());
}

} // namespace
} // namespace zr::ui
