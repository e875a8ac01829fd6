#pragma once
// The day's log file beside the program: loaded into the log memo at start, and every line that
// reaches the memo appended as it arrives, so that nothing the memo loses is lost from the file.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zr::ui {

class DayLog {
public:
  // programFolder ends in a separator; report shows a failed write.
  DayLog(std::string programFolder, std::function<void(const std::string &)> report);

  // Today's lines so far (creating the folder when missing). Raises zr::Error as LoadDayLog does.
  std::vector<std::string> Load() const;
  // Appends a line. A failure is reported once and the program goes on; after a write succeeds
  // again, the next failure is reported again.
  void Append(const std::string &line);
  const std::string &ProgramFolder() const { return Folder_; }
  void SetProgramFolder(std::string folder) { Folder_ = std::move(folder); }

private:
  std::string Folder_;
  std::function<void(const std::string &)> Report_;
  bool Failing_ = false;
};

} // namespace zr::ui
