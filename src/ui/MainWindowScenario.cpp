// The simulation page's scenario tab and the scenario dialogs, bound to the scenario engine.
#include <QLabel>

#include "ui/FormStep.h"
#include "ui/MainWindow.h"
#include "ui/ScenarioPage.h"

namespace zr::ui {

QWidget *MainWindow::BuildScenarioTab() {
  ScenarioTab_ =
      new ScenarioTab(Logic_->Scenario, [this](const std::function<void()> &slot) { Guarded(slot); });
  // The run control's reset writes the same label.
  NextAction_ = ScenarioTab_->NextActionLabel();
  Logic_->Scenario.View = ScenarioTab_;
  return ScenarioTab_;
}

void MainWindow::BindScenarioDialogs() {
  const SlotGuard guard = [this](const std::function<void()> &slot) { Guarded(slot); };
  Step_->Bind(Logic_->Scenario, guard);
  NewScenario_->Bind(Logic_->Scenario, guard);
  ScenarioBoxes_ = std::make_unique<QtScenarioDialogs>(this, *Step_, *NewScenario_);
  Logic_->Scenario.Boxes = ScenarioBoxes_.get();
}

} // namespace zr::ui
