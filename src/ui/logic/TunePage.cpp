/*
 * Drives the tune page: the control matrix, the name, comment, mode and variable-set fields, and
 * the commands on matrix cells. ShowTune fills everything from the current tune, rebuilds the MV
 * and CV role lists when a set is bound, fills the matrix, and hands the dynamics grids to
 * TuneDynamics. FillMatrix copies the link kinds into Ctrl_, which CellColor reads. Commands that
 * open a message box resolve the tune again afterwards, and priority targets carry a TuneRef and a
 * variable Order so their later apply finds the same variable.
 */
#include "ui/logic/TunePage.h"

#include <cmath>

#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "rules/uExpr.h"
#include "ui/logic/PageFills.h"
#include "ui/logic/RelationPage.h"
#include "ui/logic/TuneDynamics.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

namespace {

std::string VarName(TProc &proc, std::int32_t index) {
  const TVar *v = VarAtOrNull(proc, index);
  return v ? v->Name : std::string();
}

// The variable list of a role, rebuilt from the inputs (or outputs) whose variable has that role.
void RebuildRoleList(TProc &proc, const TuneLine<std::int32_t> &ids, std::int32_t n, std::uint8_t role,
                     TuneLine<std::int32_t> &list, std::int32_t &count) {
  // List slots 1..count are rewritten in input order; slots past the new count keep their old
  // values.
  count = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const TVar *v = VarAtOrNull(proc, ids[i]);
    if (v && v->Role == role) list[++count] = i;
  }
}

bool Listed(const TuneLine<std::int32_t> &ids, std::int32_t n, std::int32_t index) {
  for (std::int32_t k = 1; k <= n; ++k)
    if (ids[k] == index) return true;
  return false;
}

} // namespace

std::string TuneElementText(const TTune &tune, std::int32_t i, std::int32_t j) {
  TETF *e = tune.TF(i, j).get();
  if (tune.Ctrl(i, j) == 0 || !e) return " - ";
  switch (e->ETFtyp) {
  case etfNone:
    return " - ";
  case etfStatic: {
    std::string text = FloatToText(e->k);
    const double a = e->c;
    // With k and c as FloatToText writes them, k = 2 and c = 3 read "2*x + 3", while c = -3 reads
    // "2*x -3", taking its sign from the number itself.
    if (!IsNegligible(a)) text += "*x " + (a > 0 ? "+ " + FloatToText(a) : FloatToText(a));
    return text;
  }
  case etfTransfer: {
    // Neither text needs the gain, whose K-function form is a derivative.
    if (e->integrating || e->IntegratingKind() >= 1) return "W(s), интегр.";
    if (e->KFunction) return "W(s), K = F(x)";
    std::string text = "W(s), K = " + FloatToText(e->GetGain());
    const double c = e->GetFreeTerm();
    // A nonzero free term shows in brackets, such as "(+1.5)" or "(-2)" with the number's own
    // minus.
    if (!IsNegligible(c)) text += (c > 0 ? " (+" : " (") + FloatToText(c) + ")";
    return text;
  }
  case etfPass:
    return " = ";
  case etfExpression: {
    const std::string &x = e->expression ? e->expression->Expression : std::string();
    // An expression under 13 bytes shows whole. A longer one shows "F(x)=" with its first 7 bytes
    // cut at a whole character, followed by "..".
    return x.size() < 13 ? x : "F(x)=" + CutUtf8(x, 7) + "..";
  }
  default:
    return "";
  }
}

TunePage::TunePage(U1intf &state, RelationPage &relation, TuneDynamics &dynamics)
    : S(state), Relation_(relation), Dynamics_(dynamics) {}

TTune *TunePage::CurrentTune() const {
  return TuneRef::Current(S).Resolve();
}

