// The rule-set component: its keys, its modes, when it runs, and its parameter table.
#include <gtest/gtest.h>

#include <string>

#include "RuleFixture.h"
#include "model/uDatabase.h"
#include "support/TempDir.h"

namespace zr::test {
namespace {

// Each test works on one rule set added in SetUp; RS() dereferences the stored pointer, so it must
// not be called before SetUp has run.
class RuleSetTest : public RuleTest {
protected:
  void SetUp() override {
    RuleTest::SetUp();
    rs_ = &AddRuleSet();
  }
  TRuleSet &RS() { return *rs_; }
  // A rule "true then Hits += 1".
  void AddCountingRule(TVar &hits) {
    // The condition is forced true and the action adds 1, so each Execute of an active set holding
    // this rule raises hits by exactly 1.
    TRule &r = RS().AddRule();
    Truth(r.AddCondition(), true);
    Fill(r.AddAction(), hits, tsAdd, "1");
  }
  TRuleSet *rs_ = nullptr;
};

// Keys match in any case, and each key is read three ways: display text, raw text and numeric
// value. Text keys give value 0. Any key the set does not own, including the empty key and a
// Cyrillic one, reads as "null".
TEST_F(RuleSetTest, KeysInFourForms) {
  RS().SetName("Набор");
  RS().SetComment("заметка");
  RS().SetOrder(12);
  RS().AddRule();
  RS().AddRule();
  RS().SetModesActive();
  struct Case {
    const char *key;
    const char *display;
    const char *raw;
    double value;
  };
  // The three mode keys show one mode: the display text is "Активно" while the raw text is the
  // mode code "0". "NRule" counts the two rules added above.
  const Case cases[] = {
      {"name", "Набор", "Набор", 0},  {"COMMENT", "заметка", "заметка", 0}, {"Order", "12", "12", 12},
      {"active", "Активно", "0", 0},  {"ActMode", "Активно", "0", 0},       {"REQMODE", "Активно", "0", 0},
      {"NRule", "2", "2", 2},         {"status", "null", "null", 0},        {"", "null", "null", 0},
      {"unknown", "null", "null", 0}, {"Имя", "null", "null", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(RS().GetParam(c.key), c.display);
    EXPECT_EQ(RS().GetParamRaw(c.key), c.raw);
    EXPECT_EQ(RS().GetParamValue(c.key), c.value);
  }

  // The input is 254 'a's plus a Cyrillic letter. The stored name is exactly the 254 'a's, so the
  // letter is dropped whole, with no part of it kept.
  const std::string longName = std::string(254, 'a') + "Я";
  RS().SetParam("NAME", longName);
  EXPECT_EQ(RS().Name, std::string(254, 'a'));
  RS().SetParam("comment", "другая");
  EXPECT_EQ(RS().Comment, "другая");
  // A comma decimal is read and the fraction dropped: "33,9" gives order 33.
  RS().SetParam("order", "33,9");
  EXPECT_EQ(RS().Order, 33);
  // Read-only and unknown keys ignore writes, so the rule count stays 2 and Status stays 0.
  for (const char *ignored : {"nrule", "status", "", "unknown"}) {
    RS().SetParam(ignored, "7");
    EXPECT_EQ(RS().Engine.RuleCount(), 2);
    EXPECT_EQ(RS().Status, 0);
  }
}

// Every case starts with both modes active and writes one key, and afterwards the requested and
// actual modes are equal whichever key was written. "1", "Неактивно", 257 and -255 give inactive;
// "0", "2", "Наблюдение" and "Активно" give active.
TEST_F(RuleSetTest, TheActualModeFollowsTheRequest) {
  struct Case {
    const char *key;
    const char *text;
    TComponentMode mode; // both modes after the write, from Active
  };
  const Case cases[] = {
      {"reqmode", "1", cmInactive},        {"actmode", "1", cmInactive},
      {"active", "1", cmInactive},         {"actmode", "2", cmActive},
      {"reqmode", "Наблюдение", cmActive}, {"active", "Неактивно", cmInactive},
      {"active", "Активно", cmActive},     {"active", "0", cmActive},
      {"reqmode", "257", cmInactive},      {"reqmode", "-255", cmInactive},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.text);
    RS().SetModesActive();
    RS().SetParam(c.key, c.text);
    EXPECT_EQ(RS().ReqMode, c.mode);
    EXPECT_EQ(RS().ActMode, c.mode);
  }
  // Starting from inactive, writing the actual mode alone also works: "0" makes the set active,
  // and the display follows.
  RS().SetModesInactive();
  RS().SetParam("actmode", "0");
  EXPECT_EQ(RS().ActMode, cmActive);
  EXPECT_EQ(RS().GetParam("active"), "Активно");
  RS().SetReqMode(cmInactive); // the base setter too
  EXPECT_EQ(RS().ActMode, cmInactive);
}

// Executing an active set with no rules must not throw. With the counting rule each run adds 1 to
// Hits, a request of "1" makes a run do nothing, and "0" resumes counting.
TEST_F(RuleSetTest, ExecuteRunsOnlyActiveRuleSetsWithRules) {
  TVar &hits = AddVar("Hits", 0);
  RS().SetModesActive();
  EXPECT_NO_THROW(RS().Execute());
  AddCountingRule(hits);
  RS().PrepareRun();
  RS().Execute();
  EXPECT_EQ(ValueOf(hits), 1);
  RS().SetParam("reqmode", "1");
  RS().Execute();
  EXPECT_EQ(ValueOf(hits), 1);
  RS().SetParam("reqmode", "0");
  RS().Execute();
  EXPECT_EQ(ValueOf(hits), 2);
}

TEST_F(RuleSetTest, ParameterTablePair) {
  RS().SetName("RS1");
  RS().SetOrder(4);
  RS().AddRule();
  // FillParamTable writes the set into the context's shared table as five 1-based rows: name,
  // comment, order, mode and rule count. ApplyParamTable copies back only the rows flagged "a",
  // comment and mode, so the typed name, order and rule count are ignored.
  RS().FillParamTable();
  TAttrEditor &table = ctx().RuleSetParamTable;
  ASSERT_EQ(table.Count(), 5);
  EXPECT_EQ(table.GetValue(1), "RS1");
  EXPECT_EQ(table.GetValue(3), "4");
  EXPECT_EQ(table.GetValue(4), "Неактивно");
  EXPECT_EQ(table.GetValue(5), "1");

  table.SetValue(1, "Другое");  // "r": not applied
  table.SetValue(2, "заметка"); // "a"
  table.SetValue(3, "9");       // "h": not applied
  table.SetValue(4, "Активно"); // "a"
  table.SetValue(5, "8");       // "r"
  RS().ApplyParamTable();
  EXPECT_EQ(RS().Name, "RS1");
  EXPECT_EQ(RS().Comment, "заметка");
  EXPECT_EQ(RS().Order, 4);
  EXPECT_EQ(RS().ActMode, cmActive);
  EXPECT_EQ(RS().ReqMode, cmActive);
  EXPECT_EQ(RS().Engine.RuleCount(), 1);

  // A table of one row is left alone both ways.
  TempDir dir;
  table.Init();
  // Init empties the table, then a single Comment row flagged "sa" is loaded from a temporary
  // file; the fill keeps the file's text and the apply keeps the set's comment.
  table.LoadFromFile(dir.Write("one.ini", "Comment|Комментарий|из таблицы|sa\n"));
  ASSERT_EQ(table.Count(), 1);
  RS().FillParamTable();
  EXPECT_EQ(table.GetValue(1), "из таблицы");
  RS().ApplyParamTable();
  EXPECT_EQ(RS().Comment, "заметка");
}

} // namespace
} // namespace zr::test
