/*
 * Holds the widget-free state of the rule dialog and the term dialog. Each dialog is opened from
 * an existing rule or term, or empty for a new one, and the view edits its public fields. Accept
 * converts and checks those fields into private members, raising zr::Error before anything is
 * kept. Store writes only what the last Accept read, so Accept must come before Store. The term
 * dialog fills its combo lists from the Proc and RuleSet the page sets, and reaches the fuzzy-set
 * editor through the port.
 */
#include "ui/logic/RuleDialogs.h"

#include <algorithm>

#include "model/znApp.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znTables.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/znRules.h"
#include "ui/logic/FuzzyEditor.h"
#include "ui/logic/TypedNumber.h"

namespace zr::ui {

// ---- Rule dialog ----

const std::vector<std::string> &RuleDialog::CounterActions() {
  // Built once on the first call. An item's index is the EventType that Open shows and Store
  // writes (0..2).
  static const std::vector<std::string> kItems = {
      "Выполнить правило, как обычно", "Выполнить правило только по счетчику", "Отключить правило"};
  return kItems;
}

void RuleDialog::OpenNew(std::int32_t ruleCount) {
  Title = "Добавление нового правила";
  // Numbered from the current count: with 4 rules the new one is named number 5.
  Name = "Правило № " + IntToText(ruleCount + 1);
  Minutes = "0";
  Count = "0";
  DelayOn = false;
  CounterOn = false;
  Active = true;
  Pulse = false;
  CounterAction = 1;
}

void RuleDialog::Open(const TRule &rule, std::int32_t index) {
  Title = "Правило № " + IntToText(index + 1);
  Name = rule.Comment;
  Minutes = IntToText(rule.Delay);
  Count = IntToText(rule.MaxEventCount);
  // A stored type outside the combo shows no item and is kept.
  CounterAction = rule.EventType <= 2 ? rule.EventType : -1;
  // A rule's Active field of 0 means active, so the box is ticked for 0 and Store writes it back
  // the same way.
  Active = rule.Active == 0;
  // Each box is ticked exactly when its stored value is at least 1.
  DelayOn = rule.Delay >= 1;
  CounterOn = rule.MaxEventCount >= 1;
  Pulse = rule.Pulse;
}

void RuleDialog::Accept() {
  // A box unticked leaves its text unread.
  const std::int32_t delay = DelayOn ? TypedInt(Minutes) : 0;
  const std::int32_t count = CounterOn ? TypedInt(Count) : 0;
  // Assigned only after both conversions have passed, so a raising TypedInt leaves the previous
  // values in place.
  delay_ = delay;
  count_ = count;
}

void RuleDialog::Store(TRule &rule) const {
  rule.SetComment(Name);
  rule.Active = Active ? 0 : 1;
  // The delay is always written: 0 when its box was unticked at Accept.
  rule.Delay = delay_;
  if (CounterOn) {
    rule.MaxEventCount = count_;
    // EventType changes only while the counter is ticked and an item is shown; -1 keeps the stored
    // type.
    if (CounterAction >= 0 && CounterAction <= 2) rule.EventType = static_cast<TRuleEventType>(CounterAction);
  } else {
    rule.MaxEventCount = 0;
  }
  rule.Pulse = Pulse;
}

// ---- Term dialog ----

namespace {

constexpr const char *kNoObjects = "Ошибка: нет объектов выбранного типа!";

// Collects each item's Name, in list order.
template <class T> std::vector<std::string> NamesOf(const std::vector<std::unique_ptr<T>> &list) {
  std::vector<std::string> names;
  names.reserve(list.size());
  for (const auto &item : list)
    names.push_back(item->Name);
  return names;
}

// The list of the kind item (0 processors of the application, 1..4 the processor's sets, formulas,
// rule sets and variables).
std::vector<TZantComponent *> ComponentsOf(TProc *proc, std::int32_t item) {
  std::vector<TZantComponent *> out;
  if (proc == nullptr) return out;
  // take appends raw pointers; the lists keep ownership.
  const auto take = [&](const auto &list) {
    for (const auto &c : list)
      out.push_back(c.get());
  };
  switch (item) {
  case 0:
    // Item 0 lists the owning application's processors, and nothing when the processor has no
    // application.
    if (proc->App() != nullptr) take(proc->App()->Processors);
    break;
  case 1:
    take(proc->VarSets);
    break;
  case 2:
    take(proc->EFs);
    break;
  case 3:
    take(proc->RuleSets);
    break;
  // Every item other than 0..3, negative ones included, lists the variables.
  default:
    take(proc->Vars);
    break;
  }
  return out;
}

std::int32_t KindItemOf(TOperandKind kind) {
  // okProc..okRuleSet map to items 0..3 by their offset. Every other kind, variables and
  // non-components alike, gives the variable item 4.
  return kind >= okProc && kind <= okRuleSet ? kind - okProc : kVariableKindItem;
}

} // namespace

const std::vector<std::string> &TermDialog::KindItems() {
  static const std::vector<std::string> kItems = {"Процессор", "Набор переменных", "Функция", "Набор правил",
                                                  "Переменная"};
  return kItems;
}

void TermDialog::Fill(OperandChoice &side, std::int32_t item) const {
  // Out-of-range items are clamped: 7 gives 4, and -1 gives 0.
  side.Kind = std::clamp(item, 0, kVariableKindItem);
  side.Objects.clear();
  for (const TZantComponent *c : ComponentsOf(Proc, side.Kind))
    side.Objects.push_back(c->Name);
  side.Attrs.clear();
  // The kind items follow the component type codes 0..4.
  if (const TAttrEditor *table = ParamTableFor(static_cast<std::uint8_t>(side.Kind)))
    for (int row = 1; row <= table->Count(); ++row)
      side.Attrs.push_back(table->GetName(row));
  // The first object and the first attribute are preselected. With empty lists they become -1 and
  // an empty text.
  SelectObject(side, side.Objects.empty() ? -1 : 0);
  side.Attr = side.Attrs.empty() ? std::string() : side.Attrs.front();
}

void TermDialog::SetObjectText(OperandChoice &side, const std::string &text) {
  side.ObjectText = text;
  const auto it = std::find(side.Objects.begin(), side.Objects.end(), text);
  // An exact, case-sensitive match. Among duplicate names the first wins, and a typed name not
  // listed gives -1.
  side.Object = it == side.Objects.end() ? -1 : static_cast<std::int32_t>(it - side.Objects.begin());
}

void TermDialog::SelectObject(OperandChoice &side, std::int32_t item) {
  // An index out of range clears both the item and its text.
  if (item < 0 || item >= static_cast<std::int32_t>(side.Objects.size())) {
    side.Object = -1;
    side.ObjectText.clear();
    return;
  }
  side.Object = item;
  side.ObjectText = side.Objects[static_cast<std::size_t>(item)];
}

void TermDialog::ChooseLeftKind(std::int32_t item) {
  Fill(Left, item);
}

void TermDialog::ChooseRightKind(std::int32_t item) {
  Fill(Right, item);
}

void TermDialog::SelectRight(RightOperand kind) {
  RightKind = kind;
  // Only the object and number radios change the enabled flags; true, false and fuzzy leave them
  // as they were.
  if (kind == roObject) {
    RightObjectEnabled = true;
    NumberEnabled = false;
  } else if (kind == roNumber) {
    RightObjectEnabled = false;
    NumberEnabled = true;
  }
}

void TermDialog::OpenNew(bool actionMode, std::int32_t rule) {
  ActionMode = actionMode;
  Fill(Left, kVariableKindItem);
  Fill(Right, kVariableKindItem);
  // A sign's index is its offset from tsAssign or tsEqual, as Accept converts it.
  Signs = actionMode ? std::vector<std::string>{" := ", "+=", "-="}
                     : std::vector<std::string>{"=", ">", "<", "/", "\\"};
  Levels.clear();
  Level = -1;
  OrEnabled = !actionMode;
  Title = actionMode ? "Добавление нового действия в правило №" + IntToText(rule + 1)
                     : "Добавление нового условия в правило № " + IntToText(rule + 1);
  // This clears what Fill preselected, so a new term starts with no object on either side.
  SelectObject(Left, -1);
  Left.Attr = "Value";
  SelectObject(Right, -1);
  Right.Attr = "Value";
  Number = "0";
  SelectRight(roNumber);
  OrGroup = false;
  Sign = 0;
}

void TermDialog::OpenSide(OperandChoice &side, TTermVar &op) const {
  // The kind combo shows the kind its lists hold, also for operands that are no component.
  Fill(side, KindItemOf(op.Typ));
  // The operand's component as found now: a deletion may have moved it since the last link.
  const bool component = op.Typ >= okProc && op.Typ <= okVar && op.Component() != nullptr;
  // op.ID is taken as the object's index in the list just refilled.
  SelectObject(side, component ? op.ID : -1);
  side.Attr = op.Attr;
}

void TermDialog::Open(TTerm &term, bool actionMode, std::int32_t rule, std::int32_t index) {
  ActionMode = actionMode;
  Signs = actionMode ? std::vector<std::string>{" := ", "+=", "-="}
                     : std::vector<std::string>{"=", ">", "<", "/", "\\"};
  Levels.clear();
  Level = -1;
  OrEnabled = !actionMode;
  Title = actionMode ? "Правило №" + IntToText(rule + 1) + ", действие №" + IntToText(index + 1)
                     : "Правило № " + IntToText(rule + 1) + ", условие № " + IntToText(index + 1);
  OpenSide(Left, term.Left);
  OpenSide(Right, term.Right);
  // Number takes the right side's text whatever its kind, so switching to "Число" shows it.
  Number = term.Right.Text;
  switch (term.Right.Typ) {
  case okFalse:
    SelectRight(roFalse);
    break;
  case okTrue:
    SelectRight(roTrue);
    break;
  case okConst:
    SelectRight(roNumber);
    break;
  case okFuzzyLevel:
    SelectRight(roFuzzy);
    break;
  default:
    // Other right kinds call no SelectRight, so RightKind keeps its previous value.
    if (term.Right.Typ >= okProc && term.Right.Typ <= okVar) SelectRight(roObject);
    break;
  }
  // Levels are filled only when the left side is a variable with a fuzzy set in this rule set;
  // otherwise they stay empty from above.
  if (term.Left.Typ == okVar && Left.Object >= 0 && RuleSet != nullptr &&
      Fuzzy.FindFuzzySet(RuleSet->Engine, Left.Object))
    FillFuzzyLevelChoices(Left.Object, term.Right.FuzzyLevelID);
  Sign = -1;
  if (!actionMode) {
    // A sign outside these ranges leaves Sign at -1, and Accept then keeps the term's stored sign.
    if (term.Sign == tsEqual || term.Sign == tsIs)
      Sign = 0;
    else if (term.Sign >= tsGreater && term.Sign <= tsCrossDown)
      Sign = term.Sign - 1;
  } else {
    if (term.Sign == tsAssign || term.Sign == tsIsAction)
      Sign = 0;
    else if (term.Sign == tsAdd || term.Sign == tsSubtract)
      Sign = term.Sign - tsAssign;
  }
  // An OR row is any condition whose TermTyp is not tkTerm; action mode never shows one.
  OrGroup = !actionMode && term.TermTyp != tkTerm;
}

void TermDialog::FillFuzzyLevelChoices(std::int32_t varIndex, std::int32_t level) {
  Levels.clear();
  Level = -1;
  // Any missing context or out-of-range index leaves the level combo empty with no item.
  if (Proc == nullptr || RuleSet == nullptr || varIndex < 0 || varIndex >= Proc->VarCount()) return;
  const TFuzzySetList &sets = RuleSet->Engine.FuzzySets;
  // The set is found by the variable's Order; -1 means it has none in this rule set.
  const std::int32_t k = LastFuzzySetOf(sets, Proc->Vars[static_cast<std::size_t>(varIndex)]->Order);
  if (k < 0) return;
  const TFuzzySet &set = *sets[static_cast<std::size_t>(k)];
  // Levels are 1-based in the set, and at most kMaxFuzzyLevels of them are listed.
  for (std::int32_t i = 1; i <= std::min(set.fuzzyLevelCount, kMaxFuzzyLevels); ++i)
    Levels.push_back(set.Level(i).Name);
  // Example: level -1 selects item 0, and level 3 selects item 2. An item past the list gives -1.
  const std::int32_t item = level == -1 ? 0 : level - 1;
  Level = item >= 0 && item < static_cast<std::int32_t>(Levels.size()) ? item : -1;
}

void TermDialog::FuzzyLinkClick() {
  // Only a variable on the left opens the editor; other kinds return quietly.
  if (Left.Kind != kVariableKindItem) return;
  if (RuleSet == nullptr || Proc == nullptr || Left.Object < 0 || Left.Object >= Proc->VarCount())
    throw Error("Ошибка: не выбрана переменная!");
  const std::int32_t var = Left.Object;
  // Level + 1 passes the 1-based level, or 0 when no item is chosen.
  Fuzzy.Open(RuleSet->Engine, var, Left.Attr, Level + 1);
  Port.RunFuzzyEditor(Fuzzy);
  // The editor ran modally: look the variable up again.
  if (var < Proc->VarCount() &&
      LastFuzzySetOf(RuleSet->Engine.FuzzySets, Proc->Vars[static_cast<std::size_t>(var)]->Order) >= 0)
    FillFuzzyLevelChoices(var, -1);
}

TermDialog::Operand TermDialog::ReadSide(OperandChoice &side) const {
  Operand op;
  // Items 0..4 become operand kinds by their offset from okProc, matching KindItemOf.
  op.Typ = static_cast<TOperandKind>(okProc + side.Kind);
  // No item chosen: the first one, unless a variable's name was typed.
  if (side.Object < 0 && (side.Kind != kVariableKindItem || side.ObjectText.empty()))
    SelectObject(side, side.Objects.empty() ? -1 : 0);
  if (side.Kind == kVariableKindItem) {
    // A variable is kept by name, so a typed name that is not listed still makes an operand, which
    // Store binds by name.
    op.VarName = side.ObjectText;
  } else {
    const std::vector<TZantComponent *> list = ComponentsOf(Proc, side.Kind);
    // Every other kind needs a listed object; otherwise kNoObjects is raised and nothing is kept.
    if (side.Object < 0 || side.Object >= static_cast<std::int32_t>(list.size())) throw Error(kNoObjects);
    op.ID = side.Object;
    op.Order = list[static_cast<std::size_t>(side.Object)]->Order;
  }
  // The attribute is cut to kFuzzyTextBytes bytes.
  op.Attr = CutUtf8(side.Attr, kFuzzyTextBytes);
  return op;
}

void TermDialog::Accept() {
  // A condition marked as an OR row needs no operands, so Accept returns before any check.
  orOnly_ = !ActionMode && OrGroup;
  if (orOnly_) return;
  const Operand left = ReadSide(Left);
  Operand right;
  switch (RightKind) {
  case roObject:
    right = ReadSide(Right);
    break;
  case roNumber:
    right.Typ = okConst;
    // A text that is no number is refused here rather than stored to be read as 0; one that starts
    // with a letter of truth ("Да", "false") has the value the engine gives it, unless it reads as
    // NaN: the file would leave that out at the next load.
    if (!TruthLetterValue(Number) || ReadsNotFinite(Number)) TypedFloat(Number);
    break;
  case roTrue:
    right.Typ = okTrue;
    break;
  case roFalse:
    right.Typ = okFalse;
    break;
  case roFuzzy:
    right.Typ = okFuzzyLevel;
    break;
  }
  left_ = left;
  right_ = right;
  number_ = Number;
  // Example: in action mode Sign 2 becomes tsAssign + 2, while Sign -1 or 5 keeps the term's
  // stored sign.
  const std::int32_t signs = ActionMode ? 3 : 5;
  keepSign_ = Sign < 0 || Sign >= signs;
  sign_ = keepSign_ ? tsNone : static_cast<TTermSign>(Sign + (ActionMode ? tsAssign : tsEqual));
  // level_ is 1-based, and 0 when no level is chosen.
  level_ = Level + 1;
  // The level's name is stored only for a chosen item, cut to kFuzzyTextBytes bytes.
  levelText_ = Level >= 0 && Level < static_cast<std::int32_t>(Levels.size())
                   ? CutUtf8(Levels[static_cast<std::size_t>(Level)], kFuzzyTextBytes)
                   : std::string();
}

void TermDialog::Store(TTerm &term) const {
  // The term's owner is set before anything else, including for an OR row.
  if (Proc != nullptr) term.SetOwner(Proc);
  if (orOnly_) {
    term.TermTyp = tkOr;
    return;
  }
  term.TermTyp = tkTerm;
  const auto write = [](TTermVar &op, const Operand &from) {
    op.Typ = from.Typ;
    if (from.Typ == okVar) {
      // A variable is bound by the name typed or picked, not by the combo's index.
      op.SetVarByName(from.VarName);
    } else {
      op.ID = from.ID;
      op.Order = from.Order;
    }
    op.SetAttr(from.Attr);
  };
  write(term.Left, left_);
  if (right_.Typ >= okProc && right_.Typ <= okVar) {
    write(term.Right, right_);
  } else {
    term.Right.Typ = right_.Typ;
    // Only a constant writes text; true, false and fuzzy keep their text, apart from the fuzzy
    // level's below.
    if (right_.Typ == okConst) term.Right.SetText(number_);
  }
  if (!keepSign_) term.Sign = sign_;
  // True and false take no ordering or arithmetic sign: > and < become =, and += and -= become :=.
  if (right_.Typ == okTrue || right_.Typ == okFalse) {
    if (term.Sign == tsGreater || term.Sign == tsLess) term.Sign = tsEqual;
    if (term.Sign == tsAdd || term.Sign == tsSubtract) term.Sign = tsAssign;
  }
  if (right_.Typ == okFuzzyLevel) {
    // A fuzzy level always takes the "is" sign of its mode, whatever sign was chosen.
    term.Sign = ActionMode ? tsIsAction : tsIs;
    term.Right.FuzzyLevelID = level_;
    term.Right.Text = levelText_;
  }
}

} // namespace zr::ui
