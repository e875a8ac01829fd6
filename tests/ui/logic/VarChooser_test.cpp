#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "LogicFixture.h"
#include "diag/chartPages.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "ui/logic/VarChooser.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

class VarChooserTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    app = AppAt(NewApp());
    // Processor 0: a set with a CV, an MV, another CV and a POV (no DV). Processor 1: one DV.
    Fill(*app->AddProcessor(), {vrCV, vrMV, vrCV, vrPOV});
    Fill(*app->AddProcessor(), {vrDV});
  }
  void Fill(TProc &proc, std::initializer_list<std::uint8_t> roles) {
    proc.SetName("P" + std::to_string(app->Processors.size()));
    auto &set = static_cast<TVarSet &>(*proc.AddAndRegister(ctVarSet));
    set.SetName("S");
    for (std::uint8_t role : roles) {
      auto &var = static_cast<TVar &>(*proc.AddAndRegister(ctVar));
      var.Role = role;
      set.AddMember(static_cast<std::int32_t>(proc.Vars.size()) - 1);
    }
    set.RebuildLists();
  }
  // Chooses processor p, its first set, the role text, the v-th variable of it and the key.
  void Choose(TVarCascade &l, int p, const std::string &role, int v, const std::string &key) {
    l.ChooseProc(app, p);
    l.ChooseSet(app, 0);
    l.Roles.Select(role);
    l.ChooseRole(app, l.Roles.Index);
    l.ChooseVar(app, v);
    l.Params.Text = key;
  }
  TApp *app = nullptr;
};

TEST_F(VarChooserTest, CascadeOffersPresentRolesAndTheRoleKeys) {
  VarChooser c;
  c.Init(app);
  EXPECT_THAT(c.Lists.Procs.Items, ElementsAre("P1", "P2"));
  c.Lists.ChooseProc(app, 0);
  EXPECT_THAT(c.Lists.Sets.Items, ElementsAre("S"));
  c.Lists.ChooseSet(app, 0);
  EXPECT_THAT(c.Lists.Roles.Items, ElementsAre("CV", "MV", "POV"));
  c.Lists.ChooseRole(app, 0);
  TProc &p = *app->Processors[0];
  EXPECT_THAT(c.Lists.Vars.Items, ElementsAre(p.Vars[0]->Name, p.Vars[2]->Name));
  c.Lists.ChooseVar(app, 1);
  // Numeric and readable keys flagged for CVs; hidden, text and other roles' keys stay out.
  const auto &cv = c.Lists.Params.Items;
  EXPECT_THAT(cv, Contains("ProcAverage"));
  EXPECT_THAT(cv, Contains("CalcAverage"));
  EXPECT_THAT(cv, Not(Contains("OutputError")));
  EXPECT_THAT(cv, Not(Contains("MVOutput")));
  EXPECT_THAT(cv, Not(Contains("LabUpdateTime")));
  EXPECT_THAT(cv, Not(Contains("HealthStatus")));
  c.Lists.Roles.Select("MV");
  c.Lists.ChooseRole(app, c.Lists.Roles.Index);
  c.Lists.ChooseVar(app, 0);
  EXPECT_THAT(c.Lists.Params.Items, Contains("OutputError"));
  EXPECT_THAT(c.Lists.Params.Items, Not(Contains("ProcAverage")));
  c.Lists.Roles.Select("POV");
  c.Lists.ChooseRole(app, c.Lists.Roles.Index);
  c.Lists.ChooseVar(app, 0);
  EXPECT_THAT(c.Lists.Params.Items, Contains("OutputError"));
  EXPECT_THAT(c.Lists.Params.Items, Contains("ProcAverage"));
  // A choice higher up empties everything below it.
  c.Lists.ChooseProc(app, 1);
  EXPECT_TRUE(c.Lists.Roles.Items.empty());
  EXPECT_TRUE(c.Lists.Params.Items.empty());
  EXPECT_EQ(c.Lists.Vars.Index, -1);
}

TEST_F(VarChooserTest, AddRefusesIncompleteChoicesAndTheEleventhRow) {
  VarChooser c;
  c.Init(app);
  EXPECT_EQ(c.Add(app), "Заполните все поля!");
  Choose(c.Lists, 0, "CV", 1, "");
  EXPECT_EQ(c.Add(app), "Заполните все поля!");
  c.Lists.Params.Text = "ProcValue";
  c.Unit = "т/ч";
  c.Comment = "расход";
  EXPECT_EQ(c.Add(app), "");
  const TProc &p = *app->Processors[0];
  EXPECT_THAT(c.Rows[1], ElementsAre(ColourText(ChartRowPalette()[0]), "P1", "S", "CV", p.Vars[2]->Name,
                                     "ProcValue", "т/ч", "расход", std::to_string(p.Vars[2]->Order), "0"));
  for (int i = 2; i <= 10; ++i)
    EXPECT_EQ(c.Add(app), "");
  EXPECT_EQ(c.Add(app), "Достигнуто максимальное количество переменных!");
  EXPECT_EQ(c.Count, 10);
  // A variable typed but not in the list is no choice.
  c.ClearRows();
  c.Lists.Vars.Select("нет такой");
  EXPECT_EQ(c.Add(app), "Заполните все поля!");
}

