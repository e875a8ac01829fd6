/*
 * Loads an attribute table from a '|'-separated text file into a grid, either an external one or
 * one the editor owns, and answers lookups of names, captions, values and code characters. A load
 * reads directive lines that set the column mode and the view and keeps the other lines as rows of
 * key, caption, value and code. It then adds a header row, arranges the rows by view and indexes
 * the codes by key. Lookups by row read the live table; lookups by key use the load-time index, so
 * later sorting does not change their answers. Done points the editor back at its own empty,
 * hidden table.
 */
#include "model/uDatabase.h"

#include <algorithm>
#include <filesystem>

#include "model/znContext.h"
#include "model/znConvert.h"

namespace zr {

namespace {

// Column layout of every row: key, caption, value and a code whose characters are type, access and
// flags.
constexpr int kKeyCol = 0;
constexpr int kCaptionCol = 1;
constexpr int kValueCol = 2;
constexpr int kCodeCol = 3;
constexpr int kShownCols = 4;

// A directive replaces the mode; its fourth character sets the view unless the table is hidden.
void ReadDirective(std::string_view field, std::string &mode, std::uint8_t &view) {
  // The whole field becomes the mode, whose first three characters later pick the shown columns. A
  // hidden view is sticky: once 'h' is read, later directives cannot change it. E.g. "++-s" sets
  // the short view; "+-" changes only the mode.
  mode = field;
  if (view == avHidden || field.size() < 4) return;
  switch (field[3]) {
  case 'n':
    view = avNormal;
    break;
  case 's':
    view = avShort;
    break;
  case 'a':
    view = avAll;
    break;
  case 'h':
    view = avHidden;
    break;
  default:
    break;
  }
}

} // namespace

TAttrEditor::TAttrEditor(const TAttrEditor &other)
    : TSortedStringGrid(other), Own_(other.Own_), External_(other.External_), Mode_(other.Mode_),
      View_(other.View_), RowCount_(other.RowCount_), Index_(other.Index_), Codes_(other.Codes_) {
  // The copied base pointer would still aim at the other editor's own table, so it is re-aimed at
  // this copy's; an external grid stays shared.
  if (!External_) TSortedStringGrid::Init(&Own_, 1);
}

TAttrEditor &TAttrEditor::operator=(const TAttrEditor &other) {
  if (this == &other) return *this;
  TSortedStringGrid::operator=(other);
  Own_ = other.Own_;
  External_ = other.External_;
  Mode_ = other.Mode_;
  View_ = other.View_;
  RowCount_ = other.RowCount_;
  Index_ = other.Index_;
  Codes_ = other.Codes_;
  // Same re-aiming as in the copy constructor.
  if (!External_) TSortedStringGrid::Init(&Own_, 1);
  return *this;
}

void TAttrEditor::Init(StringTable *grid) {
  // A null grid makes the editor use its own fresh table, hidden by default; an external grid
  // starts in the normal view.
  External_ = grid != nullptr;
  Own_ = StringTable{};
  TSortedStringGrid::Init(External_ ? grid : &Own_, 1);
  Mode_ = External_ ? "+++n" : "+++h";
  View_ = External_ ? avNormal : avHidden;
  RowCount_ = 0;
  Index_.Clear();
  Codes_.clear();
}

void TAttrEditor::Done() {
  // Later lookups then find nothing instead of touching a freed grid.
  Init(nullptr);
}

void TAttrEditor::LoadFromFile(const std::string &fileName) {
  std::error_code ec;
  // A missing path or a directory only notifies, when a notifier is set, and leaves the table
  // unchanged.
  if (!std::filesystem::is_regular_file(fileName, ec)) {
    if (ctx().Notifier) ctx().Notifier("Файл " + fileName + " на указанном месте не обнаружено!");
    return;
  }
  // Only attribute lines become rows, cut to the four columns, so that memory follows the kept
  // rows; comments, blank lines and directives are dropped as they are read. The table is built
  // aside, so that a failed read changes nothing.
  StringTable &g = Table();
  StringTable rows;
  rows.SetDefaultColWidth(g.DefaultColWidth());
  rows.SetColCount(kShownCols);
  std::string mode = Mode_;
  std::uint8_t view = View_;
  std::vector<std::string_view> fields;
  ForEachFileLine(fileName, [&](std::string_view line) {
    SplitFields(line, "|", fields);
    // SplitFields drops empty runs, so fields[0] is never empty and its first character can be
    // read; '/' marks a comment line.
    if (fields.empty() || fields[0][0] == '/') return;
    if (fields[0][0] == '+' || fields[0][0] == '-') {
      ReadDirective(fields[0], mode, view);
      return;
    }
    // Fields past the fourth are dropped; a line with fewer leaves the later cells empty.
    const int r = rows.RowCount();
    rows.InsertRow(r);
    for (std::size_t k = 0; k < fields.size() && k < static_cast<std::size_t>(kShownCols); ++k)
      rows.SetCell(static_cast<int>(k), r, std::string(fields[k]));
  });
  // Replaces the table whole, including the column widths, which rows took from the old default
  // width.
  g = std::move(rows);
  Mode_ = std::move(mode);
  View_ = view;
  // Counted before the header is inserted, so RowCount_ is the number of loaded data rows; IndexOf
  // and BuildIndex search no further.
  RowCount_ = g.RowCount();
  g.InsertRow(0);
  g.SetCell(kKeyCol, 0, "Параметр");
  g.SetCell(kCaptionCol, 0, "Название");
  g.SetCell(kValueCol, 0, "Значение");
  g.SetFixedRows(1);
  // Rows are arranged before the index is built, so the index holds keys in the view's order.
  SetView(View_);
  HideCol(kCodeCol);
  BuildIndex();
  if (View_ == avHidden) return;
  // Mode characters 0..2 show or hide key, caption and value; a shown column gets the default
  // width times its factor, so the caption gets 160 at width 64. E.g. mode "+-+n" shows key and
  // value and hides the caption.
  static constexpr double kFactor[3] = {1.0, 2.5, 1.0};
  for (int c = 0; c < 3; ++c) {
    if (Mode_.size() > static_cast<std::size_t>(c) && Mode_[static_cast<std::size_t>(c)] == '+')
      ShowCol(c, kFactor[c]);
    else
      HideCol(c);
  }
}

int TAttrEditor::Count() const {
  // The header row is not counted; an empty table gives 0.
  return std::max(0, Table().RowCount() - 1);
}

void TAttrEditor::SetView(std::uint8_t view) {
  View_ = view;
  StringTable &g = Table();
  const int last = g.RowCount() - 1;
  // The all view shows every data row, including those an earlier view hid.
  if (view == avAll) {
    // Rows hidden by an earlier view belong to the all view too.
    for (int r = FirstDataRow(); r <= last; ++r)
      ShowRow(r);
    return;
  }
  // Any other view leaves the rows as they are, and so does a table without a code column.
  if ((view != avNormal && view != avShort) || g.ColCount() <= kCodeCol) return;
  int i = FirstDataRow();
  // Rows whose access character (code position 1) is not 'h' in the normal view, or is 'w' in the
  // short view, are gathered at the top in their order; shorter codes never qualify. E.g. access
  // h, w, a in normal view: w swaps to row 1, a to row 2, and h ends in row 3, hidden.
  for (int j = FirstDataRow(); j <= last; ++j) {
    const std::string &code = g.Cell(kCodeCol, j);
    if (code.size() < 2) continue;
    const bool taken = view == avNormal ? code[1] != 'h' : code[1] == 'w';
    if (!taken) continue;
    SwapRows(j, i);
    // A row taken now may have been hidden by an earlier view.
    ShowRow(i);
    ++i;
  }
  for (int r = i; r <= last; ++r)
    HideRow(r);
}

const std::string &TAttrEditor::GetName(int row) const {
  return Table().Cell(kKeyCol, row);
}

const std::string &TAttrEditor::GetCaption(int row) const {
  return Table().Cell(kCaptionCol, row);
}

const std::string &TAttrEditor::GetValue(int row) const {
  return Table().Cell(kValueCol, row);
}

void TAttrEditor::SetValue(int row, std::string text) {
  Table().SetCell(kValueCol, row, std::move(text));
}

TAttrRow TAttrEditor::GetRow(int row) const {
  return TAttrRow{GetName(row), GetValue(row), AccessChar(row)};
}

int TAttrEditor::IndexOf(std::string_view key) const {
  const StringTable &g = Table();
  // A table without columns has no key cells to read; 0 also means not found, since row 0 is the
  // header.
  if (g.ColCount() == 0) return 0;
  // Only rows from the load are searched and the first match ignoring ASCII case wins; rows added
  // since are skipped and deleted rows cut the range.
  const int n = std::min(RowCount_, g.RowCount() - 1);
  for (int r = 1; r <= n; ++r)
    if (EqualsAsciiNoCase(g.Cell(kKeyCol, r), key)) return r;
  return 0;
}

char TAttrEditor::CodeChar(int row, std::size_t pos) const {
  const std::string &code = Table().Cell(kCodeCol, row);
  // Positions past the code's end read as a space.
  return pos < code.size() ? code[pos] : ' ';
}

char TAttrEditor::AccessChar(int row) const {
  return CodeChar(row, 1);
}

char TAttrEditor::TypeChar(int row) const {
  return CodeChar(row, 0);
}

char TAttrEditor::FlagChar(int row, int n) const {
  // Flag n is code character n + 1, e.g. flag 1 is the third character; n below 1 gives a space.
  return n < 1 ? ' ' : CodeChar(row, static_cast<std::size_t>(n) + 1);
}

// Rows the load arranged, in their order, so that a key found twice answers as IndexOf does.
void TAttrEditor::BuildIndex() {
  // Codes_ holds each indexed row's code, and the index maps the key to its place there.
  Index_.Clear();
  Codes_.clear();
  const StringTable &g = Table();
  const int n = std::min(RowCount_, g.RowCount() - 1);
  for (int r = 1; r <= n; ++r) {
    Index_.Add(g.Cell(kKeyCol, r), static_cast<std::int32_t>(Codes_.size()));
    Codes_.push_back(g.Cell(kCodeCol, r));
  }
}

char TAttrEditor::CodeCharOf(std::string_view key, std::size_t pos) const {
  const std::int32_t at = Index_.Find(key);
  // A key not in the index reads as a space, like a short code; these answers come from the
  // load-time copy and do not follow later edits of the code cells.
  if (at < 0) return ' ';
  const std::string &code = Codes_[static_cast<std::size_t>(at)];
  return pos < code.size() ? code[pos] : ' ';
}

char TAttrEditor::AccessCharOf(std::string_view key) const {
  return CodeCharOf(key, 1);
}

char TAttrEditor::TypeCharOf(std::string_view key) const {
  return CodeCharOf(key, 0);
}

char TAttrEditor::FlagCharOf(std::string_view key, int n) const {
  return n < 1 ? ' ' : CodeCharOf(key, static_cast<std::size_t>(n) + 1);
}

bool TAttrEditor::Arranged(int col, int row) const {
  const StringTable &g = Table();
  // Only an external, shown grid with at least the four columns and an in-range cell gets an
  // answer from EditingFor or CellBackground; otherwise they give nullopt.
  return External_ && View_ != avHidden && g.ColCount() >= kShownCols && row >= 0 && row < g.RowCount() &&
         col >= 0 && col < g.ColCount();
}

std::optional<bool> TAttrEditor::EditingFor(int col, int row) const {
  if (!Arranged(col, row)) return std::nullopt;
  const std::string &code = Table().Cell(kCodeCol, row);
  // The header row and rows with codes shorter than 2 give no answer; otherwise only the value
  // column of an 'a' or 'w' row is editable.
  if (code.size() < 2) return std::nullopt;
  return col == kValueCol && (code[1] == 'a' || code[1] == 'w');
}

std::optional<std::uint32_t> TAttrEditor::CellBackground(int col, int row) const {
  if (!Arranged(col, row)) return std::nullopt;
  std::uint32_t color = kColorWhite;
  // Later steps override earlier ones: key and caption columns and any row with access 'r' are
  // pale, and the header row wins over both.
  if (col == kKeyCol || col == kCaptionCol) color = kColorPale;
  if (AccessChar(row) == 'r') color = kColorPale;
  if (row == 0) color = kColorHeader;
  return color;
}

std::string LeftChars(const std::string &text, std::uint8_t n) {
  std::size_t chars = 0;
  // The text is cut just before the (n+1)th lead byte, any byte not of the form 10xxxxxx; e.g.
  // "ёж!" with n 2 cuts at '!' and gives "ёж", while fewer than n characters return the whole
  // text.
  for (std::size_t k = 0; k < text.size(); ++k) {
    // Count lead bytes only, so a multibyte character is never split.
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80 && chars++ == n) return text.substr(0, k);
  }
  return text;
}

} // namespace zr
