#pragma once
// How an owner-drawn grid cell looks: its background, font colour, text placement and weight.
// Qt-free, so that the colour rules of every grid are tested without a screen.
#include <cstdint>

namespace zr::ui {

// Colours are 0x00BBGGRR: blue in the highest byte, red in the lowest.
inline constexpr std::uint32_t GridHeaderColor = 0xFFB0B0;
inline constexpr std::uint32_t GridWhite = 0xFFFFFF;
inline constexpr std::uint32_t GridBlack = 0x000000;

// Text placement: 0 left with a 3-pixel margin, 1 right with a 3-pixel margin, 2 centred; any
// other value is the offset from the cell's left edge.
enum GridAlign : int { gaLeft = 0, gaRight = 1, gaCenter = 2 };
// The margin of a left- or right-aligned text.
inline constexpr int GridTextMargin = 3;
// The room a cell keeps before its text: the offset of a mode that gives one, else the margin.
inline constexpr int GridTextLead(int mode) {
  return mode > gaCenter ? mode : GridTextMargin;
}

struct GridCellStyle {
  std::uint32_t Background = GridWhite;
  std::uint32_t FontColor = GridBlack;
  int Mode = gaLeft;
  bool Bold = false;
  friend bool operator==(const GridCellStyle &, const GridCellStyle &) = default;
};

struct GridRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

struct GridPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const GridPoint &, const GridPoint &) = default;
};

// Where a text of that size starts in the cell: vertically centred, horizontally by the mode.
// Halves are dropped toward zero, as the integer division of the cell's size does.
GridPoint GridTextOrigin(const GridRect &cell, int textWidth, int textHeight, int mode);
// The same for a text that may run on over the empty cells right of its own (`cell`): placed by the
// mode while it fits its own cell with both margins, else from the own cell's left margin on.
GridPoint GridRunOnOrigin(const GridRect &cell, int textWidth, int textHeight, int mode);

} // namespace zr::ui