TEST_F(VarChooserTest, DeleteMovesWholeRowsUpAndAsksWithoutFormatting) {
  VarChooser c;
  for (int i = 1; i <= 3; ++i)
    c.LoadVar({"$000000FF", "P", "S", "CV", "V" + std::to_string(i), "sv", "", "", std::to_string(10 + i),
               std::to_string(i)},
              i, i);
  c.Rows[3][4] = "%s%n";
  EXPECT_EQ(c.DeleteQuestion(3), "Удалить переменную %s%n.sv?");
  EXPECT_EQ(c.DeleteQuestion(0), "");
  c.DeleteRow(2);
  EXPECT_EQ(c.Count, 2);
  EXPECT_THAT(c.Rows[2], ElementsAre("$000000FF", "P", "S", "CV", "%s%n", "sv", "", "", "13", "3"));
  EXPECT_EQ(c.Rows[3][4], "");
  c.DeleteRow(0); // the header row: nothing
  EXPECT_EQ(c.Count, 2);
}

TEST_F(VarChooserTest, EditorLoadsARowOfTheSecondProcessorAndKeepsTheOrder) {
  VarChooser c;
  c.Init(app);
  Choose(c.Lists, 1, "DV", 0, "ProcValue");
  ASSERT_EQ(c.Add(app), "");
  VarRowEditor e;
  e.LoadToEdit(app, c.Rows[1]);
  EXPECT_EQ(e.Lists.Procs.Index, 1);
  EXPECT_THAT(e.Lists.Sets.Items, ElementsAre("S"));
  EXPECT_EQ(e.Lists.Roles.Index, 0);
  EXPECT_EQ(e.Lists.Vars.Index, 0);
  EXPECT_EQ(e.Lists.Params.Text, "ProcValue");
  e.Colour = ColourText(0x0000FF);
  e.Lists.Params.Text = "SV";
  EXPECT_EQ(e.EditRow(app, c, 1), "");
  EXPECT_EQ(c.Rows[1][0], "$000000FF");
  EXPECT_EQ(c.Rows[1][5], "SV");
  EXPECT_EQ(c.Rows[1][8], std::to_string(app->Processors[1]->Vars[0]->Order));
  EXPECT_EQ(c.Rows[1][9], "1");
  // An incomplete choice has no Order: the row stays.
  e.Lists.ChooseProc(app, 0);
  EXPECT_EQ(e.EditRow(app, c, 1), "Заполните все поля!");
  EXPECT_EQ(c.Rows[1][5], "SV");
}

// The contrast of a $BBGGRR colour against white, as the accessibility guidelines measure it.
double ContrastOnWhite(std::int32_t colour) {
  const auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double luminance = 0.2126 * linear(colour & 0xFF) + 0.7152 * linear((colour >> 8) & 0xFF) +
                           0.0722 * linear((colour >> 16) & 0xFF);
  return 1.05 / (luminance + 0.05);
}

TEST_F(VarChooserTest, RowsWithoutAChosenColourTakeDistinctChartColoursThatShowOnWhite) {
  const std::vector<std::int32_t> palette = ChartRowPalette();
  // One colour of its own for every series of a page, each at least 3:1 against the white chart
  // (the light green #88FF88 had 1.4:1).
  ASSERT_GE(palette.size(), static_cast<std::size_t>(ChartPageSeries));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    EXPECT_GE(ContrastOnWhite(palette[i]), 3.0) << ColourText(palette[i]);
    EXPECT_EQ(std::count(palette.begin(), palette.end(), palette[i]), 1) << ColourText(palette[i]);
  }
  VarChooser c;
  c.Init(app);
  const auto add = [&] {
    Choose(c.Lists, 0, "CV", 0, "ProcValue");
    ASSERT_EQ(c.Add(app), "");
  };
  add();
  add();
  // A colour the user picks goes to its row only; the next row takes the first colour still free.
  c.Colour = ColourText(palette[2]);
  add();
  add();
  EXPECT_EQ(c.Rows[1][0], ColourText(palette[0]));
  EXPECT_EQ(c.Rows[2][0], ColourText(palette[1]));
  EXPECT_EQ(c.Rows[3][0], ColourText(palette[2]));
  EXPECT_EQ(c.Rows[4][0], ColourText(palette[3]));
  // The chooser opened again over a page's rows offers a colour none of them has.
  VarChooser again;
  for (int r = 1; r <= 2; ++r)
    again.LoadVar(c.Rows[static_cast<std::size_t>(r)], r, 2);
  again.Init(app);
  EXPECT_EQ(again.Colour, ColourText(palette[2]));
  // Past the palette's end the colours come round again.
  for (int r = 5; r <= 10; ++r)
    add();
  EXPECT_EQ(c.Rows[10][0], ColourText(palette[(10 - 1) % palette.size()]));
}

TEST(ChooserColour, TextsGoBothWays) {
  EXPECT_EQ(ColourText(0x00FF00), "$0000FF00");
  EXPECT_EQ(ColourFromText("$0000FF00"), 0x00FF00);
  EXPECT_EQ(ColourFromText("$00ff0000"), 0xFF0000);
  EXPECT_EQ(ColourFromText("clRed"), -1);
  EXPECT_EQ(ColourFromText("$12345678901"), -1);
}

} // namespace
} // namespace zr::test
