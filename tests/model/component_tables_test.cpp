// The processor, the variable, the variable set, the formula and the rule set answer every row of their
// shipped parameter tables.
#include <gtest/gtest.h>

#include <string>

#include "VarFixture.h"
#include "model/znTables.h"
#include "support/ComponentChecks.h"

namespace zr {
namespace {

// Each test loads the shipped parameter tables itself, then checks one component against its table
// through the shared component check.
class ComponentTables : public test::VarTest {};

TEST_F(ComponentTables, ProcessorAndVariableAnswerTheirShippedTables) {
  // The trailing "/" is appended because the settings directory is joined to this text as a
  // prefix.
  LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
  {
    // The two checks share one test, so each block tags its failures with the component's name.
    SCOPED_TRACE("processor");
    test::ExpectComponentAnswersTable(Proc(), ctx().ProcParamTable,
                                      {"PVOrderN", "CurAliveTime", "TimeStep", "ControlLimOut",
                                       "OptDirectChanged", "DBorder", "ProcTimer", "TimerWaitingActiveVS",
                                       "LastTimeCalc"});
  }
  {
    SCOPED_TRACE("variable");
    // Called before NewVar so the new variable is created while the shipped startup table is in
    // use.
    UseShippedStartupTable();
    auto var = NewVar();
    test::ExpectComponentAnswersTable(*var, ctx().VarParamTable,
                                      {"FV", "Trajectory", "OldProcValue", "OldCalcValue"});
  }
}

TEST_F(ComponentTables, VariableSetAnswersItsShippedTable) {
  LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
  TZantComponent *set = Proc().AddComponent(ctVarSet);
  // ASSERT stops the test on a null component, so the dereference below never reaches a null
  // pointer.
  ASSERT_NE(set, nullptr);
  test::ExpectComponentAnswersTable(*set, ctx().VarSetParamTable, {"DBorder", "TimerWaitingVS"});
}

TEST_F(ComponentTables, FormulaAnswersItsShippedTable) {
  LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
  TZantComponent *formula = Proc().AddComponent(ctEF);
  ASSERT_NE(formula, nullptr);
  test::ExpectComponentAnswersTable(*formula, ctx().EFParamTable, {"Order", "DBOrder", "OutputDBid"});
}

TEST_F(ComponentTables, RuleSetAnswersItsShippedTable) {
  LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
  TZantComponent *rules = Proc().AddComponent(ctRuleSet);
  ASSERT_NE(rules, nullptr);
  // The rule set passes an empty name list, unlike the other four components.
  test::ExpectComponentAnswersTable(*rules, ctx().RuleSetParamTable, {});
}

} // namespace
} // namespace zr
