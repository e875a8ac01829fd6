// Loads an application into the main window, opens its simulation page, runs 500 steps with
// "  На N шагов", draws the trend charts and saves pictures of the tabs "Управление" and "Тренды":
// sim_screenshot <application.json> <control.png> <trends.png>. Beside the control picture go
// "-init", "-calib" (the tabs "Нач. условия", "Калибровка") and "-attributes" (the processor's
// "Все атрибуты переменных").
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

#include "ShotWindow.h"
#include "charts/simGraphs.h"
#include "model/znApp.h"
#include "model/znCreate.h"
#include "ui/SimPageWidget.h"

namespace {

bool Save(QWidget &window, QTabWidget &tabs, const char *tab, const char *path) {
  for (int i = 0; i < tabs.count(); ++i)
    if (tabs.widget(i)->objectName() == tab) tabs.setCurrentIndex(i);
  QApplication::processEvents();
  window.findChild<zr::ui::SimPageWidgets *>()->Charts().flushNow();
  return zr::shot::Save(window, path);
}

// The picture's path with a suffix before its extension.
std::string Beside(const char *path, const char *suffix) {
  const QFileInfo info(QString::fromLocal8Bit(path));
  return info.dir().filePath(info.completeBaseName() + suffix + "." + info.suffix()).toStdString();
}

} // namespace

int main(int argc, char *argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "sim_screenshot <application.json> <control.png> <trends.png>\n");
    return 2;
  }
  QApplication app(argc, argv);
  zr::shot::ShotWindow shot(1400, 900, argv[1]);
  if (!shot.Load()) return 1;
  zr::ui::MainWindow &window = *shot.Window;
  zr::AppAt(0)->SetAllActive();
  if (!zr::shot::SelectNode(window, "Симуляция")) return 1;
  auto *tabs = window.findChild<QTabWidget *>("PageControl4");
  // The charts are laid out once their tab shows.
  Save(window, *tabs, "TabSheet8", argv[3]);
  window.findChild<QLineEdit *>("Edit13")->setText("500");
  window.findChild<QPushButton *>("BitBtn45")->click();
  window.findChild<QPushButton *>("BitBtn43")->click();
  bool saved = Save(window, *tabs, "TabSheet4", argv[2]) && Save(window, *tabs, "TabSheet8", argv[3]) &&
               Save(window, *tabs, "TabSheet9", Beside(argv[2], "-init").c_str()) &&
               Save(window, *tabs, "TabSheet10", Beside(argv[2], "-calib").c_str());
  // The first processor is the application node's first child.
  auto *tree = window.findChild<QTreeWidget *>("TreeView1");
  if (QTreeWidgetItem *proc = tree->topLevelItem(0) ? tree->topLevelItem(0)->child(0) : nullptr) {
    tree->setCurrentItem(proc);
    window.Logic().State.SyncSelection();
    window.Logic().State.RefreshWindow();
    auto *procTabs = window.findChild<QTabWidget *>("PageControl2");
    for (int i = 0; i < procTabs->count(); ++i)
      if (procTabs->widget(i)->objectName() == "TabSheet13") procTabs->setCurrentIndex(i);
    window.findChild<QPushButton *>("Button4")->click();
    saved = Save(window, *procTabs, "TabSheet13", Beside(argv[2], "-attributes").c_str()) && saved;
  }
  shot.PrintBoxes();
  std::printf("%s, %s: %s, CurTime %s\n", argv[2], argv[3], zr::AppAt(0)->Name.c_str(),
              zr::AppAt(0)->GetParam("curtime").c_str());
  window.ShutDown();
  return saved ? 0 : 1;
}
