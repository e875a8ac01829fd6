/*
 * Tests the Qt model over an approximation table. It checks cell texts and background colours,
 * clicks forwarded to the table with one model reset, and a single error box for each thrown
 * error. It also checks the lines a bound memo shows after a regression that fails.
 */
#include "ui/ApproxTableModel.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "model/znError.h"
#include "support/ContextFixture.h"

namespace zr::test {
namespace {

class ApproxModelTest : public ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    grid.SetRowCount(3);
    grid.SetColCount(3);
    // Cell (c, r) for r and c in 1..2 gets r*10+c, so model index (1, 2) reads "12". Row 0 and
    // column 0 stay empty.
    for (int r = 1; r < 3; ++r)
      for (int c = 1; c < 3; ++c)
        grid.SetCell(c, r, std::to_string(r * 10 + c));
    table.AttachGrid(&grid);
    table.AttachCorrGrid(&corr);
  }
  StringTable grid, corr;
  TApproxTable table;
};

TEST_F(ApproxModelTest, TextsAndColoursRedInTheLowByte) {
  ui::ApproxTableModel model(table, ui::ApproxTableModel::Grid::Table);
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.data(model.index(1, 2)).toString(), "12");
  table.CurrentGroup = 1;
  table.ToggleColumn(2);
  table.HeaderRow = 2;
  // 0xBCFFFF: red 0xFF, green 0xFF, blue 0xBC.
  EXPECT_EQ(model.data(model.index(1, 2), Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFF, 0xBC));
  EXPECT_EQ(model.data(model.index(2, 1), Qt::BackgroundRole).value<QColor>(), QColor(0xB0, 0xB0, 0xFF));
  EXPECT_EQ(model.data(model.index(0, 1), Qt::BackgroundRole).value<QColor>(), QColor(0xD0, 0xD0, 0xD0));
  EXPECT_EQ(model.data(model.index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
  // ColourOf reads the low byte as red, so 0x0000FF is pure red.
  EXPECT_EQ(ui::ColourOf(0x0000FF), QColor(Qt::red));
  ui::ApproxTableModel correlations(table, ui::ApproxTableModel::Grid::Correlations);
  // The correlation grid was never sized, and its model is expected to report no rows.
  EXPECT_EQ(correlations.rowCount(), 0);
}

TEST_F(ApproxModelTest, ClicksReachTheTableAndAThrowShowsOneBox) {
  ui::ApproxTableModel model(table, ui::ApproxTableModel::Grid::Table);
  std::vector<QString> boxes;
  model.SetErrorBox([&](const QString &text) { boxes.push_back(text); });
  int resets = 0;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  table.ClickMode = 3;
  table.CurrentGroup = 2;
  // In ClickMode 3 a click on column 2 is expected to put that column into CurrentGroup 2 and
  // reset the model once.
  model.Click(model.index(1, 2));
  EXPECT_EQ(table.GroupOf(2), 2);
  EXPECT_EQ(resets, 1); // the table repainted its model
  table.ClickMode = 2;
  model.Click(model.index(2, 1));
  EXPECT_EQ(model.data(model.index(2, 0)).toString(), "Данные");
  EXPECT_TRUE(boxes.empty());
  // From here every repaint throws. The click must turn that error into exactly one box holding
  // its text rather than letting it escape.
  table.SetRepaint([] { throw Error("Ошибка: отказ"); });
  table.ClickMode = 3;
  model.Click(model.index(1, 1));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Ошибка: отказ");
}

TEST_F(ApproxModelTest, MemoLines) {
  QPlainTextEdit memo;
  ui::BindMemo(table, &memo);
  table.ClearSelection();
  // Column 1 now holds only zeros in both data rows before it is put into group 1.
  grid.SetCell(1, 1, "0");
  grid.SetCell(1, 2, "0");
  table.CurrentGroup = 1;
  table.ToggleColumn(1);
  table.CurrentGroup = 2;
  table.ToggleColumn(2);
  EXPECT_FALSE(table.Regression()); // an input of zeros: singular, reported
  const QStringList lines = memo.toPlainText().split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[1], "Количество строк таблицы: 2");
  EXPECT_EQ(lines.last(), "Ошибка: система уравнений вырождена, расчет невозможен!");
  // Reset must leave the bound memo empty, with no line of the regression report left.
  table.Reset();
  EXPECT_TRUE(memo.toPlainText().isEmpty());
}

} // namespace
} // namespace zr::test
