/*
 * Checks TSortedStringGrid bound to a StringTable, together with the free grid helpers and the
 * file readers FileToGrid, TextToGrid, ForEachFileLine and SplitFields. The fixture builds a table
 * of one header row and one data row per text, binds the grid to it through Init, and reads back
 * column 0 and the hidden flags of the data rows only. Column 1 holds "id" plus the row's text, so
 * after a sort or a failed call a test can check that every row moved whole. Failures are raised
 * as zr::Error, and several tests also check that the table was left as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/sortgrid.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"

namespace zr {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// gtest builds a new fixture for each test, so table and grid start fresh every time. A test that
// reshapes the table calls Fill again, which rebinds the grid.
class SortGridTest : public test::ContextTest {
protected:
  // A header row and one data row per text; column 0 holds the text, column 1 a tag-carrying id.
  void Fill(const std::vector<std::string> &texts) {
    table.SetColCount(2);
    // One extra row for the header: three texts give four rows, with the header at row 0.
    table.SetRowCount(static_cast<int>(texts.size()) + 1);
    // The fixed header row is kept out of sorts, as the check of cell (0,0) after each sort shows.
    table.SetFixedRows(1);
    table.SetCell(0, 0, "head");
    for (int r = 1; r <= static_cast<int>(texts.size()); ++r) {
      table.SetCell(0, r, texts[static_cast<std::size_t>(r - 1)]);
      table.SetCell(1, r, "id" + texts[static_cast<std::size_t>(r - 1)]);
      // Distinct tags 101, 102, and so on in row order let a test follow a row through a sort.
      table.SetTag(1, r, 100 + r);
    }
    // The grid is bound only after the table has its final shape.
    grid.Init(&table, 1);
  }
  // Reads data rows only, from row 1 to the last.
  std::vector<std::string> Column(int col) const {
    std::vector<std::string> out;
    for (int r = 1; r < table.RowCount(); ++r)
      out.push_back(table.Cell(col, r));
    return out;
  }
  std::vector<bool> Hidden() const {
    std::vector<bool> out;
    for (int r = 1; r < table.RowCount(); ++r)
      out.push_back(table.RowHidden(r));
    return out;
  }

  StringTable table;
  TSortedStringGrid grid;
};

TEST_F(SortGridTest, NumericAndTextSorts) {
  struct Case {
    std::vector<std::string> in;
    int kind;
    int dir;
    std::vector<std::string> out;
  };
  // Numeric order puts "1,5" below 9, while text order compares character by character and puts
  // "10" before "9". skNone keeps the rows as filled, and a single row stays where it is.
  const Case cases[] = {
      {{"10", "9", "1,5"}, skNumeric, sdAscending, {"1,5", "9", "10"}},
      {{"10", "9", "1.5"}, skNumeric, sdDescending, {"10", "9", "1.5"}},
      {{"2", "abc", "-1"}, skNumeric, sdAscending, {"-1", "abc", "2"}}, // no number reads as 0
      {{"10", "9", "1,5"}, skText, sdAscending, {"1,5", "10", "9"}},
      {{"b", "a", "c"}, skText, sdDescending, {"c", "b", "a"}},
      {{"b", "a", "c"}, skNone, sdAscending, {"b", "a", "c"}},
      {{"only"}, skText, sdAscending, {"only"}},
  };
  for (const Case &c : cases) {
    Fill(c.in);
    grid.Sort(0, c.kind, c.dir);
    EXPECT_THAT(Column(0), ElementsAreArray(c.out)) << "kind " << c.kind << " dir " << c.dir;
    // The fixed header row takes no part in the sort.
    EXPECT_EQ(table.Cell(0, 0), "head");
    // Each row moved whole with its other cells and tags.
    for (int r = 1; r < table.RowCount(); ++r)
      EXPECT_EQ(table.Cell(1, r), "id" + table.Cell(0, r));
  }
}

TEST_F(SortGridTest, HiddenRowsStayInPlaceAndTagsTravel) {
  // Rows 1 to 4 hold 3, 9, 1 and 2; the row holding 1 is row 3, with tag 103.
  Fill({"3", "9", "1", "2"});
  grid.HideRow(2); // "9"
  const std::int64_t tagOfOne = table.Tag(1, 3);
  // Only the shown rows 1, 3 and 4 take part: their values 3, 1 and 2 are sorted into those
  // places, and the hidden 9 keeps row 2.
  grid.Sort(0, skNumeric, sdAscending);
  EXPECT_THAT(Column(0), ElementsAre("1", "9", "2", "3"));
  EXPECT_THAT(Hidden(), ElementsAre(false, true, false, false));
  // Tag 103 moved with the value 1 to row 1.
  EXPECT_EQ(table.Tag(1, 1), tagOfOne);

  // An exchange carries the hidden state with the row.
  grid.SwapRows(1, 2);
  // Row 1 holding 1 and row 2 holding the hidden 9 traded places.
  EXPECT_THAT(Column(0), ElementsAre("9", "1", "2", "3"));
  EXPECT_THAT(Hidden(), ElementsAre(true, false, false, false));
}

TEST_F(SortGridTest, InjectedCollationDecidesTextOrder) {
  // The collator returns a signed three-way result, negative when a sorts first: "a" against "ccc"
  // gives 1 - 3 = -2.
  ctx().TextCollator = [](const std::string &a, const std::string &b) {
    // Orders by length, a stand-in for a locale's rules.
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
  };
  Fill({"ccc", "a", "bb"});
  grid.Sort(0, skText, sdAscending);
  EXPECT_THAT(Column(0), ElementsAre("a", "bb", "ccc"));
}

TEST_F(SortGridTest, MalformedNumberEndsTheSortWithTheTableIntact) {
  Fill({"3", "1", "E5", "0"});
  // Unlike "abc", which reads as 0, the cell "E5" raises Error part way through the sort.
  EXPECT_THROW(grid.Sort(0, skNumeric, sdAscending), Error);
  // The first exchange happened before the bad cell was read; nothing was lost.
  EXPECT_THAT(Column(0), ElementsAre("1", "3", "E5", "0"));
  // Every row still pairs with its own id, so no exchange was left half done.
  for (int r = 1; r < table.RowCount(); ++r)
    EXPECT_EQ(table.Cell(1, r), "id" + table.Cell(0, r));
}

TEST_F(SortGridTest, FilterThenShowAllRestoresEveryRowInOrder) {
  Fill({"CV", "MV", "cv", "CV"});
  // The match is exact: "cv" in lower case is hidden along with "MV".
  grid.FilterBy(0, "CV");
  EXPECT_THAT(Hidden(), ElementsAre(false, true, true, false));
  // Each filter sets every data row afresh instead of narrowing the last result, so rows hidden by
  // FilterBy come back.
  grid.FilterOut(0, "CV");
  EXPECT_THAT(Hidden(), ElementsAre(true, false, false, true));
  // The header is hidden by hand so that ShowAll is seen to clear row 0 too.
  table.SetRowHidden(0, true);
  grid.ShowAll();
  EXPECT_THAT(Hidden(), ElementsAre(false, false, false, false));
  EXPECT_FALSE(table.RowHidden(0));
  EXPECT_THAT(Column(0), ElementsAre("CV", "MV", "cv", "CV"));

  // With a single data row a filter changes nothing.
  Fill({"MV"});
  grid.FilterBy(0, "CV");
  EXPECT_THAT(Hidden(), ElementsAre(false));
}

TEST_F(SortGridTest, RowAndColumnEditing) {
  Fill({"a", "b", "c"});
  grid.HideRow(0); // header rows are never hidden
  EXPECT_FALSE(grid.RowHidden(0));

  // With four rows, -1 gives index 3, so the empty row goes in before "c".
  grid.InsertRow(-1); // count + index: before the last row
  EXPECT_THAT(Column(0), ElementsAre("a", "b", "", "c"));
  // Five rows minus 100 is below 0, so the row goes in at 0, ahead of the header; the table now
  // has six rows.
  grid.InsertRow(-100); // floored at 0
  EXPECT_EQ(table.Cell(0, 0), "");
  // Index 99 lies past the six rows, so the new row is added as row 6.
  grid.InsertRow(99); // past the end appends
  EXPECT_EQ(table.RowCount(), 7);
  EXPECT_EQ(table.Cell(0, 6), "");
  // First removes the row added at the top, which puts the header back at row 0, then removes the
  // appended last row.
  grid.DeleteRow(0);
  grid.DeleteRow(5);
  EXPECT_THAT(Column(0), ElementsAre("a", "b", "", "c"));

  // Unlike grid.InsertRow, which puts the new row before the given one, InsertGridRow at the last
  // row appends after it.
  InsertGridRow(table, 4); // at the last row: appended after it
  EXPECT_THAT(Column(0), ElementsAre("a", "b", "", "c", ""));
  InsertGridRow(table, 1); // elsewhere: inserted at the index
  EXPECT_THAT(Column(0), ElementsAre("", "a", "b", "", "c", ""));
  // Undoes the insert at row 1, leaving a, b, empty, c, empty.
  DeleteGridRow(table, 1);

  table.SetDefaultColWidth(64);
  // The width is the default times the factor: 64 × 2.5 = 160.
  grid.ShowCol(1, 2.5);
  EXPECT_EQ(table.ColWidth(1), 160);
  grid.HideCol(1);
  EXPECT_TRUE(grid.ColHidden(1));
  // ShowGridCol takes no factor and restores the default 64.
  ShowGridCol(table, 1);
  EXPECT_EQ(table.ColWidth(1), 64);
  HideGridCol(table, 0);
  // Hiding a column sets its width to 0.
  EXPECT_EQ(table.ColWidth(0), 0);
}

TEST_F(SortGridTest, IndexOutsideTheTableRaises) {
  // Two columns and three rows, so column indexes run 0 to 1 and row indexes 0 to 2.
  Fill({"a", "b"});
  EXPECT_THROW(table.Cell(2, 1), Error);
  EXPECT_THROW(table.Cell(0, 3), Error);
  EXPECT_THROW(table.SetCell(-1, 0, "x"), Error);
  EXPECT_THROW(grid.SwapRows(1, 3), Error);
  EXPECT_THROW(grid.HideRow(3), Error);
  EXPECT_THROW(grid.HideRow(-1), Error);
  EXPECT_THROW(grid.ShowCol(2, 1.0), Error);
  EXPECT_THROW(grid.DeleteRow(3), Error);
  // Unlike grid.InsertRow, which clamps its index, InsertGridRow raises for a row past the end.
  EXPECT_THROW(InsertGridRow(table, 3), Error);
  // Asks for more fixed rows than the table's three rows.
  EXPECT_THROW(table.SetFixedRows(4), Error);
  TSortedStringGrid unbound;
  // A grid never bound through Init has no table to work on.
  EXPECT_THROW(unbound.ShowAll(), Error);
  // A failed call leaves the table as it was.
  EXPECT_THAT(Column(0), ElementsAre("a", "b"));
}

TEST_F(SortGridTest, FileToGridShapes) {
  test::TempDir dir;
  // A byte-order mark, mixed line ends, an empty line inside, a wide line, a lone "-" and
  // trailing empty lines.
  const std::string file = dir.Write("t.txt", "\xEF\xBB\xBF"
                                              "k|a||b\r\n\r\nx|y|z|w\rq|-\n|\n\n\n");
  StringTable t;
  // This old shape and its fixed rows are all replaced by the read.
  t.SetColCount(9);
  t.SetRowCount(9);
  t.SetFixedRows(2);
  ASSERT_TRUE(FileToGrid(file, "|", false, t));
  EXPECT_EQ(t.FixedRows(), 0);
  // The empty line inside stays a row. The trailing lines, the lone | among them, carry no field
  // and add no rows.
  ASSERT_EQ(t.RowCount(), 4);
  // One column more than the widest line, which has four fields.
  ASSERT_EQ(t.ColCount(), 5);
  const std::vector<std::vector<std::string>> want = {
      {"k", "a", "b", "", ""}, {"", "", "", "", ""}, {"x", "y", "z", "w", ""}, {"q", "", "", "", ""}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c)
      EXPECT_EQ(t.Cell(c, r), want[r][c]) << c << "," << r;

  // With the third argument true, the same file gains a header row and a header column numbered
  // from 1. That gives five rows and six columns, with each cell shifted by one.
  ASSERT_TRUE(FileToGrid(file, "|", true, t));
  ASSERT_EQ(t.RowCount(), 5);
  ASSERT_EQ(t.ColCount(), 6);
  EXPECT_EQ(t.Cell(1, 1), "k");
  EXPECT_EQ(t.Cell(4, 3), "w");
  for (int c = 1; c < 6; ++c)
    EXPECT_EQ(t.Cell(c, 0), std::string(1, static_cast<char>('0' + c)));
  for (int r = 1; r < 5; ++r)
    EXPECT_EQ(t.Cell(0, r), std::string(1, static_cast<char>('0' + r)));
  EXPECT_EQ(t.Cell(0, 0), "");

  // A missing file raises Error.
  EXPECT_THROW(FileToGrid((dir.Path() / "missing.txt").string(), "|", false, t), Error);
  EXPECT_EQ(t.RowCount(), 5); // untouched by the failed read
}

TEST_F(SortGridTest, TextToGridKeepsFixedRowsAndWidensByOne) {
  test::TempDir dir;
  // Fields split on blanks and tabs. The double blank gives an empty field, which is dropped, and
  // the empty second line stays a row.
  const std::string file = dir.Write("m.txt", "1 2\t3\n\n4  5\n");
  StringTable t;
  t.SetColCount(2);
  t.SetRowCount(6);
  t.SetFixedRows(1);
  // Row 5 lies beyond the four rows the read leaves, so this cell does not survive.
  t.SetCell(1, 5, "old");
  ASSERT_TRUE(TextToGrid(file, t));
  EXPECT_EQ(t.FixedRows(), 1);
  // Three fields in the widest line, plus the numbering column.
  ASSERT_EQ(t.ColCount(), 4);
  // The header row plus three lines, the empty one included.
  ASSERT_EQ(t.RowCount(), 4);
  EXPECT_THAT((std::vector<std::string>{t.Cell(1, 1), t.Cell(2, 1), t.Cell(3, 1)}),
              ElementsAre("1", "2", "3"));
  EXPECT_THAT((std::vector<std::string>{t.Cell(1, 3), t.Cell(2, 3), t.Cell(3, 3)}),
              ElementsAre("4", "5", ""));
  // Column 0 numbers the rows and row 0 numbers the columns.
  EXPECT_EQ(t.Cell(0, 3), "3");
  EXPECT_EQ(t.Cell(3, 0), "3");
}

TEST_F(SortGridTest, FileLinesRunAcrossTheReadBlocks) {
  test::TempDir dir;
  // The carriage return of a CRLF is the last byte of the first 64 KiB block, its line feed the
  // first of the next; a later line is longer than two blocks.
  const std::string first(65536 - 3 - 1, 'a');
  // Longer than two 64 KiB blocks, which together hold 131072 bytes.
  const std::string longLine(150000, 'c');
  const std::string file =
      dir.Write("big.txt", "\xEF\xBB\xBF" + first + "\r\nx|y\r\r\n" + longLine + "\nlast");
  std::vector<std::string> lines;
  ForEachFileLine(file, [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(lines, (std::vector<std::string>{first, "x|y", "", longLine, "last"}));

  // A CRLF counts as one end, and a lone CR or LF as one each, so LF, CRLF, CR gives three empty
  // lines. A file holding only the mark gives no lines, and an incomplete mark stays in the text.
  const struct {
    const char *bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\n\n", {"", ""}},
      {"\r\n\r", {"", ""}},
      {"\n\r\n\r", {"", "", ""}},
      {"\xEF\xBB\xBF", {}},
      {"\xEF\xBB"
       "a\n",
       {"\xEF\xBB"
        "a"}},
      {"a\rb\n", {"a", "b"}},
  };
  for (const auto &c : cases) {
    lines.clear();
    ForEachFileLine(dir.Write("small.txt", c.bytes),
                    [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, c.lines) << c.bytes;
  }
  // A missing file raises Error rather than giving no lines.
  EXPECT_THROW(ForEachFileLine((dir.Path() / "missing.txt").string(), [](std::string_view) {}), Error);
}

TEST_F(SortGridTest, SplitFieldsDropsEmptyFieldsAndALastLoneDash) {
  std::string many;
  // Builds 105 fields, f0 to f104, each followed by |.
  for (int k = 0; k < 105; ++k)
    many += "f" + std::to_string(k) + "|";
  // A lone - is dropped only when it is the last field as split. In a|-| an empty field follows
  // it, so it stays; "--" is not a lone dash.
  const struct {
    std::string line;
    std::vector<std::string> fields;
  } cases[] = {
      {"", {}},
      {"|||", {}},
      {"a||b", {"a", "b"}},
      {"|a|", {"a"}},
      {"a|-", {"a"}},
      {"-", {}},
      {"a|-|", {"a", "-"}},
      {"a|-|b", {"a", "-", "b"}},
      {"a|--", {"a", "--"}},
      {"Имя|Значение", {"Имя", "Значение"}},
  };
  // Reused for every call, and each call replaces its content, as each case compares the whole
  // list. The views point into the line passed in.
  std::vector<std::string_view> fields;
  for (const auto &c : cases) {
    SplitFields(c.line, "|", fields);
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), c.fields) << c.line;
  }
  // Each character of the separator string separates on its own, so a blank and a tab both split.
  SplitFields("a b\tc", " \t", fields);
  EXPECT_EQ(fields.size(), 3u);
  // At most 101 fields, as the lists the fields once went through hold.
  SplitFields(many, "|", fields);
  // The 105 fields are cut after the 101st, which is f100.
  ASSERT_EQ(fields.size(), 101u);
  EXPECT_EQ(fields.back(), "f100");
}

} // namespace
} // namespace zr
