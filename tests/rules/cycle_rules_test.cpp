// Rule sets in one step of the processor cycle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RuleFixture.h"
#include "model/znEF.h"

namespace zr::test {
namespace {

// A formula whose output variable takes twice its input's value.
class DoublingEF : public TEF {
public:
  // Only references to both variables are held, so they must outlive the formula. Calculate writes
  // twice the input, e.g. In 6 gives Out 12.
  DoublingEF(TZantComponent *owner, TVar &in, TVar &out) : TEF(owner), in_(in), out_(out) {}
  void Calculate() override { out_.SetParam("value", RunTimeFloatText(2 * in_.GetParamValue("value"))); }

private:
  TVar &in_;
  TVar &out_;
};

class RuleCycle : public RuleTest {
protected:
  void SetUp() override {
    RuleTest::SetUp();
    // The calculation log is collected so tests can check what the processor step reports.
    ctx().CalcPrn.SetCallback([this](const std::string &line) { calc_.push_back(line); });
    Proc().SetName("P1");
    Proc().SetModesActive();
  }
  // Each rule set made here gets its active parameter set to "0". AddRuleSet alone leaves that
  // parameter at its default, which the test below uses for the set that must not fire.
  TRuleSet &ActiveRuleSet() {
    TRuleSet &rs = AddRuleSet();
    rs.SetParam("active", "0");
    return rs;
  }
  std::vector<std::string> calc_;
};

TEST_F(RuleCycle, RulesSeeFormulaResultsAndEarlierRulesWrites) {
  TVar &in = AddVar("In", 6);
  TVar &out = AddVar("Out", 0);
  TVar &a = AddVar("A", 0);
  TVar &b = AddVar("B", 0);
  TVar &c = AddVar("C", 0);
  // The formula is added to the processor's EFs and registered, so Calculate runs it in the same
  // step as the rule sets.
  Proc().EFs.push_back(std::make_unique<DoublingEF>(&Proc(), in, out));
  Proc().RegisterNew(Proc().EFs.back().get());

  TRuleSet &first = ActiveRuleSet();
  TRule &r1 = first.AddRule();
  Fill(r1.AddCondition(), out, tsGreater, "10"); // 12 only after the formula
  Fill(r1.AddAction(), a, tsAssign, "1");
  TRule &r2 = first.AddRule();
  Fill(r2.AddCondition(), a, tsEqual, "1");
  Fill(r2.AddAction(), b, tsAdd, "1");
  TRuleSet &second = ActiveRuleSet();
  TRule &r3 = second.AddRule();
  Fill(r3.AddCondition(), b, tsEqual, "1");
  Fill(r3.AddAction(), c, tsAssign, "5");
  TRuleSet &inactive = AddRuleSet();
  TRule &r4 = inactive.AddRule();
  Truth(r4.AddCondition(), true);
  Fill(r4.AddAction(), c, tsAdd, "100");

  // Traced values: the formula makes Out 12, so r1 sets A to 1. r2 then sees that A in the same
  // set and raises B to 1. The second set sees B equal to 1 and sets C to 5. The set made by plain
  // AddRuleSet adds nothing, so C ends at 5 rather than 105.
  Proc().PrepareRun();
  Proc().Calculate();
  EXPECT_TRUE(calc_.empty()) << calc_.front();
  EXPECT_EQ(ValueOf(out), 12);
  EXPECT_EQ(ValueOf(a), 1);
  EXPECT_EQ(ValueOf(b), 1);
  EXPECT_EQ(ValueOf(c), 5);
}

TEST_F(RuleCycle, ARuleSetsErrorIsReportedByTheStep) {
  TVar &x = AddVar("X", 0);
  TRuleSet &rs = ActiveRuleSet();
  TRule &r = rs.AddRule();
  Truth(r.AddCondition(), true);
  // Retargeting the action's left operand to the order attribute makes the rule set fail.
  // Calculate must not throw and instead writes exactly one calc-log line starting with the
  // processor's name P1.
  Fill(r.AddAction(), x, tsSubtract, "1000").Left.SetAttr("order");
  Proc().PrepareRun();
  EXPECT_NO_THROW(Proc().Calculate());
  ASSERT_EQ(calc_.size(), 1u);
  EXPECT_EQ(calc_[0].rfind("Ошибка при просчете процессора P1", 0), 0u) << calc_[0];
}

} // namespace
} // namespace zr::test
