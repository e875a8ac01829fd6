#pragma once
// Paints the Qt-free drawing helpers into a QImage.
#include <QFont>
#include <QImage>
#include <QPainter>

#include "diag/simCanvas.h"

namespace zr::ui {

class SimCanvasQt : public ISimCanvas {
public:
  // The image must outlive the canvas and not be painted by anyone else meanwhile.
  explicit SimCanvasQt(QImage &image);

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

  void SetFont(const QFont &font);

private:
  void ApplyPen();

  QPainter painter_;
  QColor pen_;
  int penWidth_ = 1;
  QColor brush_;
  QColor fontColor_;
};

} // namespace zr::ui
