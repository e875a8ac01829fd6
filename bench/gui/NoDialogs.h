#pragma once
// Dialogs that answer without showing anything, for the window benchmarks.
#include <string>

#include "ui/logic/Ports.h"

namespace zr::ui {

class NoDialogs : public Dialogs {
public:
  bool AskNewApp(std::string &, std::string &) override { return true; }
  bool OpenAppFile(std::string &) override { return false; }
  bool SaveAppFile(std::string &) override { return false; }
  bool Confirm(const std::string &) override { return true; }
  void Message(const std::string &) override {}
  void Error(const std::string &) override {}
};

} // namespace zr::ui
