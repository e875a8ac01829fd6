#pragma once
// A widget-free string table and the sorted grid that arranges its rows.
// Rows are never removed to filter: a hidden row keeps its place and travels with its row.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

// Cells of text with an integer tag each, hidden rows, abstract column widths and fixed rows.
// Cells are addressed (column, row) as in the grids the GUI shows. Index errors raise zr::Error.
class StringTable {
public:
  static constexpr int kDefaultColWidth = 64;

  int RowCount() const { return static_cast<int>(Rows_.size()); }
  int ColCount() const { return Cols_; }
  void SetRowCount(int count);
  void SetColCount(int count);
  // Rows above FixedRows are the header; it never exceeds the row count.
  int FixedRows() const { return Fixed_; }
  void SetFixedRows(int count);
  int DefaultColWidth() const { return DefaultWidth_; }
  void SetDefaultColWidth(int width);

  const std::string &Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);
  std::int64_t Tag(int col, int row) const;
  void SetTag(int col, int row, std::int64_t tag);
  bool RowHidden(int row) const;
  void SetRowHidden(int row, bool hidden);
  int ColWidth(int col) const;
  void SetColWidth(int col, int width);

  // Removes every row and column.
  void Clear();
  // Inserts an empty, shown row before the given row (RowCount appends).
  void InsertRow(int row);
  void DeleteRow(int row);
  // Exchanges two rows whole: hidden state, texts and tags.
  void SwapRows(int a, int b);

private:
  struct Row {
    std::vector<std::string> Text;
    std::vector<std::int64_t> Tag;
    bool Hidden = false;
  };
  void CheckRow(int row) const;
  void CheckCol(int col) const;
  Row NewRow() const;

  std::vector<Row> Rows_;
  std::vector<int> Widths_;
  int Cols_ = 0;
  int Fixed_ = 0;
  int DefaultWidth_ = kDefaultColWidth;
};

// Compares two texts: below 0, 0 or above 0. The GUI injects the locale's collation.
using TTextCollator = std::function<int(const std::string &a, const std::string &b)>;
// Byte order of two texts; the collation used for text sorts when none is injected.
int CompareBytes(const std::string &a, const std::string &b);

enum TSortKind : int { skNumeric = 0, skText = 1, skNone = 2 };
enum TSortDir : int { sdAscending = 0, sdDescending = 1 };

// Sorts, filters, hides and shows the data rows of one table (not owned).
class TSortedStringGrid {
public:
  void Init(StringTable *grid, int firstDataRow);
  StringTable *Grid() const { return Grid_; }
  int FirstDataRow() const { return FirstDataRow_; }

  // An exchange sort over the shown data rows; hidden rows keep their places.
  // A malformed number raises and leaves the rows exchanged so far.
  void Sort(int col, int kind, int direction);
  void NoSort();
  void FilterBy(int col, const std::string &text);
  void FilterOut(int col, const std::string &text);
  void ShowAll();
  void SwapRows(int a, int b);
  // Header rows are never hidden.
  void HideRow(int row);
  void ShowRow(int row);
  bool RowHidden(int row) const;
  // A negative index counts back from the end (floored at 0); past the end appends.
  void InsertRow(int index);
  void DeleteRow(int row);
  void HideCol(int col);
  void ShowCol(int col, double factor);
  bool ColHidden(int col) const;

protected:
  StringTable &Table() const;

private:
  void Filter(int col, const std::string &text, bool showEqual);

  int FirstDataRow_ = 1;
  StringTable *Grid_ = nullptr;
};

// Calls `line` with every line of a text file (a line feed, a carriage return or both end one),
// reading in blocks so that memory does not grow with the file. A leading UTF-8 byte-order mark is
// dropped, and so is a last line that is empty; an unreadable file raises.
void ForEachFileLine(const std::string &fileName, const std::function<void(std::string_view)> &line);
// The fields of a line as the file readers split it: the runs between separator characters, at
// most 101, and a last run that is "-" alone dropped.
void SplitFields(std::string_view line, std::string_view separators, std::vector<std::string_view> &fields);
// Fills the table from a text file, one line a row, fields split at every separator character.
// With headers the data move one row and one column down and the header holds 1-based numbers.
// A leading UTF-8 byte-order mark is dropped; an unreadable file raises.
bool FileToGrid(const std::string &fileName, const std::string &separators, bool withHeaders,
                StringTable &grid);
// Numbers split at blanks and tabs, added with headers into a table that is not cleared first.
bool TextToGrid(const std::string &fileName, StringTable &grid);
void DeleteGridRow(StringTable &grid, int row);
// At the last row appends an empty row; otherwise inserts an empty row at the index.
void InsertGridRow(StringTable &grid, int index);
void HideGridCol(StringTable &grid, int col);
void ShowGridCol(StringTable &grid, int col);

} // namespace zr
