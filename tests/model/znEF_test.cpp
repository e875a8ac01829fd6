// The formula: keys, the linear and expression kinds with every write to the output variable,
// deletions, modes, run preparation and the dependency edges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "EFFixture.h"
#include "model/znContext.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znSupervision.h"
#include "model/znVar.h"

namespace zr {
namespace {

// Checks TEF, the formula component, through the EFTest fixture. Each test builds named variables
// and linear or expression formulas in one processor and reads the calculation log from CalcLog.
// The tests set keys and read them back, and run Calculate and CalculateGuarded to see what lands
// in the output variable's CalcValue, CorrValue, SSValue, Bias and ProcValue. They also delete
// inputs and variables and check that the stored indices follow. PrepareRun and a fresh compile
// re-arm the once-only log messages, and the processor's RebuildVarLinks turns formulas into
// dependency edges. ExtraChecksGuard turns the context's extra checks on for one scope, which
// changes the mode rules and whether ProcValue is written.
class EF : public test::EFTest {};

TEST_F(EF, KeysAnswerInFourForms) {
  TEF &f = NewFormula();
  // Each row: set, then the display, stored and numeric answers; rows build on the ones before.
  const test::KeyRow rows[] = {
      {"Name", "Расход", "Расход", "Расход", 0},
      {"comment", "мягкий датчик", "мягкий датчик", "мягкий датчик", 0},
      {"OptimizationDirect", "2", "по максимуму", "2", 2},
      {"optimizationdirect", "258", "по максимуму", "2", 2},
      {"optimizationactive", "Да", "true", "1", 1},
      {"optimizationactive", "0", "false", "0", 0},
      {"pvnum", "3", "3", "3", 3},
      {"pvnum", "250", "100", "100", 100},
      {"pvnum", "-4", "0", "0", 0},
      {"c", "2,5", "2.5", "2.5", 2.5},
      {"c", "0.123456789", "0.1235", "0.123456789", 0.123456789},
      {"output", "-7.25", "-7.25", "-7.25", -7.25},
      {"c", "NaN", "0.1235", "0.123456789", 0.123456789}, // no finite number: left as it was
      {"output", "-Inf", "-7.25", "-7.25", -7.25},
      {"outputid", "4", "4", "4", 4},
      {"outputorder", "7", "7", "7", 7},
      {"typ", "2", "Формула", "2", 2},
      {"EFtyp", "1", "2", "null", 0}, // reads the kind, sets nothing
      {"status", "11", "Включены не все переменные", "11", 11},
      {"actmode", "0", "Активно", "0", 0},
      {"reqmode", "Неактивно", "Неактивно", "1", 1},
      {"expression", "y = a + b", "y = a + b", "y = a + b", -7.25},
      {"pvid", "4 5 9", "4 5 9 ", "4 5 9 ", 4},
      {"pvorder", "11 12", "11 12 ", "11 12 ", 11},
      {"ctrl", "1 0 1", "1 0 1 ", "1 0 1 ", 1},
      {"k", "0.5 3", "0.5 3 ", "0.5 3 ", 0.5},
      {"tau", "10", "10 ", "10 ", 10},
      {"order", "9", "null", "null", 0},
      {"", "5", "null", "null", 0},
      {"attr", "ssvalue", "null", "null", 0},
  };
  // Key names match regardless of letter case, and each row's expectations depend on what the rows
  // above it already set, so the order of the rows matters.
  test::ExpectKeyRows(f, rows);
  // The kind comes from the typ row, which set 2; the EFtyp row only read it back and changed
  // nothing.
  EXPECT_EQ(f.EFtyp, efExpression);
  // The order row answered null, so the formula's registered Order must not have become 9.
  EXPECT_NE(f.Order, 9);
  EXPECT_EQ(f.pvnum, 0); // the lists leave the count alone
  // The attr row set nothing, so the first input still reads the default attribute.
  EXPECT_EQ(f.Attr[1], "Value");
  // IsBoolParam also matches keys case-insensitively; the optimization direction is an enumerated
  // value, not a flag.
  EXPECT_TRUE(f.IsBoolParam("OptimizationActive"));
  EXPECT_FALSE(f.IsBoolParam("optimizationdirect"));
  EXPECT_FALSE(f.expression.IsCompiled); // setting the text does not compile it

  // A 300-character text must come back cut to 255 characters.
  f.SetParam("expression", std::string(300, 'a'));
  EXPECT_EQ(f.expression.Expression.size(), 255u);
}

TEST_F(EF, ANewFormulaHasTheDefaults) {
  // Made with the processor's AddAndRegister rather than a fixture helper, so the constructor's
  // own defaults are what gets checked.
  TEF &f = static_cast<TEF &>(*Proc().AddAndRegister(ctEF));
  EXPECT_EQ(f.ActMode, cmInactive);
  EXPECT_EQ(f.EFtyp, efLinear);
  EXPECT_EQ(f.outputid, -1);
  EXPECT_EQ(f.outputorder, -1);
  EXPECT_EQ(f.pvnum, 0);
  // Samples the first, a middle and the last of the 1-based input slots; pvnum is clamped to 100
  // in the key test above.
  for (int i : {1, 50, 100}) {
    EXPECT_EQ(f.pvid[i], -1);
    EXPECT_EQ(f.pvorder[i], -1);
    EXPECT_EQ(f.Attr[i], "Value");
    EXPECT_EQ(f.k[i], 0);
  }
  // The expression belongs to the processor, not to the formula.
  EXPECT_EQ(f.expression.Owner(), &Proc());
  EXPECT_EQ(f.GetParam("typ"), "Формула");
}

TEST_F(EF, LinearFormulaWritesItsOutput) {
  struct Case {
    const char *name;
    bool checks, opcmode;
    bool procWritten;
  };
  // ProcValue is written only at design time: online exchange and extra checks each leave it
  // alone.
  const Case cases[] = {
      {"design time", false, false, true},
      {"online exchange", false, true, false},
      {"extra checks", true, false, false},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    ExtraChecksGuard guard(cs.checks);
    Proc().opcmode = cs.opcmode;
    TVar &a = NamedVar("a", 4);
    TVar &b = NamedVar("b", 1);
    a.SSValue = 10;
    b.SSValue = 2;
    TVar &out = NamedVar("out", -1);
    out.Innovation = 0.5;
    TEF &f = Linear(2, {{&a, 0.5}, {&b, 3}}, &out);
    // With a at 4 and b at 1, the output is 2 + 0.5*4 + 3*1 = 7.
    f.Calculate();
    EXPECT_DOUBLE_EQ(f.output, 7);
    EXPECT_DOUBLE_EQ(out.CalcValue, 7);
    // CorrValue adds the output variable's innovation: 7 + 0.5.
    EXPECT_DOUBLE_EQ(out.CorrValue, 7.5);
    // The steady state uses the inputs' SSValue, 2 + 0.5*10 + 3*2, plus the same innovation.
    EXPECT_DOUBLE_EQ(out.SSValue, 2 + 5 + 6 + 0.5);
    EXPECT_DOUBLE_EQ(out.Bias, 2);
    // When ProcValue is not written it keeps the -1 the variable was made with.
    EXPECT_DOUBLE_EQ(out.ProcValue, cs.procWritten ? 7.5 : -1);
  }
}

TEST_F(EF, LinearInputsReadTheirAttribute) {
  TVar &a = NamedVar("a", 4);
  a.InitValue = 100;
  TVar &out = NamedVar("out");
  TEF &f = Linear(0, {{&a, 1}, {&a, 2}}, &out);
  // The second input reads InitValue instead: 1*4 + 2*100 = 204.
  f.Attr[2] = "InitValue";
  f.Calculate();
  EXPECT_DOUBLE_EQ(f.output, 4 + 200);

  // With no inputs, the result is just the constant term.
  TEF &noInputs = Linear(3.5, {}, &out);
  noInputs.Calculate();
  EXPECT_DOUBLE_EQ(noInputs.output, 3.5);
  EXPECT_DOUBLE_EQ(out.CalcValue, 3.5);

  // Without an output variable only the output field changes.
  TEF &loose = Linear(1.25, {{&a, 1}}, nullptr);
  loose.Calculate();
  // 1.25 + 1*4.
  EXPECT_DOUBLE_EQ(loose.output, 5.25);
  // out still holds the 3.5 written by the previous formula.
  EXPECT_DOUBLE_EQ(out.CalcValue, 3.5);
}

TEST_F(EF, InactiveFormulaOnlyClearsTheDirection) {
  TVar &a = NamedVar("a", 4);
  TVar &out = NamedVar("out", 9);
  TEF &f = Linear(1, {{&a, 1}}, &out);
  f.optimizationactive = true;
  f.optimizationdirect = odMax;
  // An active formula with optimization on passes its direction to the output variable.
  f.Calculate();
  EXPECT_EQ(out.EFOptDirection, odMax);
  f.SetModesInactive();
  f.output = -3;
  // The inactive pass only clears the direction: the output keeps -3 and the variable keeps 5 (1 +
  // 4) from the first pass.
  f.Calculate();
  EXPECT_EQ(out.EFOptDirection, 0);
  EXPECT_DOUBLE_EQ(f.output, -3);
  EXPECT_DOUBLE_EQ(out.CalcValue, 5);
}

TEST_F(EF, OtherKindsWriteZeros) {
  TVar &a = NamedVar("a", 4);
  TVar &out = NamedVar("out", 9);
  TEF &f = Linear(1, {{&a, 1}}, &out);
  // Any kind other than linear or expression writes zero to the output and the variable, yet the
  // Bias below still matches the constant 1.
  f.EFtyp = 7;
  f.Calculate();
  EXPECT_EQ(f.output, 0);
  EXPECT_EQ(out.CalcValue, 0);
  EXPECT_EQ(out.SSValue, 0);
  EXPECT_DOUBLE_EQ(out.Bias, 1);
}

TEST_F(EF, NonFiniteLinearResultWritesNothingAndIsLoggedOnce) {
  TVar &a = NamedVar("a", std::numeric_limits<double>::infinity());
  TVar &out = NamedVar("out", 9);
  TEF &f = Linear(1, {{&a, 1}}, &out);
  f.SetName("F1");
  // Two calculations with an infinite input: the variable keeps 9, Bias stays 0, and the log gets
  // one line.
  f.Calculate();
  f.Calculate();
  EXPECT_EQ(f.output, 0);
  EXPECT_EQ(out.CalcValue, 9);
  EXPECT_EQ(out.Bias, 0);
  ASSERT_EQ(CalcLog.size(), 1u);
  EXPECT_EQ(CalcLog[0], "Ошибка вычисления формулы F1: Inf");
  // PrepareRun re-arms the message, so the next failure is logged again.
  f.PrepareRun();
  f.Calculate();
  EXPECT_EQ(CalcLog.size(), 2u);
}

// Indices outside the list (a stale file, a script's write) make the calculation raise; the cycle's
// guard tells it once, until the formula calculates again or the run is prepared anew, and the
// output keeps its last value.
TEST_F(EF, BadIndicesRaiseAndTheCycleTellsThemOnce) {
  TVar &a = NamedVar("a", 4);
  TVar &out = NamedVar("out");
  TEF &f = Linear(0, {{&a, 1}}, &out);
  f.SetName("F1");
  struct Case {
    std::int32_t input, output;
    std::string cause;
  };
  const Case cases[] = {
      {5, 1, "переменная входа 1 не найдена в процессоре"},
      {-1, 1, "переменная входа 1 не найдена в процессоре"},
      {0, 2, "выходная переменная (индекс 2) не найдена в процессоре"},
  };
  // a is at index 0 and out at 1, as the good values below show. Input 5 and input -1 fall outside
  // the list, and so does output 2.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cause);
    CalcLog.clear();
    f.PrepareRun(); // a new run: what the last row told may be told again
    f.output = 7;
    out.CalcValue = 9;
    f.pvid[1] = c.input;
    f.outputid = c.output;
    // Calculate itself throws; only CalculateGuarded catches the error and logs it, and its second
    // call adds nothing.
    EXPECT_THROW(f.Calculate(), Error);
    f.CalculateGuarded();
    f.CalculateGuarded();
    EXPECT_EQ(CalcLog, std::vector<std::string>{"Ошибка: формула F1 не вычислена: " + c.cause});
    EXPECT_DOUBLE_EQ(f.output, 7);
    EXPECT_DOUBLE_EQ(out.CalcValue, 9);

    f.pvid[1] = 0;
    f.outputid = 1;
    // A good pass (0 + 1*4 = 4) clears the told mark, so the same bad indices are logged a second
    // time.
    f.CalculateGuarded();
    EXPECT_DOUBLE_EQ(out.CalcValue, 4);
    f.pvid[1] = c.input;
    f.outputid = c.output;
    f.CalculateGuarded();
    EXPECT_EQ(CalcLog.size(), 2u) << "told again after it calculated";
  }
  CalcLog.clear();
  f.ActMode = cmInactive; // reads no input
  f.pvid[1] = 5;
  f.outputid = 1;
  EXPECT_NO_THROW(f.Calculate());
  f.ActMode = cmActive;
  f.pvid[1] = 0;
  f.outputid = -7; // no output
  EXPECT_NO_THROW(f.Calculate());
  // 0 + 1*4, even though there is no output variable to write.
  EXPECT_DOUBLE_EQ(f.output, 4);
  EXPECT_TRUE(CalcLog.empty());
}

TEST_F(EF, PrepareRunResolvesOnlyThisProcessorsVariables) {
  TVar &a = NamedVar("a", 4);
  TVar &out = NamedVar("out");
  TEF &other = NewFormula();
  TProc &second = *App().AddProcessor();
  TVar &foreign = static_cast<TVar &>(*second.AddAndRegister(ctVar));
  TEF &f = Linear(0, {{&a, 1}}, &out);
  // Inputs 2 to 4 name a formula's Order, a variable of the second processor and an unused Order;
  // PrepareRun must resolve each of them to -1.
  f.pvnum = 4;
  f.pvorder[2] = other.Order;
  f.pvorder[3] = foreign.Order;
  f.pvorder[4] = 999;
  f.pvorder[60] = a.Order; // positions past pvnum are resolved too
  f.optimizationactive = true;
  f.optimizationdirect = odMin;
  f.PrepareRun();
  EXPECT_EQ(f.pvid[1], IndexOf(a));
  EXPECT_EQ(f.pvid[2], -1);
  EXPECT_EQ(f.pvid[3], -1);
  EXPECT_EQ(f.pvid[4], -1);
  EXPECT_EQ(f.pvid[60], IndexOf(a));
  EXPECT_EQ(f.outputid, IndexOf(out));
  // PrepareRun also passes the optimization direction to the output variable.
  EXPECT_EQ(out.EFOptDirection, odMin);

  // ResetOptimization turns the flag off and clears the variable's direction.
  f.ResetOptimization();
  EXPECT_FALSE(f.optimizationactive);
  EXPECT_EQ(out.EFOptDirection, 0);

  // An output in another processor resolves to -1, but InputCount and InputOrder still report
  // pvnum and pvorder unchanged.
  f.outputorder = foreign.Order;
  f.PrepareRun();
  EXPECT_EQ(f.outputid, -1);
  EXPECT_EQ(f.OutputIndex(), -1);
  EXPECT_EQ(f.InputCount(), 4);
  EXPECT_EQ(f.InputOrder(3), foreign.Order);
}

TEST_F(EF, LaboratoryBranch) {
  ExtraChecksGuard guard(true);
  Proc().SetModesActive();
  TVar &a = NamedVar("a", 4);
  TVar &out = NamedVar("lab", 1);
  out.Io = ioLab;
  TEF &f = Linear(2, {{&a, 1}}, &out);
  struct Case {
    bool automatic;
    std::uint8_t request;
    std::uint8_t statusAfter;
  };
  // With automatic lab mode and no request, the status resets to none. Any request, or manual
  // mode, leaves it verified.
  const Case cases[] = {
      {true, lurNone, lusNone},       {true, lurVerify, lusVerified}, {true, lurAccept, lusVerified},
      {true, lurReject, lusVerified}, {false, lurNone, lusVerified},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(static_cast<int>(cs.request));
    out.LabMode = cs.automatic;
    out.LabUpdateRequest = cs.request;
    out.LabUpdateStatus = lusVerified;
    out.Innovation = 0.75; // a laboratory output carries no innovation
    f.LabAccepted = false;
    f.Calculate();
    EXPECT_EQ(out.LabUpdateStatus, cs.statusAfter);
    EXPECT_EQ(out.Innovation, 0);
    EXPECT_FALSE(f.LabAccepted); // the hooks refuse, so no shift is applied
    // 2 + 1*4 with no innovation added, because the innovation was zeroed.
    EXPECT_DOUBLE_EQ(out.CorrValue, 6);
  }
}

TEST_F(EF, DeleteInputMovesTheLaterInputsDown) {
  TEF &f = NewFormula();
  f.pvnum = 3;
  for (int i = 1; i <= 3; ++i) {
    f.pvid[i] = 10 + i;
    f.pvorder[i] = 20 + i;
    f.Attr[i] = "a" + std::to_string(i);
    f.k[i] = i;
    f.tau[i] = 100 + i;
    f.ctrl[i] = i % 2;
  }
  // Position 0, position 4 (past pvnum 3) and -1 are ignored.
  for (int p : {0, 4, -1})
    f.DeleteInput(p);
  EXPECT_EQ(f.pvnum, 3);
  // Deleting slot 1 moves slots 2 and 3 down in all six parallel arrays.
  f.DeleteInput(1);
  ASSERT_EQ(f.pvnum, 2);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(f.pvid[i], 11 + i);
    EXPECT_EQ(f.pvorder[i], 21 + i);
    EXPECT_EQ(f.Attr[i], "a" + std::to_string(i + 1));
    EXPECT_EQ(f.k[i], i + 1);
    EXPECT_EQ(f.tau[i], 101 + i);
    EXPECT_EQ(f.ctrl[i], (i + 1) % 2);
  }
  // Deleting the last slot only lowers the count; slot 1 keeps b's old pvorder 22.
  f.DeleteInput(2);
  EXPECT_EQ(f.pvnum, 1);
  EXPECT_EQ(f.pvorder[1], 22);
}

