#include "ui/ScreenPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "ui/logic/WindowFit.h"

namespace zr::ui {

namespace {

// A title bar and thin borders, until the window manager tells its own.
const QMargins kFrameGuess(4, 32, 4, 4);
// How long, at most, the window manager may take to frame the window.
constexpr int kFramePolls = 60;
constexpr int kFramePollMs = 50;

} // namespace

void FitToScreen(QWidget &window, QSize wanted) {
  QScreen *shown = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!shown) return;
  const QRect area = shown->availableGeometry();
  const QMargins told = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
  const bool framed = !told.isNull();
  const QMargins m = framed ? told : kFrameGuess;
  const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
  const ScreenRect r =
      FitWindow({area.x(), area.y(), area.width(), area.height()}, {m.left(), m.top(), m.right(), m.bottom()},
                wanted.width(), wanted.height(), least.width(), least.height());
  window.resize(r.Width, r.Height);
  // A window's position is that of its frame.
  window.move(r.X - m.left(), r.Y - m.top());
  if (framed) return;
  auto *poll = new QTimer(&window);
  poll->setInterval(kFramePollMs);
  QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, area, wanted, tries = 0]() mutable {
    const bool told = window.windowHandle() && !window.windowHandle()->frameMargins().isNull();
    if (!told && ++tries < kFramePolls) return;
    poll->deleteLater();
    poll->stop();
    if (told && !area.contains(window.frameGeometry())) FitToScreen(window, wanted);
  });
  poll->start();
}

} // namespace zr::ui
