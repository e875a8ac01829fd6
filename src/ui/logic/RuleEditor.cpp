/*
 * Drives the rule-set page: the grid of rules, the condition and action grids of the selected
 * rule, and the editing of rules and terms through the modal dialogs. Current resolves the rule
 * set from the shared state's CurKind and CurObj, and every action starts from it. After a dialog
 * or a confirmation box returns, the rule set, the rule and the index are looked up again, because
 * timers or handlers may have changed them. ShowRuleSet refills all three tables from the engine
 * and sets S.SelectedRule; each edit ends with it so the grids match the model.
 */
#include "ui/logic/RuleEditor.h"

#include <memory>

#include "model/znConvert.h"
#include "model/znProc.h"
#include "rules/znRules.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

RuleEditor::RuleEditor(U1intf &state, RulePageView &view, RuleDialogsPort &dialogs)
    : S(state), View(view), Port(dialogs), Fuzzy(state.Boxes), TermForm(Fuzzy, dialogs) {
  // Each table starts with one header row and one data row, and is bound to its view grid by name.
  const auto shape = [](StringTable &t, int cols) {
    t.SetColCount(cols);
    t.SetRowCount(2);
    t.SetFixedRows(1);
  };
  shape(rules_, 2);
  shape(conditions_, 3);
  shape(actions_, 3);
  rules_.SetColWidth(0, 40);
  rules_.SetColWidth(1, 235);
  state.BindGrid("StringGrid18", &rules_);
  state.BindGrid("StringGrid19", &conditions_);
  state.BindGrid("StringGrid20", &actions_);
}

StringTable &RuleEditor::Table(RuleGrid grid) {
  // Any value other than Rules or Conditions gives the action table.
  return grid == RuleGrid::Rules ? rules_ : grid == RuleGrid::Conditions ? conditions_ : actions_;
}

const StringTable &RuleEditor::Table(RuleGrid grid) const {
  return grid == RuleGrid::Rules ? rules_ : grid == RuleGrid::Conditions ? conditions_ : actions_;
}

TRuleSet *RuleEditor::Current() const {
  TProc *proc = S.CurProcessor;
  // Null unless the tree selection is a rule set and CurObj indexes one of the processor's rule
  // sets.
  if (proc == nullptr || S.CurKind != nkRuleSet || S.CurObj < 0 || S.CurObj >= proc->RuleSetCount())
    return nullptr;
  return proc->RuleSets[static_cast<std::size_t>(S.CurObj)].get();
}

TRule *RuleEditor::SelectedRuleObject() const {
  TRuleSet *rs = Current();
  if (rs == nullptr || S.SelectedRule < 0 || S.SelectedRule >= rs->Engine.RuleCount()) return nullptr;
  // Null when no rule set is current or SelectedRule is outside its rules.
  return rs->Engine.Rules[static_cast<std::size_t>(S.SelectedRule)].get();
}

namespace {

// Clears the text and tag of every row below the fixed ones; the row count stays the same.
void EmptyDataCells(StringTable &t) {
  for (int r = t.FixedRows(); r < t.RowCount(); ++r)
    for (int c = 0; c < t.ColCount(); ++c) {
      t.SetCell(c, r, std::string());
      t.SetTag(c, r, 0);
    }
}

// Only grows the table's shape and never shrinks it.
void EnsureColumns(StringTable &t, int cols) {
  if (t.ColCount() < cols) t.SetColCount(cols);
  if (t.RowCount() < 1) t.SetRowCount(1);
  if (t.FixedRows() < 1) t.SetFixedRows(1);
}

void FillTerms(StringTable &t, const TTermList &terms, bool orRows) {
  const int n = static_cast<int>(terms.size());
  // An empty list still leaves one blank data row: 0 terms give 2 rows, and 3 terms give 4.
  t.SetRowCount(n == 0 ? 2 : n + 1);
  EmptyDataCells(t);
  for (int i = 0; i < n; ++i) {
    TTerm &term = *terms[static_cast<std::size_t>(i)];
    // In the conditions grid an OR row shows only "ИЛИ", in the sign column.
    if (orRows && term.TermTyp != tkTerm) {
      t.SetCell(1, i + 1, "ИЛИ");
      continue;
    }
    t.SetCell(0, i + 1, term.Left.DisplayCaption());
    t.SetCell(1, i + 1, term.GetSignText());
    t.SetCell(2, i + 1, term.Right.DisplayCaption());
  }
}

} // namespace

