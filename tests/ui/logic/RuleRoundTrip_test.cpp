// A rule set built through the page and its dialogs, run by the processor cycle, saved and read back.
#include <gmock/gmock.h>

#include "RuleFixture.h"
#include "files/znFile.h"
#include "model/znCreate.h"

namespace zr::test {
namespace {

using ui::TermDialog;

class RuleRoundTripTest : public RulePageTest {
protected:
  void Term(bool action, std::function<void(TermDialog &)> edit) {
    dialogs.TermSteps.push_back([edit = std::move(edit)](TermDialog &d) {
      edit(d);
      return true;
    });
    if (action)
      editor->EditAction(-1);
    else
      editor->EditCondition(-1);
  }
  // The fuzzy-set editor opened from the term dialog makes three levels for the left variable.
  void MakeLevels(TermDialog &d) {
    dialogs.FuzzySteps.push_back([](ui::FuzzyEditor &e) {
      e.CountText = "3";
      e.CreateClick();
      return true;
    });
    d.FuzzyLinkClick();
  }
  // Every row of the three grids for each rule, and the levels the term dialog offers for the
  // second rule's condition.
  std::vector<std::string> Snapshot() {
    std::vector<std::string> out;
    for (std::int32_t r = 0; r < 2; ++r) {
      editor->ShowRuleSet(r);
      for (ui::RuleGrid g : {ui::RuleGrid::Rules, ui::RuleGrid::Conditions, ui::RuleGrid::Actions})
        for (int row = 1; row < Grid(g).RowCount(); ++row)
          for (const std::string &cell : Row(g, row))
            out.push_back(cell);
    }
    dialogs.TermSteps.push_back([&out](TermDialog &d) {
      out.insert(out.end(), d.Levels.begin(), d.Levels.end());
      out.push_back(std::to_string(d.Level));
      return false;
    });
    editor->EditCondition(0);
    return out;
  }
};

TEST_F(RuleRoundTripTest, ABuiltRuleSetRunsAsTheEngineSaysAndReadsBackTheSame) {
  TVar &q = AddVar("Q", 0, 100);
  t1->SetParam("value", "80");
  p2->SetParam("value", "0");

  // Rule 1: T1 > 50 OR T1 < 10 => P2 := 5.
  dialogs.RuleSteps.push_back([](ui::RuleDialog &) { return true; });
  editor->EditRule(-1);
  Term(false, [](TermDialog &d) {
    TermDialog::SetObjectText(d.Left, "T1");
    d.Sign = 1;
    d.Number = "50";
  });
  Term(false, [](TermDialog &d) { d.OrGroup = true; });
  Term(false, [](TermDialog &d) {
    TermDialog::SetObjectText(d.Left, "T1");
    d.Sign = 2;
    d.Number = "10";
  });
  Term(true, [](TermDialog &d) {
    TermDialog::SetObjectText(d.Left, "P2");
    d.Number = "5";
  });
  // Rule 2: T1 is its third level => Q is its first level, both sets made in the editor.
  dialogs.RuleSteps.push_back([](ui::RuleDialog &d) {
    d.Pulse = true;
    return true;
  });
  editor->EditRule(-1);
  ASSERT_EQ(S().SelectedRule, 1);
  Term(false, [this](TermDialog &d) {
    TermDialog::SetObjectText(d.Left, "T1");
    MakeLevels(d);
    d.Level = 2;
    d.SelectRight(ui::roFuzzy);
  });
  Term(true, [this](TermDialog &d) {
    TermDialog::SetObjectText(d.Left, "Q");
    MakeLevels(d);
    d.SelectRight(ui::roFuzzy);
  });
  ASSERT_TRUE(dialogs.Refusals.empty()) << dialogs.Refusals.front();
  ASSERT_EQ(rs->Engine.FuzzySetCount(), 2);
  EXPECT_THAT(Row(ui::RuleGrid::Rules, 2), ::testing::ElementsAre("P 1 ", "Правило № 2"));

  // One step: the crisp rule fires through its OR group; T1 = 80 is fully in its third level, so Q
  // takes the centre of its first level.
  proc->SetModesActive();
  app->PrepareRun();
  app->Step();
  EXPECT_DOUBLE_EQ(p2->GetParamValue("value"), 5);
  EXPECT_DOUBLE_EQ(q.GetParamValue("value"), rs->Engine.FuzzySets[1]->Level(1).sred);
  EXPECT_DOUBLE_EQ(q.GetParamValue("value"), 12.5);

  const std::vector<std::string> before = Snapshot();
  ASSERT_GT(before.size(), 20u);
  TempDir dir;
  const std::string path = (dir.Path() / "rules.json").string();
  ASSERT_TRUE(ctx().AppFile->SaveApp(0, path));
  S().ForgetApp(0);
  DeleteApp(0);
  const std::int32_t loaded = ctx().AppFile->LoadApp(path);
  ASSERT_EQ(loaded, 0);
  S().RebuildTree();
  Click(NodeOf(ui::nkRuleSet));
  ASSERT_NE(editor->Current(), nullptr);
  EXPECT_EQ(Snapshot(), before);
}

} // namespace
} // namespace zr::test