TEST_F(EF, DeletingAVariableDropsEveryInputBoundToIt) {
  TVar &a = NamedVar("a", 4);
  TVar &b = NamedVar("b", 1);
  TVar &out = NamedVar("out");
  TEF &f = Linear(0, {{&a, 1}, {&b, 2}, {&a, 3}}, &out);
  // RemoveVariable takes an Order and drops both inputs bound to a, leaving b with its coefficient
  // 2.
  f.RemoveVariable(a.Order);
  ASSERT_EQ(f.pvnum, 1);
  EXPECT_EQ(f.pvorder[1], b.Order);
  EXPECT_EQ(f.k[1], 2);

  // Through the processor: the indices follow the shifted list, the output too.
  TEF &g = Linear(0, {{&a, 1}, {&b, 2}, {&a, 3}}, &out);
  const std::int32_t outOrder = out.Order;
  // DeleteVar takes an index. It removes a's inputs from g, and the remaining indices are
  // recomputed for the shifted list.
  Proc().DeleteVar(IndexOf(a));
  ASSERT_EQ(g.pvnum, 1);
  EXPECT_EQ(g.pvid[1], IndexOf(b));
  // out moves down one place once a is gone, so its index is looked up again from the Order.
  EXPECT_EQ(g.outputid, Proc().VarIndexOfOrder(outOrder));
  EXPECT_NO_THROW(g.Calculate());
  // 0 + 2*1 from b alone.
  EXPECT_DOUBLE_EQ(out.CalcValue, 2);

  // A deleted output leaves the formula uncalculated, told once: nothing is written into a neighbour.
  const double output = g.output;
  Proc().DeleteVar(IndexOf(out));
  // Deleting the output variable sets outputid to -1 rather than leaving it on a neighbour.
  EXPECT_EQ(g.outputid, -1);
  EXPECT_THROW(g.Calculate(), Error);
  CalcLog.clear();
  EXPECT_FALSE(g.CalculateGuarded());
  EXPECT_FALSE(g.CalculateGuarded());
  EXPECT_EQ(CalcLog, std::vector<std::string>{"Ошибка: формула " + g.Name +
                                              " не вычислена: выход ссылается на отсутствующую переменную "
                                              "(порядковый номер " +
                                              std::to_string(outOrder) + ")"});
  EXPECT_DOUBLE_EQ(g.output, output);
  // b, the variable that ends up near the deleted output, is left untouched.
  EXPECT_DOUBLE_EQ(b.CalcValue, 1);
}

