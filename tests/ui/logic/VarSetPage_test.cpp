/*
 * Tests for the variable-set page logic. The PageTest fixture builds a processor's variables, puts
 * some of them into set 0 and shows the set page. Each test then drives one command: add, add all,
 * remove, open, context menu or header apply. It checks the member grid, the message boxes, and
 * the set's stored member orders and essential flags. Member positions run from 1, grid row 0 is
 * the header, and an empty set shows a single row of dashes.
 */
#include <gmock/gmock.h>

#include "PageFixture.h"
#include "ui/logic/ListViews.h"
#include "ui/logic/PageFills.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::ElementsAre;

class VarSetPageTest : public PageTest {
protected:
  // Variables a (CV), b (MV), c (DV), d (POV), e (UV); set 0 holds c, a, b.
  void FiveVars() {
    TVar &a = AddVar(vrCV, "a");
    a.SetComment("Расход");
    a.UnitStr = "т/ч";
    a.CalcValue = 1.5;
    a.SSValue = 2;
    a.ControlL = 0;
    a.ControlH = 10;
    a.ProcAverage = 1.25;
    a.MaxMoveUp = 3;
    a.MaxMoveDown = 4;
    TVar &b = AddVar(vrMV, "b");
    b.Move = 0.5;
    b.MoveControl = true;
    b.ControlL = 1;
    b.ControlH = 9;
    b.MaxMoveUp = 7;
    b.MaxMoveDown = 8;
    b.SetComment("");
    b.UnitStr = "";
    TVar &c = AddVar(vrDV, "c");
    c.SetComment("");
    c.UnitStr = "кг";
    AddVar(vrPOV, "d");
    AddVar(vrUV, "e", ioInput);
    // Adding indices 2, 0, 1 makes member position 1 c, position 2 a and position 3 b, so the set
    // order differs from the processor's list order that AddAll later restores.
    for (std::int32_t v : {2, 0, 1})
      set->AddMember(v);
    set->SetMemberEssential(2, true); // a
  }
  // A set stores each member as a variable's Order, so the tests compare this list against OrderOf
  // values to name members by processor index.
  std::vector<std::int32_t> MemberOrders() const {
    std::vector<std::int32_t> orders;
    for (std::int32_t p = 1; p <= set->VarN(); ++p)
      orders.push_back(set->MemberOrder(p));
    return orders;
  }
  // Reads only positions 1..VarN, so a flag left beyond the count is checked separately with
  // MemberEssential.
  std::vector<bool> Flags() const {
    std::vector<bool> flags;
    for (std::int32_t p = 1; p <= set->VarN(); ++p)
      flags.push_back(set->MemberEssential(p));
    return flags;
  }
  // The Order of processor variable v, which is the value a set member refers to.
  std::int32_t OrderOf(std::int32_t v) const { return proc->VarAt(v).Order; }
};

TEST_F(VarSetPageTest, MembersShowByRoleAndAnEmptySetShowsDashes) {
  ShowSet();
  ASSERT_EQ(Members().RowCount(), 2);
  // An empty set still shows one data row, with "-" in every one of the 15 columns, and that row
  // has no role.
  for (int c = 0; c < 15; ++c)
    EXPECT_EQ(Members().Cell(c, 1), "-") << c;
  EXPECT_EQ(Pages().Sets.RowRole(1), -1);

  FiveVars();
  set->AddMember(3); // d, a POV
  ShowSet();
  const StringTable &g = Members();
  ASSERT_EQ(g.RowCount(), 5);
  const auto row = [&](int r) {
    std::vector<std::string> cells;
    for (int c = 0; c < 15; ++c)
      cells.push_back(g.Cell(c, r));
    return cells;
  };
  // Row 1 is c, the first member; a DV fills only role, name, comment, unit and value, and the
  // rest stays empty.
  EXPECT_THAT(row(1), ElementsAre("B", "DV", "c", "", "кг", "0", "", "", "", "", "", "", "", "", ""));
  // A CV fills steady-state, limits, process average and both max moves, and column 14 shows its
  // essential flag as "Да".
  EXPECT_THAT(row(2), ElementsAre("B", "CV", "a", "Расход", "т/ч", "1.5", "2", "0", "10", "1.25", "", "3",
                                  "4", "", "Да"));
  // An MV shows its move in column 10 and its move control in column 13, and the flag reads "Нет"
  // when not essential.
  EXPECT_THAT(row(3),
              ElementsAre("B", "MV", "b", "", "", "0", "0", "1", "9", "", "0.5", "7", "8", "Да", "Нет"));
  EXPECT_EQ(row(4)[1], "POV");
  EXPECT_EQ(g.Cell(6, 4), "");
  // Column 0's tag holds the member position of the row.
  for (int r = 1; r <= 4; ++r)
    EXPECT_EQ(g.Tag(0, r), r);
  // RowRole gives the member's role for a data row and -1 for the header row.
  EXPECT_EQ(Pages().Sets.RowRole(2), vrCV);
  EXPECT_EQ(Pages().Sets.RowRole(0), -1);
}

