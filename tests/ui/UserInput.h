#pragma once
// What a user does with the keyboard, the mouse and to a modal dialog, for the widget tests and the
// screenshot drivers, and where the controls stand that the user aims at.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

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

// Opens a list as a user does, with a click on the box's arrow; false when it did not open.
inline bool OpenByClick(QComboBox &box) {
  QStyleOptionComboBox option;
  option.initFrom(&box);
  option.editable = box.isEditable();
  option.subControls = QStyle::SC_All;
  const QRect arrow =
      box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &box);
  QTest::mouseClick(&box, Qt::LeftButton, {}, arrow.center());
  QAbstractItemView *list = box.view();
  // A desktop may roll the list open before it shows.
  return QTest::qWaitFor([list] { return list->isVisible(); }, 2000);
}

// Chooses a list's item as a user does: a click on the box's arrow opens the list, a click on the
// item chooses it. False when the list did not open, has no such item or did not take it.
inline bool ChooseByClicks(QComboBox &box, const QString &item) {
  QAbstractItemView *list = box.view();
  const int row = box.findText(item);
  if (!OpenByClick(box) || row < 0) {
    box.hidePopup();
    return false;
  }
  const QModelIndex index = list->model()->index(row, box.modelColumn());
  list->scrollTo(index);
  const QPoint at = list->visualRect(index).center();
  // The pointer goes over the item first; on a real display the move comes back as an event of its
  // own.
  QTest::mouseMove(list->viewport(), at);
  (void)QTest::qWaitFor([list, index] { return list->currentIndex() == index; }, 1000);
  // On a real display the list may take a click soon after the one that opened it for that click's
  // end: then the item is clicked again, as a person would.
  for (int tries = 0; tries < 2 && list->isVisible(); ++tries) {
    if (tries > 0) QTest::qWait(QApplication::doubleClickInterval());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    (void)QTest::qWaitFor([list] { return !list->isVisible(); }, 500);
  }
  return !list->isVisible() && box.currentText() == item;
}

// Where each control shown directly on the widget stands: "<name or label text> x,y wxh" per line.
inline std::string ControlPlaces(const QWidget &parent) {
  std::string places;
  for (const QWidget *w : parent.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
    if (!w->isVisible()) continue;
    const QRect r = w->geometry();
    const auto *label = qobject_cast<const QLabel *>(w);
    const QString name = label                       ? label->text()
                         : w->objectName().isEmpty() ? QString(w->metaObject()->className())
                                                     : w->objectName();
    places += name.toStdString() + " " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
              std::to_string(r.width()) + "x" + std::to_string(r.height()) + "\n";
  }
  return places;
}

} // namespace zr::test
