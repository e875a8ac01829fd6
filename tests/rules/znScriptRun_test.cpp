/*
 * Runs scripts against the processor p and checks what the runs leave: script locals, parameters
 * written back to bound variables, the per-run line budget, how stopped and refused scripts are
 * logged while the cycle goes on, and what Check reports. Execute compiles the text when it is not
 * compiled. Locals keep their values from one Execute to the next until PrepareRun or a recompile
 * restarts them. Log gathers logged messages, and RunMessage keeps a script's latest stop or
 * refusal text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "model/znVar.h"
#include "rules/ScriptFixture.h"
#include "rules/znScriptBlock.h"
#include "support/CycleFakes.h"

namespace zr::test {
namespace {

class ScriptRunTest : public ScriptTest {
protected:
  // Adds a variable component through the processor so a script can bind to it by name; the role
  // defaults to vrPOV.
  TVar &AddVar(const std::string &name, std::uint8_t role = vrPOV) {
    auto &v = static_cast<TVar &>(*p->AddAndRegister(ctVar));
    v.SetName(name);
    v.Role = role;
    return v;
  }
};

TEST_F(ScriptRunTest, LocalsPersistAndRestartAfterRunPreparation) {
  TScript &s = AddScript({"counter=counter+1"});
  for (double expected : {1.0, 2.0, 3.0}) {
    s.Execute();
    EXPECT_EQ(Value(s, "counter"), expected);
  }
  // PrepareRun restarts the locals, so counter counts from 0 again and the next run gives 1.
  p->PrepareRun();
  s.Execute();
  EXPECT_EQ(Value(s, "counter"), 1.0);
}

TEST_F(ScriptRunTest, LoopsAndConditions) {
  struct Case {
    const char *what;
    std::vector<std::string> source;
    std::vector<std::pair<std::string, double>> after;
  };
  // A for loop runs its body before its test, so i ends one step past the bound: 1..3 leaves 4 and
  // 1:2:6 leaves 7. A start already past the end still runs the body once (5 becomes 6). A failed
  // line such as y/0 leaves its target unchanged. A failed condition leaves _if at its last value,
  // so "if 1/0" acts on the true left by "if 1".
  const Case cases[] = {
      {"counted loop adds 6 and ends one past", {"for i = 1 : 3", "s = s + i", "end"}, {{"s", 6}, {"i", 4}}},
      {"a step of 2 runs 1, 3, 5",
       {"for i = 1 : 2 : 6", "n = n + 1", "last = i", "end"},
       {{"n", 3}, {"last", 5}, {"i", 7}}},
      {"the body runs once even past the end", {"for i = 5 : 1", "n = n + 1", "end"}, {{"n", 1}, {"i", 6}}},
      {"nested loops", {"for i = 1 : 3", "for j = 1 : 4", "n = n + 1", "end", "end"}, {{"n", 12}}},
      {"if inside for", {"for i = 1 : 4", "if i > 2", "n = n + i", "end", "end"}, {{"n", 7}}},
      {"a failed line keeps its target", {"y = 5", "y = y/0"}, {{"y", 5}}},
      {"a failed condition keeps _if", {"if 1", "x = 1", "end", "if 1/0", "z = 1", "end"}, {{"z", 1}}},
      {"a false condition skips", {"if 2 < 1", "z = 1", "end"}, {{"z", 0}}},
      {"near-zero values enter as 0", {"a = 0.0000004", "y = a + 1"}, {{"y", 1}}},
      {"negative values in parentheses", {"a = 0 - 3", "y = 2 - a"}, {{"y", 5}}},
      {"small values stay positional", {"a = 0.0000015", "y = a * 1000000"}, {{"y", 1.5}}},
      {"large values", {"a = 1000000000000000000", "y = a / 1000000000000000000"}, {{"y", 1}}},
      {"an expression line without = goes to _result", {"2 + 3"}, {{"_result", 5}}},
  };
  // Values feed later lines by value: 0.0000004 becomes 0 while 0.0000015 keeps its digits. With a
  // = -3, "2 - a" gives 5.
  for (const auto &c : cases) {
    TScript &s = AddScript(c.source);
    s.Execute();
    // RunMessage stays empty because a failing line or condition does not stop the script.
    EXPECT_TRUE(s.RunMessage.empty()) << c.what;
    for (const auto &[name, value] : c.after)
      EXPECT_DOUBLE_EQ(Value(s, name), value) << c.what << ": " << name;
  }
}

TEST_F(ScriptRunTest, ABlockStepsOncePerCallLine) {
  if (!ScriptBlocksAvailable()) GTEST_SKIP() << "no transfer-function block in this build";
  // 1 / (10s + 1) at a period of 1: y[k] = x[k] / 11 + y[k-1] * 10 / 11, from the initial output 5.
  TScript &s = AddScript({"tf lag", "num = [1]", "denum = [10 1]", "y0 = 5", "end", "y=lag(x)", "z=lag(x)"});
  // x is never assigned, so it is 0, and each call line steps the block once, multiplying its
  // output by 10/11. The first run gives y = 50/11 ≈ 4.545 and z = 500/121 ≈ 4.132, and the second
  // run carries on from there.
  double expected = 5;
  for (int run = 0; run < 2; ++run) {
    s.Execute();
    expected *= 10.0 / 11;
    EXPECT_NEAR(Value(s, "y"), expected, 1e-12);
    expected *= 10.0 / 11;
    EXPECT_NEAR(Value(s, "z"), expected, 1e-12);
  }
}

TEST_F(ScriptRunTest, WritesBackOnlyWhatItAssigned) {
  TVar &fic = AddVar("FIC101", vrMV);
  fic.SetParam("value", "2.34567");
  fic.SetParam("limitmin", "1");
  fic.SetParam("limitmax", "7");
  fic.Priority = 12345;
  // The raw text is kept so the check proves that reading value never writes it back; priority
  // likewise stays 12345, and name adds nothing to n.
  const std::string valueBefore = fic.GetParamRaw("value");
  // limitmin is written and stored rounded to three decimals, as "2.346". limitmax = 1/0 fails, so
  // 7 stays. alarmh = -1 sets the flag true and hidden = 0 clears it.
  TScript &s = AddScript({"n = FIC101.name + FIC101.value + FIC101.priority", "FIC101.limitmin = 2.34567",
                          "FIC101.limitmax = 1/0", "FIC101.alarmh = 0 - 1", "FIC101.hidden = 0"});
  // The flags start opposite to what the script assigns, so the checks show the writes really
  // happened.
  fic.AlarmH = false;
  fic.Hidden = true;
  s.Execute();
  EXPECT_EQ(fic.Name, "FIC101");
  EXPECT_EQ(fic.GetParamRaw("value"), valueBefore);
  EXPECT_EQ(fic.Priority, 12345);
  EXPECT_EQ(fic.GetParamRaw("limitmin"), "2.346");
  EXPECT_EQ(fic.GetParamRaw("limitmax"), "7");
  EXPECT_TRUE(fic.AlarmH);
  EXPECT_FALSE(fic.Hidden);
  EXPECT_DOUBLE_EQ(Value(s, "n"), 2.34567 + 12345);
}

TEST_F(ScriptRunTest, BudgetStopsRunawayRunsAndWritesNothing) {
  // Sets a limit of 10000 executed lines per run for this test. One loop exceeds it through a step
  // near 1e-20, the other through a bound of 1e12.
  ScriptLineBudgetGuard budget(10000);
  const std::vector<std::string> runaway[] = {
      {"for i = 1 : 0.00000000000000000001 : 2", "FIC101.trendmin = 3", "end"},
      {"for i = 1 : 1000000000000", "FIC101.trendmin = 3", "end"},
  };
  TVar &fic = AddVar("FIC101");
  fic.SetParam("trendmin", "1");
  for (const auto &source : runaway) {
    TScript &s = AddScript(source, "Runaway");
    Log.clear();
    s.Execute();
    // The assignment in the loop ran before the stop, yet trendmin keeps "1": a stopped run writes
    // nothing back.
    EXPECT_EQ(fic.GetParamRaw("trendmin"), "1") << source[0];
    ASSERT_EQ(Log.size(), 1u) << source[0];
    EXPECT_EQ(Log[0], s.RunMessage);
    // rfind at position 0 is a prefix test; the message must start with "Ошибка" and name the
    // script.
    EXPECT_EQ(Log[0].rfind("Ошибка", 0), 0u);
    EXPECT_NE(Log[0].find("Runaway"), std::string::npos);
    // Removing the script keeps it out of the next case.
    p->DeleteScript(p->IndexOfComponent(&s));
  }
}

// A script that runs away is stopped at every step and keeps its stop message, but the log tells it
// once: again after a run that completed, after its text was edited and after a run's preparation.
TEST_F(ScriptRunTest, ARunawayIsToldOnceUntilARunCompletesOrTheScriptChanges) {
  ScriptLineBudgetGuard budget(1000);
  TVar &fic = AddVar("FIC101");
  fic.SetParam("trendmax", "100");
  p->SetModesActive();
  TScript &s = AddScript({"if FIC101.trendmax > 50", "for i = 1 : 1000000000000", "end", "end", "k = k + 1"},
                         "Runaway");
  const std::string told = "Ошибка: скрипт Runaway остановлен: выполнено 1000 строк за один расчет";
  struct Row {
    const char *what;
    std::function<void()> change;
    std::vector<std::string> log;
  } rows[] = {
      {"the first steps", [] {}, {told}},
      {"later steps", [] {}, {}},
      {"after a run that completed",
       [&] {
         // trendmax 2 makes the if false, so the run completes, RunMessage clears and k reaches 1;
         // the stopped runs never raised k. Setting 100 again makes it run away once more.
         fic.SetParam("trendmax", "2");
         p->Calculate();
         EXPECT_TRUE(s.RunMessage.empty());
         EXPECT_EQ(Value(s, "k"), 1);
         fic.SetParam("trendmax", "100");
       },
       {told}},
      {"after an edit",
       [&] {
         // Editing the text and marking it uncompiled counts as a change, so the next stop is
         // logged again.
         s.Source[4] = "k = k + 2";
         s.MarkUncompiled();
       },
       {told}},
      {"after a run's preparation", [&] { p->PrepareRun(); }, {told}},
  };
  for (const Row &r : rows) {
    Log.clear();
    r.change();
    // Every step keeps the stop message; the log is checked after three steps and holds at most
    // one entry.
    for (int step = 0; step < 3; ++step) {
      p->Calculate();
      EXPECT_EQ(s.RunMessage, told) << r.what;
    }
    EXPECT_EQ(Log, r.log) << r.what;
  }
}

TEST_F(ScriptRunTest, StoppedScriptLetsTheCycleGoOn) {
  ScriptLineBudgetGuard budget(1000);
  CycleJournal journal;
  AddScript({"for i = 1 : 1000000000000", "end"}, "Runaway");
  AddRecEF(*p, journal, "F");
  AddRecRuleSet(*p, journal, "R");
  p->CalcChain();
  // The script stops at its budget, and F and R are still called in chain order; the stop is
  // logged once.
  EXPECT_EQ(journal.Calls, (std::vector<std::string>{"F.Calculate", "R.Execute"}));
  EXPECT_EQ(Log.size(), 1u);
}

// A text the check refuses would restart from its first line or loop for ever: the cycle runs none
// of it, tells it once per run preparation and goes on.
TEST_F(ScriptRunTest, TheCycleRunsNoRefusedTextAndTellsItOnce) {
  struct Case {
    std::vector<std::string> source;
    std::string entry;
  };
  // Each text writes trendmin either before or inside the part the check refuses, so an untouched
  // trendmin shows that no line ran.
  const Case cases[] = {
      {{"FIC101.trendmin = 3", "if 0", "y = 1"}, " Строка 1: Ошибка: блок if без end |"},
      {{"for i = 1 : 0 : 5", "FIC101.trendmin = 3", "end"},
       " Строка 0: Ошибка: шаг цикла for должен быть больше 0 |"},
      {{"for i = x + 1 : 5", "FIC101.trendmin = 3", "end"},
       " Строка 0: Ошибка: шаг цикла for должен быть больше 0 |"},
      {{"FIC101.trendmin = 3", "end"}, " Строка 1: Ошибка: end без открытого блока |"},
  };
  TVar &fic = AddVar("FIC101");
  fic.SetParam("trendmin", "1");
  p->SetModesActive();
  CycleJournal journal;
  AddRecRuleSet(*p, journal, "R");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source[0]);
    TScript &s = AddScript(c.source, "Refused");
    // The logged text is the refusal prefix followed by the same entries and summary that Check
    // gives.
    const std::string told = "Ошибка: скрипт Refused не выполняется:" + c.entry + "Проверено " +
                             std::to_string(c.source.size()) + " строк. Есть ошибки!";
    Log.clear();
    journal.Calls.clear();
    // Two run preparations with three steps each: the refusal is logged once per preparation, and
    // R executes in all six steps.
    for (int run = 0; run < 2; ++run) {
      p->PrepareRun();
      for (int step = 0; step < 3; ++step)
        p->Calculate();
      EXPECT_EQ(s.ExecutedLines(), 0);
    }
    EXPECT_EQ(Log, (std::vector<std::string>{told, told})) << "once per run preparation";
    EXPECT_EQ(fic.GetParamRaw("trendmin"), "1");
    EXPECT_EQ(std::count(journal.Calls.begin(), journal.Calls.end(), "R.Execute"), 6)
        << "the rule sets after it run in every step";
    // Removes the refused script so the next case's cycle holds only its own.
    p->DeleteScript(p->IndexOfComponent(&s));
  }
}

TEST_F(ScriptRunTest, DeletesBeforeABoundComponentRebindTheScript) {
  AddVar("A");
  AddVar("B");
  TVar &c = AddVar("C");
  TScript &s = AddScript({"C.trendmin = 5", "k = k + 1"});
  s.Execute();
  EXPECT_EQ(c.GetParamRaw("trendmin"), "5");
  // Deleting A shifts the indices of B and C; the script rebinds, so C gets 5 again after being
  // reset to 1.
  p->DeleteVar(0);
  c.SetParam("trendmin", "1");
  s.Execute();
  EXPECT_EQ(c.GetParamRaw("trendmin"), "5");
  EXPECT_EQ(Value(s, "k"), 2); // compiled form and locals kept
  // A bound component deleted while running: the name must not go on as a local holding its last value.
  ASSERT_TRUE(Log.empty());
  // Once C itself is gone, the script refuses to run. Over two Execute calls it logs once and
  // keeps that message in RunMessage.
  p->DeleteVar(p->IndexOfComponent(&c));
  s.Execute();
  s.Execute();
  EXPECT_EQ(Log, std::vector<std::string>{"Ошибка: скрипт S не выполняется: C.trendmin ссылается на "
                                          "отсутствующий компонент"});
  EXPECT_EQ(s.RunMessage, Log[0]);
  EXPECT_EQ(Value(s, "k"), 2) << "no line runs";
  // A new run's preparation compiles it again, and the name is an ordinary local from then on.
  s.MarkUncompiled();
  s.Execute();
  EXPECT_EQ(s.Vars[1].componentIndex, -1);
  EXPECT_EQ(Value(s, "k"), 1);
  EXPECT_EQ(Log.size(), 1u);
  EXPECT_TRUE(s.RunMessage.empty());
}

TEST_F(ScriptRunTest, CheckGivesListingReportsAndRunMessage) {
  TVar &fic = AddVar("FIC101");
  fic.SetParam("trendmin", "2");
  // The script's own text is empty. Check takes the text from the attached editor, compiles and
  // runs it, and returns the listing and reports, with an empty run message when no line fails.
  TScript &s = AddScript({});
  RecordingEditor editor;
  editor.Typed = {"x = FIC101.trendmin * 2", "if x > 3", "y = 1", "end"};
  s.AttachMemo(&editor);
  const ScriptCheckResult r = s.Check();
  EXPECT_EQ(r.Listing, (std::vector<std::string>{"x = 4", "_FIC101.trendmin = 2", "y = 1"}));
  EXPECT_EQ(r.Reports, std::vector<std::string>{"Проверено 4 строк. Успешно!"});
  EXPECT_TRUE(r.RunMessage.empty());
}

TEST_F(ScriptRunTest, CheckReportsEachLineThatFailedInItsRun) {
  const std::string syntax = "Ошибка: неверная запись выражения";
  const std::string value = "Ошибка: значение выражения не вычислено (деление на ноль, корень или логарифм "
                            "отрицательного числа, переполнение)";
  struct Case {
    const char *what;
    std::vector<std::string> source;
    std::string report;
  };
  // Check runs the text once and reports each failing line once, in source order, even when a loop
  // fails it on every pass. Lines the run never reaches are not reported, and line numbers count
  // comment and empty lines.
  const Case cases[] = {
      {"an unfinished expression",
       {"// счетчик", "n = n + 1", "", "x = (1 +"},
       " Строка 3: " + syntax + " |Проверено 4 строк. Есть ошибки!"},
      {"a line failing in every pass of a loop is told once, in source order",
       {"for i = 1 : 3", "y = 1/0", "z = sqrt(0 - i)", "end"},
       " Строка 1: " + value + " | Строка 2: " + value + " |Проверено 4 строк. Есть ошибки!"},
      {"a failed condition is told at its if",
       {"if 1 >", "x = 1", "end"},
       " Строка 0: " + syntax + " |Проверено 3 строк. Есть ошибки!"},
      {"a line the run does not reach is not told", {"if 0", "x = (", "end"}, "Проверено 3 строк. Успешно!"},
      {"an overflowing result",
       {"y = 1e300 * 1e300"},
       " Строка 0: " + value + " |Проверено 1 строк. Есть ошибки!"},
      {"a transfer-function output beyond any number",
       {"tf f", "k = 1e300", "end", "x = 1e300", "y=f(x)"},
       " Строка 4: Ошибка: выход блока tf f не является числом |Проверено 5 строк. Есть ошибки!"},
  };
  for (const auto &c : cases) {
    // The text comes from the editor, so the same script can be checked again after the text is
    // repaired below.
    TScript &s = AddScript({});
    RecordingEditor editor;
    editor.Typed = c.source;
    s.AttachMemo(&editor);
    const ScriptCheckResult r = s.Check();
    EXPECT_EQ(r.Reports, std::vector<std::string>{c.report}) << c.what;
    EXPECT_EQ(s.Report, c.report) << c.what;
    // The script still runs each cycle, and an ordinary run reports nothing.
    EXPECT_TRUE(s.IsCompiled) << c.what;
    s.Execute();
    // An ordinary Execute leaves CheckReports holding the last check's report.
    EXPECT_EQ(s.CheckReports, std::vector<std::string>{c.report}) << c.what;
    // A repaired text checks clean again.
    editor.Typed = {"x = 1"};
    EXPECT_EQ(s.Check().Reports, std::vector<std::string>{"Проверено 1 строк. Успешно!"}) << c.what;
  }
  // Neither the checks nor the runs write anything to the log.
  EXPECT_TRUE(Log.empty());
}

} // namespace
} // namespace zr::test
