#include "ui/logic/DayLog.h"

#include <exception>
#include <utility>

#include "model/znStartup.h"

namespace zr::ui {

DayLog::DayLog(std::string programFolder, std::function<void(const std::string &)> report)
    : Folder_(std::move(programFolder)), Report_(std::move(report)) {}

std::vector<std::string> DayLog::Load() const {
  return LoadDayLog(Folder_);
}

void DayLog::Append(const std::string &line) {
  try {
    AppendDayLog(Folder_, line);
    Failing_ = false;
  } catch (const std::exception &e) {
    if (Failing_) return;
    // Set first: the report may log, and that line must not report again.
    Failing_ = true;
    if (Report_) Report_(e.what());
  }
}

} // namespace zr::ui
