/*
 * Fills the main window's grids and pages from the model, through the StringTable interface and
 * view structs. SetGridHeaders walks GridHeaderTable and, for each grid, sets its column count,
 * keeps at least one fixed header row, clears every cell and fits the columns to the header texts.
 * The page fills read the current application, processor or set from U1intf and return a default
 * view when there is none. They shape their list grids with PrepareList before writing one data
 * row per item.
 */
#include "ui/logic/PageFills.h"

#include <algorithm>

#include "model/znApp.h"
#include "model/znConvert.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

const std::vector<GridHeaders> &GridHeaderTable() {
  // Built once on the first call as a function-local static, so every caller gets the same vector
  // and the returned reference stays valid.
  static const std::vector<GridHeaders> kTable = {
      {"StringGridAppProcs", {"Название", "Тип", "Комментарий", "Акт. режим", "Запр. режим"}},
      {"StringGrid4", {"Тип", "Роль", "Название", "Ед.изм.", "Комментарий"}},
      {"StringGrid5", {"Переменная", "Направление", "Сервер / Контроллер", "Адрес тэга", "Значение"}},
      {"StringGrid3", {"Название источника", "Сервер"}},
      {"StringGrid16",
       {"Источник", "Переменная", "Комментарий", "Адрес тэга статуса", "Адрес тэга запроса", "Действие"}},
      {"StringGrid17", {"Источник", "Адрес тэга IsAlive", "Адрес тэга ItIsAlive", "Время ожидания"}},
      {"StringGrid14",
       {"Тип", "Роль", "Название", "Комментарий", "Ед.изм.", "Значение", "SSvalue", "Min", "Max", "Среднее",
        "Move", "MaxMoveUp", "MaxMoveDown", "MoveControl", "Значимость"}},
      {"StringGrid10", {"Переменная", "Коэффициент", "Задержка, мин"}},
      {"StringGrid8", {"Название", "Комментарий", "maxMoveUp", "maxMoveDown", "MinMove", "T"}},
      // "Tpег": Latin T and p, then Cyrillic е and г.
      {"StringGrid9",
       {"Название", "Комментарий", "KI", "KK", "Tp\u0435\u0433", "Штраф", "Контур управления"}},
      {"StringGrid11", {"Название", "Комментарий", "Значение", "Ед.изм."}},
      {"StringGrid12",
       {"Название", "Описание", "Ед. изм.", "Измерение", "Рассч.", "Коррект.", "Смещение", "Нижний предел",
        "Верхний предел", "Вид калибровки", "Ошибка", "Предск.уст.", "Предск.T", "Предск.CV"}},
      {"StringGrid15", {}},
      {"StringGrid6", {}},
      {"StringGrid18", {"№", "Правило"}},
      {"StringGrid19", {"Левая часть", "Знак", "Правая часть"}},
      {"StringGrid20", {"Левая часть", "Знак", "Правая часть"}},
      {"StringGrid7",
       {"№", "Переменная", "Набор", "Тип", "Параметр", "Значение параметра", "Задержка", "Время активации",
        "ID переменной"}},
  };
  return kTable;
}

void ClearGridCells(StringTable &grid) {
  if (grid.RowCount() < 1 || grid.ColCount() < 1) return;
  for (int r = 0; r < grid.RowCount(); ++r)
    for (int c = 0; c < grid.ColCount(); ++c) {
      grid.SetCell(c, r, std::string());
      grid.SetTag(c, r, 0);
    }
}

void FitColumnsToRow(StringTable &grid, int row, const TextWidthFn &width) {
  if (row < 0 || row >= grid.RowCount() || grid.ColCount() < 1) return;
  for (int c = 0; c < grid.ColCount(); ++c) {
    // Without a width function every text counts as 0 wide, so no column widens. For example, a
    // 60-pixel column whose text is 80 wide becomes 100; a column of 90 stays.
    const int w = width ? width(grid.Cell(c, row)) : 0;
    if (grid.ColWidth(c) < w) grid.SetColWidth(c, w + 20);
  }
}

void SetGridHeaders(U1intf &state, const TextWidthFn &width) {
  for (const GridHeaders &g : GridHeaderTable()) {
    StringTable &grid = state.GridTable(g.Grid);
    // Grids with an empty header list keep their column count and rows; only their cells are
    // emptied.
    if (g.Headers.empty()) {
      ClearGridCells(grid);
      continue;
    }
    grid.SetColCount(static_cast<int>(g.Headers.size()));
    // The header row needs a row to sit in; a grid keeps the rows it has.
    if (grid.RowCount() < 1) grid.SetRowCount(1);
    if (grid.FixedRows() < 1) grid.SetFixedRows(1);
    // Clearing after the row count is set also empties rows the grid already had, so old data
    // never shows under new headers.
    ClearGridCells(grid);
    for (std::size_t c = 0; c < g.Headers.size(); ++c)
      grid.SetCell(static_cast<int>(c), 0, g.Headers[c]);
    FitColumnsToRow(grid, 0, width);
  }
}

void PrepareList(StringTable &grid, int cols, int items, const std::string &emptyText) {
  if (grid.ColCount() != cols) grid.SetColCount(cols);
  // At least one data row always exists: 0 items give 2 rows, whose single data row is set to
  // emptyText; 3 items give 4 rows.
  grid.SetRowCount(1 + std::max(items, 1));
  grid.SetFixedRows(1);
  for (int r = 1; r < grid.RowCount(); ++r) {
    grid.SetRowHidden(r, false);
    for (int c = 0; c < cols; ++c) {
      grid.SetCell(c, r, items == 0 ? emptyText : std::string());
      grid.SetTag(c, r, 0);
    }
  }
}

