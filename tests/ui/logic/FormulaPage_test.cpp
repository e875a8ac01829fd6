/*
 * Tests drive the formula page over a processor holding three variables (a CV, an MV and a
 * calculated POV) and one formula, through a fake term dialog that records each opening and plays
 * back queued answers. The fixture points the shared selection at formula 0 and hooks the page's
 * Fill into the state's refresh, so actions that refill the page go through Fill too. Tests build
 * terms by writing straight into the formula's arrays, which are indexed from 1, then call page
 * methods and check the table cells, message boxes, log lines and stored fields.
 */
#include <gmock/gmock.h>

#include <deque>
#include <functional>

#include "LogicFixture.h"
#include "model/znEF.h"
#include "model/znVar.h"
#include "ui/logic/FormulaPage.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::ElementsAre;

// The term dialog: records what each opening showed and answers with the next queued user action.
class FakeTermDialog : public TermDialogPort {
public:
  // Copies of the dialog state taken at each opening, before the answer edits it, so a test sees
  // what the page offered.
  std::vector<TermDialogState> Shown;
  // Consumed front first, one answer per opening.
  std::deque<std::function<bool(TermDialogState &)>> Answers;
  bool ShowTermDialog(TermDialogState &dialog) override {
    Shown.push_back(dialog);
    // An empty queue answers false, which the page takes as a cancel: a reopened dialog with
    // nothing queued ends the edit without storing.
    if (Answers.empty()) return false;
    auto answer = std::move(Answers.front());
    Answers.pop_front();
    return answer(dialog);
  }
};

// Each test starts from a fresh app whose first processor gets the three variables and the formula
// named "Оценка".
class FormulaTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    app = &Create();
    proc = app->Processors[0].get();
    // The third name is Cyrillic, so completion and cutting are checked on two-byte letters.
    for (const char *name : {"Pressure", "Pump", "Температура"})
      proc->AddAndRegister(ctVar)->SetName(name);
    Var(0).Role = vrCV;
    Var(1).Role = vrMV;
    Var(2).Role = vrPOV;
    // A calculated output is later shown with " (Calc)" after its name in the completion test.
    Var(2).Io = ioCalc;
    proc->AddAndRegister(ctEF)->SetName("Оценка");
    f = proc->EFs[0].get();
    S().CurApp = 0;
    S().CurProc = 0;
    S().CurProcessor = proc;
    S().CurKind = nkFormula;
    S().CurObj = 0;
    page = std::make_unique<FormulaPage>(S(), dialog);
    // Refreshes of the shared state refill this page. The deletion test expects the free-term row
    // to be back in place after a delete.
    S().Hook.FillFormulaPage = [this] { page->Fill(); };
  }
  TVar &Var(int i) { return proc->VarAt(i); }
  // pvnum counts the terms. The pre-increment puts the first term in slot 1, and the page shows
  // slot i as table row i, between the header row 0 and the free-term row pvnum + 1.
  void AddTerm(int var, double k, double tau, const std::string &attr = "Value") {
    const int i = ++f->pvnum;
    f->pvid[i] = var;
    f->pvorder[i] = Var(var).Order;
    f->k[i] = k;
    f->tau[i] = tau;
    f->Attr[i] = attr;
  }
  // Returns the name, coefficient and delay cells. A term whose attribute is not "Value" shows as
  // "Var.Attr".
  std::vector<std::string> Row(int row) const {
    const StringTable &t = page->Page.Terms;
    return {t.Cell(0, row), t.Cell(1, row), t.Cell(2, row)};
  }
  // A user answer: chooses the variable and types the fields, then presses "Применить".
  static std::function<bool(TermDialogState &)> Type(int var, std::string coef, std::string attr = "",
                                                     std::string delay = "0") {
    // Returns true, which the page treats as the apply button; the fields are left as plain text
    // for the page to parse.
    return [=](TermDialogState &d) {
      d.VarIndex = var;
      d.Coef = coef;
      d.Attr = attr;
      d.Delay = delay;
      return true;
    };
  }

  TApp *app = nullptr;
  TProc *proc = nullptr;
  TEF *f = nullptr;
  FakeTermDialog dialog;
  std::unique_ptr<FormulaPage> page;
};

