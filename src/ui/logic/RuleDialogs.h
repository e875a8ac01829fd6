#pragma once
// The rule dialog and the term dialog of the rule-set page without widgets: what each shows when it
// opens, how its controls react, and what OK stores. The Qt dialogs mirror these fields; tests script
// them through a fake port.
#include <cstdint>
#include <string>
#include <vector>

#include "rules/uRule.h"

namespace zr {
class TProc;
class TRuleSet;
} // namespace zr

namespace zr::ui {

class FuzzyEditor;
class RuleDialog;
class TermDialog;

// Runs the modal dialogs. Each returns true when the dialog closed with OK; the rule and term
// dialogs close with OK only once their Accept passed (an Accept that raises shows its message and
// leaves the dialog open).
class RuleDialogsPort {
public:
  virtual ~RuleDialogsPort() = default;
  virtual bool RunRuleDialog(RuleDialog &dialog) = 0;
  virtual bool RunTermDialog(TermDialog &dialog) = 0;
  virtual bool RunFuzzyEditor(FuzzyEditor &editor) = 0;
};

class RuleDialog {
public:
  // Items of the counter-action combo.
  static const std::vector<std::string> &CounterActions();

  std::string Title;
  std::string Name = "Правило";
  bool Active = true;
  bool Pulse = false;
  bool DelayOn = false;
  std::string Minutes = "0";
  bool CounterOn = false;
  std::string Count = "0";
  // -1 shows no item.
  std::int32_t CounterAction = 1;

  // The minutes edit, and the count edit with the counter combo, are enabled while their box is.
  bool MinutesEnabled() const { return DelayOn; }
  bool CounterEnabled() const { return CounterOn; }

  // ruleCount: the rules there are now.
  void OpenNew(std::int32_t ruleCount);
  void Open(const TRule &rule, std::int32_t index);
  // Converts the fields; a ticked box's text that is no whole number raises and nothing is kept.
  void Accept();
  // Writes what the last Accept read.
  void Store(TRule &rule) const;

private:
  std::int32_t delay_ = 0;
  std::int32_t count_ = 0;
};

// Kind combo items: "Процессор", "Набор переменных", "Функция", "Набор правил", "Переменная".
inline constexpr std::int32_t kVariableKindItem = 4;

// One side of a term: a component kind, the component and its attribute.
struct OperandChoice {
  std::int32_t Kind = kVariableKindItem;
  std::vector<std::string> Objects;
  // The object combo's item: the exact match of ObjectText, -1 for none.
  std::int32_t Object = -1;
  std::string ObjectText;
  std::vector<std::string> Attrs;
  std::string Attr;
};

enum RightOperand : std::int32_t { roObject, roNumber, roTrue, roFalse, roFuzzy };

class TermDialog {
public:
  TermDialog(FuzzyEditor &fuzzy, RuleDialogsPort &port) : Fuzzy(fuzzy), Port(port) {}

  FuzzyEditor &Fuzzy;
  RuleDialogsPort &Port;
  // Where the term lives; the page sets both before it opens the dialog.
  TProc *Proc = nullptr;
  TRuleSet *RuleSet = nullptr;

  static const std::vector<std::string> &KindItems();

  bool ActionMode = false;
  std::string Title;
  OperandChoice Left, Right;
  std::vector<std::string> Signs;
  std::int32_t Sign = -1;
  RightOperand RightKind = roNumber;
  bool RightObjectEnabled = false;
  bool NumberEnabled = true;
  std::string Number = "0";
  std::vector<std::string> Levels;
  std::int32_t Level = -1;
  bool OrGroup = false;
  bool OrEnabled = true;

  // rule and term are the page's 0-based indices, shown counted from 1.
  void OpenNew(bool actionMode, std::int32_t rule);
  void Open(TTerm &term, bool actionMode, std::int32_t rule, std::int32_t index);

  // A kind chosen by the user refills that side's lists.
  void ChooseLeftKind(std::int32_t item);
  void ChooseRightKind(std::int32_t item);
  // The object combo's text as typed or picked; the item follows its exact match.
  static void SetObjectText(OperandChoice &side, const std::string &text);
  static void SelectObject(OperandChoice &side, std::int32_t item);
  // A right radio clicked: the object radio enables the object lists and disables the number,
  // "Число" the reverse; the others leave both as they are.
  void SelectRight(RightOperand kind);
  // The link "Нечеткое множество": the fuzzy-set editor for the chosen left variable.
  void FuzzyLinkClick();
  // The level combo gets the levels of the variable's set in the current rule set, selecting item
  // 0 for level -1, else item level - 1.
  void FillFuzzyLevelChoices(std::int32_t varIndex, std::int32_t level);

  // Checks and converts the fields; raises with the reason and keeps nothing when they do not
  // make a term.
  void Accept();
  // Writes what the last Accept read into the term.
  void Store(TTerm &term) const;

private:
  struct Operand {
    TOperandKind Typ = okConst;
    std::int32_t ID = -1;
    std::int32_t Order = -1;
    std::string Attr;
    // Kind 14 is bound by name.
    std::string VarName;
  };
  void Fill(OperandChoice &side, std::int32_t item) const;
  void OpenSide(OperandChoice &side, TTermVar &op) const;
  Operand ReadSide(OperandChoice &side) const;

  bool orOnly_ = false;
  Operand left_, right_;
  TTermSign sign_ = tsNone;
  bool keepSign_ = true;
  std::string number_;
  std::int32_t level_ = 0;
  std::string levelText_;
};

} // namespace zr::ui
