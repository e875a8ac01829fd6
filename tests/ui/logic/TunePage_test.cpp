/*
 * Tests the tune page's matrix and its commands: opening a tune through the tree, binding it to a
 * variable set, the matrix text and colours, element captions, and the context menu. It also
 * covers how cell clicks are routed to the weight and priority dialog or the relation page, adding
 * and removing variables, and renaming. Each test shapes the model with the TunePageTest fixture,
 * calls Open() so the page is filled, acts on Page(), and checks the model, the matrix and the
 * boxes shown. Questions are recorded with "? " and notices with "! ", and ConfirmAnswers gives
 * the answers to questions in turn.
 */
#include <gmock/gmock.h>

#include "model/znConvert.h"
#include "model/znError.h"
#include "rules/uExpr.h"
#include "ui/logic/TuneFixture.h"

namespace zr::test {
namespace {

using ::testing::ElementsAre;
using ui::Rgb;

std::vector<std::string> Row(const StringTable &t, int row) {
  std::vector<std::string> cells;
  for (int c = 0; c < t.ColCount(); ++c)
    cells.push_back(t.Cell(c, row));
  return cells;
}

TEST_F(TunePageTest, EmptyTuneWithoutSetsIsATwoByTwoMatrixAndAsksNothing) {
  Bare();
  NewTune();
  Open();
  EXPECT_EQ(view.PageShown, ui::pgTune);
  // With no set to offer, opening asks nothing.
  EXPECT_TRUE(boxes.Boxes.empty());
  const StringTable &m = Page().Matrix;
  ASSERT_EQ(m.RowCount(), 2);
  ASSERT_EQ(m.ColCount(), 2);
  EXPECT_THAT(Row(m, 0), ElementsAre("", ""));
  EXPECT_THAT(Row(m, 1), ElementsAre("", ""));
  EXPECT_EQ(Page().CountText, "Количество переменных: 0 входных, 0 выходных.");
  EXPECT_EQ(Page().VarSetIndex, -1);
}

TEST_F(TunePageTest, UnboundTuneAsksForTheFirstSetAndBindsOnlyOnOK) {
  Bare();
  TVar &mv = Var("MV1", vrMV);
  TVar &cv = Var("CV1", vrCV);
  Set("Первый", {&mv, &cv});
  Set("Второй", {&mv});
  TTune &t = NewTune();
  boxes.ConfirmAnswers = {false};
  Open();
  // Only the first set is offered. Declining leaves the tune unbound, and the next Open asks again
  // and binds on yes.
  EXPECT_THAT(boxes.Boxes,
              ElementsAre("? Ассоциировать матрицы управлений с набором переменных \"Первый\"?"));
  EXPECT_EQ(t.AssociatedVSID, -1);
  EXPECT_THAT(Page().VarSets, ElementsAre("Первый", "Второй"));
  boxes.ConfirmAnswers = {true};
  Open();
  EXPECT_EQ(t.AssociatedVSID, 0);
  EXPECT_EQ(Page().VarSetIndex, 0);
  EXPECT_EQ(Page().Matrix.Cell(1, 0), "CV1");
  EXPECT_EQ(Page().Matrix.Cell(0, 1), "MV1");
}

TEST_F(TunePageTest, TheFillEndsWithTheAttributeTableRefilledAfterItsSetChoice) {
  Standard();
  std::vector<std::string> calls;
  S().Hook.FillVarSetChoice = [&] { calls.push_back("choice"); };
  S().Hook.RefillAllVarAttributes = [&] {
    calls.push_back("refill " + IntToText(Dynamics().MVGrid.RowCount()));
  };
  Open();
  // The row count of 3 at the refill shows that the dynamics grids were filled before it.
  EXPECT_THAT(calls, ElementsAre("choice", "refill 3")); // after the dynamics grids
}

TEST_F(TunePageTest, MatrixShowsNamesWeightsPrioritiesAndColoursByUse) {
  TTune &t = Standard();
  mv1->Priority = 3;
  dv1->Priority = 0;
  cv1->PriorityCV = 0;
  cv2->PriorityCV = 7;
  t.Name = "Т1";
  t.Comment = "связи";
  Link(t, 1, 1, etfPass, 1);
  Link(t, 3, 2, etfPass, 2);
  Open();
  const StringTable &m = Page().Matrix;
  // The rows are the header, the three inputs and the priority row. The columns are the names, the
  // two outputs and the weight column.
  ASSERT_EQ(m.RowCount(), 5);
  ASSERT_EQ(m.ColCount(), 4);
  EXPECT_THAT(Row(m, 0), ElementsAre("", "CV1", "CV2", "Вес"));
  EXPECT_THAT(Row(m, 1), ElementsAre("MV1", " = ", " - ", "3"));
  // The DV1–CV2 link with Ctrl 2 still shows " = ", and a pair with no link shows " - ".
  EXPECT_THAT(Row(m, 3), ElementsAre("DV1", " - ", " = ", "0"));
  EXPECT_THAT(Row(m, 4), ElementsAre("Приоритет", "0", "7", ""));
  EXPECT_EQ(Page().CountText, "Количество переменных: 3 входных, 2 выходных.");
  EXPECT_EQ(Page().Header, "Т1    связи");
  EXPECT_EQ(Page().ActModeText, "Неактивно");
  // The role lists follow the variables' roles.
  EXPECT_EQ(t.MVN, 2);
  EXPECT_EQ(t.CVN, 2);
  // MV2 is the second MV and sits at input 2.
  EXPECT_EQ(t.MVI[2], 2);

  const ui::TunePage &p = Page();
  const Rgb grey{208, 208, 208}, green{128, 254, 120}, yellow{254, 254, 120}, blue{176, 176, 255},
      white{255, 255, 255};
  // CellColor takes the column, then the row. The corners are white and the headers grey, while
  // the weight column and priority row are blue. A Ctrl 1 link is green, a Ctrl 2 link is yellow,
  // and an unlinked cell is white.
  EXPECT_EQ(p.CellColor(0, 0), white);
  EXPECT_EQ(p.CellColor(3, 4), white);
  EXPECT_EQ(p.CellColor(1, 0), grey);
  EXPECT_EQ(p.CellColor(0, 2), grey);
  EXPECT_EQ(p.CellColor(3, 0), blue);
  EXPECT_EQ(p.CellColor(0, 4), blue);
  EXPECT_EQ(p.CellColor(3, 2), blue);
  EXPECT_EQ(p.CellColor(2, 4), blue);
  EXPECT_EQ(p.CellColor(1, 1), green);
  EXPECT_EQ(p.CellColor(2, 3), yellow);
  EXPECT_EQ(p.CellColor(2, 1), white);
}

TEST_F(TunePageTest, ElementTexts) {
  TTune &t = Standard();
  struct Case {
    const char *what;
    std::function<void(TETF &)> set;
    std::string text;
    std::uint8_t ctrl = 1;
  };
  // Builds a setter for a static element y = k*x + c.
  const auto linear = [](double k, double c) {
    return [k, c](TETF &e) {
      e.ETFtyp = etfStatic;
      e.k = k;
      e.c = c;
    };
  };
  // Builds a transfer element of gain 2. Prepare reads the denominator before the free term c is
  // set.
  const auto transfer = [](const char *den, bool kfunction, double c) {
    return [den, kfunction, c](TETF &e) {
      e.ETFtyp = etfTransfer;
      e.k = 2;
      e.denum = den;
      e.KFunction = kfunction;
      FullElementResetGuard full;
      e.Prepare();
      e.c = c;
    };
  };
  const auto expression = [](const char *text) {
    return [text](TETF &e) {
      e.ETFtyp = etfExpression;
      e.expression->Expression = text;
    };
  };
  // A link with Ctrl 0 shows " - " whatever its element, and a free term of 5e-9 counts as none.
  // Expressions of up to 12 bytes show whole. Longer ones show "F(x)=", their first 7 bytes and
  // "..", backing off to a whole letter: "ЖЖЖЖЖЖx" keeps 6 bytes, which is three two-byte letters.
  // Kind 4 shows nothing.
  const std::vector<Case> cases = {
      {"no element in use", linear(2, 0), " - ", 0},
      {"kind 0", [](TETF &e) { e.ETFtyp = etfNone; }, " - "},
      {"linear, no free term", linear(1.5, 0), "1.5"},
      {"linear, negligible free term", linear(1.5, 5e-9), "1.5"},
      {"linear, positive free term", linear(1.5, 2), "1.5*x + 2"},
      {"linear, negative free term", linear(2, -3), "2*x -3"},
      {"transfer, integrating", transfer("1 0", false, 0), "W(s), интегр."},
      {"transfer, K-function", transfer("1 1", true, 0), "W(s), K = F(x)"},
      {"transfer, gain", transfer("1 1", false, 0), "W(s), K = 2"},
      {"transfer, positive free term", transfer("1 1", false, 0.5), "W(s), K = 2 (+0.5)"},
      {"transfer, negative free term", transfer("1 1", false, -0.5), "W(s), K = 2 (-0.5)"},
      {"equality", [](TETF &e) { e.ETFtyp = etfPass; }, " = "},
      {"expression of 12 bytes", expression("CV1=MV1*2+10"), "CV1=MV1*2+10"},
      {"expression of 13 bytes", expression("CV1=MV1*2+100"), "F(x)=CV1=MV1.."},
      {"12 bytes of Cyrillic", expression("ЖЖЖЖЖЖ"), "ЖЖЖЖЖЖ"},
      {"13 bytes cut at a whole letter", expression("ЖЖЖЖЖЖx"), "F(x)=ЖЖЖ.."},
      {"unknown kind", [](TETF &e) { e.ETFtyp = 4; }, ""},
  };
  for (const Case &c : cases) {
    TETF &e = Link(t, 1, 1, etfNone, c.ctrl);
    c.set(e);
    EXPECT_EQ(ui::TuneElementText(t, 1, 1), c.text) << c.what;
  }
}

TEST_F(TunePageTest, MenuHidesRemovalsAndRelationByRoleLists) {
  Bare();
  TVar &mv = Var("MV1", vrMV);
  TVar &dv = Var("DV1", vrDV);
  Set("S1", {&mv, &dv});
  NewTune().AssociateVarSet(0);
  Open();
  // Inputs exist but no outputs, so rows can be removed while column removal and the relation page
  // are hidden.
  ui::TuneMenu menu = Page().Menu();
  EXPECT_TRUE(menu.RemoveRow);
  EXPECT_FALSE(menu.RemoveCol);
  EXPECT_FALSE(menu.Relation); // inputs but no CVs
  TVar &cv = Var("CV1", vrCV);
  P().VarSets[0]->AddMember(P().IndexOfComponent(&cv));
  P().VarSets[0]->RebuildLists();
  P().Tunes[0]->AssociateVarSet(0);
  Open();
  menu = Page().Menu();
  EXPECT_TRUE(menu.RemoveCol);
  EXPECT_TRUE(menu.Relation);
}

TEST_F(TunePageTest, CellCommandRoutesByCell) {
  TTune &t = Standard();
  Open();
  struct Case {
    int row, col;
    bool dialog;
    int field;
  };
  // Rows 1..3 inputs, 4 priorities; columns 1..2 outputs, 3 weights.
  for (const Case c :
       {Case{0, 0, false, 0}, Case{0, 1, false, 0}, Case{2, 0, false, 0}, Case{0, 3, false, 0},
        Case{4, 0, false, 0}, Case{4, 3, false, 0}, Case{2, 3, true, 2}, Case{4, 2, true, 1}}) {
    // Header cells, an input name, the weight header and both ends of the priority row open
    // nothing. An input's weight cell opens the dialog on field 2, and a CV's priority cell opens
    // it on field 1; no case shows a page.
    ui::PriorityTarget target;
    view.Pages.clear();
    EXPECT_EQ(Page().CellCommand(c.row, c.col, target), c.dialog) << c.row << "," << c.col;
    EXPECT_EQ(target.Field, c.field);
    EXPECT_TRUE(view.Pages.empty());
  }
  ui::PriorityTarget target;
  ASSERT_TRUE(Page().CellCommand(2, 3, target));
  EXPECT_EQ(target.Caption, "MV2");
  EXPECT_EQ(target.Text, IntToText(mv2->Priority));
  // Opening the dialog also moves the selection to that row and variable.
  EXPECT_EQ(S().TuneRow, 2);
  EXPECT_EQ(S().CurVar, P().IndexOfComponent(mv2));

  // An element cell opens no dialog. It shows the relation page and creates the element there.
  EXPECT_FALSE(Page().CellCommand(3, 2, target));
  EXPECT_EQ(view.PageShown, ui::pgRelation);
  EXPECT_EQ(S().TuneRow, 3);
  EXPECT_EQ(S().TuneCol, 2);
  EXPECT_EQ(t.Ctrl(3, 2), 2); // a DV's new element is model only
}

TEST_F(TunePageTest, WeightDialogStoresIntoWhatItWasOpenedFor) {
  Standard();
  Open();
  cv2->Priority = cv2->PriorityCV = 0;
  ui::PriorityTarget weight, priority;
  ASSERT_TRUE(Page().CellCommand(1, 3, weight));
  ASSERT_TRUE(Page().CellCommand(4, 1, priority));
  // The selection moves on while the dialogs stay open.
  S().CurVar = P().IndexOfComponent(cv2);
  S().CurObj = 5;
  // Both dialogs store into the variable and field captured when they were opened, not into the
  // current selection, so CV2 stays 0.
  Page().ApplyPriority(weight, "12");
  Page().ApplyPriority(priority, "4");
  EXPECT_EQ(mv1->Priority, 12);
  EXPECT_EQ(cv1->PriorityCV, 4);
  EXPECT_EQ(cv2->PriorityCV, 0);
  EXPECT_EQ(cv2->Priority, 0);
  // The strict key refuses a text that is no whole number.
  EXPECT_THROW(Page().ApplyPriority(weight, ""), Error);
  EXPECT_EQ(mv1->Priority, 12);
  // A vanished target stores nothing.
  P().DeleteVar(P().IndexOfComponent(mv1));
  EXPECT_NO_THROW(Page().ApplyPriority(weight, "99"));
}

TEST_F(TunePageTest, WeightChangeRefillsTheMatrix) {
  Standard();
  Open();
  ui::PriorityTarget weight;
  ASSERT_TRUE(Page().CellCommand(1, 3, weight));
  Page().ApplyPriority(weight, "5");
  // Column 3 of row 1 holds MV1's weight.
  EXPECT_EQ(Page().Matrix.Cell(3, 1), "5");
}

TEST_F(TunePageTest, AddingOffersTheBoundSetsFreeMembersInMemberOrder) {
  TTune &t = Standard();
  Open();
  std::vector<ui::TuneAddRequest> shown;
  Page().ShowAddWindow = [&](const ui::TuneAddRequest &r) { shown.push_back(r); };
  // Inputs are offered from set members that are not yet inputs, in the set's member order CV1,
  // MV1, DV1, MV2, CV2. So outputs come as MV1, DV1, MV2, unlike the input rows' MV1, MV2, DV1.
  Page().AddVariable(true);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(S().WantedAction, ui::waAddInpVar);
  EXPECT_EQ(shown[0].Caption, "Добавить входную переменную");
  EXPECT_THAT(shown[0].Items, ElementsAre("CV1(CV)", "CV2(CV)"));
  EXPECT_THAT(shown[0].Orders, ElementsAre(cv1->Order, cv2->Order));
  EXPECT_EQ(shown[0].Tune.Resolve(), &t);
  Page().AddVariable(false);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].Caption, "Добавить выходную переменную");
  EXPECT_THAT(shown[1].Items, ElementsAre("MV1(MV)", "DV1(DV)", "MV2(MV)"));
}

