/*
 * Keeps a table of text cells with an integer tag per cell, a hidden flag per row and a width per
 * column, checking every index and raising zr::Error on a bad one. TSortedStringGrid works on a
 * table it does not own: it sorts and filters the data rows by hiding them, never removing them.
 * Every call that reaches the table raises until Init has given it one. The file readers stream a
 * file line by line through ForEachFileLine and split each line with SplitFields. They collect the
 * filled lines aside and only then lay them into the table, so a read that raises leaves the table
 * as it was.
 */
#include "model/sortgrid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>

#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"

namespace zr {

namespace {

// Writes the decimal digits of the index; 16 bytes hold any int with its sign, so to_chars cannot
// run out of room.
std::string IndexText(int index) {
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, index);
  return std::string(buf, res.ptr);
}

// Every bad index or count gets this one message form; e.g. "индекс строки" with 7 gives "Ошибка:
// индекс строки 7 вне таблицы!".
[[noreturn]] void IndexError(const char *what, int index) {
  throw Error(std::string("Ошибка: ") + what + " " + IndexText(index) + " вне таблицы!");
}

} // namespace

// ---- StringTable ----

void StringTable::CheckRow(int row) const {
  // Valid rows are 0..RowCount()-1, so on an empty table every row index raises.
  if (row < 0 || row >= RowCount()) IndexError("индекс строки", row);
}

void StringTable::CheckCol(int col) const {
  if (col < 0 || col >= Cols_) IndexError("индекс столбца", col);
}

// Sized to the current column count, with empty texts, zero tags and shown; SetRowCount and
// InsertRow both build rows here, so every row holds Cols_ cells.
StringTable::Row StringTable::NewRow() const {
  Row r;
  r.Text.resize(static_cast<std::size_t>(Cols_));
  r.Tag.resize(static_cast<std::size_t>(Cols_), 0);
  return r;
}

// Growing appends fresh rows and shrinking drops rows from the end; the fixed-row count is clamped
// so it never exceeds the row count.
void StringTable::SetRowCount(int count) {
  if (count < 0) IndexError("число строк", count);
  Rows_.resize(static_cast<std::size_t>(count), NewRow());
  Fixed_ = std::min(Fixed_, count);
}

// Widens or cuts every row and the width list together; new columns get the current default width,
// and cutting discards the texts, tags and widths beyond the new count.
void StringTable::SetColCount(int count) {
  if (count < 0) IndexError("число столбцов", count);
  Cols_ = count;
  Widths_.resize(static_cast<std::size_t>(count), DefaultWidth_);
  for (auto &r : Rows_) {
    r.Text.resize(static_cast<std::size_t>(count));
    r.Tag.resize(static_cast<std::size_t>(count), 0);
  }
}

void StringTable::SetFixedRows(int count) {
  if (count < 0 || count > RowCount()) IndexError("число фиксированных строк", count);
  Fixed_ = count;
}

// Negative widths are stored as 0, which the grid reads as a hidden column.
void StringTable::SetDefaultColWidth(int width) {
  DefaultWidth_ = std::max(0, width);
}

const std::string &StringTable::Cell(int col, int row) const {
  CheckCol(col);
  CheckRow(row);
  return Rows_[static_cast<std::size_t>(row)].Text[static_cast<std::size_t>(col)];
}

void StringTable::SetCell(int col, int row, std::string text) {
  CheckCol(col);
  CheckRow(row);
  Rows_[static_cast<std::size_t>(row)].Text[static_cast<std::size_t>(col)] = std::move(text);
}

std::int64_t StringTable::Tag(int col, int row) const {
  CheckCol(col);
  CheckRow(row);
  return Rows_[static_cast<std::size_t>(row)].Tag[static_cast<std::size_t>(col)];
}

void StringTable::SetTag(int col, int row, std::int64_t tag) {
  CheckCol(col);
  CheckRow(row);
  Rows_[static_cast<std::size_t>(row)].Tag[static_cast<std::size_t>(col)] = tag;
}

bool StringTable::RowHidden(int row) const {
  CheckRow(row);
  return Rows_[static_cast<std::size_t>(row)].Hidden;
}

void StringTable::SetRowHidden(int row, bool hidden) {
  CheckRow(row);
  Rows_[static_cast<std::size_t>(row)].Hidden = hidden;
}

int StringTable::ColWidth(int col) const {
  CheckCol(col);
  return Widths_[static_cast<std::size_t>(col)];
}

void StringTable::SetColWidth(int col, int width) {
  CheckCol(col);
  Widths_[static_cast<std::size_t>(col)] = std::max(0, width);
}

// The default width is kept, so columns added after a clear still start at it.
void StringTable::Clear() {
  Rows_.clear();
  Widths_.clear();
  Cols_ = 0;
  Fixed_ = 0;
}

