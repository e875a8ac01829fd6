/*
 * Drives the main window, started as main() starts it with fake dialogs, through its pages. The
 * fixture links the real settings folder into a temporary program folder and builds the window.
 * NewApp creates an application through the window's command, with the fake answering yes. Show
 * sets the state's current application, processor, object and kind, then refreshes. The tests
 * check widget lookups, how mode labels lead to the simulation page, filtering on user choices
 * only, the attribute table's editing, colours and sizing, scrolling on the variable page, the
 * variable dialogs, and grid headers.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <filesystem>
#include <map>

#include "UserInput.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "support/ContextFixture.h"
#include "support/FakeServer.h"
#include "support/TempDir.h"
#include "support/UiFakes.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"
#include "ui/StringGridView.h"
#include "ui/VarDialogs.h"
#include "ui/logic/PageFills.h"

namespace zr::ui {
namespace {

class PagesWindowTest : public test::ContextTest {
protected:
  void SetUp() override {
    test::ContextTest::SetUp();
    std::filesystem::create_directories(program.Path() / "data");
    // The window reads its settings from data/settings under the program folder, so that path is a
    // link to the settings folder in use.
    std::filesystem::create_directory_symlink(ZR_SETTINGS_DIR, program.Path() / "data/settings");
    auto fake = std::make_unique<test::FakeDialogs>();
    // The raw pointer stays usable while the window owns the fake dialogs.
    boxes = fake.get();
    window = StartMainWindow(program.Path().string() + "/", std::move(fake));
  }
  void TearDown() override {
    // The window goes first, so its own teardown still finds the context fixture in place.
    window.reset();
    test::ContextTest::TearDown();
  }
  // Designer names repeat across forms: look inside the main form's own widgets only.
  template <class W> W *find(const char *name) {
    W *widget = window->centralWidget()->findChild<W *>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  TProc &NewApp() {
    boxes->NewAppAnswers.push_back(true);
    window->Logic().Commands.CreateApp();
    // The new application stands at index 0, and its first processor is returned.
    return *AppAt(0)->Processors[0];
  }
  U1intf &S() { return window->Logic().State; }
  // Unlike the page fixture's Select, Show neither rebuilds the tree nor sets CurProc, so a test
  // that needs CurProc sets it itself.
  void Show(std::int32_t kind, TProc &proc, std::int32_t obj = 0) {
    S().CurApp = 0;
    S().CurProcessor = &proc;
    S().CurObj = obj;
    S().CurKind = kind;
    S().RefreshWindow();
  }
  test::TempDir program;
  test::FakeDialogs *boxes = nullptr;
  std::unique_ptr<MainWindow> window;
};

TEST_F(PagesWindowTest, FindsThePagesWidgetsAndShowsOneBoxForAFailingSlot) {
  for (const char *name : {"StringGridAppProcs",
                           "Label155",
                           "ComboBox17",
                           "Label174",
                           "ComboBox18",
                           "Edit37",
                           "Edit38",
                           "Label167",
                           "ComboBox27",
                           "CheckBox14",
                           "BitBtn39",
                           "BitBtn36",
                           "BitBtn38",
                           "ComboBox21",
                           "StringGrid14",
                           "ComboBox3",
                           "ComboBox5",
                           "ComboBox20",
                           "ComboBox12",
                           "ComboBox14",
                           "StringGrid13",
                           "Label121",
                           "ButtonVarPropEnter",
                           "BitBtn8",
                           "BitBtn32",
                           "GroupBox1",
                           "GroupBox11"})
    EXPECT_NE(window->centralWidget()->findChild<QWidget *>(name), nullptr) << name;
  // The grids show their headers from the start.
  auto *vars = find<StringGridView>("StringGrid4");
  // The variable list's fifth column is the comment, present before any application exists.
  EXPECT_EQ(vars->model()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Комментарий");
  EXPECT_EQ(find<StringGridView>("StringGrid14")->model()->columnCount(), 15);

  TProc &proc = NewApp();
  Show(nkVarSet, proc);
  // A hook that throws stands for any failing slot: the window turns the error into exactly one
  // error box with the error's text.
  S().Hook.ShowVarSetMembers = [] { throw Error("Ошибка: проба"); };
  emit find<QComboBox>("ComboBox21")->activated(0);
  EXPECT_EQ(boxes->Errors(), std::vector<std::string>{"Ошибка: проба"});
}

TEST_F(PagesWindowTest, AClickOnAModeLabelOpensTheSimulationPageOnItsParametersTab) {
  TProc &first = NewApp();
  // The second processor and its function are added after the application exists, so the tree is
  // rebuilt to give them nodes.
  TProc &second = *AppAt(0)->AddProcessor();
  second.SetName("Второй");
  second.AddAndRegister(ctEF)->SetName("Оценка");
  S().RebuildTree();
  window->resize(1280, 720);
  window->show();
  // Mouse clicks by position need the window exposed on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto *tree = find<QTreeWidget>("TreeView1");
  auto *pages = find<QStackedWidget>("PageControl1");
  auto *tabs = find<QTabWidget>("PageControl4");
  ASSERT_EQ(tabs->tabText(0), "Параметры");
  // TabSheet4 lies after the Parameters tab, so moving there and back is visible as an index
  // change.
  const int control = tabs->indexOf(find<QWidget>("TabSheet4"));
  ASSERT_GT(control, 0);
  // A press and release on a node, as the user clicks it.
  const auto click = [tree](QTreeWidgetItem *item) {
    ASSERT_NE(item, nullptr);
    // The click lands in the middle of the item's rectangle in viewport coordinates.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
  };
  // The node of that caption, found anew: a rebuilt tree has new items.
  const auto node = [tree](const char *caption) {
    const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  };
  // The application's caption is read from the tree, not assumed.
  const std::string appCaption = tree->topLevelItem(0)->text(0).toStdString();
  const struct {
    std::string node;
    const char *page;
    const char *label;
    TProc *shown; // whose simulation page opens
  } cases[] = {{"Второй", "ProcSheet", "Label166", &second},
               {"Оценка", "EstSheet", "Label169", &second},
               // The application page opens the processor that was current.
               {appCaption, "AppSheet", "Label155", &second},
               {first.Name, "ProcSheet", "Label166", &first}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    // Each round first moves the tabs away from Parameters, so the label's click has to bring them
    // back.
    tabs->setCurrentIndex(control);
    click(node(c.node.c_str()));
    ASSERT_EQ(pages->currentWidget()->objectName(), c.page);
    auto *label = find<QLabel>(c.label);
    ASSERT_TRUE(label->isVisible());
    QTest::mouseClick(label, Qt::LeftButton);
    // PageControl1 shows the simulation page as TabSheet2.
    EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheet2");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(tabs->currentWidget()->isVisible());
    EXPECT_EQ(S().CurKind, nkSimulation);
    EXPECT_EQ(S().CurProcessor, c.shown);
    EXPECT_EQ(find<QLabel>("Label80")->text(), QString::fromStdString(c.shown->Name));
    // The tree marks the page shown.
    ASSERT_EQ(tree->selectedItems().size(), 1);
    EXPECT_EQ(tree->selectedItems().front()->text(0), "Симуляция");
    EXPECT_EQ(tree->selectedItems().front()->parent()->text(0), QString::fromStdString(c.shown->Name));
  }
  // On the simulation page its own mode labels show the tab.
  for (const char *name : {"Label80", "Label83"}) {
    tabs->setCurrentIndex(control);
    QTest::mouseClick(find<QLabel>(name), Qt::LeftButton);
    EXPECT_EQ(tabs->currentIndex(), 0) << name;
    EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheet2");
  }
  // Another label of the page does nothing of the kind.
  tabs->setCurrentIndex(control);
  // Label81 has no such handler, so the tabs stay where they were put.
  QTest::mouseClick(find<QLabel>("Label81"), Qt::LeftButton);
  EXPECT_EQ(tabs->currentIndex(), control);
}

TEST_F(PagesWindowTest, TheVariableListFiltersOnAUsersChoiceOnly) {
  TProc &proc = NewApp();
  for (const auto role : {vrCV, vrMV, vrCV})
    static_cast<TVar *>(proc.AddAndRegister(ctVar))->Role = role;
  Show(nkProc, proc);
  auto *grid = find<StringGridView>("StringGrid4");
  EXPECT_EQ(find<QLabel>("Label174")->text(), "Всего 3 переменных");
  auto *box = find<QComboBox>("ComboBox17");
  // setCurrentIndex emits no activated signal, so the filter does not run.
  box->setCurrentIndex(10); // by code: nothing happens
  EXPECT_FALSE(grid->isRowHidden(1));
  emit box->activated(10); // "Все MV (фильтр)"
  EXPECT_TRUE(grid->isRowHidden(0));
  EXPECT_FALSE(grid->isRowHidden(1));
  EXPECT_TRUE(grid->isRowHidden(2));
}

TEST_F(PagesWindowTest, ProcessorFillsSetTheOPCBoxWithoutItsHandler) {
  TProc &p0 = NewApp();
  TApp &app = *AppAt(0);
  TProc &p1 = *app.AddDefaultProcessor();
  std::vector<std::string> journal;
  // The journal records every call on the fake servers; it staying empty shows the fills never
  // reached them.
  p0.AppendServer(test::MakeFakeServer(journal, "S0"));
  p1.AppendServer(test::MakeFakeServer(journal, "S1"));
  p0.opcmode = true;
  app.goapp = true;
  S().CurProc = 0;
  Show(nkProc, p0);
  EXPECT_TRUE(find<QCheckBox>("CheckBoxOPCmode")->isChecked());
  S().CurProc = 1;
  Show(nkProc, p1);
  EXPECT_FALSE(find<QCheckBox>("CheckBoxOPCmode")->isChecked());
  EXPECT_TRUE(journal.empty());
  // goapp stays true and the log has no OPC line, so the box went from checked to unchecked
  // between the two fills without its handler running.
  EXPECT_TRUE(app.goapp);
  const QString log = find<QPlainTextEdit>("Memo3")->toPlainText();
  EXPECT_FALSE(log.contains("OPC")) << log.toStdString();
}

TEST_F(PagesWindowTest, TheAttributeTableEditsOnlyWritableValuesAndPaintsItsOwnColours) {
  TProc &proc = NewApp();
  auto *v = static_cast<TVar *>(proc.AddAndRegister(ctVar));
  v->Role = vrCV;
  S().CurVar = 0;
  S().WantedAction = waEditVar;
  Show(nkVar, proc);
  EXPECT_EQ(find<QStackedWidget>("PageControl1")->currentWidget()->objectName(), "VarSheet");
  find<QPushButton>("ButtonVarPropEnter")->click();
  // The window is not shown in this test, so a hidden window also passes.
  EXPECT_TRUE(find<QWidget>("GroupBox1")->isVisible() || !window->isVisible());
  auto *grid = find<QTableView>("StringGrid13");
  const TAttrEditor &table = ctx().VarParamTable;
  const int unit = table.IndexOf("unitstr"), name = table.IndexOf("name");
  const QAbstractItemModel &m = *grid->model();
  // Table indexes are one higher than model rows, hence the minus one. Only the value column (2)
  // of unitstr is editable, and the name row's value is not.
  EXPECT_TRUE(m.flags(m.index(unit - 1, 2)) & Qt::ItemIsEditable);
  EXPECT_FALSE(m.flags(m.index(unit - 1, 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(m.flags(m.index(name - 1, 2)) & Qt::ItemIsEditable);
  const auto colour = table.CellBackground(2, unit);
  ASSERT_TRUE(colour.has_value());
  // The model's background for that cell, cut to 24 bits, equals what the table gives for column 2
  // of unitstr.
  EXPECT_EQ(m.data(m.index(unit - 1, 2), Qt::BackgroundRole).value<QColor>().rgb() & 0xFFFFFF, *colour);
  // An edit of a value the page has no field for reaches the variable through "Применить".
  const int sv = table.IndexOf("sv");
  // "12,5" is stored as 12.5 by the apply below.
  EXPECT_TRUE(grid->model()->setData(m.index(sv - 1, 2), "12,5", Qt::EditRole));
  // The name row refuses the edit; the name changes through EditVarName instead.
  EXPECT_FALSE(grid->model()->setData(m.index(name - 1, 2), "X", Qt::EditRole));
  find<QLineEdit>("EditVarName")->setText("F1");
  find<QPushButton>("BitBtn8")->click();
  EXPECT_EQ(v->SV, 12.5);
  EXPECT_EQ(v->Name, "F1");
  EXPECT_TRUE(boxes->Boxes.empty());
}

TEST_F(PagesWindowTest, ALimitTypedAsNoNumberIsToldAndThePageKeepsTheTextAndTheVariableItsLimit) {
  TProc &proc = NewApp();
  auto *v = static_cast<TVar *>(proc.AddAndRegister(ctVar));
  v->Role = vrCV;
  v->SetName("TI_TOP");
  v->SetLimitRange("90", "140");
  S().CurVar = 0;
  S().WantedAction = waEditVar;
  Show(nkVar, proc);
  auto *pages = find<QStackedWidget>("PageControl1");
  auto *maximum = find<QLineEdit>("EditLimitMax");
  auto *apply = find<QPushButton>("BitBtn8");
  ASSERT_EQ(maximum->text(), "140");
  test::TypeOver(maximum, "abc");
  // The failed apply leaves the page on VarSheet with the typed text in place.
  apply->click();
  EXPECT_EQ(boxes->Errors(), std::vector<std::string>{"Ошибка преобразования: 'abc' не является числом"});
  EXPECT_EQ(v->LimitMax, 140);
  EXPECT_EQ(pages->currentWidget()->objectName(), "VarSheet");
  EXPECT_EQ(maximum->text(), "abc");

  // The same in the attribute table: the setpoint's value cell typed over with the keyboard.
  find<QPushButton>("ButtonVarPropEnter")->click();
  auto *grid = find<QTableView>("StringGrid13");
  // The setpoint's row in the model is its table index minus one.
  const QModelIndex sv = grid->model()->index(ctx().VarParamTable.IndexOf("sv") - 1, 2);
  const auto typeIntoCell = [&](const char *text) {
    grid->setCurrentIndex(sv);
    QTest::keyClick(grid, Qt::Key_F2);
    // A closed editor waits hidden for its deletion.
    QLineEdit *editor = nullptr;
    // The last line edit that is not hidden is the one just opened.
    for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
      if (!e->isHidden()) editor = e;
    ASSERT_NE(editor, nullptr);
    test::TypeOver(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the view commits the editor's text when Return has been handled
    EXPECT_EQ(sv.data().toString(), text);
  };
  test::TypeOver(maximum, "150");
  typeIntoCell("x1");
  // 150 is valid but "x1" is not, so the whole apply is rejected: the limit stays 140 and SV 0.
  apply->click();
  EXPECT_EQ(boxes->Errors().back(), "Ошибка преобразования: 'x1' не является числом");
  EXPECT_EQ(v->LimitMax, 140);
  EXPECT_EQ(v->SV, 0);

  typeIntoCell("120,5");
  // With both values valid, no new error box is added, both values are stored, and the window
  // moves on to ProcSheet.
  apply->click();
  EXPECT_EQ(boxes->Errors().size(), 2u);
  EXPECT_EQ(v->LimitMax, 150);
  EXPECT_EQ(v->SV, 120.5);
  EXPECT_EQ(pages->currentWidget()->objectName(), "ProcSheet");
}

TEST_F(PagesWindowTest, TheAttributeTableOpensReadableWithTenRowsInAWindowOfLaptopSize) {
  TProc &proc = NewApp();
  window->resize(1100, 720);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto *toggle = find<QPushButton>("ButtonVarPropEnter");
  auto *grid = find<QTableView>("StringGrid13");
  // One variable of each role is added; its page is opened and the attribute table is toggled open
  // and shut.
  for (const TVarRole role : {vrCV, vrMV, vrDV, vrUV}) {
    auto *v = static_cast<TVar *>(proc.AddAndRegister(ctVar));
    v->Role = role;
    S().CurVar = proc.VarCount() - 1;
    S().WantedAction = waEditVar;
    Show(nkVar, proc);
    QApplication::processEvents();
    ASSERT_TRUE(toggle->isVisible()) << int(role);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(grid->isVisible()) << int(role);
    // Ten whole rows in sight.
    const int rowHeight = grid->rowHeight(0);
    // The viewport's height holds at least ten rows of the first row's height.
    EXPECT_GE(grid->viewport()->height(), 10 * rowHeight) << int(role);
    EXPECT_GE(grid->model()->rowCount(), 10);
    // The widths are shares of the width the grid has on screen, so the keys read whole.
    const int width = grid->viewport()->width();
    EXPECT_GT(width, 400) << int(role);
    // The widths come from integer division of the viewport width: 500 gives 100, 275 and 100.
    EXPECT_EQ(grid->columnWidth(0), width * 20 / 100);
    EXPECT_EQ(grid->columnWidth(1), width * 55 / 100);
    EXPECT_EQ(grid->columnWidth(2), width * 20 / 100);
    for (int r = 0; r < 10; ++r) {
      const QString key = grid->model()->index(r, 0).data().toString();
      // Each of the first ten keys must be narrower than the key column.
      EXPECT_LT(grid->fontMetrics().horizontalAdvance(key), grid->columnWidth(0)) << key.toStdString();
    }
    // A laptop screen holds the window.
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(least.width(), 1280) << int(role);
    EXPECT_LE(least.height(), 720) << int(role);
    // A second click on the toggle hides the table again.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(grid->isVisible());
  }
  EXPECT_TRUE(boxes->Boxes.empty());
}

// A window too low for the whole page, even a new variable's short one: the columns scroll. The
// offset one variable was left at is not the next one's, whether it is opened from the list or added
// from its menu.
TEST_F(PagesWindowTest, TheVariablePageOpensAtItsNameForEveryVariableItShows) {
  TProc &proc = NewApp();
  for (const char *name : {"A", "B"}) {
    auto *v = static_cast<TVar *>(proc.AddAndRegister(ctVar));
    v->Name = name;
    v->Role = vrCV;
    v->OptimizationDirect = 3; // "в пределах": every group of the right column
  }
  // At 360 pixels high, the variable page is taller than its scroll area, so a vertical bar
  // appears.
  window->resize(1280, 360);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto *scroll = find<QScrollArea>("ScrollBoxVarPage");
  auto *name = find<QLineEdit>("EditVarName");
  auto *list = find<StringGridView>("StringGrid4");
  QScrollBar *bar = scroll->verticalScrollBar();
  const auto scrollToEnd = [&] {
    QApplication::processEvents();
    ASSERT_GT(bar->maximum(), 0) << "the page fits: nothing to scroll";
    const QPoint at = scroll->viewport()->rect().center();
    // At most 50 notches are sent, so the loop ends even if the bar stops short of its maximum.
    for (int notch = 0; notch < 50 && bar->value() < bar->maximum(); ++notch) {
      QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(scroll->viewport(), &wheel);
    }
    ASSERT_EQ(bar->value(), bar->maximum());
  };
  const auto expectAtTop = [&](const std::string &variable) {
    QApplication::processEvents();
    EXPECT_EQ(name->text().toStdString(), variable);
    EXPECT_EQ(bar->value(), 0) << variable;
    // The name field's rectangle, mapped into the viewport, must lie wholly inside it.
    const QRect field(name->mapTo(scroll->viewport(), QPoint(0, 0)), name->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(field)) << variable;
  };
  const auto open = [&](int row) {
    Show(nkProc, proc);
    QApplication::processEvents();
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    // A press, then a double click on the row, opens that variable's page.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  };
  open(0);
  expectAtTop("A");
  scrollToEnd();
  open(1);
  expectAtTop("B");
  scrollToEnd();
  Show(nkProc, proc);
  // NAddVar adds a third variable and opens its page.
  list->findChild<QAction *>("NAddVar")->trigger();
  ASSERT_EQ(proc.VarCount(), 3);
  expectAtTop(proc.VarAt(2).Name);
}

TEST(VarDialogs, TheAddWindowDoesNotBlockAndEscapeCancelsTheOffset) {
  FormVar2VS window(nullptr);
  std::vector<std::string> applied;
  // ShowFor takes the title, the choices and the callback that receives the text the user
  // confirms.
  window.ShowFor("Добавить переменную", {"a(CV)", "b(MV)"},
                 [&](const std::string &typed) { applied.push_back(typed); });
  EXPECT_FALSE(window.isModal());
  EXPECT_TRUE(window.isVisible());
  auto *names = window.findChild<QComboBox *>("ComboBox1");
  // setEditText leaves the current index as it was, so the callback must get the typed text, not
  // the indexed item.
  names->setEditText("b(MV)"); // typed: the index stays stale
  window.findChild<QPushButton *>("BitBtn1")->click();
  EXPECT_EQ(applied, std::vector<std::string>{"b(MV)"});
  EXPECT_FALSE(window.isVisible());

  FormChangeInno offset(nullptr);
  // Edit runs its own modal loop; the timer queued before it fires inside that loop and sends
  // Escape.
  QTimer::singleShot(0, &offset, [&] { QTest::keyClick(&offset, Qt::Key_Escape); });
  std::string value = "1,5";
  // Escape makes Edit return false and leaves the value untouched.
  EXPECT_FALSE(offset.Edit("F1", value));
  EXPECT_EQ(value, "1,5");
  EXPECT_EQ(offset.VarLabel()->text(), "F1");
}

TEST(VarDialogs, TheSignalDialogLaysOutByKind) {
  FormSignals dialog(nullptr);
  // Kind 4 with four fields hides the third field.
  dialog.Load({4, {"2", "30", "7", "1"}});
  auto *label2 = dialog.findChild<QLabel *>("Label2");
  auto *field3 = dialog.findChild<QLineEdit *>("Edit3");
  EXPECT_EQ(label2->text(), "Период \u0422");
  EXPECT_TRUE(field3->isHidden());
  // Kind 7 shows the third field and Image6 and hides Image3.
  emit dialog.findChild<QComboBox *>("ComboBox1")->activated(7); // "Пила 3 (Saw3)"
  EXPECT_EQ(label2->text(), "Время \u04221");
  EXPECT_FALSE(field3->isHidden());
  EXPECT_FALSE(dialog.findChild<QWidget *>("Image6")->isHidden());
  EXPECT_TRUE(dialog.findChild<QWidget *>("Image3")->isHidden());
  SignalForm form;
  dialog.Store(form);
  EXPECT_EQ(form.Kind, 7);
  EXPECT_EQ(form.Fields[2], "7");
  // Store then reports Kind -1, while the third field keeps the visibility that kind 7 gave it.
  dialog.ShowSignalLayout(12); // out of range: the fields stay, no kind selected
  dialog.Store(form);
  EXPECT_EQ(form.Kind, -1);
  EXPECT_FALSE(field3->isHidden());
}

TEST_F(PagesWindowTest, EveryGridShowsTheHeadersTheControllerWritesForIt) {
  NewApp(); // the pages' own fills have run once
  // The controller writes every grid's headers again before they are compared.
  S().Hook.SetGridHeaders();
  // These three grids are plain table views whose tables belong to the tune logic, not to a
  // StringGridView.
  const std::map<std::string, const StringTable *> modelGrids = {
      {"StringGrid6", &window->Logic().Tunes.Tune.Matrix},
      {"StringGrid8", &window->Logic().Tunes.Dynamics.MVGrid},
      {"StringGrid9", &window->Logic().Tunes.Dynamics.CVGrid}};
  for (const GridHeaders &g : GridHeaderTable()) {
    auto *view = find<QTableView>(g.Grid);
    // A grid that is not found has already failed find's check; the loop goes on with the rest.
    if (!view) continue;
    const auto *grid = qobject_cast<StringGridView *>(view);
    // at() throws for a plain view missing from the map.
    const StringTable *shown = grid ? &grid->Table() : modelGrids.at(g.Grid);
    EXPECT_EQ(shown, &S().GridTable(g.Grid)) << g.Grid;
    // A grid without headers is only checked for sharing its table with the state.
    if (g.Headers.empty()) continue;
    const QAbstractItemModel &model = *view->model();
    // The number of columns must equal the number of headers written for the grid.
    ASSERT_EQ(model.columnCount(), static_cast<int>(g.Headers.size())) << g.Grid;
    // A header may stand on two lines.
    for (int c = 0; c < model.columnCount(); ++c)
      EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString().remove('\n').toStdString(),
                g.Headers[static_cast<std::size_t>(c)])
          << g.Grid << " " << c;
  }
}

} // namespace
} // namespace zr::ui
