/*
 * Rules read and write numbers or texts of a processor's components through operands that name a
 * component by kind and Order. Each operand caches the component's list index and finds it again
 * when that index no longer holds the same Order. A term compares two operands or writes the right
 * one into the left. A rule joins its condition terms into AND groups separated by OR terms, and
 * gates its actions by pulse, event counting and delay. The rule set must run Link before Execute,
 * because Link binds operands and fuzzy sets and decides between the crisp pass and the fuzzy
 * pass.
 */
#include "rules/uRule.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znTables.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/znRules.h"

namespace zr {

namespace {

// A requested capacity above this reserves only this many slots, so a large count read from input
// allocates nothing up front; the vector still grows past it on push.
constexpr std::int32_t kMaxReserve = 1000;

// Relies on the enum placing the kinds that name a component contiguously from okProc to okVar;
// every other kind keeps its value in the operand itself.
bool HasComponent(TOperandKind kind) {
  return kind >= okProc && kind <= okVar;
}

// Callers ask this only after HasComponent holds, so the default branch stands for okVar alone.
TComponentType ComponentTypeOf(TOperandKind kind) {
  switch (kind) {
  case okProc:
    return ctProc;
  case okVarSet:
    return ctVarSet;
  case okEF:
    return ctEF;
  case okRuleSet:
    return ctRuleSet;
  default:
    return ctVar;
  }
}

// A stale or negative index yields null instead of reading outside the list, which lets Component
// fall back to deriving the index again.
template <class T> TZantComponent *Entry(const std::vector<std::unique_ptr<T>> &list, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<std::size_t>(index)].get();
}

// Turns an index outside the list into a zr::Error, so DeleteAt and ExchangeAt never touch memory
// past the vector.
template <class T> std::size_t CheckedPosition(const std::vector<T> &list, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size())
    throw Error("Ошибка: обращение к несуществующему элементу списка с индексом " + IntToText(index));
  return static_cast<std::size_t>(index);
}

template <class T> void Reserve(std::vector<T> &list, std::int32_t n) {
  if (n > 0) list.reserve(static_cast<std::size_t>(std::min(n, kMaxReserve)));
}

template <class T> void DeleteAt(std::vector<T> &list, std::int32_t index) {
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(CheckedPosition(list, index)));
}

template <class T> void ExchangeAt(std::vector<T> &list, std::int32_t i, std::int32_t j) {
  std::swap(list[CheckedPosition(list, i)], list[CheckedPosition(list, j)]);
}

std::int32_t Count(std::size_t n) {
  return static_cast<std::int32_t>(n);
}

// Dispatches to each kind's numeric getter, which is not virtual.
double NumericValue(TZantComponent &c, const std::string &attr) {
  // Each kind's GetParamValue is reached through a cast picked by ComponentType; an unknown type
  // reads as 0.
  switch (c.ComponentType) {
  case ctProc:
    return static_cast<TProc &>(c).GetParamValue(attr);
  case ctVarSet:
    return static_cast<TVarSet &>(c).GetParamValue(attr);
  case ctEF:
    return static_cast<TEF &>(c).GetParamValue(attr);
  case ctRuleSet:
    return static_cast<TRuleSet &>(c).GetParamValue(attr);
  case ctVar:
    return static_cast<TVar &>(c).GetParamValue(attr);
  default:
    return 0;
  }
}

// The first UTF-8 character of the text, as bytes.
std::string FirstChar(const std::string &t) {
  // An empty text gives an empty string, which matches no truth letter.
  if (t.empty()) return {};
  const auto b = static_cast<unsigned char>(t[0]);
  std::size_t n = 1;
  // The lead byte gives the length: 110xxxxx starts two bytes, 1110xxxx three, 11110xxx four; any
  // other byte, a stray continuation byte included, is taken alone, and substr stops at the end of
  // a shorter text.
  if ((b & 0xE0) == 0xC0)
    n = 2;
  else if ((b & 0xF0) == 0xE0)
    n = 3;
  else if ((b & 0xF8) == 0xF0)
    n = 4;
  return t.substr(0, n);
}

// The tolerant reader, except that a text it refuses ("Zero", a status text with an "e" in it)
// holds no number rather than stopping the rule set.
double NumberInText(const std::string &t) {
  // Only zr::Error is turned into 0; any other exception still propagates.
  try {
    return TextToFloat(t);
  } catch (const Error &) {
    return 0;
  }
}

} // namespace

