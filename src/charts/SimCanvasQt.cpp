/*
 * Implements ISimCanvas with a QPainter that stays open on the caller's QImage for the canvas's
 * whole life. Colour setters convert through MnemoCanvasQt::ToQColor, ApplyPen joins the pen
 * colour and width, and rectangles and text are shifted from the port's conventions to QPainter's.
 */
#include "charts/SimCanvasQt.h"

#include <QFontMetrics>
#include <QPen>
#include <QPolygon>

#include "ui/MnemoCanvasQt.h"

namespace zr::ui {

namespace {

QPolygon ToPolygon(const std::vector<TSimPoint> &points) {
  QPolygon poly;
  poly.reserve(static_cast<int>(points.size()));
  for (const auto &p : points)
    poly << QPoint(p.X, p.Y);
  return poly;
}

// The port's rectangles end before Right and Bottom, while QPainter's outlines cover them.
QRect OutlineBox(const TMnemoRect &r) {
  // Example: Left 2, Right 12 gives a box from x 2 to x 11, ten pixels wide.
  return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

} // namespace

SimCanvasQt::SimCanvasQt(QImage &image)
    : painter_(&image), pen_(Qt::black), brush_(Qt::white), fontColor_(Qt::black) {
  ApplyPen();
  painter_.setBrush(brush_);
}

void SimCanvasQt::ApplyPen() {
  QPen pen(pen_, penWidth_);
  // Miter joins keep the corners of polygons and polylines square.
  pen.setJoinStyle(Qt::MiterJoin);
  painter_.setPen(pen);
}

void SimCanvasQt::SetPenColor(TMnemoColor color) {
  pen_ = MnemoCanvasQt::ToQColor(color);
  ApplyPen();
}

void SimCanvasQt::SetPenWidth(std::int32_t width) {
  // Zero or negative widths become 1.
  penWidth_ = width < 1 ? 1 : width;
  ApplyPen();
}

void SimCanvasQt::SetBrushColor(TMnemoColor color) {
  brush_ = MnemoCanvasQt::ToQColor(color);
  painter_.setBrush(brush_);
}

void SimCanvasQt::SetFontColor(TMnemoColor color) {
  // Only TextOut uses it, so the painter's pen stays the line colour.
  fontColor_ = MnemoCanvasQt::ToQColor(color);
}

void SimCanvasQt::SetFont(const QFont &font) {
  painter_.setFont(font);
}

void SimCanvasQt::FillRect(const TMnemoRect &rect) {
  // An empty or inverted rectangle draws nothing, and Ellipse does the same.
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  painter_.fillRect(OutlineBox(rect), brush_);
}

void SimCanvasQt::Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  painter_.drawLine(x1, y1, x2, y2);
}

void SimCanvasQt::Polyline(const std::vector<TSimPoint> &points) {
  painter_.drawPolyline(ToPolygon(points));
}

void SimCanvasQt::Polygon(const std::vector<TSimPoint> &points) {
  painter_.drawPolygon(ToPolygon(points));
}

void SimCanvasQt::Ellipse(const TMnemoRect &box) {
  if (box.Right <= box.Left || box.Bottom <= box.Top) return;
  painter_.drawEllipse(OutlineBox(box));
}

void SimCanvasQt::TextOut(std::int32_t x, std::int32_t y, const std::string &text) {
  const QString s = QString::fromStdString(text);
  const QFontMetrics metrics = painter_.fontMetrics();
  // The text's cell is filled with the current brush first, as wide as the text and one line high,
  // so the text stands on the brush colour.
  painter_.fillRect(QRect(x, y, metrics.horizontalAdvance(s), metrics.height()), brush_);
  const QPen keep = painter_.pen();
  painter_.setPen(fontColor_);
  // drawText at a point places the baseline, the port places the top-left corner.
  painter_.drawText(QPoint(x, y + metrics.ascent()), s);
  // Puts back the line pen so later shapes keep their colour.
  painter_.setPen(keep);
}

TMnemoTextExtent SimCanvasQt::TextExtent(const std::string &text) {
  const QFontMetrics metrics = painter_.fontMetrics();
  return TMnemoTextExtent{metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

} // namespace zr::ui
