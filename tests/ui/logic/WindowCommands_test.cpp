// The window's own commands outside a step (the control mode, a variable page's apply, the signal
// dialog, the relation page) leave every number of the example finite, and the window's save of
// that state loads back with nothing to report; a save whose load would lose something says so.
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ExampleWindowFixture.h"
#include "calc/uScriptTF.h"
#include "calc/znTune.h"
#include "model/znEF.h"
#include "support/FiniteChecks.h"
#include "ui/logic/ModeSelectors.h"

namespace zr::test {
namespace {

using ::testing::HasSubstr;
using Keys = std::vector<std::pair<const char *, const char *>>; // FI_FEED's keys, in order

class WindowCommands : public ExampleWindowTest {
protected:
  // The relation page of the tune's element from the input to the output, as a click opens it.
  ui::RelationPage &OpenRelation(const char *input, const char *output) {
    TTune &t = *Proc().Tunes[0];
    std::int32_t row = 0, col = 0;
    for (std::int32_t i = 1; i <= t.HVN; ++i)
      if (t.HVOrder[i] == Var(input).Order) row = i;
    for (std::int32_t j = 1; j <= t.VVN; ++j)
      if (t.VVOrder[j] == Var(output).Order) col = j;
    EXPECT_TRUE(row > 0 && col > 0);
    S().RebuildTree();
    Click(NodeOf(ui::nkTune, 0, 0, 0));
    ui::PriorityTarget none;
    logic->Tunes.Tune.CellCommand(row, col, none);
    return logic->Tunes.Relation;
  }
};

// Each command on a state whose sums pass the largest number: every number is finite right after it,
// and the state saved through the window loads back whole.
TEST_F(WindowCommands, NoCommandLeavesANumberThatIsNotFinite) {
  const Keys uv = {{"role", "4"}, {"validhl", "1.7e308"}, {"value", "1e308"}, {"innovation", "1e308"}};
  const struct {
    const char *what;
    Keys keys;
    std::function<void()> command;
  } rows[] = {
      {"the control mode chosen", uv,
       [this] {
         Proc().controlmode = cmMan;
         ui::ChangeControlMode(S(), cmAut);
       }},
      {"a DV's page applied with \"Начальное значение\" 1.7e308",
       {{"validhl", "1.7e308"}, {"innovation", "1e308"}},
       [this] {
         ui::VarForm f = Open("FI_FEED");
         f.InitValue = "1.7e308";
         ASSERT_TRUE(logic->Pages.Var.Confirm(f));
       }},
      {"a UV's page applied with nothing typed", uv,
       [this] { ASSERT_TRUE(logic->Pages.Var.Confirm(Open("FI_FEED"))); }},
      {"a ramp of 1e308 started in the signal dialog",
       {{"role", "4"}},
       [this] {
         AppAt(0)->TimeStep = 2;
         Open("FI_FEED");
         boxes.SignalAnswer = [](ui::SignalForm &form) {
           form.Kind = ssRamp;
           form.Fields[0] = "1e308";
           return true;
         };
         EXPECT_EQ(logic->Pages.Var.EditSignal(), "Линейный");
         EXPECT_EQ(Var("FI_FEED").SignalSimA, 1e308);
       }},
      {"an algebraic function beyond the doubles applied",
       {},
       [this] {
         const double dist = Var("FI_DIST").CalcValue;
         ui::RelationPage &r = OpenRelation("TI_FEED", "TI_TOP");
         r.SelectKind(ui::rkAlgebraic);
         r.Output = "FI_DIST = TI_FEED * 1e308 * 10";
         r.Apply();
         EXPECT_EQ(Var("FI_DIST").CalcValue, dist) << "no target takes the result";
         EXPECT_THAT(boxes.Boxes, ::testing::ElementsAre("! " + std::string(ExprValueFailure)));
         boxes.Boxes.clear();
       }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    boxes.Boxes.clear();
    for (const auto &[key, text] : row.keys)
      Var("FI_FEED").SetParam(key, text);
    ExpectNumbersFinite(Proc(), "before");
    row.command();
    ExpectNumbersFinite(Proc(), "after the command");
    const auto before = SavedVariables(Proc());
    SaveCloseAndLoad();
    EXPECT_TRUE(ctx().AppFile->LoadLosses.empty());
    EXPECT_EQ(SavedVariables(Proc()), before);
    for (const std::string &box : boxes.Boxes)
      EXPECT_TRUE(box.starts_with("?")) << "no warning or error: " << box; // the close question only
    StartAgain();
  }
}

// A save whose file its own load would not give back whole writes it and shows what that load would
// lose in a box, the first lines of the print, which holds them all.
TEST_F(WindowCommands, ASaveItsLoadWouldNotGiveBackWholeIsShownAsAWarning) {
  // A formula holding a variable's Order, which the reader gives another.
  Proc().EFs[0]->Order = Var("FI_FEED").Order;
  view.Selected = NodeOf(ui::nkApp, 0);
  logic->Commands.SaveApp();
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0],
            "! Предупреждение: приложение Стабилизатор сохранено, но при загрузке этого файла будет "
            "потеряно:\n\nОшибка чтения: процессор \"К-1\", EFs[0] \"Дистиллят\": порядковый номер 7 "
            "уже занят (FI_FEED): компоненту дан новый номер, ссылки с этим номером относятся к "
            "FI_FEED\n\nВсе сообщения сохранения — в отчете (ссылка «Отчет» под панелью «Структура»).");
  EXPECT_THAT(Saved(), HasSubstr("Дистиллят")) << "the file is written";
}

} // namespace
} // namespace zr::test
