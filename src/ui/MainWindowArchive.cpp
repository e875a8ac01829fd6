// The main window's trend menu: "Сохранить архив" shows the archive filter dialog.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "ui/ArcFilterDialog.h"
#include "ui/MainWindow.h"

namespace zr::ui {

void MainWindow::BuildTrendMenu() {
  // Made once at start-up and reused, so the period switch keeps its state between showings.
  ArcFilter_ = new ArcFilterDialog(this);
  QMenu *trends = menuBar()->addMenu("Тренды");
  trends->setObjectName("TrendMenu");
  QAction *save = trends->addAction("Сохранить архив");
  save->setObjectName("N34");
  connect(save, &QAction::triggered, this, [this] { N34Click(); });
}

void MainWindow::N34Click() {
  Guarded([this] { ArcFilter_->exec(); });
}

} // namespace zr::ui
