#pragma once
// A canvas that writes each call as one line of text, with fixed text metrics, so drawing code is
// checked without a display.
#include <string>
#include <vector>

#include "diag/simCanvas.h"

namespace zr::test {

class RecordingCanvas : public ISimCanvas {
public:
  // Every character (not byte) is CharWidth pixels wide; every text is TextHeight high.
  std::int32_t CharWidth = 6;
  std::int32_t TextHeight = 13;
  // "pen <hex>", "width <n>", "brush <hex>", "font <hex>", "fill l,t,r,b", "line x,y x,y",
  // "polyline x,y x,y ...", "polygon x,y ...", "ellipse l,t,r,b", "text x,y <text>"; colours as
  // six hexadecimal digits BBGGRR.
  std::vector<std::string> Calls;

  void SetPenColor(TMnemoColor color) override;
  void SetPenWidth(std::int32_t width) override;
  void SetBrushColor(TMnemoColor color) override;
  void SetFontColor(TMnemoColor color) override;
  void FillRect(const TMnemoRect &rect) override;
  void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  void Polyline(const std::vector<TSimPoint> &points) override;
  void Polygon(const std::vector<TSimPoint> &points) override;
  void Ellipse(const TMnemoRect &box) override;
  void TextOut(std::int32_t x, std::int32_t y, const std::string &text) override;
  TMnemoTextExtent TextExtent(const std::string &text) override;

  // The recorded calls that start with the prefix, in order.
  std::vector<std::string> Starting(const std::string &prefix) const;
};

} // namespace zr::test