// Searching from the end makes the last set over a variable win; a negative Order returns -1 at
// once, so it never matches sets left unbound with varOrder -1.
std::int32_t LastFuzzySetOf(const TFuzzySetList &sets, std::int32_t varOrder) {
  if (varOrder < 0) return -1;
  for (std::size_t k = sets.size(); k-- > 0;)
    if (sets[k]->varOrder == varOrder) return Count(k);
  return -1;
}

// Only the first whole character counts: "Yes" gives 1, "нет" gives 0, and "0" gives no value. The
// Cyrillic letters take two bytes each, which is why FirstChar keeps whole characters.
std::optional<double> TruthLetterValue(const std::string &text) {
  static const char *const yes[] = {"T", "t", "Y", "y", "Д", "д"};
  static const char *const no[] = {"F", "f", "N", "n", "Н", "н"};
  const std::string first = FirstChar(text);
  if (std::find(std::begin(yes), std::end(yes), first) != std::end(yes)) return 1.0;
  if (std::find(std::begin(no), std::end(no), first) != std::end(no)) return 0.0;
  return std::nullopt;
}

// ---- Operand ----

TTermVar::TTermVar(TProc *owner) : Owner(owner) {}

// Processors are indexed in the owning application's list, all other kinds in the owner
// processor's lists; with no owner, no application or an index out of range, the result is null.
TZantComponent *TTermVar::At(std::int32_t index) const {
  if (Owner == nullptr) return nullptr;
  switch (Typ) {
  case okProc:
    return Owner->App() != nullptr ? Entry(Owner->App()->Processors, index) : nullptr;
  case okVarSet:
    return Entry(Owner->VarSets, index);
  case okEF:
    return Entry(Owner->EFs, index);
  case okRuleSet:
    return Entry(Owner->RuleSets, index);
  case okVar:
    return Entry(Owner->Vars, index);
  default:
    return nullptr;
  }
}

// Other kinds go through OwnIndexByOrder, which rejects components of another processor. A
// processor found by Order must belong to the owner's application, and its index is then found by
// a linear search of that list.
std::int32_t TTermVar::DeriveID() const {
  if (!HasComponent(Typ) || Owner == nullptr || Order < 0) return -1;
  if (Typ != okProc) return OwnIndexByOrder(Owner, ComponentTypeOf(Typ), Order);
  // Processors of the owning application only.
  const TZantComponent *c = Owner->ComponentByOrder(Order);
  if (c == nullptr || c->ComponentType != ctProc || c->Owner == nullptr || c->Owner != Owner->App())
    return -1;
  const auto &procs = Owner->App()->Processors;
  for (std::size_t i = 0; i < procs.size(); ++i)
    if (procs[i].get() == c) return Count(i);
  return -1;
}

// An operand already dangling here is marked as told, so TellUnresolved keeps quiet about it until
// it has resolved once; one that resolves here is told later if its component goes.
void TTermVar::Link() {
  ID = DeriveID();
  // The run's preparation tells what the link leaves dangling.
  unresolvedTold_ = Dangling();
}

// Checks only the cached ID without any lookup, unlike Unresolved, which calls Component and may
// derive ID again.
bool TTermVar::Dangling() const {
  return HasComponent(Typ) && ID < 0;
}

bool TTermVar::Unresolved() {
  return HasComponent(Typ) && Component() == nullptr;
}

std::string TTermVar::DisplayCaption() {
  return Unresolved() ? "-" : GetCaption();
}

// The flag is cleared whenever the operand resolves, so each later loss of its component is
// printed once.
void TTermVar::TellUnresolved(const std::string &ruleSetName, const std::string &ruleComment, bool action) {
  if (!Unresolved()) {
    unresolvedTold_ = false;
    return;
  }
  if (unresolvedTold_) return;
  unresolvedTold_ = true;
  ctx().CalcPrn.Print(UnresolvedOperandLine(ruleSetName, ruleComment, *this, action));
}

std::string UnresolvedOperandLine(const std::string &ruleSetName, const std::string &ruleComment,
                                  const TTermVar &operand, bool action) {
  std::string line = "Ошибка: операнд правила \"" + ruleComment + "\" набора правил " + ruleSetName;
  // No component holds an Order below 0: such an operand was never set.
  if (operand.Order < 0)
    line += " не задан";
  else
    line += std::string(" ссылается на ") +
            (operand.Typ == okVar ? "отсутствующую переменную" : "отсутствующий компонент") +
            " (порядковый номер " + IntToText(operand.Order) + ")";
  return line + (action ? ", действие не выполняется" : ", условие не выполняется");
}

