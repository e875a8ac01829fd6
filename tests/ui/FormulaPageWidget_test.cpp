/*
 * Drives the formula and processor pages of the main window through `PageWindowTest`, checking
 * widget state against the model objects in `proc`. The tests cover completion in the output
 * selector and whether applying keeps the formula's name. They also cover the mode selector
 * surviving a page switch, the expression layout, period validation, growth of the last grid
 * column, and the import and picture actions. The last test round-trips `TermDialogState` through
 * the `FormVar2EF` dialog's `Load` and `Save`.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "PageWindowFixture.h"
#include "model/znEF.h"
#include "model/znMnemo.h"
#include "model/znVar.h"
#include "ui/FormVar2EF.h"
#include "ui/logic/MnemoPage.h"

namespace zr::test {
namespace {

// Adds three variables and one formula, so the output selector lists three items whose indices
// match `outputid`: Pressure is 0, Pump 1 and Level 2.
class FormulaWindowTest : public PageWindowTest {
protected:
  void SetUp() override {
    PageWindowTest::SetUp();
    for (const char *name : {"Pressure", "Pump", "Level"})
      proc->AddAndRegister(ctVar)->SetName(name);
    proc->AddAndRegister(ctEF)->SetName("Оценка");
    f = proc->EFs[0].get();
    window->resize(1100, 720);
    // The window is shown so that the `isVisible` checks in the tests can pass.
    window->show();
  }
  // Not owned: it points into `proc->EFs`, which the fixture's processor keeps alive.
  TEF *f = nullptr;
};

TEST_F(FormulaWindowTest, TypingInTheOutputSelectorCompletesAndEnterAddsNoItem) {
  Select(ui::nkFormula);
  auto *output = find<QComboBox>("ComboBox1");
  ASSERT_EQ(output->count(), 3);
  output->setFocus();
  // Lowercase "pu" completes to "Pump", and the choice takes effect at once: `outputid` becomes 1
  // and Edit35 gets the name.
  QTest::keyClicks(output, "pu");
  EXPECT_EQ(output->currentText(), "Pump");
  EXPECT_EQ(f->outputid, 1);
  EXPECT_EQ(find<QLineEdit>("Edit35")->text(), "Pump");
  // Backspace does not complete again.
  QTest::keyClick(output, Qt::Key_Backspace);
  EXPECT_EQ(output->currentText(), "Pum");
  // Return on the partial text "Pum" must not insert it as a fourth item.
  QTest::keyClick(output, Qt::Key_Return);
  EXPECT_EQ(output->count(), 3);

  // Applying takes the item equal to the text.
  output->setEditText("Level");
  // Apply resolves the edit text "Level" to index 2 but leaves the name "Pump", so only a choice
  // in the list renames the formula.
  find<QPushButton>("BitBtn49")->click();
  EXPECT_EQ(f->outputid, 2);
  EXPECT_EQ(f->Name, "Pump");
  EXPECT_TRUE(boxes->Boxes.empty());
}

TEST_F(FormulaWindowTest, TheModeSelectorShowsTheModeChosenAfterApplyAndAfterAReopen) {
  // At rest inactive, as a load with the extra checks on leaves it.
  f->SetReqMode(cmInactive);
  Select(ui::nkFormula);
  auto *mode = find<QComboBox>("ComboBox29");
  auto *apply = find<QPushButton>("BitBtn49");
  ASSERT_EQ(mode->currentText(), "Неактивно");
  // Choosing an output still names the formula after it.
  auto *output = find<QComboBox>("ComboBox1");
  output->setFocus();
  QTest::keyClick(output, Qt::Key_Down);
  EXPECT_EQ(output->currentText(), "Pressure");
  EXPECT_EQ(find<QLineEdit>("Edit35")->text(), "Pressure");
  // Up from "Неактивно" lands on "Активно" and Down returns, so this relies on "Активно" being
  // listed directly above.
  for (const QString choice : {"Активно", "Неактивно"}) {
    // The name is captured before apply because the log line names the formula.
    const QString name = QString::fromStdString(f->Name);
    mode->setFocus();
    QTest::keyClick(mode, choice == "Активно" ? Qt::Key_Up : Qt::Key_Down);
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(mode->currentText(), choice);
    EXPECT_EQ(ModeText(f->ReqMode), choice.toStdString());
    EXPECT_EQ(LogTexts().back(), "Изменение ReqMode=" + choice + " для функции " + name);
    // Switching pages away and back reloads the page from the model, so the mode must come from
    // `ReqMode` rather than from leftover widget state.
    Select(ui::nkProc);
    Select(ui::nkFormula);
    EXPECT_EQ(mode->currentText(), choice);
  }
  EXPECT_EQ(f->Name, "Pressure");
  EXPECT_TRUE(boxes->Boxes.empty());
}

TEST_F(FormulaWindowTest, KindSwitchesTheLayoutAndTheCheckButtonShowsOneAmpersand) {
  Select(ui::nkFormula);
  auto *grid = find<QTableView>("StringGrid10");
  auto *panel = find<QWidget>("Panel31");
  EXPECT_TRUE(grid->isVisible());
  EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(find<QWidget>("GroupBox7")->isVisible());
  find<QWidget>("RadioGroupEFTyp")->findChild<QAbstractButton *>("RadioGroupEFTyp1")->click();
  EXPECT_EQ(f->EFtyp, efExpression);
  EXPECT_FALSE(grid->isVisible());
  EXPECT_TRUE(panel->isVisible());
  auto *check = find<QPushButton>("Button109");
  // In Qt button text "&&" draws one literal ampersand rather than marking a shortcut.
  EXPECT_EQ(check->text(), "Сохранить && Проверить");
  find<QLineEdit>("Edit28")->setText("Pump=Pressure*2");
  check->click();
  EXPECT_EQ(f->expression.Expression, "Pump=Pressure*2");
  EXPECT_EQ(find<QPlainTextEdit>("Memo4")->toPlainText(), "OK!");
}

TEST_F(FormulaWindowTest, ARefusedPeriodGivesOneBoxAndWideningATabWidensOnlyTheLastColumn) {
  Select(ui::nkProc);
  // A period of 0 is refused with exactly one error box; 3 is then accepted and the box count
  // stays at 1.
  find<QLineEdit>("Edit17")->setText("0");
  find<QPushButton>("BitBtn3")->click();
  EXPECT_EQ(boxes->Errors(), std::vector<std::string>{"Ошибка: недопустимый период работы процессора"});
  find<QLineEdit>("Edit17")->setText("3");
  find<QPushButton>("BitBtn3")->click();
  EXPECT_EQ(proc->procperiod, 3);
  EXPECT_EQ(boxes->Boxes.size(), 1u);

  auto *grid = find<QTableView>("StringGrid4");
  window->Logic().State.VarGrid.SetColCount(4);
  window->Logic().State.VarGrid.SetRowCount(2);
  window->ReloadGrid(ui::Grid::ProcVars);
  QHeaderView *header = grid->horizontalHeader();
  // Events are processed so the header lays out the four sections before their widths are read.
  QApplication::processEvents();
  std::vector<int> before;
  for (int c = 0; c < 4; ++c)
    before.push_back(header->sectionSize(c));
  // Widening from 1100 to 1400 pixels must leave columns 0 to 2 unchanged and give the extra width
  // to column 3.
  window->resize(1400, 720);
  QApplication::processEvents();
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(header->sectionSize(c), before[static_cast<std::size_t>(c)]) << c;
  EXPECT_GT(header->sectionSize(3), before[3]);
}

TEST_F(FormulaWindowTest, ImportFromFileOpensNothingAndAFailedPictureGivesOneBox) {
  Select(ui::nkProc);
  const QWidgetList before = QApplication::topLevelWidgets();
  find<QPushButton>("BitBtnXLS")->click();
  EXPECT_EQ(window->findChild<QDialog *>("FormXLS")->findChild<QLabel *>("Label1")->text(),
            "Функционал доступен в версии для Windows");
  // The dialog is built and carries its label but is never shown, so no modal widget is active.
  EXPECT_FALSE(window->findChild<QDialog *>("FormXLS")->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(boxes->Boxes.empty());

  // The default picture of a program folder without it: one error box, the name kept.
  proc->AddAndRegister(ctMnemo);
  Select(ui::nkMnemo);
  // The program folder has no default picture, so one error box starting with "Ошибка" appears,
  // yet the background path is still set.
  find<QPushButton>("Button7")->click();
  ASSERT_EQ(boxes->Errors().size(), 1u);
  EXPECT_EQ(boxes->Errors()[0].rfind("Ошибка", 0), 0u);
  EXPECT_EQ(proc->Mnemos[0]->Background(), window->Mnemo().DefaultPicturePath());
}

TEST(FormVar2EFTest, ShowsTheOpeningStateAndReadsTheUsersFieldsBack) {
  ui::FormVar2EF dialog;
  ui::TermDialogState free;
  free.Caption = "Свободный член выражения";
  free.Vars = {"A(CV)", "B(MV)"};
  free.VarText = "Свобод. член";
  free.VarEnabled = false;
  free.Coef = "0.5";
  // With `VarEnabled` false, `VarText` shows in a disabled variable box, and `Save` reports
  // `VarIndex` -1.
  dialog.Load(free);
  EXPECT_EQ(dialog.windowTitle(), "Свободный член выражения");
  auto *var = dialog.findChild<QComboBox *>("ComboBox1");
  EXPECT_EQ(var->currentText(), "Свобод. член");
  EXPECT_FALSE(var->isEnabled());
  dialog.findChild<QLineEdit *>("Edit1")->setText("0,75");
  dialog.Save(free);
  EXPECT_EQ(free.VarIndex, -1);
  // The coefficient is stored as typed, comma included, without numeric conversion.
  EXPECT_EQ(free.Coef, "0,75");

  ui::TermDialogState term = free;
  term.VarText.clear();
  term.VarIndex = 1;
  term.VarEnabled = true;
  term.Attr = "ProcValue";
  // With `VarText` cleared, `VarIndex` 1 selects "B(MV)", and the attribute box offers 16 entries
  // while accepting free text on save.
  dialog.Load(term);
  EXPECT_EQ(var->currentText(), "B(MV)");
  auto *attr = dialog.findChild<QComboBox *>("ComboBox4");
  EXPECT_EQ(attr->count(), 16);
  EXPECT_EQ(attr->currentText(), "ProcValue");
  var->setCurrentIndex(0);
  attr->setEditText("Average (CorrAverage)");
  dialog.Save(term);
  EXPECT_EQ(term.VarIndex, 0);
  EXPECT_EQ(term.Attr, "Average (CorrAverage)");
}

} // namespace
} // namespace zr::test
