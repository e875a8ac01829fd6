#include "ui/MnemoCanvasQt.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <filesystem>
#include <system_error>

#include "model/znError.h"

namespace zr::ui {

MnemoCanvasQt::MnemoCanvasQt()
    : brush_(ToQColor(0xFFFFFF)), pen_(ToQColor(0)), fontColor_(ToQColor(0)), font_(QStringLiteral("Arial")) {
  font_.setPointSize(12);
}

QColor MnemoCanvasQt::ToQColor(TMnemoColor color) {
  const auto c = static_cast<std::uint32_t>(color);
  return QColor(static_cast<int>(c & 0xFFu), static_cast<int>((c >> 8) & 0xFFu),
                static_cast<int>((c >> 16) & 0xFFu));
}

void MnemoCanvasQt::LoadBackground(const std::string &path) {
  // Only a regular file: reading a FIFO or a device would block the GUI.
  std::error_code error;
  QImage loaded;
  if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), error) ||
      !loaded.load(QString::fromStdString(path)))
    throw Error("Ошибка загрузки изображения: " + path);
  image_ = loaded.convertToFormat(QImage::Format_RGB32);
}

void MnemoCanvasQt::SetBrushColor(TMnemoColor color) {
  brush_ = ToQColor(color);
}

void MnemoCanvasQt::SetPenColor(TMnemoColor color) {
  pen_ = ToQColor(color);
}

void MnemoCanvasQt::Rectangle(const TMnemoRect &rect) {
  // QPainter's outline with a one-pixel pen covers one pixel more right and below than the
  // diagram's rectangles, which end before Right and Bottom.
  const std::int64_t w = static_cast<std::int64_t>(rect.Right) - rect.Left - 1;
  const std::int64_t h = static_cast<std::int64_t>(rect.Bottom) - rect.Top - 1;
  if (image_.isNull() || w < 0 || h < 0) return;
  QPainter p(&image_);
  p.setPen(QPen(pen_, 1));
  p.setBrush(brush_);
  p.drawRect(QRect(rect.Left, rect.Top, static_cast<int>(w), static_cast<int>(h)));
}

void MnemoCanvasQt::SetFont(const std::string &name, std::int32_t size, TMnemoColor color) {
  font_ = QFont(QString::fromStdString(name));
  if (size > 0) font_.setPointSize(size);
  fontColor_ = ToQColor(color);
}

TMnemoTextExtent MnemoCanvasQt::TextExtent(const std::string &text) {
  const QFontMetrics metrics(font_, image_.isNull() ? nullptr : &image_);
  return TMnemoTextExtent{metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

void MnemoCanvasQt::TextOut(std::int32_t x, std::int32_t y, const std::string &text) {
  if (image_.isNull()) return;
  const QString s = QString::fromStdString(text);
  QPainter p(&image_);
  p.setFont(font_);
  const QFontMetrics metrics(font_, &image_);
  // The text cell is opaque in the brush colour, as on the native canvas.
  p.fillRect(QRect(x, y, metrics.horizontalAdvance(s), metrics.height()), brush_);
  p.setPen(fontColor_);
  // drawText at a point places the baseline.
  p.drawText(QPoint(x, y + metrics.ascent()), s);
}

} // namespace zr::ui
