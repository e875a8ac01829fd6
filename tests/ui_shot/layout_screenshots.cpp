// Walks an application's pages and dialogs on a 1280 x 720 screen as a user meets them and saves
// what the screen shows, one named PNG per view, into a folder:
// layout_screenshots <application.json> <folder>.
// Pages: every node of the project tree and every tab of its page ("page-<kind>-<n>-<tab>.png"),
// after a short run, the tab "Все атрибуты переменных" after its "Обновить"; the variable page of a
// CV and of an MV, also with the whole attribute table shown ("page-variable-cv-attributes.png").
// Dialogs: each opened by its own button, menu entry or double click, saved while it is up and then
// cancelled ("dialog-<name>.png"). Then the chart window "Графики" empty and its time-range box, its
// chooser with three rows added, and the window with them ("charts-*.png"), and the control table
// after "На начало" ("control-after-reset.png"), also with the tree dragged wider
// ("control-after-reset-tree-wider.png").
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "ShotWindow.h"
#include "charts/GraphWindows.h"
#include "charts/simGraphs.h"
#include "charts/unitgraphreport.h"
#include "charts/unitloadvar.h"
#include "files/UnitArchive.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "ui/IntegrationForms.h"
#include "ui/SimPageWidget.h"
#include "ui/StringGridView.h"
#include "ui/logic/IntegrationPage.h"
#include "ui/logic/U1intf.h"

using namespace zr;
using namespace zr::ui;

namespace {

QString Folder;
bool AllSaved = true;

void SaveScreen(const QString &name) {
  if (!shot::SaveScreen(Folder, name)) AllSaved = false;
}

// Runs `open`, which shows a modal dialog; saves the screen while the dialog is up (after `inside`
// has worked on it), then cancels it. Tells when no dialog came up.
void ShootModal(const QString &name, const std::function<void()> &open,
                const std::function<void(QWidget &)> &inside = {}) {
  bool shown = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    poll.stop();
    shown = true;
    if (inside) inside(*modal);
    SaveScreen(name);
    if (auto *dialog = qobject_cast<QDialog *>(modal))
      dialog->reject();
    else
      modal->close();
  });
  poll.start(20);
  open();
  poll.stop();
  if (!shown) {
    std::fprintf(stderr, "%s: no dialog came up\n", name.toLocal8Bit().constData());
    AllSaved = false;
  }
}

const char *KindName(std::int32_t kind) {
  static const std::map<std::int32_t, const char *> names = {
      {nkApp, "app"},      {nkProc, "processor"},        {nkVarSet, "varset"},
      {nkVar, "variable"}, {nkSimulation, "simulation"}, {nkFormula, "formula"},
      {nkTune, "tune"},    {nkRuleSet, "ruleset"},       {nkMnemo, "mnemo"},
      {nkScript, "script"}};
  const auto it = names.find(kind);
  return it == names.end() ? "node" : it->second;
}

// A tab's name for a file: its designer name.
QString TabName(QTabWidget &tabs, int k) {
  const QString name = tabs.widget(k)->objectName();
  return name.isEmpty() ? QString::number(k) : name;
}

template <class W> W *Find(QWidget &root, const char *name) {
  W *w = root.findChild<W *>(name);
  if (!w) std::fprintf(stderr, "no %s\n", name);
  return w;
}

// Shows the tab of that designer name.
void ShowTab(QTabWidget &tabs, const char *name) {
  for (int k = 0; k < tabs.count(); ++k)
    if (tabs.widget(k)->objectName() == name) tabs.setCurrentIndex(k);
}

// A double click on a data row of a grid, as the user gives it.
void DoubleClickRow(QAbstractItemView &view, int row, int col = 0) {
  const QModelIndex index = view.model()->index(row, col);
  view.setCurrentIndex(index);
  const QPoint at = view.visualRect(index).center();
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at);
}

} // namespace

