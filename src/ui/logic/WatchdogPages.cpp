/*
 * Fills the MV watchdog grid and the processor watchdog grid from the current processor, and runs
 * the add, edit, delete and processor watchdog commands. Bind puts RefreshWatchdogs into the hook
 * of the shared state S, so other code can ask for a refresh. The add and edit commands set
 * S.WantedAction first, then prepare the dialog and show it modally. They refresh only when the
 * form returns true. Delete asks for confirmation, removes the link and refreshes. Each refresh
 * that finds a processor ends with the optional Repaint.
 */
#include "ui/logic/WatchdogPages.h"

#include "model/znConvert.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "servers/znLink.h"
#include "servers/znServer.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

namespace {

constexpr int kWDCols = 6;
constexpr int kProcWDCols = 4;

// Gives the alias, or an empty text when the index is negative or not below the server count, as
// for a watchdog bound to no server.
std::string ServerName(const TProc &proc, std::int32_t index) {
  return index >= 0 && index < proc.ServerCount() ? proc.Servers[static_cast<std::size_t>(index)]->Alias
                                                  : std::string();
}

// The watched variable of this processor; null when none is registered under its Order.
const TVar *WatchedVar(const TProc &proc, const TWDLink &wd) {
  const std::int32_t index = proc.VarIndexOfOrder(wd.VarOrder());
  return index >= 0 ? proc.Vars[static_cast<std::size_t>(index)].get() : nullptr;
}

} // namespace

WatchdogPages::WatchdogPages(U1intf &state, FormPort &forms)
    : WD(state), ProcWD(state), S(state), Forms(forms) {}

void WatchdogPages::Bind() {
  S.Hook.RefreshWatchdogs = [this] { RefreshWatchdogs(); };
}

void WatchdogPages::RefreshWatchdogs() {
  TProc *proc = S.CurProcessor;
  if (!proc) return;
  StringTable &grid = S.WDGrid;
  if (grid.ColCount() < kWDCols) grid.SetColCount(kWDCols);
  // One header row plus one row per link, with link k on row k + 1, so three links give four rows.
  grid.SetRowCount(proc->WDLinkCount() + 1);
  if (grid.FixedRows() == 0) grid.SetFixedRows(1);
  for (std::int32_t k = 0; k < proc->WDLinkCount(); ++k) {
    const TWDLink &wd = *proc->WDLinks[static_cast<std::size_t>(k)];
    const TVar *var = WatchedVar(*proc, wd);
    const int row = k + 1;
    grid.SetRowHidden(row, false);
    grid.SetCell(0, row, ServerName(*proc, wd.ServerIndex()));
    grid.SetTag(0, row, row);
    // A watchdog whose VarOrder matches no variable still gets its row, with an empty name and
    // comment.
    grid.SetCell(1, row, var ? var->Name : std::string());
    grid.SetCell(2, row, var ? var->Comment : std::string());
    grid.SetCell(3, row, wd.ValueLink->TagText());
    grid.SetCell(4, row, wd.ReqModeLink->TagText());
    grid.SetCell(5, row, WDActionText(wd.Action));
  }
  WDCountText = "Всего сторожей: " + IntToText(proc->WDLinkCount());

  StringTable &procGrid = S.ProcWDGrid;
  if (procGrid.ColCount() < kProcWDCols) procGrid.SetColCount(kProcWDCols);
  const std::int32_t server = proc->GetWDServerID();
  // The data row is dropped by shrinking the row count whenever GetWDServerID is negative, not
  // cleared.
  procGrid.SetRowCount(server >= 0 ? 2 : 1);
  if (procGrid.FixedRows() == 0) procGrid.SetFixedRows(1);
  if (server >= 0) {
    procGrid.SetCell(0, 1, ServerName(*proc, server));
    procGrid.SetCell(1, 1, proc->GetIsAliveTag());
    procGrid.SetCell(2, 1, proc->GetItIsAliveTag());
    procGrid.SetCell(3, 1, IntToText(proc->alivetime));
  }
  // Repaint may be unset, and then the grids change without a repaint call.
  if (Repaint) Repaint();
}

void WatchdogPages::ShowAddWatchdog() {
  // Set before ShowWatchdogDialog, so the action is already in place when WD.Prepare runs.
  S.WantedAction = waAddWD;
  ShowWatchdogDialog();
}

void WatchdogPages::ShowEditWatchdog() {
  S.WantedAction = waEditWD;
  // A row without a watchdog opens nothing.
  if (S.SelectedWDIndex() < 0) return;
  ShowWatchdogDialog();
}

void WatchdogPages::ShowWatchdogDialog() {
  // A failed Prepare shows nothing, and a modal form that returns false leaves the grids
  // unchanged.
  if (!WD.Prepare()) return;
  if (Forms.ShowModal(FormKind::WD)) RefreshWatchdogs();
}

void WatchdogPages::AskDeleteWatchdog() {
  S.WantedAction = waDelWD;
  TProc *proc = S.CurProcessor;
  // The action is set even when this returns early.
  if (!proc || proc->WDLinkCount() == 0) return;
  const std::int32_t index = S.SelectedWDIndex();
  // The index is checked against the link count before WDLinks is indexed.
  if (index < 0 || index >= proc->WDLinkCount()) return;
  const TVar *var = WatchedVar(*proc, *proc->WDLinks[static_cast<std::size_t>(index)]);
  // An unmatched variable leaves the name out of the question.
  if (!S.Boxes.Confirm("Удалить сторож " + (var ? var->Name : std::string()) + "?")) return;
  proc->DeleteWDLink(index);
  RefreshWatchdogs();
}

void WatchdogPages::ShowProcessorWatchdog() {
  if (!ProcWD.Prepare()) return;
  if (Forms.ShowModal(FormKind::ProcWD)) RefreshWatchdogs();
}

} // namespace zr::ui