// Two terms give four rows: the header, the terms and the free term. The free term 1.234567 is
// shown as "1.235", while the coefficient 0.1 stays as typed.
TEST_F(FormulaTest, FillShowsTermsInBothNumberFormatsAndTheLayoutByKind) {
  AddTerm(0, 0.1, 2.5);
  AddTerm(1, -3, 0, "ProcValue");
  f->c = 1.234567;
  f->outputid = 2;
  f->optimizationdirect = 2;
  f->optimizationactive = true;
  page->Fill();
  const FormulaPageState &p = page->Page;
  EXPECT_EQ(p.Terms.RowCount(), 4);
  EXPECT_THAT(Row(1), ElementsAre("Pressure", "0.1", "2.5"));
  EXPECT_THAT(Row(2), ElementsAre("Pump.ProcValue", "-3", "0"));
  EXPECT_THAT(Row(3), ElementsAre("Свобод. член", "1.235", ""));
  EXPECT_EQ(p.OutputItems, (std::vector<std::string>{"Pressure", "Pump", "Температура"}));
  EXPECT_EQ(p.OutputIndex, 2);
  EXPECT_EQ(p.Direction, 2);
  EXPECT_TRUE(p.Active);
  EXPECT_EQ(p.Header, "Оценка    " + f->Comment);
  EXPECT_EQ(p.KindItem, 0);
  EXPECT_FALSE(p.ExpressionLayout);
  EXPECT_FALSE(p.CalibrationPlaced);

  // An expression formula: the other layout, and the term buttons off.
  page->SelectRow(1);
  f->EFtyp = efExpression;
  f->expression.Expression = "Pump=Pressure*2";
  f->pvnum = 0;
  page->Fill();
  EXPECT_EQ(p.Terms.RowCount(), 2);
  EXPECT_EQ(p.KindItem, 1);
  EXPECT_TRUE(p.ExpressionLayout);
  EXPECT_FALSE(p.EditEnabled || p.DeleteEnabled);
  EXPECT_EQ(p.Expression, "Pump=Pressure*2");
  // Choosing "таблица" changes the kind at once.
  page->KindClick(0);
  EXPECT_EQ(f->EFtyp, efLinear);
  EXPECT_TRUE(boxes.Boxes.empty());
}

// The calibration text is the lab time and the last lab value to two decimals: 12.3456 becomes
// "12.35".
TEST_F(FormulaTest, FillPlacesTheCalibrationBoxForALabOutputAndWarnsOfALostOne) {
  Var(2).Io = ioLab;
  Var(2).LabTime = "01.02.2025 10:00:00";
  Var(2).LabLastValue = 12.3456;
  f->outputid = 2;
  page->Fill();
  EXPECT_TRUE(page->Page.CalibrationPlaced);
  EXPECT_EQ(page->Page.CalibrationText, "01.02.2025 10:00:00 12.35");

  // Only three variables exist, so output 7 is lost. The page warns, shows no output item and
  // still fills the terms.
  f->outputid = 7;
  page->Fill();
  EXPECT_FALSE(page->Page.CalibrationPlaced);
  EXPECT_THAT(boxes.Boxes, ElementsAre("! Выберите заново целеую переменную для Оценка, примените изменения, "
                                       "сохраните и перезагрузите приложение"));
  EXPECT_EQ(page->Page.OutputIndex, -1);
  EXPECT_EQ(page->Page.Terms.RowCount(), 2); // the rest of the page is filled
}