void RuleEditor::ShowRuleSet(std::int32_t wanted) {
  TRuleSet *rs = Current();
  if (rs == nullptr) return;
  View.ShowRuleSetFields(rs->Name, rs->Comment);
  View.SetRuleSetActive(rs->ReqMode == cmActive);
  // The box's handler may have rebuilt the tree; the rule set is looked up again.
  rs = Current();
  if (rs == nullptr) return;
  EnsureColumns(rules_, 2);
  EnsureColumns(conditions_, 3);
  EnsureColumns(actions_, 3);
  EmptyDataCells(rules_);
  EmptyDataCells(conditions_);
  EmptyDataCells(actions_);
  const std::int32_t n = rs->Engine.RuleCount();
  // An out-of-range wish falls back to rule 0, and no rules give -1. Example: with 3 rules, wanted
  // 5 selects 0.
  S.SelectedRule = n == 0 ? -1 : (wanted >= 0 && wanted < n ? wanted : 0);
  // With no rules, every grid keeps its blank data row.
  if (n > 0) {
    rules_.SetRowCount(n + 1);
    for (std::int32_t k = 0; k < n; ++k) {
      const TRule &rule = *rs->Engine.Rules[static_cast<std::size_t>(k)];
      // The first column shows "P " for a pulse rule, then the 0-based index.
      rules_.SetCell(0, k + 1, (rule.Pulse ? "P " : "") + IntToText(k) + " ");
      rules_.SetCell(1, k + 1, rule.Comment);
    }
    TRule &sel = *rs->Engine.Rules[static_cast<std::size_t>(S.SelectedRule)];
    FillTerms(conditions_, sel.IF, true);
    FillTerms(actions_, sel.THEN, false);
  }
  View.ReloadRuleGrids();
}

void RuleEditor::EditRule(std::int32_t i) {
  TRuleSet *rs = Current();
  if (rs == nullptr) return;
  const std::int32_t n = rs->Engine.RuleCount();
  // Any index outside the list opens the form for a new rule.
  const bool isNew = i < 0 || i >= n;
  if (isNew) {
    RuleForm.OpenNew(n);
  } else {
    S.SelectedRule = i;
    RuleForm.Open(*rs->Engine.Rules[static_cast<std::size_t>(i)], i);
  }
  if (!Port.RunRuleDialog(RuleForm)) return;
  // Timers ran under the dialog: the selection and the list are checked again.
  rs = Current();
  if (rs == nullptr) return;
  if (isNew) {
    // The new rule's index is the count before AddRule appends it.
    S.SelectedRule = rs->Engine.RuleCount();
    RuleForm.Store(rs->AddRule());
  } else {
    // If the list shrank under the dialog, the edit is dropped.
    if (i >= rs->Engine.RuleCount()) return;
    RuleForm.Store(*rs->Engine.Rules[static_cast<std::size_t>(i)]);
  }
  ShowRuleSet(S.SelectedRule);
}

void RuleEditor::DeleteRule(std::int32_t i) {
  TRuleSet *rs = Current();
  if (rs == nullptr || i < 0 || i >= rs->Engine.RuleCount()) return;
  const TRule &rule = *rs->Engine.Rules[static_cast<std::size_t>(i)];
  if (!S.Boxes.Confirm("Удалить правило \"" + rule.Comment + "\"?")) return;
  rs = Current();
  if (rs == nullptr || i >= rs->Engine.RuleCount()) return;
  rs->Engine.DeleteRule(i);
  // After a deletion the selection returns to the first rule.
  ShowRuleSet(0);
}

void RuleEditor::MoveRuleUp(std::int32_t i) {
  TRuleSet *rs = Current();
  if (rs == nullptr) return;
  const std::int32_t n = rs->Engine.RuleCount();
  if (n < 2 || i <= 0 || i >= n) return;
  // The selection follows the moved rule to its new index.
  rs->Engine.ExchangeRules(i - 1, i);
  ShowRuleSet(i - 1);
}

void RuleEditor::MoveRuleDown(std::int32_t i) {
  TRuleSet *rs = Current();
  if (rs == nullptr) return;
  const std::int32_t n = rs->Engine.RuleCount();
  if (n < 2 || i < 0 || i >= n - 1) return;
  rs->Engine.ExchangeRules(i, i + 1);
  ShowRuleSet(i + 1);
}

void RuleEditor::PrepareTermForm() {
  // Set before every open, since the dialog fills its lists from these.
  TermForm.Proc = S.CurProcessor;
  TermForm.RuleSet = Current();
}

void RuleEditor::EditTerm(std::int32_t i, bool action) {
  TRule *rule = SelectedRuleObject();
  if (rule == nullptr) return;
  TTermList &list = action ? rule->THEN : rule->IF;
  const auto count = static_cast<std::int32_t>(list.size());
  // Any index outside the list means a new term, and the selection becomes -1.
  const std::int32_t index = i < 0 || i >= count ? -1 : i;
  (action ? S.SelectedAction : S.SelectedCondition) = index;
  PrepareTermForm();
  if (index < 0)
    TermForm.OpenNew(action, S.SelectedRule);
  else
    TermForm.Open(*list[static_cast<std::size_t>(index)], action, S.SelectedRule, index);
  if (!Port.RunTermDialog(TermForm)) return;
  // The dialog was modal: the rule and the term are looked up again.
  if (SelectedRuleObject() != rule) return;
  if (index < 0) {
    // Appended only once written whole.
    auto term = std::make_unique<TTerm>(rule->Owner);
    TermForm.Store(*term);
    (action ? S.SelectedAction : S.SelectedCondition) = static_cast<std::int32_t>(list.size());
    list.push_back(std::move(term));
  } else {
    if (index >= static_cast<std::int32_t>(list.size())) return;
    TermForm.Store(*list[static_cast<std::size_t>(index)]);
  }
  ShowRuleSet(S.SelectedRule);
}

