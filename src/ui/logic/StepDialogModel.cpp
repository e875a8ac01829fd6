/*
 * Runs the dialog that adds or edits one scenario action as a cascade of choice lists: set, role,
 * variable, parameter, then an on/off choice or a typed value. Each Choose* call selects an item
 * and runs the matching *Step method, which clears and refills every list below it. InitW resets
 * the dialog; in edit mode it replays a stored action through the same steps. Confirm reads every
 * box into a TAction and hands it to the engine to add or replace.
 */
#include "ui/logic/StepDialogModel.h"

#include "model/znApp.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "ui/logic/TypedNumber.h"

namespace zr::ui {

namespace {

// SelectedText returns a reference, so the empty answer for no selection needs an object that
// outlives the call.
const std::string kNoText;

// A whole number typed into a box that may stay empty: empty gives 0.
std::int32_t OptionalInt(const std::string &text) {
  // Blanks are trimmed first, so "  " also gives 0; any other text goes to TypedInt.
  return TrimBlanks(text).empty() ? 0 : TypedInt(text);
}

// The roles RolesStep offers, in this order; a role the chosen set has no variables of is left
// out.
constexpr TVarRole kRoles[] = {vrCV, vrMV, vrDV};

bool Choose(ChoiceList &list, int index) {
  // Re-choosing the current item returns false, so the caller keeps the lists below and what was
  // already picked in them.
  if (index < 0 || index >= static_cast<int>(list.Items.size()) || index == list.Selected) return false;
  list.Selected = index;
  return true;
}

} // namespace

const std::string &ChoiceList::SelectedText() const {
  return HasSelection() ? Items[static_cast<std::size_t>(Selected)] : kNoText;
}

// When no item matches, the old selection stays; with duplicate items the first match wins.
void ChoiceList::SelectText(const std::string &text) {
  for (std::size_t i = 0; i < Items.size(); ++i)
    if (Items[i] == text) {
      Selected = static_cast<int>(i);
      return;
    }
}

TVarSet *StepDialogModel::ChosenSet() const {
  TProc *proc = Engine.CurrentProc ? Engine.CurrentProc() : nullptr;
  // Also nullptr when the selection points past the processor's sets, for example after sets were
  // removed since the fill.
  if (!proc || !VarSets.HasSelection() || VarSets.Selected >= proc->VarSetCount()) return nullptr;
  return proc->VarSets[static_cast<std::size_t>(VarSets.Selected)].get();
}

void StepDialogModel::FillVarSets() {
  VarSets.Clear();
  TProc *proc = Engine.CurrentProc ? Engine.CurrentProc() : nullptr;
  if (!proc) return;
  for (const auto &set : proc->VarSets)
    VarSets.Items.push_back(set->Name);
}

void StepDialogModel::InitW(bool edit, std::int32_t position) {
  for (ChoiceList *list : {&VarSets, &Roles, &Vars, &Params, &OnOff}) {
    list->Clear();
    list->Enabled = false;
  }
  VarSets.Enabled = true;
  for (TextBox *box : {&StepNo, &Value, &Delay})
    *box = TextBox{};
  OnOffShown = false;
  EditMode = false;
  EditPosition = 0;
  if (!edit) {
    ConfirmCaption = "Добавить";
    return;
  }
  ConfirmCaption = "Изменить";
  // Each step fills the next list from the selection above it, so every SelectText has to run
  // between its own step and the next one.
  const TAction a = Engine.Scenario.RunAt(position);
  FillVarSets();
  VarSets.SelectText(a.VarSetName);
  RolesStep();
  Roles.SelectText(a.RoleName);
  VarsStep();
  Vars.SelectText(a.VarName);
  ParamsStep();
  StepNo.Text = IntToText(a.StepNo);
  Params.SelectText(a.ParamName);
  // Value is written only after ParamsStep, because that step empties it.
  if (IsSwitchParam(a.ParamName))
    OnOff.SelectText(ModeText(a.OnFlag ? mdActive : mdInactive));
  else
    Value.Text = RunTimeFloatText(a.ParamValue);
  ParamStep();
  Delay.Text = IntToText(a.StepDelay);
  // RolesStep enabled the step box because EditMode was still false while it ran, so it is
  // disabled here.
  StepNo.Enabled = false;
  EditMode = true;
  EditPosition = position;
}

void StepDialogModel::RolesStep() {
  for (ChoiceList *list : {&Roles, &Vars, &Params, &OnOff})
    list->Clear();
  Roles.Enabled = true;
  Vars.Enabled = Params.Enabled = OnOff.Enabled = false;
  Delay.Enabled = true;
  // The run position of an edited action stays as it is.
  StepNo.Enabled = !EditMode;
  if (const TVarSet *set = ChosenSet())
    for (TVarRole role : kRoles)
      if (set->RoleCount(role) > 0) Roles.Items.push_back(RoleText(role));
}

void StepDialogModel::VarsStep() {
  for (ChoiceList *list : {&Vars, &Params, &OnOff})
    list->Clear();
  Vars.Enabled = Roles.HasSelection();
  Params.Enabled = OnOff.Enabled = false;
  Value = TextBox{};
  const TVarSet *set = ChosenSet();
  if (!set || !Roles.HasSelection()) return;
  const TProc &proc = *Engine.CurrentProc();
  const TVarRole role = ParseRole(Roles.SelectedText());
  const TVarSet::Slots &list = set->RoleList(role);
  // Slots are read from 1 up to the role's count; slot 0 is never read. An index outside the
  // processor's variables is skipped.
  for (std::int32_t i = 1; i <= set->RoleCount(role); ++i) {
    const std::int32_t index = list[static_cast<std::size_t>(i)];
    if (index >= 0 && index < proc.VarCount()) Vars.Items.push_back(proc.VarAt(index).Name);
  }
}

void StepDialogModel::ParamsStep() {
  Params.Clear();
  OnOff.Clear();
  Params.Enabled = Vars.HasSelection();
  OnOff.Enabled = false;
  Value = TextBox{};
  if (!Vars.HasSelection()) return;
  for (std::string_view param : kScenarioParams)
    Params.Items.emplace_back(param);
  OnOff.Items = {ModeText(mdActive), ModeText(mdInactive)};
}

void StepDialogModel::ParamStep() {
  OnOff.Enabled = Value.Enabled = Params.HasSelection();
  // With no parameter chosen, OnOffShown keeps its last value.
  if (Params.HasSelection()) OnOffShown = IsSwitchParam(Params.SelectedText());
}

bool StepDialogModel::ChooseVarSet(int index) {
  if (!Choose(VarSets, index)) return false;
  RolesStep();
  return true;
}

bool StepDialogModel::ChooseRole(int index) {
  if (!Choose(Roles, index)) return false;
  VarsStep();
  return true;
}

bool StepDialogModel::ChooseVar(int index) {
  if (!Choose(Vars, index)) return false;
  ParamsStep();
  return true;
}

bool StepDialogModel::ChooseParam(int index) {
  if (!Choose(Params, index)) return false;
  ParamStep();
  return true;
}

void StepDialogModel::ChooseOnOff(int index) {
  Choose(OnOff, index);
}

StepDialogModel::Result StepDialogModel::Confirm() {
  if (!VarSets.HasSelection() || !Roles.HasSelection() || !Vars.HasSelection() || !Params.HasSelection())
    return Result::Missing;
  // The action limit applies only to adding; an edit replaces an action and leaves the count as it
  // is.
  const std::int32_t count = Engine.Scenario.ActionCount();
  if (!EditMode && count >= TScenario::kMaxActions)
    throw Error("Ошибка: в сценарии уже " + std::to_string(TScenario::kMaxActions) +
                " действий, больше добавить нельзя");
  TAction a;
  a.VarSetName = VarSets.SelectedText();
  a.RoleName = Roles.SelectedText();
  a.VarName = Vars.SelectedText();
  a.ParamName = Params.SelectedText();
  // Every text is read before anything changes: a refused one stores nothing. An empty step number
  // appends the action, an empty delay is none.
  a.StepNo = EditMode ? EditPosition : OptionalInt(StepNo.Text);
  // Out-of-range numbers append: with 5 actions, a typed 0 or 9 becomes 6, and 3 stays 3.
  if (a.StepNo < 1 || a.StepNo > count) a.StepNo = count + 1;
  if (IsSwitchParam(a.ParamName)) {
    // A switch parameter stores its value as 1.0 when active and 0.0 otherwise.
    a.OnFlag = OnOff.SelectedText() == ModeText(mdActive);
    a.ParamValue = a.OnFlag ? 1.0 : 0.0;
  } else {
    a.ParamValue = TypedFloat(Value.Text);
  }
  a.StepDelay = OptionalInt(Delay.Text);
  // A negative delay would fire the action before its turn and pull every later one earlier.
  RefuseNegative(a.StepDelay, Delay.Text, "задержка шага");
  const TProc *proc = Engine.CurrentProc ? Engine.CurrentProc() : nullptr;
  // -1 when there is no processor or no variable has that name.
  a.VarIndex = proc ? proc->VarIndexByName(a.VarName) : -1;
  // Adding and editing both take a fresh ID, so an edited action does not keep its old one.
  a.ActionID = Engine.TakeActionID();
  if (EditMode) {
    Engine.ActionEdit(a);
    return Result::Edited;
  }
  Engine.ActionAdd(a);
  return Result::Added;
}

} // namespace zr::ui
