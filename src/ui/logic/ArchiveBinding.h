#pragma once
// Plugs the run-time archive into the main window's run control.
namespace zr::ui {

class U1intf;

// The archive hooks: binding once per run (to the processor page's archive box), the header and
// the row of each archiving tick. The window's archive flags follow the archive's own.
void BindArchive(U1intf &state);

} // namespace zr::ui
