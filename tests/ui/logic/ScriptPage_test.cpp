/*
 * Tests the script page of the tune tabs through a recording memo editor. Scripts are added to the
 * processor with the memo attached, opened by index, and the page's Check, Apply and Back are
 * driven. The checks cover the memo's shown and typed texts, each script's source and compiled
 * flag, and the page's message and result lists. The fixture hooks the memo into the session
 * before Bare() runs, and in TearDown it detaches every script from the memo before the base
 * fixture tears down.
 */
#include <gmock/gmock.h>

#include "model/znError.h"
#include "rules/ScriptFixture.h"
#include "rules/znScript.h"
#include "ui/logic/TuneFixture.h"

namespace zr::test {
namespace {

using ::testing::ElementsAre;

class ScriptPageTest : public TunePageTest {
protected:
  void SetUp() override {
    TunePageTest::SetUp();
    S().ScriptMemo = &memo;
    Bare();
  }
  void TearDown() override {
    // Scripts keep the memo attached to them, so they are let go from it before the base teardown
    // runs.
    logic->Tunes.Script.DetachAll();
    TunePageTest::TearDown();
  }
  TScript &AddScript(const std::string &name, std::vector<std::string> text) {
    TScript &s = static_cast<TScript &>(*P().AddAndRegister(ctScript));
    s.SetName(name);
    s.Source = std::move(text);
    // AddScript attaches each script itself, so a test only has to open it; which script then
    // holds the memo is decided by the page's showing.
    s.AttachMemo(&memo); // as the window attaches every script it adds or loads
    return s;
  }
  ui::ScriptPage &Page() { return logic->Tunes.Script; }
  RecordingEditor memo;
};

TEST_F(ScriptPageTest, ShowingMovesTheMemoToTheCurrentScript) {
  TScript &a = AddScript("A", {"x = 1"});
  TScript &b = AddScript("B", {"y = 2"});
  // OpenScript takes the script's index in the order the scripts were added, so 0 is A and 1 is B.
  OpenScript(0);
  EXPECT_EQ(view.PageShown, ui::pgScript);
  EXPECT_EQ(Page().Name, "A");
  OpenScript(1);
  EXPECT_TRUE(b.MemoAttached);
  EXPECT_FALSE(a.MemoAttached);
  // One entry per showing: two showings give two entries, the last of them B's source.
  ASSERT_EQ(memo.Shown.size(), 2u);
  EXPECT_THAT(memo.Shown.back(), ElementsAre("y = 2"));
  // Only the current script takes the memo's text.
  memo.Typed = {"y = 3"};
  // A lost the memo when B was shown, so MemoToText leaves A's source as it was.
  a.MemoToText();
  EXPECT_THAT(a.Source, ElementsAre("x = 1"));
}

TEST_F(ScriptPageTest, EveryShowingPutsTheWarningAloneAndKeepsTheResults) {
  AddScript("A", {"x = 1"});
  OpenScript(0);
  EXPECT_THAT(Page().Messages,
              ElementsAre("Предупреждение: Изменения в скрипте сохраняются только после проверки."));
  memo.Typed = {"x = 2"};
  // Check first takes the typed text, so the results come from "x = 2" and not from the source the
  // script was added with.
  Page().Check();
  EXPECT_THAT(Page().Results, ElementsAre("x = 2"));
  // Showing again resets the messages to the warning alone but keeps the results of the last
  // check.
  OpenScript(0);
  EXPECT_THAT(Page().Messages,
              ElementsAre("Предупреждение: Изменения в скрипте сохраняются только после проверки."));
  EXPECT_THAT(Page().Results, ElementsAre("x = 2"));
}

TEST_F(ScriptPageTest, ShowingOrEditingTheMemoClearsTheCompiledFlag) {
  TScript &a = AddScript("A", {"x = 1"});
  // Execute compiles the script, and showing it again clears the flag.
  a.Execute();
  ASSERT_TRUE(a.IsCompiled);
  OpenScript(0);
  EXPECT_FALSE(a.IsCompiled);
  a.Execute();
  // Without any new showing, a change to the memo alone clears the flag too.
  Page().MemoChanged();
  EXPECT_FALSE(a.IsCompiled);
}

TEST_F(ScriptPageTest, CheckTakesTheMemoAndFillsBothMemos) {
  TVar &v = Var("FIC101", vrCV);
  v.SetParam("trendmin", "2");
  TScript &a = AddScript("A", {});
  OpenScript(0);
  memo.Typed = {"x = FIC101.trendmin * 2", "if x > 3", "y = 1", "end"};
  Page().Check();
  EXPECT_THAT(a.Source, ElementsAre("x = FIC101.trendmin * 2", "if x > 3", "y = 1", "end"));
  // FIC101.trendmin is 2, so x is 4; the read attribute gets a line of its own, and y = 1 is run
  // because 4 > 3. The if and end lines add no results.
  EXPECT_THAT(Page().Results, ElementsAre("x = 4", "_FIC101.trendmin = 2", "y = 1"));
  // The count is 4 because all four typed lines were checked.
  EXPECT_THAT(Page().Messages, ElementsAre("Проверено 4 строк. Успешно!"));
}

TEST_F(ScriptPageTest, ABudgetStopEndsTheMessagesWithTheStop) {
  // A budget of 50 lines stops the loop long before its 1000 rounds, each of which runs more than
  // one line.
  ctx().ScriptLineBudget = 50;
  AddScript("A", {});
  OpenScript(0);
  memo.Typed = {"for i = 1 : 1000", "n = n + 1", "end"};
  Page().Check();
  ASSERT_GE(Page().Messages.size(), 2u);
  EXPECT_EQ(Page().Messages.back(), "Ошибка: скрипт A остановлен: выполнено 50 строк за один расчет");
}

TEST_F(ScriptPageTest, ApplyRenamesAndBackShowsTheProcessor) {
  TScript &a = AddScript("A", {});
  OpenScript(0);
  Page().Apply("Расчет", "комм");
  EXPECT_EQ(a.Name, "Расчет");
  EXPECT_EQ(a.Comment, "комм");
  // NodeOf gives a 1-based node number, so 1 is taken off to index the tree vector.
  EXPECT_EQ(view.Tree[static_cast<std::size_t>(NodeOf(ui::nkScript) - 1)].Caption, "Расчет");
  Page().Back();
  EXPECT_EQ(view.PageShown, ui::pgProc);
}

} // namespace
} // namespace zr::test
