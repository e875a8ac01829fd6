/*
 * Drives the tune, relation, dynamics and script pages of a started main window through their
 * designer-named widgets. TuneWidgetTest links the shared settings into the program folder and
 * starts the window with fake boxes that also show the real add-variable form. It then creates an
 * application and deletes the first tune and first variable set of its first processor, so each
 * test builds what it checks. Show selects a component as a click on its tree node does; the tests
 * then click, type or emit signals and check the model and the recorded error boxes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <filesystem>

#include "UserInput.h"
#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/znScript.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"
#include "support/UiFakes.h"
#include "ui/Program.h"
#include "ui/VarDialogs.h"

namespace zr::ui {
namespace {

// The fake boxes, with the window's own add-variable window shown as well.
class WithAddWindow : public test::FakeDialogs {
public:
  // A real add-variable form with no parent; the fixture reaches it through a raw pointer.
  std::unique_ptr<FormVar2VS> Form = std::make_unique<FormVar2VS>(nullptr);
  void ShowAddVarWindow(const std::string &caption, const std::vector<std::string> &items,
                        std::function<void(const std::string &typed)> apply) override {
    // The base class records the call with its own copy of apply; only then is apply moved into
    // the form, whose Apply button the tests click.
    FakeDialogs::ShowAddVarWindow(caption, items, apply);
    Form->ShowFor(caption, items, std::move(apply));
  }
};

class TuneWidgetTest : public test::ContextTest {
protected:
  void SetUp() override {
    test::ContextTest::SetUp();
    std::filesystem::create_directories(program.Path() / "data");
    std::filesystem::create_directory_symlink(ZR_SETTINGS_DIR, program.Path() / "data/settings");
    auto fake = std::make_unique<WithAddWindow>();
    boxes = fake.get();
    // The raw pointers are taken before ownership of the fake moves to the window.
    addWindow = fake->Form.get();
    window = StartMainWindow(program.Path().string() + "/", std::move(fake));
    window->resize(1200, 800);
    window->show();
    boxes->NewAppAnswers.push_back(true);
    window->Logic().Commands.CreateApp();
    // Removes the first tune and first variable set, so a set added later sits at index 0.
    P().DeleteTune(0);
    P().DeleteVarSet(0);
  }
  void TearDown() override {
    window.reset();
    test::ContextTest::TearDown();
  }
  template <class W> W *find(const char *name) {
    W *widget = window->findChild<W *>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  U1intf &S() { return window->Logic().State; }
  TProc &P() { return *AppAt(0)->Processors[0]; }
  // Registers the variable only; it is put in no set here.
  TVar &Var(const std::string &name, std::uint8_t role) {
    TVar &v = static_cast<TVar &>(*P().AddAndRegister(ctVar));
    v.SetName(name);
    v.Role = role;
    return v;
  }
  // Selects the component as a click on its tree node does.
  void Show(std::int32_t kind, std::int32_t obj = 0) {
    // The tree is rebuilt first so that it holds the components just added, then the current
    // selection is set and the window refreshed.
    S().RebuildTree();
    S().CurKind = kind;
    S().CurApp = 0;
    S().CurProc = 0;
    S().CurProcessor = &P();
    S().CurObj = obj;
    S().RefreshWindow();
  }
  // MV1, DV1 inputs and CV1 output of a tune bound to a set.
  TTune &SmallTune() {
    TVar &mv = Var("MV1", vrMV);
    TVar &dv = Var("DV1", vrDV);
    TVar &cv = Var("CV1", vrCV);
    // After the fixture's deletions, this set is set 0, which the tune is then bound to.
    auto &set = static_cast<TVarSet &>(*P().AddAndRegister(ctVarSet));
    for (TVar *v : {&mv, &dv, &cv})
      set.AddMember(P().IndexOfComponent(v));
    set.RebuildLists();
    auto &t = static_cast<TTune &>(*P().AddAndRegister(ctTune));
    t.AssociateVarSet(0);
    return t;
  }
  void DoubleClick(QTableView *grid, int row, int col) {
    // Scrolled into view first so that the cell's rectangle lies on screen.
    grid->scrollTo(grid->model()->index(row, col));
    const QRect cell = grid->visualRect(grid->model()->index(row, col));
    // A double click comes after a press on the same cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // A click before the double click, as a real double click follows a press on the same cell.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  }

  test::TempDir program;
  test::FakeDialogs *boxes = nullptr;
  FormVar2VS *addWindow = nullptr;
  std::unique_ptr<MainWindow> window;
};

TEST_F(TuneWidgetTest, PagesAndDialogsCarryTheirDesignerNames) {
  for (const char *name :
       {"StringGrid6", "StringGrid8",    "StringGrid9",  "Memo7",        "ScriptResults", "ScriptMessages",
        "FormK",       "FormMVPriority", "FormPriority", "BitBtn9",      "BitBtn14",      "BitBtn48",
        "BitBtn448",   "RadioButton3",   "RadioButton4", "RadioButton5", "RadioButton6",  "RadioButton7",
        "ComboBox28",  "ComboBox30",     "CheckBox17"})
    EXPECT_NE(window->findChild<QObject *>(name), nullptr) << name;
  EXPECT_EQ(find<QRadioButton>("RadioButton3")->text(), QString("Равенство (=)       "));
  EXPECT_EQ(find<QDialog>("FormK")->windowTitle(), QString("Настройки динамики"));
  EXPECT_FALSE(find<QPlainTextEdit>("Memo7")->isReadOnly());
  EXPECT_TRUE(find<QPlainTextEdit>("ScriptResults")->isReadOnly());
}

TEST_F(TuneWidgetTest, DoubleClicksOpenTheElementAndTheWeightDialog) {
  TTune &t = SmallTune();
  Show(nkTune);
  auto *pages = find<QStackedWidget>("PageControl1");
  EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheet6");
  auto *tabs = window->findChild<QTabWidget *>("TunePages");
  tabs->setCurrentIndex(1);
  auto *matrix = find<QTableView>("StringGrid6");
  // Rows are a header, MV1, DV1 and a last row; columns are names, CV1 and a last column, where
  // MV1's weight starts at 1.
  ASSERT_EQ(matrix->model()->rowCount(), 4);
  ASSERT_EQ(matrix->model()->columnCount(), 3);
  EXPECT_EQ(matrix->model()->index(1, 2).data().toString(), QString("1"));

  // The weight dialog is titled with the variable's name; "6" is applied to Priority and shown in
  // the cell.
  DoubleClick(matrix, 1, 2); // the weight of MV1
  auto *weight = find<QDialog>("FormMVPriority");
  EXPECT_TRUE(weight->isVisible());
  EXPECT_EQ(weight->windowTitle(), QString("MV1"));
  weight->findChild<QLineEdit *>("PriorityEdit")->setText("6");
  weight->findChild<QPushButton *>("PriorityChange")->click();
  EXPECT_FALSE(weight->isVisible());
  EXPECT_EQ(P().Vars[0]->Priority, 6);
  EXPECT_EQ(matrix->model()->index(1, 2).data().toString(), QString("6"));

  // The cell for MV1 and CV1 opens the relation page.
  DoubleClick(matrix, 1, 1); // MV1 -> CV1
  EXPECT_EQ(pages->currentWidget()->objectName(), "RelProp");
  EXPECT_EQ(t.Ctrl(1, 1), 1);
  // Linear with a factor of 2 is applied; the tune page returns with the cell showing 2 and its
  // background changed, and no box is raised.
  find<QRadioButton>("RadioButton4")->click();
  find<QLineEdit>("RelLinearK")->setText("2");
  find<QPushButton>("RelApply")->click();
  EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheet6");
  EXPECT_EQ(matrix->model()->index(1, 1).data().toString(), QString("2"));
  EXPECT_EQ(matrix->model()->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(128, 254, 120));
  EXPECT_TRUE(boxes->Boxes.empty());
}

TEST_F(TuneWidgetTest, TheAddEntryOpensTheAddWindowWhoseApplyAddsTheInput) {
  TTune &t = SmallTune();
  Show(nkTune);
  auto *matrix = find<QTableView>("StringGrid6");
  ASSERT_EQ(matrix->model()->rowCount(), 4);
  // The menu action opens the add window; its only candidate, picked at index 0, becomes the third
  // input and appears in row 3.
  find<QMenu>("TuneMenu")->findChild<QAction *>("TuneAddInput")->trigger();
  ASSERT_TRUE(addWindow->isVisible());
  EXPECT_EQ(addWindow->windowTitle(), QString("Добавить входную переменную"));
  auto *names = addWindow->findChild<QComboBox *>("ComboBox1");
  ASSERT_EQ(names->count(), 1);
  names->setCurrentIndex(0);
  addWindow->findChild<QPushButton *>("BitBtn1")->click();
  ASSERT_EQ(t.HVN, 3);
  ASSERT_EQ(matrix->model()->rowCount(), 5);
  EXPECT_EQ(matrix->model()->index(3, 0).data().toString(), QString("CV1"));
  EXPECT_TRUE(boxes->Boxes.empty());
}

TEST_F(TuneWidgetTest, OpeningATuneRefillsTheAllAttributeTableForTheFirstSet) {
  SmallTune();
  Show(nkTune);
  auto *attributes = find<QTableView>("StringGrid15");
  ASSERT_EQ(attributes->model()->rowCount(), 3); // MV1, DV1, CV1; the header row is the view's
  EXPECT_EQ(find<QComboBox>("ComboBox15")->currentIndex(), 0);
  EXPECT_TRUE(boxes->Boxes.empty());
}

TEST_F(TuneWidgetTest, KindButtonSetByCodeShowsItsPanelAndAFailingApplyGivesOneBox) {
  SmallTune();
  Show(nkTune);
  // Row and column are set directly, then the page is reset and shown with no kind chosen, so the
  // panel has no name.
  S().TuneRow = 1;
  S().TuneCol = 1;
  window->Logic().Tunes.Relation.Reset();
  window->Logic().Tunes.Relation.Show();
  auto *panels = find<QStackedWidget>("PanelRelation");
  EXPECT_EQ(panels->currentWidget()->objectName(), "");
  // Checking a kind by code still switches the panel.
  find<QRadioButton>("RadioButton4")->setChecked(true);
  EXPECT_EQ(panels->currentWidget()->objectName(), "PanelLinear");
  find<QRadioButton>("RadioButton6")->setChecked(true);
  EXPECT_EQ(panels->currentWidget()->objectName(), "PanelTransfer");
  auto *kPanel = find<QWidget>("PanelK");
  EXPECT_FALSE(kPanel->isVisible());
  // The K-function box shows its panel.
  find<QCheckBox>("RelKFunction")->setChecked(true);
  EXPECT_TRUE(kPanel->isVisible());
  find<QRadioButton>("RadioButton4")->setChecked(true);
  // "E5" for A fails on apply with one box, and the relation page stays.
  find<QLineEdit>("RelLinearA")->setText("E5");
  find<QPushButton>("RelApply")->click();
  EXPECT_EQ(boxes->Errors().size(), 1u);
  EXPECT_EQ(find<QStackedWidget>("PageControl1")->currentWidget()->objectName(), "RelProp");
}

TEST_F(TuneWidgetTest, TheRelationPageRefusesATypedNumberThatIsNoNumberAndStaysOpen) {
  TTune &t = SmallTune();
  Show(nkTune);
  window->findChild<QTabWidget *>("TunePages")->setCurrentIndex(1);
  DoubleClick(find<QTableView>("StringGrid6"), 1, 1); // MV1 -> CV1
  auto *pages = find<QStackedWidget>("PageControl1");
  ASSERT_EQ(pages->currentWidget()->objectName(), "RelProp");
  find<QRadioButton>("RadioButton4")->click(); // linear
  auto *a = find<QLineEdit>("RelLinearA");
  // "a = x" is refused whole; the text stays, and the element stays etfNone.
  test::TypeOver(a, "a = x");
  find<QPushButton>("RelApply")->click();
  EXPECT_EQ(boxes->Errors(), std::vector<std::string>{"Ошибка преобразования: 'a = x' не является числом"});
  EXPECT_EQ(pages->currentWidget()->objectName(), "RelProp");
  EXPECT_EQ(a->text(), QString("a = x"));
  EXPECT_EQ(t.TF(1, 1)->ETFtyp, etfNone);

  find<QRadioButton>("RadioButton6")->click(); // transfer function
  auto *den = find<QLineEdit>("RelDen");
  const std::string stored = t.TF(1, 1)->denum;
  // In the denominator, the first token that is no number is named in the message, and the stored
  // denominator is kept.
  test::TypeOver(den, "abc 1");
  find<QPushButton>("RelApply")->click();
  ASSERT_EQ(boxes->Errors().size(), 2u);
  EXPECT_EQ(boxes->Errors()[1], "Ошибка преобразования: 'abc' не является числом");
  EXPECT_EQ(t.TF(1, 1)->denum, stored);
  EXPECT_EQ(pages->currentWidget()->objectName(), "RelProp");
}

TEST_F(TuneWidgetTest, TheRelationPageRefusesATransferFunctionTheModelCannotUseAndKeepsTheOldOne) {
  TTune &t = SmallTune();
  // A transfer element with denominator "3 1" is made beforehand, so the page opens on the
  // transfer kind with that text.
  TETF &e = t.CreateElement(1, 1);
  e.inputOrder = t.HVOrder[1];
  e.OutputOrder = t.VVOrder[1];
  e.ETFtyp = etfTransfer;
  e.denum = "3 1";
  t.Ctrl(1, 1) = 1;
  Show(nkTune);
  window->findChild<QTabWidget *>("TunePages")->setCurrentIndex(1);
  DoubleClick(find<QTableView>("StringGrid6"), 1, 1); // MV1 -> CV1
  auto *pages = find<QStackedWidget>("PageControl1");
  ASSERT_EQ(pages->currentWidget()->objectName(), "RelProp");
  ASSERT_TRUE(find<QRadioButton>("RadioButton6")->isChecked());
  auto *den = find<QLineEdit>("RelDen");
  auto *delay = find<QLineEdit>("RelDelay");
  auto *apply = find<QPushButton>("RelApply");
  EXPECT_EQ(den->text(), QString("3 1"));
  // Cleared so the test can show that a refused apply does not set it.
  AppAt(0)->PrepareNeeded = false;
  QTest::mouseClick(den, Qt::LeftButton);
  test::TypeOver(den, "0");
  // A denominator of "0" is refused; the text stays, the old denominator is kept, and
  // PrepareNeeded stays false.
  QTest::mouseClick(apply, Qt::LeftButton);
  EXPECT_EQ(boxes->Errors(), std::vector<std::string>{"Ошибка: передаточная функция 1 / 0 делит на нуль"});
  EXPECT_EQ(pages->currentWidget()->objectName(), "RelProp");
  EXPECT_EQ(den->text(), QString("0"));
  EXPECT_EQ(t.TF(1, 1)->denum, "3 1");
  EXPECT_FALSE(AppAt(0)->PrepareNeeded);

  test::TypeOver(den, "3 1");
  QTest::mouseClick(delay, Qt::LeftButton);
  test::TypeOver(delay, "-5");
  // A negative delay is refused; the typed "-5" stays and the stored delay remains 0.
  QTest::mouseClick(apply, Qt::LeftButton);
  ASSERT_EQ(boxes->Errors().size(), 2u);
  EXPECT_EQ(boxes->Errors()[1], "Ошибка: запаздывание не может быть меньше нуля: '-5'");
  EXPECT_EQ(delay->text(), QString("-5"));
  EXPECT_EQ(t.TF(1, 1)->timeDelay, 0);
  EXPECT_EQ(pages->currentWidget()->objectName(), "RelProp");

  test::TypeOver(delay, "2");
  // A valid delay of 2 applies with no new box and leaves the relation page.
  QTest::mouseClick(apply, Qt::LeftButton);
  EXPECT_EQ(boxes->Errors().size(), 2u);
  EXPECT_EQ(t.TF(1, 1)->timeDelay, 2);
  EXPECT_NE(pages->currentWidget()->objectName(), "RelProp");
}

TEST_F(TuneWidgetTest, TheDynamicsDialogRefusesASpeedFactorThatIsNoNumberAndComesBackWithIt) {
  TTune &t = SmallTune();
  t.KK[1] = 2;
  Show(nkTune);
  window->findChild<QTabWidget *>("TunePages")->setCurrentIndex(3);
  auto *form = find<QDialog>("FormK");
  std::vector<QString> shownKK;
  // On the first of two showings, "abc" is typed and applied; on the second, the dialog is
  // cancelled. The second showing must come back with "abc".
  test::OnEachShowing(*form, 2, [&](int showing) {
    auto *kk = form->findChild<QLineEdit *>("KKEdit");
    shownKK.push_back(kk->text());
    if (showing == 0) {
      test::TypeOver(kk, "abc");
      form->findChild<QPushButton *>("KApply")->click();
    } else {
      form->findChild<QPushButton *>("KCancel")->click();
    }
  });
  // Row 0 of this grid opens the dialog for KK[1], whose 2 is shown first and kept after the
  // refusal.
  DoubleClick(find<QTableView>("StringGrid9"), 0, 0);
  EXPECT_EQ(boxes->Errors(), std::vector<std::string>{"Ошибка преобразования: 'abc' не является числом"});
  EXPECT_EQ(shownKK, (std::vector<QString>{"2", "abc"}));
  EXPECT_EQ(t.KK[1], 2);
}

TEST_F(TuneWidgetTest, ScriptMemoTakesTypingAndEnterBreaksTheLine) {
  auto &script = static_cast<TScript &>(*P().AddAndRegister(ctScript));
  script.SetName("A");
  script.Source = {"x = 1"};
  // The script is attached to the window's memo before the page is shown, so its source fills the
  // memo.
  script.AttachMemo(S().ScriptMemo);
  Show(nkScript);
  auto *memo = find<QPlainTextEdit>("Memo7");
  EXPECT_EQ(memo->toPlainText(), QString("x = 1"));
  // The typed name is not applied: Enter in the memo only breaks the line.
  find<QLineEdit>("ScriptName")->setText("Б");
  memo->setFocus();
  memo->moveCursor(QTextCursor::End);
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, "y = x + 1");
  EXPECT_EQ(memo->toPlainText(), QString("x = 1\ny = x + 1"));
  EXPECT_EQ(script.Name, "A"); // Enter in the memo is no "Применить"
  // Apply splits the memo into one source line per line, runs the script into the results memo,
  // and leaves messages.
  find<QPushButton>("BitBtn48")->click();
  EXPECT_EQ(script.Source, (std::vector<std::string>{"x = 1", "y = x + 1"}));
  EXPECT_EQ(find<QPlainTextEdit>("ScriptResults")->toPlainText(), QString("x = 1\ny = 2"));
  EXPECT_FALSE(find<QPlainTextEdit>("ScriptMessages")->toPlainText().isEmpty());
}

TEST_F(TuneWidgetTest, AHundredByHundredTuneFillsAndScrolls) {
  auto &t = static_cast<TTune &>(*P().AddAndRegister(ctTune));
  // Tune indices run from 1; each input and output takes its variable's index and order.
  for (std::int32_t i = 1; i <= kTuneCapacity; ++i) {
    TVar &mv = Var("MV" + std::to_string(i), vrMV);
    TVar &cv = Var("CV" + std::to_string(i), vrCV);
    t.HVID[i] = P().IndexOfComponent(&mv);
    t.HVOrder[i] = mv.Order;
    t.VVID[i] = P().IndexOfComponent(&cv);
    t.VVOrder[i] = cv.Order;
  }
  // Both counts are set only after all the ids are filled.
  t.HVN = t.VVN = kTuneCapacity;
  for (std::int32_t i = 1; i <= kTuneCapacity; ++i) {
    // A pass element on each diagonal cell, with its control set to 1.
    TETF &e = t.CreateElement(i, i);
    e.ETFtyp = etfPass;
    t.Ctrl(i, i) = 1;
  }
  Show(nkTune);
  window->findChild<QTabWidget *>("TunePages")->setCurrentIndex(1);
  auto *matrix = find<QTableView>("StringGrid6");
  // 100 inputs or outputs plus a header and a last row or column.
  ASSERT_EQ(matrix->model()->rowCount(), 102);
  ASSERT_EQ(matrix->model()->columnCount(), 102);
  EXPECT_EQ(matrix->horizontalHeader()->sectionSize(5), 100);
  matrix->scrollTo(matrix->model()->index(100, 100));
  EXPECT_GT(matrix->horizontalScrollBar()->value(), 0);
  EXPECT_GT(matrix->verticalScrollBar()->value(), 0);
  // A pass element's cell reads " = ".
  EXPECT_EQ(matrix->model()->index(100, 100).data().toString(), QString(" = "));
  EXPECT_EQ(matrix->model()->index(101, 0).data().toString(), QString("Приоритет"));
  // A same-size refill keeps the current cell and the scroll.
  matrix->setCurrentIndex(matrix->model()->index(99, 99));
  // A refill of the same size must keep both the current cell at row 99 and the vertical scroll.
  const int scrolled = matrix->verticalScrollBar()->value();
  Show(nkTune);
  EXPECT_EQ(matrix->currentIndex().row(), 99);
  EXPECT_EQ(matrix->verticalScrollBar()->value(), scrolled);
}

} // namespace
} // namespace zr::ui

namespace zr::ui {
namespace {

TEST_F(TuneWidgetTest, ModeSelectorsOfBothPagesRequestAndLogOnAUsersChoiceOnly) {
  TTune &t = SmallTune();
  t.SetName("T1");
  // Modes are made active before Show, so the fill sets index 0 and logs nothing.
  t.SetModesActive();
  auto &script = static_cast<TScript &>(*P().AddAndRegister(ctScript));
  script.SetName("S1");
  script.SetModesActive();
  Show(nkTune);
  auto *tuneMode = find<QComboBox>("ComboBox28");
  EXPECT_EQ(tuneMode->currentIndex(), 0); // the fill logs nothing
  tuneMode->setFocus();
  // Key_Down is a user's choice: it requests cmInactive and logs it.
  QTest::keyClick(tuneMode, Qt::Key_Down);
  EXPECT_EQ(t.ReqMode, cmInactive);
  Show(nkScript);
  auto *scriptMode = find<QComboBox>("ComboBox30");
  scriptMode->setFocus();
  QTest::keyClick(scriptMode, Qt::Key_Down);
  EXPECT_EQ(script.ReqMode, cmInactive);
  // Exactly two ReqMode lines, one per page, and the last names script S1.
  const QStringList log = find<QPlainTextEdit>("Memo3")->toPlainText().split('\n');
  EXPECT_TRUE(log.filter("Изменение ReqMode=").size() == 2) << log.join('\n').toStdString();
  EXPECT_TRUE(log.last().endsWith("Изменение ReqMode=Неактивно для скрипта S1")) << log.last().toStdString();
}

} // namespace
} // namespace zr::ui
