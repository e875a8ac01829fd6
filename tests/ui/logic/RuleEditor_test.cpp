#include <gmock/gmock.h>

#include "RuleFixture.h"

namespace zr::test {
namespace {

using ::testing::ElementsAre;
using Rows = std::vector<std::string>;
using ui::RuleGrid;

class RuleEditorTest : public RulePageTest {};

TEST_F(RuleEditorTest, ShowsRulesFromZeroWithPulseMarksAndTheSelectedRulesTerms) {
  TRule &first = Rule("Нагрев", true);
  Term(first.IF, *t1, tsGreater, "50");
  Or(first.IF);
  Term(first.IF, *p2, tsCrossDown, "0");
  Term(first.THEN, *p2, tsAssign, "1");
  Rule("Охлаждение", false, true);

  editor->ShowRuleSet(0);
  EXPECT_EQ(page.Name, "Набор");
  EXPECT_TRUE(page.Active);
  EXPECT_EQ(S().SelectedRule, 0);
  EXPECT_EQ(Grid(RuleGrid::Rules).RowCount(), 3);
  EXPECT_THAT(Row(RuleGrid::Rules, 1), ElementsAre("P 0 ", "Нагрев"));
  EXPECT_THAT(Row(RuleGrid::Rules, 2), ElementsAre("1 ", "Охлаждение"));
  EXPECT_EQ(Grid(RuleGrid::Conditions).RowCount(), 4);
  EXPECT_THAT(Row(RuleGrid::Conditions, 1), ElementsAre("T1.Value", ">", "50"));
  EXPECT_THAT(Row(RuleGrid::Conditions, 2), ElementsAre("", "ИЛИ", ""));
  EXPECT_THAT(Row(RuleGrid::Conditions, 3), ElementsAre("P2.Value", "\\", "0"));
  EXPECT_THAT(Row(RuleGrid::Actions, 1), ElementsAre("P2.Value", " := ", "1"));

  // The second rule has no terms: one empty data row in each grid, the old texts gone.
  editor->ShowRuleSet(1);
  EXPECT_EQ(S().SelectedRule, 1);
  EXPECT_EQ(Grid(RuleGrid::Conditions).RowCount(), 2);
  EXPECT_THAT(Row(RuleGrid::Conditions, 1), ElementsAre("", "", ""));
  EXPECT_EQ(Grid(RuleGrid::Actions).RowCount(), 2);
  EXPECT_THAT(Row(RuleGrid::Actions, 1), ElementsAre("", "", ""));

  // A wanted index that names no rule selects the first.
  for (std::int32_t wanted : {-1, 2, 99}) {
    editor->ShowRuleSet(wanted);
    EXPECT_EQ(S().SelectedRule, 0) << wanted;
  }
}

TEST_F(RuleEditorTest, AnEmptyRuleSetSelectsNoRuleAndKeepsTheRowCountsEmptied) {
  TRule &r = Rule("Один");
  Term(r.IF, *t1, tsEqual, "1");
  Term(r.IF, *t1, tsEqual, "2");
  editor->ShowRuleSet(0);
  rs->Engine.DeleteRule(0);
  editor->ShowRuleSet(0);
  EXPECT_EQ(S().SelectedRule, -1);
  EXPECT_EQ(Grid(RuleGrid::Rules).RowCount(), 2);
  EXPECT_EQ(Grid(RuleGrid::Conditions).RowCount(), 3);
  EXPECT_THAT(Row(RuleGrid::Rules, 1), ElementsAre("", ""));
  EXPECT_THAT(Row(RuleGrid::Conditions, 2), ElementsAre("", "", ""));
}

TEST_F(RuleEditorTest, CommandsWithoutARuleOrOutsideTheListsDoNothing) {
  editor->ShowRuleSet(0);
  const auto everything = [&](std::int32_t i) {
    editor->DeleteRule(i);
    editor->MoveRuleUp(i);
    editor->MoveRuleDown(i);
    editor->EditCondition(i);
    editor->EditAction(i);
    editor->DeleteCondition(i);
    editor->DeleteAction(i);
    editor->MoveConditionUp(i);
    editor->MoveConditionDown(i);
  };
  // No rule: the term commands open no dialog, although the selection once named rule 0.
  for (std::int32_t i : {-1, 0, 1, 5})
    everything(i);
  EXPECT_EQ(dialogs.Opened, 0);
  EXPECT_TRUE(boxes.Boxes.empty());

  // One rule without terms: deletes and moves past the lists ask nothing and change nothing.
  Rule("Один");
  editor->ShowRuleSet(0);
  for (std::int32_t i : {-1, 1, 7}) {
    editor->DeleteRule(i);
    editor->MoveRuleUp(i);
    editor->MoveRuleDown(i);
    editor->DeleteCondition(i);
    editor->DeleteAction(i);
    editor->MoveConditionUp(i);
    editor->MoveConditionDown(i);
  }
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(rs->Engine.RuleCount(), 1);

  // Not on a rule-set node: nothing at all.
  S().CurKind = ui::nkProc;
  everything(0);
  editor->EditRule(-1);
  editor->ActiveClick(false);
  EXPECT_EQ(dialogs.Opened, 0);
  EXPECT_EQ(rs->ReqMode, cmActive);
}

TEST_F(RuleEditorTest, DeleteQuestionsAreExactAndOnlyOKDeletes) {
  TRule &a = Rule("Первое");
  Term(a.IF, *t1, tsLess, "5");
  Term(a.THEN, *p2, tsAdd, "2");
  Rule("Второе");
  editor->ShowRuleSet(0);

  boxes.ConfirmAnswers = {false, false, false};
  editor->DeleteCondition(0);
  editor->DeleteAction(0);
  editor->DeleteRule(1);
  EXPECT_THAT(boxes.Boxes,
              ElementsAre("? Удалить условие \"T1.Value < 5\" ?", "? Удалить действие \"P2.Value += 2\" ?",
                          "? Удалить правило \"Второе\"?"));
  EXPECT_EQ(a.ConditionCount(), 1);
  EXPECT_EQ(a.ActionCount(), 1);
  EXPECT_EQ(rs->Engine.RuleCount(), 2);

  boxes.ConfirmAnswers = {true, true};
  editor->DeleteCondition(0);
  EXPECT_EQ(a.ConditionCount(), 0);
  editor->ShowRuleSet(1);
  editor->DeleteRule(0);
  ASSERT_EQ(rs->Engine.RuleCount(), 1);
  EXPECT_EQ(rs->Engine.Rules[0]->Comment, "Второе");
  EXPECT_EQ(S().SelectedRule, 0); // deleting any rule selects the first
}

TEST_F(RuleEditorTest, MovesStopAtTheEndsAndTheCursorFollowsAMovedCondition) {
  for (const char *c : {"A", "B", "C"})
    Rule(c);
  Term(rs->Engine.Rules[1]->IF, *t1, tsEqual, "1");
  editor->ShowRuleSet(0);
  const auto order = [&] {
    std::string s;
    for (const auto &r : rs->Engine.Rules)
      s += r->Comment;
    return s;
  };
  struct Case {
    bool up;
    std::int32_t i;
    std::string after;
    std::int32_t selected;
  };
  const Case cases[] = {
      {true, 0, "ABC", 0},  // the first cannot go up
      {false, 2, "ABC", 0}, // the last cannot go down
      {true, 1, "BAC", 0},  // the moved rule becomes the selected one
      {false, 1, "BCA", 2},
  };
  for (const Case &c : cases) {
    if (c.up)
      editor->MoveRuleUp(c.i);
    else
      editor->MoveRuleDown(c.i);
    EXPECT_EQ(order(), c.after) << c.up << c.i;
    EXPECT_EQ(S().SelectedRule, c.selected) << c.up << c.i;
  }
  // After "BCA" the rule with the condition (B) is first; it shows its condition.
  editor->ShowRuleSet(0);
  EXPECT_THAT(Row(RuleGrid::Conditions, 1), ElementsAre("T1.Value", "=", "1"));

  TRule &b = *rs->Engine.Rules[0];
  Term(b.IF, *t1, tsEqual, "2");
  Term(b.IF, *t1, tsEqual, "3");
  const auto terms = [&] {
    std::string s;
    for (const auto &t : b.IF)
      s += t->Right.Text;
    return s;
  };
  editor->MoveConditionUp(0);
  editor->MoveConditionDown(2);
  EXPECT_EQ(terms(), "123");
  EXPECT_EQ(page.ConditionCursor, -1);
  editor->MoveConditionUp(2);
  EXPECT_EQ(terms(), "132");
  EXPECT_EQ(page.ConditionCursor, 2);
  editor->MoveConditionDown(0);
  EXPECT_EQ(terms(), "312");
  EXPECT_EQ(page.ConditionCursor, 2);
  EXPECT_THAT(Row(RuleGrid::Conditions, 1), ElementsAre("T1.Value", "=", "3"));
}

TEST_F(RuleEditorTest, ActiveBoxAndApplyStoreTheModeAndRebuildTheTree) {
  const auto caption = [&] {
    return S().Nodes()[static_cast<std::size_t>(NodeOf(ui::nkRuleSet) - 1)].Caption;
  };
  editor->ShowRuleSet(0);
  EXPECT_EQ(caption(), "Набор (A)");
  page.SetRuleSetActive(false); // the user's click
  EXPECT_EQ(rs->ReqMode, cmInactive);
  EXPECT_EQ(caption(), "Набор (N)");

  // The page fill sets the box from the model, and the box's handler runs as for a click.
  rs->SetReqMode(cmActive);
  editor->ShowRuleSet(0);
  EXPECT_TRUE(page.Active);
  EXPECT_EQ(caption(), "Набор (A)");

  page.Name = "Защиты";
  page.Comment = "по давлению";
  page.Active = false; // typed and ticked, not yet applied
  EXPECT_EQ(rs->ReqMode, cmActive);
  editor->ApplyClick();
  EXPECT_EQ(rs->Name, "Защиты");
  EXPECT_EQ(rs->Comment, "по давлению");
  EXPECT_EQ(rs->ReqMode, cmInactive);
  EXPECT_EQ(caption(), "Защиты (N)");
}

TEST_F(RuleEditorTest, CellColoursAlignmentAndBoldFollowTheRows) {
  for (RuleGrid g : {RuleGrid::Rules, RuleGrid::Conditions, RuleGrid::Actions})
    EXPECT_FALSE(editor->CellStyle(g, 0, 0).has_value()); // no rule: the plain drawing
  TRule &a = Rule("A");
  Term(a.IF, *t1, tsEqual, "1");
  Or(a.IF);
  Term(a.THEN, *t1, tsEqual, "1");
  Rule("B", false, true);
  editor->ShowRuleSet(1);

  struct Case {
    RuleGrid grid;
    int col, row;
    ui::GridCellStyle want;
  };
  using ui::gaCenter, ui::gaLeft, ui::gaRight;
  const std::uint32_t header = 0xFFB0B0, active = 0xCCFFCC, off = 0xCCCCFF, grey = 0xD0D0D0, white = 0xFFFFFF;
  const Case cases[] = {
      {RuleGrid::Rules, 1, 0, {header, 0, gaCenter, false}},
      {RuleGrid::Conditions, 0, 0, {header, 0, gaCenter, false}},
      {RuleGrid::Actions, 2, 0, {header, 0, gaCenter, false}},
      {RuleGrid::Rules, 0, 1, {active, 0, gaRight, false}},
      {RuleGrid::Rules, 1, 1, {active, 0, gaLeft, false}},
      {RuleGrid::Rules, 0, 2, {off, 0, gaRight, true}}, // the selected rule is bold
      {RuleGrid::Actions, 0, 1, {white, 0, gaLeft, false}},
      {RuleGrid::Actions, 1, 1, {white, 0, gaCenter, false}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(editor->CellStyle(c.grid, c.col, c.row), c.want)
        << static_cast<int>(c.grid) << " " << c.col << "," << c.row;

  // Rule B has no condition: its one empty row is white. Rule A's OR row is grey and centred.
  EXPECT_EQ(editor->CellStyle(RuleGrid::Conditions, 0, 1), (ui::GridCellStyle{white, 0, gaLeft, false}));
  editor->ShowRuleSet(0);
  EXPECT_EQ(editor->CellStyle(RuleGrid::Conditions, 1, 1), (ui::GridCellStyle{white, 0, gaCenter, false}));
  EXPECT_EQ(editor->CellStyle(RuleGrid::Conditions, 0, 2), (ui::GridCellStyle{grey, 0, gaCenter, false}));
  EXPECT_EQ(editor->CellStyle(RuleGrid::Rules, 1, 1)->Bold, true);
  EXPECT_EQ(editor->CellStyle(RuleGrid::Rules, 1, 2)->Bold, false);
}

// "Удалить переменную" while running, on the variable a condition reads: the page shows the term as
// pointing nowhere, and the rule set neither compares the variable's last value nor acts.
TEST_F(RuleEditorTest, AVariableDeletedByTheCommandLeavesItsConditionShownAsGoneAndIdle) {
  std::vector<std::string> calc;
  ctx().CalcPrn.SetCallback([&](const std::string &t) { calc.push_back(t); });
  TRule &rule = Rule("Нагрев");
  Term(rule.IF, *t1, tsGreater, "50");
  Term(rule.THEN, *p2, tsAssign, "3");
  t1->SetParam("value", "80");
  rs->PrepareRun();
  rs->Execute();
  ASSERT_EQ(p2->GetParamValue("value"), 3);
  p2->SetParam("value", "0");

  StringTable &vars = S().VarGrid;
  vars.SetColCount(2);
  vars.SetRowCount(3);
  vars.SetFixedRows(1);
  vars.SetTag(0, 1, 1);
  vars.SetTag(0, 2, 2);
  view.Rows[ui::Grid::ProcVars] = 1;
  boxes.ConfirmAnswers = {true};
  logic->Commands.DeleteVariable();
  ASSERT_EQ(proc->VarCount(), 1);

  Click(NodeOf(ui::nkRuleSet)); // back to the rule set's page
  editor->ShowRuleSet(0);
  EXPECT_THAT(Row(RuleGrid::Conditions, 1), ElementsAre("-", ">", "50"));
  EXPECT_THAT(Row(RuleGrid::Actions, 1), ElementsAre("P2.Value", " := ", "3"));
  rs->Execute();
  rs->Execute();
  EXPECT_EQ(proc->Vars[0]->GetParamValue("value"), 0);
  EXPECT_EQ(calc, Rows{"Ошибка: операнд правила \"Нагрев\" набора правил Набор ссылается на отсутствующую "
                       "переменную (порядковый номер " +
                       std::to_string(rule.IF[0]->Left.Order) + "), условие не выполняется"});
}

} // namespace
} // namespace zr::test
