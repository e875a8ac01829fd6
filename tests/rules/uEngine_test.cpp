// The rule engine: linking operands and fuzzy sets, crisp and fuzzy passes, and operands whose
// components were deleted or moved since the link.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "RuleFixture.h"
#include "model/znError.h"
#include "model/znVS.h"

namespace zr::test {
namespace {

// Each test gets one fresh rule set in rs_, made in SetUp. Engine() is that set's TFRuleSet, so
// every rule and fuzzy set the test adds belongs to it.
class EngineTest : public RuleTest {
protected:
  void SetUp() override {
    RuleTest::SetUp();
    rs_ = &AddRuleSet();
  }
  TFRuleSet &Engine() { return rs_->Engine; }
  // A fuzzy set over the variable's "value" with three default levels over 0..100.
  TFuzzySet &Set3(const TVar &v) {
    // The variable is passed by its list index in the processor. MakeDefaultLevels then replaces
    // the levels with L, M and H over 0..100. The tests below rely on M's centre being 50 and H's
    // being 87.5.
    TFuzzySet &s = Engine().AddFuzzySet(Proc().IndexOfComponent(&v), "value", 3);
    s.MakeDefaultLevels(3, 0, 100);
    return s;
  }
  // The right operand only names the level. Link resolves it against the sets into
  // Right.FuzzySetIndex.
  static TTerm &Is(TTerm &t, const TVar &v, TTermSign sign, const std::string &level) {
    Fill(t, v, sign, "");
    t.Right.Typ = okFuzzyLevel;
    t.Right.Text = level;
    return t;
  }
  TRuleSet *rs_ = nullptr;
};

TEST_F(EngineTest, LinkBindsTheLastSetOverTheLeftVariableAndSetsFuzzyMode) {
  TVar &x = AddVar("X", 0);
  TVar &y = AddVar("Y", 0);
  // Sets 0 and 2 lie over X and set 1 over Y, so the term on X must bind to 2, the later of its
  // two sets.
  Set3(x);
  Set3(y);
  Set3(x);
  TRule &r = Engine().AddRule();
  TTerm &onX = Is(r.AddCondition(), x, tsIs, "M");
  TTerm &onY = Is(r.AddCondition(), y, tsIs, "M");
  TTerm &constant = Truth(r.AddCondition(), true);
  // A stale index on a term whose operands are no variable and level is cleared to -1 by Link.
  constant.Right.FuzzySetIndex = 1;
  // The sign is tsAdd here, yet the action over Y still gets set 1.
  TTerm &action = Is(r.AddAction(), y, tsAdd, "1");
  Engine().Link();
  EXPECT_EQ(onX.Right.FuzzySetIndex, 2);
  EXPECT_EQ(onX.Right.FuzzySet(), Engine().FuzzySets[2].get());
  EXPECT_EQ(onY.Right.FuzzySetIndex, 1);
  EXPECT_EQ(constant.Right.FuzzySetIndex, -1);
  EXPECT_EQ(action.Right.FuzzySetIndex, 1);
  EXPECT_TRUE(Engine().FuzzyMode);

  // Set 0 is as good as any other.
  Engine().DeleteFuzzySet(2);
  // Only set 0, over X, is left, so the term on Y has no set to bind.
  Engine().DeleteFuzzySet(1);
  Engine().Link();
  EXPECT_EQ(onX.Right.FuzzySetIndex, 0);
  EXPECT_EQ(onY.Right.FuzzySetIndex, -1);
  EXPECT_EQ(onY.Right.FuzzySet(), nullptr);

  // What makes a rule set fuzzy: "is" in a condition or in an action, and at least one set.
  struct Case {
    TTermSign condition;
    TTermSign action;
    bool withSets;
    bool fuzzy;
  };
  // In the third row "is" sits in the wrong place on both sides, so it does not count. Only the
  // last row removes the sets.
  const Case cases[] = {{tsIs, tsAdd, true, true},
                        {tsGreater, tsIsAction, true, true},
                        {tsIsAction, tsIs, true, false},
                        {tsGreater, tsAdd, true, false},
                        {tsIs, tsIsAction, false, false}};
  for (const Case &c : cases) {
    onX.Sign = onY.Sign = c.condition;
    action.Sign = c.action;
    // The deletion happens only in the last case, so every earlier case still has set 0.
    if (!c.withSets) Engine().DeleteFuzzySet(0);
    Engine().Link();
    EXPECT_EQ(Engine().FuzzyMode, c.fuzzy) << int(c.condition) << " " << int(c.action);
  }
  // Without rules the link leaves everything as it was.
  Engine().FuzzyMode = true;
  // This removes the only rule, so Link finds no rules to look at.
  Engine().DeleteRule(0);
  Engine().Link();
  EXPECT_TRUE(Engine().FuzzyMode);
}

TEST_F(EngineTest, LinkDerivesIdsOnlyForComponentsOfTheOperandsKind) {
  TVar &x = AddVar("X", 0);
  TVarSet &set = static_cast<TVarSet &>(*Proc().AddAndRegister(ctVarSet));
  // The second processor gets list index 1, which is the ID the "processor" case expects.
  TProc &other = *App().AddProcessor();
  TZantComponent &foreignVar = *other.AddAndRegister(ctVar);
  struct Case {
    const char *what;
    TOperandKind kind;
    std::int32_t order;
    std::int32_t id;
  };
  // An ID is the component's index among those of the operand's kind in the owning processor. An
  // Order from another kind, from another processor, or on a non-component kind gives -1.
  const Case cases[] = {
      {"variable", okVar, x.Order, 0},
      {"variable set", okVarSet, set.Order, 0},
      {"rule set", okRuleSet, rs_->Order, 0},
      {"processor", okProc, other.Order, 1},
      {"own processor", okProc, Proc().Order, 0},
      {"a set's Order on a variable operand", okVar, set.Order, -1},
      {"another processor's variable", okVar, foreignVar.Order, -1},
      {"a variable's Order on a processor operand", okProc, x.Order, -1},
      {"unknown Order", okVar, 9999, -1},
      {"no Order", okVar, -1, -1},
      {"constant with an old Order", okConst, x.Order, -1},
      {"true with an old Order", okTrue, x.Order, -1},
      {"fuzzy level with an old Order", okFuzzyLevel, x.Order, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TTermVar op(&Proc());
    op.Typ = c.kind;
    op.Order = c.order;
    // ID, Text and Value are preset so that a failed link shows that only ID is reset and the old
    // value and text survive.
    op.ID = 5;
    op.Text = "kept";
    op.Value = 2;
    op.Link();
    EXPECT_EQ(op.ID, c.id);
    if (c.id < 0) {
      EXPECT_EQ(op.GetValue(), 2);
      EXPECT_EQ(op.GetText(), "kept");
    }
  }
}

TEST_F(EngineTest, CrispPassActsAtOnceInListOrder) {
  TVar &a = AddVar("A", 0);
  TVar &b = AddVar("B", 0);
  // The list order is second, first, third. Pass one: second sees A=0, first sets A=5, third adds
  // 10. Pass two: second adds 1 and third adds 10, giving 21.
  TRule &second = Engine().AddRule(); // reads what the next rule writes: sees it one pass later
  Fill(second.AddCondition(), a, tsEqual, "5");
  Fill(second.AddAction(), b, tsAdd, "1");
  TRule &first = Engine().AddRule();
  Truth(first.AddCondition(), true);
  Fill(first.AddAction(), a, tsAssign, "5");
  TRule &third = Engine().AddRule();
  Fill(third.AddCondition(), a, tsEqual, "5");
  Fill(third.AddAction(), b, tsAdd, "10");
  Engine().Link();
  Engine().Execute();
  EXPECT_EQ(ValueOf(a), 5);
  EXPECT_EQ(ValueOf(b), 10);
  Engine().Execute();
  EXPECT_EQ(ValueOf(b), 21);
}

TEST_F(EngineTest, FuzzyPassWritesWeightedAverageOfCentres) {
  TVar &x = AddVar("X", 40);
  TVar &y = AddVar("Y", -1);
  Set3(x);
  Set3(y);
  // Each rule maps one X level to the opposite Y level, with M mapped to itself.
  const char *map[][2] = {{"L", "H"}, {"M", "M"}, {"H", "L"}};
  for (const auto &m : map) {
    TRule &r = Engine().AddRule();
    Is(r.AddCondition(), x, tsIs, m[0]);
    Is(r.AddAction(), y, tsIsAction, m[1]);
  }
  Engine().Link();
  ASSERT_TRUE(Engine().FuzzyMode);
  Engine().Execute();
  // L 0.4 -> H (87.5), M 0.6 -> M (50).
  EXPECT_DOUBLE_EQ(ValueOf(y), 65);
  // Rules[0] is the L -> H rule; its strength is X's membership in L.
  EXPECT_DOUBLE_EQ(Engine().Rules[0]->strength, 0.4);

  SetValue(x, 10);
  Engine().Execute(); // L 1 -> 87.5
  EXPECT_DOUBLE_EQ(ValueOf(y), 87.5);
  SetValue(x, 31.234); // 0.75064 x 87.5 + 0.24936 x 50 = 78.149
  Engine().Execute();
  EXPECT_DOUBLE_EQ(ValueOf(y), 78.15) << "written in 4 digits";

  // Kept as designed: a set that no rule gave strength writes 0.
  SetValue(x, 150);
  Engine().Execute();
  EXPECT_EQ(ValueOf(y), 0);
}

// A centre that is no finite number (as a file read without checks could give) makes an output that
// is none: the variable keeps its value, and the set is told once while it lasts.
TEST_F(EngineTest, AFuzzyOutputThatIsNoFiniteNumberIsNotWrittenAndToldOnceWhileItLasts) {
  // calc collects every line sent to the calculation printer, so the test can count messages.
  std::vector<std::string> calc;
  ctx().CalcPrn.SetCallback([&](const std::string &t) { calc.push_back(t); });
  TVar &x = AddVar("X", 50);
  TVar &y = AddVar("Y", 7);
  Set3(x);
  TFuzzySet &out = Set3(y);
  out.SetName("Пар");
  TRule &r = Engine().AddRule();
  Is(r.AddCondition(), x, tsIs, "M");
  Is(r.AddAction(), y, tsIsAction, "M"); // two terms on the one set
  Is(r.AddAction(), y, tsIsAction, "H");
  Engine().Link();
  const std::string told = "Ошибка: выход нечеткого множества Пар не является конечным числом, Y сохраняет "
                           "прежнее значение";
  for (const double centre :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(centre);
    calc.clear();
    // Level 2 is M. At X=50 both actions fire with equal strength, so a non-finite M centre makes
    // the weighted average non-finite.
    out.Level(2).sred = centre;
    // Three passes still give one message, because it is told once while the fault lasts.
    for (int step = 0; step < 3; ++step)
      Engine().Execute();
    EXPECT_EQ(ValueOf(y), 7);
    EXPECT_EQ(calc, std::vector<std::string>{told});
    // A finite output ends the fault and is written; the next fault is told anew.
    out.Level(2).sred = 50;
    Engine().Execute();
    // Equal strengths average the M and H centres: (50 + 87.5) / 2 = 68.75.
    EXPECT_DOUBLE_EQ(ValueOf(y), (50 + 87.5) / 2);
    EXPECT_EQ(calc.size(), 1u);
    // Y goes back to 7 so that the next centre's "keeps its value" check means something.
    SetValue(y, 7);
  }
}

TEST_F(EngineTest, FuzzyStrengthIsTheStrongestGroupsWeakestCondition) {
  // Memberships 0.8, 0.3, 0.9 and 1.0 from four variables on a rising ramp.
  const double values[] = {80, 30, 90, 100};
  std::vector<TVar *> vars;
  for (int i = 0; i < 4; ++i) {
    vars.push_back(&AddVar("V" + std::to_string(i), values[i]));
    // Set i lies over variable i. Level Up rises from 0 at 0 to 1 at 100, so membership is
    // value/100.
    TFuzzySet &s = Engine().AddFuzzySet(i, "value", 3);
    s.SetLevelCount(0);
    s.AddLevel("Up", 0, 100, 200, 200);
  }
  TVar &out = AddVar("Out", 0);
  TRule &r = Engine().AddRule();
  // The separators split the conditions into groups {V0}, {V1} and {V2, V3}. Each group's weakest
  // is 0.8, 0.3 and min(0.9, 1.0) = 0.9, and the strongest of these is 0.9.
  Is(r.AddCondition(), *vars[0], tsIs, "Up");
  Separator(r.AddCondition());
  Is(r.AddCondition(), *vars[1], tsIs, "Up");
  Separator(r.AddCondition());
  Is(r.AddCondition(), *vars[2], tsIs, "Up");
  Is(r.AddCondition(), *vars[3], tsIs, "Up");
  Fill(r.AddAction(), out, tsAdd, "1");
  r.Pulse = true; // pulse, events and delay play no part in fuzzy mode
  r.Delay = 5;
  r.EventType = etEveryNth;
  r.MaxEventCount = 9;
  Engine().Link();
  Engine().Execute();
  EXPECT_DOUBLE_EQ(r.strength, 0.9);
  Engine().Execute();
  // The add ran on both passes, and neither the event counter nor the delay counter moved.
  EXPECT_EQ(ValueOf(out), 2);
  EXPECT_EQ(r.EventCounter, 0);
  EXPECT_EQ(r.DelayCounter, 0);
}

TEST_F(EngineTest, MixedRuleSetRunsOtherActionsAtAnyStrength) {
  // X=500 lies outside 0..100, so L's membership is 0.
  TVar &x = AddVar("X", 500); // outside every level: strength 0
  TVar &y = AddVar("Y", 0);
  TVar &z = AddVar("Z", 0);
  Set3(x);
  TRule &r = Engine().AddRule();
  Is(r.AddCondition(), x, tsIs, "L");
  Fill(r.AddAction(), y, tsAssign, "7");
  Fill(r.AddAction(), z, tsAdd, "1");
  Engine().Link();
  ASSERT_TRUE(Engine().FuzzyMode);
  Engine().Execute();
  Engine().Execute();
  EXPECT_EQ(r.strength, 0);
  // The crisp actions ran on both passes even though the fuzzy strength is 0.
  EXPECT_EQ(ValueOf(y), 7);
  EXPECT_EQ(ValueOf(z), 2);
}

TEST_F(EngineTest, OperandsFollowDeletionsMadeAfterTheLink) {
  TVar &gone = AddVar("Gone", 0);
  TVar &target = AddVar("Target", 10);
  AddVar("Third", 0);
  // The variables are Gone, Target and Third at 0, 1, 2. set0 and other0 exist only so their
  // deletion shifts set1 and other1 up by one.
  TVarSet &set0 = static_cast<TVarSet &>(*Proc().AddAndRegister(ctVarSet));
  TVarSet &set1 = static_cast<TVarSet &>(*Proc().AddAndRegister(ctVarSet));
  TRuleSet &other0 = AddRuleSet();
  TRuleSet &other1 = AddRuleSet();
  other1.AddRule();
  other1.AddRule();
  TRule &r = Engine().AddRule();
  TTerm &onSet = OnComponent(r.AddCondition(), okVarSet, set1, "order", tsGreater, "0");
  OnComponent(r.AddCondition(), okRuleSet, other1, "nrule", tsEqual, "2");
  TTerm &add = Fill(r.AddAction(), target, tsAdd, "1");
  Engine().Link();
  // The link recorded Target at index 1, before any deletion.
  ASSERT_EQ(add.Left.ID, 1);
  const std::int32_t setOrder = set1.Order;

  Proc().DeleteVar(Proc().IndexOfComponent(&gone));
  Proc().DeleteVarSet(Proc().IndexOfComponent(&set0));
  // Removing other0 moves other1 up, and its "nrule" condition (2 rules) still holds.
  Proc().DeleteRuleSet(Proc().IndexOfComponent(&other0));
  EXPECT_TRUE(r.Execute());
  EXPECT_EQ(ValueOf(target), 11) << "the variable that moved up";
  EXPECT_EQ(add.Left.ID, 0);
  // The "order" condition read set1's Order, which is not its list index.
  EXPECT_EQ(onSet.Left.Value, setOrder);
  EXPECT_EQ(add.Left.GetCaption(), "Target.value");

  // An action whose variable is gone acts on nothing, and the rule does not count as fired.
  Proc().DeleteVar(Proc().IndexOfComponent(&target));
  // Target is gone, so the action has nothing to act on and the rule reports that it did not fire.
  EXPECT_FALSE(r.Execute());
  EXPECT_FALSE(r.ResultC);
  EXPECT_EQ(add.Left.Value, 11);
  EXPECT_EQ(add.Left.ID, -1);
  // After the deletions Vars[0] is Third.
  EXPECT_EQ(ValueOf(*Proc().Vars[0]), 0) << "Third is untouched";
  EXPECT_EQ(add.Left.GetCaption(), "");
  // A missing left operand is shown as "-" in the term's text.
  EXPECT_EQ(add.GetText(), "- += 1");

  // A condition whose set or rule set is gone never holds, whatever it read last.
  Proc().DeleteVarSet(0);
  Proc().DeleteRuleSet(Proc().IndexOfComponent(&other1));
  EXPECT_FALSE(onSet.Execute());
  // IF[1] is the condition on other1's rule count.
  EXPECT_FALSE(r.IF[1]->Execute());
  EXPECT_EQ(onSet.Left.Value, setOrder);
}

TEST_F(EngineTest, AnOperandGoneWhileRunningIsToldOncePerLinkByTheRuleSet) {
  std::vector<std::string> calc;
  ctx().CalcPrn.SetCallback([&](const std::string &t) { calc.push_back(t); });
  TVar &aux = AddVar("Aux", 50);
  TVar &feed = AddVar("Feed", 135);
  rs_->SetName("Защита");
  rs_->SetParam("reqmode", "0");
  TRule &r = Engine().AddRule();
  r.SetComment("Высокая");
  Fill(r.AddCondition(), aux, tsGreater, "10");
  Fill(r.AddAction(), feed, tsAssign, "5");
  TRule &off = Engine().AddRule();
  // With Active at 1 this rule is the one the message check calls off. It reads the same variable
  // but adds no line.
  off.Active = 1;
  Fill(off.AddCondition(), aux, tsGreater, "10");
  Fill(off.AddAction(), feed, tsAssign, "7");
  // PrepareRun comes first, then one pass fires the first rule and writes 5.
  rs_->PrepareRun();
  rs_->Execute();
  ASSERT_EQ(ValueOf(feed), 5);
  // The Order is saved before the deletion because the message quotes the missing variable's
  // Order.
  const std::int32_t order = aux.Order;

  Proc().DeleteVar(Proc().IndexOfComponent(&aux));
  SetValue(feed, 135);
  // Three passes with the variable gone: the condition fails each time, Feed stays 135, and only
  // one line is printed.
  for (int step = 0; step < 3; ++step)
    rs_->Execute();
  EXPECT_EQ(ValueOf(feed), 135);
  const std::string line =
      "Ошибка: операнд правила \"Высокая\" набора правил Защита ссылается на отсутствующую "
      "переменную (порядковый номер " +
      std::to_string(order) + "), условие не выполняется";
  EXPECT_EQ(calc, std::vector<std::string>{line}) << "once; the rule that is off is not told";

  // The run's preparation tells it (the processor's report), so its steps do not.
  calc.clear();
  rs_->PrepareRun();
  rs_->Execute();
  EXPECT_TRUE(calc.empty());
  EXPECT_EQ(ValueOf(feed), 135);
}

TEST_F(EngineTest, FuzzySetVariableIndexFollowsDeletions) {
  TVar &gone = AddVar("Gone", 0);
  TVar &x = AddVar("X", 0);
  TFuzzySet &s = Set3(x);
  Engine().AddRule();
  // A wrong varID is planted. The rule is added because Link with no rules changes nothing.
  s.varID = 7;
  Engine().Link();
  EXPECT_EQ(s.varID, 1);
  Proc().DeleteVar(Proc().IndexOfComponent(&gone));
  // VarIndex follows the deletion without a new Link: X moves from 1 to 0, then is gone.
  EXPECT_EQ(s.VarIndex(), 0);
  Proc().DeleteVar(0);
  EXPECT_EQ(s.VarIndex(), -1);
}

TEST_F(EngineTest, ErrorsOfTheComponentsReachTheCaller) {
  TVar &x = AddVar("X", 0);
  TRule &r = Engine().AddRule();
  Truth(r.AddCondition(), true);
  TTerm &t = Fill(r.AddAction(), x, tsSubtract, "1000");
  // The action subtracts 1000 from X's Order, which would make it negative, and that raises Error
  // once the set runs.
  t.Left.SetAttr("order"); // a negative Order is refused
  Engine().Link();
  EXPECT_NO_THROW(rs_->Execute()) << "an Inactive rule set runs nothing";
  // With "active" at "0" the set does run, so the refusal reaches the caller as Error.
  rs_->SetParam("active", "0");
  EXPECT_THROW(rs_->Execute(), Error);
}

TEST_F(EngineTest, AddingFuzzySets) {
  TVar &x = AddVar("X", 0);
  TFuzzySet &s = Engine().AddFuzzySet(0, "value", 5);
  EXPECT_EQ(s.varID, 0);
  EXPECT_EQ(s.varOrder, x.Order);
  EXPECT_EQ(s.attr, "value");
  ASSERT_EQ(s.fuzzyLevelCount, 5);
  // Five default levels span the variable's limitmin..limitmax, from the first level's a0 to the
  // last level's a3.
  EXPECT_EQ(s.Level(1).a0, x.GetParamValue("limitmin"));
  EXPECT_EQ(s.Level(5).a3, x.GetParamValue("limitmax"));

  // Only X exists, at index 0, so -1, 1 and 1000 name no variable: no id, no order, no levels, and
  // the attribute cut to 30 bytes.
  for (std::int32_t index : {-1, 1, 1000}) {
    TFuzzySet &none = Engine().AddFuzzySet(index, "Очень-длинный-атрибут-переменной", 3);
    EXPECT_EQ(none.varID, -1);
    EXPECT_EQ(none.varOrder, -1);
    EXPECT_EQ(none.fuzzyLevelCount, 0);
    EXPECT_EQ(none.attr, "Очень-длинный-ат"); // 30 bytes
  }
  // limitmax is set equal to limitmin, and an empty range gives no default levels.
  x.SetParam("limitmax", RunTimeFloatText(x.GetParamValue("limitmin")));
  EXPECT_EQ(Engine().AddFuzzySet(0, "value", 3).fuzzyLevelCount, 0) << "an empty range";

  // A negative fuzzy set capacity is taken without error. The rule capacity is clamped into
  // 0..1000.
  Engine().SetFuzzySetCapacity(-1);
  Engine().SetRuleCapacity(0);
  EXPECT_EQ(Engine().Rules.capacity(), 0u);
  Engine().SetRuleCapacity(5000);
  EXPECT_EQ(Engine().Rules.capacity(), 1000u);
  // There are no rules to delete, and only sets 0..4 exist, so index 9 is out of range.
  EXPECT_THROW(Engine().DeleteRule(0), Error);
  EXPECT_THROW(Engine().ExchangeFuzzySets(0, 9), Error);
  Engine().ExchangeFuzzySets(0, 1);
  // After the exchange, the set at index 1 is the first one made, over X.
  EXPECT_EQ(Engine().FuzzySets[1]->varID, 0);
}

} // namespace
} // namespace zr::test
