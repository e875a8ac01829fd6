/*
 * Fills and refreshes the current processor's simulation page: the operator table of the shown
 * variable set (grouped into MV, CV, DV, user and other sections), the initial-conditions,
 * calibration and rules grids, the run labels, the charts and the value dialog. SetupSimPage
 * rebuilds everything. The hooks from Install let the shared state call the refreshes, which
 * rewrite only value cells. Rows keep each variable's Order next to its index, so after variables
 * are added or removed a row finds its variable again or blanks itself. GridFor_, CalibFor_ and
 * RulesFor_ record which processor each grid was filled for, and a refresh for any other processor
 * does nothing.
 */
#include "ui/logic/SimPage.h"

#include <algorithm>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/znRules.h"
#include "servers/znLink.h"
#include "ui/logic/IntegrationPage.h"
#include "ui/logic/TypedNumber.h"

namespace zr::ui {

namespace {

// Column 6's blank header takes a sub-heading on section rows, and column 11's blank header takes
// the MAN mark.
constexpr int kOperatorCols = 13;
const char *const kOperatorHeaders[kOperatorCols] = {
    "Название", "Описание",  "Ед.изм.", "Значение", "Уст.знач.", "Min",   "",
    "Max",      "Состояние", "Запрос",  "Примеч.",  "",          "Статус"};
const char *const kInitHeaders[] = {"Название", "Комментарий", "Значение", "Ед.изм."};
const char *const kCalibHeaders[] = {
    "Название",      "Описание",       "Ед. изм.",       "Измерение", "Рассч.",      "Коррект.", "Смещение",
    "Нижний предел", "Верхний предел", "Вид калибровки", "Ошибка",    "Предск.уст.", "Предск.T", "Предск.CV"};
const char *const kRulesHeaders[] = {"№гр.", "№пр.", "Акт.", "Сраб.", "Правило"};

// Colours of the control table, 0x00BBGGRR.
constexpr std::uint32_t kCVColor = 0xE0FFE0;
constexpr std::uint32_t kMVColor = 0xBCFFFF;
constexpr std::uint32_t kDVColor = 0xEBECFF;
constexpr std::uint32_t kUVInputColor = 0xFFE0E0;
constexpr std::uint32_t kUVColor = 0xFFF0F0;
constexpr std::uint32_t kPOVColor = 0xF0F0F0;
constexpr std::uint32_t kCalcColor = 0xB4E5FF;
constexpr std::uint32_t kLabColor = 0xFFE6DC;
constexpr std::uint32_t kEFColor = 0x97FDC4;
constexpr std::uint32_t kSSEventColor = 0xCCCCFF;
// Rules grid.
constexpr std::uint32_t kRuleOffColor = 0xF0F0F0;
constexpr std::uint32_t kRuleIdleColor = 0xCCCCFF;
constexpr std::uint32_t kRuleFiredColor = 0xCCFFCC;

// Row 0 is the fixed header row and is counted in rows, so a rows value of 0 or 1 both give a grid
// holding only the headers.
template <std::size_t N> void SetHeaders(StringTable &grid, const char *const (&headers)[N], int rows) {
  grid.SetRowCount(0);
  grid.SetColCount(static_cast<int>(N));
  grid.SetRowCount(std::max(rows, 1));
  grid.SetFixedRows(1);
  for (std::size_t c = 0; c < N; ++c)
    grid.SetCell(static_cast<int>(c), 0, headers[c]);
}

// x, followed by "(" y ")" unless the two are the same.
std::string LimitText(double x, double y) {
  // For example, LimitText(10, 8) gives "10(8)" and LimitText(10, 10) gives "10"; IsNegligible
  // decides what counts as equal.
  return IsNegligible(x - y) ? FloatToText(x) : FloatToText(x) + "(" + FloatToText(y) + ")";
}

// Null for any index outside the processor's sets, -1 included.
TVarSet *ShownSet(TProc &p, std::int32_t index) {
  if (index < 0 || index >= p.VarSetCount()) return nullptr;
  return p.VarSets[static_cast<std::size_t>(index)].get();
}

// Such variables go to the other section when their Io is not basic.
bool EveryRole(std::uint8_t role) {
  return role == vrCV || role == vrMV || role == vrDV;
}

} // namespace

// Each grid starts with headers only and is registered with the shared state under its form name,
// which is how the rest of the window reaches it.
SimPage::SimPage(U1intf &state, RunControl &run, SimView &view, SimCharts &charts, ValueDialogPort &dialog)
    : S(state), Run_(run), View_(view), Charts_(charts), DialogPort_(&dialog) {
  SetHeaders(OperatorGrid, kOperatorHeaders, 1);
  SetHeaders(InitGrid, kInitHeaders, 1);
  SetHeaders(CalibGrid, kCalibHeaders, 1);
  SetHeaders(RulesGrid, kRulesHeaders, 1);
  state.BindGrid("StringGrid2", &OperatorGrid);
  state.BindGrid("StringGrid11", &InitGrid);
  state.BindGrid("StringGrid12", &CalibGrid);
  state.BindGrid("StringGrid21", &RulesGrid);
}

// From here on, the shared state's calls to set up the page, refresh the grid or the links, and
// build, extend or clear the charts all land on this page.
void SimPage::Install() {
  Hooks &h = S.Hook;
  h.SetupSimPage = [this] { SetupSimPage(); };
  h.RefreshOperatorGrid = [this] { RefreshOperatorGrid(); };
  h.RefreshLinkValues = [this] { RefreshLinkValues(); };
  h.SetupSimCharts = [this] { SetupSimCharts(); };
  h.AppendSimValues = [this] { Charts_.AppendValues(); };
  h.ClearSimCharts = [this] { Charts_.ClearCharts(); };
}

// ---- Layout ----

void SimPage::BuildLayout(TProc &proc) {
  // Starts from row 0 alone (marker OpOtherEntry, order -1) with every section row and count at 0,
  // which is what remains when no set is shown.
  TOperatorLayout &l = proc.OpLayout;
  l.OpMVRow = l.OpCVRow = l.OpDVRow = l.OpUserRow = l.OpOtherRow = 0;
  l.OpMVCount = l.OpCVCount = l.OpDVCount = l.OpUserCount = l.OpOtherCount = 0;
  l.OpRows.assign(1, OpOtherEntry);
  l.OpOrders.assign(1, -1);
  l.OpRowCount = 1;
  TVarSet *set = ShownSet(proc, l.OpSet);
  if (!set) return;
  set->Compact();
  std::vector<std::pair<std::int32_t, TVar *>> members;
  // Members are numbered from 1, and indices outside the processor's variables are dropped.
  for (std::int32_t i = 1; i <= set->VarN(); ++i) {
    const std::int32_t index = set->MemberIndex(i);
    if (index >= 0 && index < proc.VarCount()) members.emplace_back(index, &proc.VarAt(index));
  }
  // A section appears when some member opens it. Its header row is the current end of OpRows,
  // followed by each member that is not hidden and that shows. A hidden or non-basic CV still
  // opens the CV section, so a header row with count 0 can occur.
  const auto section = [&](std::int32_t marker, std::int32_t &headerRow, std::int32_t &count, auto opens,
                           auto shows) {
    if (std::none_of(members.begin(), members.end(), [&](const auto &m) { return opens(*m.second); })) return;
    headerRow = static_cast<std::int32_t>(l.OpRows.size());
    l.OpRows.push_back(marker);
    l.OpOrders.push_back(-1);
    for (const auto &[index, v] : members)
      if (!v->Hidden && shows(*v)) {
        l.OpRows.push_back(index);
        l.OpOrders.push_back(v->Order);
        ++count;
      }
  };
  // Worked example: two basic MVs, one basic CV and one calc CV give rows 0 (header), 1 (MV
  // heading), 2-3 (MVs), 4 (CV heading), 5 (basic CV), 6 (other heading) and 7 (calc CV), so
  // OpRowCount is 8.
  for (const auto &[marker, role, headerRow, count] : {std::tuple{OpMVEntry, vrMV, &l.OpMVRow, &l.OpMVCount},
                                                       std::tuple{OpCVEntry, vrCV, &l.OpCVRow, &l.OpCVCount},
                                                       std::tuple{OpDVEntry, vrDV, &l.OpDVRow, &l.OpDVCount}})
    section(
        marker, *headerRow, *count, [r = role](const TVar &v) { return v.Role == r; },
        [r = role](const TVar &v) { return v.Role == r && v.Io == ioBasic; });
  const auto user = [](const TVar &v) { return v.Role == vrUV; };
  section(OpUserEntry, l.OpUserRow, l.OpUserCount, user, user);
  // POVs of any Io, and CV, MV or DV variables that are not basic.
  const auto other = [](const TVar &v) { return v.Role == vrPOV || (EveryRole(v.Role) && v.Io != ioBasic); };
  section(OpOtherEntry, l.OpOtherRow, l.OpOtherCount, other, other);
  l.OpRowCount = static_cast<std::int32_t>(l.OpRows.size());
}

// Writes only the fixed texts: section headings and each variable's name, comment and unit. The
// values come from RefreshRow.
void SimPage::FillOperatorRows() {
  TProc &p = *S.CurProcessor;
  const TOperatorLayout &l = p.OpLayout;
  SetHeaders(OperatorGrid, kOperatorHeaders, l.OpRowCount);
  struct Section {
    std::int32_t row, count;
    const char *shortName, *title, *sub;
  };
  const Section sections[] = {
      {l.OpMVRow, l.OpMVCount, "MV", "Управляющие воздействия (", "Шаг"},
      {l.OpCVRow, l.OpCVCount, "CV", "Контролируемые переменные (", "Уставка"},
      {l.OpDVRow, l.OpDVCount, "DV", "Возмущения (", ""},
      {l.OpUserRow, l.OpUserCount, "  ", "Пользовательские переменные (", ""},
      {l.OpOtherRow, l.OpOtherCount, "  ", "Прочие переменные (", "Уставка"},
  };
  for (const Section &s : sections) {
    // A section that was never opened, or that lists nothing, keeps a blank heading row.
    if (s.count <= 0 || s.row <= 0) continue;
    OperatorGrid.SetCell(0, s.row, s.shortName);
    // For example, three MVs give "Управляющие воздействия (3)".
    OperatorGrid.SetCell(1, s.row, s.title + std::to_string(s.count) + ")");
    OperatorGrid.SetCell(6, s.row, s.sub);
  }
  for (int row = 1; row < l.OpRowCount; ++row) {
    const std::int32_t e = l.OpRows[static_cast<std::size_t>(row)];
    // Negative entries, entries at or above OpHeaderEntry, and indices past the variable list are
    // skipped.
    if (e < 0 || e >= OpHeaderEntry || e >= p.VarCount()) continue;
    const TVar &v = p.VarAt(e);
    // A non-basic variable's name carries its Io text in brackets.
    OperatorGrid.SetCell(0, row, v.Io != ioBasic ? v.Name + " (" + IoText(v.Io) + ")" : v.Name);
    OperatorGrid.SetCell(1, row, v.Comment);
    OperatorGrid.SetCell(2, row, v.UnitStr);
  }
}

// The stored index is trusted only while the variable at that index still has the Order recorded
// at build time. Otherwise the index is found by Order and written back into OpRows, so later
// calls take the quick path. Null for row 0, for rows past the layout, and for a grid built for
// another processor.
TVar *SimPage::RowVar(int row) {
  TProc *p = S.CurProcessor;
  if (!p || p != GridFor_ || row < 1) return nullptr;
  TOperatorLayout &l = p->OpLayout;
  if (static_cast<std::size_t>(row) >= l.OpRows.size()) return nullptr;
  std::int32_t &e = l.OpRows[static_cast<std::size_t>(row)];
  if (e < 0 || e >= OpHeaderEntry) return nullptr;
  const std::int32_t order = l.OpOrders[static_cast<std::size_t>(row)];
  if (e < p->VarCount() && p->VarAt(e).Order == order) return &p->VarAt(e);
  // For example, removing an earlier variable moves this one from index 5 to 4. VarAt(5) then has
  // another Order, the lookup finds 4, and the row holds 4 from now on.
  e = p->VarIndexOfOrder(order);
  if (e >= 0) return &p->VarAt(e);
  // Gone: the row stays blank until the page is filled anew.
  if (row < OperatorGrid.RowCount())
    for (int c = 0; c < OperatorGrid.ColCount(); ++c)
      OperatorGrid.SetCell(c, row, "");
  return nullptr;
}

// ---- Page fill ----

void SimPage::SetupSimPage() {
  TProc *p = S.CurProcessor;
  TApp *a = S.CurrentApp();
  if (!p || !a) return;
  SimPageHeader h;
  h.Title = p->Name + "    " + p->Comment;
  h.RunN = ToText(a->RunN);
  h.SimMode = a->SimMode;
  h.TimeUnit = a->TimeUnit;
  h.PacketGo = a->PacketGo;
  h.InitInnoToZero = p->initinnotozero;
  // A processor that has sets but none chosen shows its first set.
  if (p->vsid < 0 && p->VarSetCount() > 0) p->vsid = 0;
  for (const auto &set : p->VarSets)
    h.VarSets.push_back(set->Name);
  // The header gets -1 when vsid names no set.
  h.VarSet = p->vsid >= 0 && p->vsid < p->VarSetCount() ? p->vsid : -1;
  h.ControlMode = p->controlmode;
  h.ReqMode = p->ReqMode;
  h.ProcName = p->Name;
  if (const TVarSet *set = ShownSet(*p, p->vsid)) h.SetName = set->Name;
  View_.ShowSimHeader(h);
  Run_.ShowRunButton();
  Run_.ShowOPCSwitch();

  TOperatorLayout &l = p->OpLayout;
  // From here the grid belongs to this processor; RowVar and OperatorCellStyle check this before
  // reading rows.
  GridFor_ = p;
  l.OpSet = p->vsid;
  l.OpRowCount = 1;
  l.OpRows.assign(1, OpOtherEntry);
  l.OpOrders.assign(1, -1);
  OperatorGrid.SetCell(0, 0, "");
  OperatorGrid.SetCell(1, 0, "");
  // The layout is reset above even when no set is shown; in that case the grid shrinks to its
  // header row.
  if (l.OpSet >= 0) {
    BuildLayout(*p);
    FillOperatorRows();
    RefreshOperatorGrid();
  } else {
    OperatorGrid.SetRowCount(1);
  }
  // Fills pass true here, while the value refreshes pass false.
  View_.GridChanged(SimGrid::Operator, true);
  SetupSimCharts();
  FillInitGrid();
  FillCalibGrid();
  FillRulesGrid();
}

// Lists every member of the shown set, hidden ones included, in member order, with its initial
// value.
void SimPage::FillInitGrid() {
  TProc &p = *S.CurProcessor;
  const TVarSet *set = ShownSet(p, p.vsid);
  std::vector<const TVar *> rows;
  if (set)
    for (std::int32_t i = 1; i <= set->VarN(); ++i) {
      const std::int32_t index = set->MemberIndex(i);
      if (index >= 0 && index < p.VarCount()) rows.push_back(&p.VarAt(index));
    }
  SetHeaders(InitGrid, kInitHeaders, static_cast<int>(rows.size()) + 1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    InitGrid.SetCell(0, row, rows[i]->Name);
    InitGrid.SetCell(1, row, rows[i]->Comment);
    InitGrid.SetCell(2, row, FloatToText(rows[i]->InitValue));
    InitGrid.SetCell(3, row, rows[i]->UnitStr);
  }
  View_.GridChanged(SimGrid::InitConds, true);
}

// The rows are the shown set's CVs, read from position 1 up to RoleCount. Each is kept as an index
// and Order pair so the refresh can find the variable again.
void SimPage::FillCalibGrid() {
  TProc &p = *S.CurProcessor;
  CalibRows_.clear();
  CalibFor_ = &p;
  if (const TVarSet *set = ShownSet(p, p.vsid)) {
    const auto &cvs = set->RoleList(vrCV);
    for (std::int32_t i = 1; i <= set->RoleCount(vrCV); ++i) {
      const std::int32_t index = cvs[static_cast<std::size_t>(i)];
      if (index >= 0 && index < p.VarCount()) CalibRows_.emplace_back(index, p.VarAt(index).Order);
    }
  }
  SetHeaders(CalibGrid, kCalibHeaders, static_cast<int>(CalibRows_.size()) + 1);
  for (std::size_t i = 0; i < CalibRows_.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    const TVar &v = p.VarAt(CalibRows_[i].first);
    CalibGrid.SetCell(0, row, v.Name);
    CalibGrid.SetCell(1, row, v.Comment);
    CalibGrid.SetCell(2, row, v.UnitStr);
    // Limits and calibration kind are written only here; the measured and predicted columns come
    // from RefreshCalibGrid.
    CalibGrid.SetCell(7, row, FloatToText(v.CalibrationLoLimit));
    CalibGrid.SetCell(8, row, FloatToText(v.CalibrationHiLimit));
    CalibGrid.SetCell(9, row, CalibrationText(v.CalibrationStatus));
  }
  RefreshCalibGrid();
  View_.GridChanged(SimGrid::Calibration, true);
  U1intf::Run(RefreshCalibrationCVList);
}

// Refreshes columns 3-6 and 10-13 only for the processor the grid was filled for. A pair whose
// index no longer holds its Order is looked up again and stored, and a CV that is gone keeps its
// last values.
void SimPage::RefreshCalibGrid() {
  TProc *p = S.CurProcessor;
  if (!p || p != CalibFor_) return;
  for (std::size_t i = 0; i < CalibRows_.size(); ++i) {
    auto &[index, order] = CalibRows_[i];
    if (index < 0 || index >= p->VarCount() || p->VarAt(index).Order != order)
      index = p->VarIndexOfOrder(order);
    if (index < 0) continue;
    const TVar &v = p->VarAt(index);
    const int row = static_cast<int>(i) + 1;
    CalibGrid.SetCell(3, row, ToText(v.ProcValue));
    CalibGrid.SetCell(4, row, ToText(v.CalcValue));
    CalibGrid.SetCell(5, row, ToText(v.CorrValue));
    CalibGrid.SetCell(6, row, ToText(v.Innovation));
    CalibGrid.SetCell(10, row, ToText(v.PredictionError));
    CalibGrid.SetCell(11, row, ToText(v.PredictionSSValue));
    // A prediction time of 0 or less shows as "-".
    CalibGrid.SetCell(12, row, v.PredictionT > 0 ? ToText(v.PredictionT) : "-");
    CalibGrid.SetCell(13, row, ToText(v.PredictionValue));
  }
}

// Each rule set takes a heading row (column 0 holds its index g) followed by one row per rule
// (column 0 holds g + 1, column 1 the rule index). For example, sets of 2 rules and 1 rule give 1
// + 3 + 2 = 6 rows. RuleCounts_ records the sizes for the refresh.
void SimPage::FillRulesGrid() {
  TProc &p = *S.CurProcessor;
  RulesFor_ = &p;
  RuleCounts_.clear();
  int rows = 1;
  for (const auto &rs : p.RuleSets) {
    RuleCounts_.push_back(rs->Engine.Rules.size());
    rows += 1 + static_cast<int>(rs->Engine.Rules.size());
  }
  SetHeaders(RulesGrid, kRulesHeaders, rows);
  int row = 1;
  for (std::size_t g = 0; g < p.RuleSets.size(); ++g) {
    TRuleSet &rs = *p.RuleSets[g];
    RulesGrid.SetCell(0, row, std::to_string(g));
    RulesGrid.SetCell(4, row, rs.Comment.empty() ? rs.Name : rs.Name + " - " + rs.Comment);
    ++row;
    for (std::size_t j = 0; j < rs.Engine.Rules.size(); ++j, ++row) {
      TRule &rule = *rs.Engine.Rules[j];
      RulesGrid.SetCell(0, row, std::to_string(g + 1));
      RulesGrid.SetCell(1, row, std::to_string(j));
      RulesGrid.SetCell(4, row, rule.Name + ": " + rule.GetText());
    }
  }
  RefreshRulesGrid();
  View_.GridChanged(SimGrid::Rules, true);
}

void SimPage::RefreshRulesGrid() {
  TProc *p = S.CurProcessor;
  if (!p || p != RulesFor_) return;
  // Only the rows of the last fill: a rule added since has no row yet.
  int row = 1;
  for (std::size_t g = 0; g < RuleCounts_.size(); ++g) {
    // Steps over the set's heading row.
    ++row;
    for (std::size_t j = 0; j < RuleCounts_[g]; ++j, ++row) {
      // A set or rule removed since the fill, or a grid shorter than the layout, leaves that row
      // as it was.
      if (g >= p->RuleSets.size() || j >= p->RuleSets[g]->Engine.Rules.size() || row >= RulesGrid.RowCount())
        continue;
      const TRule &rule = *p->RuleSets[g]->Engine.Rules[j];
      // RulesCellStyle chooses each row's colour from these two columns.
      RulesGrid.SetCell(2, row, rule.Active == 0 ? "A" : "");
      RulesGrid.SetCell(3, row, rule.ResultA ? "+" : "-");
    }
  }
}

// ---- Refresh ----

void SimPage::RefreshRow(int row, TVar &v) {
  // Rewrites only the value columns of one row: the value (the process value in OPC mode,
  // otherwise the corrected one), the two modes, then columns that depend on the role. Other roles
  // get nothing past column 9.
  TProc &p = *S.CurProcessor;
  StringTable &g = OperatorGrid;
  g.SetCell(3, row, FloatToText(p.opcmode ? v.ProcValue : v.CorrValue));
  g.SetCell(8, row, ModeText(v.ActMode));
  g.SetCell(9, row, ModeText(v.ReqMode));
  switch (v.Role) {
  case vrMV:
    g.SetCell(4, row, FloatToText(v.SSValue));
    // An MV that is not limited keeps whatever its limit cells held.
    if (v.Limited) {
      g.SetCell(5, row, LimitText(v.ControlMin, v.ControlL));
      g.SetCell(7, row, LimitText(v.ControlMax, v.ControlH));
    }
    g.SetCell(6, row, FloatToText(v.Move));
    g.SetCell(10, row, v.GetSSEventText());
    g.SetCell(11, row, v.SolverControl ? "" : "MAN");
    g.SetCell(12, row, v.StatusText());
    break;
  case vrCV: {
    g.SetCell(4, row, FloatToText(v.SSValue));
    // The limit, step and note cells are blanked first so that a change of optimisation direction
    // leaves no old text behind.
    for (int c : {5, 6, 7, 10})
      g.SetCell(c, row, "");
    const TOptDirection d = v.OptimizationDirect;
    // Limits mode shows both limits, each with its control limit in brackets. Min or max shows one
    // limit, and only when Limited. Setpoint shows SV in column 6.
    if (d == odLimits) {
      g.SetCell(5, row, LimitText(v.ControlMin, v.ControlL));
      g.SetCell(7, row, LimitText(v.ControlMax, v.ControlH));
      g.SetCell(10, row, v.GetSSEventText());
    } else if (d == odMin && v.Limited) {
      g.SetCell(5, row, FloatToText(v.ControlL));
    } else if (d == odMax && v.Limited) {
      g.SetCell(7, row, FloatToText(v.ControlH));
    } else if (d == odSetpoint) {
      g.SetCell(6, row, FloatToText(v.SV));
    }
    // The EF's direction, when it has one, is shown in place of the CV's own direction.
    g.SetCell(11, row, OptDirectionCode(v.EFOptDirection != odNone ? v.EFOptDirection : d));
    g.SetCell(12, row, v.StatusText());
    break;
  }
  case vrDV:
    g.SetCell(4, row, FloatToText(v.SSValue));
    g.SetCell(12, row, v.StatusText());
    break;
  default:
    break;
  }
}

void SimPage::RefreshOperatorGrid() {
  TProc *p = S.CurProcessor;
  if (!p) return;
  TOperatorLayout &l = p->OpLayout;
  // A grid whose row count differs from the layout's gets no per-row refresh, but the calibration
  // and rules grids and the labels still refresh.
  const int rows = std::max(l.OpRowCount, 1);
  // A processor whose layout was never built has one row and nothing to refresh.
  if (OperatorGrid.RowCount() == rows)
    for (int row = 1; row < rows; ++row)
      if (TVar *v = RowVar(row)) RefreshRow(row, *v);
  // Moves an OpSet past the last set back by one. For example, OpSet 2 with two sets becomes 1.
  if (l.OpSet > p->VarSetCount() - 1) --l.OpSet;
  RefreshCalibGrid();
  RefreshRulesGrid();
  ShowRunLabels();
  View_.GridChanged(SimGrid::Operator, false);
  View_.GridChanged(SimGrid::Calibration, false);
  View_.GridChanged(SimGrid::Rules, false);
}

// The time and application modes come from the current application when there is one. The set's
// modes are shown only when a set is shown; otherwise those labels stay empty.
void SimPage::ShowRunLabels() {
  TProc &p = *S.CurProcessor;
  SimRunLabels labels;
  if (const TApp *a = S.CurrentApp()) {
    labels.Time = FloatToText(a->CurTime);
    labels.AppMode = ModeText(a->ActMode);
    labels.AppReqMode = a->ReqMode;
  }
  labels.Kpi = "KPI: " + ToText(p.kpipr);
  labels.ProcMode = ModeText(p.ActMode);
  if (const TVarSet *set = ShownSet(p, p.vsid)) {
    labels.SetMode = ModeText(set->ActMode);
    labels.SetReqMode = ModeText(set->ReqMode);
  }
  View_.ShowRunLabels(labels);
}

// Needs at least five link-grid columns because the value goes into column 4. Each row's object
// index picks its link.
void SimPage::RefreshLinkValues() {
  TProc *p = S.CurProcessor;
  if (!p || p->LinkCount() == 0 || S.LinkGrid.ColCount() <= 4) return;
  for (int row = 1; row < S.LinkGrid.RowCount(); ++row) {
    const std::int32_t index = RowObjectIndex(S.LinkGrid, row);
    // A row of a link deleted since the grid was filled is left alone.
    if (index >= 0 && index < p->LinkCount())
      S.LinkGrid.SetCell(4, row, LinkValueText(*p->Links[static_cast<std::size_t>(index)]));
  }
  View_.GridChanged(SimGrid::Links, false);
}

// ---- Charts and buttons ----

void SimPage::SetupSimCharts() {
  TProc *p = S.CurProcessor;
  if (!p) return;
  const TVarSet *set = ShownSet(*p, p->vsid);
  // Item 2 for a set of more than one variable, otherwise item 0. When the charts already exist
  // for this processor, the item is set again below from the chart's column count.
  View_.SetColumnsItem(set && set->VarN() > 1 ? 2 : 0);
  // A processor made current without a tree click (a new one) has no charts yet either.
  if (!S.SimChartsReady || ChartsFor_ != p) {
    // Built afresh and marked ready for this processor, so the next call for it only syncs the
    // selector.
    Charts_.Init();
    Charts_.BuildCharts();
    S.SimChartsReady = true;
    ChartsFor_ = p;
    return;
  }
  // Maps the chart's column count to its selector item. For example, 6 columns give item 4, and a
  // count not in the list gives item 0.
  const std::int32_t counts[] = {1, 2, 3, 4, 6, 8};
  const auto at = std::find(std::begin(counts), std::end(counts), Charts_.Columns());
  View_.SetColumnsItem(at == std::end(counts) ? 0 : static_cast<int>(at - std::begin(counts)));
}

void SimPage::RebuildCharts() {
  Charts_.BuildCharts();
}

void SimPage::CalibrationByTable() {
  U1intf::Run(WarnNoCalibrationTable);
}

// CalibVarIndex is set from outside. Without it, or with an index outside the variables, nothing
// changes.
void SimPage::ZeroOffset() {
  TProc *p = S.CurProcessor;
  if (!p || !CalibVarIndex) return;
  const std::int32_t index = CalibVarIndex();
  if (index >= 0 && index < p->VarCount()) p->VarAt(index).SetInnovation(0.0);
}

// Finds the calibration row by the variable's Order, not by its index, and writes the text into
// the offset column. With no matching row, nothing changes.
void SimPage::ShowCalibrationOffset(std::int32_t order, const std::string &text) {
  if (!S.CurProcessor || S.CurProcessor != CalibFor_) return;
  for (std::size_t i = 0; i < CalibRows_.size(); ++i)
    if (CalibRows_[i].second == order) {
      CalibGrid.SetCell(6, static_cast<int>(i) + 1, text);
      View_.GridChanged(SimGrid::Calibration, false);
      return;
    }
}

// ---- Painting ----

std::optional<GridCellStyle> SimPage::OperatorCellStyle(int col, int row) const {
  const TProc *p = S.CurProcessor;
  // Null leaves the cell to the default painting: no processor, a grid built for another
  // processor, no variables, a negative row, or a row past the layout.
  if (!p || p != GridFor_ || p->VarCount() == 0 || row < 0) return std::nullopt;
  const TOperatorLayout &l = p->OpLayout;
  if (static_cast<std::size_t>(row) >= l.OpRows.size()) return std::nullopt;
  const std::int32_t e = l.OpRows[static_cast<std::size_t>(row)];
  if (e < 0) return std::nullopt;
  GridCellStyle style{GridHeaderColor, GridBlack, gaCenter, false};
  if (row == 0) return style;
  // Entries of 31000 and above are painted like the header, bold in the first two columns on the
  // section rows listed next.
  if (e >= 31000) {
    const bool section =
        row == 1 || row == l.OpCVRow || row == l.OpDVRow || row == l.OpUserRow || row == l.OpOtherRow;
    style.Bold = section && col <= 1;
    return style;
  }
  if (e >= p->VarCount()) return std::nullopt;
  const TVar &v = p->VarAt(e);
  // The name, description and status columns are left-aligned.
  style.Mode = col <= 1 || col == 12 ? gaLeft : gaCenter;
  switch (v.Role) {
  case vrCV:
    style.Background = kCVColor;
    break;
  case vrMV:
    style.Background = kMVColor;
    break;
  case vrDV:
    style.Background = kDVColor;
    break;
  case vrUV:
    style.Background = v.Io == ioInput ? kUVInputColor : kUVColor;
    break;
  default:
    style.Background = kPOVColor;
  }
  // Io colours override the role colour. An MV or CV note cell with an SSEvent in
  // veControlMin..veCalibrationHi gets its own colour last.
  if (v.Io == ioCalc) style.Background = kCalcColor;
  if (v.Io == ioLab) style.Background = kLabColor;
  if (v.Io == ioEF) style.Background = kEFColor;
  if (col == 10 && (v.Role == vrMV || v.Role == vrCV) && v.SSEvent >= veControlMin &&
      v.SSEvent <= veCalibrationHi)
    style.Background = kSSEventColor;
  return style;
}

std::optional<GridCellStyle> SimPage::RulesCellStyle(int col, int row) const {
  const TProc *p = S.CurProcessor;
  if (!p || p->RuleSetCount() == 0 || row < 0 || row >= RulesGrid.RowCount() || RulesGrid.ColCount() < 4)
    return std::nullopt;
  if (row == 0) return GridCellStyle{GridHeaderColor, GridBlack, gaCenter, true};
  GridCellStyle style{GridWhite, GridBlack, col <= 3 ? gaCenter : gaLeft, false};
  // Empty Active gives white and "-" gives kRuleOffColor. Anything else is coloured by the fired
  // column: "-" gives kRuleIdleColor, otherwise kRuleFiredColor.
  const std::string &active = RulesGrid.Cell(2, row);
  if (active.empty())
    style.Background = GridWhite;
  else if (active == "-")
    style.Background = kRuleOffColor;
  else
    style.Background = RulesGrid.Cell(3, row) == "-" ? kRuleIdleColor : kRuleFiredColor;
  return style;
}

// ---- Value dialog ----

void SimPage::OperatorDoubleClick(int row) {
  TProc *p = S.CurProcessor;
  if (!p) return;
  if (p->VarCount() == 0) {
    S.Boxes.Message("Сначала необходимо добавить переменные в процессор");
    return;
  }
  const TOperatorLayout &l = p->OpLayout;
  // Rows whose entry exceeds 31900 open no dialog.
  if (row < 0 || static_cast<std::size_t>(row) >= l.OpRows.size() ||
      l.OpRows[static_cast<std::size_t>(row)] > 31900)
    return;
  TVar *found = RowVar(row);
  if (!found) return;
  TVar &v = *found;
  // Reset on every opening: all edits enabled and visible, the labels shown, and the role narrows
  // this below.
  ValueDialogState &d = Dialog;
  d.EditEnabled.fill(true);
  d.EditVisible.fill(true);
  d.Label1Visible = d.Label2Visible = d.Label3Visible = d.Label5Visible = true;
  d.Label6.clear();
  // CurVar and DialogOrder_ remember the variable; ApplyValueDialog finds it again by Order.
  S.CurVar = l.OpRows[static_cast<std::size_t>(row)];
  DialogOrder_ = v.Order;
  // Under automatic control a CV's setpoint is locked unless its direction is setpoint, and a
  // solver-driven MV's value is locked.
  const bool automatic = p->controlmode == cmAut;
  if (v.Role == vrCV) {
    ValueDialogMode = 1;
    d.Label5 = "Уставка";
    d.Edit[3] = RunTimeFloatText(v.SV);
    // A CV's value field stays disabled here whatever its direction.
    d.EditEnabled[0] = false;
    if (automatic) d.EditEnabled[3] = false;
    switch (v.OptimizationDirect) {
    case odSetpoint:
      d.EditEnabled[3] = true;
      d.EditEnabled[1] = d.EditEnabled[2] = false;
      d.Label6 = "Управление по уставке";
      break;
    case odNone:
      d.EditEnabled[3] = d.EditEnabled[1] = d.EditEnabled[2] = false;
      d.Label6 = "Нет управления";
      break;
    case odLimits:
      d.Label6 = "Управление по пределам";
      break;
    case odMin:
      d.Label6 = "Управление по минимуму";
      break;
    case odMax:
      d.Label6 = "Управление по максимуму";
      break;
    default:
      break;
    }
  } else if (v.Role == vrMV) {
    ValueDialogMode = 2;
    d.Label5 = "Шаг";
    d.Edit[3] = FloatToText(v.Move);
    // An MV's step fills Edit[3], but that field and its label are hidden.
    d.EditVisible[3] = d.Label5Visible = false;
    if (automatic && v.SolverControl) d.EditEnabled[0] = false;
  } else {
    // A POV is edited as a disturbance: its value and mode, nothing else.
    ValueDialogMode = 3;
    if (v.Io == ioOutput) d.EditEnabled[0] = false;
    d.Edit[1] = d.Edit[2] = d.Edit[3] = "";
    d.EditVisible[1] = d.EditVisible[2] = d.EditVisible[3] = false;
    d.Label2Visible = d.Label3Visible = d.Label5Visible = false;
  }
  d.Caption = v.Name;
  d.Edit[0] = RunTimeFloatText(p->opcmode ? v.ProcValue : v.CorrValue);
  if (ValueDialogMode != 3) {
    d.Edit[1] = RunTimeFloatText(v.ControlL);
    d.Edit[2] = RunTimeFloatText(v.ControlH);
  }
  // A requested mode other than active or inactive keeps the item from the previous opening.
  if (v.ReqMode == cmActive) d.ReqModeItem = 0;
  if (v.ReqMode == cmInactive) d.ReqModeItem = 1;
  // The box is set without its click handler: Edit1 keeps the state chosen above.
  if (v.Role == vrCV) {
    d.CheckCaption = "Оптимизация включена";
    d.CheckVisible = v.Io == ioCalc || v.Io == ioLab || v.Io == ioEF;
    // Checked when any EF whose output is this variable has optimisation active.
    d.Checked = std::any_of(p->EFs.begin(), p->EFs.end(), [&](const auto &ef) {
      return ef->outputid == S.CurVar && ef->optimizationactive;
    });
  } else if (v.Role == vrMV) {
    d.CheckCaption = "Ручное управление";
    d.CheckVisible = true;
    d.Checked = !v.SolverControl;
  } else {
    d.CheckVisible = false;
    d.Checked = false;
  }
  d.VarPropVisible = false;
  // The texts as filled are kept, so the apply can tell which fields were touched.
  Filled_ = d.Edit;
  ValueDialogState shown = d;
  // A refused number is told and the dialog comes back with what was typed.
  while (DialogPort_->Exec(shown, [this](ValueDialogState &state) { ValueCheckClick(state); })) {
    try {
      ApplyValueDialog(shown);
      return;
    } catch (const Error &e) {
      S.Boxes.Error(e.what());
    }
  }
}

// Only for an MV: ticking manual control enables the value field, and unticking it disables the
// field.
void SimPage::ValueCheckClick(ValueDialogState &state) const {
  TProc *p = S.CurProcessor;
  if (!p || S.CurVar < 0 || S.CurVar >= p->VarCount()) return;
  if (p->VarAt(S.CurVar).Role == vrMV) state.EditEnabled[0] = state.Checked;
}

void SimPage::ApplyValueDialog(const ValueDialogState &state) {
  Dialog = state;
  TProc *p = S.CurProcessor;
  if (!p) return;
  // The steps went on while the dialog was open: find the variable again by its Order.
  const std::int32_t index = p->VarIndexOfOrder(DialogOrder_);
  // The variable was removed while the dialog was open: nothing is applied.
  if (index < 0) return;
  S.CurVar = index;
  TVar &v = p->VarAt(index);
  const auto changed = [&](int field) {
    return state.Edit[static_cast<std::size_t>(field)] != Filled_[static_cast<std::size_t>(field)];
  };
  // Every number is read before anything is written: a field that holds no number changes nothing.
  const auto number = [&](int field) { return TypedFloat(state.Edit[static_cast<std::size_t>(field)]); };
  // Untouched fields are not parsed; their 0 is never used.
  const double value = changed(0) ? number(0) : 0;
  const double setpoint = ValueDialogMode == 1 && changed(3) ? number(3) : 0;
  // An untouched limit holds the text of the fill, which reads back as it was.
  if (ValueDialogMode == 1 || ValueDialogMode == 2)
    for (int limit : {1, 2})
      if (changed(limit)) number(limit);
  const std::string suffix = " для " + v.Name;
  switch (ValueDialogMode) {
  case 1:
    if (changed(3)) {
      v.SV = setpoint;
      S.LogLine("Изменение SV =" + ToText(v.SV) + suffix);
    }
    // A CV's limits are set from the texts on every apply, touched or not, and CorrectLimits
    // follows.
    v.SetControlRange(state.Edit[1], state.Edit[2]);
    v.CorrectLimits();
    break;
  case 2:
    // The box means manual control, so SolverControl is its inverse.
    v.SolverControl = !state.Checked;
    v.SetControlRange(state.Edit[1], state.Edit[2]);
    // The value is written only under manual control, of the MV or of the whole processor. For
    // example, in OPC mode with an untouched value, SSValue takes ProcValue, and the corrected and
    // calculated values follow it.
    if (p->controlmode == cmMan || !v.SolverControl) {
      // An untouched value holds the MV where it stands now.
      if (changed(0)) {
        v.SSValue = value;
        S.LogLine("Изменение SSValue=" + ToText(v.SSValue) + suffix);
      } else {
        v.SSValue = p->opcmode ? v.ProcValue : v.CorrValue;
      }
      v.CorrValue = v.CalcValue = v.SSValue;
      if (p->opcmode) v.ProcValue = v.SSValue;
    }
    v.CorrectLimits();
    break;
  case 3:
    // The typed value goes into all four values at once, and the log quotes it as typed.
    if (changed(0)) {
      S.LogLine("Изменение Value=" + state.Edit[0] + suffix);
      v.CalcValue = v.SSValue = v.ProcValue = v.CorrValue = value;
    }
    break;
  default:
    break;
  }
  // Item 1 means inactive; any other item counts as active.
  const TComponentMode mode = state.ReqModeItem == 1 ? cmInactive : cmActive;
  if (mode != v.ReqMode) {
    S.LogLine("Изменение ReqMode=" + ModeText(mode) + suffix);
    v.SetReqMode(mode);
  }
  // Only when the optimisation box was visible. An inactive CV turns off optimisation on every EF
  // whose output it is, whatever the box says.
  if (v.Role == vrCV && state.CheckVisible)
    for (auto &ef : p->EFs) {
      if (ef->outputid != index) continue;
      if (v.ReqMode == cmInactive) {
        ef->optimizationactive = false;
      } else if (state.Checked != ef->optimizationactive) {
        S.LogLine((state.Checked ? "Включение оптимизации для " : "Выключение оптимизации для ") + v.Name);
        ef->optimizationactive = state.Checked;
      }
    }
  // The whole page is filled again so that every grid shows the new values.
  SetupSimPage();
}

// Opens the properties of CurVar, which ApplyValueDialog may have moved to the variable's current
// index.
void SimPage::ValueVarProperties() {
  if (ShowVarProperties && S.CurVar >= 0) ShowVarProperties(S.CurVar);
}

} // namespace zr::ui
