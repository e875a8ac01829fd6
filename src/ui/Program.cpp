#include "ui/Program.h"

namespace zr::ui {

std::unique_ptr<MainWindow> StartMainWindow(const std::string &programFolder,
                                            std::unique_ptr<Dialogs> dialogs) {
  auto window = std::make_unique<MainWindow>(nullptr, std::move(dialogs));
  window->StartUp({SettingsFolderFor(programFolder), programFolder});
  return window;
}

} // namespace zr::ui
