#pragma once
// What the main window writes into its grids' header rows and into the pages without an editor of
// their own (application, processor, set header), and the rule-set page's column arithmetic.
// Qt-free: fills answer view states, text widths come from the window's font.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/sortgrid.h"
#include "model/znVocabulary.h"

namespace zr::ui {

class U1intf;

// The pixel width of a text in a grid's font.
using TextWidthFn = std::function<int(const std::string &text)>;

// One grid of the main window and its header row; no headers means its cells are only cleared
// (its columns are set by the fill that shows it).
struct GridHeaders {
  const char *Grid;
  std::vector<std::string> Headers;
};

// Every grid of the main window in the order its headers are set.
const std::vector<GridHeaders> &GridHeaderTable();

// Column count, cleared cells, header row and fitted columns of every grid in the table.
void SetGridHeaders(U1intf &state, const TextWidthFn &width);
// Widens each column narrower than its text in the row to that width + 20; nothing for a row
// outside the table or a table without columns.
void FitColumnsToRow(StringTable &grid, int row, const TextWidthFn &width);
// Empties the text and tag of every cell, header row included.
void ClearGridCells(StringTable &grid);

// Shapes a list grid for a fill: its columns, the header row kept, the data rows shown again (a
// refill drops a filter) and emptied; with no items, one row whose cells hold emptyText.
void PrepareList(StringTable &grid, int cols, int items, const std::string &emptyText);

// The page header of a component: its name, four blanks and its comment.
std::string PageTitle(const std::string &name, const std::string &comment);

// The item of a requested-mode selector ("Активно", "Неактивно"); -1 for a mode without an item.
int ModeItem(TComponentMode mode);

// The application page of the current application; its processors go into "StringGridAppProcs".
struct AppPageView {
  std::string Name, Comment, Title, ActMode;
  int ReqMode = -1;
};
AppPageView FillAppPage(U1intf &state);
// Only its processors list, with their modes.
void FillAppProcList(U1intf &state);

// The processor page of the current processor; its variables go into "StringGrid4", each data row
// tagged with its variable's index + 1. The OPC box is set without running its handler.
struct ProcPageView {
  std::string Name, Comment, Id, Period, TimeUnit, Title, ActMode, VarCount;
  int ReqMode = -1;
  bool MinimizeMoves = false, Predict = false, SimMode = false, InitInnoToZero = false, OPCMode = false;
};
ProcPageView FillProcPage(U1intf &state);

// The variable-set page's header for the set at CurObj.
struct VarSetHeaderView {
  std::string Name, Comment, Title, ActMode;
  int ReqMode = -1;
  bool Essential = false;
};
VarSetHeaderView FillVarSetHeader(U1intf &state);
// "Значимость набора" ticked or not: the set's "vsessential".
void SetVarSetEssential(U1intf &state, bool essential);

// The rule-set page's layout after its middle panel changed size: the input widths of the panels,
// the output widths of the panels and grid columns. Negative widths become 0.
struct Panel42Input {
  int Panel42 = 0; // the middle panel
  int Panel39 = 0; // the rules column
  int Panel41 = 0; // its button bar
  int Panel49 = 0; // the conditions' button bar
  int Panel50 = 0; // the actions' button bar
};
struct Panel42Layout {
  int Rules[2] = {0, 0};         // StringGrid18
  int Panel43 = 0;               // conditions
  int Panel45 = 0;               // actions
  int Conditions[3] = {0, 0, 0}; // StringGrid19
  int Actions[3] = {0, 0, 0};    // StringGrid20
};
Panel42Layout Panel42Resize(const Panel42Input &in);

} // namespace zr::ui
