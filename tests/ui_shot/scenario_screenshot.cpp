// Loads the example application into the main window, loads its example scenario, adds an action
// through the step dialog, runs a few steps and saves two pictures: the scenario tab and the step
// dialog editing an action: scenario_screenshot <application.json> <scenario.scn> <folder>.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

#include "ShotWindow.h"
#include "model/znApp.h"
#include "model/znCreate.h"
#include "ui/FormStep.h"
#include "ui/StringGridView.h"
#include "ui/logic/ScenarioFakes.h"

int main(int argc, char *argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "scenario_screenshot <application.json> <scenario.scn> <folder>\n");
    return 2;
  }
  QApplication qt(argc, argv);
  zr::shot::ShotWindow shot(1280, 800, argv[1]);
  if (!shot.Load()) return 1;
  zr::ui::MainWindow &window = *shot.Window;
  if (!zr::shot::SelectNode(window, "Симуляция")) return 1;
  window.findChild<QTabWidget *>("PageControl4")->setCurrentIndex(2);

  // The scenario through the load button, answered by the fakes; the real boxes come back after.
  zr::ui::ScenarioEngine &engine = window.Logic().Scenario;
  zr::ui::ScenarioDialogs *real = engine.Boxes;
  zr::test::FakeScenarioDialogs answers;
  answers.Bind(engine);
  answers.OpenPaths.push_back(argv[2]);
  engine.Boxes = &answers;
  engine.LoadClick();
  engine.Boxes = real;

  // One more action as a user makes it in the step dialog.
  auto *step = window.findChild<zr::ui::FormStep *>("FormStep");
  step->Prepare(false, 0);
  zr::ui::StepDialogModel &m = step->Model();
  m.ChooseVarSet(0);
  m.ChooseRole(0);
  m.ChooseVar(0);
  m.ChooseParam(1);
  m.Value.Text = "78";
  m.Delay.Text = "5";
  m.Confirm();

  // A run: the step timer's ticks apply the due actions.
  window.findChild<QAbstractButton *>("BitBtn19")->click();
  for (int i = 0; i < 8; ++i)
    window.Timer1Timer();
  window.findChild<zr::ui::StringGridView *>("StringGrid7")->SelectTableRow(3);
  const QString folder = QString::fromLocal8Bit(argv[3]);
  QDir().mkpath(folder);
  bool saved = zr::shot::Save(window, folder + "/scenario-tab.png");
  step->Prepare(true, 4);
  step->show();
  saved = zr::shot::Save(*step, folder + "/scenario-step.png") && saved;
  step->hide();
  shot.PrintBoxes();
  std::printf("%s: %d actions, next %d, CurTime %s\n", folder.toStdString().c_str(),
              engine.Scenario.ActionCount(), engine.NextAction, zr::AppAt(0)->GetParam("curtime").c_str());
  window.ShutDown();
  return saved ? 0 : 1;
}
