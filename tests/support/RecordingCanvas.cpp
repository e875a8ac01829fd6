/*
 * Turns each drawing call into one line of text appended to Calls, so a test compares strings
 * instead of pixels. Small formatters shape colours, points, rectangles and point lists. Text
 * metrics come from CharWidth and TextHeight rather than a font. Starting filters the record by a
 * leading word.
 */
#include "support/RecordingCanvas.h"

#include <cstdio>

namespace zr::test {

namespace {

std::string Hex(TMnemoColor color) {
  char buf[16];
  // Only the low 24 bits are printed, zero-padded to six digits: 0x12345678 records as 345678.
  std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(color) & 0xFFFFFFu);
  return buf;
}

std::string Pt(std::int32_t x, std::int32_t y) {
  return std::to_string(x) + "," + std::to_string(y);
}

std::string Rect(const TMnemoRect &r) {
  return Pt(r.Left, r.Top) + "," + Pt(r.Right, r.Bottom);
}

std::string Points(const std::vector<TSimPoint> &points) {
  std::string s;
  for (const auto &p : points)
    s += " " + Pt(p.X, p.Y);
  return s;
}

} // namespace

void RecordingCanvas::SetPenColor(TMnemoColor color) {
  Calls.push_back("pen " + Hex(color));
}
void RecordingCanvas::SetPenWidth(std::int32_t width) {
  Calls.push_back("width " + std::to_string(width));
}
void RecordingCanvas::SetBrushColor(TMnemoColor color) {
  Calls.push_back("brush " + Hex(color));
}
void RecordingCanvas::SetFontColor(TMnemoColor color) {
  Calls.push_back("font " + Hex(color));
}
void RecordingCanvas::FillRect(const TMnemoRect &rect) {
  Calls.push_back("fill " + Rect(rect));
}
void RecordingCanvas::Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  Calls.push_back("line " + Pt(x1, y1) + " " + Pt(x2, y2));
}
void RecordingCanvas::Polyline(const std::vector<TSimPoint> &points) {
  Calls.push_back("polyline" + Points(points));
}
void RecordingCanvas::Polygon(const std::vector<TSimPoint> &points) {
  Calls.push_back("polygon" + Points(points));
}
void RecordingCanvas::Ellipse(const TMnemoRect &box) {
  Calls.push_back("ellipse " + Rect(box));
}
void RecordingCanvas::TextOut(std::int32_t x, std::int32_t y, const std::string &text) {
  Calls.push_back("text " + Pt(x, y) + " " + text);
}

TMnemoTextExtent RecordingCanvas::TextExtent(const std::string &text) {
  std::int32_t chars = 0;
  // Counts only bytes that are not continuation bytes (10xxxxxx). So "ab" and a two-byte letter
  // followed by "b" both give 2 characters, which is width 12 at CharWidth 6.
  for (unsigned char c : text)
    if ((c & 0xC0u) != 0x80u) ++chars;
  return TMnemoTextExtent{chars * CharWidth, TextHeight};
}

std::vector<std::string> RecordingCanvas::Starting(const std::string &prefix) const {
  std::vector<std::string> out;
  for (const auto &c : Calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

} // namespace zr::test