TEST_F(TunePageTest, TheMenuOpensTheAddVariableWindowWhoseApplyAddsToTheTune) {
  TTune &t = Standard();
  Open();
  Page().AddVariable(true);
  EXPECT_EQ(boxes.AddVarWindow.Shown, 1);
  EXPECT_EQ(boxes.AddVarWindow.Caption, "Добавить входную переменную");
  EXPECT_THAT(boxes.AddVarWindow.Items, ElementsAre("CV1(CV)", "CV2(CV)"));
  boxes.AddVarWindow.Apply("CV2(CV)");
  // CV2 becomes input 4, after DV1, and is shown in row 4.
  ASSERT_EQ(t.HVN, 4);
  EXPECT_EQ(t.HVID[4], P().IndexOfComponent(cv2));
  EXPECT_EQ(Page().Matrix.Cell(0, 4), "CV2");
  EXPECT_EQ(Page().CountText, "Количество переменных: 4 входных, 2 выходных.");
  // The same item again adds nothing.
  boxes.AddVarWindow.Apply("CV2(CV)");
  EXPECT_EQ(t.HVN, 4);
  Page().AddVariable(false);
  EXPECT_EQ(boxes.AddVarWindow.Caption, "Добавить выходную переменную");
  EXPECT_THAT(boxes.AddVarWindow.Items, ElementsAre("MV1(MV)", "DV1(DV)", "MV2(MV)"));
  boxes.AddVarWindow.Apply("DV1(DV)");
  ASSERT_EQ(t.VVN, 3);
  EXPECT_EQ(Page().Matrix.Cell(3, 0), "DV1");
}

