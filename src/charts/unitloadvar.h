#pragma once
// The chooser "Выбор переменной" and its row editor "Выбрать цвет": cascading lists over the
// current application and the list of up to ten chosen rows.
#include <QDialog>
#include <exception>
#include <functional>
#include <string>

#include "ui/logic/Ports.h"
#include "ui/logic/VarChooser.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace zr {
class TApp;
}

namespace zr::ui {

// The five lists of one dialog, kept in step with a cascade. Only the user's choices cascade.
class CascadeCombos : public QObject {
  Q_OBJECT
public:
  CascadeCombos(QWidget *parent, TVarCascade &lists);
  QComboBox *Box[5] = {};
  // Shows the lists as the cascade holds them, without running any handler.
  void Show();
  // The application whose processors the lists offer.
  static std::function<TApp *()> CurrentApp;

private:
  TVarCascade &Lists_;
};

// A dialog of fields and lists: Enter presses the button that has the focus and nothing else, so
// Enter in a field only finishes its text; no button stands as the default.
class FieldDialog : public QDialog {
public:
  using QDialog::QDialog;

protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
};

class FormColor : public FieldDialog {
  Q_OBJECT
public:
  explicit FormColor(QWidget *parent);
  VarRowEditor Editor;
  // Fills the dialog from a row; true on "Сохранить".
  bool Edit(const TChooserRow &row);

private:
  void SyncFromControls();
  CascadeCombos *Lists_;
  QPushButton *Swatch_;
  QLineEdit *Unit_;
  QPlainTextEdit *Comment_;
};

class FormVarLoad : public FieldDialog {
  Q_OBJECT
public:
  FormVarLoad(QWidget *parent, VarChooser &chooser, Dialogs &dialogs);
  // Shown over the chooser's rows; true on "Сохранить".
  bool Run();
  QTableWidget *Grid() const { return Grid_; }
  CascadeCombos *Lists() const { return Lists_; }
  FormColor *Editor() const { return Editor_; }
  void UpdateGridVar();

private:
  template <class F> void Guarded(F &&slot) noexcept {
    try {
      slot();
    } catch (const std::exception &e) {
      try {
        Dialogs_.Error(e.what());
      } catch (...) {
      }
    }
  }
  void SyncFromControls();
  int SelectedRow() const;

  VarChooser &Chooser_;
  Dialogs &Dialogs_;
  CascadeCombos *Lists_;
  QPushButton *Swatch_;
  QLineEdit *Unit_;
  QLineEdit *Comment_;
  QTableWidget *Grid_;
  FormColor *Editor_;
};

} // namespace zr::ui
