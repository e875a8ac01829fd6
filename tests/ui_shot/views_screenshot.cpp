// Loads an application into the main window at 1280 x 720 and plays a user with real clicks and
// keys, saving a picture after each of: a new link's dialog as it opens (the example has no servers:
// a cross link), the processor's variables after that link was applied and one step was made, the
// page a click on the processor's mode label opens, and the header after a formula is renamed.
// views_screenshot <application.json> <folder>.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>

#include "ShotWindow.h"
#include "model/znApp.h"
#include "model/znCreate.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "ui/IntegrationForms.h"

using namespace zr;
using namespace zr::ui;

using zr::shot::Save;

namespace {

// A press and release on the first node of that caption.
bool ClickNode(MainWindow &window, const QString &caption) {
  auto *tree = window.findChild<QTreeWidget *>("TreeView1");
  const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
  if (found.isEmpty()) {
    std::fprintf(stderr, "no node %s\n", caption.toLocal8Bit().constData());
    return false;
  }
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.front()).center());
  return true;
}

template <class W> W *Find(MainWindow &window, const char *name) {
  return window.centralWidget()->findChild<W *>(name);
}

void ShowTab(MainWindow &window, const char *tabs, const QString &caption) {
  auto *control = Find<QTabWidget>(window, tabs);
  for (int k = 0; k < control->count(); ++k)
    if (control->tabText(k) == caption) control->setCurrentIndex(k);
}

} // namespace

int main(int argc, char *argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "views_screenshot <application.json> <folder>\n");
    return 2;
  }
  QApplication qapp(argc, argv);
  const QString folder = QString(argv[2]) + "/";
  QDir().mkpath(folder);
  shot::ShotWindow shot(1280, 720, argv[1]);
  if (!shot.Load()) return 1;
  MainWindow &window = *shot.Window;
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  TProc &proc = *AppAt(0)->Processors[0];
  const QString procName = QString::fromStdString(proc.Name);

  // "Добавить" on the links tab; in the dialog the user looks, then presses "Применить".
  if (!ClickNode(window, procName)) return 1;
  ShowTab(window, "PageControl2", "Интеграция");
  window.IntegrationForms().Exec = [&](QDialog &dialog) {
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) std::fprintf(stderr, "the link dialog is not shown\n");
    Save(dialog, folder + "link-default.png");
    QTest::mouseClick(dialog.findChild<QPushButton *>("BitBtnApply"), Qt::LeftButton);
    return dialog.result();
  };
  QTest::mouseClick(Find<QPushButton>(window, "ButtonAddLink"), Qt::LeftButton);
  Save(window, folder + "link-added.png");
  // One step, then the variables with their units.
  ClickNode(window, "Симуляция");
  QTest::mouseClick(Find<QPushButton>(window, "BitBtn1"), Qt::LeftButton);
  ClickNode(window, procName);
  ShowTab(window, "PageControl2", "Переменные");
  Save(window, folder + "units-after-step.png");

  // The processor's mode label opens the simulation page on its parameters tab.
  auto *modeLabel = Find<QLabel>(window, "Label166");
  if (!modeLabel->isVisible()) std::fprintf(stderr, "the mode label is not shown\n");
  QTest::mouseClick(modeLabel, Qt::LeftButton);
  Save(window, folder + "mode-label.png");

  // A formula renamed: the header and the tree follow.
  if (proc.EFCount() > 0 && ClickNode(window, QString::fromStdString(proc.EFs[0]->Name))) {
    auto *name = Find<QLineEdit>(window, "Edit35");
    name->setFocus();
    name->selectAll();
    for (const QChar ch : QString("Дистиллят (оценка)"))
      QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::mouseClick(Find<QPushButton>(window, "BitBtn49"), Qt::LeftButton);
    Save(window, folder + "rename-header.png");
  }
  shot.PrintBoxes();
  window.ShutDown();
  return 0;
}