TEST_F(EF, ModesWithTheSwitchOff) {
  TEF &f = NewFormula();
  // With extra checks off, no request is checked: Standby lands as Active, and requesting Inactive
  // also changes the acting mode.
  f.SetActMode(cmStandby);
  EXPECT_EQ(f.ActMode, cmActive);
  f.SetReqMode(cmInactive);
  EXPECT_EQ(f.ActMode, cmInactive);
}

TEST_F(EF, ModesWithTheSwitchOn) {
  ExtraChecksGuard guard(true);
  TVar &a = NamedVar("a");
  TVar &b = NamedVar("b");
  TVar &out = NamedVar("out");
  out.SetModesActive();
  TEF &f = Linear(0, {{&a, 1}, {&b, 1}}, &out);
  f.SetModesInactive();

  // An Inactive processor refuses anything but Inactive.
  f.SetActMode(cmActive);
  EXPECT_EQ(f.ActMode, cmInactive);

  Proc().SetModesActive();
  struct Case {
    bool aActive, bActive;
    bool allowed;
    std::uint8_t status;
  };
  // Status 1 when no input is active, 11 when only some are, and 10 when all are. Activation is
  // refused only when none are active.
  const Case cases[] = {
      {false, false, false, 1},
      {true, false, true, 11},
      {true, true, true, 10},
  };
  for (const Case &cs : cases) {
    a.ActMode = cs.aActive ? cmActive : cmInactive;
    b.ActMode = cs.bActive ? cmActive : cmInactive;
    f.ActMode = cmInactive;
    f.SetStatus(0);
    f.SetActMode(cmActive);
    EXPECT_EQ(f.ActMode == cmActive, cs.allowed);
    EXPECT_EQ(f.Status, cs.status);
  }

  // Requesting Inactive sheds the output variable's request too.
  f.SetReqMode(cmActive);
  EXPECT_EQ(f.ReqMode, cmActive);
  f.SetReqMode(cmInactive);
  EXPECT_EQ(f.ActMode, cmInactive);
  EXPECT_EQ(out.ReqMode, cmInactive);

  // Without a usable model every change is allowed.
  Proc().SetModesInactive();
  Proc().NoModel = true;
  a.ActMode = b.ActMode = cmInactive;
  f.SetActMode(cmActive);
  EXPECT_EQ(f.ActMode, cmActive);
}