int ModeItem(TComponentMode mode) {
  // Only the active and inactive modes have an item, and their enum values serve directly as the
  // selector's item indices; every other mode gives -1.
  return mode == cmActive || mode == cmInactive ? static_cast<int>(mode) : -1;
}

std::string PageTitle(const std::string &name, const std::string &comment) {
  return name + "    " + comment;
}

AppPageView FillAppPage(U1intf &state) {
  AppPageView v;
  TApp *app = state.CurrentApp();
  if (!app) return v;
  v.Name = app->Name;
  v.Comment = app->Comment;
  // The application page's title is its file string, not the name-and-comment title the other
  // pages use.
  v.Title = app->filestr;
  v.ActMode = ModeText(app->ActMode);
  v.ReqMode = ModeItem(app->ReqMode);
  FillAppProcList(state);
  return v;
}

void FillAppProcList(U1intf &state) {
  TApp *app = state.CurrentApp();
  if (!app) return;
  StringTable &grid = state.GridTable("StringGridAppProcs");
  const int n = app->ProcCount();
  PrepareList(grid, 5, n, " ");
  for (int i = 0; i < n; ++i) {
    const TProc &p = *app->Processors[static_cast<std::size_t>(i)];
    // The model has no processor type text: the type column repeats the name.
    const std::string cells[5] = {p.Name, p.Name, p.Comment, ModeText(p.ActMode), ModeText(p.ReqMode)};
    for (int c = 0; c < 5; ++c)
      grid.SetCell(c, i + 1, cells[c]);
  }
}

ProcPageView FillProcPage(U1intf &state) {
  ProcPageView v;
  TProc *proc = state.CurProcessor;
  if (!proc) return v;
  const TApp *app = proc->App();
  v.Name = proc->Name;
  v.Comment = proc->Comment;
  v.Id = "ID: " + IntToText(proc->procid);
  v.Period = FloatToText(proc->procperiod);
  v.MinimizeMoves = proc->MinimizeMVMoves;
  v.Predict = proc->PredictTrajectory;
  v.SimMode = app && app->SimMode;
  v.InitInnoToZero = proc->initinnotozero;
  v.OPCMode = proc->opcmode;
  v.TimeUnit = app ? app->TimeUnit : std::string();
  v.Title = PageTitle(v.Name, v.Comment);
  v.ActMode = ModeText(proc->ActMode);
  v.ReqMode = ModeItem(proc->ReqMode);
  const int n = proc->VarCount();
  v.VarCount = "Всего " + IntToText(n) + " переменных";
  StringTable &grid = state.VarGrid;
  PrepareList(grid, 5, n, " ");
  for (int i = 0; i < n; ++i) {
    const TVar &var = proc->VarAt(i);
    const std::string cells[5] = {IoText(var.Io), RoleText(var.Role), var.Name, var.UnitStr, var.Comment};
    for (int c = 0; c < 5; ++c)
      grid.SetCell(c, i + 1, cells[c]);
    // The tag in the first column maps a data row back to its variable: row 3 is tagged 3 for
    // variable index 2.
    grid.SetTag(0, i + 1, i + 1);
  }
  return v;
}

namespace {

TVarSet *CurrentSet(const U1intf &state) {
  TProc *proc = state.CurProcessor;
  // CurObj indexes the current processor's sets. A missing processor or an index outside
  // 0..count-1 gives no set, so the header fill returns a default view and SetVarSetEssential does
  // nothing.
  if (!proc || state.CurObj < 0 || state.CurObj >= proc->VarSetCount()) return nullptr;
  return proc->VarSets[static_cast<std::size_t>(state.CurObj)].get();
}

} // namespace

VarSetHeaderView FillVarSetHeader(U1intf &state) {
  VarSetHeaderView v;
  const TVarSet *set = CurrentSet(state);
  if (!set) return v;
  v.Name = set->Name;
  v.Comment = set->Comment;
  v.Title = PageTitle(v.Name, v.Comment);
  v.ActMode = ModeText(set->ActMode);
  v.ReqMode = ModeItem(set->ReqMode);
  // Only a stored 1 shows as ticked; SetVarSetEssential writes back 1 or 0.
  v.Essential = set->VSEssential == 1;
  return v;
}

void SetVarSetEssential(U1intf &state, bool essential) {
  if (TVarSet *set = CurrentSet(state)) set->VSEssential = essential ? 1 : 0;
}

// For example, Panel39 of 300 and Panel41 of 60 give a rules column of 196 beside the fixed 40,
// and a Panel42 of 500 splits into halves of 250 for conditions and actions.
Panel42Layout Panel42Resize(const Panel42Input &in) {
  const auto nonNegative = [](int w) { return std::max(0, w); };
  Panel42Layout out;
  out.Rules[0] = 40;
  out.Rules[1] = nonNegative(in.Panel39 - in.Panel41 - 44);
  out.Panel43 = nonNegative(in.Panel42 / 2);
  out.Panel45 = out.Panel43;
  const auto columns = [&](int panel, int bar, int(&cols)[3]) {
    // Each half loses its button bar and 48 pixels, and the rest is split between the two side
    // columns around a fixed 40-pixel sign column, the right one 12 narrower. With 250 and a
    // 30-pixel bar: (250 - 30 - 48) / 2 = 86, giving columns of 86, 40 and 74.
    const int w = (panel - bar - 48) / 2;
    cols[0] = nonNegative(w);
    cols[1] = 40;
    cols[2] = nonNegative(w - 12);
  };
  columns(out.Panel43, in.Panel49, out.Conditions);
  columns(out.Panel45, in.Panel50, out.Actions);
  return out;
}

} // namespace zr::ui
