#include <gtest/gtest.h>

#include <QApplication>

#include "ui/MainWindow.h"

namespace {

QApplication &qtApp() {
  static int argc = 1;
  static char name[] = "test_ui";
  static char *argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

TEST(MainWindow, CaptionIsTheApplicationTitle) {
  qtApp();
  QApplication::setApplicationName("Morvane ZR");
  zr::ui::MainWindow w;
  EXPECT_EQ(w.windowTitle(), QString("Morvane ZR"));
}

} // namespace
