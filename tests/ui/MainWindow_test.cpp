#include <gtest/gtest.h>

#include <QApplication>

#include "QtTestApp.h"
#include "ui/MainWindow.h"

namespace {

TEST(MainWindow, CaptionIsTheApplicationTitle) {
  zr::test::QtTestApp();
  QApplication::setApplicationName("Morvane ZR");
  zr::ui::MainWindow w;
  EXPECT_EQ(w.windowTitle(), QString("Morvane ZR"));
}

} // namespace
