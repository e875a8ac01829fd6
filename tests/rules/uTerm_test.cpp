// Rule operands and terms: texts and values per kind, component access, signs and fuzzy operations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "RuleFixture.h"
#include "model/znError.h"
#include "model/znVS.h"

namespace zr::test {
namespace {

class TermTest : public RuleTest {};

TEST_F(TermTest, SetTextReadsLettersAndNumbers) {
  // Yes, True, t and Да, in either case, read as 1, and the No and None words read as 0. A comma
  // or a dot may mark the decimal point, "Инд 7" gives 7, other texts give 0, and the text itself
  // is always stored unchanged.
  const std::pair<const char *, double> cases[] = {
      {"Yes", 1},       {"yes", 1}, {"True", 1},  {"t", 1},    {"Да", 1},     {"да", 1},      {"No", 0},
      {"нет", 0},       {"Нет", 0}, {"False", 0}, {"None", 0}, {"Normal", 0}, {"12,5", 12.5}, {"12.5", 12.5},
      {"-3,25", -3.25}, {"", 0},    {"abc", 0},   {"Ёлка", 0}, {"Инд 7", 7},  {"Zero", 0},    {"E5", 0},
  };
  for (const auto &[text, value] : cases) {
    SCOPED_TRACE(text);
    TTermVar op(&Proc());
    // Value is first set to 99, so each case shows SetText overwriting it.
    op.Value = 99;
    op.SetText(text);
    EXPECT_DOUBLE_EQ(op.Value, value);
    EXPECT_EQ(op.Text, text);
  }
}

TEST_F(TermTest, FuzzyLevelOperandTextsAndNumbers) {
  TFuzzySetList sets;
  sets.push_back(std::make_unique<TFuzzySet>(&Proc()));
  sets[0]->MakeDefaultLevels(3, 0, 100);
  TTermVar op(&Proc());
  op.Typ = okFuzzyLevel;
  op.SetText("M");
  // Without a bound fuzzy-set list, a level name reads as 0.
  EXPECT_EQ(op.Value, 0) << "no set bound";
  op.BindFuzzySets(&sets);
  op.FuzzySetIndex = 0;
  // Once bound, a level name reads as its index in the set, starting from 1, and an unknown or
  // empty name reads as 0.
  const std::pair<const char *, double> texts[] = {{"M", 2}, {"H", 3}, {"X", 0}, {"", 0}};
  for (const auto &[text, value] : texts) {
    op.SetText(text);
    EXPECT_EQ(op.Value, value) << text;
    EXPECT_EQ(op.Text, text);
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Values naming a level, such as 1, 2.5 and 1.4999, show that level's name; other values show as
  // numbers. NaN keeps the value -1 from the case before it.
  const std::pair<double, const char *> values[] = {
      {1, "L"}, {2.5, "M"}, {3.5, "3.5"}, {1.4999, "L"}, {0.5, "0.5"},
      {0, "0"}, {4, "4"},   {-1, "-1"},   {nan, "-1"},   {1e300, "1E300"}}; // NaN keeps the last value
  for (const auto &[value, text] : values) {
    op.SetValue(value);
    EXPECT_EQ(op.Text, text) << value;
  }
  // An index past the end of the list means no set is bound, so 2 shows as a number.
  op.FuzzySetIndex = 1; // past the list: no set
  op.SetValue(2);
  EXPECT_EQ(op.Text, "2");
}

TEST_F(TermTest, ValuesAndTextsPerKindBoundAndUnbound) {
  TVar &v = AddVar("T1", 3.14159);
  TVarSet &set = static_cast<TVarSet &>(*Proc().AddAndRegister(ctVarSet));
  TRuleSet &rules = AddRuleSet();
  TZantComponent &ef = *Proc().AddAndRegister(ctEF);
  struct Case {
    const char *what;
    TOperandKind kind;
    const TZantComponent *component; // bound when given
    std::int32_t id;                 // for kinds without a component
    const char *attr;
    double value;
    const char *text;
  };
  // Unbound operands (ID -1) keep the stored 5 and "stored". Once bound, true and false give 1 and
  // 0, a constant gives its value as text, an unknown kind gives 0, a variable's value shows in
  // four significant digits, and an order attribute gives the component's Order.
  const Case cases[] = {
      {"false, unbound: stored", okFalse, nullptr, -1, "", 5, "stored"},
      {"false, bound", okFalse, nullptr, 0, "", 0, "false"},
      {"true, unbound: stored", okTrue, nullptr, -1, "", 5, "stored"},
      {"true, bound", okTrue, nullptr, 0, "", 1, "true"},
      {"constant, unbound", okConst, nullptr, -1, "", 5, "stored"},
      {"constant, bound: its value in 4 digits", okConst, nullptr, 0, "", 5, "5"},
      {"unknown kind, bound", 2, nullptr, 0, "", 0, "0"},
      {"variable", okVar, &v, 0, "value", 3.14159, "3.142"},
      {"variable set", okVarSet, &set, 0, "order", double(set.Order), nullptr},
      {"formula: its order key answers 0", okEF, &ef, 0, "order", 0, nullptr},
      {"rule set", okRuleSet, &rules, 0, "order", double(rules.Order), nullptr},
      {"processor", okProc, &Proc(), 0, "order", double(Proc().Order), nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TTermVar op(&Proc());
    op.Typ = c.kind;
    op.Value = 5;
    op.Text = "stored";
    op.Attr = c.attr;
    op.ID = c.id;
    if (c.component != nullptr) {
      // Link binds the operand to the component whose Order it names, and it sets ID.
      op.Order = c.component->Order;
      op.Link();
      ASSERT_GE(op.ID, 0);
    }
    EXPECT_DOUBLE_EQ(op.GetValue(), c.value);
    // Cases without a text expect the value written as a whole number.
    const std::string text = c.text != nullptr ? c.text : IntToText(static_cast<std::int32_t>(c.value));
    EXPECT_EQ(op.Text, text);
  }

  // Texts: a bound operand reads the component's display text, and its value follows.
  TTermVar op(&Proc());
  Var(op, v, "ValueStatus");
  // The attribute name is matched regardless of case, so the text is whatever the variable reports
  // for its value status.
  EXPECT_EQ(op.GetText(), v.GetParam("valuestatus"));
  Var(op, v, "limitmin");
  EXPECT_EQ(op.GetText(), "-1000");
  // Reading the text also updates Value, so "-1000" leaves Value at -1000.
  EXPECT_EQ(op.Value, -1000);
  op.ID = -1;
  op.Text = "kept";
  // Once unbound, the operand keeps the text and value it last read.
  EXPECT_EQ(op.GetText(), "kept");
  EXPECT_EQ(op.Value, -1000);
  TTermVar truth(&Proc());
  truth.Typ = okTrue;
  truth.ID = 0;
  EXPECT_EQ(truth.GetText(), "true");
  EXPECT_EQ(truth.Value, 1);
}

TEST_F(TermTest, BindingByNameAndCaptions) {
  TVar &v = AddVar("Temp", 1);
  AddVar("Flow", 2);
  TTermVar op(&Proc());
  // SetVarByName binds only when the operand's kind is variable. The name match ignores case, and
  // an unknown name resets both ID and Order to -1.
  op.SetVarByName("Temp");
  EXPECT_EQ(op.ID, -1) << "only a variable operand binds";
  op.Typ = okVar;
  op.SetVarByName("FLOW");
  EXPECT_EQ(op.ID, 1);
  EXPECT_EQ(op.Order, Proc().Vars[1]->Order);
  op.SetVarByName("nothing");
  EXPECT_EQ(op.ID, -1);
  EXPECT_EQ(op.Order, -1);

  struct Case {
    TOperandKind kind;
    bool bound;
    const char *caption;
  };
  const Case cases[] = {{okFalse, false, "false"},   {okTrue, true, "true"},
                        {okConst, false, "12,5"},    {okFuzzyLevel, false, "12,5"},
                        {okVar, true, "Temp.value"}, {okVar, false, ""},
                        {okProc, false, ""}};
  for (const Case &c : cases) {
    TTermVar o(&Proc());
    o.Typ = c.kind;
    o.Text = "12,5";
    if (c.bound) Var(o, v);
    // Typ is set again after binding, so the caption is read for the kind under test.
    o.Typ = c.kind;
    EXPECT_EQ(o.GetCaption(), c.caption) << int(c.kind);
    // Only a bound variable operand reports a component name.
    EXPECT_EQ(o.ComponentName(), c.bound && c.kind == okVar ? "Temp" : "") << int(c.kind);
  }

  const std::pair<TTermSign, const char *> signs[] = {
      {tsNone, ""},        {tsEqual, "="},     {tsGreater, ">"}, {tsLess, "<"},      {tsCrossUp, "/"},
      {tsCrossDown, "\\"}, {tsAssign, " := "}, {tsAdd, "+="},    {tsSubtract, "-="}, {9, ""},
      {tsIs, "is"},        {tsIsAction, "is"}, {29, ""}};
  TTerm t(&Proc());
  for (const auto &[sign, text] : signs) {
    t.Sign = sign;
    t.TermTyp = tkTerm;
    EXPECT_EQ(t.GetSignText(), text) << int(sign);
    // Only a tkTerm term shows its sign. Unedited, separator and unknown kinds always show ИЛИ,
    // and signs 9 and 29 have no text.
    for (TTermKind kind : {tkUnedited, tkOr, TTermKind{7}}) {
      t.TermTyp = kind;
      EXPECT_EQ(t.GetSignText(), "ИЛИ");
    }
  }
}

TEST_F(TermTest, ExecutePerSign) {
  struct Case {
    TTermSign sign;
    double left;
    const char *right;
    bool result;
    double after; // the variable after the term
  };
  // Equality allows a small difference: 3.0000004 equals 3. Writes keep four significant digits,
  // so 1000 + 0.01 stays 1000 and 1.23456 becomes 1.235. Non-comparison, non-write signs return
  // false and change nothing.
  const Case cases[] = {
      {tsEqual, 3.0000004, "3", true, 3.0000004},
      {tsEqual, 3.01, "3", false, 3.01},
      {tsGreater, 4, "3", true, 4},
      {tsGreater, 3, "3", false, 3},
      {tsLess, 2, "3", true, 2},
      {tsLess, 3, "3", false, 3},
      {tsAssign, 7, "42,5", true, 42.5},
      {tsAssign, 7, "Да", true, 0}, // the text is written
      {tsAdd, 10, "2,5", true, 12.5},
      {tsSubtract, 10, "2,5", true, 7.5},
      {tsAdd, 1000, "0,01", true, 1000}, // below the fourth significant digit: lost
      {tsAdd, 1.23456, "0", true, 1.235},
      {tsNone, 5, "5", false, 5},
      {9, 5, "5", false, 5},
      {tsIs, 5, "5", false, 5},
      {tsIsAction, 5, "5", false, 5},
  };
  TVar &v = AddVar("X", 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.sign) << " " << c.left << " " << c.right);
    SetValue(v, c.left);
    TTerm t(&Proc());
    Fill(t, v, c.sign, c.right);
    EXPECT_EQ(t.Execute(), c.result);
    EXPECT_DOUBLE_EQ(ValueOf(v), c.after);
    // OldLeftValue holds the value read before the term writes.
    EXPECT_DOUBLE_EQ(t.OldLeftValue, c.left) << "the value read before any write";
  }
}

// A sum past the largest number changes neither the variable nor the operand and is told once while
// it lasts; a number read as NaN or infinite (a step's sum before the step's end) leaves the operand,
// and what the term compares or writes, at its last finite value and text.
TEST_F(TermTest, AnOperandKeepsItsLastFiniteNumber) {
  std::vector<std::string> told;
  // Each report line is collected, so the test can count how often the overflow is reported.
  ctx().CalcPrn.SetCallback([&](const std::string &line) { told.push_back(line); });
  const std::string overflow = "Ошибка: результат действия X.value += 1e308 не является конечным числом, "
                               "X.value сохраняет прежнее значение";
  TVar &v = AddVar("X", 1e308);
  TTerm add(&Proc());
  Fill(add, v, tsAdd, "1e308");
  // The second overflow in a row is not reported again.
  for (int k = 0; k < 2; ++k) {
    EXPECT_FALSE(add.Execute());
    EXPECT_EQ(ValueOf(v), 1e308);
    EXPECT_EQ(add.Left.Value, 1e308);
    EXPECT_EQ(add.Left.Text, "1E308");
    EXPECT_EQ(add.OldLeftValue, 1e308);
  }
  EXPECT_EQ(told, std::vector<std::string>{overflow});
  SetValue(v, 1);
  // 1 + 1e308 rounds to 1e308, which is finite, so the term succeeds and the next overflow is
  // reported again.
  EXPECT_TRUE(add.Execute()) << "a finite sum ends the run";
  EXPECT_FALSE(add.Execute());
  EXPECT_EQ(told, (std::vector<std::string>{overflow, overflow}));
  ctx().CalcPrn.SetCallback(nullptr);

  SetValue(v, 5);
  TTerm greater(&Proc());
  Fill(greater, v, tsGreater, "4");
  TTerm assign(&Proc());
  Fill(assign, AddVar("Z", 0), tsAssign, "0");
  Var(assign.Right, v);
  EXPECT_TRUE(greater.Execute());
  EXPECT_TRUE(assign.Execute());
  // When CorrValue is NaN or -infinity, both terms go on using the last finite 5: the comparison 5
  // > 4 still holds, and Z is still written as 5.
  for (double x : {std::numeric_limits<double>::quiet_NaN(), -HUGE_VAL}) {
    v.CorrValue = x;
    EXPECT_TRUE(greater.Execute()) << x;
    EXPECT_EQ(greater.Left.Value, 5);
    EXPECT_EQ(greater.Left.Text, "5");
    EXPECT_EQ(greater.OldLeftValue, 5);
    EXPECT_TRUE(assign.Execute());
    EXPECT_EQ(assign.Right.Text, "5");
    EXPECT_EQ(assign.Left.Value, 5);
    EXPECT_EQ(assign.Left.Text, "5");
  }
}

TEST_F(TermTest, EqualityFallsBackToTextsAndComparesVariablesAtFourDigits) {
  TTerm t(&Proc());
  t.TermTyp = tkTerm;
  t.Sign = tsEqual;
  Const(t.Left, "same");
  Const(t.Right, "same");
  t.Left.Value = 1;
  t.Right.Value = 2;
  // The two constants have different values but the same text, so they count as equal.
  EXPECT_TRUE(t.Execute());
  t.Right.Text = "other";
  EXPECT_FALSE(t.Execute());

  TVar &a = AddVar("A", 1.23461);
  TVar &b = AddVar("B", 1.23459);
  Var(t.Left, a);
  Var(t.Right, b);
  // 1.23461 and 1.23459 both round to 1.235 at four significant digits; 1.23449 rounds to 1.234
  // and no longer matches.
  EXPECT_TRUE(t.Execute()) << "both read as 1.235";
  SetValue(b, 1.23449);
  EXPECT_FALSE(t.Execute());
}

TEST_F(TermTest, CrossingSequences) {
  struct Case {
    TTermSign sign;
    double start; // OldLeftValue before the first evaluation
    std::vector<double> lefts;
    std::vector<bool> results;
  };
  // CrossUp holds only when the previous value was below the threshold of 10 and the new value is
  // above it. Starting at exactly 10 does not count, and the start value is OldLeftValue.
  // CrossDown is the mirror case.
  const Case cases[] = {
      {tsCrossUp, 0, {5, 12, 13}, {false, true, false}},
      {tsCrossUp, 0, {10, 12}, {false, false}}, // from exactly the threshold
      {tsCrossUp, 0, {12, 5, 11}, {true, false, true}},
      {tsCrossUp, 20, {30}, {false}}, // the stored value counts
      {tsCrossDown, 0, {15, 8, 7}, {false, true, false}},
      {tsCrossDown, 0, {10, 8}, {false, false}},
      {tsCrossDown, 0, {8}, {false}}, // from the start value 0
  };
  TVar &v = AddVar("X", 0);
  for (const Case &c : cases) {
    TTerm t(&Proc());
    Fill(t, v, c.sign, "10");
    t.OldLeftValue = c.start;
    for (std::size_t i = 0; i < c.lefts.size(); ++i) {
      SetValue(v, c.lefts[i]);
      EXPECT_EQ(t.Execute(), c.results[i]) << int(c.sign) << " step " << i;
    }
  }
}

TEST_F(TermTest, ReadOnlyAttributeRefusesAssignButTakesNumbers) {
  TVar &v = AddVar("X", 0);
  v.SetParam("calcvalue", "5");
  TTerm t(&Proc());
  Fill(t, v, tsAssign, "7");
  t.Left.SetAttr("CalcValue");
  // An assign into the read-only CalcValue returns true but leaves the variable at 5, and only the
  // operand's text becomes 7.
  EXPECT_TRUE(t.Execute());
  EXPECT_EQ(v.GetParamValue("calcvalue"), 5);
  EXPECT_EQ(t.Left.Text, "7") << "the operand changes in memory";
  t.Sign = tsAdd;
  Const(t.Right, "1,23456");
  EXPECT_TRUE(t.Execute());
  // An add on the same attribute does write: 5 + 1.23456 becomes 6.235 at four significant digits.
  EXPECT_DOUBLE_EQ(v.GetParamValue("calcvalue"), 6.235);
}

TEST_F(TermTest, UneditedAndSeparatorTermsDoNothing) {
  TVar &v = AddVar("X", 4);
  // Unedited and separator terms do nothing. Execute returns false, Membership gives 0, and
  // Accumulate and WriteDefuzzified leave X at 4.
  for (TTermKind kind : {tkUnedited, tkOr}) {
    TTerm t(&Proc());
    Fill(t, v, tsAdd, "1");
    t.TermTyp = kind;
    t.OldLeftValue = -3;
    EXPECT_FALSE(t.Execute());
    EXPECT_EQ(t.OldLeftValue, -3);
    EXPECT_EQ(ValueOf(v), 4);
    EXPECT_EQ(t.Membership(), 0);
    t.Accumulate(1);
    t.WriteDefuzzified();
    EXPECT_EQ(ValueOf(v), 4);
  }
}

// An operand whose component is gone (deleted, or never set) keeps the value it last read; a term
// on it must not compare or write that value as if the component were there.
TEST_F(TermTest, AnOperandThatNamesNoComponentNeitherHoldsNorActs) {
  TVar &v = AddVar("X", 4);
  TVar &w = AddVar("W", 20);
  TFuzzySetList sets;
  sets.push_back(std::make_unique<TFuzzySet>(&Proc()));
  sets[0]->MakeDefaultLevels(3, 0, 100);
  struct Case {
    TTermSign sign;
    bool rightOnVariable; // the right operand reads W instead of the constant 1
    bool rightGone;       // W's Order is gone instead of X's
  };
  // The cases cover each sign, with the missing component on either side, including the two fuzzy
  // signs.
  const Case cases[] = {
      {tsGreater, false, false}, {tsLess, true, false},    {tsEqual, true, true},
      {tsCrossUp, false, false}, {tsAssign, false, false}, {tsAdd, true, true},
      {tsSubtract, true, false}, {tsIs, false, false},     {tsIsAction, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.sign) << (c.rightOnVariable ? " on W" : "")
                                    << (c.rightGone ? ", W gone" : ""));
    TTerm t(&Proc());
    Fill(t, v, c.sign, "1");
    if (c.rightOnVariable) Var(t.Right, w);
    if (c.sign == tsIs || c.sign == tsIsAction) {
      t.Right.Typ = okFuzzyLevel;
      t.Right.Text = "H";
      t.Right.BindFuzzySets(&sets);
      t.Right.FuzzySetIndex = 0;
    }
    // The left operand last read 50, which would satisfy most of these terms if it were used.
    t.Left.Value = 50; // what the operand read last
    t.OldLeftValue = -3;
    ASSERT_TRUE(t.Resolved());
    (c.rightGone ? t.Right : t.Left).Order = 9999;
    EXPECT_FALSE(t.Resolved());
    EXPECT_FALSE(t.Execute());
    EXPECT_EQ(t.Membership(), 0);
    t.Accumulate(1);
    sets[0]->output = 77;
    t.WriteDefuzzified();
    // Level 3 (H) receives no strength from the unresolved term, even though it was accumulated
    // with 1.
    EXPECT_EQ(sets[0]->Level(3).StrengthSum, 0);
    EXPECT_EQ(t.OldLeftValue, -3);
    EXPECT_EQ(ValueOf(v), 4);
    EXPECT_EQ(ValueOf(w), 20);
    EXPECT_EQ((c.rightGone ? t.Right : t.Left).DisplayCaption(), "-");
  }

