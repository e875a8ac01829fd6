/*
 * Shows Qt's open-file dialog over Parent_, starting at path; path changes only when a file is
 * chosen.
 */
#include "ui/QtFileChooser.h"

#include <QFileDialog>

#include "ui/QtPorts.h"

namespace zr::ui {

bool QtFileChooser::ChooseFile(const std::string &title, const std::string &filter, std::string &path) {
  // The title, filter and starting path are passed as UTF-8, and the chosen name comes back as
  // UTF-8 through toStdString; a cancelled dialog gives an empty name and leaves path as it was.
  const QString chosen =
      QFileDialog::getOpenFileName(Parent_, FromUtf8(title), FromUtf8(path), FromUtf8(filter));
  if (chosen.isEmpty()) return false;
  path = chosen.toStdString();
  return true;
}

} // namespace zr::ui
