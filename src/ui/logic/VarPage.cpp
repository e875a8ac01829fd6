/*
 * Backs a processor's variable page: Show fills a VarForm from the variable being edited, the
 * Changed methods recompute which groups the page shows, and Confirm checks every typed number and
 * attribute before writing them all into the variable. Show records the variable's Order and
 * snapshots the form in Filled_ and the attribute table in FilledAttrs_; the checks compare typed
 * texts with these snapshots, so Show must run before Confirm. After a modal box the variable is
 * found again by its Order through Edited. Leave and Cancel return to the processor or set view
 * and mark the application for preparation.
 */
#include "ui/logic/VarPage.h"

#include <algorithm>
#include <array>
#include <exception>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "ui/logic/ListViews.h"
#include "ui/logic/SignalLayout.h"
#include "ui/logic/TypedNumber.h"

namespace zr::ui {

namespace {

// Byte limit given to CutUtf8 for the name and for the unit.
constexpr std::size_t kMaxVarNameBytes = 30;

} // namespace

// Item i stands for role code i + 1, the conversion Show and Confirm both apply.
const std::vector<std::string> &RoleItems() {
  static const std::vector<std::string> kItems = {"CV", "MV", "DV", "Пользовательский"};
  return kItems;
}

// Item positions equal OptimizationDirect values; in Confirm, 0 clears Limited and 4 copies
// SSValue into SV.
const std::vector<std::string> &ConditionItems() {
  static const std::vector<std::string> kItems = {"без условий", "по минимуму", "по максимуму", "в пределах",
                                                  "по уставке"};
  return kItems;
}

// Item positions equal CalibrationStatus values: 1 and 2 use the calibration limits, 3 the
// deviations.
const std::vector<std::string> &CalibrationItems() {
  static const std::vector<std::string> kItems = {"Не выполнять", "MinMax", "По среднему",
                                                  "Поточн. измерение"};
  return kItems;
}

// A position here is the index passed to ApplyAttrView: 2 and 3 sort by the first or second
// column, while 0 and 1 leave the table unsorted.
const std::vector<std::string> &AttrViewItems() {
  static const std::vector<std::string> kItems = {"Все атрибуты", "Входные атрибуты", "Сортировать по имени",
                                                  "Сортировать по описанию"};
  return kItems;
}

// A role without a case gets no kinds, which Show and RoleChanged turn into Kind -1.
std::vector<std::string> KindItems(int role) {
  // "(В)" is Cyrillic in these captions.
  switch (role) {
  case vrCV:
    return {"Базовая (В)", "Вычисляемая (Calc)", "Лабораторная (Lab)", "Экономическая (EF)"};
  case vrMV:
  case vrDV:
    return {"Базовая (В)", "Вычисляемая (Calc)"};
  case vrUV:
    return {"Входная (I)", "Выходная (O)"};
  default:
    return {};
  }
}

// For UV the kinds start at ioInput, so io == ioInput gives item 0 and ioInput + 1 gives item 1;
// for other roles the item is io itself. A result outside the role's list gives -1.
int KindItemOf(int role, int io) {
  const int items = static_cast<int>(KindItems(role).size());
  // A UV of a kind below I shows by its own code.
  const int item = role == vrUV && io >= ioInput ? io - ioInput : io;
  return item >= 0 && item < items ? item : -1;
}

// The reverse of KindItemOf: a UV item 1 becomes ioInput + 1, a CV item 2 stays 2, and an item
// outside the list keeps storedIo.
int KindFromSelector(int role, int kindItem, int storedIo) {
  if (kindItem < 0 || kindItem >= static_cast<int>(KindItems(role).size())) return storedIo;
  return role == vrUV ? kindItem + ioInput : kindItem;
}

// The right-hand groups depend on the role alone, except for CV, where any condition other than 0
// adds the control and soft groups. The calibration group is shown for CV kinds 0 and 2 only, and
// the essential flag only when editing through a variable set; hidden, attribute button and
// buttons always close the left column.
VarLayout LayoutVarPage(int role, int kindIndex, int condition, TDWantedAction action) {
  VarLayout l;
  switch (role) {
  case vrCV:
    l.HeaderColor = ProcVarRowColor(static_cast<std::uint8_t>(role), ioInput);
    l.Right = {vgValid, vgLimits, vgCondition};
    l.Condition = condition;
    if (condition != 0) {
      l.Right.push_back(vgControl);
      l.Right.push_back(vgSoft);
    }
    break;
  case vrMV:
    l.HeaderColor = ProcVarRowColor(static_cast<std::uint8_t>(role), ioInput);
    l.Right = {vgLimits, vgControl, vgMoveMV};
    l.CVMovesEnabled = false;
    break;
  case vrDV:
    l.HeaderColor = ProcVarRowColor(static_cast<std::uint8_t>(role), ioInput);
    break;
  case vrUV:
    l.HeaderColor = ProcVarRowColor(static_cast<std::uint8_t>(role), ioInput);
    l.Right = {vgValid, vgLimits};
    break;
  default:
    break;
  }
  if (role == vrCV && (kindIndex == 0 || kindIndex == 2)) l.Left.push_back(vgCalibration);
  if (role == vrDV) l.Left.push_back(vgAverage);
  if (role == vrUV) l.Left.push_back(vgSignal);
  if (action == waVSetEditVar) l.Left.push_back(vgEssential);
  l.Left.insert(l.Left.end(), {vgHidden, vgAttrButton, vgButtons});
  return l;
}

// The name as Confirm checks and stores it.
std::string VarPageName(const std::string &typed) {
  return CutUtf8(typed, kMaxVarNameBytes);
}

TApp *VarPage::App() const {
  return S.CurProcessor ? S.CurProcessor->App() : nullptr;
}

// Searches by Order rather than by CurVar, so the same variable is found after others are added or
// deleted; index receives -1 and the result is null when the current processor holds no variable
// of that Order.
TVar *VarPage::Edited(std::int32_t *index) const {
  TProc *proc = S.CurProcessor;
  const std::int32_t i = proc ? proc->VarIndexOfOrder(S.EditedVarOrder) : -1;
  if (index) *index = i;
  return i < 0 ? nullptr : &proc->VarAt(i);
}

void VarPage::Add() {
  TProc *proc = S.CurProcessor;
  if (!proc) return;
  TZantComponent *added = proc->AddAndRegister(ctVar);
  if (!added) return;
  // The new variable is last in the list, where CurVar now points; waAddVar later makes Confirm
  // seed its values and Cancel delete it.
  S.CurKind = nkVar;
  S.WantedAction = waAddVar;
  S.CurVar = proc->VarCount() - 1;
  S.RefreshWindow();
}

VarForm VarPage::Show() {
  VarForm f;
  TProc *proc = S.CurProcessor;
  // A missing processor or an out-of-range CurVar gives an empty form and leaves the snapshots as
  // they were.
  if (!proc || S.CurVar < 0 || S.CurVar >= proc->VarCount()) return f;
  TVar &v = proc->VarAt(S.CurVar);
  S.EditedVarOrder = v.Order;
  // The attribute table is shown unsorted and hidden before the variable's parameters are copied
  // into it.
  ApplyAttrView(0);
  AttrShown_ = false;
  v.ParamsToEditor();
  FilledAttrs_.clear();
  const TAttrEditor &table = ctx().VarParamTable;
  // Snapshot keys are lowercased Latin names, matching the lookup in CheckedAttrs.
  for (int row = 1; row <= table.Count(); ++row)
    FilledAttrs_.emplace(LowerLatin(table.GetName(row)), table.GetValue(row));
  f.Name = v.Name;
  f.Comment = v.Comment;
  f.Unit = v.UnitStr;
  f.Title = v.Name + "    " + v.Comment;
  f.InitValue = FloatToText(v.InitValue);
  // Role codes vrCV..vrUV become items by subtracting 1; any other code shows no role.
  f.Role = v.Role >= vrCV && v.Role <= vrUV ? v.Role - 1 : -1;
  f.KindItems = KindItems(v.Role);
  f.Kind = KindItemOf(v.Role, v.Io);
  // A condition above 4 has no item and shows none.
  f.Condition = v.OptimizationDirect <= 4 ? v.OptimizationDirect : -1;
  f.LimitMin = FloatToText(v.LimitMin);
  f.LimitMax = FloatToText(v.LimitMax);
  f.ValidLL = FloatToText(v.ValidLL);
  f.ValidHL = FloatToText(v.ValidHL);
  f.ControlL = FloatToText(v.ControlL);
  f.ControlH = FloatToText(v.ControlH);
  // The CV and the general move fields get the same values; Confirm reads only the pair that
  // matches the role.
  f.CVMoveUp = f.MoveUp = FloatToText(v.MaxMoveUp);
  f.CVMoveDown = f.MoveDown = FloatToText(v.MaxMoveDown);
  f.SoftMin = FloatToText(v.SoftDeltaMin);
  f.SoftMax = FloatToText(v.SoftDeltaMax);
  f.Limited = v.Limited;
  f.MoveControl = v.MoveControl;
  f.Hidden = v.Hidden;
  f.MinMove = FloatToText(v.MinMove);
  f.CalAverage = f.DVAverage = FloatToText(v.AverageTime);
  f.MaxInno = FloatToText(v.MaxInnovationSize);
  // Statuses 1 and 2 show the calibration limits and 3 the deviations; any other status leaves
  // both fields empty with CalLimitsShown false.
  if (v.CalibrationStatus == 1 || v.CalibrationStatus == 2) {
    f.CalHi = FloatToText(v.CalibrationHiLimit);
    f.CalLo = FloatToText(v.CalibrationLoLimit);
    f.CalLimitsShown = true;
  } else if (v.CalibrationStatus == 3) {
    f.CalHi = FloatToText(v.DeviationHi);
    f.CalLo = FloatToText(v.DeviationLow);
    f.CalLimitsShown = true;
  }
  f.Calibration = v.CalibrationStatus <= 3 ? v.CalibrationStatus : -1;
  f.Prediction = v.PredictionControl;
  f.Signal = SignalKindCaption(v.SignalSimType);
  // The essential flag is shown only when member p of the current set still refers to this
  // variable by Order; for a UV it cannot be changed.
  if (S.WantedAction == waVSetEditVar) {
    const TVarSet *set = S.CurObj >= 0 && S.CurObj < proc->VarSetCount()
                             ? proc->VarSets[static_cast<std::size_t>(S.CurObj)].get()
                             : nullptr;
    const std::int32_t p = S.VarSetMember;
    f.Essential =
        set && p >= 1 && p <= set->VarN() && set->MemberOrder(p) == v.Order && set->MemberEssential(p);
    f.EssentialEnabled = v.Role != vrUV;
  }
  // Kept for the checks before storing, which let a field left as filled pass without parsing.
  Filled_ = f;
  return f;
}

VarLayout VarPage::RoleChanged(int roleItem, int condition, VarForm &form) const {
  // Selector item to role code: item 2 gives DV, whose list offers two kinds, and the first of
  // them becomes chosen.
  const int role = roleItem + 1;
  form.KindItems = KindItems(role);
  form.Kind = form.KindItems.empty() ? -1 : 0;
  return LayoutVarPage(role, form.Kind, condition, S.WantedAction);
}

VarLayout VarPage::KindChanged(int role, int kindItem, int &condition) const {
  VarLayout l = LayoutVarPage(role, kindItem, condition, S.WantedAction);
  // Any kind other than the first sets the condition to 0, both in the caller's variable and in
  // the layout.
  if (kindItem > 0) {
    condition = 0;
    l.Condition = 0;
  }
  return l;
}

VarLayout VarPage::ConditionChanged(const VarLayout &shown, int condition, int kindItem) const {
  // Conditions 1 to 3 give a fresh CV layout; any other value keeps the shown layout without the
  // control and soft groups and with no condition.
  if (condition >= 1 && condition <= 3) return LayoutVarPage(vrCV, kindItem, condition, S.WantedAction);
  VarLayout l = shown;
  std::erase_if(l.Right, [](VarGroup g) { return g == vgControl || g == vgSoft; });
  l.Condition.reset();
  return l;
}

// Names are compared case-insensitively in ASCII against alsoTaken and against every processor
// variable except the one at index; with index -1 every variable is compared. A refusal shows a
// box and returns false.
bool VarNameAllowed(const TProc &proc, std::int32_t index, const std::string &name, Dialogs &boxes,
                    const std::vector<std::string> &alsoTaken) {
  // The answer of these boxes is ignored: they are the only ones with Cancel.
  if (!IsIdentStart(name)) {
    boxes.Confirm("Имя переменной должно начинаться с латинской буквы, \"_\" или \"$\"!");
    return false;
  }
  bool taken = std::any_of(alsoTaken.begin(), alsoTaken.end(),
                           [&name](const std::string &other) { return EqualsAsciiNoCase(other, name); });
  for (std::int32_t i = 0; i < proc.VarCount() && !taken; ++i)
    taken = i != index && EqualsAsciiNoCase(proc.VarAt(i).Name, name);
  if (taken) boxes.Confirm("Переменная с таким именем уже есть!");
  return !taken;
}

namespace {

// The text the apply reads from a field: as the fill wrote it when left so, else the typed text
// trimmed once it holds one number. filled is null for a field the fill left alone.
std::string CheckedText(const std::string &typed, const std::string *filled) {
  // A field left exactly as filled is not parsed again.
  if (filled != nullptr && typed == *filled) return typed;
  // The parsed value is discarded: the call only checks the text, and its refusal propagates to
  // the caller.
  TypedFloat(typed);
  return std::string(TrimBlanks(typed));
}

} // namespace

VarForm VarPage::CheckedNumbers(const VarForm &form, const TVar &v) const {
  // Role and calibration come from the selectors when they name an item, else from the stored
  // variable, so the field list matches what Confirm will read.
  const int role =
      form.Role >= 0 && form.Role < static_cast<int>(RoleItems().size()) ? form.Role + 1 : v.Role;
  const int calibration =
      form.Calibration >= 0 && form.Calibration < static_cast<int>(CalibrationItems().size())
          ? form.Calibration
          : v.CalibrationStatus;
  // The fields the apply reads for the role, in the order the page shows them.
  using Field = std::string VarForm::*;
  // For example, an MV skips ValidLL, ValidHL and the CV moves but reads MoveUp and MoveDown, and
  // a DV also reads DVAverage at the end.
  std::vector<Field> read = {&VarForm::InitValue};
  if (role != vrMV) read.insert(read.end(), {&VarForm::ValidLL, &VarForm::ValidHL});
  read.insert(read.end(), {&VarForm::LimitMin, &VarForm::LimitMax, &VarForm::ControlL, &VarForm::ControlH});
  if (role == vrCV) read.insert(read.end(), {&VarForm::CVMoveUp, &VarForm::CVMoveDown});
  read.insert(read.end(), {&VarForm::SoftMin, &VarForm::SoftMax});
  if (role != vrCV) read.insert(read.end(), {&VarForm::MoveUp, &VarForm::MoveDown});
  read.insert(read.end(), {&VarForm::MinMove, &VarForm::CalAverage});
  const bool limits = calibration >= 1 && calibration <= 3;
  if (limits) read.insert(read.end(), {&VarForm::CalHi, &VarForm::CalLo});
  read.push_back(&VarForm::MaxInno);
  if (role == vrDV) read.push_back(&VarForm::DVAverage);
  VarForm checked = form;
  for (const Field field : read) {
    // The calibration limits hold what an earlier page left when the fill did not show them.
    const bool filled = !(field == &VarForm::CalHi || field == &VarForm::CalLo) || Filled_.CalLimitsShown;
    // A null snapshot forces the calibration limits to be parsed whenever Show did not display
    // them.
    checked.*field = CheckedText(form.*field, filled ? &(Filled_.*field) : nullptr);
  }
  return checked;
}

std::vector<std::pair<int, std::string>> VarPage::CheckedAttrs(const TVar &v) const {
  std::vector<std::pair<int, std::string>> typed;
  const TAttrEditor &table = ctx().VarParamTable;
  for (int row = 1; row <= table.Count(); ++row) {
    const char access = table.AccessChar(row);
    // Only writable rows, with access w or a, are checked.
    if (access != 'w' && access != 'a') continue;
    const std::string &key = table.GetName(row);
    const std::string &text = table.GetValue(row);
    const auto filled = FilledAttrs_.find(LowerLatin(key));
    // A value unchanged since Show is skipped and so never rewritten.
    if (filled != FilledAttrs_.end() && filled->second == text) continue;
    const char type = table.TypeChar(row);
    const bool whole = v.IsWholeParam(key);
    // Rows of other types are skipped unless the variable reads them as whole numbers.
    if (type != 'r' && type != 'i' && !whole) continue;
    // The variable's own reader of a whole number takes no blanks around it.
    if (whole)
      TypedInt(text);
    else
      TypedFloat(text);
    // Returned as row and trimmed text; Confirm writes them into the table only after every check
    // has passed.
    typed.emplace_back(row, std::string(TrimBlanks(text)));
  }
  return typed;
}

bool VarPage::Confirm(const VarForm &typed) {
  const std::string name = VarPageName(typed.Name);
  std::int32_t index = -1;
  TVar *v = Edited(&index);
  // A missing variable or a refused name stops Confirm before any number is read.
  if (!v || !VarNameAllowed(*S.CurProcessor, index, name, S.Boxes)) return false;
  // Every number is read before anything is stored, so a refused one changes nothing and the page
  // keeps what was typed.
  VarForm form;
  std::vector<std::pair<int, std::string>> attrs;
  try {
    form = CheckedNumbers(typed, *v);
    attrs = CheckedAttrs(*v);
  } catch (const std::exception &e) {
    S.Boxes.Error(e.what());
    return false;
  }
  // The checked attribute texts go into the table before ParamsFromEditor reads it back into the
  // variable.
  for (auto &[row, text] : attrs)
    ctx().VarParamTable.SetValue(row, std::move(text));
  const TDWantedAction action = S.WantedAction;
  const auto num = [](const std::string &text) { return TextToFloat(text); };

  // The attribute table first; the fields then take precedence.
  v->ParamsFromEditor();
  v->SetName(name);
  v->UnitStr = CutUtf8(form.Unit, kMaxVarNameBytes);
  v->SetComment(CutUtf8(form.Comment, kMaxNameBytes));
  v->InitValue = num(form.InitValue);
  if (form.Role >= 0 && form.Role < static_cast<int>(RoleItems().size()))
    v->Role = static_cast<std::uint8_t>(form.Role + 1);
  // The kind is mapped with the role just stored, so a changed role uses the kind list of the new
  // role.
  v->Io = static_cast<std::uint8_t>(KindFromSelector(v->Role, form.Kind, v->Io));
  v->Limited = form.Limited;
  v->Hidden = form.Hidden;
  // An MV has no validity fields of its own, so its validity range is set from its limits.
  if (v->Role == vrMV)
    v->SetValidRange(form.LimitMin, form.LimitMax);
  else
    v->SetValidRange(form.ValidLL, form.ValidHL);
  v->SetLimitRange(form.LimitMin, form.LimitMax);
  v->SetControlRange(form.ControlL, form.ControlH);
  // From the range as its setter left it: a typed bound beyond the limits is no sliding limit.
  v->SetSlidingLimits(v->ControlL, v->ControlH);
  v->SoftDeltaMin = num(form.SoftMin);
  v->SoftDeltaMax = num(form.SoftMax);
  v->SetAverageTime(num(form.CalAverage));
  // For a DV the DV average field overrides the calibration average set just before.
  if (v->Role == vrDV) v->SetAverageTime(num(form.DVAverage));
  if (form.Calibration >= 0 && form.Calibration < static_cast<int>(CalibrationItems().size()))
    v->CalibrationStatus = static_cast<std::uint8_t>(form.Calibration);
  // The limits are written by the status as just stored, so the calibration selector decides which
  // pair receives CalHi and CalLo.
  if (v->CalibrationStatus == 1 || v->CalibrationStatus == 2) {
    v->CalibrationHiLimit = num(form.CalHi);
    v->CalibrationLoLimit = num(form.CalLo);
  } else if (v->CalibrationStatus == 3) {
    v->SetDeviationHi(num(form.CalHi));
    v->SetDeviationLow(num(form.CalLo));
  }
  v->MaxInnovationSize = num(form.MaxInno);
  v->PredictionControl = form.Prediction;
  v->SetMinMove(num(form.MinMove));
  v->MoveControl = form.MoveControl;
  // The role decides which pair of move fields is stored.
  v->SetMaxMoveUp(num(v->Role == vrCV ? form.CVMoveUp : form.MoveUp));
  v->SetMaxMoveDown(num(v->Role == vrCV ? form.CVMoveDown : form.MoveDown));
  if (v->Role == vrCV) {
    if (form.Condition >= 0 && form.Condition < static_cast<int>(ConditionItems().size()))
      v->OptimizationDirect = static_cast<std::uint8_t>(form.Condition);
    // A CV without a condition cannot be Limited.
    if (v->OptimizationDirect == 0) v->Limited = false;
    if (v->OptimizationDirect == 4) v->SV = v->SSValue;
  }
  // A new variable starts with every process and calculated value, and both averages, equal to its
  // initial value, and with no prediction error or innovation.
  if (action == waAddVar) {
    v->ProcValue = v->CalcValue = v->OldValue = v->OldCalcValue = v->SSValue = v->InitValue;
    v->PredictionError = 0;
    v->SetInnovation(0);
    v->ProcAverage = v->CalcAverage = v->InitValue;
  }
  // The message box appears only when CorrectLimits reports that it changed something.
  const bool corrected = v->CorrectLimits();
  // The repair may move the operator's limits; the page's sliding limits stand on them again.
  v->SetSlidingLimits(v->ControlL, v->ControlH);
  if (corrected) {
    S.Boxes.Message("Пределы были указаны некорректно! Исправлено.");
    // Timers ran while the box was open.
    v = Edited(&index);
    if (!v) return false;
  }
  // Reached only with a variable found again after any box.
  v->ResetState();
  if (action == waVSetEditVar) {
    TProc *proc2 = S.CurProcessor;
    const std::int32_t p = S.VarSetMember;
    // The member flag is written only if position p of the current set still holds this variable's
    // Order.
    if (proc2 && S.CurObj >= 0 && S.CurObj < proc2->VarSetCount()) {
      TVarSet &set = *proc2->VarSets[static_cast<std::size_t>(S.CurObj)];
      if (p >= 1 && p <= set.VarN() && set.MemberOrder(p) == v->Order)
        set.SetMemberEssential(p, form.Essential);
    }
  }
  // After ResetState, a new variable's initial value is taken back from its process value.
  if (action == waAddVar) v->InitValue = v->ProcValue;
  if (TApp *app = App()) app->PrepareNeeded = true;
  // From now on the page edits the variable, so a later Cancel no longer deletes it.
  if (S.WantedAction == waAddVar) S.WantedAction = waEditVar;
  S.View.HideVarAttributes();
  AttrShown_ = false;
  Leave();
  return true;
}

void VarPage::Leave() {
  // Returns to the set view when the page was opened from a variable set, otherwise to the
  // processor view.
  S.CurKind = S.WantedAction == waVSetEditVar ? nkVarSet : nkProc;
  S.RefreshWindow();
  if (TApp *app = App()) app->PrepareNeeded = true;
}

void VarPage::Cancel() {
  std::int32_t index = -1;
  // Only a variable added by this page and not yet confirmed is deleted, because Confirm replaces
  // waAddVar with waEditVar.
  if (S.WantedAction == waAddVar && Edited(&index)) {
    S.CurProcessor->DeleteVar(index);
    S.EditedVarOrder = -1;
    S.CurVar = -1;
  }
  Leave();
}

bool VarPage::ToggleAttrTable() {
  AttrShown_ = !AttrShown_;
  return AttrShown_;
}

void VarPage::ApplyAttrView(int index) {
  TAttrEditor &table = ctx().VarParamTable;
  // A table with fewer than two columns is left as it is.
  if (table.Grid()->ColCount() < 2) return;
  if (index == 2)
    table.Sort(0, skText, sdAscending);
  else if (index == 3)
    table.Sort(1, skText, sdAscending);
  else if (index == 0 || index == 1)
    table.NoSort();
}

// Each accepted round finds the variable again and stores the four numbers and the kind only when
// all four read; an out-of-range kind keeps the stored type. The result is the caption of the type
// now stored, or empty when the variable is gone.
std::string VarPage::EditSignal() {
  TVar *v = Edited();
  if (!v) return {};
  SignalForm form;
  form.Kind = v->SignalSimType;
  const double values[4] = {v->SignalSimA, v->SignalSimT1, v->SignalSimT2, v->SignalSimA0};
  for (int i = 0; i < 4; ++i)
    form.Fields[i] = FloatToText(values[i]);
  // The texts as filled, which tell untouched fields from edited ones.
  const std::array<std::string, 4> filled = {form.Fields[0], form.Fields[1], form.Fields[2], form.Fields[3]};
  // A refused number is told and the dialog comes back with what was typed.
  while (S.Boxes.EditSignal(form)) {
    v = Edited();
    if (!v) return {};
    double read[4];
    try {
      // The hidden fields are stored too: one left as filled reads back as it was.
      for (int i = 0; i < 4; ++i)
        read[i] = form.Fields[i] == filled[i] ? TextToFloat(form.Fields[i]) : TypedFloat(form.Fields[i]);
    } catch (const std::exception &e) {
      S.Boxes.Error(e.what());
      continue;
    }
    if (form.Kind >= 0 && form.Kind < static_cast<int>(SignalKindItems().size()))
      v->SignalSimType = form.Kind;
    v->SignalSimA = read[0];
    v->SignalSimT1 = read[1];
    v->SignalSimT2 = read[2];
    v->SignalSimA0 = read[3];
    v->InitSignalSim();
    break;
  }
  // The dialog is modal: timers ran behind it.
  v = Edited();
  return v ? SignalKindCaption(v->SignalSimType) : std::string();
}

} // namespace zr::ui
