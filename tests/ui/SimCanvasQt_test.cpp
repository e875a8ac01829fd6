/*
 * Paints on a white QImage through SimCanvasQt and reads pixels back. Colours are given as
 * 0xBBGGRR and must land as Qt's red, green and blue. Fills stop before the right and bottom
 * edges, polygon outlines take the pen, and text is placed from its top-left corner over a
 * brush-coloured background.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "charts/SimCanvasQt.h"
#include "diag/simCanvas.h"

namespace zr {
namespace {

TEST(SimCanvasQtTest, ColoursKeepRedLowAndShapesCoverTheirPixels) {
  QImage img(60, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    // The canvas lives only inside this block; pixels are read after it ends.
    ui::SimCanvasQt c(img);
    c.SetBrushColor(0x336699); // red 0x99, green 0x66, blue 0x33
    c.FillRect(TMnemoRect{2, 2, 10, 10});
    c.SetPenColor(0x0000FF);
    c.Line(0, 20, 59, 20);
    c.SetPenColor(0);
    c.SetBrushColor(0xFF0000); // blue
    c.Polygon({{30, 2}, {50, 2}, {50, 15}, {30, 15}});
    c.SetPenWidth(3);
    c.SetPenColor(0x00FF00);
    c.Polyline({{0, 30}, {59, 30}});
  }
  // The mask drops the alpha byte so only the colour is compared.
  auto at = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; };
  EXPECT_EQ(at(2, 2), 0x996633u);
  EXPECT_EQ(at(9, 9), 0x996633u);
  EXPECT_EQ(at(10, 10), 0xFFFFFFu); // the fill ends before Right and Bottom
  EXPECT_EQ(at(25, 20), 0xFF0000u);
  EXPECT_EQ(at(40, 8), 0x0000FFu);
  EXPECT_EQ(at(30, 8), 0x000000u);  // the outline takes the pen
  EXPECT_EQ(at(20, 29), 0x00FF00u); // three pixels wide
  EXPECT_EQ(at(20, 31), 0x00FF00u);
}

TEST(SimCanvasQtTest, TextIsPlacedByItsTopLeftCornerOverTheBrush) {
  QImage img(200, 60, QImage::Format_RGB32);
  img.fill(Qt::white);
  TMnemoTextExtent e;
  {
    ui::SimCanvasQt c(img);
    e = c.TextExtent("m(x)");
    c.SetBrushColor(0x00FFFF); // yellow cell
    c.TextOut(10, 20, "m(x)");
  }
  ASSERT_GT(e.Width, 0);
  ASSERT_GT(e.Height, 0);
  EXPECT_EQ(img.pixel(10, 20) & 0xFFFFFFu, 0xFFFF00u);
  EXPECT_EQ(img.pixel(9, 20) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(img.pixel(10, 19) & 0xFFFFFFu, 0xFFFFFFu);
  // The background stops before the pixel at the extent's far corner.
  EXPECT_EQ(img.pixel(10 + e.Width, 20 + e.Height) & 0xFFFFFFu, 0xFFFFFFu);
}

} // namespace
} // namespace zr
