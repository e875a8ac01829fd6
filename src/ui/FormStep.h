#pragma once
// The scenario's two dialogs: the step dialog ("Настройка шага") and the new-scenario dialog
// ("Новый сценарий"). Thin widgets over their Qt-free models.
#include <QDialog>
#include <QMessageBox>
#include <functional>
#include <memory>
#include <string>

#include "ui/logic/StepDialogModel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zr::ui {

// Runs a slot so that an error becomes one message box and nothing escapes into Qt.
using SlotGuard = std::function<void(const std::function<void()> &slot)>;
// A message box with one button; tests put a recorder in its place.
using BoxShower =
    std::function<void(QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButton button)>;

class FormStep : public QDialog {
  Q_OBJECT
public:
  explicit FormStep(QWidget *parent = nullptr);
  void Bind(ScenarioEngine &engine, SlotGuard guard);
  // Prepared as "Добавить действие" (the variable sets filled) or a double click prepares it.
  void Prepare(bool edit, std::int32_t position);
  StepDialogModel &Model() { return *Model_; }
  BoxShower ShowBox;

private:
  // Shows the model's lists, texts and states; code fills run no cascade step.
  void ShowModel();
  void Confirm();
  void Run(const std::function<void()> &slot);

  std::unique_ptr<StepDialogModel> Model_;
  SlotGuard Guard_;
  QComboBox *VarSets_, *Roles_, *Vars_, *Params_, *OnOff_;
  QLineEdit *StepNo_, *Value_, *Delay_;
  QLabel *ValueLabel_;
  QPushButton *Confirm_;
};

class FormNewScenario : public QDialog {
  Q_OBJECT
public:
  explicit FormNewScenario(QWidget *parent = nullptr);
  void Bind(ScenarioEngine &engine, SlotGuard guard);
  QLineEdit *NameEdit() const { return Name_; }
  QLineEdit *CommentEdit() const { return Comment_; }
  BoxShower ShowBox;

private:
  void Apply();
  void Cancel();

  ScenarioEngine *Engine_ = nullptr;
  SlotGuard Guard_;
  NewScenarioModel Model_;
  QLineEdit *Name_;
  QLineEdit *Comment_;
};

} // namespace zr::ui
