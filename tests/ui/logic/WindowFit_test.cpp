#include <gtest/gtest.h>

#include "ui/logic/GraphReport.h"
#include "ui/logic/WindowFit.h"

namespace zr::ui {
namespace {

const FrameSizes titled{1, 30, 1, 1};

struct Case {
  const char *what;
  ScreenRect area;
  FrameSizes frame;
  int minWidth, minHeight;
  ScreenRect inner;
};

// The window of that size placed by the rule: where the case says, and with its frame inside the
// area wherever the area has room for its least size.
void ExpectPlaced(const Case &c, int wantedWidth, int wantedHeight) {
  const ScreenRect r = FitWindow(c.area, c.frame, wantedWidth, wantedHeight, c.minWidth, c.minHeight);
  EXPECT_EQ(r, c.inner) << c.what << ": " << r.X << "," << r.Y << " " << r.Width << "x" << r.Height;
  if (c.minWidth <= c.area.Width && c.minHeight <= c.area.Height) {
    EXPECT_GE(r.X - c.frame.Left, c.area.X) << c.what;
    EXPECT_GE(r.Y - c.frame.Top, c.area.Y) << c.what;
    EXPECT_LE(r.X + r.Width + c.frame.Right, c.area.X + c.area.Width) << c.what;
    EXPECT_LE(r.Y + r.Height + c.frame.Bottom, c.area.Y + c.area.Height) << c.what;
  }
}

TEST(WindowFitTest, TheWindowWithItsFrameLiesInsideTheFreeArea) {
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
  for (const Case &c : cases)
    ExpectPlaced(c, 1100, 720);
}

// "Графики": 1000 x 700 inside its frame where that fits, a little lower on a 1280 x 720 screen.
TEST(WindowFitTest, TheChartWindowKeepsItsSizeWhereItFitsAndItsFrameInsideTheFreeArea) {
  const Case cases[] = {
      {"1280 x 720", {0, 0, 1280, 720}, titled, 700, 400, {140, 30, 1000, 689}},
      {"1280 x 720 with a panel on top", {0, 24, 1280, 696}, titled, 700, 400, {140, 54, 1000, 665}},
      {"1280 x 720 with a panel at the bottom", {0, 0, 1280, 690}, titled, 700, 400, {140, 30, 1000, 659}},
      {"large screen", {0, 0, 1920, 1080}, titled, 700, 400, {460, 204, 1000, 700}},
  };
  for (const Case &c : cases)
    ExpectPlaced(c, kGraphWindowWidth, kGraphWindowHeight);
}

} // namespace
} // namespace zr::ui