void TunePage::ShowTune() {
  TuneRef ref = TuneRef::Current(S);
  TTune *tune = ref.Resolve();
  if (!tune) return;
  TProc *proc = ref.Processor();
  // Only an unbound tune in a processor that has sets asks. Declining leaves the tune unbound, and
  // the page still opens.
  if (tune->AssociatedVSID < 0 && proc->VarSetCount() > 0) {
    const bool bind = S.Boxes.Confirm("Ассоциировать матрицы управлений с набором переменных \"" +
                                      proc->VarSets.front()->Name + "\"?");
    // Timers ran under the box.
    tune = ref.Resolve();
    if (!tune) return;
    if (bind) tune->AssociateVarSet(0);
  }
  S.View.ShowPage(pgTune);
  Name = tune->Name;
  Comment = tune->Comment;
  Header = tune->Name + "    " + tune->Comment;
  ActModeText = ModeText(tune->ActMode);
  ReqModeIndex = ModeItem(tune->ReqMode);
  VarSets.clear();
  for (const auto &set : proc->VarSets)
    VarSets.push_back(set->Name);
  const std::int32_t bound = tune->AssociatedVSID;
  // An association index outside the processor's sets counts as unbound. No set is then selected,
  // and the role lists are not rebuilt.
  const bool isBound = bound >= 0 && bound < proc->VarSetCount();
  VarSetIndex = isBound ? bound : -1;
  tune->CheckCounts(false);
  if (isBound) {
    const TVarSet &set = *proc->VarSets[static_cast<std::size_t>(bound)];
    // Each list is rebuilt only when the bound set has that role, so a set without CVs leaves the
    // tune's CV list as it was.
    if (set.RoleCount(vrMV) >= 1) RebuildRoleList(*proc, tune->HVID, tune->HVN, vrMV, tune->MVI, tune->MVN);
    if (set.RoleCount(vrCV) >= 1) RebuildRoleList(*proc, tune->VVID, tune->VVN, vrCV, tune->CVI, tune->CVN);
  }
  CountText =
      "Количество переменных: " + IntToText(tune->HVN) + " входных, " + IntToText(tune->VVN) + " выходных.";
  FillMatrix(*tune);
  Dynamics_.Fill(*tune);
  U1intf::Run(S.Hook.FillVarSetChoice);
  U1intf::Run(S.Hook.RefillAllVarAttributes);
  Notify();
}

void TunePage::FillMatrix(TTune &tune) {
  TProc &proc = *static_cast<TProc *>(tune.Owner);
  const std::int32_t hvn = tune.HVN, vvn = tune.VVN;
  // The links get one header row and column, plus a last row and column for priorities. For
  // example, 2 inputs and 3 outputs give 4 rows and 5 columns.
  const int rows = hvn + 2, cols = vvn + 2;
  Matrix.Clear();
  Matrix.SetColCount(cols);
  Matrix.SetRowCount(rows);
  // Ctrl_ is row-major with the matrix's width and is zero where no link is copied. In that
  // example, input 1 and output 2 sit at 1*5+2 = 7.
  Ctrl_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0);
  for (std::int32_t j = 1; j <= vvn; ++j) {
    const TVar *v = VarAtOrNull(proc, tune.VVID[j]);
    Matrix.SetCell(j, 0, v ? v->Name : std::string());
    // Each output's PriorityCV goes in the last row under it; each input's Priority goes in the
    // last column of its row.
    Matrix.SetCell(j, rows - 1, v ? IntToText(v->PriorityCV) : std::string());
  }
  if (vvn >= 1) Matrix.SetCell(cols - 1, 0, "Вес");
  if (hvn >= 1) Matrix.SetCell(0, rows - 1, "Приоритет");
  for (std::int32_t i = 1; i <= hvn; ++i) {
    const TVar *v = VarAtOrNull(proc, tune.HVID[i]);
    Matrix.SetCell(0, i, v ? v->Name : std::string());
    Matrix.SetCell(cols - 1, i, v ? IntToText(v->Priority) : std::string());
    for (std::int32_t j = 1; j <= vvn; ++j) {
      Matrix.SetCell(j, i, TuneElementText(tune, i, j));
      Ctrl_[static_cast<std::size_t>(i) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(j)] =
          tune.Ctrl(i, j);
    }
  }
}