// Example: an operand with Order 7 caches ID 3; deleting entry 1 moves that component to 2, At(3)
// then carries another Order, and DeriveID finds 2. Once ID is -1 it stays there until Link or
// SetVarByName.
TZantComponent *TTermVar::Component() {
  if (!HasComponent(Typ) || ID < 0) return nullptr;
  TZantComponent *c = At(ID);
  if (c != nullptr && Order >= 0 && c->Order == Order) return c;
  ID = DeriveID();
  return ID >= 0 ? At(ID) : nullptr;
}

// FuzzySetIndex points into the rule set's list as it was at Link, so deleting or exchanging sets
// afterwards moves it to another set until Link runs again.
TFuzzySet *TTermVar::FuzzySet() const {
  if (fuzzySets_ == nullptr || FuzzySetIndex < 0 ||
      static_cast<std::size_t>(FuzzySetIndex) >= fuzzySets_->size())
    return nullptr;
  return (*fuzzySets_)[static_cast<std::size_t>(FuzzySetIndex)].get();
}

// Link gives -1 to every kind without a component, so for constants and truth values the stored
// Value is returned at once.
double TTermVar::GetValue() {
  if (ID < 0) return Value;
  double x = 0;
  switch (Typ) {
  case okFalse:
    x = 0;
    break;
  case okTrue:
    x = 1;
    break;
  case okConst:
  case okFuzzyLevel:
    x = Value;
    break;
  default:
    if (HasComponent(Typ)) {
      TZantComponent *c = Component();
      if (c == nullptr) return Value; // gone: the stored value
      x = NumericValue(*c, Attr);
    }
    break;
  }
  // A component's number that is not finite leaves the operand, and what the term does with it, at
  // its last finite value.
  SetValue(x);
  return Value;
}

// For a fuzzy level the text becomes the level's name: on a set with levels L, M and H, x = 2
// gives "M", while 0 or 4 keeps the number's text.
void TTermVar::SetValue(double x) {
  // The file would leave such a value out of the operand.
  if (!std::isfinite(x)) return;
  if (Typ == okFalse) {
    Text = "false";
  } else if (Typ == okTrue) {
    Text = "true";
  } else {
    Text = FloatToText(x);
    if (Typ == okFuzzyLevel) {
      if (const TFuzzySet *set = FuzzySet()) {
        const std::int64_t k = RoundToInt(x);
        if (k >= 1 && k <= set->fuzzyLevelCount && k <= kMaxFuzzyLevels)
          Text = set->Level(static_cast<std::int32_t>(k)).Name;
      }
    }
  }
  Value = x;
}

// For a fuzzy level, Value becomes the level's 1-based number, or 0 when the name is unknown or no
// set is bound. Otherwise a truth letter wins over the number, so "Yes" gives 1, and a text that
// is neither a number nor a truth letter reads as 0.
void TTermVar::SetText(const std::string &t) {
  if (Typ == okFuzzyLevel) {
    const TFuzzySet *set = FuzzySet();
    Value = set != nullptr ? set->IndexOfLevel(t) : 0;
    Text = t;
    return;
  }
  // "NaN" would read as the truth letter "N", but the file leaves such a number out.
  const double number = NumberInText(t);
  const bool finite = std::isfinite(number);
  if (!finite && !HoldsText()) return;
  const std::optional<double> truth = TruthLetterValue(t);
  Value = truth ? *truth : (finite ? number : 0);
  Text = t;
}

bool TTermVar::HoldsText() const {
  return HasComponent(Typ) && IsTextParam(ComponentTypeOf(Typ), Attr);
}

// The component's text goes through SetText, so Value follows it as well, read as a number or a
// truth letter.
std::string TTermVar::GetText() {
  if (ID < 0) return Text;
  std::string t;
  switch (Typ) {
  case okFalse:
    t = "false";
    break;
  case okTrue:
    t = "true";
    break;
  case okConst:
  case okFuzzyLevel:
    t = Text;
    break;
  default:
    if (HasComponent(Typ)) {
      TZantComponent *c = Component();
      if (c == nullptr) return Text; // gone: the stored text
      t = c->GetParam(Attr);
    }
    break;
  }
  SetText(t);
  return Text;
}