TEST_F(EF, DependencyEdgesOfLinearFormulas) {
  TVar &a = NamedVar("a");
  TVar &b = NamedVar("b");
  TVar &out = NamedVar("out");
  Linear(0, {{&a, 0.5}, {&b, 3}}, &out);
  TEF &twice = Linear(0, {{&a, 2}}, &out); // the same pair again
  twice.pvnum = 2;
  twice.pvid[2] = 17;            // no variable: no edge
  Linear(0, {{&a, 2}}, nullptr); // no output: no edge
  Proc().RebuildVarLinks();
  // The first formula gives edges a->out and b->out. The same pair from twice adds nothing, and
  // neither does index 17 or the formula without an output.
  ASSERT_EQ(Proc().VarLinks.size(), 2u);
  const TVar2VarLink &ab = *Proc().VarLinks[0];
  EXPECT_EQ(ab.from, IndexOf(a));
  EXPECT_EQ(ab.to, IndexOf(out));
  EXPECT_EQ(ab.kind, 3);
  // The edge text is the coefficient of the first formula that made the edge, so the a->out edge
  // keeps 0.5, not 2.
  EXPECT_EQ(ab.text, "0.5");
  EXPECT_EQ(Proc().VarLinks[1]->kind, 1);
  EXPECT_EQ(Proc().VarLinks[1]->text, "3");
}

