#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/znStartup.h"
#include "ui/Program.h"

int main(int argc, char *argv[]) {
  zr::IgnoreFileSizeSignal();
  // Qt aborts with advice to reinstall when it finds no display; say what to do instead.
  const std::string noDisplay = zr::NoDisplayMessage([](const char *name) { return std::getenv(name); },
                                                     std::vector<std::string>(argv, argv + argc));
  if (!noDisplay.empty()) {
    std::fprintf(stderr, "%s\n", noDisplay.c_str());
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(zr::ui::AppTitle);
  const auto window = zr::ui::StartMainWindow(QCoreApplication::applicationDirPath().toStdString() + "/");
  window->FitToScreen();
  window->show();
  return QApplication::exec();
}
