/*
 * Tests writing rule sets to JSON and reading them back. Text fills an initialised TJSONDoc
 * through WriteRuleSet and returns its text. Read loads a text and passes it to ReadRuleSet,
 * filling a new rule set registered on the fixture's processor. The tests cover a full round trip
 * of rules, terms and fuzzy sets, older keys and counts, malformed members that raise Error, and
 * stored fuzzy levels that must survive as written.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "files/uJSON.h"
#include "files/znFileRules.h"
#include "model/znApp.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "rules/znRules.h"
#include "support/ContextFixture.h"

namespace zr {
namespace {

// Each test gets a fresh application with one processor and one variable whose limits are 0 and
// 100. Every rule set a test creates is registered on that processor.
class FileRules : public test::ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    app = std::make_unique<TApp>();
    p = app->AddProcessor();
    var = static_cast<TVar *>(p->AddAndRegister(ctVar));
    var->SetParam("limitmax", "100");
    var->SetParam("limitmin", "0");
  }
  void TearDown() override {
    // The application is destroyed before the base teardown runs, reversing the order of SetUp.
    app.reset();
    ContextTest::TearDown();
  }
  TRuleSet &NewSet() { return static_cast<TRuleSet &>(*p->AddAndRegister(ctRuleSet)); }
  static std::string Text(TRuleSet &set) {
    TJSONDoc doc;
    doc.Init();
    WriteRuleSet(doc, set);
    return doc.SaveToText();
  }
  // A parse failure is only recorded as a test failure: the new set is still created and
  // ReadRuleSet still runs on it.
  TRuleSet &Read(const std::string &json) {
    TJSONDoc doc;
    EXPECT_TRUE(doc.LoadFromText(json));
    TRuleSet &set = NewSet();
    ReadRuleSet(doc, set);
    return set;
  }

  std::unique_ptr<TApp> app;
  TProc *p = nullptr;
  TVar *var = nullptr;
};

TEST_F(FileRules, RoundTripOfRulesTermsAndFuzzySets) {
  TRuleSet &set = NewSet();
  set.SetName("Правила");
  TRule &rule = set.Engine.AddRule();
  rule.SetName("R1");
  rule.Delay = 3;
  rule.Pulse = true;
  TTerm &cond = rule.AddCondition();
  cond.Sign = tsGreater;
  cond.TermTyp = tkTerm;
  cond.Left.Typ = okVar;
  cond.Left.Order = var->Order;
  cond.Left.SetAttr("value");
  cond.Right.Typ = okConst;
  // The constant is given as text with a comma. After the read its Value is 12.5, so the comma is
  // taken as the decimal mark.
  cond.Right.SetText("12,5");
  TTerm &act = rule.AddAction();
  act.Sign = tsAssign;
  act.TermTyp = tkTerm;
  act.Left.Typ = okVar;
  act.Left.Order = var->Order;
  act.Left.SetAttr("sv");
  act.Right.Typ = okConst;
  act.Right.SetText("1");
  // The 3 becomes the set's level count, as the assertion below confirms.
  TFuzzySet &fs = set.Engine.AddFuzzySet(0, "value", 3);
  fs.Name = "Уровень";
  ASSERT_EQ(fs.fuzzyLevelCount, 3);

  const std::string text = Text(set);
  // Sign and TermTyp are written as quoted numbers: tsGreater as "2" and tkTerm as "1".
  EXPECT_NE(text.find(R"("IF":[{"Sign":"2","TermTyp":"1")"), std::string::npos) << text;
  TRuleSet &back = Read(text);
  EXPECT_EQ(back.Name, "Правила");
  ASSERT_EQ(back.Engine.RuleCount(), 1);
  TRule &r = *back.Engine.Rules[0];
  EXPECT_EQ(r.Delay, 3);
  EXPECT_TRUE(r.Pulse);
  ASSERT_EQ(r.ConditionCount(), 1);
  ASSERT_EQ(r.ActionCount(), 1);
  EXPECT_EQ(r.IF[0]->Left.Attr, "value");
  EXPECT_DOUBLE_EQ(r.IF[0]->Right.Value, 12.5);
  ASSERT_EQ(back.Engine.FuzzySetCount(), 1);
  EXPECT_EQ(back.Engine.FuzzySets[0]->Name, "Уровень");
  // Writing the re-read set must reproduce the text exactly, so the read neither loses nor
  // reorders anything.
  EXPECT_EQ(Text(back), text) << "a second write gives the same text";
}

TEST_F(FileRules, ModesNamesOldKindsAndCounts) {
  // ActMode 1 combined with ReqMode 0 still reads back as ActMode 0.
  TRuleSet &a = Read(R"({"ActMode":"1","ReqMode":"0"})");
  EXPECT_EQ(a.ReqMode, 0);
  EXPECT_EQ(a.ActMode, 0);
  // The single older Active flag sets both modes to 1.
  TRuleSet &b = Read(R"({"Active":"1"})");
  EXPECT_EQ(b.ReqMode, 1);
  EXPECT_EQ(b.ActMode, 1);

  // This older rule has an empty Name, so it takes its Comment text as the name. AN 0 reads no
  // condition even though IF holds one item. LeftTyp 2 is the old code for a variable.
  TRuleSet &c = Read(R"({"Rules":[{"Name":"","Comment":"Описание","AN":"0","CN":"1",)"
                     R"("IF":[{"Sign":"1"}],"THEN":[{"Sign":"6","LeftTyp":"2","LeftAttr":"sv"}]}]})");
  TRule &r = *c.Engine.Rules[0];
  EXPECT_EQ(r.Name, "Описание");
  EXPECT_EQ(r.ConditionCount(), 0) << "AN 0 reads no condition";
  ASSERT_EQ(r.ActionCount(), 1);
  EXPECT_EQ(r.THEN[0]->Left.Typ, okVar) << "an old kind 2 is a variable";

  // When the older na count is present it overrides AN, so the one IF item is read.
  TRuleSet &d = Read(R"({"Rules":[{"na":"1","AN":"0","IF":[{"Sign":"1"}]}]})");
  EXPECT_EQ(d.Engine.Rules[0]->ConditionCount(), 1) << "the older count wins when present";

  // A non-numeric Delay and a Sign of 300 both make the read throw.
  EXPECT_THROW(Read(R"({"Rules":[{"Delay":"x"}]})"), Error);
  EXPECT_THROW(Read(R"({"Rules":[{"AN":"1","IF":[{"Sign":"300"}]}]})"), Error);
}

TEST_F(FileRules, StoredLevelsSurviveWhateverTheDefaults) {
  const char *levels = R"("Levels":[{"name":"Low","a0":"1","a1":"2","a2":"3","a3":"4","sred":"2.5"},)"
                       R"({"name":"Mid","a0":"3","a1":"4","a2":"5","a3":"6","sred":"4.5"},)"
                       R"({"name":"High","a0":"5","a1":"6","a2":"7","a3":"8","sred":"6.5","color":"255"}])";
  // A set on the variable, one whose variable is gone, and one over equal limits.
  auto *flat = static_cast<TVar *>(p->AddAndRegister(ctVar));
  flat->SetParam("limitmax", "0");
  flat->SetParam("limitmin", "0");
  // In all three cases the levels stored in the file are kept as written, along with varOrder 7,
  // whatever levels the variable or its limits would otherwise give.
  for (const char *varID : {"0", "-1", "1"}) {
    TRuleSet &set = Read(std::string(R"({"FuzzySets":[{"name":"F","varOrder":"7","varID":")") + varID +
                         R"(","attr":"value","fuzzyLevelCount":"3",)" + levels + "}]}");
    ASSERT_EQ(set.Engine.FuzzySetCount(), 1);
    const TFuzzySet &fs = *set.Engine.FuzzySets[0];
    ASSERT_EQ(fs.fuzzyLevelCount, 3) << varID;
    EXPECT_EQ(fs.varOrder, 7);
    // Levels are numbered from 1, so Level(1) is the first stored entry.
    EXPECT_EQ(fs.Level(1).Name, "Low");
    EXPECT_DOUBLE_EQ(fs.Level(2).a1, 4);
    EXPECT_DOUBLE_EQ(fs.Level(3).sred, 6.5);
    // Only the third level stores a color.
    EXPECT_EQ(fs.Level(3).color, 255);
  }
}

} // namespace
} // namespace zr