TEST_F(EF, ExpressionFormulaWritesOnlyAfterBothEvaluationsSucceed) {
  TVar &a = NamedVar("a", 3);
  a.SSValue = 5;
  NamedVar("b", 1);
  TVar &out = NamedVar("out", 9);
  out.Innovation = 1;
  TEF &f = Expression("out = 2*a + b", &out);
  f.SetName("F1");
  ASSERT_TRUE(f.expression.IsCompiled);
  // With current values, 2*3 + 1 = 7; CorrValue then adds the innovation 1.
  f.Calculate();
  EXPECT_DOUBLE_EQ(f.output, 7);
  EXPECT_DOUBLE_EQ(out.CalcValue, 7);
  EXPECT_DOUBLE_EQ(out.CorrValue, 8);
  EXPECT_DOUBLE_EQ(out.SSValue, 12);
  // Design time with extra checks off, so ProcValue gets CorrValue.
  EXPECT_DOUBLE_EQ(out.ProcValue, 8);

  struct Case {
    const char *name, *text;
    bool logged;
  };
  // The first text does not parse. The second divides by zero with b at 1. The third fails only in
  // steady state, where a's SSValue is 5.
  const Case cases[] = {
      {"uncompiled", "out = 2*(a + b", false},
      {"current value fails", "out = a / (b - 1)", true},
      {"steady state fails", "out = 1 / (a - 5)", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CalcLog.clear();
    f.SetParam("expression", c.text);
    f.PrepareRun();
    out.ProcValue = out.CalcValue = out.CorrValue = out.SSValue = -1;
    f.output = -1;
    // A refused text raises with the parser's reason, which the cycle's guard tells.
    for (int k = 0; k < 2; ++k) {
      try {
        f.Calculate();
        EXPECT_TRUE(f.expression.IsCompiled) << "calculated a refused text";
      } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "Ошибка: выражение некорректно: синтаксическая ошибка");
      }
    }
    // Only a compiled expression counts as having its inputs resolved.
    EXPECT_EQ(f.InputsResolved(), f.expression.IsCompiled) << "the solver leaves out a refused text";
    for (double v : {out.ProcValue, out.CalcValue, out.CorrValue, out.SSValue, f.output})
      EXPECT_EQ(v, -1);
    // The syntax error never reaches the log, because the calls were unguarded and only numeric
    // failures log themselves.
    EXPECT_EQ(CalcLog, c.logged
                           ? std::vector<std::string>{"Ошибка вычисления формулы F1: " + std::string(c.text)}
                           : std::vector<std::string>{});
    // A fresh compile reports the next failure again.
    std::string message;
    // Compiling again re-arms the once-only message, so a second numeric failure adds a second
    // line.
    f.expression.Compile(message);
    if (f.expression.IsCompiled) f.Calculate();
    EXPECT_EQ(CalcLog.size(), c.logged ? 2u : 0u);
  }
}

