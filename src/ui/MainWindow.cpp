#include "ui/MainWindow.h"

#include <QApplication>

namespace zr::ui {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  setWindowTitle(QApplication::applicationName());
  resize(1024, 700);
}

} // namespace zr::ui
