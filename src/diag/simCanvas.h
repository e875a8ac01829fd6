#pragma once
// Qt-free drawing helpers shared by the dependency graph and the fuzzy-set editor: a small canvas
// port, arrows with captions, and colour shading.
#include <cstdint>
#include <string>
#include <vector>

#include "model/znMnemo.h"

namespace zr {

struct TSimPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const TSimPoint &) const = default;
};

// A drawing surface. Colours keep red in the low byte (0x00BBGGRR), as on a mimic diagram.
class ISimCanvas {
public:
  virtual ~ISimCanvas() = default;
  virtual void SetPenColor(TMnemoColor color) = 0;
  // In pixels; the pen starts one pixel wide.
  virtual void SetPenWidth(std::int32_t width) = 0;
  virtual void SetBrushColor(TMnemoColor color) = 0;
  virtual void SetFontColor(TMnemoColor color) = 0;
  // Fills Left..Right-1 and Top..Bottom-1 with the brush, without an outline.
  virtual void FillRect(const TMnemoRect &rect) = 0;
  virtual void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
  virtual void Polyline(const std::vector<TSimPoint> &points) = 0;
  // Filled with the brush and outlined with the pen.
  virtual void Polygon(const std::vector<TSimPoint> &points) = 0;
  // The ellipse inside the box, filled with the brush and outlined with the pen.
  virtual void Ellipse(const TMnemoRect &box) = 0;
  // (x, y) is the top-left corner of the text; its cell is filled with the brush first.
  virtual void TextOut(std::int32_t x, std::int32_t y, const std::string &text) = 0;
  virtual TMnemoTextExtent TextExtent(const std::string &text) = 0;
};

// Length of the two strokes of an arrow head, in pixels.
inline constexpr std::int32_t ArrowHeadLength = 10;

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c is 0 or the
// result leaves the 32-bit range.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

// An arrow from (x1, y1) to the rim of the circle of radius r around (x2, y2), in the given
// colour, with optional captions at its start, middle and end. Coincident ends draw nothing.
void DrawArrow(ISimCanvas &canvas, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
               std::int32_t r, const std::string &startText, const std::string &middleText,
               const std::string &endText, TMnemoColor color);

// Each channel moved the given percentage of the way to white (Lighten) or to black (Darken).
// Channels are kept within 0..255 whatever the percentage.
TMnemoColor LightenColor(TMnemoColor color, std::int32_t percent);
TMnemoColor DarkenColor(TMnemoColor color, std::int32_t percent);

} // namespace zr
