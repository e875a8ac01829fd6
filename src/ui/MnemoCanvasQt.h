#pragma once
// Paints a mimic diagram into a QImage.
#include <QFont>
#include <QImage>

#include "model/znMnemo.h"

namespace zr::ui {

class MnemoCanvasQt : public IMnemoCanvas {
public:
  MnemoCanvasQt();

  void LoadBackground(const std::string &path) override;
  void SetBrushColor(TMnemoColor color) override;
  void SetPenColor(TMnemoColor color) override;
  void Rectangle(const TMnemoRect &rect) override;
  void SetFont(const std::string &name, std::int32_t size, TMnemoColor color) override;
  TMnemoTextExtent TextExtent(const std::string &text) override;
  void TextOut(std::int32_t x, std::int32_t y, const std::string &text) override;

  const QImage &Image() const { return image_; }

  // Red sits in the low byte of a diagram colour.
  static QColor ToQColor(TMnemoColor color);

private:
  QImage image_;
  QColor brush_;
  QColor pen_;
  QColor fontColor_;
  QFont font_;
};

} // namespace zr::ui