// The operand is updated first, so it holds the new value even when its component is gone.
void TTermVar::WriteValue(double x) {
  SetValue(x);
  if (TZantComponent *c = Component()) c->SetParamFloat(Attr, x);
}

void TTermVar::WriteText(const std::string &t) {
  SetText(t);
  if (TZantComponent *c = Component()) c->SetParamChecked(Attr, t);
}

// A name that is not found sets both ID and Order to -1, so the operand reads as never set in
// UnresolvedOperandLine.
void TTermVar::SetVarByName(const std::string &name) {
  if (Typ != okVar || Owner == nullptr) return;
  ID = Owner->VarIndexByName(name);
  Order = ID >= 0 ? Owner->Vars[static_cast<std::size_t>(ID)]->Order : -1;
}

void TTermVar::SetAttr(const std::string &attr) {
  Attr = CutUtf8(attr, kFuzzyTextBytes);
}

std::string TTermVar::ComponentName() {
  const TZantComponent *c = Component();
  return c != nullptr ? c->Name : std::string();
}

// Gives "name.attr" for a resolved component and an empty text for an unresolved one;
// DisplayCaption shows the latter as "-".
std::string TTermVar::GetCaption() {
  switch (Typ) {
  case okFalse:
    return "false";
  case okTrue:
    return "true";
  case okConst:
  case okFuzzyLevel:
    return Text;
  default:
    if (HasComponent(Typ) && Component() != nullptr) return ComponentName() + "." + Attr;
    return {};
  }
}

// ---- Term ----

TTerm::TTerm(TProc *owner) : Left(owner), Right(owner), Owner(owner) {}

// The operands must share the term's processor, since their lookups go through their own Owner.
void TTerm::SetOwner(TProc *owner) {
  Owner = owner;
  Left.Owner = owner;
  Right.Owner = owner;
}

// An OR separator shows "ИЛИ" whatever its Sign holds.
std::string TTerm::GetSignText() const {
  if (TermTyp != tkTerm) return "ИЛИ";
  switch (Sign) {
  case tsEqual:
    return "=";
  case tsGreater:
    return ">";
  case tsLess:
    return "<";
  case tsCrossUp:
    return "/";
  case tsCrossDown:
    return "\\";
  case tsAssign:
    return " := ";
  case tsAdd:
    return "+=";
  case tsSubtract:
    return "-=";
  case tsIs:
  case tsIsAction:
    return "is";
  default:
    return {};
  }
}

bool TTerm::Resolved() {
  // Both are asked, so that each finds its component again after a deletion.
  const bool left = !Left.Unresolved();
  const bool right = !Right.Unresolved();
  return left && right;
}

// OldLeftValue is replaced on every call, so the crossings compare the left value with the one
// from the previous execution. Example: old 4, r 5, l 6 crosses up; old 5 does not, since both
// comparisons are strict. The "is" signs fall to the default branch and always give false here.
bool TTerm::Execute() {
  // A condition on what is gone never holds; an action on it, or with it, never acts.
  if (TermTyp != tkTerm || !Resolved()) return false;
  const double l = Left.GetValue();
  const double r = Right.GetValue();
  // Taken before any write, which may raise.
  const double old = OldLeftValue;
  OldLeftValue = l;
  bool result = false;
  switch (Sign) {
  case tsEqual:
    result = IsNearZero(l - r) || Left.Text == Right.Text;
    break;
  case tsGreater:
    result = l > r;
    break;
  case tsLess:
    result = l < r;
    break;
  case tsCrossUp:
    result = old < r && r < l;
    break;
  case tsCrossDown:
    result = l < r && r < old;
    break;
  // The text is copied, so numbers, truth letters and level names all pass through the left
  // operand's SetText.
  case tsAssign:
    Left.WriteText(Right.GetText());
    result = true;
    break;
  case tsAdd:
    result = WriteFinite(l + r);
    break;
  case tsSubtract:
    result = WriteFinite(l - r);
    break;
  default:
    break;
  }
  return result;
}

// A result that is no finite number is neither stored nor written, and returning false makes the
// rule's result false.
bool TTerm::WriteFinite(double x) {
  // Past the largest number the sum changes neither the operand nor what it names.
  const bool finite = std::isfinite(x);
  resultFault_.Mark(finite);
  if (resultFault_.Began())
    ctx().CalcPrn.Print("Ошибка: результат действия " + GetText() + " не является конечным числом, " +
                        Left.DisplayCaption() + " сохраняет прежнее значение");
  if (finite) Left.WriteValue(x);
  return finite;
}

