#pragma once
// The formula page's term dialog, made once and reused.
#include <QDialog>

#include "ui/logic/TermDialog.h"

class QComboBox;
class QLineEdit;

namespace zr::ui {

class FormVar2EF : public QDialog, public TermDialogPort {
  Q_OBJECT
public:
  explicit FormVar2EF(QWidget *parent = nullptr);
  // Shows the state, runs modally and reads the fields back on "Применить".
  bool ShowTermDialog(TermDialogState &dialog) override;
  // Puts the state into the fields and reads them back (also what the tests drive).
  void Load(const TermDialogState &dialog);
  void Save(TermDialogState &dialog) const;

private:
  QComboBox *Var_;
  QLineEdit *Coef_;
  QComboBox *Attr_;
  QLineEdit *Delay_;
};

} // namespace zr::ui
