#pragma once
// The image "Image4" of the tab "Граф связей": it shows the dependency graph's picture unscaled at
// its origin and passes the pointer to the graph's mouse machine.
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "diag/uMolec.h"

namespace zr::ui {

class SimCanvasQt;

class MolecImageQt : public QWidget, public IMolecImage {
  Q_OBJECT
public:
  explicit MolecImageQt(QWidget *parent = nullptr);
  ~MolecImageQt() override;

  std::int32_t Width() const override { return width(); }
  std::int32_t Height() const override { return height(); }
  ISimCanvas &ResizePicture() override;
  ISimCanvas &Canvas() override;
  void Changed() override;

  const QImage &Picture() const { return picture_; }
  // Mouse moves (with or without a button) and releases, in picture pixels; guarded by the owner.
  std::function<void(int x, int y)> OnMove, OnRelease;

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QImage picture_;
  std::unique_ptr<SimCanvasQt> canvas_;
};

} // namespace zr::ui