TEST_F(VarSetPageTest, AddVariableOffersNonMembersAndTheWindowAddsTheChosenOne) {
  ShowSet();
  Pages().Sets.AddVariable();
  // With no processor variables, a message box appears in place of the window.
  EXPECT_THAT(boxes.Boxes, ElementsAre("! Сначала необходимо добавить переменные в процессор"));
  EXPECT_EQ(boxes.AddVarWindow.Shown, 0);

  FiveVars();
  ShowSet();
  Pages().Sets.AddVariable();
  ASSERT_EQ(boxes.AddVarWindow.Shown, 1);
  EXPECT_EQ(boxes.AddVarWindow.Caption, "Добавить переменную");
  // Only non-members are offered, each as "name(ROLE)"; a, b and c are already in the set.
  EXPECT_THAT(boxes.AddVarWindow.Items, ElementsAre("d(POV)", "e(UV)"));
  EXPECT_EQ(S().WantedAction, waAddVar2VS);

  // Text that matches no item adds nothing.
  boxes.AddVarWindow.Apply("");  // an empty selector
  boxes.AddVarWindow.Apply("e"); // typed text that is no item
  EXPECT_EQ(set->VarN(), 3);
  // A stale flag at the next position checks that adding a member clears it.
  set->SetMemberEssential(4, true); // a flag left at the next position
  boxes.AddVarWindow.Apply("e(UV)");
  ASSERT_EQ(set->VarN(), 4);
  EXPECT_EQ(set->MemberOrder(4), OrderOf(4));
  EXPECT_FALSE(set->MemberEssential(4));
  EXPECT_EQ(Members().Cell(2, 4), "e"); // the page was refreshed
  boxes.AddVarWindow.Apply("e(UV)");    // already a member
  EXPECT_EQ(set->VarN(), 4);

  boxes.Boxes.clear();
  // With d also added no candidate remains, so a message is shown and the window is not opened
  // again.
  set->AddMember(3);
  Pages().Sets.AddVariable();
  EXPECT_THAT(boxes.Boxes, ElementsAre("! Все переменные добавлены в набор"));
  EXPECT_EQ(boxes.AddVarWindow.Shown, 1);
}

TEST_F(VarSetPageTest, TheWindowAddsToTheTargetOfItsOpeningOrToNothing) {
  FiveVars();
  proc->AddAndRegister(ctVarSet);
  TVarSet &other = *proc->VarSets[1];
  ShowSet(0);
  Pages().Sets.AddVariable();
  // The window keeps the set it was opened for, so the add still goes to set 0.
  ShowSet(1); // the user went to another set meanwhile
  boxes.AddVarWindow.Apply("d(POV)");
  EXPECT_EQ(set->VarN(), 4);
  EXPECT_EQ(set->MemberOrder(4), OrderOf(3));
  EXPECT_EQ(other.VarN(), 0);

  // The candidate was deleted while the window stayed open: nothing is added.
  ShowSet(0);
  Pages().Sets.AddVariable();
  ASSERT_THAT(boxes.AddVarWindow.Items, ElementsAre("e(UV)"));
  // Variable e is deleted after the window lists it, so applying its item adds nothing.
  proc->DeleteVar(4);
  boxes.AddVarWindow.Apply("e(UV)");
  EXPECT_EQ(set->VarN(), 4);

  // The set itself was deleted.
  AddVar(vrCV, "f");
  ShowSet(1);
  Pages().Sets.AddVariable();
  // The set the window targets is deleted, so the apply adds nowhere and raises no error box.
  proc->DeleteVarSet(1);
  boxes.AddVarWindow.Apply("a(CV)");
  EXPECT_EQ(set->VarN(), 4);
  EXPECT_TRUE(boxes.Errors().empty());
}