// A term whose variable index is -1 is named "-", and the delete prompt uses that name. Direction
// 4 has no item, so the page shows -1 but leaves the stored value alone.
TEST_F(FormulaTest, BrokenTermReferenceShowsADashAndDirectionWithoutItemIsKept) {
  AddTerm(0, 1, 0);
  f->pvid[1] = -1;
  f->optimizationdirect = 4;
  f->optimizationactive = true;
  page->Fill(); // runs the check box's handler
  EXPECT_EQ(Row(1)[0], "-");
  EXPECT_EQ(page->Page.Direction, -1);
  EXPECT_EQ(f->optimizationdirect, 4);
  boxes.ConfirmAnswers.push_back(true);
  page->DeleteRow(1);
  EXPECT_THAT(boxes.Boxes, ElementsAre("? Удалить переменную -?"));
  EXPECT_EQ(f->pvnum, 0);
}

// The check stores the typed text even when compiling fails. An empty text gives its own message.
TEST_F(FormulaTest, CheckStoresTheCutExpressionAndShowsTheCompilersMessage) {
  page->Fill();
  page->Page.Expression = "";
  page->CheckExpression();
  EXPECT_THAT(page->Page.Messages, ElementsAre("Нет выражения"));
  page->Page.Expression = "Pump=Pressure+Nope";
  page->CheckExpression();
  EXPECT_THAT(page->Page.Messages, ElementsAre("Не найдены переменные: Nope, "));
  EXPECT_EQ(f->expression.Expression, "Pump=Pressure+Nope");
  // 300 bytes of two-byte letters keep 127 whole letters.
  std::string longText;
  for (int i = 0; i < 150; ++i)
    longText += "ж";
  page->Page.Expression = longText;
  page->CheckExpression();
  // 254 bytes is an even count, so the cut falls between letters.
  EXPECT_EQ(f->expression.Expression.size(), 254u);
}

// Adding offers each variable as "Name(Role)" with the coefficient "1". The comma in "2,5" is read
// as a decimal point, and an empty attribute is stored as "Value".
TEST_F(FormulaTest, TermDialogOpensByPathAndStoresByItsRules) {
  page->Fill();
  // Add: a fresh dialog for the table kind.
  dialog.Answers.push_back(Type(1, "2,5", "", "3"));
  page->AddTerm();
  ASSERT_EQ(dialog.Shown.size(), 1u);
  EXPECT_EQ(dialog.Shown[0].Caption, "Добавить слагаемое");
  EXPECT_EQ(dialog.Shown[0].Vars, (std::vector<std::string>{"Pressure(CV)", "Pump(MV)", "Температура(POV)"}));
  EXPECT_EQ(dialog.Shown[0].Coef, "1");
  EXPECT_EQ(S().WantedAction, waAddVar);
  ASSERT_EQ(f->pvnum, 1);
  EXPECT_EQ(f->pvid[1], 1);
  EXPECT_EQ(f->pvorder[1], Var(1).Order);
  EXPECT_EQ(f->k[1], 2.5);
  EXPECT_EQ(f->tau[1], 3);
  EXPECT_EQ(f->Attr[1], "Value");
  EXPECT_THAT(Row(1), ElementsAre("Pump", "2.5", "3"));

  // The attribute rules, by editing the term.
  struct Case {
    const char *typed;
    std::string stored;
  };
  // A trailing parenthesised part is dropped from a typed attribute, and a long one is cut to 15
  // letters.
  const Case cases[] = {{"", "Value"},
                        {"Average (CorrAverage)", "Average"},
                        {"Value (CorrValue)", "Value"},
                        {"ProcValue", "ProcValue"},
                        {"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"}};
  for (const Case &c : cases) {
    dialog.Answers.push_back(Type(0, "1", c.typed));
    page->EditRow(1);
    EXPECT_EQ(dialog.Shown.back().Caption, "Изменить слагаемое");
    EXPECT_EQ(f->Attr[1], c.stored) << c.typed;
  }
  EXPECT_EQ(S().WantedAction, waEditVar);
  EXPECT_EQ(f->pvid[1], 0);
  // Shown[1] is the first edit. It opens on variable 1 from the add, before the edits move the
  // term to variable 0.
  EXPECT_EQ(dialog.Shown[1].VarIndex, 1); // opened on the term's variable

  // The free-term row edits only c.
  dialog.Answers.push_back(Type(-1, "0.125"));
  page->EditRow(2);
  EXPECT_EQ(dialog.Shown.back().Caption, "Свободный член выражения");
  EXPECT_EQ(dialog.Shown.back().VarText, "Свобод. член");
  EXPECT_FALSE(dialog.Shown.back().VarEnabled);
  EXPECT_EQ(f->c, 0.125);
  EXPECT_EQ(f->pvnum, 1);
  EXPECT_THAT(Row(2), ElementsAre("Свобод. член", "0.125", ""));

  // Cancel stores nothing; the header row opens nothing.
  page->EditRow(1);
  page->EditRow(0);
  EXPECT_EQ(f->pvnum, 1);
  // Eight openings: one add, five attribute edits, one free-term edit and one cancelled edit. The
  // header row opens nothing.
  EXPECT_EQ(dialog.Shown.size(), 8u);
}

