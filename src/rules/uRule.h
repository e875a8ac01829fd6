#pragma once
// Rule operands and terms, rules, and the rule engine of one rule set: crisp rules with AND/OR
// groups, pulse, event counting and delay; fuzzy rules with max-min inference over fuzzy sets.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rules/uFuzzy.h"

namespace zr {

class TProc;
class TZantComponent;

// Operand kinds.
using TOperandKind = std::uint8_t;
inline constexpr TOperandKind okFalse = 0;
inline constexpr TOperandKind okTrue = 1;
inline constexpr TOperandKind okConst = 3;
inline constexpr TOperandKind okProc = 10;
inline constexpr TOperandKind okVarSet = 11;
inline constexpr TOperandKind okEF = 12;
inline constexpr TOperandKind okRuleSet = 13;
inline constexpr TOperandKind okVar = 14;
inline constexpr TOperandKind okFuzzyLevel = 30;

// Term signs.
using TTermSign = std::uint8_t;
inline constexpr TTermSign tsNone = 0;
inline constexpr TTermSign tsEqual = 1;
inline constexpr TTermSign tsGreater = 2;
inline constexpr TTermSign tsLess = 3;
inline constexpr TTermSign tsCrossUp = 4;
inline constexpr TTermSign tsCrossDown = 5;
inline constexpr TTermSign tsAssign = 6;
inline constexpr TTermSign tsAdd = 7;
inline constexpr TTermSign tsSubtract = 8;
inline constexpr TTermSign tsIs = 30;
inline constexpr TTermSign tsIsAction = 31;

// Term kinds.
using TTermKind = std::uint8_t;
inline constexpr TTermKind tkUnedited = 0;
inline constexpr TTermKind tkTerm = 1;
inline constexpr TTermKind tkOr = 2;

// Rule event types.
using TRuleEventType = std::uint8_t;
inline constexpr TRuleEventType etEveryNth = 1;
inline constexpr TRuleEventType etStopAfterN = 2;

using TFuzzySetList = std::vector<std::unique_ptr<TFuzzySet>>;

// Position of the last set over the variable of that Order; -1 when none (always for a negative Order).
std::int32_t LastFuzzySetOf(const TFuzzySetList &sets, std::int32_t varOrder);
// The value a truth letter ("T", "Y", "Д" and their lower case: 1; "F", "N", "Н": 0) gives as the
// first character of an operand's text; empty for any other text.
std::optional<double> TruthLetterValue(const std::string &text);

class TTermVar {
public:
  explicit TTermVar(TProc *owner);

  std::int32_t ID = -1;
  std::int32_t Order = -1;
  std::string Attr;
  TOperandKind Typ = okConst;
  double Value = 0;
  std::string Text = "0";
  TProc *Owner = nullptr; // not owned
  std::int32_t FuzzySetIndex = -1;
  std::int32_t FuzzyLevelID = -1;

  double GetValue();
  void SetValue(double x);
  // A text that reads as a number that is not finite leaves a number operand as it was; an operand
  // that holds a text takes every text as it stands.
  void SetText(const std::string &t);
  std::string GetText();
  // The operand names a text attribute of its component (a name, a comment, a unit).
  bool HoldsText() const;
  void WriteValue(double x);
  void WriteText(const std::string &t);
  void SetVarByName(const std::string &name);
  void SetAttr(const std::string &attr);
  std::string ComponentName();
  std::string GetCaption();

  // The set at FuzzySetIndex in the engine's list; nothing when the index is outside it.
  TFuzzySet *FuzzySet() const;
  void BindFuzzySets(const TFuzzySetList *sets) { fuzzySets_ = sets; }
  // The ID of the component registered under Order, when it is of this operand's kind (and, for
  // kinds 11-14, of the owning processor); -1 for every other case and for kinds without a component.
  void Link();
  // The component at ID, checked to still carry Order (derived again when it does not); nothing
  // for ID -1, for kinds without a component and for a component that is gone.
  TZantComponent *Component();
  // A kind that names a component, and Link found none under Order: the operand reads its stored value.
  bool Dangling() const;
  // A kind that names a component, and none is found under Order now (also one deleted since the
  // link): the operand has nothing to read or write.
  bool Unresolved();
  // GetCaption, or "-" for an operand that names no component, as the pages show a reference that
  // points nowhere.
  std::string DisplayCaption();
  // An Unresolved operand is told once on CalcPrn with its rule until it names its component again
  // or the link runs again (the run's preparation tells what the link leaves dangling).
  void TellUnresolved(const std::string &ruleSetName, const std::string &ruleComment, bool action);

private:
  std::int32_t DeriveID() const;
  TZantComponent *At(std::int32_t index) const;
  const TFuzzySetList *fuzzySets_ = nullptr;
  bool unresolvedTold_ = false;
};

// "Ошибка: операнд правила "<комментарий>" набора правил <имя> ссылается на ..." with what follows
// for the term: the preparation's and the cycle's line for an operand that names no component.
std::string UnresolvedOperandLine(const std::string &ruleSetName, const std::string &ruleComment,
                                  const TTermVar &operand, bool action);

class TTerm {
public:
  explicit TTerm(TProc *owner);

