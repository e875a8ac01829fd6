#pragma once
// Rule terms over registered variables of one processor, with the shipped parameter tables.
#include <string>

#include "model/VarFixture.h"
#include "model/znApp.h"
#include "model/znConvert.h"
#include "model/znTables.h"
#include "rules/uRule.h"
#include "rules/znRules.h"

namespace zr::test {

class RuleTest : public VarTest {
protected:
  void SetUp() override {
    VarTest::SetUp();
    LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
    UseShippedStartupTable();
  }

  TVar &AddVar(const std::string &name, double value) {
    TVar &v = AddRegisteredVar();
    v.SetParam("name", name);
    SetValue(v, value);
    return v;
  }
  static void SetValue(TVar &v, double value) { v.SetParam("value", RunTimeFloatText(value)); }
  static double ValueOf(TVar &v) { return v.GetParamValue("value"); }

  TRuleSet &AddRuleSet() { return static_cast<TRuleSet &>(*Proc().AddAndRegister(ctRuleSet)); }

  static void Var(TTermVar &op, const TVar &v, const std::string &attr = "value") {
    op.Typ = okVar;
    op.SetVarByName(v.Name);
    op.SetAttr(attr);
  }
  static void Const(TTermVar &op, const std::string &text) {
    op.Typ = okConst;
    op.SetText(text);
  }
  // A term of kind 1: a variable's value against a constant.
  static TTerm &Fill(TTerm &t, const TVar &v, TTermSign sign, const std::string &constant) {
    t.TermTyp = tkTerm;
    t.Sign = sign;
    Var(t.Left, v);
    Const(t.Right, constant);
    return t;
  }
  // A term of kind 1: an attribute of a component of the given operand kind against a constant.
  static TTerm &OnComponent(TTerm &t, TOperandKind kind, const TZantComponent &c, const std::string &attr,
                            TTermSign sign, const std::string &constant) {
    t.TermTyp = tkTerm;
    t.Sign = sign;
    t.Left.Typ = kind;
    t.Left.Order = c.Order;
    t.Left.SetAttr(attr);
    Const(t.Right, constant);
    return t;
  }
  // A condition that holds (1 = 1) or not (1 = 0).
  static TTerm &Truth(TTerm &t, bool holds) {
    t.TermTyp = tkTerm;
    t.Sign = tsEqual;
    Const(t.Left, "1");
    Const(t.Right, holds ? "1" : "0");
    return t;
  }
  static void Separator(TTerm &t) { t.TermTyp = tkOr; }
};

} // namespace zr::test
