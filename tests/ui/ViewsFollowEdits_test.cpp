// What the window shows after an edit or a command, driven by real clicks and typing.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "PageWindowFixture.h"
#include "calc/znTune.h"
#include "model/znEF.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/znScript.h"
#include "ui/MainWindow.h"
#include "ui/StringGridView.h"

namespace zr::test {
namespace {

class ViewsWindowTest : public PageWindowTest {
protected:
  void SetUp() override {
    PageWindowTest::SetUp();
    ASSERT_TRUE(ShowSmallScreen());
  }
  QTreeWidget *Tree() { return find<QTreeWidget>("TreeView1"); }
  // The first node of that caption, found anew: a rebuilt tree has new items.
  QTreeWidgetItem *Node(const QString &caption) {
    const QList<QTreeWidgetItem *> found = Tree()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  // A press and release on the node, as the user clicks it.
  void ClickNode(const QString &caption) {
    QTreeWidgetItem *item = Node(caption);
    ASSERT_NE(item, nullptr) << caption.toStdString();
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Tree()->visualItemRect(item).center());
  }
  QString SelectedCaption() {
    const QList<QTreeWidgetItem *> selected = Tree()->selectedItems();
    return selected.size() == 1 ? selected.front()->text(0) : QString("-");
  }
  // Replaces an edit's text as the user does: select all, type.
  void Type(const char *edit, const QString &text) {
    auto *line = find<QLineEdit>(edit);
    ASSERT_TRUE(line->isVisible()) << edit;
    line->setFocus();
    line->selectAll();
    // Key by key, Cyrillic included.
    for (const QChar ch : text)
      QTest::sendKeyEvent(QTest::Click, line, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
  void Press(const char *button) {
    auto *b = find<QPushButton>(button);
    ASSERT_TRUE(b->isVisible()) << button;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  int LeftWidth() { return find<QSplitter>("Splitter1")->sizes().value(0); }
};

TEST_F(ViewsWindowTest, TheLeftPanelKeepsTheWidthTheUserGaveIt) {
  boxes->OpenPaths.push_back(std::string(ZR_SETTINGS_DIR) + "/../examples/stabilizer.json");
  window->Logic().Commands.LoadApp();
  ASSERT_EQ(AppCount(), 2);
  // A processor with a long comment: the page header says it all.
  proc->SetComment(QString(60, QChar(0x0436)).toStdString() + " " + std::string(60, 'w'));
  S().RebuildTree();
  auto *split = find<QSplitter>("Splitter1");
  split->setSizes({330, split->width() - 330});
  QApplication::processEvents();
  const int given = LeftWidth();
  ASSERT_GE(given, 300);

  // Every page of both applications and every tab of them.
  QStringList captions;
  for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
    captions << (*it)->text(0);
  for (const QString &caption : captions) {
    ClickNode(caption);
    QApplication::processEvents();
    EXPECT_EQ(LeftWidth(), given) << caption.toStdString();
    for (auto *tabs : window->centralWidget()->findChildren<QTabWidget *>()) {
      if (!tabs->isVisible()) continue;
      for (int t = 0; t < tabs->count(); ++t) {
        tabs->setCurrentIndex(t);
        QApplication::processEvents();
        EXPECT_EQ(LeftWidth(), given) << caption.toStdString() << " / " << tabs->tabText(t).toStdString();
      }
    }
  }
  // A run starts and goes on.
  ClickNode("Симуляция");
  Press("BitBtn19");
  window->Logic().Run.Timer1Tick();
  window->Logic().Run.Timer2Tick();
  QApplication::processEvents();
  EXPECT_EQ(LeftWidth(), given);
  Press("BitBtn19");
}

TEST_F(ViewsWindowTest, AfterApplyTheHeaderAndTheTreeShowTheNewName) {
  auto &top = static_cast<TVar &>(*proc->AddAndRegister(ctVar));
  top.SetName("TI_TOP");
  auto &formula = static_cast<TEF &>(*proc->AddAndRegister(ctEF));
  formula.SetName("Оценка");
  formula.outputid = 0;
  formula.outputorder = top.Order;
  proc->AddAndRegister(ctRuleSet)->SetName("Защита");
  proc->AddAndRegister(ctScript)->SetName("Расчет");
  S().RebuildTree();
  const struct {
    QString node;
    const char *tab; // a tab of the page to open first, when the fields stand on one
    const char *name;
    const char *comment;
    const char *apply;
    QString typed;
  } cases[] = {
      {"Оценка", nullptr, "Edit35", "Edit36", "BitBtn49", "Оценка ДНП"},
      {"Защита (N)", nullptr, "RuleSetName", "RuleSetComment", "BitBtn10", "Защита колонны"},
      {"Расчет", nullptr, "ScriptName", "ScriptComment", "BitBtn448", "Расчет флегмы"},
      {QString::fromStdString(proc->VarSets[0]->Name), nullptr, "Edit37", "Edit38", "BitBtn39", "Основной"},
      {QString::fromStdString(proc->Name), "TabSheet12", "Edit1", "Edit2", "BitBtn3", "К-1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    ClickNode(c.node);
    if (c.tab) {
      auto *tab = find<QWidget>(c.tab);
      qobject_cast<QTabWidget *>(tab->parentWidget()->parentWidget())->setCurrentWidget(tab);
    }
    Type(c.name, c.typed);
    Type(c.comment, "после правки");
    Press(c.apply);
    EXPECT_TRUE(boxes->Boxes.empty()) << boxes->Boxes.front();
    EXPECT_EQ(find<QLabel>("Label3")->text(), c.typed + "    после правки");
    EXPECT_TRUE(SelectedCaption().startsWith(c.typed)) << SelectedCaption().toStdString();
  }
  EXPECT_EQ(formula.Name, "Оценка ДНП");
}

TEST_F(ViewsWindowTest, AfterApplyEveryModeBoxShowsTheModeInEffect) {
  boxes->OpenPaths.push_back(std::string(ZR_SETTINGS_DIR) + "/../examples/stabilizer.json");
  window->Logic().Commands.LoadApp();
  ASSERT_EQ(AppCount(), 2);
  TApp &example = *AppAt(1);
  TProc &k1 = *example.Processors[0];
  const struct {
    TZantComponent &component;
    const char *tab; // the tab the box and the button stand on
    const char *box;
    const char *apply;
    const char *actMode; // the page's "Текущ. режим"
  } cases[] = {
      {example, nullptr, "ComboBox25", "BitBtn2", "Label155"},
      {k1, "TabSheet12", "ComboBox26", "BitBtn3", "Label166"},
      {*k1.VarSets[0], nullptr, "ComboBox27", "BitBtn39", "Label167"},
      {*k1.Tunes[0], "TuneParamsSheet", "ComboBox28", "TuneApply", "TuneActMode"},
      {*k1.EFs[0], nullptr, "ComboBox29", "BitBtn49", "Label169"},
      {*k1.Scripts[0], nullptr, "ComboBox30", "BitBtn448", "ScriptActMode"},
  };
  for (const auto &c : cases) {
    const QString node = c.component.ComponentType == ctApp ? QString::fromStdString(ui::AppCaption(example))
                                                            : QString::fromStdString(c.component.Name);
    SCOPED_TRACE(node.toStdString());
    // A box that changes a parent's mode changes its children's too.
    example.SetAllActive();
    S().RebuildTree();
    ClickNode(node);
    if (c.tab) {
      auto *tab = find<QWidget>(c.tab);
      qobject_cast<QTabWidget *>(tab->parentWidget()->parentWidget())->setCurrentWidget(tab);
    }
    auto *box = find<QComboBox>(c.box);
    ASSERT_EQ(box->currentText(), "Активно");
    // The box and the actual mode show the component's modes, the box the one chosen.
    const auto showsModes = [&](const QString &choice) {
      EXPECT_EQ(box->currentText().toStdString(), choice.toStdString());
      EXPECT_EQ(ModeText(c.component.ReqMode), choice.toStdString());
      EXPECT_EQ(find<QLabel>(c.actMode)->text().toStdString(), ModeText(c.component.ActMode));
    };
    for (const QString choice : {"Неактивно", "Активно"}) {
      box->setFocus();
      QTest::keyClick(box, choice == "Активно" ? Qt::Key_Up : Qt::Key_Down);
      Press(c.apply);
      EXPECT_TRUE(boxes->Boxes.empty()) << boxes->Boxes.front();
      showsModes(choice);
      // Shown again, the page reads the same modes.
      ClickNode("Симуляция");
      ClickNode(node);
      showsModes(choice);
    }
  }
}

TEST_F(ViewsWindowTest, MakingEverythingActiveShowsTheComponentsActive) {
  app->AddProcessor()->SetName("Второй");
  app->SetAllInactive();
  S().RebuildTree();
  // The processor page's button: its mode label follows.
  ClickNode(QString::fromStdString(proc->Name));
  auto *procMode = find<QLabel>("Label166");
  ASSERT_TRUE(procMode->isVisible());
  EXPECT_EQ(procMode->text(), "Неактивно");
  find<QTabWidget>("PageControl2")->setCurrentWidget(find<QWidget>("TabSheet12"));
  Press("BitBtn67");
  EXPECT_EQ(procMode->text(), "Активно");

  // The application page's button: the processors list follows.
  app->SetAllInactive();
  ClickNode(Tree()->topLevelItem(0)->text(0));
  auto *grid = find<ui::StringGridView>("StringGridAppProcs");
  const auto cell = [grid](int row, int col) { return grid->model()->index(row, col).data().toString(); };
  ASSERT_EQ(grid->model()->rowCount(), 2);
  EXPECT_EQ(cell(1, 3), "Неактивно");
  Press("BitBtn66");
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(cell(row, 3), "Активно") << row;
    EXPECT_EQ(cell(row, 4), "Активно") << row;
  }
  EXPECT_EQ(cell(1, 0), "Второй");
  EXPECT_EQ(find<QLabel>("Label155")->text(), "Активно");
}

TEST_F(ViewsWindowTest, TheScriptResultsGoWithTheirApplication) {
  auto &script = static_cast<TScript &>(*proc->AddAndRegister(ctScript));
  script.SetName("Расчет");
  script.Source = {"x = 1"};
  script.AttachMemo(S().ScriptMemo);
  S().RebuildTree();
  ClickNode("Расчет");
  Press("BitBtn48");
  auto *results = find<QPlainTextEdit>("ScriptResults");
  ASSERT_EQ(results->toPlainText(), "x = 1");

  // A second application's script: its page keeps the results until its own check.
  boxes->NewAppAnswers.push_back(true);
  window->Logic().Commands.CreateApp();
  TProc &other = *AppAt(1)->Processors[0];
  auto &second = static_cast<TScript &>(*other.AddAndRegister(ctScript));
  second.SetName("Другой");
  second.AttachMemo(S().ScriptMemo);
  S().RebuildTree();
  ClickNode("Другой");
  EXPECT_EQ(results->toPlainText(), "x = 1");
  // The first application is closed: nothing of its script is left beside the second one.
  ClickNode(Tree()->topLevelItem(0)->text(0));
  // Never saved: the save question; "Нет" closes it.
  boxes->YesNoCancelAnswers.push_back(ui::YesNoCancel::No);
  window->Logic().Commands.CloseApp();
  ASSERT_EQ(AppCount(), 1);
  ClickNode("Другой");
  EXPECT_EQ(results->toPlainText(), "");
  EXPECT_EQ(find<QLabel>("Label3")->text(), "Другой    ");
}

TEST_F(ViewsWindowTest, AStepCountBelowOneIsRefusedWithTheFieldsMessage) {
  ClickNode("Симуляция");
  find<QTabWidget>("PageControl4")->setCurrentIndex(0);
  Type("Edit13", "-5");
  Press("BitBtn45");
  EXPECT_EQ(boxes->Errors(), std::vector<std::string>{"Ошибка: \"-5\" не является целым числом больше нуля"});
  EXPECT_EQ(app->RunN, 10);
  // The count kept runs.
  Press("BitBtn43");
  EXPECT_DOUBLE_EQ(app->CurTime, 10.0);
  EXPECT_EQ(boxes->Errors().size(), 1u);
}

} // namespace
} // namespace zr::test
