#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QPainter>

#include "model/sortgrid.h"
#include "ui/GridCellPainter.h"
#include "ui/StringGridView.h"

namespace zr::ui {
namespace {

QRgb Rgb(std::uint32_t bbggrr) {
  return qRgb(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
              static_cast<int>((bbggrr >> 16) & 0xFF));
}

TEST(GridCellPainter, FillsTheCellInBlueGreenRedOrderAndDrawsTheTextWhereTheModeSays) {
  QImage image(120, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QRect cell(0, 0, 120, 20);
  for (int mode : {gaLeft, gaRight}) {
    QPainter painter(&image);
    PaintGridCell(painter, cell, "ЖЖЖ", mode, 0xFFB0B0, 0x0000FF);
    painter.end();
    // $FFB0B0 is blue-violet: blue FF, green B0, red B0.
    EXPECT_EQ(image.pixel(60, 1) & 0xFFFFFF, Rgb(0xFFB0B0) & 0xFFFFFF);
    // The text (pure red) lands on the side the mode names, and not on the other.
    int left = 0, right = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 120; ++x)
        if (qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 100) (x < 60 ? left : right)++;
    if (mode == gaLeft) {
      EXPECT_GT(left, 0);
      EXPECT_EQ(right, 0);
    } else {
      EXPECT_EQ(left, 0);
      EXPECT_GT(right, 0);
    }
  }
}

TEST(GridCellPainter, AGridPaintsItsCellsAndHeaderByTableRow) {
  StringTable table;
  table.SetColCount(2);
  table.SetRowCount(3);
  table.SetFixedRows(1);
  table.SetCell(0, 0, "A");
  table.SetCell(0, 1, "x");
  StringGridView grid(table, "StringGridT", nullptr);
  std::vector<int> asked;
  SetGridPainter(grid, [&](int col, int row) -> std::optional<GridCellStyle> {
    asked.push_back(row);
    if (col != 1) return std::nullopt;
    return GridCellStyle{row == 0   ? GridHeaderColor
                         : row == 1 ? 0xE0FFE0u
                                    : 0xBCFFFFu,
                         GridBlack, gaCenter, row == 0};
  });
  grid.resize(300, 200);
  grid.Reload();
  const QImage shot = grid.grab().toImage();
  const auto pixelOf = [&](int col, int row) {
    const QRect r = grid.visualRect(grid.model()->index(row - 1, col));
    const QPoint at = grid.viewport()->mapTo(&grid, r.topLeft() + QPoint(2, 1));
    return shot.pixel(at) & 0xFFFFFF;
  };
  EXPECT_EQ(pixelOf(1, 1), Rgb(0xE0FFE0) & 0xFFFFFF);
  EXPECT_EQ(pixelOf(1, 2), Rgb(0xBCFFFF) & 0xFFFFFF);
  const QHeaderView *header = grid.horizontalHeader();
  const QPoint inHeader = header->mapTo(&grid, QPoint(header->sectionViewportPosition(1) + 2, 2));
  EXPECT_EQ(shot.pixel(inHeader) & 0xFFFFFF, Rgb(GridHeaderColor) & 0xFFFFFF);
  // Table rows 1 and 2 and the header row 0 were asked for, never a model row.
  EXPECT_NE(std::find(asked.begin(), asked.end(), 0), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), 2), asked.end());
}

} // namespace
} // namespace zr::ui