TEST_F(EF, ExpressionFormulaFollowsDeletedVariables) {
  TVar &gone = NamedVar("gone", 100);
  TVar &a = NamedVar("a", 3);
  TVar &b = NamedVar("b", 1);
  TVar &out = NamedVar("out");
  TEF &f = Expression("2*a + b", &out);
  // An expression formula keeps pvnum at 0; its inputs live in expression.VarIndex.
  ASSERT_EQ(f.pvnum, 0);
  // Deleting gone at index 0 shifts a down, and VarIndex follows while the text stays compiled.
  Proc().DeleteVar(IndexOf(gone));
  EXPECT_TRUE(f.expression.IsCompiled);
  EXPECT_EQ(f.expression.VarIndex[1], IndexOf(a));
  EXPECT_EQ(f.outputid, IndexOf(out));
  f.Calculate();
  EXPECT_DOUBLE_EQ(out.CalcValue, 7);
  // Deleting b, a variable the text names, uncompiles the expression.
  Proc().DeleteVar(IndexOf(b));
  EXPECT_FALSE(f.expression.IsCompiled);
  EXPECT_FALSE(f.InputsResolved()) << "the solver leaves it out";
  out.CalcValue = -1;
  try {
    f.Calculate();
    ADD_FAILURE() << "calculated without b";
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Ошибка: выражение ссылается на отсутствующую переменную b");
  }
  EXPECT_EQ(out.CalcValue, -1);
}