// Three refusals, each shown in a box with pvnum left at 0: no variable chosen, a coefficient of
// "E5" and a delay of "E5". Error boxes start with "x ".
TEST_F(FormulaTest, TermDialogRefusalsLeaveTheFormulaWhole) {
  page->Fill();
  dialog.Answers.push_back(Type(-1, "1"));
  page->AddTerm();
  dialog.Answers.push_back(Type(0, "E5"));
  page->AddTerm();
  dialog.Answers.push_back(Type(0, "1", "", "E5"));
  page->AddTerm();
  EXPECT_EQ(f->pvnum, 0);
  ASSERT_EQ(boxes.Boxes.size(), 3u);
  EXPECT_EQ(boxes.Boxes[0], "! Не указано название переменной!");
  EXPECT_EQ(boxes.Boxes[1].substr(0, 2), "x ");
  EXPECT_NE(boxes.Boxes[1].find("Ошибка"), std::string::npos);

  // The hundred-and-first term.
  for (int i = 0; i < FormulaPage::kMaxTerms; ++i)
    AddTerm(0, 1, 0);
  boxes.Boxes.clear();
  const std::size_t opened = dialog.Shown.size();
  page->AddTerm();
  EXPECT_EQ(f->pvnum, 100);
  EXPECT_EQ(dialog.Shown.size(), opened);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  // 14 bytes: the "! " prefix and six two-byte letters.
  EXPECT_EQ(boxes.Boxes[0].substr(0, 14), "! Ошибка");

  // No variables: a box and no dialog.
  while (proc->VarCount() > 0)
    proc->DeleteVar(0);
  boxes.Boxes.clear();
  page->AddTerm();
  EXPECT_THAT(boxes.Boxes, ElementsAre("! Сначала необходимо добавить переменные в процессор"));
  EXPECT_EQ(dialog.Shown.size(), opened);
}

