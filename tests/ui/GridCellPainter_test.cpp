#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <memory>
#include <numeric>
#include <vector>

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

TEST(GridCellPainter, ATextWiderThanItsCellIsElidedWithinTheMarginsOnEitherSide) {
  for (int mode : {gaLeft, gaCenter, gaRight}) {
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintGridCell(painter, QRect(0, 0, 60, 20), "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", mode, GridWhite, GridBlack);
    painter.end();
    // Cut at an edge, the first or the last letter would be read as some other; the margins stay clear.
    int inMargins = 0, inside = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 60; ++x)
        if (qGray(image.pixel(x, y)) < 128)
          ++(x < GridTextMargin || x >= 60 - GridTextMargin ? inMargins : inside);
    EXPECT_EQ(inMargins, 0) << "mode " << mode;
    EXPECT_GT(inside, 0) << "mode " << mode;
  }
}

TEST(GridCellPainter, ATextIsWholeInTheRoomItsPlacementAsksLineByLine) {
  // The tune's dynamics grids start their texts 10 pixels in; a header may stand on two lines.
  const QFont font = QApplication::font();
  for (const auto &[text, mode] : {std::pair<QString, int>{"maxMoveDown", 10}, {"Время\nактивации", gaLeft}}) {
    const int room = GridTextRoom(font, text, false, mode);
    // The same cell far wider: what the room shows must be what the wide cell shows there.
    QImage fitted(room, 40, QImage::Format_RGB32), wide(room + 200, 40, QImage::Format_RGB32);
    for (QImage *image : {&fitted, &wide}) {
      image->fill(Qt::white);
      QPainter painter(image);
      painter.setFont(font);
      PaintGridCell(painter, image->rect(), text, mode, GridWhite, GridBlack);
    }
    EXPECT_EQ(fitted, wide.copy(0, 0, room, 40)) << text.toStdString();
  }
}

TEST(GridCellPainter, AHeaderGoesOnTwoLinesWhereItsWidestLineIsNarrowest) {
  const QFontMetrics metrics(QApplication::font());
  const struct {
    QString text;
    QStringList shown; // the forms that may come out
  } cases[] = {
      {"Время активации", {"Время \nактивации"}},
      {"Ед. изм.", {"Ед. \nизм."}},
      {"Предск.уст.", {"Предск.\nуст."}},
      {"MaxMoveDown", {"Max\nMoveDown", "MaxMove\nDown"}},
      {"Комментарий", {"Комментарий"}},
      {"ID", {"ID"}},
  };
  for (const auto &c : cases) {
    const QString shown = TwoLineHeader(c.text, metrics);
    EXPECT_TRUE(c.shown.contains(shown)) << c.text.toStdString() << " -> " << shown.toStdString();
    // Only a break is put in: without it the header reads as the table's text.
    EXPECT_EQ(QString(shown).remove('\n'), c.text);
  }
  // Of two places the one with the narrower widest line.
  const QString camel = TwoLineHeader("MaxMoveDown", metrics);
  const QString other = camel == "Max\nMoveDown" ? "MaxMove\nDown" : "Max\nMoveDown";
  const auto widest = [&](const QString &two) {
    return std::max(metrics.horizontalAdvance(two.section('\n', 0, 0)),
                    metrics.horizontalAdvance(two.section('\n', 1, 1)));
  };
  EXPECT_LE(widest(camel), widest(other));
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

// A grid sized to its texts whose last column fills the room: a name, a description that elides,
// a unit, a value and a status; row 1 a section whose title runs on over the description, unit and
// value cells.
class FittedGridTest : public ::testing::Test {
protected:
  static constexpr int kCols = 5;
  void SetUp() override {
    table.SetColCount(kCols);
    table.SetRowCount(4);
    table.SetFixedRows(1);
    const char *const rows[4][kCols] = {{"Название", "Описание", "Ед.изм.", "Значение", "Статус"},
                                        {"CV", "Контролируемые переменные (3)", "", "", ""},
                                        {"TI_TOP", "Температура верха колонны", "°C", "72.5", "(3) Ok"},
                                        {"PI_TOP", "Давление", "МПа", "1.05", "(3) Ok"}};
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < kCols; ++col)
        table.SetCell(col, row, rows[row][col]);
    grid = std::make_unique<StringGridView>(table, "StringGridT", nullptr);
    SetGridPainter(*grid, [](int col, int row) -> std::optional<GridCellStyle> {
      return GridCellStyle{GridWhite, GridBlack, row == 0 ? gaCenter : gaLeft, row == 1 && col == 1};
    });
    grid->SetShrinkToTexts(true);
    grid->SetFillLastColumn(true);
    grid->SetElidingColumn(1);
    grid->SetSpans([](int col, int row) { return row == 1 && col == 1 ? 3 : 1; });
    grid->show();
    grid->Reload();
    for (int col = 0; col < kCols; ++col)
      need.push_back(Need(col));
  }
  // The width a column's header and texts take as the view measures them.
  int Need(int col) const {
    const QAbstractItemView &items = *grid;
    return std::max(grid->horizontalHeader()->sectionSizeHint(col), items.sizeHintForColumn(col));
  }
  std::vector<int> Widths() const {
    std::vector<int> widths;
    for (int col = 0; col < kCols; ++col)
      widths.push_back(grid->columnWidth(col));
    return widths;
  }
  int Needed() const { return std::accumulate(need.begin(), need.end(), 0); }
  // Resizes the grid so that its viewport is `room` wide, and lets the layout settle.
  void Room(int room) {
    for (int i = 0; i < 3 && grid->viewport()->width() != room; ++i) {
      grid->resize(room + grid->width() - grid->viewport()->width(), 200);
      QApplication::processEvents();
    }
    ASSERT_EQ(grid->viewport()->width(), room);
  }
  QPoint At(int col, int row) const { return grid->visualRect(grid->model()->index(row - 1, col)).center(); }
  QString CutText(int col, int row) const { return grid->CutTextAt(At(col, row)); }

  StringTable table;
  std::unique_ptr<StringGridView> grid;
  std::vector<int> need;
};