TEST_F(EF, DependencyEdgesOfExpressionFormulas) {
  TVar &a = NamedVar("a", 1);
  TVar &b = NamedVar("b", 0);
  TVar &out = NamedVar("out");
  Expression("out = 2*a + 0.5*b", &out);
  Expression("a / b", &out); // fails: the derivative's text is NaN
  Proc().RebuildVarLinks();
  // The second formula repeats the pairs a->out and b->out, so only the first formula's two edges,
  // with texts 2 and 0.5, are kept.
  ASSERT_EQ(Proc().VarLinks.size(), 2u);
  EXPECT_EQ(Proc().VarLinks[0]->from, IndexOf(a));
  EXPECT_EQ(Proc().VarLinks[0]->to, IndexOf(out));
  EXPECT_EQ(Proc().VarLinks[0]->kind, 3);
  EXPECT_EQ(Proc().VarLinks[0]->text, "2");
  EXPECT_EQ(Proc().VarLinks[1]->from, IndexOf(b));
  EXPECT_EQ(Proc().VarLinks[1]->kind, 3);
  EXPECT_EQ(Proc().VarLinks[1]->text, "0.5");

  // With the first formula erased, the failing one supplies both edges.
  Proc().EFs.erase(Proc().EFs.begin());
  Proc().RebuildVarLinks();
  ASSERT_EQ(Proc().VarLinks.size(), 2u);
  EXPECT_EQ(Proc().VarLinks[0]->text, "NaN");
  EXPECT_EQ(Proc().VarLinks[0]->kind, 1);
}