// A refused number raises an error and reopens the dialog with the typed text, and the empty queue
// then cancels it. Blanks around " 2,5 " are accepted, an empty delay stores 0 (tau goes from 3 to
// 0), and a negative delay is refused.
TEST_F(FormulaTest, ATypedNumberThatIsNoNumberIsToldAndTheDialogComesBackWithIt) {
  AddTerm(1, 2, 3);
  page->Fill();
  const int term = 1, freeTerm = 2;
  struct Case {
    int row;
    std::string coef, delay;
    std::string refusal; // empty: stored
    double k, tau, c;
  };
  const Case cases[] = {
      {term, "abc", "0", "Ошибка преобразования: 'abc' не является числом", 2, 3, 0},
      {term, "", "0", "Ошибка преобразования: '' не является числом", 2, 3, 0},
      {term, "2x", "0", "Ошибка преобразования: '2x' не является числом", 2, 3, 0},
      {term, "1", "5 мин", "Ошибка преобразования: '5 мин' не является числом", 2, 3, 0},
      {term, "7", "-0,5", "Ошибка: задержка слагаемого не может быть меньше нуля: '-0,5'", 2, 3, 0},
      {freeTerm, "abc", "", "Ошибка преобразования: 'abc' не является числом", 2, 3, 0},
      {term, " 2,5 ", "", "", 2.5, 0, 0}, // the delay is optional: empty is none
      {term, "-1e-1", "1.5", "", -0.1, 1.5, 0},
      {freeTerm, "0,25", "", "", -0.1, 1.5, 0.25},
  };
  for (const Case &c : cases) {
    boxes.Boxes.clear();
    dialog.Shown.clear();
    dialog.Answers.clear();
    // Only one answer is queued, so the reopening after a refusal finds the queue empty and
    // cancels.
    dialog.Answers.push_back([&c](TermDialogState &d) {
      d.Coef = c.coef;
      d.Delay = c.delay;
      return true;
    });
    page->EditRow(c.row);
    const std::string what = c.coef + " / " + c.delay;
    EXPECT_EQ(f->k[1], c.k) << what;
    EXPECT_EQ(f->tau[1], c.tau) << what;
    EXPECT_EQ(f->c, c.c) << what;
    EXPECT_EQ(f->pvnum, 1) << what;
    if (c.refusal.empty()) {
      EXPECT_EQ(dialog.Shown.size(), 1u) << what;
      EXPECT_TRUE(boxes.Errors().empty()) << what;
      continue;
    }
    EXPECT_EQ(boxes.Errors(), std::vector<std::string>{c.refusal}) << what;
    // Back with what was typed, then cancelled.
    ASSERT_EQ(dialog.Shown.size(), 2u) << what;
    EXPECT_EQ(dialog.Shown[1].Coef, c.coef) << what;
    EXPECT_EQ(dialog.Shown[1].Delay, c.delay) << what;
  }
}

// The answer removes the formula while the dialog is open. The page must then store nothing, and
// the formula must stay gone.
TEST_F(FormulaTest, ADialogOverAFormulaThatWentAwayStoresNothing) {
  page->Fill();
  dialog.Answers.push_back([this](TermDialogState &d) {
    proc->DeleteEF(0); // a timer tick behind the modal dialog
    d.VarIndex = 0;
    return true;
  });
  page->AddTerm();
  EXPECT_EQ(proc->EFCount(), 0);
}

// In an expression formula the add only appends the chosen name to the typed text, with the
// coefficient field off. No term is made.
TEST_F(FormulaTest, ExpressionKindAppendsTheVariableName) {
  f->EFtyp = efExpression;
  page->Fill();
  page->Page.Expression = "Pump=";
  dialog.Answers.push_back(Type(0, "7"));
  page->AddTerm();
  EXPECT_EQ(dialog.Shown[0].Caption, "Добавить переменную");
  EXPECT_FALSE(dialog.Shown[0].CoefEnabled);
  EXPECT_EQ(page->Page.Expression, "Pump=Pressure");
  EXPECT_EQ(f->pvnum, 0);
  EXPECT_EQ(f->expression.Expression, ""); // stored only by the check
}

