#pragma once
#include <QMainWindow>

namespace zr::ui {

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit MainWindow(QWidget *parent = nullptr);
};

} // namespace zr::ui