TEST_F(VarSetPageTest, TheWindowAddsTuneInputsAndOutputs) {
  FiveVars();
  S().CurProcessor = proc;
  S().CurObj = 0;
  tune->AssociatedVS = nullptr;
  // Opened with waAddInpVar, the window lists only the given candidate indices and writes to the
  // tune's input arrays, which start at 1.
  Pages().Sets.Window.Open("Добавить вход", waAddInpVar, {1, 2});
  EXPECT_THAT(boxes.AddVarWindow.Items, ElementsAre("b(MV)", "c(DV)"));
  boxes.AddVarWindow.Apply("c(DV)");
  ASSERT_EQ(tune->HVN, 1);
  EXPECT_EQ(tune->HVID[1], 2);
  EXPECT_EQ(tune->HVOrder[1], OrderOf(2));
  EXPECT_NE(tune->MVTF[1], nullptr); // the input's own elements
  EXPECT_NE(tune->MVFilter[1], nullptr);
  boxes.AddVarWindow.Apply("c(DV)"); // an input already
  EXPECT_EQ(tune->HVN, 1);

  // waAddOutpVar writes the output arrays and leaves the inputs as they were.
  Pages().Sets.Window.Open("Добавить выход", waAddOutpVar, {0});
  boxes.AddVarWindow.Apply("a(CV)");
  ASSERT_EQ(tune->VVN, 1);
  EXPECT_EQ(tune->VVID[1], 0);
  EXPECT_EQ(tune->VVOrder[1], OrderOf(0));
  EXPECT_EQ(tune->HVN, 1);
}

TEST_F(VarSetPageTest, AFullSetIsRefusedAndNothingChanges) {
  // 101 variables exceed the 100-member limit that the error text names.
  for (int i = 0; i < 101; ++i)
    AddVar(vrCV, "v" + std::to_string(i));
  ShowSet();
  Pages().Sets.AddAll();
  // AddAll refuses the whole batch, so the set stays empty.
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].rfind("! Ошибка", 0), 0u);
  EXPECT_NE(boxes.Boxes[0].find("100"), std::string::npos);
  EXPECT_EQ(set->VarN(), 0);

  // A full set refuses even a single add from the window.
  for (std::int32_t v = 0; v < 100; ++v)
    set->AddMember(v);
  ShowSet();
  Pages().Sets.AddVariable();
  EXPECT_THAT(boxes.AddVarWindow.Items, ElementsAre("v100(CV)"));
  boxes.AddVarWindow.Apply("v100(CV)");
  EXPECT_EQ(set->VarN(), 100);
  EXPECT_EQ(boxes.Boxes.size(), 2u);
  EXPECT_EQ(boxes.Boxes[1].rfind("! Ошибка", 0), 0u);
}

TEST_F(VarSetPageTest, AddAllTakesEveryVariableInListOrderAndFlagsFollowTheirVariables) {
  FiveVars(); // members c, a (essential), b
  // Position 3 (b) and a flag beyond the count start cleared and set, so the test shows that flags
  // follow their variables, not positions.
  set->SetMemberEssential(3, false);
  set->SetMemberEssential(7, true); // a flag left beyond the count
  ShowSet();
  Pages().Sets.AddAll();
  // AddAll rebuilds the members in processor list order, so a's flag moves from position 2 to
  // position 1.
  EXPECT_THAT(MemberOrders(), ElementsAre(OrderOf(0), OrderOf(1), OrderOf(2), OrderOf(3), OrderOf(4)));
  EXPECT_THAT(Flags(), ElementsAre(true, false, false, false, false));
  EXPECT_FALSE(set->MemberEssential(7));
  EXPECT_EQ(set->RoleCount(vrCV), 1);
  EXPECT_EQ(Members().RowCount(), 6);

  // One essential member, the processor's last variable: it stays the essential one.
  set->SetVarN(0);
  set->AddMember(4);
  set->SetMemberEssential(1, true);
  Pages().Sets.AddAll();
  EXPECT_THAT(Flags(), ElementsAre(false, false, false, false, true));
}

