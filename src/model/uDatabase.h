#pragma once
// Parameter tables: per component kind the attribute keys with caption, value and type code,
// read from the settings files. The type code's letters: 1 value type, 2 access,
// 3-5 "+" when offered for MV, CV and DV.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/sortgrid.h"
#include "model/znKeyIndex.h"

namespace zr {

enum TAttrView : std::uint8_t { avNormal = 0, avShort = 1, avAll = 2, avHidden = 4 };

struct TAttrRow {
  std::string Key;
  std::string Value;
  char Access = ' ';
};

class TAttrEditor : public TSortedStringGrid {
public:
  static constexpr std::uint32_t kColorWhite = 0xFFFFFF;
  static constexpr std::uint32_t kColorPale = 0xF0F0F0;
  static constexpr std::uint32_t kColorHeader = 0xB0B0B0;
  static constexpr int kCellTextIndent = 3;

  // An empty table on a hidden table of its own.
  TAttrEditor() { Init(nullptr); }
  TAttrEditor(const TAttrEditor &other);
  TAttrEditor &operator=(const TAttrEditor &other);
  ~TAttrEditor() = default;

  // With a grid (not owned) the table is shown in normal view; without one it keeps
  // a hidden table of its own in view 4.
  void Init(StringTable *grid = nullptr);
  // Drops the rows of an own table; a given grid is left alone.
  void Done();
  // A missing file is reported through the notifier and changes nothing.
  void LoadFromFile(const std::string &fileName);

  int Count() const;
  void SetView(std::uint8_t view);
  std::uint8_t View() const { return View_; }
  const std::string &Mode() const { return Mode_; }
  // Attribute rows read by the last load; lookups by key search exactly these.
  int LoadedRows() const { return RowCount_; }
  bool HasGrid() const { return External_; }

  const std::string &GetName(int row) const;
  const std::string &GetCaption(int row) const;
  const std::string &GetValue(int row) const;
  void SetValue(int row, std::string text);
  TAttrRow GetRow(int row) const;

  // Row of the key with ASCII letters folded; 0 when absent.
  int IndexOf(std::string_view key) const;
  // Characters of the type code; a blank where the code is too short or the key absent.
  char AccessChar(int row) const;
  char AccessCharOf(std::string_view key) const;
  char TypeChar(int row) const;
  char TypeCharOf(std::string_view key) const;
  char FlagChar(int row, int n) const;
  char FlagCharOf(std::string_view key, int n) const;

  // Whether the grid may edit the cell; nullopt leaves the grid's editing state unchanged.
  std::optional<bool> EditingFor(int col, int row) const;
  // Background of a custom-drawn cell as 0x00BBGGRR (red in the low byte, as every colour of the
  // core); nullopt means default drawing.
  std::optional<std::uint32_t> CellBackground(int col, int row) const;

private:
  char CodeChar(int row, std::size_t pos) const;
  char CodeCharOf(std::string_view key, std::size_t pos) const;
  bool Arranged(int col, int row) const;
  void BuildIndex();

  StringTable Own_;
  bool External_ = false;
  std::string Mode_;
  std::uint8_t View_ = avHidden;
  int RowCount_ = 0;
  // The type code of every key as loaded, first of equal keys winning, so that the checked setters
  // find a key's letters without walking the rows.
  TKeyIndex Index_;
  std::vector<std::string> Codes_;
};

// The first n characters of a UTF-8 text.
std::string LeftChars(const std::string &text, std::uint8_t n);

// Declared for completeness; holds nothing.
class TZantDatabase {};

} // namespace zr
