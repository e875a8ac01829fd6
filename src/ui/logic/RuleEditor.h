#pragma once
// The rule-set page: the rules of the current rule set with the conditions and actions of the
// selected rule, and the commands that add, edit, move and delete them through the dialogs.
#include <cstdint>
#include <optional>
#include <string>

#include "model/sortgrid.h"
#include "ui/logic/FuzzyEditor.h"
#include "ui/logic/GridPaint.h"
#include "ui/logic/RuleDialogs.h"

namespace zr {
class TRule;
class TRuleSet;
} // namespace zr

namespace zr::ui {

class U1intf;

// The page's own controls.
class RulePageView {
public:
  virtual ~RulePageView() = default;
  virtual void ShowRuleSetFields(const std::string &name, const std::string &comment) = 0;
  // Sets "Активный набор правил"; as a click would, a change runs the box's handler.
  virtual void SetRuleSetActive(bool active) = 0;
  virtual std::string RuleSetName() const = 0;
  virtual std::string RuleSetComment() const = 0;
  virtual bool RuleSetActive() const = 0;
  // Shows the three tables as they are now.
  virtual void ReloadRuleGrids() = 0;
  // Moves the condition grid's cursor to the table row.
  virtual void SetConditionCursor(int row) = 0;
};

enum class RuleGrid { Rules, Conditions, Actions };

class RuleEditor {
public:
  RuleEditor(U1intf &state, RulePageView &view, RuleDialogsPort &dialogs);

  U1intf &S;
  RulePageView &View;
  RuleDialogsPort &Port;
  RuleDialog RuleForm;
  FuzzyEditor Fuzzy;
  TermDialog TermForm;

  StringTable &Table(RuleGrid grid);
  const StringTable &Table(RuleGrid grid) const;

  // The rule set the selection names; none when the selection is elsewhere.
  TRuleSet *Current() const;

  // Fills the page; the wanted rule becomes the selected one (the first when it names no rule).
  void ShowRuleSet(std::int32_t wanted);
  // Indices outside the lists mean a new rule, condition or action.
  void EditRule(std::int32_t i);
  void EditCondition(std::int32_t i);
  void EditAction(std::int32_t i);
  // Indices outside the lists do nothing.
  void DeleteRule(std::int32_t i);
  void MoveRuleUp(std::int32_t i);
  void MoveRuleDown(std::int32_t i);
  void DeleteCondition(std::int32_t i);
  void DeleteAction(std::int32_t i);
  void MoveConditionUp(std::int32_t i);
  void MoveConditionDown(std::int32_t i);
  // "Активный набор правил" clicked.
  void ActiveClick(bool checked);
  // "Применить": name, comment and requested mode from the top bar.
  void ApplyClick();

  // How a cell (by table row, 0 the header) is painted; none, the plain drawing, while the rule
  // set has no rule.
  std::optional<GridCellStyle> CellStyle(RuleGrid grid, int col, int row) const;

private:
  TRule *SelectedRuleObject() const;
  void EditTerm(std::int32_t i, bool action);
  void DeleteTerm(std::int32_t i, bool action);
  void PrepareTermForm();

  StringTable rules_, conditions_, actions_;
};

} // namespace zr::ui
