#pragma once
#include <QApplication>

namespace zr::test {

// The one QApplication of the ui test program, made on first use.
inline QApplication &QtTestApp() {
  static int argc = 1;
  static char name[] = "test_ui";
  static char *argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

} // namespace zr::test
