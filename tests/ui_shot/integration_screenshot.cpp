// Loads an application into the main window, adds through the integration page's logic an OPC DA,
// a PI and a loopback OPC UA server, links of all three directions and both watchdog kinds, runs a
// read probe and saves four pictures into a folder: "Интеграция", "FormLink" on the OPC UA link and
// on a new link from another processor, and "Сторож MV".
// ui_integration_screenshot <application.json> <folder>.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <memory>

#include "ShotWindow.h"
#include "model/znApp.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "support/UATestServer.h"
#include "ui/StringGridView.h"
#include "ui/logic/IntegrationPage.h"
#include "ui/logic/WatchdogPages.h"

using namespace zr;
using namespace zr::ui;

using zr::shot::Save;

int main(int argc, char *argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "ui_integration_screenshot <application.json> <folder>\n");
    return 2;
  }
  QApplication app(argc, argv);
  const QString folder = QString(argv[2]) + "/";
  QDir().mkpath(folder);
  shot::ShotWindow shot(1280, 800, argv[1]);
  if (!shot.Load()) return 1;
  MainWindow &window = *shot.Window;
  TProc *first = shot::ShowFirstProcessor(window);
  if (!first) return 1;
  TProc &proc = *first;
  U1intf &s = window.Logic().State;

  test::TUATestServer uaServer;
  IntegrationPage &page = window.Integration();
  WatchdogPages &watchdogs = window.Watchdogs();
  // Each form is played by the step given here instead of a user.
  std::function<void(QDialog &)> user;
  shot::PlayIntegrationForms(window, user);
  const auto addServer = [&](const char *name, int protocol, const std::string &address) {
    user = [&, name, protocol, address](QDialog &) {
      page.Server.Name = name;
      page.Server.Protocol = protocol;
      page.Server.FullAddress = address;
      page.Server.Port = "5450";
      page.ApplyServer();
    };
    page.ShowAddServer();
  };
  addServer("DA-станция", scDA, "{6E6170F0-FF2D-11D2-8087-00105AA8F840}");
  addServer("PI-архив", scPI, "");
  addServer("Стенд OPC UA", scUA, uaServer.Address());

  // The first variables of the processor, and one MV for the watchdog.
  std::int32_t mv = -1;
  for (std::int32_t k = 0; k < proc.VarCount(); ++k)
    if (proc.Vars[static_cast<std::size_t>(k)]->Role == vrMV && mv < 0) mv = k;
  const auto addLink = [&](const std::function<void(LinkDialog &)> &fill) {
    user = [&, fill](QDialog &) {
      fill(page.Link);
      page.Link.Apply();
    };
    page.ShowAddLink();
  };
  addLink([](LinkDialog &d) {
    d.SourceChosen(0);
    d.F.Tag = "Station.Tank1.Level.SP";
    d.KindChosen(lkVar);
    d.F.Name.Select(0);
    d.F.Attr.Text = "SV";
  });
  addLink([](LinkDialog &d) {
    d.SourceChosen(1);
    d.F.Tag = "TANK1:LEVEL.PV";
    d.KindChosen(lkVar);
    d.F.Name.Select(1);
    d.F.Attr.Text = "ProcValue";
  });
  addLink([](LinkDialog &d) {
    d.SourceChosen(2);
    d.F.Node.Ns = "2";
    d.F.Node.Id = "100";
    d.IdTypeChosen(niNumeric);
    d.DirectionClicked();
    d.KindChosen(lkVar);
    d.F.Name.Select(0);
    d.F.Attr.Text = "ProcValue";
  });
  addLink([](LinkDialog &d) {
    d.ProcessorChecked();
    d.F.SourceVar.Select(1);
    d.F.Name.Select(2);
    d.F.Attr.Text = "ProcValue";
  });
  if (mv >= 0) {
    user = [&](QDialog &) {
      watchdogs.WD.F.WDTag = "Station.WD.Valve1";
      watchdogs.WD.F.ReqModeTag = "Station.ReqMode.Valve1";
      watchdogs.WD.F.Action.Select(1);
      watchdogs.WD.Apply();
    };
    watchdogs.ShowAddWatchdog();
  }
  user = [&](QDialog &) {
    watchdogs.ProcWD.F.IsAliveTag = "Station.IsAlive";
    watchdogs.ProcWD.F.ItIsAliveTag = "Station.ItIsAlive";
    watchdogs.ProcWD.F.WaitingTime = "5";
    if (!watchdogs.ProcWD.Apply()) std::fprintf(stderr, "processor watchdog refused\n");
  };
  watchdogs.ShowProcessorWatchdog();
  user = nullptr;
  page.ProbeReadLinks();

  auto *tabs = window.findChild<QTabWidget *>("PageControl2");
  const auto showTab = [&](const QString &caption) {
    for (int k = 0; k < tabs->count(); ++k)
      if (tabs->tabText(k) == caption) tabs->setCurrentIndex(k);
  };
  showTab("Интеграция");
  Save(window, folder + "integration.png");

  // The link dialog on the OPC UA link (the third), its row selected as a click selects it.
  auto *grid = window.findChild<StringGridView *>("StringGrid5");
  for (int row = 1; row < s.LinkGrid.RowCount(); ++row)
    if (s.LinkGrid.Tag(0, row) == 3) grid->SelectTableRow(row);
  user = [&](QDialog &dialog) {
    dialog.show();
    Save(dialog, folder + "formlink-ua.png");
    dialog.setResult(QDialog::Rejected);
    dialog.hide();
  };
  page.ShowEditLink();

  // The link dialog for a new link once "Процессор" is chosen: the target starts on the variable's
  // value, never on a text.
  user = [&](QDialog &dialog) {
    dialog.show();
    if (auto *processor = dialog.findChild<QRadioButton *>("RadioButtonProc")) processor->click();
    Save(dialog, folder + "formlink-cross.png");
    dialog.setResult(QDialog::Rejected);
    dialog.hide();
  };
  page.ShowAddLink();

  showTab("Сторож MV");
  Save(window, folder + "watchdog-mv.png");
  shot.PrintBoxes();
  window.ShutDown();
  return 0;
}