void RuleEditor::EditCondition(std::int32_t i) {
  EditTerm(i, false);
}

void RuleEditor::EditAction(std::int32_t i) {
  EditTerm(i, true);
}

void RuleEditor::DeleteTerm(std::int32_t i, bool action) {
  TRule *rule = SelectedRuleObject();
  if (rule == nullptr) return;
  TTermList &list = action ? rule->THEN : rule->IF;
  if (i < 0 || i >= static_cast<std::int32_t>(list.size())) return;
  TTerm &term = *list[static_cast<std::size_t>(i)];
  const std::string text =
      std::string(action ? "Удалить действие \"" : "Удалить условие \"") + term.GetText() + "\" ?";
  if (!S.Boxes.Confirm(text)) return;
  // Checked again after the box, since the rule or its list may have changed while it was open.
  if (SelectedRuleObject() != rule || i >= static_cast<std::int32_t>(list.size())) return;
  if (action)
    rule->DeleteAction(i);
  else
    rule->DeleteCondition(i);
  ShowRuleSet(S.SelectedRule);
}

void RuleEditor::DeleteCondition(std::int32_t i) {
  DeleteTerm(i, false);
}

void RuleEditor::DeleteAction(std::int32_t i) {
  DeleteTerm(i, true);
}

void RuleEditor::MoveConditionUp(std::int32_t i) {
  TRule *rule = SelectedRuleObject();
  if (rule == nullptr || i < 1 || i >= rule->ConditionCount()) return;
  rule->ExchangeConditions(i - 1, i);
  ShowRuleSet(S.SelectedRule);
  // The cursor is given as a grid row: the moved condition, now at index i - 1, sits in row i.
  View.SetConditionCursor(i);
}

void RuleEditor::MoveConditionDown(std::int32_t i) {
  TRule *rule = SelectedRuleObject();
  if (rule == nullptr || i < 0 || i >= rule->ConditionCount() - 1) return;
  rule->ExchangeConditions(i, i + 1);
  ShowRuleSet(S.SelectedRule);
  // The moved condition, now at index i + 1, sits in grid row i + 2.
  View.SetConditionCursor(i + 2);
}

void RuleEditor::ActiveClick(bool checked) {
  TRuleSet *rs = Current();
  if (rs == nullptr) return;
  // The active box is stored at once, without Apply.
  rs->SetReqMode(checked ? cmActive : cmInactive);
  S.RebuildTree();
}

void RuleEditor::ApplyClick() {
  TRuleSet *rs = Current();
  if (rs == nullptr) return;
  // The name, comment and mode are taken from the view's fields.
  rs->SetName(View.RuleSetName());
  rs->SetComment(View.RuleSetComment());
  rs->SetReqMode(View.RuleSetActive() ? cmActive : cmInactive);
  // The fields and the page header show what was stored (a long name is cut).
  View.ShowRuleSetFields(rs->Name, rs->Comment);
  S.RebuildTree();
}

std::optional<GridCellStyle> RuleEditor::CellStyle(RuleGrid grid, int col, int row) const {
  // Colours are written (R, G, B) and stored 0x00BBGGRR.
  constexpr std::uint32_t kActiveRule = 0xCCFFCC;    // (204, 255, 204)
  constexpr std::uint32_t kOffRule = 0xCCCCFF;       // (255, 204, 204)
  constexpr std::uint32_t kOrRow = 0xD0D0D0;         // (208, 208, 208)
  constexpr std::uint32_t kHeader = GridHeaderColor; // (176, 176, 255)
  const TRuleSet *rs = Current();
  // Nothing is styled while the set has no rules, or for a negative row.
  if (rs == nullptr || rs->Engine.RuleCount() == 0 || row < 0) return std::nullopt;
  GridCellStyle style;
  if (row == 0) {
    style.Background = kHeader;
    style.Mode = gaCenter;
    return style;
  }
  const auto item = static_cast<std::size_t>(row - 1);
  switch (grid) {
  case RuleGrid::Rules:
    if (item < rs->Engine.Rules.size())
      style.Background = rs->Engine.Rules[item]->Active == 0 ? kActiveRule : kOffRule;
    style.Mode = col == 0 ? gaRight : gaLeft;
    // The selected rule's row is bold.
    style.Bold = row - 1 == S.SelectedRule;
    break;
  case RuleGrid::Conditions: {
    const TRule *rule = SelectedRuleObject();
    // An OR row is grey and centred in every column.
    if (rule != nullptr && item < rule->IF.size() && rule->IF[item]->TermTyp != tkTerm) {
      style.Background = kOrRow;
      style.Mode = gaCenter;
      break;
    }
    style.Mode = col == 1 ? gaCenter : gaLeft;
    break;
  }
  case RuleGrid::Actions:
    // The sign column is centred; the operand columns are left-aligned.
    style.Mode = col == 1 ? gaCenter : gaLeft;
    break;
  }
  return style;
}

} // namespace zr::ui