// Unlike the cell accessors, a row equal to RowCount() is accepted here and appends.
void StringTable::InsertRow(int row) {
  if (row < 0 || row > RowCount()) IndexError("индекс строки", row);
  Rows_.insert(Rows_.begin() + row, NewRow());
}

// Deleting a header row shrinks the fixed-row count so it stays within the rows left.
void StringTable::DeleteRow(int row) {
  CheckRow(row);
  Rows_.erase(Rows_.begin() + row);
  Fixed_ = std::min(Fixed_, RowCount());
}

void StringTable::SwapRows(int a, int b) {
  CheckRow(a);
  CheckRow(b);
  std::swap(Rows_[static_cast<std::size_t>(a)], Rows_[static_cast<std::size_t>(b)]);
}

// Folds the any-sign result of std::string::compare, a raw byte comparison, to -1, 0 or 1.
int CompareBytes(const std::string &a, const std::string &b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- TSortedStringGrid ----

void TSortedStringGrid::Init(StringTable *grid, int firstDataRow) {
  Grid_ = grid;
  FirstDataRow_ = firstDataRow;
}

// Every grid operation goes through here, so using the grid before Init raises instead of
// dereferencing null.
StringTable &TSortedStringGrid::Table() const {
  if (!Grid_) throw Error("Ошибка: таблица не задана!");
  return *Grid_;
}

void TSortedStringGrid::Sort(int col, int kind, int direction) {
  StringTable &g = Table();
  const int last = g.RowCount() - 1;
  // Nothing to do with at most one data row; e.g. 3 rows with FirstDataRow 1 leave two data rows,
  // which are sorted.
  if (g.RowCount() - FirstDataRow_ <= 1 || kind == skNone) return;
  const TTextCollator collate = ctx().TextCollator ? ctx().TextCollator : TTextCollator(CompareBytes);
  const bool ascending = direction == sdAscending;
  // Each shown row p is compared with every later shown row q and exchanged when out of order.
  // Ascending 3,1,2: the first row swaps with 1 to give 1,3,2, then the second swaps with 2 to
  // give 1,2,3. Both rows of a swap are shown, so hidden rows never move; a negative FirstDataRow
  // starts at row 0.
  for (int p = std::max(FirstDataRow_, 0); p < last; ++p) {
    if (g.RowHidden(p)) continue;
    for (int q = p + 1; q <= last; ++q) {
      if (g.RowHidden(q)) continue;
      // Kinds other than numeric and text never exchange, so they leave the rows unchanged.
      bool exchange = false;
      if (kind == skNumeric) {
        const double x = TextToFloat(g.Cell(col, p));
        const double y = TextToFloat(g.Cell(col, q));
        exchange = ascending ? y < x : y > x;
      } else if (kind == skText) {
        const int c = collate(g.Cell(col, p), g.Cell(col, q));
        exchange = ascending ? c > 0 : c < 0;
      }
      if (exchange) SwapRows(p, q);
    }
  }
}

// skNone returns at once, so this leaves the rows as they are.
void TSortedStringGrid::NoSort() {
  Sort(0, skNone, sdAscending);
}

void TSortedStringGrid::Filter(int col, const std::string &text, bool showEqual) {
  StringTable &g = Table();
  // Fewer than two data rows are left as they are, hidden or not.
  if (g.RowCount() - FirstDataRow_ < 2) return;
  for (int r = std::max(FirstDataRow_, 0); r < g.RowCount(); ++r) {
    // A row is shown when (cell equals text) matches showEqual: FilterBy shows equal rows and
    // hides the rest, FilterOut the reverse. Every data row is set either way, so a new filter
    // replaces the previous one rather than narrowing it.
    if ((g.Cell(col, r) == text) == showEqual)
      ShowRow(r);
    else
      HideRow(r);
  }
}

void TSortedStringGrid::FilterBy(int col, const std::string &text) {
  Filter(col, text, true);
}

void TSortedStringGrid::FilterOut(int col, const std::string &text) {
  Filter(col, text, false);
}

void TSortedStringGrid::ShowAll() {
  StringTable &g = Table();
  // Header rows are shown too; with fewer than two rows nothing changes.
  if (g.RowCount() < 2) return;
  for (int r = 0; r < g.RowCount(); ++r)
    g.SetRowHidden(r, false);
}

void TSortedStringGrid::SwapRows(int a, int b) {
  Table().SwapRows(a, b);
}

void TSortedStringGrid::HideRow(int row) {
  StringTable &g = Table();
  if (row >= FirstDataRow_)
    g.SetRowHidden(row, true);
  else
    (void)g.RowHidden(row); // a header row stays as it is, but a bad index still raises
}

void TSortedStringGrid::ShowRow(int row) {
  Table().SetRowHidden(row, false);
}

bool TSortedStringGrid::RowHidden(int row) const {
  return Table().RowHidden(row);
}

void TSortedStringGrid::InsertRow(int index) {
  StringTable &g = Table();
  // E.g. with 5 rows, -1 gives 4 (before the last row) and -9 gives 0; an index past the end is
  // cut to RowCount() and appends.
  if (index < 0) index = std::max(0, g.RowCount() + index);
  g.InsertRow(std::min(index, g.RowCount()));
}

void TSortedStringGrid::DeleteRow(int row) {
  Table().DeleteRow(row);
}

void TSortedStringGrid::HideCol(int col) {
  Table().SetColWidth(col, 0);
}

void TSortedStringGrid::ShowCol(int col, double factor) {
  StringTable &g = Table();
  // Rounded to nearest; e.g. default 64 and factor 2.5 give 160.
  g.SetColWidth(col, static_cast<int>(std::lround(g.DefaultColWidth() * factor)));
}

bool TSortedStringGrid::ColHidden(int col) const {
  // Any column of width 0 counts as hidden, whichever call set it.
  return Table().ColWidth(col) == 0;
}

// ---- file readers ----

void ForEachFileLine(const std::string &fileName, const std::function<void(std::string_view)> &line) {
  // Binary mode keeps every CR byte, so line ends are found here the same way on every platform.
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw Error("Ошибка: не удалось прочитать файл " + fileName + "!");
  // 64 KiB per read; only a line that spans blocks is copied into pending.
  std::vector<char> block(std::size_t{1} << 16);
  std::string pending; // the start of a line that runs past the block
  bool first = true, afterCR = false;
  for (;;) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    // A short last read sets eof but still reports its bytes; the read after it returns 0 and ends
    // the loop.
    if (got == 0) break;
    std::string_view text(block.data(), got);
    // A byte-order mark would otherwise become part of the first field.
    if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Only the first block starts the file, so the mark is looked for just once.
    first = false;
    std::size_t from = 0;
    // A CR that ended the previous block may be the first half of a CRLF; its LF is skipped so it
    // does not yield an extra empty line.
    if (afterCR && !text.empty() && text[0] == '\n') from = 1;
    afterCR = false;
    for (std::size_t k = from; k < text.size(); ++k) {
      const char c = text[k];
      if (c != '\r' && c != '\n') continue;
      // Two terminators in a row pass an empty line, e.g. "a\n\nb" gives a, empty, b; the piece
      // goes straight from the block when nothing is pending.
      const std::string_view piece = text.substr(from, k - from);
      if (pending.empty()) {
        line(piece);
      } else {
        pending.append(piece);
        line(pending);
        pending.clear();
      }
      // CRLF counts as one end: the LF is stepped over, or remembered in afterCR when the CR is
      // the block's last byte.
      if (c == '\r') {
        if (k + 1 == text.size())
          afterCR = true;
        else if (text[k + 1] == '\n')
          ++k;
      }
      from = k + 1;
    }
    // The tail after the last terminator waits for the next block or for the end of the file.
    pending.append(text.substr(from));
  }
  // eof and fail are the normal end of reading; only bad means a read error.
  if (in.bad()) throw Error("Ошибка: не удалось прочитать файл " + fileName + "!");
  // A final line without a terminator is still passed; after a terminator pending is empty, so no
  // empty last line is passed.
  if (!pending.empty()) line(pending);
}

