/*
 * Tests the relation page. It opens from a cell of the tune page's matrix and edits the element
 * linking that row's input to that column's output. The tests cover its kinds (none, equality,
 * linear, algebraic, transfer) and how fields are parsed under a comma decimal mark. They also
 * check that refused fields leave the element, page and application as they were, and they cover
 * K-function mode, the expression checks and going back. Standard() builds a tune in which row 1
 * is MV1, row 3 is DV1, column 1 is CV1 and column 2 is CV2, and Open() shows its page.
 */
#include <gmock/gmock.h>

#include "Refusal.h"
#include "calc/tau2.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "rules/uExpr.h"
#include "ui/logic/TuneFixture.h"

namespace zr::test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class RelationTest : public TunePageTest {
protected:
  // Opens the tune page and sends the cell command for (row, col) with an empty PriorityTarget,
  // which brings up the relation page. Returns the tune so tests can read its Ctrl and TF.
  TTune &Opened(int row, int col) {
    TTune &t = Standard();
    Open();
    ui::PriorityTarget none;
    Page().CellCommand(row, col, none);
    return t;
  }
};

TEST_F(RelationTest, EmptyMVCellStartsInControlAndKindNoneFreesItAgain) {
  TTune &t = Opened(1, 2);
  ui::RelationPage &r = Relation();
  EXPECT_EQ(view.PageShown, ui::pgRelation);
  EXPECT_EQ(r.Title, "Параметры связи  MV1 -> CV2");
  EXPECT_EQ(r.Kind, ui::rkNone);
  EXPECT_FALSE(r.LinearPanel() || r.AlgebraicPanel() || r.TransferPanel());
  // Opening an empty MV cell sets its control mark to 1 before anything is applied.
  EXPECT_EQ(t.Ctrl(1, 2), 1);
  EXPECT_TRUE(r.Control);
  EXPECT_TRUE(r.ControlVisible);
  EXPECT_EQ(r.KResult, "Проверка не проведена");
  ASSERT_NE(t.TF(1, 2), nullptr);
  // Applying kind none drops the element, clears the mark, returns to the tune page and flags the
  // application for preparation.
  r.Apply();
  EXPECT_EQ(t.Ctrl(1, 2), 0);
  EXPECT_EQ(t.TF(1, 2), nullptr);
  EXPECT_EQ(view.PageShown, ui::pgTune);
  EXPECT_TRUE(AppAt(0)->PrepareNeeded);
}

