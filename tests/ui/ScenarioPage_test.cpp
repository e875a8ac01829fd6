/*
 * Drives the scenario tab and its dialogs through widgets found by object name, with fake dialog
 * ports in place of message and file boxes so that nothing blocks. The window test starts a
 * MainWindow, binds the tab's ScenarioEngine to fake scenario dialogs, and checks that engine
 * changes reach the tab and that edits flow back. The FormStep tests build one processor with
 * three variables in one set, bind the form to a local engine, and collect in shown every box text
 * and every exception that escapes a slot. A timer plays the user for the real modal file dialogs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "UserInput.h"
#include "model/znApp.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"
#include "support/UiFakes.h"
#include "ui/FormStep.h"
#include "ui/MainWindow.h"
#include "ui/ScenarioPage.h"
#include "ui/StringGridView.h"
#include "ui/logic/ScenarioFakes.h"

namespace zr::ui {
namespace {

class ScenarioPageTest : public test::ContextTest {
protected:
  // A missing widget is recorded as a non-fatal failure that carries its name, and the caller
  // still receives nullptr.
  template <class W> W *find(const QObject &parent, const char *name) {
    W *widget = parent.findChild<W *>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
};

TEST_F(ScenarioPageTest, TheTabCarriesItsDesignerNamesAndAThrowingSlotGivesOneBox) {
  test::TempDir program;
  // Ownership of the fake boxes moves into the window; the reference kept here is used to read the
  // error boxes the window raises.
  auto owned = std::make_unique<test::FakeDialogs>();
  test::FakeDialogs &boxes = *owned;
  MainWindow w(nullptr, std::move(owned));
  // Settings folder and program folder are passed in that order, each ending in a slash.
  w.StartUp({std::string(ZR_SETTINGS_DIR) + "/", program.Path().string() + "/"});
  // Before any scenario exists, the label shows the next-action counter at zero.
  EXPECT_EQ(find<QLabel>(w, "Label152")->text(), QString("Следующее действие: 0"));
  auto *name = find<QLineEdit>(w, "Edit32");
  auto *comment = find<QLineEdit>(w, "Edit33");
  auto *grid = find<StringGridView>(w, "StringGrid7");
  EXPECT_TRUE(name->isReadOnly());
  EXPECT_FALSE(name->isEnabled() || comment->isEnabled() || grid->isEnabled());
  // Header text can be wrapped over several lines, so newlines are removed before comparing column
  // 5.
  EXPECT_EQ(grid->model()->headerData(5, Qt::Horizontal).toString().remove('\n'), QString("Значение параметра"));
  const char *hints[][2] = {
      {"ButtonScenarioNew", "Создать сценарий"},         {"ButtonScenarioLoad", "Загрузить сценарий"},
      {"ButtonScenarioSave", "Сохранить сценарий"},      {"ButtonActionUp", "Переместить действие вверх"},
      {"ButtonActionDown", "Переместить действие вниз"}, {"ButtonActionAdd", "Добавить действие"},
      {"ButtonActionDelete", "Удалить действие"}};
  // Each designer button must carry its exact tooltip.
  for (const auto &[button, hint] : hints)
    EXPECT_EQ(find<QPushButton>(w, button)->toolTip(), QString(hint));
  EXPECT_EQ(find<FormStep>(w, "FormStep")->windowTitle(), QString("Настройка шага"));
  EXPECT_EQ(find<FormNewScenario>(w, "FormNewScenario")->windowTitle(), QString("Новый сценарий"));

  // The engine shows through the tab; the boxes write back.
  ScenarioEngine &engine = w.Logic().Scenario;
  // The fake scenario dialogs become the engine's box port, so save paths come from SavePaths
  // instead of a file dialog.
  test::FakeScenarioDialogs dialogs;
  dialogs.Bind(engine);
  engine.Boxes = &dialogs;
  // Creating a scenario fills the name, enables the comment and grid, and changes the label text.
  engine.NewScenario("Пуск", "к");
  EXPECT_EQ(name->text(), QString("Пуск"));
  EXPECT_TRUE(comment->isEnabled() && grid->isEnabled());
  EXPECT_EQ(find<QLabel>(w, "Label152")->text(), QString("Следующий сценарий=1"));
  // Setting the comment edit's text writes straight into the engine's scenario, with no apply
  // step.
  comment->setText("другой");
  EXPECT_EQ(engine.Scenario.ScenarioComment, "другой");

  // A save into a missing folder raises inside the slot: one error box, nothing escapes.
  dialogs.SavePaths = {(program.Path() / "missing" / "a.scn").string()};
  find<QPushButton>(w, "ButtonScenarioSave")->click();
  // The exception is caught by the slot and reported as exactly one error box; nothing propagates
  // out of click().
  ASSERT_EQ(boxes.Errors().size(), 1u);
  // A failed save leaves the scenario path empty.
  EXPECT_EQ(engine.ScenarioPath, "");
  // The window is shut down explicitly before it leaves scope.
  w.ShutDown();
}

// Qt's own file dialog opens where the last one was unless it is told where: after a dialog that
// visited one folder, the scenario's dialogs still open in the folder they are given.
TEST_F(ScenarioPageTest, TheScenarioFileDialogsOpenInTheFolderTheyAreGiven) {
  // Two separate folders, so the folder each dialog opens in can be told apart.
  test::TempDir work, home;
  FormStep step;
  FormNewScenario fresh;
  // The real Qt implementation, given the two forms as its step and new-scenario dialogs.
  QtScenarioDialogs dialogs(nullptr, step, fresh);
  QStringList opened;
  QString typed;
  QTimer user;
  // Ticks arrive inside the modal dialog's own event loop. An empty typed cancels the dialog;
  // otherwise the name is selected and accepted.
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    // Ticks while no file dialog is the active modal widget do nothing.
    if (!dialog) return;
    opened.push_back(dialog->directory().absolutePath());
    if (typed.isEmpty()) {
      dialog->reject();
      return;
    }
    dialog->selectFile(typed);
    // As the dialog's own button does.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  // Started before the blocking calls, so the 5 ms ticks run inside each dialog.
  user.start(5);
  const QString workFolder = QString::fromStdString(work.Path().string());
  const QString homeFolder = QString::fromStdString(home.Path().string());

  std::string path = work.Path().string();
  // Cancelled, so the open returns false; the dialog opened in work.
  EXPECT_FALSE(dialogs.OpenScenarioFile(path));
  path = home.Path().string();
  typed = "new";
  // The typed name is accepted and the path becomes home/new.
  ASSERT_TRUE(dialogs.SaveScenarioFile(path));
  EXPECT_EQ(path, (home.Path() / "new").string());
  path = home.Path().string();
  typed.clear();
  // Opened in home again even though the previous dialog had already been in home, and cancelled.
  EXPECT_FALSE(dialogs.OpenScenarioFile(path));
  user.stop();
  // Three dialogs, each in the folder it was given: work, home, home.
  EXPECT_EQ(opened, (QStringList{workFolder, homeFolder, homeFolder}));
}

class FormStepTest : public ScenarioPageTest {
protected:
  // Builds CV1, MV1 and MV2 in that order, then a set named VS that holds all three.
  void SetUp() override {
    ScenarioPageTest::SetUp();
    app = std::make_unique<TApp>();
    proc = app->AddProcessor();
    for (auto [name, role] : {std::pair{"CV1", vrCV}, std::pair{"MV1", vrMV}, std::pair{"MV2", vrMV}}) {
      auto &v = static_cast<TVar &>(*proc->AddAndRegister(ctVar));
      v.SetName(name);
      v.Role = role;
    }
    auto *set = static_cast<TVarSet *>(proc->AddAndRegister(ctVarSet));
    set->SetName("VS");
    for (std::int32_t i = 0; i < 3; ++i)
      set->AddMember(i);
    // Rebuilt once all members are in; the role combo later offers two roles (CV and MV) from this
    // set.
    set->RebuildLists();
    engine.CurrentProc = [this] { return proc; };
    engine.NewScenario("S", "");
    // Each slot runs inside this wrapper. A std::exception is stored with an "x " prefix, so the
    // tests can tell an escaped exception from a plain box.
    form.Bind(engine, [this](const std::function<void()> &slot) {
      try {
        slot();
      } catch (const std::exception &e) {
        shown.push_back(std::string("x ") + e.what());
      }
    });
    form.ShowBox = [this](QMessageBox::Icon, const QString &text, QMessageBox::StandardButton) {
      shown.push_back(text.toStdString());
    };
  }
  std::unique_ptr<TApp> app;
  TProc *proc = nullptr;
  ScenarioEngine engine;
  FormStep form;
  std::vector<std::string> shown;
};

// Add mode for a new action.
TEST_F(FormStepTest, OnlyAUsersNewChoiceRunsTheCascade) {
  form.Prepare(false, 0);
  auto *sets = find<QComboBox>(form, "ComboBoxVarSet");
  auto *roles = find<QComboBox>(form, "ComboBoxRole");
  auto *vars = find<QComboBox>(form, "ComboBoxVar");
  EXPECT_FALSE(roles->isEnabled());
  // Selecting by code does not fill the roles combo.
  sets->setCurrentIndex(0); // by code: no step
  EXPECT_EQ(roles->count(), 0);
  // The selection is reset to none, so Key_Down picks index 0 as a user would and emits activated.
  sets->setCurrentIndex(-1);
  sets->setFocus();
  QTest::keyClick(sets, Qt::Key_Down); // the user's choice
  // Index 0 offers two roles; index 1 is MV.
  ASSERT_EQ(roles->count(), 2);
  EXPECT_TRUE(roles->isEnabled());
  EXPECT_EQ(roles->itemText(1), QString("MV"));
  // Choosing MV lists MV1 and MV2.
  emit roles->activated(1);
  ASSERT_EQ(vars->count(), 2);
  emit vars->activated(1);
  EXPECT_EQ(form.Model().Vars.SelectedText(), "MV2");
  // Activating the role that is already current does not refill the variables, so MV2 stays
  // chosen.
  emit roles->activated(1); // the same role again keeps the variable chosen
  EXPECT_EQ(vars->currentIndex(), 1);
  EXPECT_EQ(form.Model().Vars.Selected, 1);
}

TEST_F(FormStepTest, ConfirmWarnsAddsOrShowsTheErrorAndStaysOpen) {
  form.Prepare(false, 0);
  auto *confirm = find<QPushButton>(form, "ButtonConfirm");
  EXPECT_EQ(confirm->text(), QString("Добавить"));
  // With nothing chosen, Confirm only shows the missing-step box.
  confirm->click();
  EXPECT_EQ(shown, std::vector<std::string>{kStepMissingText});
  emit find<QComboBox>(form, "ComboBoxVarSet")->activated(0);
  emit find<QComboBox>(form, "ComboBoxRole")->activated(0);
  emit find<QComboBox>(form, "ComboBoxVar")->activated(0);
  auto *params = find<QComboBox>(form, "ComboBoxParam");
  // Parameter 3 shows the value edit and hides the on/off combo.
  emit params->activated(3); // Value
  auto *value = find<QLineEdit>(form, "EditValue");
  EXPECT_FALSE(value->isHidden());
  EXPECT_TRUE(find<QComboBox>(form, "ComboBoxOnOff")->isHidden());
  // "E5" does not parse as a number. The conversion throws, the wrapper records it, and no action
  // is added.
  QTest::keyClicks(value, "E5");
  confirm->click();
  ASSERT_EQ(shown.size(), 2u);
  // rfind at position 0 returning 0 is a starts-with test.
  EXPECT_EQ(shown[1].rfind("x Ошибка", 0), 0u) << shown[1];
  EXPECT_EQ(engine.Scenario.ActionCount(), 0);
  value->clear();
  // A comma decimal separator is accepted: "2,5" is stored as 2.5.
  QTest::keyClicks(value, "2,5");
  QTest::keyClicks(find<QLineEdit>(form, "EditDelay"), "3");
  confirm->click();
  // Actions are numbered from 1, so the first one added is RunAt(1).
  ASSERT_EQ(engine.Scenario.ActionCount(), 1);
  EXPECT_EQ(engine.Scenario.RunAt(1).ParamValue, 2.5);
  EXPECT_EQ(engine.Scenario.RunAt(1).StepDelay, 3);
  EXPECT_EQ(params->currentIndex(), 3); // choices kept for the next action

  // Edit mode: prefilled, the step number locked, closing with OK.
  form.Prepare(true, 1);
  EXPECT_EQ(confirm->text(), QString("Изменить"));
  EXPECT_FALSE(find<QLineEdit>(form, "EditStepNo")->isEnabled());
  EXPECT_EQ(value->text(), QString("2.5"));
  // In edit mode Confirm closes the dialog as Accepted and changes the action in place; the count
  // stays 1.
  confirm->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(engine.Scenario.ActionCount(), 1);
}

TEST_F(FormStepTest, AnEditedValueThatIsNoNumberIsToldAndTheActionKept) {
  form.Prepare(false, 0);
  emit find<QComboBox>(form, "ComboBoxVarSet")->activated(0);
  emit find<QComboBox>(form, "ComboBoxRole")->activated(0);
  emit find<QComboBox>(form, "ComboBoxVar")->activated(0);
  // Parameter 1 is used here in place of the value parameter of the previous test.
  emit find<QComboBox>(form, "ComboBoxParam")->activated(1); // the high limit
  auto *value = find<QLineEdit>(form, "EditValue");
  // Stored as 1.35 and shown back with a point in edit mode.
  QTest::keyClicks(value, "1,35");
  auto *confirm = find<QPushButton>(form, "ButtonConfirm");
  confirm->click();
  ASSERT_EQ(engine.Scenario.ActionCount(), 1);

  form.Prepare(true, 1);
  EXPECT_EQ(value->text(), QString("1.35"));
  test::TypeOver(value, "abc");
  confirm->click();
  // The conversion error comes through the slot wrapper; the dialog stays open, the typed text
  // stays, and the action keeps 1.35.
  EXPECT_EQ(shown, std::vector<std::string>{"x Ошибка преобразования: 'abc' не является числом"});
  EXPECT_NE(form.result(), QDialog::Accepted); // open, with what was typed
  EXPECT_EQ(value->text(), QString("abc"));
  EXPECT_EQ(engine.Scenario.RunAt(1).ParamValue, 1.35);
  auto *delay = find<QLineEdit>(form, "EditDelay");
  test::TypeOver(value, "1,4");
  // The value now parses but the delay does not. The action still holds 1.35, so nothing is
  // written until every field parses.
  test::TypeOver(delay, "5 min");
  confirm->click();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], "x Ошибка преобразования: '5 min' не является целым числом");
  EXPECT_EQ(engine.Scenario.RunAt(1).ParamValue, 1.35);
}

TEST_F(FormStepTest, TheNewScenarioDialogRefusesAnEmptyNameAndCancelEmptiesItsBoxes) {
  FormNewScenario dialog;
  std::vector<std::string> boxes;
  // This wrapper runs the slot without catching, so any escaped exception would fail the test.
  dialog.Bind(engine, [](const std::function<void()> &slot) { slot(); });
  // Every box from this dialog must offer Cancel as its button.
  dialog.ShowBox = [&](QMessageBox::Icon, const QString &text, QMessageBox::StandardButton button) {
    boxes.push_back(text.toStdString());
    EXPECT_EQ(button, QMessageBox::Cancel);
  };
  dialog.CommentEdit()->setText("c");
  // An empty name gives one box, creates no scenario, and keeps the typed comment.
  find<QPushButton>(dialog, "ButtonApply")->click();
  EXPECT_EQ(boxes, std::vector<std::string>{kNoScenarioNameText});
  EXPECT_FALSE(engine.Scenario.Exists());
  EXPECT_EQ(dialog.CommentEdit()->text(), QString("c")); // kept for the next use
  dialog.NameEdit()->setText("N");
  // Apply with a name creates the scenario with both the name and the comment.
  find<QPushButton>(dialog, "ButtonApply")->click();
  EXPECT_EQ(engine.Scenario.ScenarioName, "N");
  EXPECT_EQ(engine.Scenario.ScenarioComment, "c");
  // Cancel empties both edits but leaves the scenario already created.
  find<QPushButton>(dialog, "ButtonCancel")->click();
  EXPECT_TRUE(dialog.NameEdit()->text().isEmpty() && dialog.CommentEdit()->text().isEmpty());
  EXPECT_EQ(engine.Scenario.ScenarioName, "N");
}

} // namespace
} // namespace zr::ui