// The fields are views into the line, so a caller must copy them before the line's storage
// changes.
void SplitFields(std::string_view line, std::string_view separators, std::vector<std::string_view> &fields) {
  fields.clear();
  // A byte table marks the separators, so each character is checked in constant time.
  bool isSeparator[256] = {};
  for (char c : separators)
    isSeparator[static_cast<unsigned char>(c)] = true;
  std::size_t start = 0;
  // k runs one past the end so that the end of the line closes the last field.
  for (std::size_t k = 0; k <= line.size(); ++k) {
    if (k < line.size() && !isSeparator[static_cast<unsigned char>(line[k])]) continue;
    const std::string_view field = line.substr(start, k - start);
    start = k + 1;
    // Empty runs are skipped, so repeated separators act as one: "a||b" with "|" gives a, b.
    if (field.empty()) continue;
    // Only the last run is checked: "a|-|b" keeps three fields while "a|b|-" gives a, b.
    if (k == line.size() && field == "-") break;
    // Once VectorHigh + 1 fields are held, the rest of the line is dropped.
    if (fields.size() > static_cast<std::size_t>(VectorHigh)) break;
    fields.push_back(field);
  }
}

namespace {

// The filled lines of a file: their line numbers and fields.
struct FilledLines {
  // Zero-based line numbers of the lines that gave fields, parallel to fields.
  std::vector<int> at;
  std::vector<std::vector<std::string>> fields;
  // Every line read, filled or not.
  int lines = 0;
  // Field count of the first filled line; widest stays 0 until one is read.
  int firstWidth = 0;
  int widest = 0;
};

FilledLines ReadFilledLines(const std::string &fileName, const std::string &separators) {
  FilledLines read;
  std::vector<std::string_view> fields;
  ForEachFileLine(fileName, [&](std::string_view line) {
    // The line number is taken before the empty check, so empty lines still count and keep their
    // place.
    const int i = read.lines++;
    SplitFields(line, separators, fields);
    if (fields.empty()) return;
    const int n = static_cast<int>(fields.size());
    // widest is 0 only before the first filled line, since n is at least 1 here.
    if (read.widest == 0) read.firstWidth = n;
    read.widest = std::max(read.widest, n);
    read.at.push_back(i);
    // The views point into the reader's block, so they are copied into strings here.
    read.fields.emplace_back(fields.begin(), fields.end());
  });
  return read;
}

// Lays the filled lines into the table; `shift` is 0 without headers and 1 with them. Empty lines
// between filled ones stay as rows; the column count follows the widest line plus `extraCols`,
// shrinking first to the first filled line's width plus `extraCols`, as line-by-line widening did.
void LinesToGrid(FilledLines &read, int shift, int extraCols, StringTable &grid) {
  const int lastFilled = read.at.empty() ? -1 : read.at.back();
  grid.SetRowCount(lastFilled + 1 + shift);
  if (read.widest > 0) {
    // Both calls end at widest + extraCols, but the first cut drops old texts, tags and widths
    // past firstWidth + extraCols, so those columns come back empty at the default width; e.g.
    // widths 2 and 5 with extraCols 1 give 3, then 6 columns.
    grid.SetColCount(read.firstWidth + extraCols);
    grid.SetColCount(read.widest + extraCols);
  }
  // The fields are moved into the cells, which is why read is taken by non-const reference.
  for (std::size_t j = 0; j < read.at.size(); ++j) {
    auto &fields = read.fields[j];
    for (std::size_t k = 0; k < fields.size(); ++k)
      grid.SetCell(static_cast<int>(k) + shift, read.at[j] + shift, std::move(fields[k]));
  }
  if (shift == 0) return;
  // Column c of row 0 holds c and row r of column 0 holds r, so a data row's number is its file
  // line plus one; cell (0,0) is left as it was.
  for (int c = 1; c < grid.ColCount(); ++c)
    grid.SetCell(c, 0, IndexText(c));
  for (int r = 1; r < grid.RowCount(); ++r)
    grid.SetCell(0, r, IndexText(r));
}

} // namespace

