/*
 * A fixed-size modal dialog asks for a new application's name and comment. Ask puts the suggested
 * texts into the two edits and runs the modal loop. It copies the edits back only when "Создать"
 * accepts.
 */
#include "ui/UnitAskApp.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/QtPorts.h"

namespace zr::ui {

FormAskApp::FormAskApp(QWidget *parent) : QDialog(parent) {
  setObjectName("FormAskApp");
  setWindowTitle("Создать новое приложение");
  setFixedSize(440, 220);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Название", this));
  Name_ = new QLineEdit(this);
  Name_->setObjectName("Edit1");
  layout->addWidget(Name_);
  layout->addWidget(new QLabel("Комментарий", this));
  Comment_ = new QLineEdit(this);
  Comment_->setObjectName("Edit2");
  layout->addWidget(Comment_);
  auto *note = new QLabel("Название сформировано автоматически. Для правильной работы приложения в "
                          "исполняющих программах семейства оно должно быть уникальным.",
                          this);
  note->setWordWrap(true);
  QFont small = note->font();
  // The note is drawn at 85% of the default point size; for example, a 10 pt font becomes 8.5 pt.
  small.setPointSizeF(small.pointSizeF() * 0.85);
  note->setFont(small);
  layout->addWidget(note);
  auto *buttons = new QHBoxLayout;
  auto *create = new QPushButton("Создать", this);
  create->setObjectName("BitBtn1");
  // Pressing Enter in either edit accepts through the default button.
  create->setDefault(true);
  auto *cancel = new QPushButton("Отмена", this);
  cancel->setObjectName("BitBtn2");
  buttons->addStretch();
  buttons->addWidget(create);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(create, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool FormAskApp::Ask(std::string &name, std::string &comment) {
  Name_->setText(FromUtf8(name));
  Comment_->setText(FromUtf8(comment));
  // On cancel or close, the caller's name and comment stay exactly as they were passed in.
  if (exec() != QDialog::Accepted) return false;
  name = Name_->text().toStdString();
  comment = Comment_->text().toStdString();
  return true;
}

} // namespace zr::ui