TEST_F(FittedGridTest, ColumnsFollowTheirTextsAtEveryRefreshAndShrinkBackWhenTheyShorten) {
  Room(Needed() + 200);
  table.SetCell(3, 2, "Неактивно и ещё длиннее");
  grid->Refresh();
  EXPECT_GT(grid->columnWidth(3), need[3]);
  EXPECT_EQ(grid->columnWidth(3), Need(3));
  table.SetCell(3, 2, "72.5");
  grid->Refresh();
  EXPECT_EQ(grid->columnWidth(3), need[3]) << "the column keeps the width of the longest text it once held";
}

TEST_F(FittedGridTest, ShortOfRoomTheDescriptionGivesUpTheDifferenceAndEveryOtherColumnStaysWhole) {
  // The title runs on over the value cell: the description needs no more than its own texts.
  const int title = GridTextRoom(grid->font(), "Контролируемые переменные (3)", true);
  ASSERT_GT(title, need[1]);

  Room(Needed() - 30);
  EXPECT_EQ(Widths(), (std::vector<int>{need[0], need[1] - 30, need[2], need[3], need[4]}));
  EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
  EXPECT_EQ(CutText(1, 2), "Температура верха колонны");
  EXPECT_EQ(CutText(1, 3), "") << "\"Давление\" still shows whole";
  EXPECT_EQ(CutText(1, 1), "") << "the title runs on whole";
  EXPECT_EQ(CutText(0, 2), "") << "only the description elides";
  // The view shows the cut text as its tooltip.
  QHelpEvent help(QEvent::ToolTip, At(1, 2), grid->viewport()->mapToGlobal(At(1, 2)));
  QApplication::sendEvent(grid->viewport(), &help);
  EXPECT_EQ(QToolTip::text(), "Температура верха колонны");
  QToolTip::hideText();

  // Down to its header and the room its title needs beside the unit and value columns, never less.
  Room(Needed() / 3);
  EXPECT_EQ(grid->columnWidth(1),
            std::max(grid->horizontalHeader()->sectionSizeHint(1), title - need[2] - need[3]));
  EXPECT_EQ(grid->columnWidth(0), need[0]);
  EXPECT_EQ(grid->columnWidth(3), need[3]);

  // With room again it takes its texts' width back, and the last column the rest.
  Room(Needed() + 40);
  EXPECT_EQ(Widths(), (std::vector<int>{need[0], need[1], need[2], need[3], need[4] + 40}));
  EXPECT_EQ(CutText(1, 2), "");
}

TEST_F(FittedGridTest, AHeaderWiderThanItsTextsGoesOnTwoLinesAndOneNarrowerStaysOnOne) {
  Room(Needed() + 200);
  table.SetCell(2, 0, "Ед. изм.");
  table.SetCell(1, 0, "Описание переменной");
  grid->SetWrapHeaders(true);
  grid->Reload();
  const QAbstractItemModel &model = *grid->model();
  // "°C" and "МПа" are narrower than the unit's header: it breaks, and the column narrows.
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Ед. \nизм.");
  const QFont font = grid->horizontalHeader()->font();
  EXPECT_LT(grid->columnWidth(2), GridTextRoom(font, "Ед. изм.", false));
  EXPECT_GE(grid->columnWidth(2), GridTextRoom(font, "Ед.\nизм.", false));
  // The descriptions are wider than their header: it stays on one line.
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Описание переменной");
  // The header row is as high as two lines.
  EXPECT_GE(grid->horizontalHeader()->height(), 2 * QFontMetrics(grid->horizontalHeader()->font()).height());
}

TEST_F(FittedGridTest, ATitleRunningOnKeepsItsPlaceInItsOwnColumnAndIsDrawnOverTheEmptyCells) {
  Room(Needed());
  ASSERT_EQ(grid->columnSpan(0, 1), 3);
  const QImage shot = grid->viewport()->grab().toImage();
  const QRect title = grid->visualRect(grid->model()->index(0, 1));
  // Dark pixels of the title in the value column's part of its row, and none left of its margin.
  int before = 0, past = 0;
  for (int y = title.top(); y <= title.bottom(); ++y)
    for (int x = title.left(); x <= title.right(); ++x)
      if (qGray(shot.pixel(x, y)) < 128) {
        if (x < title.left() + GridTextMargin) ++before;
        if (x >= title.left() + need[1]) ++past;
      }
  EXPECT_EQ(before, 0);
  EXPECT_GT(past, 0);
}

} // namespace
} // namespace zr::ui
