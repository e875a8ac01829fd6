#include <QApplication>

#include "ui/MainWindow.h"

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(zr::ui::AppTitle);
  zr::ui::MainWindow window;
  window.StartUp({zr::kDefaultSettingsFolder, QCoreApplication::applicationDirPath().toStdString() + "/"});
  window.show();
  return QApplication::exec();
}
