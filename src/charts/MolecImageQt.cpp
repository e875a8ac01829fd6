/*
 * Keeps the picture the dependency graph is drawn into and lends it out as a canvas. While a
 * canvas exists its painter holds the picture, so only white is shown until Changed drops the
 * canvas and repaints. Mouse moves and releases go to the optional callbacks.
 */
#include "charts/MolecImageQt.h"

#include <QMouseEvent>
#include <QPainter>

#include "charts/SimCanvasQt.h"

namespace zr::ui {

MolecImageQt::MolecImageQt(QWidget *parent) : QWidget(parent) {
  setObjectName("Image4");
  // Moves without a button reach the widget only under tracking.
  setMouseTracking(true);
}

MolecImageQt::~MolecImageQt() = default;

ISimCanvas &MolecImageQt::ResizePicture() {
  // The open painter must let go of the old image before it is replaced; the returned canvas is a
  // new one.
  canvas_.reset();
  const QSize size(std::max(1, width()), std::max(1, height()));
  if (picture_.size() != size) {
    picture_ = QImage(size, QImage::Format_RGB32);
    picture_.fill(Qt::white);
  }
  return Canvas();
}

ISimCanvas &MolecImageQt::Canvas() {
  if (picture_.isNull()) {
    picture_ = QImage(QSize(std::max(1, width()), std::max(1, height())), QImage::Format_RGB32);
    picture_.fill(Qt::white);
  }
  if (!canvas_) {
    canvas_ = std::make_unique<SimCanvasQt>(picture_);
    canvas_->SetFont(font());
  }
  return *canvas_;
}

void MolecImageQt::Changed() {
  // The painter lets the picture go before it is shown.
  canvas_.reset();
  update();
}

void MolecImageQt::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // While a canvas is still open only the white fill is shown.
  if (!picture_.isNull() && !canvas_) p.drawImage(QPoint(0, 0), picture_);
}

void MolecImageQt::mouseMoveEvent(QMouseEvent *event) {
  if (OnMove) OnMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void MolecImageQt::mouseReleaseEvent(QMouseEvent *event) {
  if (OnRelease) OnRelease(event->position().toPoint().x(), event->position().toPoint().y());
}

} // namespace zr::ui