// The first prompt is refused, so the three terms stay. After the second, the CalcValue term moves
// from slot 3 to slot 2 with every field, its mark 2 and its row colour.
TEST_F(FormulaTest, DeletingATermMovesTheLaterOnesUpAndANewTermStartsUnmarked) {
  AddTerm(0, 1, 10, "ProcValue");
  AddTerm(1, 2, 20);
  AddTerm(2, 3, 30, "CalcValue");
  f->ctrl[3] = 2;
  page->Fill();
  boxes.ConfirmAnswers = {false, true};
  page->DeleteRow(2);
  EXPECT_EQ(f->pvnum, 3);
  page->DeleteRow(2);
  EXPECT_THAT(boxes.Boxes, ElementsAre("? Удалить переменную Pump?", "? Удалить переменную Pump?"));
  ASSERT_EQ(f->pvnum, 2);
  EXPECT_EQ(f->pvid[2], 2);
  EXPECT_EQ(f->pvorder[2], Var(2).Order);
  EXPECT_EQ(f->k[2], 3);
  EXPECT_EQ(f->tau[2], 30);
  EXPECT_EQ(f->Attr[2], "CalcValue");
  EXPECT_EQ(f->ctrl[2], 2);
  EXPECT_EQ(page->RowColor(2), 0x78FEFEu);
  EXPECT_EQ(Row(3)[0], "Свобод. член"); // refilled
  // The free-term row and the header are never deleted.
  page->DeleteRow(3);
  page->DeleteRow(0);
  EXPECT_EQ(boxes.Boxes.size(), 2u);

  // Delete the marked last term, then add one: the position it left keeps no mark.
  boxes.ConfirmAnswers = {true};
  page->DeleteRow(2);
  dialog.Answers.push_back(Type(1, "1"));
  page->AddTerm();
  ASSERT_EQ(f->pvnum, 2);
  EXPECT_EQ(f->ctrl[2], 0);
  EXPECT_EQ(page->RowColor(2), 0xFFFFFFu);
  EXPECT_EQ(page->RowColor(0), 0xD0D0D0u);
}

// Each keypress is recorded, then the text changes. An output is picked only when exactly one name
// starts with the text, ignoring case, and the formula's name then follows the picked variable.
TEST_F(FormulaTest, OutputCompletionSelectsOnlyAUniqueMatch) {
  Var(0).SetName("Pressure");
  proc->AddAndRegister(ctVar)->SetName("ТЕМП2");
  page->Fill();
  FormulaPageState &p = page->Page;
  const auto type = [&](const std::string &text, char32_t key = U'x') {
    page->OutputKey(key);
    p.OutputText = text;
    page->OutputChange();
  };
  // "p" fits both Pressure and Pump, so nothing is picked and the name stays as it was.
  type("p"); // Pressure and Pump
  EXPECT_EQ(f->outputid, -1);
  EXPECT_EQ(p.Name, "Оценка");
  type("pr");
  EXPECT_EQ(f->outputid, 0);
  EXPECT_EQ(f->outputorder, Var(0).Order);
  EXPECT_EQ(p.OutputText, "Pressure");
  EXPECT_EQ(p.Name, "Pressure");
  type("q"); // none
  EXPECT_EQ(f->outputid, 0);
  // "темп" fits both Температура and ТЕМП2. "тЕмпЕ" fits only the first.
  type("темп"); // two Cyrillic names, either case
  EXPECT_EQ(f->outputid, 0);
  type("тЕмпЕ");
  EXPECT_EQ(f->outputid, 2);
  EXPECT_EQ(p.Name, "Температура (Calc)");
  // Backspace: forgotten, nothing done even for a unique text.
  type("pu", U'\b');
  EXPECT_EQ(f->outputid, 2);
  EXPECT_EQ(S().LastOutputKey, 0u);
  page->OutputChange();
  EXPECT_EQ(f->outputid, 1);
}

// The check box stores its state and the direction but logs nothing. Each DirectionChange logs
// only what changed, so four calls make three lines: the repeated off call adds none.
TEST_F(FormulaTest, DirectionChangesLogOneLineEachAndTheCheckBoxLogsNothing) {
  page->Fill();
  view.LogMemo.clear();
  page->Page.Direction = 1;
  page->Page.Active = true;
  page->OptimizationClick();
  EXPECT_EQ(f->optimizationdirect, 1);
  EXPECT_TRUE(f->optimizationactive);
  EXPECT_TRUE(view.LogMemo.empty());
  page->Page.Direction = 2;
  page->DirectionChange();
  page->Page.Active = false;
  page->DirectionChange();
  page->DirectionChange();
  page->Page.Active = true;
  page->DirectionChange();
  EXPECT_THAT(view.LogTexts(), ElementsAre("Изменение направления оптимизации для Оценка",
                                           "Выключение оптимизации Оценка", "Включение оптимизации Оценка"));
  EXPECT_EQ(f->optimizationdirect, 2);
}