TEST_F(EF, AStepOfTheCycleCalculatesFormulasAndClearsTheAcceptedShift) {
  TVar &a = NamedVar("a", 4);
  TVar &out = NamedVar("out");
  for (TVar *v : {&a, &out}) {
    v->ValidLL = -1000;
    v->ValidHL = 1000;
  }
  TEF &f = Linear(2, {{&a, 0.5}}, &out);
  Proc().SetAllActive();
  f.LabAccepted = true;
  // One cycle computes 2 + 0.5*4 = 4 and clears LabAccepted.
  Proc().Calculate();
  EXPECT_DOUBLE_EQ(out.CalcValue, 4);
  EXPECT_DOUBLE_EQ(f.output, 4);
  EXPECT_FALSE(f.LabAccepted);

  a.CalcValue = 8;
  // CalcChainShort recomputes from the new current value: 2 + 0.5*8 = 6.
  Proc().CalcChainShort();
  EXPECT_DOUBLE_EQ(f.output, 6);
  EXPECT_DOUBLE_EQ(out.CalcValue, 6);
}

TEST_F(EF, SupervisionCountsTheFormulasInputs) {
  ExtraChecksGuard guard(true);
  Proc().SetModesActive();
  TVar &a = NamedVar("a");
  TVar &b = NamedVar("b");
  TVar &out = NamedVar("out");
  out.LabPeriod = 1e9;
  TEF &f = Linear(0, {{&a, 1}, {&b, 1}}, &out);
  struct Case {
    TComponentMode a, b;
    std::uint8_t status;
    TComponentMode after;
  };
  // Same status codes as SetActMode: 10 when all inputs are active, 11 when some are, 1 when none
  // are. Only the last case drops the formula to Inactive.
  const Case cases[] = {{cmActive, cmActive, 10, cmActive},
                        {cmActive, cmInactive, 11, cmActive},
                        {cmInactive, cmInactive, 1, cmInactive}};
  for (const Case &c : cases) {
    a.ActMode = c.a;
    b.ActMode = c.b;
    f.ActMode = f.ReqMode = cmActive;
    CheckFormulas(Proc());
    EXPECT_EQ(f.Status, c.status);
    EXPECT_EQ(f.ActMode, c.after);
  }
}

} // namespace
} // namespace zr