// Example: a level with corners 2, 4, 4, 6 gives x = 3 a membership of 0.5. Terms that are not
// "is" count as 0 or 1 by their crisp result.
double TTerm::Membership() {
  if (Sign == tsIs) {
    if (TermTyp != tkTerm || !Resolved()) return 0;
    const TFuzzySet *set = Right.FuzzySet();
    if (set == nullptr) return 0;
    return set->LevelMembership(Right.Text, Left.GetValue());
  }
  return Execute() ? 1.0 : 0.0;
}

// Actions that are not fuzzy run at once in the fuzzy pass, even at strength 0. A fuzzy action
// adds to the named level: strength 0.5 on a centre of 4 adds 2 to WeightedSum and 0.5 to
// StrengthSum.
void TTerm::Accumulate(double strength) {
  if (Sign != tsIsAction) {
    Execute();
    return;
  }
  TFuzzySet *set = Right.FuzzySet();
  if (TermTyp != tkTerm || set == nullptr || !Resolved()) return;
  const std::int32_t k = set->IndexOfLevel(Right.Text);
  if (k < 1) return;
  TFuzzyLevel &level = set->Level(k);
  level.WeightedSum += strength * level.sred;
  level.StrengthSum += strength;
}

// Must follow Defuzzify on every set, because it reads the set's output.
void TTerm::WriteDefuzzified() {
  if (Sign != tsIsAction || TermTyp != tkTerm || !Resolved()) return;
  // Defuzzify told an output that is no finite number; the variable keeps its value.
  if (const TFuzzySet *set = Right.FuzzySet(); set != nullptr && std::isfinite(set->output))
    Left.WriteValue(set->output);
}

std::string TTerm::GetText() {
  return Left.DisplayCaption() + " " + GetSignText() + " " + Right.DisplayCaption();
}

// ---- Rule ----

TRule::TRule(TProc *owner) : Owner(owner) {}

std::int32_t TRule::ConditionCount() const {
  return Count(IF.size());
}
std::int32_t TRule::ActionCount() const {
  return Count(THEN.size());
}
void TRule::SetConditionCapacity(std::int32_t n) {
  Reserve(IF, n);
}
void TRule::SetActionCapacity(std::int32_t n) {
  Reserve(THEN, n);
}
TTerm &TRule::AddCondition() {
  IF.push_back(std::make_unique<TTerm>(Owner));
  return *IF.back();
}
TTerm &TRule::AddAction() {
  THEN.push_back(std::make_unique<TTerm>(Owner));
  return *THEN.back();
}
void TRule::DeleteCondition(std::int32_t index) {
  DeleteAt(IF, index);
}
void TRule::DeleteAction(std::int32_t index) {
  DeleteAt(THEN, index);
}
void TRule::ExchangeConditions(std::int32_t i, std::int32_t j) {
  ExchangeAt(IF, i, j);
}
void TRule::ExchangeActions(std::int32_t i, std::int32_t j) {
  ExchangeAt(THEN, i, j);
}
void TRule::SetName(const std::string &name) {
  Name = CutUtf8(name, kMaxNameBytes);
}
void TRule::SetComment(const std::string &comment) {
  Comment = CutUtf8(comment, kMaxNameBytes);
}

