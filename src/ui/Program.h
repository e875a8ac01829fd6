#pragma once
// The program's start, shared by main() and the tests that start the window as the program does.
#include <memory>
#include <string>

#include "ui/MainWindow.h"

namespace zr::ui {

// The main window, started with the settings and the day log of the program in programFolder
// (which ends in a separator). Tests pass their own dialogs.
std::unique_ptr<MainWindow> StartMainWindow(const std::string &programFolder,
                                            std::unique_ptr<Dialogs> dialogs = nullptr);

} // namespace zr::ui