TEST_F(TunePageTest, AddingRefusalsNameTheirReason) {
  Bare();
  NewTune();
  Open();
  // The four calls refuse in turn: a processor with no variables, an unbound tune, a set whose
  // only member is already an input, and the same set once a variable outside it exists. Each
  // refusal has its own text.
  Page().AddVariable(true);
  TVar &mv = Var("MV1", vrMV);
  Open();
  Page().AddVariable(true); // not bound
  Set("S1", {&mv});
  P().Tunes[0]->AssociateVarSet(0);
  Open();
  Page().AddVariable(true); // the only variable is an input already
  Var("X", vrPOV);          // outside the bound set
  Page().AddVariable(true);
  EXPECT_THAT(
      boxes.Boxes,
      ElementsAre("! Сначала необходимо добавить переменные в процессор",
                  "! Конфигурация не связана с набором переменных: сначала синхронизируйте ее с набором",
                  "! Все переменные из текущего набора уже задействованы как входные.",
                  "! Все переменные из привязанного набора использованы."));
}

TEST_F(TunePageTest, RemovalAsksByNameAndActsOnlyOnVariableRowsAndColumns) {
  TTune &t = Standard();
  Open();
  // Row 4 is the priority row, and row 0 and column 3 are headers; none of these asks anything or
  // acts.
  Page().RemoveRow(4); // the priority row
  Page().RemoveRow(0);
  Page().RemoveCol(3); // the weight column
  EXPECT_TRUE(boxes.Boxes.empty());
  boxes.ConfirmAnswers = {false, true, true};
  // The first question for MV2 is declined, so MV2 stays. The second is accepted, and DV1 moves up
  // to row 2.
  Page().RemoveRow(2);
  EXPECT_EQ(t.HVN, 3);
  Page().RemoveRow(2);
  EXPECT_EQ(t.HVN, 2);
  EXPECT_EQ(Page().Matrix.Cell(0, 2), "DV1");
  Page().RemoveCol(1);
  EXPECT_EQ(t.VVN, 1);
  EXPECT_EQ(Page().Matrix.Cell(1, 0), "CV2");
  EXPECT_THAT(boxes.Boxes, ElementsAre("? Удалить переменную MV2?", "? Удалить переменную MV2?",
                                       "? Удалить переменную CV1?"));
}

