// Loads an application into the main window, connects it through the integration page's logic to
// the loopback OPC UA test server, switches OPC on and starts the run with the window's own controls,
// then edits the server and adds links while it runs, saving pictures into a folder:
//   online-running.png        the links grid while connected
//   online-outage.png         the server edited to a port where nothing listens: the links grid
//   online-outage-sim.png     the same on the simulation page, with the OPC label
//   online-back.png           a server started on that port, found by the run itself
//   online-new-links.png      a read of a missing node and a write to a read-only node added
//   online-probe.png          "Чтение значений" afterwards
//   online-log.png            the log with the exchange's lines
// online_screenshot <application.json> <folder>.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cstdio>
#include <functional>

#include "ShotWindow.h"
#include "model/znApp.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "servers/uOPCUA.h"
#include "support/UATestServer.h"
#include "ui/logic/IntegrationPage.h"

using namespace zr;
using namespace zr::ui;

using zr::shot::Save;

namespace {

// Lets the window live for a while: its own step timer ticks meanwhile.
void Live(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char *argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "online_screenshot <application.json> <folder>\n");
    return 2;
  }
  QApplication app(argc, argv);
  const QString folder = QString(argv[2]) + "/";
  QDir().mkpath(folder);
  shot::ShotWindow shot(1280, 720, argv[1]);
  if (!shot.Load()) return 1;
  MainWindow &window = *shot.Window;
  TProc *first = shot::ShowFirstProcessor(window);
  if (!first) return 1;
  TProc &proc = *first;

  test::TUATestServer plant;
  test::TUATestServer other;
  const std::string otherAddress = other.Address();
  other.Kill(); // nothing listens there until it is started again
  IntegrationPage &page = window.Integration();
  std::function<void(QDialog &)> user;
  shot::PlayIntegrationForms(window, user);
  user = [&](QDialog &) {
    page.Server.Name = "Стенд OPC UA";
    page.Server.Protocol = scUA;
    page.Server.FullAddress = plant.Address();
    page.ApplyServer();
  };
  page.ShowAddServer();
  const auto addLink = [&](const char *var, const char *attr, const char *ns, const char *id, bool write) {
    user = [&, var, attr, ns, id, write](QDialog &) {
      LinkDialog &d = page.Link;
      d.SourceChosen(0);
      d.F.Node.Ns = ns;
      d.F.Node.Id = id;
      d.IdTypeChosen(niString);
      if ((d.F.Image == 1) == write) d.DirectionClicked();
      d.KindChosen(lkVar);
      d.F.Name.Text = var;
      d.F.Name.SelectText();
      d.F.Attr.Text = attr;
      d.Apply();
    };
    page.ShowAddLink();
  };
  addLink("TI_TOP", "ProcValue", "2", "Double", false);
  addLink("FC_REFLUX", "ProcValue", "2", "Float", true);

  // The simulation page's own box and button.
  if (!shot::SelectNode(window, "Симуляция")) std::fprintf(stderr, "no simulation node\n");
  auto *opc = window.findChild<QCheckBox *>("CheckBoxOPCmode");
  auto *start = window.findChild<QPushButton *>("BitBtn19");
  auto *label = window.findChild<QLabel *>("LabelOPCmode");
  if (!opc || !start || !label) return 1;
  opc->click();
  start->click();
  Live(3500);
  std::printf("running: %s\n", label->text().toLocal8Bit().constData());

  auto *tabs = window.findChild<QTabWidget *>("PageControl2");
  const auto integration = [&] {
    shot::SelectNode(window, QString::fromStdString(proc.Name));
    for (int k = 0; k < tabs->count(); ++k)
      if (tabs->tabText(k) == "Интеграция") tabs->setCurrentIndex(k);
  };
  integration();
  Save(window, folder + "online-running.png");

  // "Редактировать" on the server, a port where nothing listens, "Применить".
  window.SelectGridRow(Grid::Servers, 1);
  user = [&](QDialog &) {
    page.Server.FullAddress = otherAddress;
    page.ApplyServer();
  };
  page.ShowEditServer();
  Live(3500);
  std::printf("outage: %s\n", label->text().toLocal8Bit().constData());
  shot::SelectNode(window, "Симуляция");
  Save(window, folder + "online-outage-sim.png");
  integration();
  Save(window, folder + "online-outage.png");

  // A server started on that port: the run finds it within the spacing.
  other.Restart();
  Live(7000);
  std::printf("back: %s\n", label->text().toLocal8Bit().constData());
  integration();
  Save(window, folder + "online-back.png");

  // Links added while running: a node the server lacks, a node it does not let write.
  addLink("FI_FEED", "ProcValue", "1", "NoSuchTag", false);
  addLink("FC_STEAM", "ProcValue", "2", "ReadOnly", true);
  Live(3500);
  integration();
  Save(window, folder + "online-new-links.png");
  page.ProbeReadLinks();
  Save(window, folder + "online-probe.png");

  if (auto *log = window.findChild<QPlainTextEdit *>("Memo3")) {
    log->resize(1200, 300);
    Save(*log, folder + "online-log.png");
  }
  shot.PrintBoxes();
  window.ShutDown();
  return 0;
}