int main(int argc, char *argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "layout_screenshots <application.json> <folder>\n");
    return 2;
  }
  QApplication app(argc, argv);
  Folder = QString::fromLocal8Bit(argv[2]) + "/";
  QDir().mkpath(Folder);
  shot::ShotWindow shot(1280, 720, argv[1]);
  if (!shot.Load()) return 1;
  MainWindow &window = *shot.Window;
  window.move(0, 0);
  U1intf &s = window.Logic().State;
  QWidget &central = *window.centralWidget();
  SaveScreen("page-start");

  // A short run: the grids hold values and the trend charts a few points.
  if (!shot::SelectNode(window, "Симуляция")) return 1;
  Find<QLineEdit>(central, "Edit13")->setText("3");
  Find<QPushButton>(central, "BitBtn45")->click();
  Find<QPushButton>(central, "BitBtn43")->click();

  // Every node of the tree, every tab of its page.
  auto *tree = window.findChild<QTreeWidget *>("TreeView1");
  auto *pages = Find<QStackedWidget>(central, "PageControl1");
  int n = 0;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    tree->setCurrentItem(*it);
    s.SyncSelection();
    s.RefreshWindow();
    QApplication::processEvents();
    const QString node = QString("page-%1-%2").arg(KindName(s.CurKind)).arg(++n);
    QList<QTabWidget *> tabs;
    for (QTabWidget *t : pages->currentWidget()->findChildren<QTabWidget *>())
      if (t->isVisible()) tabs << t;
    if (tabs.isEmpty()) SaveScreen(node);
    for (QTabWidget *t : tabs)
      for (int k = 0; k < t->count(); ++k) {
        t->setCurrentIndex(k);
        if (t->widget(k)->objectName() == "TabSheet8")
          window.findChild<SimPageWidgets *>()->Charts().flushNow();
        // The all-attributes grid fills on "Обновить".
        if (t->widget(k)->objectName() == "TabSheet13")
          if (auto *refresh = t->widget(k)->findChild<QPushButton *>("Button4")) refresh->click();
        SaveScreen(node + "-" + TabName(*t, k));
      }
  }

  // The variable page of the first CV and of the first MV, opened from the processor's list.
  TProc &proc = *AppAt(0)->Processors[0];
  for (const auto &[role, name] :
       {std::pair{"CV", "page-variable-cv"}, std::pair{"MV", "page-variable-mv"}}) {
    shot::SelectNode(window, QString::fromStdString(proc.Name));
    for (int r = 1; r < s.VarGrid.RowCount(); ++r)
      if (s.VarGrid.Cell(1, r) == role) {
        window.SelectGridRow(Grid::ProcVars, r);
        window.Logic().Commands.OpenVarPage(false);
        SaveScreen(name);
        // The whole attribute table shown under the page's columns.
        if (auto *all = Find<QPushButton>(central, "ButtonVarPropEnter")) {
          all->click();
          SaveScreen(QString(name) + "-attributes");
          all->click();
        }
        break;
      }
  }

  // Dialogs of the processor page: server, link (from another processor), MV and processor watchdogs.
  shot::SelectNode(window, QString::fromStdString(proc.Name));
  auto *procTabs = Find<QTabWidget>(central, "PageControl2");
  ShowTab(*procTabs, "TabSheet14");
  ShootModal("dialog-server", [&] { Find<QPushButton>(central, "ButtonAddServer")->click(); });
  // The watchdogs need a server: one added as the dialog stores it.
  IntegrationPage &integration = window.Integration();
  window.IntegrationForms().Exec = [&](QDialog &) {
    integration.Server.Name = "DA";
    integration.Server.Protocol = scDA;
    integration.ApplyServer();
    return int(QDialog::Accepted);
  };
  integration.ShowAddServer();
  window.IntegrationForms().Exec = [](QDialog &dialog) { return dialog.exec(); };
  ShootModal(
      "dialog-link", [&] { Find<QPushButton>(central, "ButtonAddLink")->click(); },
      [](QWidget &dialog) {
        if (auto *processor = dialog.findChild<QRadioButton *>("RadioButtonProc")) processor->click();
      });
  ShowTab(*procTabs, "TabSheetWDMV");
  ShootModal("dialog-watchdog-mv", [&] { Find<QPushButton>(central, "ButtonAddWD")->click(); });
  ShowTab(*procTabs, "TabSheetWDProc");
  ShootModal("dialog-watchdog-processor", [&] { Find<QPushButton>(central, "ButtonEditProcWD")->click(); });

  // The formula's term dialog, the rule and term dialogs, the scenario's step dialog.
  if (shot::SelectNode(window, "Дистиллят"))
    ShootModal("dialog-formula-term",
               [&] { DoubleClickRow(*Find<QAbstractItemView>(central, "StringGrid10"), 0); });
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    tree->setCurrentItem(*it);
    s.SyncSelection();
    if (s.CurKind != nkRuleSet) continue;
    s.RefreshWindow();
    ShootModal("dialog-rule",
               [&] { DoubleClickRow(*Find<QAbstractItemView>(central, "StringGrid18"), 0, 1); });
    ShootModal("dialog-term", [&] { DoubleClickRow(*Find<QAbstractItemView>(central, "StringGrid19"), 0); });
    break;
  }
  shot::SelectNode(window, "Симуляция");
  auto *simTabs = Find<QTabWidget>(central, "PageControl4");
  ShowTab(*simTabs, "TabSheet5");
  if (auto *scenario = central.findChild<QAbstractItemView *>("StringGrid7"))
    ShootModal("dialog-scenario-step", [&] { DoubleClickRow(*scenario, 0, 1); });
  ShowTab(*simTabs, "TabSheet4");
  ShootModal("dialog-value", [&] { DoubleClickRow(*Find<QAbstractItemView>(central, "StringGrid2"), 1); });

  // The archive filter and the about box.
  for (QAction *action : window.menuBar()->actions())
    if (action->menu())
      for (QAction *entry : action->menu()->actions())
        if (entry->objectName() == "N34") ShootModal("dialog-archive-filter", [entry] { entry->trigger(); });
  if (auto *about = window.findChild<QLabel *>("Label4"))
    ShootModal("dialog-about", [about] { emit about->linkActivated("about"); });

  // A run of thirty ticks a minute apart writes the archive the chart window reads.
  shot::SelectNode(window, "Симуляция");
  Find<QPushButton>(central, "BitBtn19")->click();
  const double start = ctx().Now ? ctx().Now() : SystemNow();
  for (int i = 0; i < 30; ++i) {
    ctx().Now = [start, i] { return start + i / 1440.0; };
    window.Timer1Timer();
  }
  Find<QPushButton>(central, "BitBtn19")->click();

  // The chart window: empty, then three rows chosen in its chooser as a user adds them.
  auto *graphs = window.findChild<GraphWindows *>();
  FormGraphReport *report = graphs->ReportWindow();
  // Placed as the program places it.
  report->ShowNormal();
  report->Refresh();
  SaveScreen("charts-empty");
  // Its time-range box on the empty page.
  ShootModal("charts-range-empty", [&] { Find<QToolButton>(*report, "SpeedButton1")->click(); });
  // The page reads the archive the short run wrote.
  FormVarLoad *chooser = report->Chooser();
  const auto choose = [chooser](int proc, int set, int role, int var, const char *key) {
    CascadeCombos &lists = *chooser->Lists();
    const int picks[4] = {proc, set, role, var};
    for (int i = 0; i < 4; ++i) {
      lists.Box[i]->setCurrentIndex(picks[i]);
      emit lists.Box[i]->activated(picks[i]);
    }
    lists.Box[4]->setEditText(key);
    chooser->findChild<QPushButton *>("Button1")->click();
  };
  bool chosen = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (!chooser->isVisible()) return;
    user.stop();
    choose(0, 0, 0, 0, "ProcValue");
    choose(0, 0, 0, 1, "ProcValue");
    choose(0, 0, 2, 0, "ProcValue");
    // The attribute list open under its box, once the dialog has laid out its lists.
    QApplication::processEvents();
    chooser->Lists()->Box[4]->showPopup();
    SaveScreen("charts-chooser");
    chooser->Lists()->Box[4]->hidePopup();
    chooser->findChild<QPushButton *>("Button2")->click();
    chosen = true;
  });
  user.start(20);
  Find<QPushButton>(*report, "Button1")->click();
  user.stop();
  if (!chosen) {
    std::fprintf(stderr, "the chooser did not come up\n");
    AllSaved = false;
  }
  report->Refresh();
  SaveScreen("charts");
  report->hide();

  // The control table after "На начало".
  shot::SelectNode(window, "Симуляция");
  ShowTab(*simTabs, "TabSheet4");
  Find<QPushButton>(central, "BitBtn13")->click();
  SaveScreen("control-after-reset");
  // The same with the tree dragged wider: the descriptions elide, every other column stays whole.
  if (auto *split = Find<QSplitter>(central, "Splitter1")) {
    const QList<int> sizes = split->sizes();
    split->setSizes({sizes[0] + 120, sizes[1] - 120});
    SaveScreen("control-after-reset-tree-wider");
    split->setSizes(sizes);
  }

  shot.PrintBoxes();
  window.ShutDown();
  return AllSaved ? 0 : 1;
}