TEST_F(TunePageTest, SynchronizeBindsTheChosenSetAndNothingWithoutAChoice) {
  Bare();
  TVar &mv = Var("MV1", vrMV);
  TVar &cv = Var("CV1", vrCV);
  Set("S1", {&mv});
  Set("S2", {&mv, &cv});
  TTune &t = NewTune();
  boxes.ConfirmAnswers = {false};
  Open();
  // -1 means no choice, so nothing is bound.
  Page().Synchronize(-1);
  EXPECT_EQ(t.AssociatedVSID, -1);
  Page().Synchronize(1);
  EXPECT_EQ(t.AssociatedVSID, 1);
  // Three columns: the names, S2's CV1 and the weight column.
  EXPECT_EQ(Page().Matrix.ColCount(), 3);
  EXPECT_EQ(Page().VarSetIndex, 1);
}

TEST_F(TunePageTest, ApplyRenamesAndRebuildsTheTree) {
  TTune &t = Standard();
  Open();
  // The 300-character comment is cut to 255. The tree is rebuilt so its node shows the new name.
  Page().Apply("Модель", std::string(300, 'x'));
  EXPECT_EQ(t.Name, "Модель");
  EXPECT_EQ(t.Comment.size(), 255u);
  EXPECT_EQ(view.Tree[static_cast<std::size_t>(NodeOf(ui::nkTune) - 1)].Caption, "Модель");
}

} // namespace
} // namespace zr::test
