#pragma once
// A right click on a node of the project tree and a click on an item of the menu it opens, as a user
// gives them, for the widget tests and the screenshot drivers.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

namespace zr::test {

// Press, the menu's event as the platform sends it, release.
inline void RightClickNode(QTreeWidget &tree, QTreeWidgetItem &node) {
  QWidget *viewport = tree.viewport();
  const QPoint at = tree.visualItemRect(&node).center();
  QTest::mousePress(viewport, Qt::RightButton, {}, at);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &event);
  QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
}

// A left click on the shown item of that caption; false when the menu offers none.
inline bool ClickMenuItem(QMenu &menu, const QString &caption) {
  for (QAction *action : menu.actions())
    if (action->text() == caption && action->isVisible()) {
      QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
      return true;
    }
  return false;
}

} // namespace zr::test
