#include <QApplication>

#include "ui/MainWindow.h"

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Morvane ZR");
  zr::ui::MainWindow window;
  window.show();
  return QApplication::exec();
}
