/*
 * Drives the main window's rule set page through its named widgets, with the example application
 * loaded and the dialogs replaced by fakes that record each message box and answer confirmations
 * from a queue. The fixture loads the example through the fake open dialog, selects the rule set
 * in the tree and refreshes the window so the rule page is current. Each test then changes the
 * model or the widgets, clicks or emits signals as a user would, and checks both the model and
 * what the grids, header and dialogs show. Widgets are looked up by object name, so renaming one
 * in the page breaks these tests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "UserInput.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/znRules.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"
#include "support/UiFakes.h"
#include "ui/Program.h"
#include "ui/RulePage.h"
#include "ui/StringGridView.h"

namespace zr::ui {
namespace {

const std::string kExample = std::string(ZR_SETTINGS_DIR) + "/../examples/stabilizer.json";

// The window as main() starts it with the example application loaded and its rule set shown.
class RulePageWidgetTest : public test::ContextTest {
protected:
  void SetUp() override {
    test::ContextTest::SetUp();
    // The program directory gets a data/settings link to the real settings, and the trailing slash
    // passed to StartMainWindow follows the form the window is started with.
    std::filesystem::create_directories(program.Path() / "data");
    std::filesystem::create_directory_symlink(ZR_SETTINGS_DIR, program.Path() / "data/settings");
    auto fake = std::make_unique<test::FakeDialogs>();
    // The window owns the fake dialogs; this raw pointer stays valid only until TearDown resets
    // the window.
    boxes = fake.get();
    window = StartMainWindow(program.Path().string() + "/", std::move(fake));
    // The fake open dialog answers with this path, so LoadApp loads the example without a real
    // file chooser.
    boxes->OpenPaths.push_back(kExample);
    window->Logic().Commands.LoadApp();
    // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs on a
    // missing processor or rule set.
    ASSERT_EQ(AppCount(), 1);
    proc = AppAt(0)->Processors[0].get();
    rs = proc->RuleSets[0].get();
    auto *tree = window->findChild<QTreeWidget *>("TreeView1");
    const QList<QTreeWidgetItem *> items =
        tree->findItems(QString::fromStdString(rs->Name), Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_EQ(items.size(), 1);
    tree->setCurrentItem(items.front());
    window->Logic().State.SyncSelection();
    window->Logic().State.RefreshWindow();
    page = window->findChild<RulePage *>("RulSheet");
    ASSERT_NE(page, nullptr);
    // Boxes raised while loading are dropped, so each test sees only the boxes its own steps
    // cause.
    boxes->Boxes.clear();
  }
  void TearDown() override {
    // The window goes first so the page and fakes are destroyed before the base fixture tears down
    // the context they use.
    window.reset();
    test::ContextTest::TearDown();
  }
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value; a
  // miss yields nullptr, which is why tests that dereference grids assert on them first.
  template <class W> W *find(QObject *in, const char *name) {
    W *widget = in->findChild<W *>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Reads the display text through the model, which is what the grid paints, not the rule objects.
  static QString Cell(StringGridView *grid, int row, int col) {
    return grid->model()->data(grid->model()->index(row, col)).toString();
  }

  test::TempDir program;
  test::FakeDialogs *boxes = nullptr;
  std::unique_ptr<MainWindow> window;
  TProc *proc = nullptr;
  TRuleSet *rs = nullptr;
  RulePage *page = nullptr;
};

TEST_F(RulePageWidgetTest, ShowsTheRuleSetInItsNamedWidgetsAndClicksSelectRules) {
  EXPECT_EQ(find<QStackedWidget>(window.get(), "PageControl1")->currentWidget(), page);
  EXPECT_EQ(find<QLineEdit>(page, "RuleSetName")->text().toStdString(), rs->Name);
  // Kept so the final click can be checked as a flip in either direction.
  const bool wasActive = rs->ReqMode == cmActive;
  EXPECT_EQ(find<QCheckBox>(page, "RuleSetActive")->isChecked(), wasActive);
  auto *rules = find<StringGridView>(page, "StringGrid18");
  auto *conditions = find<StringGridView>(page, "StringGrid19");
  ASSERT_NE(rules, nullptr);
  ASSERT_NE(conditions, nullptr);
  EXPECT_EQ(Cell(rules, 0, 0), "0 ");
  EXPECT_EQ(Cell(conditions, 0, 1), ">");
  EXPECT_EQ(Cell(conditions, 0, 2), "66");

  // A second rule; a click on its row shows its (empty) terms and makes it bold.
  rs->AddRule().SetComment("Второе");
  // Refills the grids so the rule just added appears as row 1.
  page->Editor().ShowRuleSet(0);
  QTest::mouseClick(rules->viewport(), Qt::LeftButton, {},
                    rules->visualRect(rules->model()->index(1, 1)).center());
  EXPECT_EQ(window->Logic().State.SelectedRule, 1);
  EXPECT_EQ(Cell(conditions, 0, 1), "");
  EXPECT_TRUE(page->Editor().CellStyle(RuleGrid::Rules, 1, 2)->Bold);

  // "Удалить правило" acts on the grid's row and asks first.
  boxes->ConfirmAnswers.push_back(true);
  find<QPushButton>(page, "Panel41_delete")->click();
  ASSERT_EQ(rs->Engine.RuleCount(), 1);
  EXPECT_EQ(boxes->Boxes.back(), "? Удалить правило \"Второе\"?");

  // The active box stores the mode at once.
  find<QCheckBox>(page, "RuleSetActive")->click();
  // wasActive is taken before any click, so the expected mode is the opposite of the one loaded.
  EXPECT_EQ(rs->ReqMode, wasActive ? cmInactive : cmActive);
}

TEST_F(RulePageWidgetTest, ADoubleClickOnARuleRowOpensTheRuleDialogForThatRule) {
  rs->AddRule().SetComment("Второе");
  page->Editor().ShowRuleSet(0);
  window->resize(1300, 800);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto *rules = find<StringGridView>(page, "StringGrid18");
  ASSERT_NE(rules, nullptr);
  const QPoint at = rules->visualRect(rules->model()->index(1, 1)).center();

  // The user inside the dialog: renames the rule and applies.
  QString title, name;
  FormRule &form = page->RuleForm();
  QTimer user;
  // Polls every 5 ms until the form shows, then plays the user once and stops, so the form is
  // driven while the double click is still being handled; the captured title and name are checked
  // after the clicks return.
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (!form.isVisible()) return;
    user.stop();
    title = form.windowTitle();
    auto *edit = form.findChild<QLineEdit *>("Edit1");
    name = edit->text();
    edit->setText("Переименовано");
    form.findChild<QPushButton *>("BitBtn1")->click();
  });
  user.start(5);

  // Press, release, double click and release, as the window system delivers them.
  QTest::mousePress(rules->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(rules->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(window->Logic().State.SelectedRule, 1); // the click showed the rule
  QTest::mouseDClick(rules->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(rules->viewport(), Qt::LeftButton, {}, at);
  // Stopped also here in case the form never showed, so the timer cannot fire after the test.
  user.stop();

  // The rule at row index 1 is titled with number 2, so rule numbers in the dialog title are
  // one-based.
  EXPECT_EQ(title, "Правило № 2");
  EXPECT_EQ(name, "Второе");
  EXPECT_EQ(rs->Engine.Rules[1]->Comment, "Переименовано");
  EXPECT_EQ(Cell(rules, 1, 1), "Переименовано");
  EXPECT_EQ(window->Logic().State.SelectedRule, 1);
}

TEST_F(RulePageWidgetTest, ApplyStoresTheTopBarAndTheHeaderFollows) {
  find<QLineEdit>(page, "RuleSetName")->setText("Защита колонны");
  find<QLineEdit>(page, "RuleSetComment")->setText("по давлению");
  find<QPushButton>(page, "BitBtn10")->click();
  EXPECT_EQ(rs->Name, "Защита колонны");
  EXPECT_EQ(rs->Comment, "по давлению");
  QLabel *header = nullptr;
  // Dialogs can hold a Label3 of their own, so only a label whose top-level window is the main
  // window counts as the header.
  for (QLabel *label : window->findChildren<QLabel *>("Label3"))
    if (label->window() == window.get()) header = label;
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->text(), "Защита колонны    по давлению");
  auto *tree = window->findChild<QTreeWidget *>("TreeView1");
  EXPECT_EQ(tree->findItems("Защита колонны", Qt::MatchStartsWith | Qt::MatchRecursive).size(), 1);
}

TEST_F(RulePageWidgetTest, TheHeaderNamesTheRuleSetAndTheMiddlePanelSplitsOnResize) {
  // The processor page was shown before: its title gives way to the rule set's.
  QLabel *header = nullptr;
  for (QLabel *label : window->findChildren<QLabel *>("Label3"))
    if (label->window() == window.get()) header = label; // not a dialog's label of that name
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->text().toStdString(), rs->Name + "    " + rs->Comment);

  window->resize(1300, 800);
  window->show();
  QApplication::processEvents();
  auto *panel42 = find<QWidget>(page, "Panel42");
  // Resizing Panel42 to 801 is expected to leave 400 for each of Panel43 and Panel45.
  panel42->resize(801, panel42->height());
  const auto width = [&](const char *name) { return find<QWidget>(page, name)->width(); };
  EXPECT_EQ(width("Panel43"), 400);
  EXPECT_EQ(width("Panel45"), 400);
  auto *rules = find<StringGridView>(page, "StringGrid18");
  auto *conditions = find<StringGridView>(page, "StringGrid19");
  auto *actions = find<StringGridView>(page, "StringGrid20");
  EXPECT_EQ(rules->columnWidth(0), 40);
  EXPECT_EQ(rules->columnWidth(1), width("Panel39") - width("Panel41") - 44);
  // Worked case: if Panel49 were 50 wide, w = (400 - 50 - 48) / 2 = 151, the third condition
  // column 139, and the three columns 151 + 40 + 139 = 330.
  const int w = (400 - width("Panel49") - 48) / 2;
  EXPECT_GT(w, 100); // the bars stand beside the grids
  EXPECT_EQ(conditions->columnWidth(0), w);
  EXPECT_EQ(conditions->columnWidth(1), 40);
  EXPECT_EQ(conditions->columnWidth(2), w - 12);
  EXPECT_EQ(actions->columnWidth(0), (400 - width("Panel50") - 48) / 2);
  // A refill keeps the fitted columns.
  page->Editor().ShowRuleSet(0);
  EXPECT_EQ(conditions->columnWidth(0), w);
  // The columns fit inside their grids.
  EXPECT_LE(w + 40 + w - 12, conditions->viewport()->width());
}

TEST_F(RulePageWidgetTest, AnOpenedTermKeepsItsChoiceAndAUsersKindChoiceRefills) {
  TermDialog &d = page->Editor().TermForm;
  d.Proc = proc;
  d.RuleSet = rs;
  TTerm &action = *rs->Engine.Rules[0]->THEN[0];
  // Opens the first action of rule 0 in the term dialog logic; the form only mirrors it after
  // Load.
  d.Open(action, true, 0, 0);
  FormTerm &form = page->TermForm();
  form.Load(d);
  auto *object = find<QComboBox>(&form, "ComboBox2");
  auto *attr = find<QComboBox>(&form, "ComboBox3");
  EXPECT_EQ(object->currentText().toStdString(), action.Left.ComponentName());
  EXPECT_EQ(attr->currentText(), "sv");
  EXPECT_EQ(form.windowTitle(), "Правило №1, действие №1");
  EXPECT_FALSE(find<QCheckBox>(&form, "CheckBox1")->isEnabled());

  auto *kind = find<QComboBox>(&form, "ComboBox1");
  // A change made by code must not refill the object list, while the activated signal below stands
  // for the user's pick and does refill it.
  kind->setCurrentIndex(1); // by code: no refill
  EXPECT_EQ(object->currentText().toStdString(), action.Left.ComponentName());
  emit kind->activated(1); // the user's choice
  ASSERT_GT(object->count(), 0);
  EXPECT_EQ(object->itemText(0).toStdString(), proc->VarSets[0]->Name);
  EXPECT_EQ(d.Left.Kind, 1);

  // Typing a name into the editable list selects by exact match only and never adds an item.
  kind->setCurrentIndex(4);
  emit kind->activated(4);
  const int items = object->count();
  // An editable QComboBox inserts typed text on Return by default, so the count check catches an
  // item added that way, and an unknown name must leave the object index at -1.
  object->setEditText("нет такой");
  EXPECT_EQ(d.Left.Object, -1);
  QTest::keyClick(object, Qt::Key_Return);
  EXPECT_EQ(object->count(), items);

  // The number radio disables the object lists of the right side.
  find<QRadioButton>(&form, "RadioButton1")->click();
  EXPECT_TRUE(find<QComboBox>(&form, "ComboBox6")->isEnabled());
  find<QRadioButton>(&form, "RadioButton2")->click();
  EXPECT_FALSE(find<QComboBox>(&form, "ComboBox6")->isEnabled());
  EXPECT_TRUE(find<QLineEdit>(&form, "Edit1")->isEnabled());
}

TEST_F(RulePageWidgetTest, AnImageClickSelectsALevelAndAFailingSlotShowsOneBox) {
  FuzzyEditor &e = page->Editor().Fuzzy;
  const std::int32_t var = proc->VarIndexByName(proc->Vars[0]->Name);
  TVar &v = *proc->Vars[0];
  // Limits 0 and 100 are set before AddFuzzySet; with three levels the test expects level 1's a2
  // at 25, checked again after the failed apply.
  v.SetParam("limitmin", "0");
  v.SetParam("limitmax", "100");
  rs->Engine.AddFuzzySet(var, "Value", 3);
  e.Open(rs->Engine, var, "Value", 3);
  FormFuzzy &form = page->FuzzyForm();
  form.Load(e);
  auto *image = find<QLabel>(&form, "Image1");
  // Only the RGB bits are compared, so alpha does not matter; that point of the picture is
  // expected to be white.
  EXPECT_EQ(form.Picture().pixel(300, 5) & 0xFFFFFFu, 0xFFFFFFu);
  QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(e.FuzzyLevel, 1);
  EXPECT_EQ(find<QLabel>(&form, "Label2")->text().toStdString(),
            "Множество " + rs->Engine.FuzzySets[0]->Level(1).Name);
  EXPECT_FALSE(find<QLineEdit>(&form, "Edit2")->isVisibleTo(&form)); // a0 of the first level
  EXPECT_TRUE(find<QLineEdit>(&form, "Edit4")->isVisibleTo(&form));

  // An exponent with no digits cannot convert, so apply must show one error box and leave level
  // 1's a2 at 25.
  find<QLineEdit>(&form, "Edit4")->setText("1e-");
  find<QPushButton>(&form, "BitBtn1")->click();
  ASSERT_EQ(boxes->Boxes.size(), 1u);
  // rfind with position 0 tests only whether the box text starts with the given prefix.
  EXPECT_EQ(boxes->Boxes[0].rfind("x Ошибка", 0), 0u) << boxes->Boxes[0];
  EXPECT_DOUBLE_EQ(rs->Engine.FuzzySets[0]->Level(1).a2, 25);
}

TEST_F(RulePageWidgetTest, TheFuzzyEditorRefusesTypedCornersThatAreNoNumbersOrDecrease) {
  FuzzyEditor &e = page->Editor().Fuzzy;
  const std::int32_t var = proc->VarIndexByName(proc->Vars[0]->Name);
  TVar &v = *proc->Vars[0];
  v.SetParam("limitmin", "0");
  v.SetParam("limitmax", "100");
  TFuzzySet &set = rs->Engine.AddFuzzySet(var, "Value", 3);
  e.Open(rs->Engine, var, "Value", 2); // corners 25 50 50 75
  FormFuzzy &form = page->FuzzyForm();
  form.Load(e);
  auto *a3 = find<QLineEdit>(&form, "Edit5");
  auto *apply = find<QPushButton>(&form, "BitBtn1");
  test::TypeOver(a3, "abc");
  apply->click();
  EXPECT_EQ(boxes->Boxes, std::vector<std::string>{"x Ошибка преобразования: 'abc' не является числом"});
  EXPECT_EQ(a3->text(), QString("abc")); // kept for the user to mend
  // A refused apply keeps the dialog open rather than accepting it.
  EXPECT_NE(form.result(), QDialog::Accepted);
  test::TypeOver(a3, "40");
  apply->click();
  ASSERT_EQ(boxes->Boxes.size(), 2u);
  // A3 at 40 is below a2 at 50, so the order check refuses it and the stored level keeps 50 and
  // 75.
  EXPECT_EQ(boxes->Boxes[1],
            "x Ошибка: уровни множества должны не убывать (a0 <= a1 <= a2 <= a3), а заданы 25; "
            "50; 50; 40");
  EXPECT_NE(form.result(), QDialog::Accepted);
  const TFuzzyLevel &l = set.Level(2);
  EXPECT_EQ(l.a2, 50);
  EXPECT_EQ(l.a3, 75);

  // The count field shows the levels drawn.
  auto *count = find<QLineEdit>(&form, "Edit1");
  // A count of 9 is expected to come back as 7 in both the set and the field, with no message box.
  test::TypeOver(count, "9");
  find<QPushButton>(&form, "Button1")->click();
  EXPECT_EQ(set.fuzzyLevelCount, 7);
  EXPECT_EQ(count->text(), QString("7"));
  EXPECT_EQ(boxes->Boxes.size(), 2u);
}

} // namespace
} // namespace zr::ui
