/*
 * Builds the value dialog once and swaps its contents with a ValueDialogState. Load copies a state
 * into the widgets and keeps that copy. Read rebuilds a state from the kept copy plus what the
 * user can change. Exec runs Load, the modal loop and Read in that order, then drops the check
 * callback. A click on the check box hands the current state to that callback and applies the
 * enabled flags it returns.
 */
#include "ui/Unit2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/QtPorts.h"

namespace zr::ui {

TFormValue::TFormValue(QWidget *parent) : QDialog(parent) {
  setObjectName("FormValue");
  setModal(true);
  auto *layout = new QVBoxLayout(this);
  auto *grid = new QGridLayout;
  // Slot 3 has no caption or name, so the loop skips it and Labels_[3] stays null. Label6 starts
  // empty and gets its text from Load.
  const char *captions[] = {"Значение", "Минимум", "Максимум", nullptr, "Уставка", ""};
  const char *labelNames[] = {"Label1", "Label2", "Label3", nullptr, "Label5", "Label6"};
  for (int i = 0; i < 6; ++i) {
    if (!labelNames[i]) continue;
    Labels_[static_cast<std::size_t>(i)] = new QLabel(captions[i], this);
    Labels_[static_cast<std::size_t>(i)]->setObjectName(labelNames[i]);
  }
  for (int i = 0; i < 4; ++i) {
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString("Edit%1").arg(i + 1));
    Edits_[static_cast<std::size_t>(i)] = edit;
  }
  // Pairs each edit row with its label, skipping the empty slot 3: Edit4 on row 3 sits beside
  // Labels_[4], "Уставка".
  const int labelOf[] = {0, 1, 2, 4};
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(Labels_[static_cast<std::size_t>(labelOf[i])], i, 0);
    grid->addWidget(Edits_[static_cast<std::size_t>(i)], i, 1);
  }
  // Label6 spans both columns of row 4, so a long text can use the full width.
  grid->addWidget(Labels_[5], 4, 0, 1, 2);
  auto *modeLabel = new QLabel("Запр. режим", this);
  modeLabel->setObjectName("Label4");
  ReqMode_ = new QComboBox(this);
  ReqMode_->setObjectName("ComboBox1");
  ReqMode_->addItems({"Активно", "Неактивно"});
  grid->addWidget(modeLabel, 5, 0);
  grid->addWidget(ReqMode_, 5, 1);
  layout->addLayout(grid);
  Check_ = new QCheckBox(this);
  Check_->setObjectName("CheckBox1");
  layout->addWidget(Check_);
  VarProp_ = new QPushButton("Весь список свойств", this);
  VarProp_->setObjectName("ButtonVarProp");
  VarProp_->hide();
  layout->addWidget(VarProp_);
  auto *buttons = new QHBoxLayout;
  auto *apply = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), "Изменить", this);
  apply->setObjectName("BitBtn1");
  // As the default button, "Изменить" accepts the dialog when Enter is pressed in an edit.
  apply->setDefault(true);
  auto *cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Отмена", this);
  cancel->setObjectName("BitBtn2");
  buttons->addStretch();
  buttons->addWidget(apply);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(apply, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Only a user's click runs the box's handler; the fill sets it silently.
  connect(Check_, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  connect(VarProp_, &QPushButton::clicked, this, [this] {
    if (OnVarProperties) OnVarProperties();
  });
}

void TFormValue::Load(const ValueDialogState &state, std::function<void(ValueDialogState &)> onCheck) {
  Loaded_ = state;
  OnCheck_ = std::move(onCheck);
  setWindowTitle(FromUtf8(state.Caption));
  for (std::size_t i = 0; i < Edits_.size(); ++i) {
    Edits_[i]->setText(FromUtf8(state.Edit[i]));
    Edits_[i]->setEnabled(state.EditEnabled[i]);
    Edits_[i]->setVisible(state.EditVisible[i]);
  }
  Labels_[0]->setVisible(state.Label1Visible);
  Labels_[1]->setVisible(state.Label2Visible);
  Labels_[2]->setVisible(state.Label3Visible);
  Labels_[4]->setVisible(state.Label5Visible);
  Labels_[4]->setText(FromUtf8(state.Label5));
  Labels_[5]->setText(FromUtf8(state.Label6));
  // Any item other than 1 selects "Активно". For example, -1 or 2 both show index 0.
  ReqMode_->setCurrentIndex(state.ReqModeItem == 1 ? 1 : 0);
  // The blocker lasts to the end of Load. It mutes every signal of the box while its caption,
  // visibility and check state are set.
  const QSignalBlocker quiet(Check_);
  Check_->setText(FromUtf8(state.CheckCaption));
  Check_->setVisible(state.CheckVisible);
  Check_->setChecked(state.Checked);
  VarProp_->setVisible(state.VarPropVisible);
}

ValueDialogState TFormValue::Read() const {
  // Starting from the kept copy returns the caption, labels and visibility flags unchanged. Only
  // edit texts, enabled flags, the mode index and the check state come from the widgets.
  ValueDialogState state = Loaded_;
  for (std::size_t i = 0; i < Edits_.size(); ++i) {
    state.Edit[i] = Edits_[i]->text().toStdString();
    state.EditEnabled[i] = Edits_[i]->isEnabled();
  }
  state.ReqModeItem = ReqMode_->currentIndex();
  state.Checked = Check_->isChecked();
  return state;
}

void TFormValue::CheckBox1Click() {
  if (!OnCheck_) return;
  // The callback may change any field, but only its EditEnabled flags are applied to the edits and
  // recorded in the kept copy.
  ValueDialogState state = Read();
  OnCheck_(state);
  for (std::size_t i = 0; i < Edits_.size(); ++i)
    Edits_[i]->setEnabled(state.EditEnabled[i]);
  Loaded_.EditEnabled = state.EditEnabled;
}

bool TFormValue::Exec(ValueDialogState &state, const std::function<void(ValueDialogState &)> &onCheck) {
  Load(state, onCheck);
  const bool applied = exec() == QDialog::Accepted;
  // The visibility of a closed dialog's fields says nothing: the state read is the presenter's.
  state = Read();
  // After Exec, a click on the box does nothing until the next Load supplies a callback.
  OnCheck_ = nullptr;
  return applied;
}

} // namespace zr::ui