// Conditions between OR separators form AND groups, and the rule holds when any group holds; A,
// OR, B, C reads as A or (B and C). Every condition term is executed even after its group has
// failed, so the crossing terms keep their previous values current.
bool TRule::Execute() {
  if (IF.empty() || THEN.empty() || Active != 0) return false;
  bool res = false;
  bool all = true;
  for (std::size_t i = 0; i < IF.size(); ++i) {
    TTerm &t = *IF[i];
    if (t.TermTyp == tkTerm) {
      if (!t.Execute()) all = false;
    } else if (t.TermTyp == tkOr) {
      if (!res) {
        res = all;
        all = true;
      }
    }
  }
  if (!res) res = all;

  // In pulse mode a true result that follows a true one is dropped, and ResultA stays true until a
  // false result arrives, so actions fire only on a rising edge.
  if (res && Pulse && ResultA)
    res = false;
  else
    ResultA = res;

  // With MaxEventCount 3 and etEveryNth, the first two true results do not fire and the third
  // fires and resets the counter to 0; with etStopAfterN the third sets Active and ends the rule.
  bool fire = false;
  if (res) {
    if (EventCounter < std::numeric_limits<std::int32_t>::max()) ++EventCounter;
    fire = true;
    if (MaxEventCount > 0) {
      // "Not below": a counter loaded above its limit wraps at once instead of never again.
      if (EventCounter >= MaxEventCount) {
        EventCounter = 0;
        if (EventType == etStopAfterN) Active = 1;
      } else if (EventType == etEveryNth) {
        fire = false;
      }
    }
  }

  // The counter starts on a true result and then advances on every call, whatever the result. With
  // Delay 3, a true result at call 1 fires at call 3, overriding both the result and the counting;
  // with Delay 1 it fires on the same call.
  if (Delay > 0) {
    if (DelayCounter > 0) {
      if (DelayCounter < std::numeric_limits<std::int32_t>::max()) ++DelayCounter;
    } else if (res) {
      DelayCounter = 1; // a negative counter is idle and starts as 0 does
    }
    if (DelayCounter >= Delay) {
      DelayCounter = 0;
      fire = true;
    } else {
      fire = false;
    }
  }

  // A failing action makes the rule report false, but cannot make a false result true.
  if (fire) {
    for (std::size_t i = 0; i < THEN.size(); ++i)
      if (!THEN[i]->Execute()) res = false;
  }
  ResultC = res;
  return res;
}

// Min inside each AND group, max across groups: A 0.7, B 0.4, OR, C 0.6 gives 0.6. Pulse, counting
// and delay play no part in the fuzzy pass.
double TRule::ExecuteFuzzy() {
  if (IF.empty() || THEN.empty() || Active != 0) return 0;
  double best = 0;
  double weakest = 1;
  for (std::size_t i = 0; i < IF.size(); ++i) {
    TTerm &t = *IF[i];
    if (t.TermTyp == tkTerm) {
      weakest = std::min(weakest, t.Membership());
    } else if (t.TermTyp == tkOr) {
      best = std::max(best, weakest);
      weakest = 1;
    }
  }
  strength = std::max(best, weakest);
  for (std::size_t i = 0; i < THEN.size(); ++i)
    THEN[i]->Accumulate(strength);
  return strength;
}

void TRule::WriteFuzzyOutputs() {
  for (std::size_t i = 0; i < THEN.size(); ++i)
    THEN[i]->WriteDefuzzified();
}

// " И " is placed only between two adjacent terms; separators print " ИЛИ ".
std::string TRule::GetText() {
  std::string s = "ЕСЛИ  ";
  if (IF.size() == 1) {
    s += IF[0]->GetText();
  } else {
    for (std::size_t i = 0; i < IF.size(); ++i) {
      TTerm &t = *IF[i];
      if (t.TermTyp == tkTerm) {
        if (i > 0 && IF[i - 1]->TermTyp == tkTerm) s += " И ";
        s += "(" + t.GetText() + ")";
      } else if (t.TermTyp == tkOr) {
        s += " ИЛИ ";
      }
    }
  }
  s += "  ТО  ";
  if (THEN.size() == 1) {
    s += THEN[0]->GetText();
  } else if (!THEN.empty()) {
    s += "(" + THEN[0]->GetText() + ")";
    for (std::size_t i = 1; i < THEN.size(); ++i)
      s += " И (" + THEN[i]->GetText() + ")";
  }
  return s;
}

std::string TRule::PulseText() const {
  return Pulse ? "Импульс" : "Станд.";
}
std::string TRule::ActiveText() const {
  return Active != 0 ? "Выкл." : "Вкл.";
}
std::string TRule::ResultText() const {
  return ResultC ? "Активно" : "Неактивно";
}

// ---- Engine ----

TFRuleSet::TFRuleSet(TProc *owner) : Owner(owner) {}

std::int32_t TFRuleSet::RuleCount() const {
  return Count(Rules.size());
}
std::int32_t TFRuleSet::FuzzySetCount() const {
  return Count(FuzzySets.size());
}
void TFRuleSet::SetRuleCapacity(std::int32_t n) {
  Reserve(Rules, n);
}
void TFRuleSet::SetFuzzySetCapacity(std::int32_t n) {
  Reserve(FuzzySets, n);
}

