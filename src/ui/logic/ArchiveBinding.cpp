/*
 * Installs three archive hooks in the window state; the file hook copies the archive's on flag and
 * file name back into the state.
 */
#include "ui/logic/ArchiveBinding.h"

#include "files/UnitArchive.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

void BindArchive(U1intf &state) {
  state.Hook.AssignArchiveFile = [&state] {
    AssignArchiveFile(Archive().ArchiveBoxText);
    state.ArchiveOn = Archive().ArchiveOn;
    state.ArchiveFileName = Archive().ArchiveFileName;
  };
  state.Hook.WriteArchiveHeader = [] { WriteArchiveHeader(); };
  state.Hook.WriteArchiveRow = [] { WriteArchiveRow(); };
}

} // namespace zr::ui
