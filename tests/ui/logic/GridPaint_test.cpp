#include <gtest/gtest.h>

#include "ui/logic/GridPaint.h"

namespace zr::ui {
namespace {

TEST(GridPaint, TextOriginFollowsTheMode) {
  const GridRect cell{10, 20, 100, 17};
  struct Case {
    int mode, textWidth, textHeight;
    GridPoint at;
  };
  const Case cases[] = {
      {gaLeft, 40, 13, {13, 22}},   // 3 pixels in; (17 - 13) / 2 below the top
      {gaRight, 40, 13, {67, 22}},  // 3 pixels short of the right edge
      {gaCenter, 41, 13, {39, 22}}, // (100 - 41) / 2 drops the half
      {7, 40, 13, {17, 22}},        // any other mode is an offset
      {-4, 40, 13, {6, 22}},        //   even a negative one
      {gaCenter, 120, 20, {0, 19}}, // a text wider and taller than the cell: halves toward zero
      {gaRight, 0, 0, {107, 28}},   // an empty text
  };
  for (const Case &c : cases)
    EXPECT_EQ(GridTextOrigin(cell, c.textWidth, c.textHeight, c.mode), c.at)
        << "mode " << c.mode << ", text " << c.textWidth << "x" << c.textHeight;
}

TEST(GridPaint, ATextRunningOnKeepsItsPlaceWhileItFitsItsOwnCellAndElseStartsAtItsMargin) {
  const GridRect own{10, 20, 100, 17};
  struct Case {
    int mode, textWidth;
    GridPoint at;
  };
  const Case cases[] = {
      {gaCenter, 80, {20, 22}},  // fits with both margins: centred
      {gaCenter, 95, {13, 22}},  // too wide by a pixel: from the margin, never into the cell before
      {gaCenter, 160, {13, 22}}, //   however wide
      {gaRight, 60, {47, 22}},   // fits: right-aligned as ever
      {gaRight, 120, {13, 22}},  // too wide: from the margin, not back over the cell before
      {gaLeft, 120, {13, 22}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(GridRunOnOrigin(own, c.textWidth, 13, c.mode), c.at)
        << "mode " << c.mode << ", text " << c.textWidth;
}

} // namespace
} // namespace zr::ui
