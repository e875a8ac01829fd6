#pragma once
// The About box.
#include <QDialog>

class QLabel;

namespace zr::ui {

class FormAbout : public QDialog {
  Q_OBJECT
public:
  explicit FormAbout(QWidget *parent = nullptr);
  // Puts the version into the box and shows it modally.
  void ShowAbout();

private:
  QLabel *Version_;
};

} // namespace zr::ui