TEST_F(RelationTest, EachKindAppliesForAnMVAndADVUnderACommaMark) {
  // The comma becomes the decimal mark. The fields below mix commas and points, and the matrix
  // texts come out with commas.
  InitDecimalSeparator(',');
  struct Case {
    int kind;
    std::function<void(ui::RelationPage &)> type;
    std::function<void(const TETF &)> check;
    std::string cell;
  };
  const std::vector<Case> cases = {
      {ui::rkEquality, [](ui::RelationPage &) {}, [](const TETF &) {}, " = "},
      {ui::rkLinear,
       [](ui::RelationPage &r) {
         r.LinearK = "1,5";
         r.LinearA = "-2.5";
       },
       [](const TETF &e) {
         EXPECT_EQ(e.k, 1.5);
         EXPECT_EQ(e.c, -2.5);
       },
       "1,5*x -2,5"},
      {ui::rkAlgebraic, [](ui::RelationPage &r) { r.Output = "CV1=MV1*2"; },
       [](const TETF &e) { EXPECT_EQ(e.expression->Expression, "CV1=MV1*2"); }, "CV1=MV1*2"},
      {ui::rkTransfer,
       [](ui::RelationPage &r) {
         r.TransferK = "2,5";
         r.Num = "1";
         r.Den = "4 1";
         r.Delay = "2";
       },
       [](const TETF &e) {
         EXPECT_EQ(e.k, 2.5);
         EXPECT_EQ(e.denum, "4 1");
         EXPECT_EQ(e.timeDelay, 2);
         EXPECT_FALSE(e.KFunction);
       },
       "W(s), K = 2,5"},
  };
  TTune &t = Standard();
  Open();
  for (const Case &c : cases)
    for (const int row : {1, 3}) { // MV1, DV1
      ui::PriorityTarget none;
      Page().CellCommand(row, 1, none);
      ui::RelationPage &r = Relation();
      r.SelectKind(c.kind);
      c.type(r);
      r.Apply();
      const TETF &e = *t.TF(row, 1);
      EXPECT_EQ(e.ETFtyp, ui::RelationElementKind(c.kind));
      EXPECT_EQ(e.inputOrder, t.HVOrder[row]);
      EXPECT_EQ(e.OutputOrder, cv1->Order);
      c.check(e);
      // The DV's box is hidden and stays as it opened, so its element stays model only.
      EXPECT_EQ(t.Ctrl(row, 1), row == 1 ? 1 : 2) << c.cell;
      // The matrix cell is addressed column first: column 1 of the input's row.
      EXPECT_EQ(Page().Matrix.Cell(1, row), c.cell);
      // None of these applies triggers a full element reset.
      EXPECT_EQ(ctx().FullElementReset, 0);
    }
  EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(RelationTest, ReopenedElementShowsItsFieldsInTheRunTimeFormat) {
  InitDecimalSeparator(',');
  TTune &t = Standard();
  // Puts a transfer element at row 2, column 1, then gives it fractional values so the comma
  // formatting shows.
  TETF &e = Link(t, 2, 1, etfTransfer, 2);
  e.k = 0.125;
  e.num = "1 1";
  e.denum = "2 3 1";
  e.timeDelay = 1.5;
  Open();
  ui::PriorityTarget none;
  Page().CellCommand(2, 1, none);
  ui::RelationPage &r = Relation();
  EXPECT_EQ(r.Kind, ui::rkTransfer);
  EXPECT_TRUE(r.TransferPanel());
  EXPECT_FALSE(r.KPanel());
  EXPECT_EQ(r.TransferK, "0,125");
  // The linear K field is filled from the same k as the transfer K.
  EXPECT_EQ(r.LinearK, "0,125");
  EXPECT_EQ(r.Num, "1 1");
  EXPECT_EQ(r.Den, "2 3 1");
  EXPECT_EQ(r.Delay, "1,5");
  EXPECT_FALSE(r.Control);
}

TEST_F(RelationTest, MalformedFieldChangesNothing) {
  TTune &t = Opened(1, 1);
  ui::RelationPage &r = Relation();
  r.SelectKind(ui::rkLinear);
  r.LinearK = "3";
  r.LinearA = "E5";
  // A lone E5 is refused, so Apply throws and the element keeps kind none and k = 1.
  EXPECT_THROW(r.Apply(), Error);
  EXPECT_EQ(t.TF(1, 1)->ETFtyp, etfNone);
  EXPECT_EQ(t.TF(1, 1)->k, 1);
  r.SelectKind(ui::rkTransfer);
  r.Den = "1 2";
  r.Delay = "E5";
  // The same holds for the delay: the valid denominator typed with it is not stored either, which
  // leaves 1.
  EXPECT_THROW(r.Apply(), Error);
  EXPECT_EQ(t.TF(1, 1)->denum, "1");
  EXPECT_EQ(ctx().FullElementReset, 0);
}

TEST_F(RelationTest, AFieldThatIsNoNumberIsRefusedAndTheElementKept) {
  TTune &t = Opened(1, 1);
  // Makes the element static with k = 4 and c = 1, the values every refused case must keep.
  Link(t, 1, 1, etfStatic);
  TETF &e = *t.TF(1, 1);
  e.k = 4;
  e.c = 1;
  ui::RelationPage &r = Relation();
  struct Case {
    int kind;
    const char *field; // the one typed over the page's defaults
    const char *typed;
    const char *refusal; // empty where the element takes it
  };
  const Case cases[] = {
      {ui::rkLinear, "K", "abc", "Ошибка преобразования: 'abc' не является числом"},
      {ui::rkLinear, "a", "a = x", "Ошибка преобразования: 'a = x' не является числом"},
      {ui::rkLinear, "a", "", "Ошибка преобразования: '' не является числом"},
      {ui::rkTransfer, "den", "abc 1", "Ошибка преобразования: 'abc' не является числом"},
      {ui::rkTransfer, "num", "", "Ошибка преобразования: '' не является числом"},
      {ui::rkTransfer, "den", "1 2 3 4",
       "Ошибка: передаточная функция не выше второго порядка, коэффициентов не больше 3: '1 2 3 4'"},
      {ui::rkTransfer, "delay", "2 мин", "Ошибка преобразования: '2 мин' не является числом"},
      {ui::rkTransfer, "K", "x2", "Ошибка преобразования: 'x2' не является числом"},
      {ui::rkLinear, "a", " -0,5 ", ""},
      {ui::rkTransfer, "den", "2,4 3,1 1", ""},
  };
  for (const Case &c : cases) {
    // Reset brings back the page's defaults, so each case types only one field.
    r.Reset();
    r.SelectKind(c.kind);
    const std::string field = c.field;
    if (field == "K") (c.kind == ui::rkLinear ? r.LinearK : r.TransferK) = c.typed;
    if (field == "a") r.LinearA = c.typed;
    if (field == "num") r.Num = c.typed;
    if (field == "den") r.Den = c.typed;
    if (field == "delay") r.Delay = c.typed;
    const int kind = e.ETFtyp;
    const double k = e.k, free = e.c, delay = e.timeDelay;
    const std::string num = e.num, den = e.denum;
    // Set before each apply, so an accepted apply is seen to switch back to the tune page.
    view.PageShown = ui::pgRelation;
    EXPECT_EQ(RefusalOf([&] { r.Apply(); }), c.refusal);
    if (*c.refusal) {
      EXPECT_EQ(e.ETFtyp, kind) << c.typed;
      EXPECT_EQ(e.k, k) << c.typed;
      EXPECT_EQ(e.c, free) << c.typed;
      EXPECT_EQ(e.timeDelay, delay) << c.typed;
      EXPECT_EQ(e.num, num) << c.typed;
      EXPECT_EQ(e.denum, den) << c.typed;
      EXPECT_EQ(view.PageShown, ui::pgRelation) << "the page stays";
    } else {
      EXPECT_EQ(e.ETFtyp, ui::RelationElementKind(c.kind));
      EXPECT_EQ(view.PageShown, ui::pgTune);
    }
  }
  // The last accepted case leaves a transfer element whose denominator keeps the comma decimals as
  // typed.
  EXPECT_EQ(e.denum, "2,4 3,1 1");
  EXPECT_EQ(e.ETFtyp, etfTransfer);
}

TEST_F(RelationTest, KFunctionChangesTheElementAtOnceAndKeepsTheExpression) {
  TTune &t = Opened(1, 1);
  ui::RelationPage &r = Relation();
  r.SelectKind(ui::rkTransfer);
  // Turning K-function on changes the stored element at once, before any Apply.
  r.SetKFunction(true);
  EXPECT_TRUE(t.TF(1, 1)->KFunction);
  EXPECT_TRUE(r.KPanel());
  r.TransferK = "MV1*";
  // SubstituteK appends the input's name after the trailing *, giving MV1*MV1.
  r.SubstituteK();
  EXPECT_EQ(r.TransferK, "MV1*MV1");
  r.Apply();
  EXPECT_EQ(t.TF(1, 1)->expression->Expression, "MV1*MV1");
  // With K-function on, the expression is stored, k stays 1 and the cell shows F(x) in place of a
  // number.
  EXPECT_EQ(t.TF(1, 1)->k, 1);
  EXPECT_EQ(Page().Matrix.Cell(1, 1), "W(s), K = F(x)");
  // Off again: the same edit is a number.
  ui::PriorityTarget none;
  Page().CellCommand(1, 1, none);
  r.SetKFunction(false);
  r.TransferK = "4";
  r.Apply();
  EXPECT_EQ(t.TF(1, 1)->k, 4);
  // Turned off again, the typed 4 becomes the gain, and the earlier expression stays on the
  // element.
  EXPECT_EQ(t.TF(1, 1)->expression->Expression, "MV1*MV1");
}

TEST_F(RelationTest, ChecksShowTheExpressionCompilersMessages) {
  TTune &t = Opened(1, 1);
  ui::RelationPage &r = Relation();
  struct Case {
    const char *text;
    const char *message;
  };
  // The output check gives exactly one message, and the K check must start with the same text. The
  // missing-variable message goes on with names, so only prefixes are compared.
  for (const Case c : {Case{"CV1=MV1*2", "OK!"}, Case{"CV1=XX1*2", "Не найдены переменные: "},
                       Case{"CV1=MV1*(2", "Некорректное выражение"}, Case{"", "Нет выражения"}}) {
    r.Output = c.text;
    r.CheckOutput();
    ASSERT_EQ(r.OutputCheck.size(), 1u);
    EXPECT_THAT(r.OutputCheck[0], StartsWith(c.message)) << c.text;
    r.TransferK = c.text;
    r.CheckK();
    EXPECT_THAT(r.KResult, StartsWith(c.message)) << c.text;
  }
  // The checks store nothing: the element's expression is still empty.
  EXPECT_EQ(t.TF(1, 1)->expression->Expression, "");
  r.Output = "CV1=";
  // SubstituteOutput appends MV1 to an output that ends in =.
  r.SubstituteOutput();
  EXPECT_EQ(r.Output, "CV1=MV1");
}

TEST_F(RelationTest, ATransferFunctionOrDelayTheModelCannotUseIsRefusedBeforeItIsStored) {
  TTune &t = Opened(1, 1);
  TETF &e = Link(t, 1, 1, etfTransfer);
  e.num = "2";
  e.denum = "5 1";
  e.timeDelay = 3;
  e.k = 4;
  ui::RelationPage &r = Relation();
  struct Case {
    const char *num, *den, *delay, *k;
    double timeStep;     // the application's
    const char *refusal; // empty where the element takes it
  };
  // At step 1, an all-zero denominator or s - 1 divides by zero. 1e400 is outside the double range
  // and is reported in upper case. Coefficients of 1e308 overflow once the function is worked out.
  // Negative delays, and a delay past 100000 steps, are refused.
  const Case cases[] = {
      {"1", "0", "0", "1", 1, "Ошибка: передаточная функция 1 / 0 делит на нуль"},
      {"1", "0 0 0", "0", "1", 1, "Ошибка: передаточная функция 1 / 0 0 0 делит на нуль"},
      {"1", "1 -1", "0", "1", 1, "Ошибка: передаточная функция 1 / 1 -1 делит на нуль"},
      {"1e400 1", "3 1", "0", "1", 1, "Ошибка преобразования: '1E400' вне диапазона чисел"},
      {"1e308 1e308 1e308", "1", "0", "1", 1,
       "Ошибка: передаточная функция 1e308 1e308 1e308 / 1 дает коэффициенты вне диапазона чисел"},
      {"2", "1", "0", "1e308", 1, "Ошибка: передаточная функция 2 / 1 дает коэффициенты вне диапазона чисел"},
      {"1", "3 1", "-5", "1", 1, "Ошибка: запаздывание не может быть меньше нуля: '-5'"},
      {"1", "3 1", "-0,5", "1", 1, "Ошибка: запаздывание не может быть меньше нуля: '-0,5'"},
      {"1", "3 1", "1E9", "1", 1,
       "Ошибка: запаздывание 1E9 вне допустимых пределов (не больше 100000 шагов)"},
      // What the run steps with counts: at a step of 0.5 the same (s - 1) divides by nothing.
      {"1", "1 -1", "0", "1", 0.5, ""},
      {"1", "1 0", "0", "0", 1, ""}, // an integrator with no gain
      {"1 0", "2 3 1", "-0", "1", 1, ""},
  };
  for (const Case &c : cases) {
    // PrepareNeeded is cleared in each case so an accepted element is seen to set it again.
    AppAt(0)->TimeStep = c.timeStep;
    AppAt(0)->PrepareNeeded = false;
    r.Reset();
    r.SelectKind(ui::rkTransfer);
    r.Num = c.num;
    r.Den = c.den;
    r.Delay = c.delay;
    r.TransferK = c.k;
    view.PageShown = ui::pgRelation;
    const std::string what = std::string(c.num) + " / " + c.den + ", " + c.delay;
    EXPECT_EQ(RefusalOf([&] { r.Apply(); }), c.refusal) << what;
    // The sample period reads 1.0 after every case, including where TimeStep is 0.5, so applying
    // never changes it.
    EXPECT_EQ(SamplePeriod(), 1.0) << what;
    if (*c.refusal) {
      EXPECT_EQ(e.num, "2") << what;
      EXPECT_EQ(e.denum, "5 1") << what;
      EXPECT_EQ(e.timeDelay, 3) << what;
      EXPECT_EQ(e.k, 4) << what;
      EXPECT_FALSE(AppAt(0)->PrepareNeeded) << what;
      EXPECT_EQ(view.PageShown, ui::pgRelation) << what;
      EXPECT_EQ(r.Den, c.den) << "the page keeps what was typed";
    } else {
      EXPECT_EQ(e.num, c.num) << what;
      EXPECT_EQ(e.denum, c.den) << what;
      EXPECT_EQ(e.message, "") << what;
      EXPECT_TRUE(AppAt(0)->PrepareNeeded) << what;
      EXPECT_EQ(view.PageShown, ui::pgTune) << what;
    }
  }
  EXPECT_TRUE(boxes.Boxes.empty()) << "a refusal is raised to the window once, nothing is told after";
}

TEST_F(RelationTest, AnExpressionErrorIsStoredAndShownOnceAfterApply) {
  TTune &t = Opened(1, 1);
  ui::RelationPage &r = Relation();
  r.SelectKind(ui::rkAlgebraic);
  r.Output = "CV1=MV1*(2";
  // An unbalanced bracket is still stored. One box is shown afterwards, and the page is back on
  // the tune.
  r.Apply();
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0], "! Ошибка в выражении");
  EXPECT_EQ(t.TF(1, 1)->expression->Expression, "CV1=MV1*(2");
  EXPECT_EQ(view.PageShown, ui::pgTune);
}

TEST_F(RelationTest, BackReturnsToTheTuneKeepingTheOpenedElement) {
  TTune &t = Opened(3, 2);
  // Back on an opened DV cell applies nothing: the mark 2 and the element stay, and the cell shows
  // " - ".
  Relation().Back();
  EXPECT_EQ(view.PageShown, ui::pgTune);
  EXPECT_EQ(t.Ctrl(3, 2), 2);
  EXPECT_NE(t.TF(3, 2), nullptr);
  EXPECT_EQ(Page().Matrix.Cell(2, 3), " - ");
}

} // namespace
} // namespace zr::test
