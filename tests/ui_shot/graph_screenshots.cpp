// Loads an application into the main window and saves pictures of "Граф связей" after "Построить",
// of "Калибровка по таблице" with a CV chosen and of "Графики" with a page read from an archive of a
// few hundred ticks, its first attribute chosen twice: graph_screenshots <application.json> <folder>.
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "ShotWindow.h"
#include "charts/GraphWindows.h"
#include "charts/unitgraphreport.h"
#include "files/UnitArchive.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVar.h"

using zr::shot::Save;
using zr::shot::SelectNode;

int main(int argc, char *argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "graph_screenshots <application.json> <folder>\n");
    return 2;
  }
  QApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(folder);
  zr::shot::ShotWindow shot(1280, 800, argv[1]);
  if (!shot.Load()) return 1;
  zr::ui::MainWindow &window = *shot.Window;
  auto *graphs = window.findChild<zr::ui::GraphWindows *>();
  zr::TApp &a = *zr::AppAt(0);
  zr::TProc &proc = *a.Processors[0];

  // The processor page's graph tab, laid out.
  SelectNode(window, QString::fromStdString(proc.Name));
  auto *procTabs = window.findChild<QTabWidget *>("PageControl2");
  procTabs->setCurrentWidget(window.findChild<QWidget *>("TabSheetGraph"));
  QApplication::processEvents();
  window.findChild<QPushButton *>("ButtonGraph")->click();
  bool ok = Save(window, folder + "/graph.png");

  // The calibration tab with the first CV chosen.
  SelectNode(window, "Симуляция");
  auto *simTabs = window.findChild<QTabWidget *>("PageControl4");
  simTabs->setCurrentWidget(window.findChild<QWidget *>("TabSheet24"));
  QApplication::processEvents();
  auto *list = window.findChild<QComboBox *>("ComboBox6");
  if (list->count() > 0) emit list->activated(0);
  ok = Save(window, folder + "/calibration.png") && ok;

  // A few hundred archived ticks, then a page of two attributes read back from them.
  const std::string archive = shot.Program.toStdString() + "arc.csv";
  QFile::remove(QString::fromStdString(archive));
  zr::AssignArchiveFile(archive);
  zr::WriteArchiveHeader();
  const double start = zr::ctx().Now ? zr::ctx().Now() : zr::SystemNow();
  for (int i = 0; i < 300; ++i) {
    zr::ctx().Now = [start, i] { return start + i / 86400.0; };
    for (std::size_t v = 0; v < proc.Vars.size(); ++v)
      proc.Vars[v]->ProcValue = 50 + 20 * std::sin(i / (15.0 + 5 * v)) + v * 3;
    zr::WriteArchiveRow();
  }
  // The first attribute twice (its rows draw one line), then the second.
  graphs->Report.ShowChooser = [&](zr::ui::VarChooser &c) {
    const int rows = std::min<int>(3, static_cast<int>(proc.Vars.size()) + 1);
    const char *colours[] = {"$00FF0000", "$0000AA00", "$000000FF"};
    for (int j = 0; j < rows; ++j) {
      const zr::TVar &v = *proc.Vars[static_cast<std::size_t>(j == 0 ? 0 : j - 1)];
      c.LoadVar({colours[j], proc.Name, "", "CV", v.Name, "ProcValue", v.UnitStr, v.Comment,
                 zr::IntToText(v.Order), "0"},
                j + 1, rows);
    }
    return true;
  };
  // At the window's own size.
  zr::ui::FormGraphReport *report = graphs->ReportWindow();
  report->ShowNormal();
  graphs->Report.ChooseVariables();
  report->Refresh();
  ok = Save(*report, folder + "/charts.png") && ok;
  // The data-point box at the middle of the plot.
  QWidget *viewport = report->ChartView()->viewport();
  const QPoint middle = report->ChartView()->chart()->plotArea().center().toPoint();
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(middle), viewport->mapToGlobal(QPointF(middle)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &click);
  ok = Save(*report, folder + "/charts-point.png") && ok;
  shot.PrintBoxes();
  window.ShutDown();
  return ok ? 0 : 1;
}
