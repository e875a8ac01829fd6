// The checked setters answer from the shipped parameter tables, kind by kind.
#include <gtest/gtest.h>

#include <string>

#include "VarFixture.h"
#include "model/znTables.h"

namespace zr {
namespace {

class AccessRules : public test::VarTest {
protected:
  void SetUp() override {
    VarTest::SetUp();
    LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
  }
};

// "Comment" is "a" in every table, "Name" is "r": the first is written by the checked setter,
// the second refused by it and still written by the numeric setter.
TEST_F(AccessRules, EditableWrittenReadOnlyRefusedButWrittenAsNumber) {
  const TComponentType kinds[] = {ctProc, ctVarSet, ctEF, ctRuleSet, ctVar};
  for (TComponentType kind : kinds) {
    SCOPED_TRACE(int(kind));
    TZantComponent *c = kind == ctProc ? &Proc() : Proc().AddComponent(kind);
    ASSERT_NE(c, nullptr);
    const std::string oldName = c->Name;
    c->SetParamChecked("comment", "заметка");
    EXPECT_EQ(c->Comment, "заметка");
    c->SetParamChecked("NAME", "другое");
    EXPECT_EQ(c->Name, oldName);
    c->SetParamFloat("name", 1.5);
    EXPECT_EQ(c->Name, "1.5");
  }
}

// "Order" is "h": refused by the checked setter, written by the numeric setter.
TEST_F(AccessRules, HiddenKeyRefusedByCheckedSetter) {
  TZantComponent *set = Proc().AddComponent(ctVarSet);
  set->SetParamChecked("order", "42");
  EXPECT_EQ(set->Order, -1);
  set->SetParamFloat("order", 42);
  EXPECT_EQ(set->Order, 42);
}

// "signalsimtype" has no row in the variable table: an absent key behaves as a read-only one.
TEST_F(AccessRules, AbsentKeyRefusedByCheckedSetterWrittenAsNumber) {
  ASSERT_EQ(ParamTableAccessLetter(ctVar, "signalsimtype"), ' ');
  UseShippedStartupTable();
  TVar &var = AddRegisteredVar();
  const double before = var.GetParamValue("signalsimtype");
  var.SetParamChecked("signalsimtype", "3");
  EXPECT_EQ(var.GetParamValue("signalsimtype"), before);
  var.SetParamFloat("signalsimtype", 3);
  EXPECT_EQ(var.GetParamValue("signalsimtype"), 3);
}

// A variable's "value" is written whatever its table says.
TEST_F(AccessRules, VariableValueAlwaysWritten) {
  UseShippedStartupTable();
  TVar &var = AddRegisteredVar();
  const char letter = ParamTableAccessLetter(ctVar, "value");
  EXPECT_NE(letter, 'a');
  EXPECT_NE(letter, 'w');
  var.SetParamChecked("Value", "12.5");
  EXPECT_DOUBLE_EQ(var.GetParamValue("value"), 12.5);
}

} // namespace
} // namespace zr
