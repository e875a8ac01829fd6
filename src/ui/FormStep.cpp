/*
 * Builds two modal dialogs over scenario models. FormStep shows a StepDialogModel created by Bind.
 * A combo-box choice runs the model's cascade step, and when the step reports a change, ShowModel
 * copies every list and text of the model back into the widgets; typed text goes straight into the
 * model's text boxes. Bind must come before Prepare, because Prepare uses the model.
 * FormNewScenario copies its two edits into its model and applies it to the bound engine. Both
 * dialogs run button actions through the optional guard given to Bind.
 */
#include "ui/FormStep.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/QtPorts.h"

namespace zr::ui {

namespace {

template <class W> W *Named(W *widget, const char *name) {
  widget->setObjectName(name);
  return widget;
}

// Each box is modal to the dialog and waits in exec; a Cancel button gets the caption "Отмена".
BoxShower ModalBox(QWidget *parent) {
  return [parent](QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButton button) {
    QMessageBox box(icon, "Morvane ZR", text, button, parent);
    if (button == QMessageBox::Cancel) box.button(QMessageBox::Cancel)->setText("Отмена");
    box.exec();
  };
}

void ShowList(QComboBox &box, const ChoiceList &list) {
  QStringList items;
  for (const std::string &item : list.Items)
    items << FromUtf8(item);
  box.clear();
  box.addItems(items);
  // A list with no selection shows no current item (index -1).
  box.setCurrentIndex(list.HasSelection() ? list.Selected : -1);
  box.setEnabled(list.Enabled);
}

void ShowText(QLineEdit &edit, const TextBox &text) {
  // The text is set only when it differs, so showing the model again does not reset an edit the
  // user is typing in.
  if (edit.text() != FromUtf8(text.Text)) edit.setText(FromUtf8(text.Text));
  edit.setEnabled(text.Enabled);
}

} // namespace

FormStep::FormStep(QWidget *parent) : QDialog(parent) {
  setObjectName("FormStep");
  setWindowTitle("Настройка шага");
  setModal(true);
  ShowBox = ModalBox(this);
  VarSets_ = Named(new QComboBox(this), "ComboBoxVarSet");
  Roles_ = Named(new QComboBox(this), "ComboBoxRole");
  Vars_ = Named(new QComboBox(this), "ComboBoxVar");
  Params_ = Named(new QComboBox(this), "ComboBoxParam");
  OnOff_ = Named(new QComboBox(this), "ComboBoxOnOff");
  StepNo_ = Named(new QLineEdit(this), "EditStepNo");
  Value_ = Named(new QLineEdit(this), "EditValue");
  Delay_ = Named(new QLineEdit(this), "EditDelay");
  Confirm_ = Named(new QPushButton("Добавить", this), "ButtonConfirm");
  auto *cancel = Named(new QPushButton("Отмена", this), "ButtonCancel");

  auto *variable = Named(new QGroupBox("Переменная", this), "GroupBoxVar");
  auto *varForm = new QFormLayout(variable);
  varForm->addRow("Набор переменных*", VarSets_);
  varForm->addRow("Роль переменной*", Roles_);
  varForm->addRow("Переменная*", Vars_);
  varForm->addRow("Номер шага", StepNo_);
  auto *set = Named(new QGroupBox("Установить", this), "GroupBoxSet");
  auto *setForm = new QFormLayout(set);
  setForm->addRow("Параметр*", Params_);
  ValueLabel_ = new QLabel("Значение", set);
  auto *value = new QHBoxLayout;
  value->addWidget(Value_);
  value->addWidget(OnOff_);
  setForm->addRow(ValueLabel_, value);
  setForm->addRow("Задержка шага", Delay_);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Confirm_);
  buttons->addWidget(cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(variable);
  layout->addWidget(set);
  layout->addLayout(buttons);
  for (QComboBox *box : {VarSets_, Roles_, Vars_, Params_, OnOff_})
    box->setMinimumWidth(360);
  // The On/Off box starts hidden; ShowModel swaps it with the value edit according to the model's
  // OnOffShown.
  OnOff_->hide();

  // Only a user's choice runs a cascade step; code that fills the lists runs none.
  const auto choose = [this](QComboBox *box, bool (StepDialogModel::*step)(int)) {
    connect(box, &QComboBox::activated, this, [this, step](int index) {
      Run([this, step, index] {
        // A step that returns false leaves the widgets as they are; one that returns true redraws
        // every widget from the model.
        if (Model_ && ((*Model_).*step)(index)) ShowModel();
      });
    });
  };
  choose(VarSets_, &StepDialogModel::ChooseVarSet);
  choose(Roles_, &StepDialogModel::ChooseRole);
  choose(Vars_, &StepDialogModel::ChooseVar);
  choose(Params_, &StepDialogModel::ChooseParam);
  connect(OnOff_, &QComboBox::activated, this, [this](int index) {
    // The on/off choice is stored without a redraw and without the guard.
    if (Model_) Model_->ChooseOnOff(index);
  });
  const auto typed = [this](QLineEdit *edit, TextBox StepDialogModel::*box) {
    connect(edit, &QLineEdit::textEdited, this, [this, box](const QString &text) {
      // textEdited is not emitted for the setText in ShowText, so a redraw does not write back
      // into the model.
      if (Model_) ((*Model_).*box).Text = text.toStdString();
    });
  };
  typed(StepNo_, &StepDialogModel::StepNo);
  typed(Value_, &StepDialogModel::Value);
  typed(Delay_, &StepDialogModel::Delay);
  connect(Confirm_, &QPushButton::clicked, this, [this] { Run([this] { Confirm(); }); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FormStep::Bind(ScenarioEngine &engine, SlotGuard guard) {
  // Binding again replaces the model and drops the choices held by the old one.
  Model_ = std::make_unique<StepDialogModel>(engine);
  Guard_ = std::move(guard);
}

void FormStep::Run(const std::function<void()> &slot) {
  // Without a guard the slot runs directly.
  if (Guard_)
    Guard_(slot);
  else
    slot();
}

void FormStep::Prepare(bool edit, std::int32_t position) {
  // Only a new step fills the variable-set list; for an edit the lists stay as InitW leaves them.
  Model_->InitW(edit, position);
  if (!edit) Model_->FillVarSets();
  ShowModel();
}

void FormStep::ShowModel() {
  const StepDialogModel &m = *Model_;
  ShowList(*VarSets_, m.VarSets);
  ShowList(*Roles_, m.Roles);
  ShowList(*Vars_, m.Vars);
  ShowList(*Params_, m.Params);
  ShowList(*OnOff_, m.OnOff);
  ShowText(*StepNo_, m.StepNo);
  ShowText(*Value_, m.Value);
  ShowText(*Delay_, m.Delay);
  Value_->setVisible(!m.OnOffShown);
  OnOff_->setVisible(m.OnOffShown);
  Confirm_->setText(FromUtf8(m.ConfirmCaption));
}

void FormStep::Confirm() {
  switch (Model_->Confirm()) {
  case StepDialogModel::Result::Missing:
    // A missing field brings a warning and leaves everything as entered.
    ShowBox(QMessageBox::Warning, kStepMissingText, QMessageBox::Ok);
    break;
  case StepDialogModel::Result::Added:
    // The dialog stays open with its choices for the next action.
    ShowModel();
    break;
  case StepDialogModel::Result::Edited:
    // An edited step closes the dialog with OK.
    accept();
    break;
  }
}

FormNewScenario::FormNewScenario(QWidget *parent) : QDialog(parent) {
  setObjectName("FormNewScenario");
  setWindowTitle("Новый сценарий");
  setModal(true);
  ShowBox = ModalBox(this);
  Name_ = Named(new QLineEdit(this), "EditName");
  Comment_ = Named(new QLineEdit(this), "EditComment");
  Name_->setMinimumWidth(320);
  auto *form = new QFormLayout;
  form->addRow("Имя", Name_);
  form->addRow("Комментарий", Comment_);
  auto *apply = Named(new QPushButton("Применить", this), "ButtonApply");
  auto *cancel = Named(new QPushButton("Отмена", this), "ButtonCancel");
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(apply);
  buttons->addWidget(cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(apply, &QPushButton::clicked, this, [this] {
    // The same guard rule as FormStep::Run: without a guard, Apply runs directly.
    if (Guard_)
      Guard_([this] { Apply(); });
    else
      Apply();
  });
  connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
}

void FormNewScenario::Bind(ScenarioEngine &engine, SlotGuard guard) {
  Engine_ = &engine;
  Guard_ = std::move(guard);
}

void FormNewScenario::Apply() {
  Model_.Name = Name_->text().toStdString();
  Model_.Comment = Comment_->text().toStdString();
  // "Применить" closes the dialog with OK in every case.
  const bool created = Engine_ && Model_.Apply(*Engine_);
  accept();
  // The error box comes after accept, so it is shown once the dialog has closed.
  if (!created) ShowBox(QMessageBox::Critical, kNoScenarioNameText, QMessageBox::Cancel);
}

void FormNewScenario::Cancel() {
  // The model and both edits are cleared before closing, so the next opening starts blank.
  Model_.Cancel();
  Name_->clear();
  Comment_->clear();
  reject();
}

} // namespace zr::ui
