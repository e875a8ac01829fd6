/*
 * Builds the formula page's term dialog once, with a variable selector, a coefficient, an
 * attribute and a delay, and moves a TermDialogState into those fields and back out.
 * ShowTermDialog runs Load, the modal loop and Save in that order. Because Save runs after a
 * cancel as well as after "Применить", the state is always read back, and only the returned flag
 * tells the two apart. Load blocks each selector's signals while it rewrites it.
 */
#include "ui/FormVar2EF.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "ui/QtPorts.h"

namespace zr::ui {

FormVar2EF::FormVar2EF(QWidget *parent) : QDialog(parent) {
  setObjectName("FormVar2EF");
  setWindowTitle("Добавить слагаемое");
  auto *grid = new QGridLayout(this);
  Var_ = new QComboBox(this);
  Var_->setObjectName("ComboBox1");
  Coef_ = new QLineEdit("1", this);
  Coef_->setObjectName("Edit1");
  Attr_ = new QComboBox(this);
  Attr_->setObjectName("ComboBox4");
  Attr_->setEditable(true);
  // NoInsert keeps a typed attribute from being added as a new item, so the list stays exactly
  // kTermAttributes across showings.
  Attr_->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string &item : kTermAttributes)
    Attr_->addItem(FromUtf8(item));
  // Clears the text that the first addItem put there. The dialog then opens with no attribute, and
  // the attribute is optional.
  Attr_->setEditText(QString());
  Delay_ = new QLineEdit("0", this);
  Delay_->setObjectName("Edit2");
  grid->addWidget(new QLabel("Название переменной", this), 0, 0);
  grid->addWidget(Var_, 0, 1);
  grid->addWidget(new QLabel("Коэффициент", this), 1, 0);
  grid->addWidget(Coef_, 1, 1);
  grid->addWidget(new QLabel("Атрибут переменной*", this), 2, 0);
  grid->addWidget(Attr_, 2, 1);
  grid->addWidget(new QLabel("Задержка*", this), 3, 0);
  grid->addWidget(Delay_, 3, 1);
  grid->addWidget(new QLabel("* - необязательные параметры", this), 4, 0, 1, 2);
  auto *buttons = new QHBoxLayout;
  auto *apply = new QPushButton("Применить", this);
  apply->setObjectName("BitBtn1");
  apply->setDefault(true);
  auto *cancel = new QPushButton("Отмена", this);
  cancel->setObjectName("BitBtn2");
  buttons->addStretch();
  buttons->addWidget(apply);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 5, 0, 1, 2);
  grid->setColumnMinimumWidth(1, 260);
  connect(apply, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FormVar2EF::Load(const TermDialogState &d) {
  setWindowTitle(FromUtf8(d.Caption));
  const QSignalBlocker blockVar(Var_);
  Var_->clear();
  for (const std::string &item : d.Vars)
    Var_->addItem(FromUtf8(item));
  // A VarIndex of -1 leaves no item selected. That is the case in which the editable text below
  // may be shown.
  Var_->setCurrentIndex(d.VarIndex);
  // A text without an item ("Свобод. член") shows on an editable selector only while it is shown.
  Var_->setEditable(d.VarIndex < 0 && !d.VarText.empty());
  if (Var_->isEditable()) Var_->setEditText(FromUtf8(d.VarText));
  Var_->setEnabled(d.VarEnabled);
  Coef_->setText(FromUtf8(d.Coef));
  Coef_->setEnabled(d.CoefEnabled);
  const QSignalBlocker blockAttr(Attr_);
  Attr_->setEditText(FromUtf8(d.Attr));
  Attr_->setEnabled(d.AttrEnabled);
  Delay_->setText(FromUtf8(d.Delay));
  Delay_->setEnabled(d.DelayEnabled);
}

void FormVar2EF::Save(TermDialogState &d) const {
  // An editable selector is showing a text that has no item, so it reads back as -1. This mirrors
  // the case Load made it editable for.
  d.VarIndex = Var_->isEditable() ? -1 : Var_->currentIndex();
  d.Coef = Coef_->text().toStdString();
  // currentText on the editable attribute is whatever was typed or picked, and it may be empty.
  d.Attr = Attr_->currentText().toStdString();
  d.Delay = Delay_->text().toStdString();
}

bool FormVar2EF::ShowTermDialog(TermDialogState &dialog) {
  Load(dialog);
  const bool ok = exec() == QDialog::Accepted;
  // Runs after a cancel too, so callers must go by the returned flag and not by whether the state
  // changed.
  Save(dialog);
  return ok;
}

} // namespace zr::ui
