// Loads an application into the main window at 1280 x 720 and plays a user with real clicks and
// keys, saving a picture after each of: a new link's dialog as it opens (the example has no servers:
// a cross link), the processor's variables after that link was applied and one step was made, the
// page a click on the processor's mode label opens, the header after a formula is renamed, the
// formula's mode selector after a mode was chosen and applied, the CV dynamics tab after a speed
// factor was applied, and the tree menu's add commands on the application node and then on the
// processor node with no left click in between (the menu open, and the window after each), the
// script's mode chosen and applied, and with a second application loaded, the first one's close
// from the tree menu answered "Отмена" and then the second one's name applied on its page shown.
// views_screenshot <application.json> <folder>.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

#include "ShotWindow.h"
#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znCreate.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "support/TreeMenuClicks.h"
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

// A right click on the node; the screen with the menu open, then a left click on the item of that
// caption.
bool MenuCommand(MainWindow &window, QTreeWidgetItem *node, const QString &item, const QString &picture) {
  auto *tree = window.findChild<QTreeWidget *>("TreeView1");
  zr::test::RightClickNode(*tree, *node);
  auto *menu = tree->findChild<QMenu *>("PopupMenu1");
  if (!menu || !QTest::qWaitForWindowExposed(menu)) {
    std::fprintf(stderr, "the tree menu is not shown\n");
    return false;
  }
  QTest::qWait(60);
  if (QGuiApplication::primaryScreen()->grabWindow(0).save(picture))
    std::printf("%s\n", picture.toLocal8Bit().constData());
  if (zr::test::ClickMenuItem(*menu, item)) return true;
  std::fprintf(stderr, "no menu item %s\n", item.toLocal8Bit().constData());
  menu->close();
  return false;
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
  // The formula's mode: the other one chosen with the keyboard, then "Применить".
  if (proc.EFCount() > 0 && ClickNode(window, QString::fromStdString(proc.EFs[0]->Name))) {
    auto *mode = Find<QComboBox>(window, "ComboBox29");
    const QString before = mode->currentText();
    mode->setFocus();
    QTest::keyClick(mode, mode->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
    QTest::mouseClick(Find<QPushButton>(window, "BitBtn49"), Qt::LeftButton);
    std::printf("formula mode %s -> %s (%s)\n", before.toUtf8().constData(),
                mode->currentText().toUtf8().constData(), proc.EFs[0]->ReqModeText().c_str());
    Save(window, folder + "formula-mode-applied.png");
  }

  // The CV dynamics: KK 1 on the first row, which every CV sharing its MV takes too.
  if (proc.TuneCount() > 0 && ClickNode(window, QString::fromStdString(proc.Tunes[0]->Name))) {
    ShowTab(window, "TunePages", "Динамика управления (CV)");
    auto *form = window.findChild<QDialog *>("FormK");
    auto *watch = new QTimer(&window);
    QObject::connect(watch, &QTimer::timeout, &window, [form, watch] {
      if (!form->isVisible()) return;
      watch->stop();
      auto *kk = form->findChild<QLineEdit *>("KKEdit");
      kk->selectAll();
      QTest::keyClicks(kk, "1");
      QTest::mouseClick(form->findChild<QPushButton *>("KApply"), Qt::LeftButton);
    });
    watch->start(20);
    auto *grid = Find<QTableView>(window, "StringGrid9");
    // A double click comes after a press on the same cell.
    const QPoint cell = grid->visualRect(grid->model()->index(0, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    watch->deleteLater();
    Save(window, folder + "cv-dynamics-after-kk.png");
  }

  // The tree menu's add commands: on the application node (marked, as after a load), then on the
  // processor node with no left click on a node in between.
  auto *tree = window.findChild<QTreeWidget *>("TreeView1");
  QTreeWidgetItem *appNode = tree->topLevelItem(0);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(appNode).center());
  if (MenuCommand(window, appNode, "Добавить скрипт", folder + "add-menu-app.png"))
    Save(window, folder + "add-script-from-app.png");
  const QList<QTreeWidgetItem *> procNodes = tree->findItems(procName, Qt::MatchExactly | Qt::MatchRecursive);
  if (!procNodes.isEmpty() &&
      MenuCommand(window, procNodes.front(), "Добавить косв. измерение", folder + "add-menu-proc.png"))
    Save(window, folder + "add-formula-from-proc.png");
  std::printf("scripts %d, formulas %d\n", static_cast<int>(proc.ScriptCount()),
              static_cast<int>(proc.EFCount()));

  // The script's mode: "Неактивно" chosen with the keyboard, then "Применить".
  if (proc.ScriptCount() > 0 && ClickNode(window, QString::fromStdString(proc.Scripts[0]->Name))) {
    auto *mode = Find<QComboBox>(window, "ComboBox30");
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Down);
    QTest::mouseClick(Find<QPushButton>(window, "BitBtn448"), Qt::LeftButton);
    std::printf("script mode box %s, actual %s\n", mode->currentText().toUtf8().constData(),
                Find<QLabel>(window, "ScriptActMode")->text().toUtf8().constData());
    Save(window, folder + "script-mode-applied.png");
  }

  // A second application, the close of the first from the tree menu answered "Отмена", then the
  // second's name applied on its page.
  QFile source(argv[1]);
  if (source.open(QIODevice::ReadOnly)) {
    QByteArray bytes = source.readAll();
    const QByteArray name = QByteArray::fromStdString(AppAt(0)->Name);
    bytes.replace("\"Name\":\"" + name + "\"", "\"Name\":\"Второе\"");
    bytes.replace("\"ID\":\"", "\"ID\":\"9");
    const QString second = folder + "second.json";
    QFile out(second);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) {
      out.close();
      shot.Boxes->OpenPaths.push_back(second.toStdString());
      window.Logic().Commands.LoadApp();
    }
  }
  if (AppCount() == 2) {
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(1)).center());
    shot.Boxes->ConfirmAnswers = {false};
    if (MenuCommand(window, tree->topLevelItem(0), "Закрыть приложение", folder + "close-menu-other.png"))
      Save(window, folder + "close-cancelled.png");
    auto *name = Find<QLineEdit>(window, "Edit21");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, " 2");
    QTest::mouseClick(Find<QPushButton>(window, "BitBtn2"), Qt::LeftButton);
    std::printf("after the cancelled close: %s, %s\n", AppAt(0)->Name.c_str(), AppAt(1)->Name.c_str());
    Save(window, folder + "close-cancelled-renamed.png");
  }
  shot.PrintBoxes();
  window.ShutDown();
  return 0;
}
