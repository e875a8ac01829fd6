#pragma once
#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QGraphicsTextItem>
#include <QStringList>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "files/UnitArchive.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"
#include "support/UiFakes.h"
#include "ui/Program.h"

namespace zr::test {

// The texts a chart draws below its plot (its time marks), in drawing order.
inline QStringList TextsBelowThePlot(QChartView &view) {
  const QRectF plot = view.chart()->mapRectToScene(view.chart()->plotArea());
  QStringList texts;
  for (QGraphicsItem *item : view.scene()->items(Qt::AscendingOrder))
    if (const auto *text = dynamic_cast<QGraphicsTextItem *>(item))
      if (text->isVisible() && text->sceneBoundingRect().top() >= plot.bottom()) texts << text->toPlainText();
  return texts;
}

// The window as main() starts it, in a program folder of its own whose data/settings are the
// shipped ones, with fake dialogs.
class WindowFixture : public ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    std::filesystem::create_directories(program.Path() / "data");
    std::filesystem::create_directory_symlink(ZR_SETTINGS_DIR, program.Path() / "data/settings");
    auto fake = std::make_unique<FakeDialogs>();
    boxes = fake.get();
    window = ui::StartMainWindow(program.Path().string() + "/", std::move(fake));
    // Runs archive into the temporary folder, not the working one.
    Archive().ArchiveBoxText = program.Path().string() + "/arc.csv";
  }
  void TearDown() override {
    window.reset();
    ContextTest::TearDown();
  }
  ui::U1intf &S() { return window->Logic().State; }
  // Shows the window on the 1280 x 720 screen the layout is judged at; false when it never shows.
  bool ShowSmallScreen() {
    window->resize(1280, 720);
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
  }

  TempDir program;
  FakeDialogs *boxes = nullptr;
  std::unique_ptr<ui::MainWindow> window;
};

} // namespace zr::test