// The output text must equal an item exactly, so "Pum" is refused. A name of blanks only is
// refused too. Neither refusal changes the formula.
TEST_F(FormulaTest, ApplyRefusesWithoutOutputOrNameAndStoresByTheOutputsKind) {
  page->Fill();
  FormulaPageState &p = page->Page;
  p.OutputText = "Pum"; // typed, no item equals it
  page->Apply();
  p.OutputText = "Pump";
  p.Name = "   ";
  page->Apply();
  EXPECT_THAT(boxes.Boxes, ElementsAre("! Сначала необходимо добавить переменные в процессор!",
                                       "! Необходимо указать название косвенного измерения!"));
  EXPECT_EQ(f->Name, "Оценка");
  EXPECT_EQ(f->outputid, -1);

  // An EF output takes the optimisation box; the name keeps its inner blanks.
  Var(1).Io = ioEF;
  p.Name = "Новая  оценка";
  p.Comment = "к";
  p.Direction = 1;
  p.Active = true;
  app->PrepareNeeded = false;
  page->Apply();
  EXPECT_EQ(f->Name, "Новая  оценка");
  EXPECT_EQ(f->Comment, "к");
  EXPECT_EQ(f->outputid, 1);
  EXPECT_EQ(f->outputorder, Var(1).Order);
  EXPECT_EQ(f->optimizationdirect, 1);
  EXPECT_TRUE(f->optimizationactive);
  EXPECT_TRUE(app->PrepareNeeded);
  EXPECT_FALSE(p.CalibrationPlaced);
  EXPECT_EQ(view.Tree.size(), S().Nodes().size());
  EXPECT_EQ(S().Nodes()[static_cast<std::size_t>(NodeOf(nkFormula) - 1)].Caption, "Новая  оценка");

  // A Lab output places the calibration box; an expression formula also stores and checks its text.
  Var(0).Io = ioLab;
  Var(0).LabTime = "t";
  f->optimizationdirect = 0;
  f->EFtyp = efExpression;
  p.OutputText = "Pressure";
  p.Expression = "Pressure=Pump*2";
  page->Apply();
  EXPECT_TRUE(p.CalibrationPlaced);
  EXPECT_EQ(p.CalibrationText, "t 0");
  EXPECT_EQ(f->optimizationdirect, 0);
  EXPECT_EQ(f->expression.Expression, "Pressure=Pump*2");
  EXPECT_THAT(p.Messages, ElementsAre("OK!"));

  // The transfer only shows a box.
  page->TransferReadings();
  EXPECT_EQ(boxes.Boxes.back(), "! Данная функция в Morvane Design не выполняется.");
}

// Rows -1 and 3 (past the free term) and the header offer nothing. A term row offers edit and
// delete, and the free-term row offers edit only. SelectRow is checked only for rows that exist.
TEST_F(FormulaTest, TermGridMenuAndButtonsNeverOfferTheFreeTermForDeletion) {
  AddTerm(0, 1, 0);
  page->Fill();
  struct Case {
    int row;
    bool edit, del;
  };
  for (const Case c : {Case{-1, false, false}, Case{0, false, false}, Case{1, true, true},
                       Case{2, true, false}, Case{3, false, false}}) {
    const TermMenu menu = page->MenuAt(c.row);
    EXPECT_EQ(menu.Edit, c.edit) << c.row;
    EXPECT_EQ(menu.Delete, c.del) << c.row;
    if (c.row > 2) continue;
    page->SelectRow(c.row);
    EXPECT_EQ(page->Page.EditEnabled, c.edit) << c.row;
    EXPECT_EQ(page->Page.DeleteEnabled, c.del) << c.row;
  }
}

} // namespace
} // namespace zr::test
