// Crisp rules: grouping, pulse, event counting, delay; the rule's one-line text and display texts.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "RuleFixture.h"
#include "model/znError.h"

namespace zr::test {
namespace {

// This fixture adds two variables, X as the condition input and Hits as a counter that the rule's
// action raises.
class RuleRun : public RuleTest {
protected:
  void SetUp() override {
    RuleTest::SetUp();
    x_ = &AddVar("X", 0);
    hits_ = &AddVar("Hits", 0);
  }
  // A rule "X > 0 then Hits += 1".
  TRule MakeRule() {
    TRule r(&Proc());
    Fill(r.AddCondition(), *x_, tsGreater, "0");
    Fill(r.AddAction(), *hits_, tsAdd, "1");
    return r;
  }
  // Runs the rule once per given condition value; the evaluations (from 1) whose actions ran.
  std::vector<int> Fired(TRule &r, const std::vector<bool> &conditions) {
    std::vector<int> fired;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
      // X = 1 makes the condition X > 0 hold, and X = 0 makes it fail.
      SetValue(*x_, conditions[i] ? 1 : 0);
      const double before = ValueOf(*hits_);
      r.Execute();
      // An evaluation counts as fired when the action changed Hits.
      if (ValueOf(*hits_) != before) fired.push_back(static_cast<int>(i) + 1);
    }
    return fired;
  }
  TVar *x_ = nullptr;
  TVar *hits_ = nullptr;
};

// Conditions written as T (holds), F (does not), | (separator) and 0 (unedited, skipped).
TEST_F(RuleRun, AndGroupsJoinedByOr) {
  // An empty group holds, so "|", "F|" and "F||F" are true. Unedited terms are skipped, so "T0" is
  // true and "F0" is false, while "0" alone forms an empty group and holds.
  const std::pair<const char *, bool> cases[] = {
      {"T", true},   {"F", false},   {"TT", true},     {"TF", false},   {"FT", false}, {"F|T", true},
      {"T|F", true}, {"F|F", false}, {"TF|FT", false}, {"TF|TT", true}, {"|", true},   {"F|", true},
      {"|F", true},  {"F||F", true}, {"F0", false},    {"T0", true},    {"0", true},   {"F|0", true},
  };
  for (const auto &[pattern, expected] : cases) {
    SCOPED_TRACE(pattern);
    TRule r(&Proc());
    for (const char *p = pattern; *p != '\0'; ++p) {
      TTerm &t = r.AddCondition();
      if (*p == '|')
        Separator(t);
      else if (*p != '0')
        Truth(t, *p == 'T');
    }
    Fill(r.AddAction(), *hits_, tsAdd, "1");
    SetValue(*hits_, 0);
    // Execute returns whether the actions ran, which matches ResultC.
    EXPECT_EQ(r.Execute(), expected);
    EXPECT_EQ(r.ResultC, expected);
    EXPECT_EQ(ValueOf(*hits_), expected ? 1 : 0);
  }
}

TEST_F(RuleRun, EveryConditionIsEvaluated) {
  TRule r(&Proc());
  Truth(r.AddCondition(), false);
  TTerm &later = Fill(r.AddCondition(), *x_, tsGreater, "0");
  Fill(r.AddAction(), *hits_, tsAdd, "1");
  SetValue(*x_, 3);
  r.Execute();
  // The second condition still records the value it read, 3, even though the first condition was
  // false.
  EXPECT_EQ(later.OldLeftValue, 3) << "no short cut after a false condition";
}

TEST_F(RuleRun, PulseActsOnTheRisingEdgeOnly) {
  TRule r = MakeRule();
  r.Pulse = true;
  // The rule acts only when the condition becomes true after being false, at evaluations 1 and 5.
  // While it stays true, ResultA is true and ResultC reads false.
  EXPECT_EQ(Fired(r, {true, true, true, false, true, true}), (std::vector<int>{1, 5}));
  EXPECT_TRUE(r.ResultA);
  EXPECT_FALSE(r.ResultC) << "a held pulse reads false";
}

TEST_F(RuleRun, EventCounting) {
  struct Case {
    const char *what;
    TRuleEventType type;
    std::int32_t max;
    std::int32_t startCounter;
    std::vector<int> fired;    // over 7 true evaluations
    std::int32_t counterAfter; // after them
    std::uint8_t activeAfter;
  };
  // With etEveryNth and max 3 the counter runs 1, 2 and then fires and returns to 0. With
  // etStopAfterN the rule fires twice and then sets Active to 1. Type 0 fires every time while the
  // counter still wraps. With no period, the rule fires every time and the count reaches 7. A
  // counter loaded at 5 fires at once and resets to 0. A counter at the top value stays there.
  const Case cases[] = {
      {"every third", etEveryNth, 3, 0, {3, 6}, 1, 0},
      {"stop after two", etStopAfterN, 2, 0, {1, 2}, 0, 1},
      {"counting only", 0, 2, 0, {1, 2, 3, 4, 5, 6, 7}, 1, 0},
      {"no period", etEveryNth, 0, 0, {1, 2, 3, 4, 5, 6, 7}, 7, 0},
      {"counter loaded above its limit", etEveryNth, 3, 5, {1, 4, 7}, 0, 0},
      {"counter at the top stays there",
       0,
       0,
       std::numeric_limits<std::int32_t>::max(),
       {1, 2, 3, 4, 5, 6, 7},
       std::numeric_limits<std::int32_t>::max(),
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TRule r = MakeRule();
    r.EventType = c.type;
    r.MaxEventCount = c.max;
    r.EventCounter = c.startCounter;
    EXPECT_EQ(Fired(r, std::vector<bool>(7, true)), c.fired);
    EXPECT_EQ(r.EventCounter, c.counterAfter);
    EXPECT_EQ(r.Active, c.activeAfter);
  }

  TRule r = MakeRule();
  r.EventType = etEveryNth;
  r.MaxEventCount = 3;
  std::vector<std::int32_t> counters;
  for (int i = 0; i < 6; ++i) {
    Fired(r, {true});
    counters.push_back(r.EventCounter);
  }
  // The counter returns to 0 on every third evaluation that holds.
  EXPECT_EQ(counters, (std::vector<std::int32_t>{1, 2, 0, 1, 2, 0}));
  Fired(r, {false});
  EXPECT_EQ(r.EventCounter, 0) << "false evaluations do not count";
}

TEST_F(RuleRun, Delay) {
  struct Case {
    const char *what;
    std::int32_t delay;
    std::int32_t startCounter;
    std::vector<bool> conditions;
    std::vector<int> fired;
  };
  // A delay of d acts on the d-th evaluation after it starts, even if the condition has gone false
  // by then. A delay of 1 acts at once. A delay that is running is not restarted. A negative
  // counter waits for a true condition. A counter above the delay acts on the next evaluation.
  const Case cases[] = {
      {"three, true once", 3, 0, {true, false, false, false, false}, {3}},
      {"one acts at once", 1, 0, {true, false, true}, {1, 3}},
      {"a running delay is not restarted", 2, 0, {true, true, true, true}, {2, 4}},
      {"a negative counter is idle", 2, -5, {false, true, false}, {3}},
      {"a counter loaded above the delay ends at once", 3, 7, {false, false}, {1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TRule r = MakeRule();
    r.Delay = c.delay;
    r.DelayCounter = c.startCounter;
    EXPECT_EQ(Fired(r, c.conditions), c.fired);
  }
}

TEST_F(RuleRun, OffOrIncompleteRulesChangeNothing) {
  struct Case {
    const char *what;
    bool conditions;
    bool actions;
    std::uint8_t active;
  };
  // Active 0 means on, and any other value means off.
  const Case cases[] = {{"no actions", true, false, 0},
                        {"no conditions", false, true, 0},
                        {"switched off", true, true, 1},
                        {"any non-zero Active is off", true, true, 2}};
  SetValue(*x_, 5);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TRule r(&Proc());
    if (c.conditions) Fill(r.AddCondition(), *x_, tsGreater, "0");
    if (c.actions) Fill(r.AddAction(), *hits_, tsAdd, "1");
    r.Active = c.active;
    r.ResultC = true;
    r.EventCounter = 4;
    r.Delay = 2;
    r.DelayCounter = 1;
    // An off or incomplete rule evaluates nothing. Its results, counters and X's last read value
    // stay as they were, and ExecuteFuzzy gives 0.
    EXPECT_FALSE(r.Execute());
    EXPECT_TRUE(r.ResultC);
    EXPECT_EQ(r.EventCounter, 4);
    EXPECT_EQ(r.DelayCounter, 1);
    EXPECT_EQ(ValueOf(*hits_), 0);
    if (c.conditions) {
      EXPECT_EQ(r.IF[0]->OldLeftValue, 0);
    }
    EXPECT_EQ(r.ExecuteFuzzy(), 0);
  }
}

TEST_F(RuleRun, AnActionThatIsNoActionMakesTheResultFalse) {
  TRule r = MakeRule();
  // The X > 100 action is a comparison, not a write, so the rule's result becomes false after Hits
  // has already been raised.
  Fill(r.AddAction(), *x_, tsGreater, "100");
  SetValue(*x_, 1);
  EXPECT_FALSE(r.Execute());
  EXPECT_FALSE(r.ResultC);
  EXPECT_EQ(ValueOf(*hits_), 1) << "the actions before it ran";
}

TEST_F(RuleRun, OneLineText) {
  TVar &y = AddVar("Y", 0);
  TRule r(&Proc());
  // A rule with no terms still prints its two keywords and their spacing.
  EXPECT_EQ(r.GetText(), "ЕСЛИ    ТО  ");
  Fill(r.AddCondition(), *x_, tsGreater, "5");
  Fill(r.AddAction(), y, tsAssign, "7");
  EXPECT_EQ(r.GetText(), "ЕСЛИ  X.value > 5  ТО  Y.value  :=  7");
  Fill(r.AddCondition(), y, tsEqual, "3");
  Separator(r.AddCondition());
  Fill(r.AddCondition(), *x_, tsLess, "1,5");
  // A lone term has no brackets. Several terms are each bracketed and joined by И, and a separator
  // becomes ИЛИ. Constants keep their text as written, such as "1,5".
  EXPECT_EQ(r.GetText(), "ЕСЛИ  (X.value > 5) И (Y.value = 3) ИЛИ (X.value < 1,5)  ТО  Y.value  :=  7");
  Fill(r.AddAction(), *hits_, tsAdd, "1");
  Fill(r.AddAction(), *hits_, tsSubtract, "2");
  EXPECT_EQ(r.GetText(), "ЕСЛИ  (X.value > 5) И (Y.value = 3) ИЛИ (X.value < 1,5)  ТО  (Y.value  :=  7) И "
                         "(Hits.value += 1) И (Hits.value -= 2)");

  TRule odd(&Proc());
  Separator(odd.AddCondition());
  Truth(odd.AddCondition(), true);
  // In odd, the leading separator prints " ИЛИ", and the two truth terms print "(1 = 1)(1 = 0)"
  // with nothing between them.
  odd.AddCondition(); // unedited: shows nothing, and the next term gets no "И"
  Truth(odd.AddCondition(), false);
  odd.AddAction();
  EXPECT_EQ(odd.GetText(), "ЕСЛИ   ИЛИ (1 = 1)(1 = 0)  ТО  0 ИЛИ 0");
}

TEST_F(RuleRun, DisplayTexts) {
  TRule r(&Proc());
  // The defaults are a non-pulse rule, Active 0 (on) and ResultC false; the second line flips all
  // three.
  EXPECT_EQ(r.PulseText() + r.ActiveText() + r.ResultText(), "Станд.Вкл.Неактивно");
  r.Pulse = true;
  r.Active = 3;
  r.ResultC = true;
  EXPECT_EQ(r.PulseText() + r.ActiveText() + r.ResultText(), "ИмпульсВыкл.Активно");
}

TEST_F(RuleRun, TermListsAreCheckedAndCapped) {
  TRule r(&Proc());
  // A negative capacity is treated as 0, and capacities above 1000 are cut to 1000.
  r.SetConditionCapacity(-3);
  r.SetActionCapacity(0);
  EXPECT_EQ(r.IF.capacity(), 0u);
  EXPECT_EQ(r.THEN.capacity(), 0u);
  r.SetConditionCapacity(1'000'000);
  EXPECT_EQ(r.IF.capacity(), 1000u);
  Truth(r.AddCondition(), true);
  Truth(r.AddCondition(), false);
  r.ExchangeConditions(0, 1);
  EXPECT_EQ(r.IF[0]->Right.Text, "0");
  // Exchanging or deleting at an index outside the list throws Error; with no actions, even index
  // 0 is outside.
  EXPECT_THROW(r.ExchangeConditions(0, 2), Error);
  EXPECT_THROW(r.DeleteCondition(-1), Error);
  EXPECT_THROW(r.DeleteAction(0), Error);
  r.DeleteCondition(0);
  EXPECT_EQ(r.ConditionCount(), 1);
  EXPECT_EQ(r.IF[0]->Right.Text, "1");
  const std::string longName(300, 'n');
  r.SetName(longName);
  r.SetComment("Комментарий " + std::string(300, 'c'));
  // The name is cut to 255 bytes. The comment, which contains Cyrillic, ends up no longer than 255
  // bytes.
  EXPECT_EQ(r.Name.size(), 255u);
  EXPECT_LE(r.Comment.size(), 255u);
}

} // namespace
} // namespace zr::test