// Returns true whenever it returns; a failed read raises from the reader before the table is
// touched.
bool FileToGrid(const std::string &fileName, const std::string &separators, bool withHeaders,
                StringTable &grid) {
  // Read first so that a failed read leaves the table untouched.
  FilledLines read = ReadFilledLines(fileName, separators);
  grid.SetFixedRows(0);
  // Clear drops every width, so all columns restart at the default width.
  grid.Clear();
  // With headers the two extra columns are the header column and one empty column at the end;
  // without headers, one empty column at the end.
  LinesToGrid(read, withHeaders ? 1 : 0, withHeaders ? 2 : 1, grid);
  return true;
}

bool TextToGrid(const std::string &fileName, StringTable &grid) {
  FilledLines read = ReadFilledLines(fileName, " \t");
  // Exactly the widest line plus the header column; cells the file does not fill keep their old
  // texts, and the fixed rows stay unless fewer rows remain.
  LinesToGrid(read, 1, 1, grid);
  return true;
}

void DeleteGridRow(StringTable &grid, int row) {
  grid.DeleteRow(row);
}

void InsertGridRow(StringTable &grid, int index) {
  (void)grid.RowHidden(index); // the row at the index must exist
  // An index equal to RowCount() raised above, unlike StringTable::InsertRow, so an empty table
  // refuses every index; e.g. with 5 rows, index 4 appends at 5 and index 2 inserts before row 2.
  grid.InsertRow(index == grid.RowCount() - 1 ? index + 1 : index);
}

void HideGridCol(StringTable &grid, int col) {
  grid.SetColWidth(col, 0);
}

void ShowGridCol(StringTable &grid, int col) {
  // Shows at the plain default width, with no factor as in ShowCol.
  grid.SetColWidth(col, grid.DefaultColWidth());
}

} // namespace zr
