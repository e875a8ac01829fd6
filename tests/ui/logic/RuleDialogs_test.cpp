/*
 * Tests the rule dialog and term dialog of the rule editor by queuing scripted steps on the fake
 * dialogs. Each step receives the dialog as the editor fills it, may change its fields, and
 * returns true for OK or false for cancel. When an OK is refused, the message goes to
 * dialogs.Refusals and the dialog is shown again, so the next queued step sees the text that was
 * kept. The page fixture supplies the rule set, the processor and the variables T1 and P2. The
 * tests then check what the model stores and what the editor's grids and selection show.
 */
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "RuleFixture.h"
#include "files/znFile.h"
#include "model/znEF.h"
#include "model/znVS.h"
#include "ui/logic/FuzzyEditor.h"

namespace zr::test {
namespace {

using ::testing::ElementsAre;
using ui::RuleDialog;
using ui::TermDialog;

// Adds nothing to the page fixture; it only gives the rule-dialog tests their own suite.
class RuleDialogTest : public RulePageTest {};

TEST_F(RuleDialogTest, OpensANewRuleNumberedFromOneAndAnExistingRuleFromItsFields) {
  // Two rules exist, so a new rule's default name counts one past them: "Правило № 3".
  Rule("Первое");
  TRule &r = Rule("Второе", true, true);
  r.Delay = 5;
  r.MaxEventCount = 0;
  r.EventType = 7; // not an item of the combo
  editor->ShowRuleSet(0);

  RuleDialog seen;
  // The step copies the dialog as it was opened and cancels, so the opening values can be read
  // while nothing is stored.
  dialogs.RuleSteps.push_back([&](RuleDialog &d) {
    seen = d;
    return false;
  });
  // Index -1 opens the dialog for a new rule.
  editor->EditRule(-1);
  EXPECT_EQ(seen.Title, "Добавление нового правила");
  EXPECT_EQ(seen.Name, "Правило № 3");
  EXPECT_TRUE(seen.Active);
  EXPECT_FALSE(seen.Pulse);
  // A new rule starts with both boxes unticked, the minutes text "0" and the counter combo on item
  // 1.
  EXPECT_FALSE(seen.MinutesEnabled());
  EXPECT_FALSE(seen.CounterEnabled());
  EXPECT_EQ(seen.Minutes, "0");
  EXPECT_EQ(seen.CounterAction, 1);

  dialogs.RuleSteps.push_back([&](RuleDialog &d) {
    seen = d;
    return false;
  });
  // Delay 5 ticks the minutes box, and MaxEventCount 0 leaves the counter unticked. Event type 7
  // matches no combo item, so the combo opens on -1.
  editor->EditRule(1);
  EXPECT_EQ(seen.Title, "Правило № 2");
  EXPECT_EQ(seen.Name, "Второе");
  EXPECT_FALSE(seen.Active);
  EXPECT_TRUE(seen.Pulse);
  EXPECT_TRUE(seen.MinutesEnabled());
  EXPECT_EQ(seen.Minutes, "5");
  EXPECT_FALSE(seen.CounterEnabled());
  EXPECT_EQ(seen.CounterAction, -1);
  // Opening an existing rule also selects it on the page.
  EXPECT_EQ(S().SelectedRule, 1);
  // Cancel changed nothing.
  EXPECT_EQ(rs->Engine.RuleCount(), 2);
  EXPECT_EQ(r.Delay, 5);
}

TEST_F(RuleDialogTest, StoresTheFieldsByTheirBoxes) {
  // Each case gives the edit applied to the opened dialog, the count and event type set before
  // opening, and the fields expected after OK.
  struct Case {
    const char *what;
    std::function<void(RuleDialog &)> edit;
    std::int32_t maxBefore;
    std::uint8_t eventTypeBefore;
    std::uint8_t active;
    bool pulse;
    std::int32_t delay, maxCount;
    std::uint8_t eventType;
  };
  const Case cases[] = {
      {"as opened", [](RuleDialog &) {}, 0, 0, 0, false, 0, 0, 0},
      {"the counter unticked clears the count and keeps the type",
       [](RuleDialog &d) {
         // With the counter unticked the combo choice is not stored: the count becomes 0 while
         // type 2 stays.
         d.CounterOn = false;
         d.CounterAction = 0;
       },
       9, 2, 0, false, 0, 0, 2},
      {"all set",
       [](RuleDialog &d) {
         d.Active = false;
         d.Pulse = true;
         d.DelayOn = true;
         d.Minutes = "15";
         d.CounterOn = true;
         d.Count = "3";
         d.CounterAction = 2;
       },
       0, 0, 1, true, 15, 3, 2},
      {"texts of unticked boxes are ignored",
       [](RuleDialog &d) {
         // Neither box is ticked, so 15 and 3 are dropped, and combo item 0 does not replace the
         // stored type 1.
         d.Minutes = "15";
         d.Count = "3";
         d.CounterAction = 0;
       },
       0, 1, 0, false, 0, 0, 1},
      {"a type the combo does not show is kept",
       [](RuleDialog &d) {
         d.CounterOn = true;
         d.Count = "4";
         // A ticked counter with no combo item chosen stores the count 4 but keeps the stored type
         // 7.
         d.CounterAction = -1;
       },
       0, 7, 0, false, 0, 4, 7},
      {"numbers with blanks",
       [](RuleDialog &d) {
         d.DelayOn = true;
         // Blanks around the digits are accepted: " 2 " is stored as 2.
         d.Minutes = " 2 ";
       },
       0, 0, 0, false, 2, 0, 0},
  };
  // Each case appends a fresh rule "x" and edits it, so the rules accumulate and the edited one is
  // always the last.
  for (const Case &c : cases) {
    TRule &r = Rule("x");
    r.EventType = c.eventTypeBefore;
    r.MaxEventCount = c.maxBefore;
    const std::int32_t i = rs->Engine.RuleCount() - 1;
    editor->ShowRuleSet(i);
    // The step runs inside the EditRule call below on this same pass, so the reference to c is
    // still valid then.
    dialogs.RuleSteps.push_back([&](RuleDialog &d) {
      c.edit(d);
      return true;
    });
    editor->EditRule(i);
    EXPECT_EQ(r.Active, c.active) << c.what;
    EXPECT_EQ(r.Pulse, c.pulse) << c.what;
    EXPECT_EQ(r.Delay, c.delay) << c.what;
    EXPECT_EQ(r.MaxEventCount, c.maxCount) << c.what;
    EXPECT_EQ(r.EventType, c.eventType) << c.what;
  }
}

TEST_F(RuleDialogTest, ANewRuleIsAppendedOnlyOnOKAndAMalformedNumberKeepsTheDialogOpen) {
  Rule("Первое");
  editor->ShowRuleSet(0);
  // The first OK is refused over "5e-". The dialog reopens, the second step cancels, and no rule
  // is appended.
  dialogs.RuleSteps.push_back([](RuleDialog &d) {
    d.DelayOn = true;
    d.Minutes = "5e-";
    return true;
  });
  dialogs.RuleSteps.push_back([](RuleDialog &) { return false; });
  editor->EditRule(-1);
  ASSERT_EQ(dialogs.Refusals.size(), 1u);
  EXPECT_EQ(rs->Engine.RuleCount(), 1);

  // 130 two-byte letters plus "!" make 261 bytes; the stored comment keeps 254 bytes, which is 127
  // whole letters.
  std::string longName;
  for (int i = 0; i < 130; ++i)
    longName += "Я"; // two bytes each
  longName += "!";
  dialogs.RuleSteps.push_back([&](RuleDialog &d) {
    d.Name = longName;
    return true;
  });
  editor->EditRule(-1);
  ASSERT_EQ(rs->Engine.RuleCount(), 2);
  EXPECT_EQ(rs->Engine.Rules[1]->Comment.size(), 254u); // cut at a whole character
  EXPECT_EQ(S().SelectedRule, 1);
  // Grid row 2 is the appended rule; its number column shows "1 " because the grid numbers rules
  // from zero.
  EXPECT_EQ(Grid(ui::RuleGrid::Rules).Cell(0, 2), "1 ");
}

TEST_F(RuleDialogTest, ADelayOrCountThatIsNoWholeNumberIsToldAndTheDialogKeepsIt) {
  TRule &r = Rule("x");
  r.Delay = 5;
  r.MaxEventCount = 2;
  editor->ShowRuleSet(0);
  const struct {
    bool delay; // the minutes, else the count
    const char *typed;
  } cases[] = {{true, "abc"}, {true, ""}, {true, "2,9 мин"}, {true, "1.5"}, {false, "три"}, {false, "3x"}};
  for (const auto &c : cases) {
    // Cleared on each pass so every case compares only its own message.
    dialogs.Refusals.clear();
    std::vector<std::string> shownAgain;
    // The first step renames the rule and types into one field before OK. After the refusal, the
    // second step records what the reopened dialog shows and cancels.
    dialogs.RuleSteps.push_back([&c](RuleDialog &d) {
      d.Name = "changed";
      (c.delay ? d.Minutes : d.Count) = c.typed;
      return true;
    });
    dialogs.RuleSteps.push_back([&](RuleDialog &d) {
      shownAgain.push_back(c.delay ? d.Minutes : d.Count);
      return false;
    });
    editor->EditRule(0);
    EXPECT_EQ(dialogs.Refusals, std::vector<std::string>{"Ошибка преобразования: '" + std::string(c.typed) +
                                                         "' не является целым числом"})
        << c.typed;
    EXPECT_EQ(shownAgain, std::vector<std::string>{c.typed});
    // Cancelling after a refusal leaves every field unchanged, including the name changed in the
    // same attempt.
    EXPECT_EQ(r.Delay, 5) << c.typed;
    EXPECT_EQ(r.MaxEventCount, 2) << c.typed;
    EXPECT_EQ(r.Comment, "x") << c.typed;
  }
}

// Before each test, one rule "Правило" is appended and rule set 0 is shown. The member rule points
// at that rule in the engine.
class TermDialogTest : public RulePageTest {
protected:
  void SetUp() override {
    RulePageTest::SetUp();
    rule = &Rule("Правило");
    editor->ShowRuleSet(0);
  }
  // Adds a condition (or an action) through the dialog with the edits.
  void Add(bool action, const std::function<void(TermDialog &)> &edit) {
    // The step applies the edits and always confirms with OK.
    dialogs.TermSteps.push_back([edit](TermDialog &d) {
      edit(d);
      return true;
    });
    // Index -1 opens the dialog for a new term.
    if (action)
      editor->EditAction(-1);
    else
      editor->EditCondition(-1);
  }
  TermDialog Seen(bool action, std::int32_t i) {
    // The copy starts from the editor's form so fields the step does not copy still hold values;
    // the step copies only the fields the tests read.
    TermDialog seen = editor->TermForm;
    // The step runs within the Edit call below, before seen is returned, so capturing by reference
    // is valid.
    dialogs.TermSteps.push_back([&](TermDialog &d) {
      seen.Title = d.Title;
      seen.Left = d.Left;
      seen.Right = d.Right;
      seen.Signs = d.Signs;
      seen.Sign = d.Sign;
      seen.RightKind = d.RightKind;
      seen.RightObjectEnabled = d.RightObjectEnabled;
      seen.NumberEnabled = d.NumberEnabled;
      seen.Number = d.Number;
      seen.Levels = d.Levels;
      seen.Level = d.Level;
      seen.OrGroup = d.OrGroup;
      seen.OrEnabled = d.OrEnabled;
      return false;
    });
    if (action)
      editor->EditAction(i);
    else
      editor->EditCondition(i);
    return seen;
  }
  // A set of five levels over T1 in the rule set, made in the editor.
  void MakeSet(TRuleSet &in, TVar &v, const std::string &count) {
    // The set is made only through the fuzzy editor's own controls, with the level count given as
    // typed text.
    editor->Fuzzy.Open(in.Engine, IndexOf(v), "Value", 1);
    editor->Fuzzy.CountText = count;
    editor->Fuzzy.CreateClick();
  }
  TRule *rule = nullptr;
};

TEST_F(TermDialogTest, NewTermsOpenOnVariablesWithTitlesCountingFromOne) {
  // A new condition opens with nothing chosen on the left and a number on the right.
  TermDialog c = Seen(false, -1);
  EXPECT_EQ(c.Title, "Добавление нового условия в правило № 1");
  // Sign index 0 is "=", the first of the five condition signs.
  EXPECT_THAT(c.Signs, ElementsAre("=", ">", "<", "/", "\\"));
  EXPECT_EQ(c.Sign, 0);
  EXPECT_EQ(c.Left.Kind, ui::kVariableKindItem);
  // The left side lists the processor's variables in list order with none selected.
  EXPECT_THAT(c.Left.Objects, ElementsAre("T1", "P2"));
  EXPECT_EQ(c.Left.Object, -1);
  EXPECT_EQ(c.Left.ObjectText, "");
  EXPECT_EQ(c.Left.Attr, "Value");
  // The attribute combo holds every entry of the variable parameter table, starting with entry 1.
  EXPECT_EQ(c.Left.Attrs.size(), static_cast<std::size_t>(ctx().VarParamTable.Count()));
  EXPECT_EQ(c.Left.Attrs.front(), ctx().VarParamTable.GetName(1));
  EXPECT_EQ(c.RightKind, ui::roNumber);
  EXPECT_TRUE(c.NumberEnabled);
  EXPECT_FALSE(c.RightObjectEnabled);
  EXPECT_EQ(c.Number, "0");
  EXPECT_TRUE(c.OrEnabled);
  // Opening a new condition selects none.
  EXPECT_EQ(S().SelectedCondition, -1);

  // With no actions, index 3 names none and the dialog opens as for a new action.
  TermDialog a = Seen(true, 3);
  EXPECT_EQ(a.Title, "Добавление нового действия в правило №1");
  // Actions offer only assignment, add and subtract, and the OR box is disabled for them.
  EXPECT_THAT(a.Signs, ElementsAre(" := ", "+=", "-="));
  EXPECT_FALSE(a.OrEnabled);
  // Cancel made nothing.
  EXPECT_EQ(rule->ConditionCount() + rule->ActionCount(), 0);
}

TEST_F(TermDialogTest, KindChoicesRefillTheirSideAndRadiosSwitchTheEnabledFields) {
  // The added component named F1 is what right-hand kind 2 lists.
  auto &ef = static_cast<TEF &>(*proc->AddAndRegister(ctEF));
  ef.SetName("F1");
  TermDialog &d = editor->TermForm;
  d.Proc = proc;
  // The form is driven directly without the editor's dialog loop, so Proc is set first for the
  // kind choices to fill their lists from.
  d.OpenNew(false, 0);
  // Choosing a kind fills that side's objects, selects the first one and fills the attributes from
  // that kind's parameter table.
  d.ChooseRightKind(2);
  EXPECT_THAT(d.Right.Objects, ElementsAre("F1"));
  EXPECT_EQ(d.Right.Object, 0);
  EXPECT_EQ(d.Right.Attrs.size(), static_cast<std::size_t>(ctx().EFParamTable.Count()));
  // Left kind 0 lists the processor itself.
  d.ChooseLeftKind(0);
  EXPECT_THAT(d.Left.Objects, ElementsAre(proc->Name));
  EXPECT_THAT(d.Right.Objects, ElementsAre("F1")); // the other side stays

  // The object radio enables the object combo and disables the number box; roNumber does the
  // reverse; roTrue leaves both as they were.
  d.SelectRight(ui::roObject);
  EXPECT_TRUE(d.RightObjectEnabled);
  EXPECT_FALSE(d.NumberEnabled);
  d.SelectRight(ui::roTrue); // changes neither
  EXPECT_TRUE(d.RightObjectEnabled);
  EXPECT_FALSE(d.NumberEnabled);
  d.SelectRight(ui::roNumber);
  EXPECT_FALSE(d.RightObjectEnabled);
  EXPECT_TRUE(d.NumberEnabled);

  // A typed text selects its exact match only.
  TermDialog::SetObjectText(d.Right, "F");
  // "F" is only a prefix of F1, so no object is selected.
  EXPECT_EQ(d.Right.Object, -1);
  TermDialog::SetObjectText(d.Right, "F1");
  EXPECT_EQ(d.Right.Object, 0);
}

TEST_F(TermDialogTest, StoresEachKindOfTermWithItsSign) {
  auto &vs = *proc->VarSets[0];
  const std::string longAttr = "атрибут_с_очень_длинным_названием"; // past 30 bytes
  struct Case {
    const char *what;
    bool action;
    std::function<void(TermDialog &)> edit;
    std::function<void(const TTerm &)> check;
  };
  // Each case adds one term through the dialog and checks the last term of its list.
  const Case cases[] = {
      {"variable against a number", false,
       [](TermDialog &d) {
         TermDialog::SetObjectText(d.Left, "P2");
         d.Sign = 1;
         // The comma decimal is stored as the value 42.5, and Text keeps the typed form.
         d.Number = "42,5";
       },
       [&](const TTerm &t) {
         EXPECT_EQ(t.TermTyp, tkTerm);
         EXPECT_EQ(t.Left.Typ, okVar);
         // The term keeps both the variable's list index and its Order.
         EXPECT_EQ(t.Left.ID, IndexOf(*p2));
         EXPECT_EQ(t.Left.Order, p2->Order);
         EXPECT_EQ(t.Left.Attr, "Value");
         EXPECT_EQ(t.Sign, tsGreater);
         EXPECT_EQ(t.Right.Typ, okConst);
         EXPECT_EQ(t.Right.Text, "42,5");
         EXPECT_DOUBLE_EQ(t.Right.Value, 42.5);
       }},
      {"no variable chosen takes the first", false, [](TermDialog &) {},
       [&](const TTerm &t) { EXPECT_EQ(t.Left.ID, IndexOf(*t1)); }},
      {"OR changes nothing else", false,
       [](TermDialog &d) {
         // An OR separator stores tkOr with no sign and a constant left side, whatever sign was
         // chosen.
         d.OrGroup = true;
         d.Sign = 2;
       },
       [](const TTerm &t) {
         EXPECT_EQ(t.TermTyp, tkOr);
         EXPECT_EQ(t.Sign, tsNone);
         EXPECT_EQ(t.Left.Typ, okConst);
       }},
      {"true with > becomes =", false,
       [](TermDialog &d) {
         // A true right side does not keep ">": sign index 1 is stored as tsEqual. The next case
         // shows that "/" is kept with false.
         d.Sign = 1;
         d.SelectRight(ui::roTrue);
       },
       [](const TTerm &t) {
         EXPECT_EQ(t.Right.Typ, okTrue);
         EXPECT_EQ(t.Sign, tsEqual);
       }},
      {"false with / stays", false,
       [](TermDialog &d) {
         d.Sign = 3;
         d.SelectRight(ui::roFalse);
       },
       [](const TTerm &t) {
         EXPECT_EQ(t.Right.Typ, okFalse);
         EXPECT_EQ(t.Sign, tsCrossUp);
       }},
      {"false with -= becomes :=", true,
       [](TermDialog &d) {
         // For an action, "-=" with a false right side is stored as ":=".
         d.Sign = 2;
         d.SelectRight(ui::roFalse);
       },
       [](const TTerm &t) { EXPECT_EQ(t.Sign, tsAssign); }},
      {"action adds", true, [](TermDialog &d) { d.Sign = 1; },
       [](const TTerm &t) { EXPECT_EQ(t.Sign, tsAdd); }},
      {"a component on the right, attribute cut", false,
       [&](TermDialog &d) {
         // Right kind 1 picks the processor's first var set (ID 0). The attribute is cut to whole
         // characters within 30 bytes, which gives 29 bytes here.
         d.SelectRight(ui::roObject);
         d.ChooseRightKind(1);
         d.Right.Attr = longAttr;
       },
       [&](const TTerm &t) {
         EXPECT_EQ(t.Right.Typ, okVarSet);
         EXPECT_EQ(t.Right.ID, 0);
         EXPECT_EQ(t.Right.Order, vs.Order);
         EXPECT_EQ(t.Right.Attr, CutUtf8(longAttr, 30));
         EXPECT_EQ(t.Right.Attr.size(), 29u);
       }},
  };
  for (const Case &c : cases) {
    // IF holds the conditions and THEN holds the actions.
    TTermList &list = c.action ? rule->THEN : rule->IF;
    const std::size_t before = list.size();
    Add(c.action, c.edit);
    ASSERT_EQ(list.size(), before + 1) << c.what;
    // Set after the size check, so the trace labels the checks of the stored term.
    SCOPED_TRACE(c.what);
    c.check(*list.back());
  }
  // The selected action stays on the last appended action even after a later condition was added.
  EXPECT_EQ(S().SelectedAction, rule->ActionCount() - 1);
}

TEST_F(TermDialogTest, RefusalsKeepTheDialogOpenAndAppendNothing) {
  // No formula in the processor; a malformed number.
  dialogs.TermSteps.push_back([](TermDialog &d) {
    // All three steps run in one EditCondition: two refused OKs each reopen the dialog, and the
    // third step cancels.
    d.ChooseLeftKind(2);
    return true;
  });
  dialogs.TermSteps.push_back([](TermDialog &d) {
    // Kind 4 has objects, so this refusal comes from the malformed number "1E3.5".
    d.ChooseLeftKind(4);
    d.Number = "1E3.5";
    return true;
  });
  dialogs.TermSteps.push_back([](TermDialog &) { return false; });
  editor->EditCondition(-1);
  ASSERT_EQ(dialogs.Refusals.size(), 2u);
  EXPECT_EQ(dialogs.Refusals[0], "Ошибка: нет объектов выбранного типа!");
  EXPECT_EQ(rule->ConditionCount(), 0);

  // The same fields as an OR separator pass: it reads nothing.
  Add(false, [](TermDialog &d) {
    // The same empty kind passes with OR ticked, and a tkOr term is appended.
    d.ChooseLeftKind(2);
    d.OrGroup = true;
  });
  ASSERT_EQ(rule->ConditionCount(), 1);
  EXPECT_EQ(rule->IF[0]->TermTyp, tkOr);

  // An existing term keeps its fields when its edit is refused and cancelled.
  Term(rule->THEN, *t1, tsAssign, "7");
  dialogs.TermSteps.push_back([](TermDialog &d) {
    d.Number = "2e-";
    return true;
  });
  editor->EditAction(0);
  // The refused edit leaves the stored text "7".
  EXPECT_EQ(rule->THEN[0]->Right.Text, "7");
}

TEST_F(TermDialogTest, ANumberThatIsNoNumberIsToldAndTheDialogKeepsIt) {
  Term(rule->THEN, *t1, tsAssign, "7");
  const char *const range = "вне диапазона чисел";
  // The rejected texts cover NaN and infinity spellings, grouping blanks and trailing letters,
  // plus one overflow. The accepted ones are comma decimals with blanks, exponents, the words Да,
  // Нет, true, false and no as 1 or 0, underflow to 0, and 1.7e308.
  const struct {
    const char *typed;
    bool taken;
    double value;
    // Only "1e400" overrides this reason with the out-of-range one.
    const char *why = "не является числом"; // of a refusal
  } cases[] = {
      {"abc", false, 0},   {"", false, 0},     {"12abc", false, 0},        {"1 000", false, 0},
      {"NaN", false, 0},   {"nan", false, 0},  {"NAN", false, 0},          {"N a N", false, 0},
      {"Inf", false, 0},   {"-Inf", false, 0}, {"1e400", false, 0, range}, {" 3,5 ", true, 3.5},
      {"-2e1", true, -20}, {"Да", true, 1},    {"Нет", true, 0},           {"false", true, 0},
      {"true", true, 1},   {"no", true, 0},    {"1e-400", true, 0},        {"1.7e308", true, 1.7e308},
  };
  for (const auto &c : cases) {
    dialogs.Refusals.clear();
    std::vector<std::string> shownAgain;
    dialogs.TermSteps.push_back([&c](TermDialog &d) {
      d.Number = c.typed;
      return true;
    });
    dialogs.TermSteps.push_back([&](TermDialog &d) {
      shownAgain.push_back(d.Number);
      return false;
    });
    editor->EditAction(0);
    // A taken text closes the dialog after the first step, leaving the second one queued, so it is
    // cleared before the next case.
    dialogs.TermSteps.clear();
    const TTermVar &right = rule->THEN[0]->Right;
    if (c.taken) {
      EXPECT_TRUE(dialogs.Refusals.empty()) << c.typed;
      EXPECT_EQ(right.Text, c.typed);
      EXPECT_EQ(right.Value, c.value) << c.typed;
      // Saved and loaded back as it was taken, with nothing to report (beside the application saved,
      // so under another ID).
      auto saved = nlohmann::ordered_json::parse(ctx().AppFile->AppText(*app).substr(3));
      saved["ID"] = "999";
      const std::int32_t loaded = ctx().AppFile->LoadAppFromText("\xEF\xBB\xBF" + saved.dump(), "rules.json");
      // A negative index means the load failed; an empty LoadLosses means nothing was dropped
      // while reading.
      ASSERT_GE(loaded, 0) << c.typed;
      EXPECT_TRUE(ctx().AppFile->LoadLosses.empty()) << c.typed;
      const TTermVar &back = AppAt(loaded)->Processors[0]->RuleSets[0]->Engine.Rules[0]->THEN[0]->Right;
      EXPECT_EQ(back.Text, c.typed);
      EXPECT_EQ(back.Value, c.value) << c.typed;
      DeleteApp(loaded);
      Term(rule->THEN, *t1, tsAssign, "7"); // the next case edits a 7 again
      // Erasing the edited front term leaves one action, the fresh 7, at THEN[0].
      rule->THEN.erase(rule->THEN.begin());
      continue;
    }
    // Only rejected texts reach this point; each must leave the term at 7.
    EXPECT_EQ(dialogs.Refusals,
              std::vector<std::string>{"Ошибка преобразования: '" + std::string(c.typed) + "' " + c.why});
    EXPECT_EQ(shownAgain, std::vector<std::string>{c.typed});
    EXPECT_EQ(right.Text, "7") << c.typed;
    EXPECT_EQ(right.Value, 7) << c.typed;
  }
}

TEST_F(TermDialogTest, AnUnknownTypedVariableIsStoredUnboundAndAMovedVariableIsFoundAgain) {
  // A name that matches no variable is still stored, with ID and Order -1, and the conditions grid
  // shows "-".
  Add(false, [](TermDialog &d) { TermDialog::SetObjectText(d.Left, "Нет такой"); });
  ASSERT_EQ(rule->ConditionCount(), 1);
  EXPECT_EQ(rule->IF[0]->Left.ID, -1);
  EXPECT_EQ(rule->IF[0]->Left.Order, -1);
  editor->ShowRuleSet(0);
  EXPECT_EQ(Grid(ui::RuleGrid::Conditions).Cell(0, 1), "-");

  // A term on P2, then T1 (before it in the list) deleted: the term's ID is stale.
  TTerm &t = Term(rule->IF, *p2, tsEqual, "1");
  ASSERT_EQ(t.Left.ID, 1);
  proc->DeleteVar(0);
  ASSERT_EQ(t.Left.ID, 1);
  // Opening the term finds P2 again as object 0, although its stored ID 1 no longer names it.
  TermDialog seen = Seen(false, 1);
  EXPECT_EQ(seen.Left.Object, 0);
  EXPECT_EQ(seen.Left.ObjectText, "P2");
  // Condition index 1 is titled "условие № 2", counting from one.
  EXPECT_EQ(seen.Title, "Правило № 1, условие № 2");
}

TEST_F(TermDialogTest, OpensEachRightOperandKindWithTheKindItsListsHold) {
  auto &vs = *proc->VarSets[0];
  // The right operand types are then set directly on the terms to cover each kind the dialog can
  // open.
  Term(rule->IF, *t1, tsCrossDown, "3,5");
  TTerm &c1 = Term(rule->IF, *t1, tsLess, "0");
  c1.Right.Typ = okTrue;
  TTerm &c2 = Term(rule->IF, *t1, tsEqual, "0");
  c2.Right.Typ = okVarSet;
  c2.Right.Order = vs.Order;
  c2.Right.ID = 0;
  c2.Right.SetAttr("vsessential");
  TTerm &a0 = Term(rule->THEN, *p2, tsSubtract, "1");
  a0.Right.Typ = okFalse;
  TTerm &a1 = Term(rule->THEN, *p2, tsIsAction, "1");
  a1.Right.Typ = okFuzzyLevel;
  a1.Right.Text = "Много";
  TTerm &c3 = Term(rule->IF, *t1, 99, "1"); // a sign no item shows
  // Also marked as an OR separator, so it opens with OrGroup set.
  c3.TermTyp = tkOr;

  struct Case {
    bool action;
    std::int32_t i;
    ui::RightOperand kind;
    std::int32_t rightKindItem, sign;
    std::string number;
    bool orGroup;
  };
  // Sign items follow the combos: tsCrossDown is item 4 "\\", tsLess item 2 "<", and tsSubtract
  // item 2 "-=". A fuzzy term opens on item 0 with its level name as the number text, and sign 99
  // opens on -1.
  const Case cases[] = {
      {false, 0, ui::roNumber, 4, 4, "3,5", false}, {false, 1, ui::roTrue, 4, 2, "0", false},
      {false, 2, ui::roObject, 1, 0, "0", false},   {true, 0, ui::roFalse, 4, 2, "1", false},
      {true, 1, ui::roFuzzy, 4, 0, "Много", false}, {false, 3, ui::roNumber, 4, -1, "1", true},
  };
  for (const Case &c : cases) {
    const TermDialog d = Seen(c.action, c.i);
    SCOPED_TRACE(d.Title);
    EXPECT_EQ(d.RightKind, c.kind);
    EXPECT_EQ(d.Right.Kind, c.rightKindItem);
    EXPECT_EQ(d.Sign, c.sign);
    EXPECT_EQ(d.Number, c.number);
    EXPECT_EQ(d.OrGroup, c.orGroup);
    EXPECT_EQ(d.Left.ObjectText, c.action ? "P2" : "T1");
    EXPECT_EQ(d.Left.Attr, "Value");
  }
  // The var set term shows the set's name and attribute, with the object combo enabled.
  const TermDialog d = Seen(false, 2);
  EXPECT_EQ(d.Right.ObjectText, vs.Name);
  EXPECT_EQ(d.Right.Attr, "vsessential");
  EXPECT_TRUE(d.RightObjectEnabled);
  EXPECT_EQ(Seen(true, 1).Title, "Правило №1, действие №2");
}

TEST_F(TermDialogTest, FuzzyTermsOfferTheLevelsTheEngineBinds) {
  // Two sets for T1 in this rule set: the later one counts, here and in the engine.
  MakeSet(*rs, *t1, "3");
  // The engine adds a five-level set on T1 after the three-level one made in the editor.
  rs->Engine.AddFuzzySet(IndexOf(*t1), "Value", 5);
  // Another rule set with a seven-level set over T1; its editor opening moves T1's set index.
  auto &other = static_cast<TRuleSet &>(*proc->AddAndRegister(ctRuleSet));
  MakeSet(other, *t1, "7");
  ASSERT_EQ(t1->FuzzySetIndex, 0);

  Add(false, [](TermDialog &d) {
    TermDialog::SetObjectText(d.Left, "T1");
    d.FillFuzzyLevelChoices(d.Left.Object, 3);
    d.SelectRight(ui::roFuzzy);
  });
  ASSERT_EQ(rule->ConditionCount(), 1);
  TTerm &t = *rule->IF[0];
  // Preparing the run binds the term to the engine's last set on T1, the five-level one.
  rs->PrepareRun();
  const TFuzzySet *bound = t.Right.FuzzySet();
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound, rs->Engine.FuzzySets.back().get());
  EXPECT_EQ(t.Sign, tsIs);
  EXPECT_EQ(t.Right.FuzzyLevelID, 3);
  // The term stores the level's name as its text next to its ID.
  EXPECT_EQ(t.Right.Text, bound->Level(3).Name);

