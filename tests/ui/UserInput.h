#pragma once
// What a user does with the keyboard and to a modal dialog, for the widget tests.
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace zr::test {

// Types over the whole text of an edit, key by key (Latin-1 characters only).
inline void TypeOver(QLineEdit *edit, const char *text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
}

// Acts on a modal dialog from inside its own event loop, as a user would, each time it is shown:

// runs step(n) at the n-th showing of the dialog (0 first), for the given number of showings. The
// watch stops by itself after a few seconds, so a dialog that never comes back hangs nothing.
inline void OnEachShowing(QDialog &dialog, int showings, std::function<void(int showing)> step) {
  struct Watch {
    int done = 0;
    int polls = 0;
    bool visible = false;
  };
  auto *timer = new QTimer(&dialog);
  timer->setInterval(1);
  auto watch = std::make_shared<Watch>();
  QObject::connect(timer, &QTimer::timeout, &dialog,
                   [timer, &dialog, watch, showings, step = std::move(step)] {
                     if (!watch->visible && dialog.isVisible()) step(watch->done++);
                     watch->visible = dialog.isVisible();
                     if (watch->done >= showings || ++watch->polls > 5000) {
                       timer->stop();
                       timer->deleteLater();
                     }
                   });
  timer->start();
}

} // namespace zr::test
