#include <gtest/gtest.h>

#include "ui/logic/WindowFit.h"

namespace zr::ui {
namespace {

TEST(WindowFitTest, TheWindowWithItsFrameLiesInsideTheFreeArea) {
  const FrameSizes titled{1, 30, 1, 1};
  struct Case {
    const char *what;
    ScreenRect area;
    FrameSizes frame;
    int minWidth, minHeight;
    ScreenRect inner;
  };
  const Case cases[] = {
      // 1280 x 720: the width fits, the height gives way to the title bar.
      {"small screen", {0, 0, 1280, 720}, titled, 600, 400, {90, 30, 1100, 689}},
      // A panel at the top takes 24 pixels of the screen.
      {"panel on top", {0, 24, 1280, 696}, titled, 600, 400, {90, 54, 1100, 665}},
      {"large screen", {0, 0, 1920, 1080}, titled, 600, 400, {410, 194, 1100, 720}},
      {"second screen to the right", {1920, 0, 1280, 720}, titled, 600, 400, {2010, 30, 1100, 689}},
      {"no frame", {0, 0, 1280, 720}, {}, 600, 400, {90, 0, 1100, 720}},
      {"narrow screen", {0, 0, 1024, 768}, titled, 600, 400, {1, 38, 1022, 720}},
      // Smaller than the window can be: it keeps its least size and its title bar on the screen.
      {"too small", {0, 0, 640, 480}, titled, 800, 600, {1, 30, 800, 600}},
  };
  for (const Case &c : cases) {
    const ScreenRect r = FitWindow(c.area, c.frame, 1100, 720, c.minWidth, c.minHeight);
    EXPECT_EQ(r, c.inner) << c.what << ": " << r.X << "," << r.Y << " " << r.Width << "x" << r.Height;
    if (c.minWidth <= c.area.Width && c.minHeight <= c.area.Height) {
      EXPECT_GE(r.X - c.frame.Left, c.area.X) << c.what;
      EXPECT_GE(r.Y - c.frame.Top, c.area.Y) << c.what;
      EXPECT_LE(r.X + r.Width + c.frame.Right, c.area.X + c.area.Width) << c.what;
      EXPECT_LE(r.Y + r.Height + c.frame.Bottom, c.area.Y + c.area.Height) << c.what;
    }
  }
}

} // namespace
} // namespace zr::ui