  const TermDialog d = Seen(false, 0);
  std::vector<std::string> names;
  for (std::int32_t k = 1; k <= bound->fuzzyLevelCount; ++k)
    names.push_back(bound->Level(k).Name);
  EXPECT_EQ(d.Levels, names);
  // Level ID 3 opens as combo index 2, because the combo counts from zero while the level IDs
  // count from one.
  EXPECT_EQ(d.Level, 2);
  EXPECT_EQ(d.RightKind, ui::roFuzzy);
}

TEST_F(TermDialogTest, TheFuzzyLinkOpensTheEditorForTheChosenVariable) {
  TermDialog &d = editor->TermForm;
  d.Proc = proc;
  d.RuleSet = rs;
  d.OpenNew(false, 0); // no variable chosen
  EXPECT_THROW(d.FuzzyLinkClick(), Error);
  // The link is clicked again to read the message of the thrown error.
  try {
    d.FuzzyLinkClick();
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Ошибка: не выбрана переменная!");
  }
  d.ChooseLeftKind(1); // not a variable: the link does nothing
  d.FuzzyLinkClick();
  EXPECT_EQ(dialogs.Opened, 0);

  // Kind 4 lists the variables; P2 has no set yet, so the fuzzy editor reports none.
  d.ChooseLeftKind(4);
  TermDialog::SetObjectText(d.Left, "P2");
  dialogs.FuzzySteps.push_back([](ui::FuzzyEditor &e) {
    EXPECT_EQ(e.LevelLabel, "Множество не задано");
    e.CountText = "4";
    e.CreateClick();
    return false; // "Закрыть окно" keeps what "Создать" made
  });
  d.FuzzyLinkClick();
  EXPECT_EQ(dialogs.Opened, 1);
  // The created set stays in this rule set's engine bound to P2's Order. Back in the dialog, the
  // combo holds its 4 levels with index 0 chosen.
  ASSERT_EQ(rs->Engine.FuzzySetCount(), 1);
  EXPECT_EQ(rs->Engine.FuzzySets[0]->varOrder, p2->Order);
  EXPECT_EQ(d.Levels.size(), 4u);
  EXPECT_EQ(d.Level, 0);
}

} // namespace
} // namespace zr::test
