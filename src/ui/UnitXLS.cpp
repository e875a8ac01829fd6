/*
 * Lays out the spreadsheet import window: a file chooser row, buttons to mark the header row, the
 * first data row and the MV, DV and CV columns, an empty table and a status hint. No signal is
 * connected, so the buttons do nothing.
 */
#include "ui/UnitXLS.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zr::ui {

FormXLS::FormXLS(QWidget *parent) : QDialog(parent) {
  setObjectName("FormXLS");
  setWindowTitle("Таблица значений переменных");
  auto *layout = new QVBoxLayout(this);
  auto *file = new QHBoxLayout;
  auto *choose = new QPushButton("Выбрать файл", this);
  choose->setObjectName("Button1");
  File_ = new QLabel("Файл не выбран", this);
  File_->setObjectName("Label1");
  file->addWidget(choose);
  // Stretch 1 lets the file label take the row's spare width.
  file->addWidget(File_, 1);
  layout->addLayout(file);
  auto *rows = new QHBoxLayout;
  rows->addWidget(new QLabel("Указать", this));
  rows->addWidget(new QPushButton("строку с заголовком", this));
  rows->addWidget(new QPushButton("первую строку с данными", this));
  for (const char *role : {"MV", "DV", "CV"})
    rows->addWidget(new QPushButton(role, this));
  layout->addLayout(rows);
  // Stretch 1 gives the table all spare height.
  layout->addWidget(new QTableWidget(this), 1);
  auto *status = new QStatusBar(this);
  status->showMessage("Параметры задаются щелчками по таблице");
  layout->addWidget(status);
}

} // namespace zr::ui
