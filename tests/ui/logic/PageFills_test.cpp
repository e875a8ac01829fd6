/*
 * Tests how the UI pages fill their grids. Start-up gives each named grid its header row and one
 * fixed row. Setting the headers again clears the data but keeps row counts and bound tables.
 * Empty application and processor lists show a single blank data row. The fixture tests reach
 * grids by name through GridTable on S(), the shared state of LogicTest. The last three tests call
 * the layout helpers FitColumnsToRow and Panel42Resize directly, without the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LogicFixture.h"
#include "model/znApp.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "ui/logic/PageFills.h"

namespace zr::test {
namespace {

using ui::FitColumnsToRow;
using ui::Panel42Resize;

// Row 0 holds the headers. Cell takes the column first and the row second, the order used in every
// test below.
std::vector<std::string> HeaderRow(const StringTable &grid) {
  std::vector<std::string> row;
  for (int c = 0; c < grid.ColCount(); ++c)
    row.push_back(grid.Cell(c, 0));
  return row;
}

// Adds nothing to LogicTest; it only gives these tests a fixture name of their own.
class PageFillsTest : public LogicTest {};

TEST_F(PageFillsTest, StartUpGivesEveryGridItsHeaderRow) {
  using Row = std::vector<std::string>;
  // Each pair names a grid and the exact header texts, in column order, that start-up writes to
  // its row 0. The whole vector is compared, so an extra or missing column fails as surely as a
  // wrong text.
  const std::vector<std::pair<std::string, Row>> expected = {
      {"StringGridAppProcs", {"Название", "Тип", "Комментарий", "Акт. режим", "Запр. режим"}},
      {"StringGrid4", {"Тип", "Роль", "Название", "Ед.изм.", "Комментарий"}},
      {"StringGrid5", {"Переменная", "Направление", "Сервер / Контроллер", "Адрес тэга", "Значение"}},
      {"StringGrid3", {"Название источника", "Сервер"}},
      {"StringGrid16",
       {"Источник", "Переменная", "Комментарий", "Адрес тэга статуса", "Адрес тэга запроса", "Действие"}},
      {"StringGrid17", {"Источник", "Адрес тэга IsAlive", "Адрес тэга ItIsAlive", "Время ожидания"}},
      {"StringGrid14",
       {"Тип", "Роль", "Название", "Комментарий", "Ед.изм.", "Значение", "SSvalue", "Min", "Max", "Среднее",
        "Move", "MaxMoveUp", "MaxMoveDown", "MoveControl", "Значимость"}},
      {"StringGrid10", {"Переменная", "Коэффициент", "Задержка, мин"}},
      {"StringGrid8", {"Название", "Комментарий", "maxMoveUp", "maxMoveDown", "MinMove", "T"}},
      {"StringGrid9",
       {"Название", "Комментарий", "KI", "KK", "Tp\xD0\xB5\xD0\xB3", "Штраф", "Контур управления"}},
      {"StringGrid11", {"Название", "Комментарий", "Значение", "Ед.изм."}},
      {"StringGrid12",
       {"Название", "Описание", "Ед. изм.", "Измерение", "Рассч.", "Коррект.", "Смещение", "Нижний предел",
        "Верхний предел", "Вид калибровки", "Ошибка", "Предск.уст.", "Предск.T", "Предск.CV"}},
      {"StringGrid18", {"№", "Правило"}},
      {"StringGrid19", {"Левая часть", "Знак", "Правая часть"}},
      {"StringGrid20", {"Левая часть", "Знак", "Правая часть"}},
      {"StringGrid7",
       {"№", "Переменная", "Набор", "Тип", "Параметр", "Значение параметра", "Задержка", "Время активации",
        "ID переменной"}},
  };
  for (const auto &[name, headers] : expected) {
    const StringTable &grid = S().GridTable(name);
    EXPECT_EQ(HeaderRow(grid), headers) << name;
    // Every grid must report exactly one fixed row, the header row checked just above.
    EXPECT_EQ(grid.FixedRows(), 1) << name;
  }
  // The Latin letters of "T" and "Предск.T" are single bytes.
  EXPECT_EQ(S().GridTable("StringGrid8").Cell(5, 0), "\x54");
  EXPECT_EQ(S().GridTable("StringGrid12").Cell(12, 0).back(), 'T');
  // The three grids of the processor page are the controller's own tables.
  EXPECT_EQ(&S().GridTable("StringGrid4"), &S().VarGrid);
  EXPECT_EQ(&S().GridTable("StringGrid5"), &S().LinkGrid);
  EXPECT_EQ(&S().GridTable("StringGrid16"), &S().WDGrid);
}

TEST_F(PageFillsTest, HeadersAgainClearTheDataButKeepTheRowsAndABoundTable) {
  // A caller-owned table is bound under StringGrid15 with text and a tag in row 2. This shows
  // whether SetGridHeaders clears such a table in place instead of replacing or resizing it.
  StringTable own;
  own.SetColCount(2);
  own.SetRowCount(3);
  own.SetCell(1, 2, "old");
  own.SetTag(0, 2, 7);
  S().BindGrid("StringGrid15", &own);
  // StringGrid18 already got headers at start-up. Here it gains data row 3 with a text and a tag,
  // which the header pass must wipe.
  StringTable &rules = S().GridTable("StringGrid18");
  rules.SetRowCount(4);
  rules.SetCell(1, 3, "ЕСЛИ");
  rules.SetTag(0, 3, 5);

  S().Hook.SetGridHeaders();

  EXPECT_EQ(own.RowCount(), 3); // cleared only
  EXPECT_EQ(own.ColCount(), 2);
  EXPECT_EQ(own.Cell(1, 2), "");
  EXPECT_EQ(own.Tag(0, 2), 0);
  // The rule grid keeps all four rows and loses only the data in row 3, while its column 1 header
  // is written again.
  EXPECT_EQ(rules.RowCount(), 4);
  EXPECT_EQ(rules.Cell(1, 3), "");
  EXPECT_EQ(rules.Tag(0, 3), 0);
  EXPECT_EQ(rules.Cell(1, 0), "Правило");
  // Unbinding with nullptr makes GridTable hand out a table other than the local own, which goes
  // out of scope when the test ends.
  S().BindGrid("StringGrid15", nullptr);
  EXPECT_NE(&S().GridTable("StringGrid15"), &own);
}

TEST_F(PageFillsTest, EmptyListsShowOneBlankRowNotThePreviousContents) {
  // Full keeps the processor that Create gives it and receives three variables A, B and C, so its
  // variable grid should hold three data rows.
  TApp &full = Create("Full");
  TProc &proc = *full.Processors[0];
  for (const char *name : {"A", "B", "C"})
    proc.VarAt(proc.AddAndRegisterIndex(ctVar)).Name = name;
  TApp &bare = Create("Bare");
  // S() is told to forget Bare's only processor before the application clears its processors. This
  // leaves Bare with an empty processor list.
  S().ForgetProcessor(bare.Processors[0].get());
  bare.ClearProcessors();

  // An empty list shows the header plus one data row in which every cell is a single space and
  // every tag is 0, not the rows a grid held before. ASSERT_EQ inside this void lambda returns
  // only from the lambda on failure.
  const auto blankRow = [](const StringTable &grid) {
    ASSERT_EQ(grid.RowCount(), 2);
    for (int c = 0; c < grid.ColCount(); ++c) {
      EXPECT_EQ(grid.Cell(c, 1), " ") << c;
      EXPECT_EQ(grid.Tag(c, 1), 0) << c;
    }
  };
  // CurApp picks an application by index. Index 0 is Full, whose one processor gives a header and
  // one data row, with the processor name in column 0.
  S().CurApp = 0;
  ui::FillAppPage(S());
  EXPECT_EQ(S().GridTable("StringGridAppProcs").RowCount(), 2);
  EXPECT_EQ(S().GridTable("StringGridAppProcs").Cell(0, 1), proc.Name);
  // Index 1 is Bare, which now has no processors. The grid that still holds Full's row must be
  // reset to the blank row.
  S().CurApp = 1;
  ui::FillAppPage(S());
  blankRow(S().GridTable("StringGridAppProcs"));

  S().CurProcessor = &proc;
  EXPECT_EQ(ui::FillProcPage(S()).VarCount, "Всего 3 переменных");
  // Three variables give three data rows plus the header: four rows in all.
  EXPECT_EQ(S().VarGrid.RowCount(), 4);
  // A new processor of Full has no variables. Filling with it must report 0 and shrink the same
  // VarGrid back to the blank row.
  TProc &empty = *full.AddProcessor();
  S().CurProcessor = &empty;
  EXPECT_EQ(ui::FillProcPage(S()).VarCount, "Всего 0 переменных");
  blankRow(S().VarGrid);
  // Reset so the shared state keeps no pointer to a processor owned by this test's applications.
  S().CurProcessor = nullptr;
}

TEST(FitColumnsToRow, WidensNarrowColumnsOnlyAndIgnoresRowsOutside) {
  StringTable grid;
  grid.SetColCount(3);
  grid.SetRowCount(2);
  grid.SetColWidth(0, 30);
  grid.SetColWidth(1, 200);
  grid.SetColWidth(2, 50);
  grid.SetCell(0, 1, "12345678"); // 80 wide: widened to 100
  grid.SetCell(1, 1, "1234");     // 40: the column is wider already
  grid.SetCell(2, 1, "12345");    // 50: exactly as wide, kept
  // The width is 10 per byte of text, so the widths checked below follow directly from the text
  // lengths.
  const ui::TextWidthFn width = [](const std::string &text) { return 10 * static_cast<int>(text.size()); };
  // Row 2 lies past the last row (rows 0 and 1) and row -1 lies before the first. Both calls must
  // leave every width unchanged, as checked on column 0.
  FitColumnsToRow(grid, 2, width);
  FitColumnsToRow(grid, -1, width);
  EXPECT_EQ(grid.ColWidth(0), 30);
  FitColumnsToRow(grid, 1, width);
  // Column 0 goes from 30 to 100 for its 80-wide text. Column 2, whose text is exactly as wide as
  // the column, keeps 50, so an equal width does not widen.
  EXPECT_EQ(grid.ColWidth(0), 100);
  EXPECT_EQ(grid.ColWidth(1), 200);
  EXPECT_EQ(grid.ColWidth(2), 50);
  StringTable empty;
  empty.SetRowCount(1);
  FitColumnsToRow(empty, 0, width); // no columns: nothing to do, no raise
}

TEST(Panel42Resize, HalvesTheMiddlePanelAndSplitsTheConditionColumns) {
  // 801 is halved by integer division to 400 for both panels. The remaining inputs feed the rule
  // and column widths checked below.
  const ui::Panel42Layout l = Panel42Resize({801, 300, 60, 30, 50});
  EXPECT_EQ(l.Panel43, 400);
  EXPECT_EQ(l.Panel45, 400);
  EXPECT_EQ(l.Rules[0], 40);
  // The second rule column gets what remains of 300 after 60 and 44: 196.
  EXPECT_EQ(l.Rules[1], 300 - 60 - 44);
  // (400 - 30 - 48) / 2 = 161; the sign column is 40, the right side 12 narrower.
  EXPECT_EQ(l.Conditions[0], 161);
  EXPECT_EQ(l.Conditions[1], 40);
  EXPECT_EQ(l.Conditions[2], 149);
  // (400 - 50 - 48) / 2 = 151
  EXPECT_EQ(l.Actions[0], 151);
  // As in the condition grid, the last action column is 12 narrower than the first: 151 - 12 =
  // 139.
  EXPECT_EQ(l.Actions[2], 139);
}

TEST(Panel42Resize, ANarrowPageGivesNoNegativeWidth) {
  // 61 halves to 30. For the second rule column, 20 - 60 - 44 would be -84, and it is clamped to
  // 0.
  const ui::Panel42Layout l = Panel42Resize({61, 20, 60, 30, 31});
  EXPECT_EQ(l.Panel43, 30);
  EXPECT_EQ(l.Rules[1], 0);
  // (30 - 30 - 48) / 2 truncates to -24: clamped.
  EXPECT_EQ(l.Conditions[0], 0);
  EXPECT_EQ(l.Conditions[2], 0);
  // (30 - 31 - 48) / 2 also truncates to -24, so the first action column is clamped to 0 as well.
  EXPECT_EQ(l.Actions[0], 0);
}

} // namespace
} // namespace zr::test