  // Kinds without a component read their stored value, bound or not.
  TTerm constants(&Proc());
  constants.TermTyp = tkTerm;
  constants.Sign = tsGreater;
  Const(constants.Left, "5");
  constants.Right.Typ = okFalse;
  // A false-kind operand holding 2 is read as 2, so 5 > 2 holds.
  constants.Right.Value = 2;
  EXPECT_TRUE(constants.Resolved());
  EXPECT_TRUE(constants.Execute());
  EXPECT_EQ(constants.Left.DisplayCaption(), "5");
}

TEST_F(TermTest, FuzzyOperations) {
  TVar &x = AddVar("X", 40);
  TVar &y = AddVar("Y", 0);
  TFuzzySetList sets;
  sets.push_back(std::make_unique<TFuzzySet>(&Proc()));
  sets[0]->MakeDefaultLevels(3, 0, 100);

  TTerm is(&Proc());
  Fill(is, x, tsIs, "");
  is.Right.Typ = okFuzzyLevel;
  is.Right.Text = "M";
  EXPECT_EQ(is.Membership(), 0) << "no set bound";
  is.Right.BindFuzzySets(&sets);
  is.Right.FuzzySetIndex = 0;
  // X = 40 is on M's rising side: (40 - 25) / 25 = 0.6.
  EXPECT_DOUBLE_EQ(is.Membership(), 0.6);
  is.Right.Text = "Unknown";
  EXPECT_EQ(is.Membership(), 0);

  TTerm compare(&Proc());
  Fill(compare, x, tsGreater, "30");
  // A crisp term's membership is 1 or 0, taken from Execute, which also records OldLeftValue.
  EXPECT_EQ(compare.Membership(), 1);
  EXPECT_EQ(compare.OldLeftValue, 40) << "evaluated through Execute";
  Const(compare.Right, "50");
  EXPECT_EQ(compare.Membership(), 0);

  TTerm put(&Proc());
  Fill(put, y, tsIsAction, "");
  put.Right.Typ = okFuzzyLevel;
  put.Right.Text = "H";
  put.Right.BindFuzzySets(&sets);
  put.Right.FuzzySetIndex = 0;
  put.Accumulate(0.5);
  put.Accumulate(0.25);
  EXPECT_DOUBLE_EQ(sets[0]->Level(3).StrengthSum, 0.75);
  // Each Accumulate adds its strength to H and adds strength times H's sred, 87.5, to WeightedSum;
  // an unknown level name adds nothing.
  EXPECT_DOUBLE_EQ(sets[0]->Level(3).WeightedSum, 0.75 * 87.5);
  put.Right.Text = "Unknown";
  put.Accumulate(1);
  EXPECT_DOUBLE_EQ(sets[0]->Level(3).StrengthSum, 0.75);
  sets[0]->output = 12.3456;
  put.WriteDefuzzified();
  // The set's output is written at four significant digits: 12.3456 becomes 12.35.
  EXPECT_DOUBLE_EQ(ValueOf(y), 12.35);

  TTerm add(&Proc());
  Fill(add, y, tsAdd, "1");
  // A crisp action runs during Accumulate: 12.35 + 1 = 13.35. WriteDefuzzified then leaves it
  // unchanged.
  add.Accumulate(0); // performed whatever the strength
  EXPECT_DOUBLE_EQ(ValueOf(y), 13.35);
  add.WriteDefuzzified();
  EXPECT_DOUBLE_EQ(ValueOf(y), 13.35);
}

} // namespace
} // namespace zr::test
