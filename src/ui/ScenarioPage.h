/*
 * Declares the Qt side of the scenario tab: ScenarioTab is a widget that also serves as the
 * engine's ScenarioView, and QtScenarioDialogs answers the engine's ScenarioDialogs requests with
 * message boxes and two forms. The tab holds the engine by reference, so the engine has to outlive
 * the tab. The dialogs object likewise holds its parent widget and both forms without owning them.
 */
#pragma once
// The simulation page's "Сценарий" tab over the scenario engine, and the boxes and dialogs its
// commands open.
#include <QWidget>

#include "ui/FormStep.h"
#include "ui/logic/ScenarioEngine.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zr::ui {

class StringGridView;

class ScenarioTab : public QWidget, public ScenarioView {
  Q_OBJECT
public:
  ScenarioTab(ScenarioEngine &engine, SlotGuard guard, QWidget *parent = nullptr);
  QLabel *NextActionLabel() const { return Label_; }
  StringGridView *Grid() const { return Grid_; }

  // ScenarioView
  void ShowNextAction(const std::string &text, bool visible) override;
  void EnableScenario(bool on) override;
  void ShowScenarioTexts(const std::string &name, const std::string &comment) override;
  void ShowActions() override;
  int SelectedActionRow() const override;
  void SelectActionRow(int row) override;

private:
  // Takes the engine member to call on a click, as a pointer to a no-argument member function of
  // ScenarioEngine.
  QPushButton *AddButton(const char *name, const char *hint, int icon, void (ScenarioEngine::*click)());

  ScenarioEngine &Engine_;
  SlotGuard Guard_;
  QLabel *Label_;
  QLineEdit *Name_;
  QLineEdit *Comment_;
  StringGridView *Grid_;
  std::vector<QWidget *> NeedScenario_;
};

class QtScenarioDialogs : public ScenarioDialogs {
public:
  QtScenarioDialogs(QWidget *parent, FormStep &step, FormNewScenario &newScenario)
      : Parent_(parent), Step_(step), NewScenario_(newScenario) {}
  bool AskYesNo(const std::string &title, const std::string &text) override;
  bool OpenScenarioFile(std::string &path) override;
  bool SaveScenarioFile(std::string &path) override;
  void Information(const std::string &text) override;
  void Error(const std::string &text) override;
  void ShowNewScenario() override;
  void ShowStep(bool edit, std::int32_t position) override;

private:
  QWidget *Parent_;
  FormStep &Step_;
  FormNewScenario &NewScenario_;
};

} // namespace zr::ui
