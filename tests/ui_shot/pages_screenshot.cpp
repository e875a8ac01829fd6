// Loads an application into the main window as the program does and saves two pictures: the first
// CV of the first processor on the variable page, opened from the processor's variable list, and
// the page of its first variable set, and with [attrs.png] the variable page at 1280 x 720 with its
// attribute table opened by a click: pages_screenshot <application.json> <var.png> <set.png> [attrs.png].
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <cstdio>
#include <memory>

#include "ShotWindow.h"
#include "model/znApp.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVar.h"

using zr::shot::Save;

int main(int argc, char *argv[]) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "pages_screenshot <application.json> <var.png> <set.png> [attrs.png]\n");
    return 2;
  }
  QApplication app(argc, argv);
  zr::shot::ShotWindow shot(1280, 860, argv[1]);
  zr::ui::MainWindow &window = *shot.Window;
  if (!shot.Load() || zr::AppAt(0)->ProcCount() == 0) return 1;
  zr::ui::U1intf &s = window.Logic().State;
  zr::TProc &proc = *zr::AppAt(0)->Processors[0];
  // The first CV's row of the variable list, double-clicked.
  if (!zr::shot::OpenVariable(window, proc,
                              [](const zr::StringTable &list, int r) { return list.Cell(1, r) == "CV"; }))
    return 1;
  if (!Save(window, argv[2])) return 1;
  if (argc == 5) {
    window.resize(1280, 720);
    QApplication::processEvents();
    auto *toggle = window.findChild<QPushButton *>("ButtonVarPropEnter");
    const QPointF at = QRectF(toggle->rect()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent click(type, at, toggle->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(toggle, &click);
    }
    if (!Save(window, argv[4])) return 1;
    toggle->click();
    window.resize(1280, 860);
  }
  s.CurObj = 0;
  s.CurKind = zr::ui::nkVarSet;
  s.RefreshWindow();
  if (!Save(window, argv[3])) return 1;
  shot.PrintBoxes();
  window.ShutDown();
  return 0;
}
