#pragma once
// The spreadsheet import window. The import is not available on this platform: the window is made
// but never shown, and its buttons do nothing.
#include <QDialog>

class QLabel;

namespace zr::ui {

class FormXLS : public QDialog {
  Q_OBJECT
public:
  explicit FormXLS(QWidget *parent = nullptr);
  QLabel *FileLabel() const { return File_; }

private:
  QLabel *File_;
};

} // namespace zr::ui
