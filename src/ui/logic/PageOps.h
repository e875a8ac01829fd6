#pragma once
// Small page operations of the main window: the archive file box's "...", the initial-conditions
// "Применить" of the simulation page, and the file choice they and the mimic page use.
#include <string>

#include "model/sortgrid.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

// A file dialog; false on Cancel.
class FileChooser {
public:
  virtual ~FileChooser() = default;
  virtual bool ChooseFile(const std::string &title, const std::string &filter, std::string &path) = 0;
};

// "..." beside "Файл архива": the chosen path fills the box, and the next run binds it. False on Cancel.
bool ChooseArchiveFile(U1intf &state, FileChooser &files);

// The initial-conditions table (header row, then row i for member i of the operator-view set):
// name, comment, initial value and unit of each member's variable. Every value is read before
// anything is stored; a text the reader refuses gives one box and changes nothing.
void ApplyInitialConditions(U1intf &state, const StringTable &grid);

} // namespace zr::ui