TRule &TFRuleSet::AddRule() {
  Rules.push_back(std::make_unique<TRule>(Owner));
  return *Rules.back();
}

// An index outside the variable list leaves the set unbound, with no levels. Otherwise the default
// levels span the variable's limitmin to limitmax, and MakeDefaultLevels adjusts n.
TFuzzySet &TFRuleSet::AddFuzzySet(std::int32_t varIndex, const std::string &attr, std::int32_t n) {
  auto set = std::make_unique<TFuzzySet>(Owner);
  set->SetAttr(attr);
  if (Owner != nullptr && varIndex >= 0 && varIndex < Owner->VarCount()) {
    TVar &v = *Owner->Vars[static_cast<std::size_t>(varIndex)];
    set->varID = varIndex;
    set->varOrder = v.Order;
    set->MakeDefaultLevels(n, v.GetParamValue("limitmin"), v.GetParamValue("limitmax"));
  }
  FuzzySets.push_back(std::move(set));
  return *FuzzySets.back();
}

void TFRuleSet::DeleteRule(std::int32_t index) {
  DeleteAt(Rules, index);
}
void TFRuleSet::ExchangeRules(std::int32_t i, std::int32_t j) {
  ExchangeAt(Rules, i, j);
}
void TFRuleSet::DeleteFuzzySet(std::int32_t index) {
  DeleteAt(FuzzySets, index);
}
void TFRuleSet::ExchangeFuzzySets(std::int32_t i, std::int32_t j) {
  ExchangeAt(FuzzySets, i, j);
}

// FuzzyMode turns on only for an "is" condition or an "is" action, each in its own list, and is
// switched off again when the rule set holds no fuzzy sets.
void TFRuleSet::Link() {
  if (Rules.empty()) return;
  FuzzyMode = false;
  auto linkTerm = [&](TTerm &t, TTermSign fuzzySign) {
    t.SetOwner(Owner);
    // An "is" term's set: the last one over the left operand's variable (matched by Order, as the
    // variable's list index is not yet checked).
    t.Right.FuzzySetIndex = t.Left.Typ == okVar ? LastFuzzySetOf(FuzzySets, t.Left.Order) : -1;
    t.Right.BindFuzzySets(&FuzzySets);
    t.Left.BindFuzzySets(&FuzzySets);
    t.Left.Link();
    t.Right.Link();
    if (t.Sign == fuzzySign) FuzzyMode = true;
  };
  for (auto &rule : Rules) {
    rule->Owner = Owner;
    for (auto &t : rule->IF)
      linkTerm(*t, tsIs);
    for (auto &t : rule->THEN)
      linkTerm(*t, tsIsAction);
  }
  if (FuzzySets.empty()) {
    FuzzyMode = false;
    return;
  }
  for (auto &set : FuzzySets) {
    set->Owner = Owner;
    if (set->varOrder > 0) set->varID = OwnIndexByOrder(Owner, ctVar, set->varOrder);
  }
}

// Inactive rules are skipped; conditions are told before actions, and OR separators are passed
// over.
void TFRuleSet::TellUnresolved(const std::string &ruleSetName) {
  for (auto &rule : Rules) {
    if (rule->Active != 0) continue;
    for (const bool action : {false, true})
      for (auto &t : action ? rule->THEN : rule->IF)
        if (t->TermTyp == tkTerm)
          for (TTermVar *operand : {&t->Left, &t->Right})
            operand->TellUnresolved(ruleSetName, rule->Comment, action);
  }
}

// In fuzzy mode rules run only through ExecuteFuzzy, so crisp conditions count as memberships of 0
// or 1. The order of the phases matters: accumulators are cleared, strengths are added, each set
// is defuzzified, and only then are the outputs written.
void TFRuleSet::Execute() {
  if (Rules.empty()) return;
  if (!FuzzyMode) {
    for (std::size_t i = 0; i < Rules.size(); ++i)
      Rules[i]->Execute();
    return;
  }
  if (FuzzySets.empty()) return;
  for (auto &set : FuzzySets)
    set->ResetAccumulators();
  for (std::size_t i = 0; i < Rules.size(); ++i)
    Rules[i]->ExecuteFuzzy();
  for (auto &set : FuzzySets)
    set->Defuzzify();
  for (std::size_t i = 0; i < Rules.size(); ++i)
    Rules[i]->WriteFuzzyOutputs();
}

} // namespace zr
