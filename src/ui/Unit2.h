#pragma once
// The value dialog of the control table: setpoint, control range, value, requested mode, manual
// control of an MV and optimisation of a CV. Made once and reused; the page fills and reads it.
#include <QDialog>
#include <array>
#include <functional>

#include "ui/logic/SimPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zr::ui {

class TFormValue : public QDialog, public ValueDialogPort {
  Q_OBJECT
public:
  explicit TFormValue(QWidget *parent = nullptr);

  // Shows the state modally; true, with the state as the user left it, on "Изменить".
  bool Exec(ValueDialogState &state, const std::function<void(ValueDialogState &)> &onCheck) override;
  // The two halves of Exec, for tests that never open a modal loop.
  void Load(const ValueDialogState &state, std::function<void(ValueDialogState &)> onCheck);
  ValueDialogState Read() const;
  // "Весь список свойств" runs this.
  std::function<void()> OnVarProperties;

private:
  void CheckBox1Click();

  std::array<QLineEdit *, 4> Edits_{};
  std::array<QLabel *, 6> Labels_{}; // Label1, Label2, Label3, (unused), Label5, Label6
  QComboBox *ReqMode_ = nullptr;
  QCheckBox *Check_ = nullptr;
  QPushButton *VarProp_ = nullptr;
  ValueDialogState Loaded_;
  std::function<void(ValueDialogState &)> OnCheck_;
};

} // namespace zr::ui
