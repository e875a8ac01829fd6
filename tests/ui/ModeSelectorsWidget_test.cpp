/*
 * Checks that the requested-mode boxes change a component and write a log line only when the user
 * picks an entry, by a key press or an activated signal. A setCurrentIndex, as a page fill uses,
 * stays silent. On the simulation page, the control-mode box runs the solver and refills the page
 * on every choice, even one already set.
 */
#include <QComboBox>
#include <QRadioButton>
#include <QTest>

#include "PageWindowFixture.h"
#include "model/znProc.h"

namespace zr::test {
namespace {

TEST_F(PageWindowTest, ModeSelectorsActOnAUsersChoiceOnly) {
  Select(ui::nkProc);
  find<QPlainTextEdit>("Memo3")->clear();
  auto *mode = find<QComboBox>("ComboBox26");
  ASSERT_EQ(mode->count(), 2);
  mode->setCurrentIndex(1); // as a fill does
  // setCurrentIndex emits no activated signal, so no handler runs and Memo3 stays empty.
  EXPECT_TRUE(LogTexts().isEmpty());
  mode->setCurrentIndex(0);
  mode->show();
  // The box stands at index 0, so Down moves it to index 1 and emits activated as a user's choice
  // would.
  QTest::keyClick(mode, Qt::Key_Down);
  EXPECT_EQ(LogTexts(),
            QStringList{"Изменение ReqMode=Неактивно для процессора " + QString::fromStdString(proc->Name)});
  EXPECT_EQ(proc->ReqMode, cmInactive);

  // The simulation page's box says " для ".
  auto *simMode = find<QComboBox>("ComboBox9");
  // The simulation page reads the mode just set through the processor page, so both boxes show one
  // ReqMode.
  EXPECT_EQ(simMode->currentText(), "Неактивно");
  emit simMode->activated(0);
  EXPECT_EQ(LogTexts().back(), "Изменение ReqMode=Активно для " + QString::fromStdString(proc->Name));
  EXPECT_EQ(proc->ReqMode, cmActive);

  // The formula page's selector, built with its page.
  proc->AddAndRegister(ctEF)->SetName("Оценка");
  Select(ui::nkFormula);
  emit find<QComboBox>("ComboBox29")->activated(1);
  EXPECT_EQ(LogTexts().back(), "Изменение ReqMode=Неактивно для функции Оценка");
}

TEST_F(PageWindowTest, ControlModeRunsOnEveryChoiceButNotOnAFill) {
  Select(ui::nkSimulation);
  int solves = 0;
  int refills = 0;
  ctx().Solver = [&](TProc &) { ++solves; };
  S().Hook.SetupSimPage = [&] { ++refills; };
  find<QPlainTextEdit>("Memo3")->clear();
  auto *control = find<QComboBox>("ComboBox11");
  control->setCurrentIndex(0);
  control->setCurrentIndex(1);
  // Neither the solver nor the refill hook ran for the two indexes set by code.
  EXPECT_EQ(solves + refills, 0);
  emit control->activated(1); // the mode already set
  EXPECT_EQ(solves, 1);
  EXPECT_EQ(refills, 1);
  EXPECT_TRUE(LogTexts().isEmpty());

  find<QRadioButton>("RadioButton11")->setChecked(true);
  EXPECT_FALSE(app->PacketGo);
  // RadioButton11 clears PacketGo and RadioButton10 sets it again.
  find<QRadioButton>("RadioButton10")->setChecked(true);
  EXPECT_TRUE(app->PacketGo);
}

} // namespace
} // namespace zr::test
