/*
 * Drives the page of a formula (TEF) of the current processor. Fill copies the formula chosen by
 * S.CurObj into Page, the term grid and its fields, and the click and change handlers write the
 * page back. Terms go through a modal dialog: AddTerm or EditRow fill Dialog and set
 * S.WantedAction and S.TuneRow, Open shows the dialog and Store applies it. Every handler finds
 * the formula anew through Current, and after a modal box it checks that the formula is unchanged,
 * since timers run meanwhile. Term arrays are 1-based with pvnum entries, and the grid adds a
 * header row and a free-term row.
 */
#include "ui/logic/FormulaPage.h"

#include "model/znApp.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "ui/logic/PageFills.h"
#include "ui/logic/TypedNumber.h"

namespace zr::ui {

namespace {

constexpr std::int32_t kCalibrationLeft = 185;
constexpr std::int32_t kDirections = 3; // the items of ComboBox19
// Colour of the header row; the two mark colours below are for terms whose ctrl is 1 or 2.
constexpr std::uint32_t kHeaderColor = 0xD0D0D0;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kMark1Color = 0x78FE80;
constexpr std::uint32_t kMark2Color = 0x78FEFE;

// Returns nullptr for any index outside the variable list, including the -1 of an unset output or
// term.
const TVar *VarOrNull(const TProc &proc, std::int32_t index) {
  return index >= 0 && index < proc.VarCount() ? &proc.VarAt(index) : nullptr;
}

std::string VarName(const TProc &proc, std::int32_t index) {
  const TVar *var = VarOrNull(proc, index);
  return var ? var->Name : "-";
}

// A number typed into a field of the dialog; one box for a text that is no number. An optional
// field left empty is none. A field named by notNegative refuses a value below zero.
bool ReadNumber(U1intf &s, const std::string &text, double &value, bool optional = false,
                const char *notNegative = nullptr) {
  try {
    // An optional field that is empty or holds only blanks reads as 0.
    const double read = optional && TrimBlanks(text).empty() ? 0 : TypedFloat(text);
    if (notNegative) RefuseNegative(read, text, notNegative);
    // value is written only after both checks pass, so a refused number leaves it untouched.
    value = read;
    return true;
  } catch (const std::exception &e) {
    s.Boxes.Error(e.what());
    return false;
  }
}

} // namespace

FormulaPage::FormulaPage(U1intf &state, TermDialogPort &dialog) : S(state), Port(dialog) {
  // Three columns, a header row, and one body row for the free term of an empty formula.
  Page.Terms.SetColCount(3);
  Page.Terms.SetRowCount(2);
  Page.Terms.SetFixedRows(1);
  Page.Terms.SetCell(0, 0, "Переменная");
  Page.Terms.SetCell(1, 0, "Коэффициент");
  Page.Terms.SetCell(2, 0, "Задержка, мин");
  state.BindGrid("StringGrid10", &Page.Terms);
}

TEF *FormulaPage::Current() const {
  TProc *proc = S.CurProcessor;
  if (!proc || S.CurObj < 0 || S.CurObj >= proc->EFCount()) return nullptr;
  return proc->EFs[static_cast<std::size_t>(S.CurObj)].get();
}

// pvnum is clamped to 0..kMaxTerms, so loops over the 1-based term arrays stay in range; a pvnum
// of -3 gives 0 terms.
std::int32_t FormulaPage::TermCount() const {
  const TEF *f = Current();
  return f ? std::min(std::max(f->pvnum, 0), kMaxTerms) : 0;
}

void FormulaPage::Fill() {
  TEF *f = Current();
  if (!f) return;
  const TProc &proc = f->Proc();
  FormulaPageState &p = Page;
  p.OutputItems.clear();
  p.OutputText.clear();
  for (const auto &var : proc.Vars)
    p.OutputItems.push_back(var->Name);
  // An outputid outside the variable list selects no item and leaves the text empty.
  p.OutputIndex = f->outputid >= 0 && f->outputid < proc.VarCount() ? f->outputid : -1;
  if (p.OutputIndex >= 0) p.OutputText = p.OutputItems[static_cast<std::size_t>(p.OutputIndex)];
  // The direction first: the check box's handler, which the fill runs, stores the combo's index.
  p.Direction = f->optimizationdirect < kDirections ? f->optimizationdirect : -1;
  // OptimizationClick runs only when the check box's state changes, as the box's own handler
  // would. It writes Direction and Active back into the formula.
  if (p.Active != f->optimizationactive) {
    p.Active = f->optimizationactive;
    OptimizationClick();
  }
  p.Name = f->Name;
  p.Comment = f->Comment;
  p.Header = PageTitle(p.Name, p.Comment);
  ShowModes();
  p.Messages.clear();
  FillTerms();
  p.Expression = f->expression.Expression;
  // Any other EFtyp leaves the kind item and the layout as they were.
  if (f->EFtyp == efLinear)
    KindClick(0);
  else if (f->EFtyp == efExpression)
    KindClick(1);
  p.CalibrationPlaced = false;
  if (f->outputid >= 0) {
    if (f->outputid < proc.VarCount()) {
      ShowCalibration(f->outputid);
    } else {
      // An outputid beyond the variable list cannot be shown, so the user is asked to choose the
      // output again.
      S.Boxes.Message("Выберите заново целеую переменную для " + f->Name +
                      ", примените изменения, сохраните и перезагрузите приложение");
    }
  }
}

void FormulaPage::ShowModes() {
  const TEF *f = Current();
  if (!f) return;
  Page.ActMode = ModeText(f->ActMode);
  // A requested mode beyond cmInactive shows no item.
  Page.ReqMode = f->ReqMode <= cmInactive ? f->ReqMode : -1;
}

void FormulaPage::ShowCalibration(std::int32_t outputIndex) {
  TEF *f = Current();
  if (!f) return;
  const TVar *out = VarOrNull(f->Proc(), outputIndex);
  // Only a lab variable shows a calibration line: its lab time and last lab value.
  if (!out || out->Io != ioLab) return;
  Page.CalibrationPlaced = true;
  Page.CalibrationText = out->LabTime + " " + FloatToText(out->LabLastValue);
}

void FormulaPage::FillTerms() {
  TEF *f = Current();
  if (!f) return;
  const TProc &proc = f->Proc();
  const std::int32_t n = TermCount();
  StringTable &grid = Page.Terms;
  ++Page.TermsVersion;
  // Rows are the header, n terms and the free term. With n = 2, rows 1-2 are terms and row 3 is
  // the free term.
  grid.SetRowCount(n + 2);
  for (std::int32_t i = 1; i <= n; ++i) {
    std::string name = VarName(proc, f->pvid[i]);
    // An attribute other than "Value" is shown after the variable's name and a dot.
    if (f->Attr[i] != "Value") name += "." + f->Attr[i];
    grid.SetCell(0, i, name);
    grid.SetCell(1, i, RunTimeFloatText(f->k[i]));
    grid.SetCell(2, i, RunTimeFloatText(f->tau[i]));
  }
  grid.SetCell(0, n + 1, "Свобод. член");
  grid.SetCell(1, n + 1, FloatToText(f->c));
  grid.SetCell(2, n + 1, "");
}

// Without a formula only the page changes. Item 1 also disables the term buttons, and other items
// only record KindItem.
void FormulaPage::KindClick(std::int32_t item) {
  TEF *f = Current();
  Page.KindItem = item;
  if (item == 0) {
    if (f) f->EFtyp = efLinear;
    Page.ExpressionLayout = false;
  } else if (item == 1) {
    if (f) f->EFtyp = efExpression;
    Page.ExpressionLayout = true;
    Page.EditEnabled = false;
    Page.DeleteEnabled = false;
  }
}

void FormulaPage::CheckExpression() {
  TEF *f = Current();
  if (!f) return;
  Page.Messages.clear();
  // The text is cut to kMaxExpressionBytes before it is compiled, and the compiler's message
  // becomes the page's only message.
  f->expression.Expression = CutUtf8(Page.Expression, kMaxExpressionBytes);
  std::string message;
  f->expression.Compile(message);
  Page.Messages.push_back(message);
}

void FormulaPage::OptimizationClick() {
  TEF *f = Current();
  if (!f) return;
  // Directions without an item keep their code.
  if (Page.Direction >= 0) f->optimizationdirect = static_cast<std::uint8_t>(Page.Direction);
  f->optimizationactive = Page.Active;
}

// Only real changes are logged and stored; a direction with no item is ignored.
void FormulaPage::DirectionChange() {
  TEF *f = Current();
  if (!f) return;
  if (Page.Direction >= 0 && Page.Direction != f->optimizationdirect) {
    S.LogLine("Изменение направления оптимизации для " + f->Name);
    f->optimizationdirect = static_cast<std::uint8_t>(Page.Direction);
  }
  if (Page.Active != f->optimizationactive) {
    S.LogLine((Page.Active ? "Включение оптимизации " : "Выключение оптимизации ") + f->Name);
    f->optimizationactive = Page.Active;
  }
}

void FormulaPage::OutputChange() {
  // After a backspace the next change is skipped once, so deleting text does not complete it
  // again.
  if (S.LastOutputKey == U'\b') {
    S.LastOutputKey = 0;
    return;
  }
  TEF *f = Current();
  if (!f) return;
  const std::string typed = LowerFull(Page.OutputText);
  std::int32_t found = -1;
  for (std::size_t i = 0; i < Page.OutputItems.size(); ++i) {
    // Matches by case-insensitive prefix, and only a single match is taken. With items Flow1,
    // Flow2 and Temp, "fl" matches two items and changes nothing, while "t" picks Temp.
    if (LowerFull(Page.OutputItems[i]).rfind(typed, 0) != 0) continue;
    if (found >= 0) return; // several
    found = static_cast<std::int32_t>(i);
  }
  const TProc &proc = f->Proc();
  const TVar *var = VarOrNull(proc, found);
  if (!var) return;
  Page.OutputIndex = found;
  Page.OutputText = Page.OutputItems[static_cast<std::size_t>(found)];
  f->outputid = found;
  f->outputorder = var->Order;
  // The name becomes the variable's name, followed by its Io in parentheses unless it is ioBasic.
  Page.Name = Page.OutputText + (var->Io != ioBasic ? " (" + IoText(var->Io) + ")" : "");
}

void FormulaPage::Open(TEF &formula) {
  // The dialog only stores into the formula it was opened for; a refused number is told and the
  // dialog comes back with what was typed.
  const TEF *before = &formula;
  // The loop ends when the dialog is cancelled, when Store returns true, or when the formula is no
  // longer the current one. Store returns false only for a refused number, and Dialog still holds
  // what was typed.
  while (Port.ShowTermDialog(Dialog)) {
    // Timers run behind the modal dialog: the formula may have gone meanwhile.
    TEF *after = Current();
    if (after != before || Store(*after)) return;
  }
}

void FormulaPage::AddTerm() {
  TEF *f = Current();
  if (!f) return;
  const TProc &proc = f->Proc();
  if (proc.VarCount() == 0) {
    S.Boxes.Message("Сначала необходимо добавить переменные в процессор");
    return;
  }
  // Expression formulas take a variable only, which Store appends to the expression text. All
  // other kinds take a coefficient, a delay and an attribute.
  const bool table = f->EFtyp != efExpression;
  if (table && f->pvnum >= kMaxTerms) {
    S.Boxes.Message("Ошибка: в косвенном измерении не может быть больше 100 слагаемых");
    return;
  }
  Dialog.Vars.clear();
  for (const auto &var : proc.Vars)
    Dialog.Vars.push_back(var->Name + "(" + RoleText(var->Role) + ")");
  Dialog.VarIndex = -1;
  Dialog.VarText.clear();
  Dialog.VarEnabled = true;
  Dialog.CoefEnabled = Dialog.DelayEnabled = Dialog.AttrEnabled = table;
  if (table) {
    Dialog.Coef = "1";
    Dialog.Caption = "Добавить слагаемое";
  } else {
    Dialog.Caption = "Добавить переменную";
  }
  S.WantedAction = waAddVar;
  Open(*f);
}

void FormulaPage::EditRow(std::int32_t row) {
  TEF *f = Current();
  if (!f) return;
  const TProc &proc = f->Proc();
  Dialog.Vars.clear();
  for (const auto &var : proc.Vars)
    Dialog.Vars.push_back(var->Name + "(" + RoleText(var->Role) + ")");
  Dialog.VarEnabled = true;
  // Dialog.Vars is refilled even for the header row, which opens nothing.
  if (row < 1) return;
  S.TuneRow = row;
  const std::int32_t n = TermCount();
  // With no terms, row 1 is the free term; with no terms, any later row adds a term instead.
  if (row == n + 1) {
    Dialog.Caption = "Свободный член выражения";
    Dialog.VarEnabled = Dialog.AttrEnabled = Dialog.DelayEnabled = false;
    Dialog.VarIndex = -1;
    Dialog.VarText = "Свобод. член";
    Dialog.Coef = FloatToText(f->c);
    S.WantedAction = waAddCoin;
  } else if (n > 0 && row <= n) {
    S.CurVar = f->pvid[row];
    Dialog.VarText.clear();
    // A term whose variable is gone opens with no variable selected.
    Dialog.VarIndex = VarOrNull(proc, f->pvid[row]) ? f->pvid[row] : -1;
    Dialog.AttrEnabled = Dialog.DelayEnabled = true;
    Dialog.Attr = f->Attr[row];
    Dialog.Coef = FloatToText(f->k[row]);
    Dialog.Delay = FloatToText(f->tau[row]);
    Dialog.Caption = "Изменить слагаемое";
    S.WantedAction = waEditVar;
  } else if (n == 0) {
    Dialog.AttrEnabled = Dialog.DelayEnabled = true;
    Dialog.Caption = "Добавить слагаемое";
    S.WantedAction = waAddVar;
  } else {
    return;
  }
  Open(*f);
}

bool FormulaPage::Store(TEF &f) {
  const TProc &proc = f.Proc();
  // The free term reads only the coefficient and ignores the variable field.
  if (S.WantedAction == waAddCoin) {
    double c = 0;
    if (!ReadNumber(S, Dialog.Coef, c)) return false;
    f.c = c;
    FillTerms();
    return true;
  }
  const TVar *var = VarOrNull(proc, Dialog.VarIndex);
  if (!var) {
    S.Boxes.Message("Не указано название переменной!");
    return true;
  }
  if (f.EFtyp == efExpression) {
    Page.Expression = CutUtf8(Page.Expression + var->Name, kMaxExpressionBytes);
    FillTerms();
    return true;
  }
  // Any other action stores nothing but still ends the dialog.
  if (S.WantedAction != waAddVar && S.WantedAction != waEditVar) return true;
  double k = 0;
  double tau = 0;
  // The delay may be left empty (0), but a negative delay is refused.
  if (!ReadNumber(S, Dialog.Coef, k) || !ReadNumber(S, Dialog.Delay, tau, true, "задержка слагаемого"))
    return false;
  std::int32_t at = S.TuneRow;
  if (S.WantedAction == waAddVar) {
    if (f.pvnum >= kMaxTerms) {
      S.Boxes.Message("Ошибка: в косвенном измерении не может быть больше 100 слагаемых");
      return true;
    }
    at = ++f.pvnum;
    S.TuneRow = at;
    // A position a deleted term left behind still holds its mark.
    f.ctrl[at] = 0;
  } else if (at < 1 || at > f.pvnum) {
    return true;
  }
  f.pvid[at] = Dialog.VarIndex;
  // The Order is kept beside the index; DeleteRow uses it to recognise the term after its
  // confirmation box.
  f.pvorder[at] = var->Order;
  f.Attr[at] = TermAttributeName(Dialog.Attr);
  f.k[at] = k;
  f.tau[at] = tau;
  FillTerms();
  return true;
}

void FormulaPage::DeleteRow(std::int32_t row) {
  TEF *f = Current();
  if (!f) return;
  const TProc &proc = f->Proc();
  if (row >= 1 && row <= TermCount() && proc.VarCount() > 0) {
    S.CurVar = f->pvid[row];
    const TEF *before = f;
    const std::int32_t order = f->pvorder[row];
    if (S.Boxes.Confirm("Удалить переменную " + VarName(proc, f->pvid[row]) + "?")) {
      // The box let timers run: delete only the term that was asked about.
      TEF *after = Current();
      // Deletes only when the formula, the row and the term's Order are all unchanged since the
      // question was asked.
      if (after == before && row <= after->pvnum && after->pvorder[row] == order) after->DeleteInput(row);
    }
  }
  // The window is refreshed even when nothing was deleted.
  S.RefreshWindow();
}

void FormulaPage::Apply() {
  TEF *f = Current();
  if (!f) return;
  const TProc &proc = f->Proc();
  // The output is found by an exact text match with an item, unlike the prefix match in
  // OutputChange.
  std::int32_t output = -1;
  for (std::size_t i = 0; i < Page.OutputItems.size(); ++i)
    if (Page.OutputItems[i] == Page.OutputText) {
      output = static_cast<std::int32_t>(i);
      break;
    }
  const TVar *var = VarOrNull(proc, output);
  if (!var) {
    S.Boxes.Message("Сначала необходимо добавить переменные в процессор!");
    return;
  }
  if (CollapseSpaces(Page.Name).empty()) {
    S.Boxes.Message("Необходимо указать название косвенного измерения!");
    return;
  }
  f->SetName(Page.Name);
  f->SetComment(Page.Comment);
  f->outputid = output;
  f->outputorder = var->Order;
  Page.CalibrationPlaced = false;
  if (var->Io == ioLab) {
    ShowCalibration(output);
  } else if (var->Io == ioEF) {
    // For an output that is itself a formula's variable, the optimization settings on the page are
    // stored too.
    if (Page.Direction >= 0) f->optimizationdirect = static_cast<std::uint8_t>(Page.Direction);
    f->optimizationactive = Page.Active;
  }
  // The expression is kept only by its own button; applying an expression formula runs it too.
  if (f->EFtyp == efExpression) CheckExpression();
  Page.Header = PageTitle(f->Name, f->Comment);
  S.RebuildTree();
  // The application is marked as needing preparation after any applied change.
  if (TApp *app = S.CurrentApp()) app->PrepareNeeded = true;
}

void FormulaPage::TransferReadings() {
  S.Boxes.Message("Данная функция в Morvane Design не выполняется.");
}

void FormulaPage::SelectRow(std::int32_t row) {
  const std::int32_t last = Page.Terms.RowCount() - 1;
  // The last row is the free term: it can be edited but not deleted, and the header row allows
  // neither.
  Page.EditEnabled = row >= 1;
  Page.DeleteEnabled = row >= 1 && row != last;
}

TermMenu FormulaPage::MenuAt(std::int32_t row) const {
  const std::int32_t last = Page.Terms.RowCount() - 1;
  // Outside the body rows the menu is empty; the free-term row gets its second flag false.
  if (row < 1 || row > last) return {};
  return {true, row != last};
}

std::uint32_t FormulaPage::RowColor(std::int32_t row) const {
  if (row < 1) return kHeaderColor;
  const TEF *f = Current();
  // Rows past the terms, which is the free-term row, are white.
  if (!f || row > TermCount()) return kWhite;
  if (f->ctrl[row] == 1) return kMark1Color;
  if (f->ctrl[row] == 2) return kMark2Color;
  return kWhite;
}

} // namespace zr::ui