Rgb TunePage::CellColor(int col, int row) const {
  const int lastRow = Matrix.RowCount() - 1, lastCol = Matrix.ColCount() - 1;
  if (row < 0 || col < 0 || row > lastRow || col > lastCol) return kWhite;
  // The two corners are white, the priority row and column take the weight colour, and the headers
  // take the name colour. Inner cells follow the link kind: 0 gives white, 1 the control colour,
  // and any other value the model colour.
  if ((row == 0 && col == 0) || (row == lastRow && col == lastCol)) return kWhite;
  if (row == lastRow || col == lastCol) return kTuneWeightColor;
  if (row == 0 || col == 0) return kTuneNameColor;
  switch (Ctrl_[static_cast<std::size_t>(row) * static_cast<std::size_t>(lastCol + 1) +
                static_cast<std::size_t>(col)]) {
  case 0:
    return kWhite;
  case 1:
    return kTuneControlColor;
  default:
    return kTuneModelColor;
  }
}

void TunePage::Apply(const std::string &name, const std::string &comment) {
  TTune *tune = CurrentTune();
  if (!tune) return;
  // Name and comment are each cut to kMaxNameBytes at a whole character before they are stored.
  tune->SetName(CutUtf8(name, kMaxNameBytes));
  tune->SetComment(CutUtf8(comment, kMaxNameBytes));
  S.RebuildTree();
  U1intf::Run(S.Hook.ShowPageModes);
}

void TunePage::Synchronize(int setIndex) {
  TTune *tune = CurrentTune();
  if (!tune || setIndex < 0) return;
  tune->AssociateVarSet(setIndex);
  S.CurKind = nkTune;
  S.RefreshWindow();
}

TuneMenu TunePage::Menu() const {
  const TTune *tune = CurrentTune();
  if (!tune) return {};
  return {tune->MVN != 0, tune->CVN != 0, tune->CVN != 0};
}

void TunePage::AddVariable(bool inputs) {
  TTune *tune = CurrentTune();
  if (!tune) return;
  TProc &proc = *S.CurProcessor;
  // The checks run in order, first for no variables in the processor and then for no bound set.
  // Either one stops with a box before WantedAction is set.
  if (proc.VarCount() == 0) {
    S.Boxes.Message("Сначала необходимо добавить переменные в процессор");
    return;
  }
  if (tune->AssociatedVSID < 0 || tune->AssociatedVSID >= proc.VarSetCount()) {
    S.Boxes.Warning("Конфигурация не связана с набором переменных: сначала синхронизируйте ее с набором");
    return;
  }
  S.WantedAction = inputs ? waAddInpVar : waAddOutpVar;
  PrepareAddTuneVariable();
}

void TunePage::PrepareAddTuneVariable() {
  const TuneRef ref = TuneRef::Current(S);
  TTune *tune = ref.Resolve();
  if (!tune || (S.WantedAction != waAddInpVar && S.WantedAction != waAddOutpVar)) return;
  TProc &proc = *ref.Processor();
  const bool inputs = S.WantedAction == waAddInpVar;
  const std::int32_t vars = proc.VarCount();
  // A side that already holds as many entries as the processor has variables gets the "all used"
  // message.
  if (inputs && tune->HVN >= vars) {
    S.Boxes.Message("Все переменные из текущего набора уже задействованы как входные.");
    return;
  }
  if (!inputs && tune->VVN >= vars) {
    S.Boxes.Message("Все переменные из текущего набора уже задействованы как выходные.");
    return;
  }
  if (vars == 0) {
    S.Boxes.Warning("В текущем наборе нет переменных!");
    return;
  }
  TuneAddRequest request;
  request.Tune = ref;
  request.Inputs = inputs;
  request.Caption = inputs ? "Добавить входную переменную" : "Добавить выходную переменную";
  const std::int32_t s = tune->AssociatedVSID;
  if (s >= 0 && s < proc.VarSetCount()) {
    const TVarSet &set = *proc.VarSets[static_cast<std::size_t>(s)];
    // Candidates are the bound set's members, in set order, that are not yet on this side. The
    // request keeps each one's Order, with an item text such as "name(ROLE)".
    for (std::int32_t pos = 1; pos <= set.VarN(); ++pos) {
      const std::int32_t index = set.MemberIndex(pos);
      const TVar *v = VarAtOrNull(proc, index);
      if (!v) continue;
      const bool free =
          inputs ? !Listed(tune->HVID, tune->HVN, index) : !Listed(tune->VVID, tune->VVN, index);
      if (!free) continue;
      request.Orders.push_back(v->Order);
      request.Items.push_back(v->Name + "(" + RoleText(v->Role) + ")");
    }
  }
  if (request.Orders.empty()) {
    S.Boxes.Warning("Все переменные из привязанного набора использованы.");
    return;
  }
  if (ShowAddWindow) ShowAddWindow(request);
}

