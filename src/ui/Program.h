#pragma once
// The program's start, shared by main() and the tests that start the window as the program does.
#include <QString>
#include <memory>
#include <string>

#include "ui/MainWindow.h"

namespace zr::ui {

// Puts Qt's own texts (file dialogs, standard buttons) into Russian from "qtbase_ru" in folder,
// whatever the machine's locale, replacing a translation loaded before. The log line to write when
// the file cannot be loaded (nothing changes then); empty when loaded.
std::string LoadQtTranslation(const QString &folder);

// The main window, started with the settings and the day log of the program in programFolder
// (which ends in a separator), Qt's texts in Russian from Qt's translations folder. Tests pass
// their own dialogs.
std::unique_ptr<MainWindow> StartMainWindow(const std::string &programFolder,
                                            std::unique_ptr<Dialogs> dialogs = nullptr);

} // namespace zr::ui