TEST_F(VarSetPageTest, RemoveAsksForTheMemberShownInTheRowAndMovesTheLaterOnesUp) {
  FiveVars(); // c, a (essential), b
  set->AddMember(4);
  set->SetMemberEssential(4, true);
  ShowSet();
  // Sorting changes only the grid rows; the removal must still find the member behind the row.
  Pages().Lists.ApplySetSort(3); // by name: a, b, c, e
  EXPECT_THAT(Column(Members(), 2), ElementsAre("a", "b", "c", "e"));
  view.Rows[Grid::VarSetMembers] = 3; // "c", the first member
  Pages().Sets.RemoveMember();
  EXPECT_THAT(boxes.Boxes, ElementsAre("? Удалить переменную c?"));
  // No answer is queued, so the confirmation returns false and nothing is removed.
  EXPECT_EQ(set->VarN(), 4); // Cancel

  boxes.ConfirmAnswers.push_back(true);
  Pages().Sets.RemoveMember();
  // Removing member 1 moves a, b and e up a position, and their flags move with them.
  EXPECT_THAT(MemberOrders(), ElementsAre(OrderOf(0), OrderOf(1), OrderOf(4)));
  EXPECT_THAT(Flags(), ElementsAre(true, false, true));
  EXPECT_EQ(S().CurVar, 2);

  // The header row and an empty set's row remove nothing.
  view.Rows[Grid::VarSetMembers] = 0;
  Pages().Sets.RemoveMember();
  set->SetVarN(0);
  ShowSet();
  view.Rows[Grid::VarSetMembers] = 1;
  Pages().Sets.RemoveMember();
  EXPECT_EQ(boxes.Boxes.size(), 2u);
}

TEST_F(VarSetPageTest, DoubleClickOpensTheRowsMemberAfterASort) {
  FiveVars();
  ShowSet();
  // After the name sort, row 1 shows a, which is member position 2 and processor index 0.
  Pages().Lists.ApplySetSort(3); // a, b, c
  view.Rows[Grid::VarSetMembers] = 1;
  int opened = 0;
  S().Hook.OpenVarPage = [&] { ++opened; };
  Pages().Sets.OpenMember();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(S().CurVar, 0);       // a
  EXPECT_EQ(S().VarSetMember, 2); // a is the second member
  EXPECT_EQ(S().EditedVarOrder, OrderOf(0));
  EXPECT_EQ(S().WantedAction, waVSetEditVar);
  EXPECT_EQ(view.PageShown, pgVar);

  // An empty set's "-" row opens nothing.
  set->SetVarN(0);
  ShowSet();
  Pages().Sets.OpenMember();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(view.PageShown, pgVarSet);
}

TEST_F(VarSetPageTest, ContextMenuShowsRemoveOnlyOverADataRow) {
  ShowSet();
  // The menu is shown only for rows 1..VarN of a non-empty set.
  EXPECT_FALSE(Pages().Sets.ContextPopup(1)); // no variables
  FiveVars();
  ShowSet();
  EXPECT_FALSE(Pages().Sets.ContextPopup(0));
  EXPECT_TRUE(Pages().Sets.ContextPopup(1));
  EXPECT_TRUE(Pages().Sets.ContextPopup(3));
  EXPECT_FALSE(Pages().Sets.ContextPopup(4));
  EXPECT_FALSE(Pages().Sets.ContextPopup(-1));
}

TEST_F(VarSetPageTest, HeaderApplyRenamesAndTheEssentialBoxWritesTheSet) {
  ShowSet();
  // A 300-character name is cut to 255 characters, and the tree caption follows the new name.
  Pages().Sets.ApplyHeader(std::string(300, 'n'), "Регуляторы");
  EXPECT_EQ(set->Name, std::string(255, 'n'));
  EXPECT_EQ(set->Comment, "Регуляторы");
  EXPECT_EQ(view.Tree[2].Caption, std::string(255, 'n'));
  // The essential box writes the set's VSEssential as 1 or 0, and the header fill reads it back.
  SetVarSetEssential(S(), true);
  EXPECT_EQ(set->VSEssential, 1);
  const VarSetHeaderView h = FillVarSetHeader(S());
  EXPECT_TRUE(h.Essential);
  // The title joins the name and the comment with four spaces.
  EXPECT_EQ(h.Title, std::string(255, 'n') + "    Регуляторы");
  SetVarSetEssential(S(), false);
  EXPECT_EQ(set->VSEssential, 0);
}

} // namespace
} // namespace zr::test