void TunePage::RemoveRow(int row) {
  Remove(true, row);
}

void TunePage::RemoveCol(int col) {
  Remove(false, col);
}

void TunePage::Remove(bool input, int at) {
  const TuneRef ref = TuneRef::Current(S);
  TTune *tune = ref.Resolve();
  const auto count = [input](const TTune &t) { return input ? t.HVN : t.VVN; };
  // The value is a 1-based input (row) or output (column) number, so header and priority positions
  // are refused.
  if (!tune || S.CurProcessor->VarCount() == 0 || at < 1 || at > count(*tune)) return;
  (input ? S.TuneRow : S.TuneCol) = at;
  const std::int32_t var = input ? tune->HVID[at] : tune->VVID[at];
  const bool remove = S.Boxes.Confirm("Удалить переменную " + VarName(*S.CurProcessor, var) + "?");
  // Timers ran under the box.
  tune = ref.Resolve();
  // The count is checked again because the tune may have shrunk while the box was open.
  if (!remove || !tune || at > count(*tune)) return;
  if (input)
    tune->DeleteInput(at);
  else
    tune->DeleteOutput(at);
  S.CurKind = nkTune;
  S.RefreshWindow();
}

bool TunePage::CellCommand(int row, int col, PriorityTarget &target) {
  const TuneRef ref = TuneRef::Current(S);
  TTune *tune = ref.Resolve();
  if (!tune) return false;
  const int lastRow = tune->HVN + 1, lastCol = tune->VVN + 1;
  int field = 0;
  // The last column of an input row edits its Priority (field 2), and the last row under an output
  // edits its PriorityCV (field 1). An inner cell opens the relation page for that link and
  // returns false. Headers and corners do nothing.
  if (col == lastCol && row > 0 && row < lastRow) {
    S.CurVar = tune->HVID[row];
    S.TuneRow = row;
    field = 2;
  } else if (row == lastRow && col > 0 && col < lastCol) {
    S.CurVar = tune->VVID[col];
    field = 1;
  } else if (row > 0 && row < lastRow && col > 0 && col < lastCol) {
    S.TuneRow = row;
    S.TuneCol = col;
    Relation_.Reset();
    Relation_.Show();
    return false;
  }
  if (field == 0) return false;
  const TVar *v = VarAtOrNull(*ref.Processor(), S.CurVar);
  if (!v) return false;
  // The target keeps the variable's Order rather than its index, so ApplyPriority can find the
  // variable again.
  target = {ref, v->Order, field, v->Name, IntToText(field == 1 ? v->PriorityCV : v->Priority)};
  return true;
}

void TunePage::ApplyPriority(const PriorityTarget &target, const std::string &text) {
  TTune *tune = target.Tune.Resolve();
  if (!tune) return;
  TVar *v = VarOfOrder(*target.Tune.Processor(), target.VarOrder);
  if (!v) return;
  // The strict key refuses a text that is no whole number.
  v->SetParam(target.Field == 1 ? "prioritycv" : "priority", text);
  // The page is redrawn only while it still shows the same tune.
  if (S.CurKind == nkTune && CurrentTune() == tune) ShowTune();
}

} // namespace zr::ui