  TTermVar Left;
  TTermVar Right;
  TTermSign Sign = tsNone;
  TTermKind TermTyp = tkUnedited;
  double OldLeftValue = 0;
  TProc *Owner = nullptr; // not owned

  std::string GetSignText() const;
  // Neither operand is Unresolved. A term that is not never holds and never acts.
  bool Resolved();
  bool Execute();
  double Membership();
  void Accumulate(double strength);
  void WriteDefuzzified();
  // Left caption, sign and right caption, with a blank between each.
  std::string GetText();
  void SetOwner(TProc *owner);

private:
  // Writes an action's sum into the left operand when it is finite; one that is not is told once
  // while it lasts. False when nothing was written.
  bool WriteFinite(double x);
  TNotFiniteRun resultFault_;
};

using TTermList = std::vector<std::unique_ptr<TTerm>>;

class TRule {
public:
  explicit TRule(TProc *owner);

  std::string Name;
  std::string Comment;
  TTermList IF;
  TTermList THEN;
  // Any value but 0 means the rule is off.
  std::uint8_t Active = 0;
  bool Pulse = false;
  bool ResultA = false;
  bool ResultC = false;
  double strength = 0;
  std::int32_t EventCounter = 0;
  std::int32_t MaxEventCount = 0;
  TRuleEventType EventType = 0;
  std::int32_t DelayCounter = 0;
  std::int32_t Delay = 0;
  TProc *Owner = nullptr; // not owned

  std::int32_t ConditionCount() const;
  std::int32_t ActionCount() const;
  // Counts from files: n <= 0 is ignored, more than 1000 reserves 1000.
  void SetConditionCapacity(std::int32_t n);
  void SetActionCapacity(std::int32_t n);
  TTerm &AddCondition();
  TTerm &AddAction();
  // 0-based positions; one outside the list raises zr::Error.
  void DeleteCondition(std::int32_t index);
  void DeleteAction(std::int32_t index);
  void ExchangeConditions(std::int32_t i, std::int32_t j);
  void ExchangeActions(std::int32_t i, std::int32_t j);
  void SetName(const std::string &name);
  void SetComment(const std::string &comment);

  bool Execute();
  double ExecuteFuzzy();
  void WriteFuzzyOutputs();
  std::string GetText();
  std::string PulseText() const;
  std::string ActiveText() const;
  std::string ResultText() const;
};

class TFRuleSet {
public:
  explicit TFRuleSet(TProc *owner);

  TProc *Owner = nullptr; // not owned
  std::vector<std::unique_ptr<TRule>> Rules;
  TFuzzySetList FuzzySets;
  bool FuzzyMode = false;

  std::int32_t RuleCount() const;
  std::int32_t FuzzySetCount() const;
  void SetRuleCapacity(std::int32_t n);
  void SetFuzzySetCapacity(std::int32_t n);
  TRule &AddRule();
  // A set over variable i's "limitmin".."limitmax"; an index outside the variable list gives a
  // set with no variable and no levels.
  TFuzzySet &AddFuzzySet(std::int32_t varIndex, const std::string &attr, std::int32_t n);
  // 0-based positions; one outside the list raises zr::Error.
  void DeleteRule(std::int32_t index);
  void ExchangeRules(std::int32_t i, std::int32_t j);
  void DeleteFuzzySet(std::int32_t index);
  void ExchangeFuzzySets(std::int32_t i, std::int32_t j);

  void Link();
  void Execute();
  // Tells, once each, the operands of the rules that run (switched on) whose component is gone.
  void TellUnresolved(const std::string &ruleSetName);
};

} // namespace zr
