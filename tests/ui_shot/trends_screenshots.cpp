// Loads an application on a 1280 x 720 screen and saves, into a folder, what a user sees with the
// mouse: the tab "Тренды" right after the load ("trends-load-<n>.png" in each column count n), after
// one "На 1 шаг" ("trends-step-<n>.png"), after "На начало" in three columns ("trends-reset.png"), after
// "Обновить" in each column count ("trends-refresh-<n>.png") and after 500 steps ("trends-run-<n>.png");
// then the variable page of the list's first variable scrolled down in a window 600 high
// ("variable-scrolled.png") and of the next one opened after it ("variable-next.png"). Each chart's size
// and time marks, as drawn, and the page's scroll offsets go to the standard output:
// trends_screenshots <application.json> <folder>.
#include <QAbstractItemView>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>
#include <cstdio>

#include "ShotWindow.h"
#include "charts/simGraphs.h"
#include "model/znApp.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "ui/SimPageWidget.h"

using namespace zr;
using namespace zr::ui;

// The D-Bus library keeps a buffer for the process's life, which the leak checker of a sanitized
// build reports at the exit with a failing code; every leak of our own is still reported.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libdbus\n";
}
extern "C" const char *__lsan_default_options() {
  return "print_suppressions=0";
}

namespace {

QString Folder;
bool AllSaved = true;

void SaveScreen(const QString &name) {
  if (!shot::SaveScreen(Folder, name)) AllSaved = false;
}

void ClickNode(QTreeWidget &tree, const QString &caption) {
  const QList<QTreeWidgetItem *> found = tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
  if (found.isEmpty()) {
    std::fprintf(stderr, "no node %s\n", caption.toLocal8Bit().constData());
    AllSaved = false;
    return;
  }
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(found.front()).center());
  QApplication::processEvents();
}

void ClickTab(QTabWidget &tabs, const char *name) {
  for (int i = 0; i < tabs.count(); ++i)
    if (tabs.widget(i)->objectName() == name)
      QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(i).center());
  QApplication::processEvents();
}

void Click(QWidget &central, const char *button) {
  QTest::mouseClick(central.findChild<QPushButton *>(button), Qt::LeftButton);
  QApplication::processEvents();
}

// Every chart's texts under its plot, as its scene draws them, one line a chart.
void PrintTimeMarks(TGSimulationWindow &charts, const QString &when) {
  charts.flushNow();
  QApplication::processEvents();
  std::printf("%s:\n", when.toLocal8Bit().constData());
  for (int i = 0; i < charts.ChartCount(); ++i) {
    QChartView *view = charts.ChartView(i);
    const QRectF plot = view->chart()->mapRectToScene(view->chart()->plotArea());
    QStringList marks;
    for (QGraphicsItem *item : view->scene()->items(Qt::AscendingOrder))
      if (const auto *text = dynamic_cast<QGraphicsTextItem *>(item))
        if (text->isVisible() && text->sceneBoundingRect().top() >= plot.bottom())
          marks << text->toPlainText();
    std::printf("  %d (%d x %d px): %s\n", i + 1, view->width(), view->height(),
                marks.join(" | ").toLocal8Bit().constData());
  }
}

} // namespace

int main(int argc, char *argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "trends_screenshots <application.json> <folder>\n");
    return 2;
  }
  QApplication app(argc, argv);
  Folder = QString::fromLocal8Bit(argv[2]) + "/";
  QDir().mkpath(Folder);
  shot::ShotWindow shot(1280, 720, argv[1]);
  if (!shot.Load() || AppAt(0)->ProcCount() == 0) return 1;
  MainWindow &window = *shot.Window;
  window.move(0, 0);
  QWidget &central = *window.centralWidget();
  auto *tree = window.findChild<QTreeWidget *>("TreeView1");
  ClickNode(*tree, "Симуляция");
  ClickTab(*central.findChild<QTabWidget *>("PageControl4"), "TabSheet8");
  TGSimulationWindow &charts = window.findChild<SimPageWidgets *>()->Charts();
  auto *columns = central.findChild<QComboBox *>("ComboBox8");
  // A column count chosen as the user chooses it.
  const auto choose = [&](const QString &count) {
    const int item = columns->findText(count);
    columns->setCurrentIndex(item);
    emit columns->activated(item);
    QApplication::processEvents();
  };
  const auto everyColumnCount = [&](const QString &when, const QString &file, const QStringList &counts) {
    for (const QString &count : counts) {
      choose(count);
      PrintTimeMarks(charts, when + ", " + count + " columns");
      SaveScreen(file + "-" + count);
    }
  };
  const QStringList all{"1", "2", "3", "4", "6", "8"};
  everyColumnCount("load", "trends-load", all);
  Click(central, "BitBtn1");
  everyColumnCount("one step", "trends-step", all);
  choose("3");
  Click(central, "BitBtn13");
  PrintTimeMarks(charts, "На начало");
  SaveScreen("trends-reset");
  for (const QString &count : all) {
    choose(count);
    Click(central, "ButtonTrends");
    PrintTimeMarks(charts, "Обновить, " + count + " columns");
    SaveScreen("trends-refresh-" + count);
  }
  central.findChild<QLineEdit *>("Edit13")->setText("500");
  Click(central, "BitBtn45");
  Click(central, "BitBtn43");
  everyColumnCount("500 steps", "trends-run", {"1", "3", "8"});

  // The variable page in a window too low for its columns: the first variable of the list scrolled
  // to the end with the wheel, then the next one opened from the list.
  window.resize(1280, 600);
  auto *scroll = central.findChild<QScrollArea *>("ScrollBoxVarPage");
  auto *list = central.findChild<QAbstractItemView *>("StringGrid4");
  const auto open = [&](int row) {
    ClickNode(*tree, QString::fromStdString(AppAt(0)->Processors[0]->Name));
    ClickTab(*central.findChild<QTabWidget *>("PageControl2"), "TabSheet11");
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
  };
  const auto printOffset = [&](const char *when) {
    std::printf("%s: %s at %d of %d\n", when,
                central.findChild<QLineEdit *>("EditVarName")->text().toUtf8().constData(),
                scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
  };
  open(0);
  const QPoint middle = scroll->viewport()->rect().center();
  for (int notch = 0; notch < 20; ++notch) {
    QWheelEvent wheel(middle, scroll->viewport()->mapToGlobal(middle), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scroll->viewport(), &wheel);
  }
  printOffset("scrolled");
  SaveScreen("variable-scrolled");
  open(1);
  printOffset("next opened");
  SaveScreen("variable-next");

  shot.PrintBoxes();
  window.ShutDown();
  return AllSaved ? 0 : 1;
}
