/*
 * Two page commands that change the model from the main window's state: choosing the archive file,
 * and storing the simulation page's initial conditions into the variables of the processor's set
 * at vsid.
 */
#include "ui/logic/PageOps.h"

#include <exception>
#include <vector>

#include "files/UnitArchive.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "ui/logic/TypedNumber.h"

namespace zr::ui {

bool ChooseArchiveFile(U1intf &state, FileChooser &files) {
  // The dialog opens on the path in the archive box. After OK, SelectArchiveFile takes the path,
  // and the archive's resulting on flag and file name are copied into the state.
  std::string path = Archive().ArchiveBoxText;
  if (!files.ChooseFile("Выбор файла архива.", "Файлы архива (*.csv);;Все файлы (*)", path)) return false;
  SelectArchiveFile(path);
  state.ArchiveOn = Archive().ArchiveOn;
  state.ArchiveFileName = Archive().ArchiveFileName;
  return true;
}

void ApplyInitialConditions(U1intf &state, const StringTable &grid) {
  TProc *proc = state.CurProcessor;
  if (!proc || proc->vsid < 0 || proc->vsid >= proc->VarSetCount()) return;
  const TVarSet &set = *proc->VarSets[static_cast<std::size_t>(proc->vsid)];
  // Rows and members pair by position within both counts.
  const std::int32_t members = std::min(set.VarN(), grid.RowCount() - 1);
  if (members < 1 || grid.ColCount() < 4) return;
  struct Row {
    std::int32_t position;
    TVar *var;
    double value;
  };
  std::vector<Row> rows;
  // This first pass only parses the value column, so a refused text returns before any variable
  // changes. Members whose index falls outside the variables are skipped, and their rows are
  // ignored.
  for (std::int32_t i = 1; i <= members; ++i) {
    const std::int32_t index = set.MemberIndex(i);
    if (index < 0 || index >= proc->VarCount()) continue; // a member without its variable
    double value = 0;
    try {
      value = TypedFloat(grid.Cell(2, i));
    } catch (const std::exception &e) {
      state.Boxes.Error(e.what());
      return;
    }
    rows.push_back({i, &proc->VarAt(index), value});
  }
  for (const Row &row : rows) {
    row.var->SetName(grid.Cell(0, row.position));
    row.var->SetComment(grid.Cell(1, row.position));
    row.var->InitValue = row.value;
    row.var->UnitStr = CutUtf8(grid.Cell(3, row.position), ShortStrMax);
  }
}

} // namespace zr::ui
