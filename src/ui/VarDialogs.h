#pragma once
// The variable page's dialogs: the signal simulation dialog, the offset dialog and the non-modal
// add-variable window (which the tune page also opens).
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "ui/logic/Ports.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zr::ui {

// "Имитация сигнала": the signal kind and its four numbers.
class FormSignals : public QDialog {
  Q_OBJECT
public:
  explicit FormSignals(QWidget *parent);
  // Labels, fields and picture for a kind, then the kind selected (none for a kind outside 0..10).
  void ShowSignalLayout(int kind);
  // The form into the dialog, and the dialog back into the form (kind -1 when none is selected).
  void Load(const SignalForm &form);
  void Store(SignalForm &form) const;
  // Modal: true on "Применить" with the form as left.
  bool Edit(SignalForm &form);

private:
  QComboBox *Kind_;
  QLabel *Labels_[4];
  QLineEdit *Fields_[4];
  QWidget *Pictures_[8];
};

// "Смещение": one number for a variable.
class FormChangeInno : public QDialog {
  Q_OBJECT
public:
  explicit FormChangeInno(QWidget *parent);
  bool Edit(const std::string &varName, std::string &value);
  QLabel *VarLabel() const { return Var_; }
  QLineEdit *ValueEdit() const { return Value_; }

private:
  QLabel *Var_;
  QLineEdit *Value_;
};

// "Добавить переменную": shown without blocking; "Применить" hands the selector's text on.
class FormVar2VS : public QDialog {
  Q_OBJECT
public:
  explicit FormVar2VS(QWidget *parent);
  void ShowFor(const std::string &caption, const std::vector<std::string> &items,
               std::function<void(const std::string &typed)> apply);

private:
  void ApplyClicked();

  QComboBox *Names_;
  std::function<void(const std::string &)> Apply_;
};

} // namespace zr::ui
