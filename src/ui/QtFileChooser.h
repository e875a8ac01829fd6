#pragma once
// The file choice of the pages as Qt's open-file dialog.
#include "ui/logic/PageOps.h"

class QWidget;

namespace zr::ui {

class QtFileChooser : public FileChooser {
public:
  explicit QtFileChooser(QWidget *parent) : Parent_(parent) {}
  bool ChooseFile(const std::string &title, const std::string &filter, std::string &path) override;

private:
  QWidget *Parent_;
};

} // namespace zr::ui
