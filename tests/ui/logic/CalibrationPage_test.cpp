#include <gmock/gmock.h>

#include "LogicFixture.h"
#include "model/znConvert.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "ui/logic/CalibrationPage.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::ElementsAre;

TEST(CalibrationGeometry, ThreeStackedChartsInTheScrollBox) {
  const auto boxes = ArrangeCalibrationCharts(947, 510, 15);
  ASSERT_TRUE(boxes);
  const std::int32_t tops[] = {5, 168, 331};
  for (int k = 0; k < 3; ++k) {
    const CalibChartBox &b = (*boxes)[size_t(k)];
    EXPECT_EQ(b.LabelTop, tops[k]);
    EXPECT_EQ(b.Top, tops[k] + 15);
    EXPECT_EQ(b.Width, 904);
    EXPECT_EQ(b.Height, 163 - 15 - 5);
  }
  // No width yet: nothing to arrange; a low box gives empty charts, never negative ones.
  EXPECT_FALSE(ArrangeCalibrationCharts(0, 510, 15));
  const auto low = ArrangeCalibrationCharts(100, 10, 15);
  ASSERT_TRUE(low);
  EXPECT_EQ((*low)[0].Width, 195); // at least 200 wide
  EXPECT_EQ((*low)[2].Height, 0);
}

class CalibrationTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    TApp &app = *AppAt(NewApp());
    proc = app.AddProcessor();
    auto &set = static_cast<TVarSet &>(*proc->AddAndRegister(ctVarSet));
    for (int i = 0; i < 64; ++i) {
      auto &var = static_cast<TVar &>(*proc->AddAndRegister(ctVar));
      var.Role = i == 1 ? vrMV : vrCV;
      if (i < 60) set.AddMember(i);
    }
    set.RebuildLists();
    proc->vsid = 0;
    S().CurApp = 0;
    S().CurProcessor = proc;
    page = std::make_unique<CalibrationPage>(S());
  }
  void TearDown() override {
    LogicTest::TearDown(); // the shutdown still tells the page of the freed processors
    page.reset();
  }
  TVar &Var(int i) { return *proc->Vars[size_t(i)]; }
  TProc *proc = nullptr;
  std::unique_ptr<CalibrationPage> page;
};

TEST_F(CalibrationTest, ListsEveryCVOfTheOperatorSetAndChartsTheChoice) {
  page->RefreshCalibrationCVList();
  ASSERT_EQ(page->Names.size(), 59u); // 60 members, one of them an MV
  EXPECT_EQ(page->Names[1], Var(2).Name);
  Var(2).CalibrationHiLimit = 0.25;
  Var(2).CalibrationLoLimit = 0.5;
  Var(2).MaxInnovationSize = 3;
  Var(2).SetAverageTime(4);
  Var(2).CalibrationStatus = 1;
  Var(2).ProcValue = 7;
  Var(2).PredictionError = -1.5;
  ASSERT_TRUE(page->SelectCalibrationVar(1));
  EXPECT_THAT(page->Fields, ElementsAre(FloatToText(0.25), FloatToText(0.5), "3", "4"));
  EXPECT_EQ(page->KindItem, 1);
  EXPECT_EQ(page->ChartName, Var(2).Name);
  EXPECT_EQ(page->ChartValues[0], 7);
  EXPECT_EQ(page->ChartValues[5], -1.5);
  EXPECT_FALSE(page->SelectCalibrationVar(59));
  // The flow calibration shows no item.
  Var(2).CalibrationStatus = 3;
  page->RefreshCalibrationCVList();
  EXPECT_EQ(page->ListText, Var(2).Name);
  EXPECT_EQ(page->KindItem, -1);
}

TEST_F(CalibrationTest, TheChoiceFollowsItsVariableAcrossDeletionsAndSwitches) {
  page->RefreshCalibrationCVList();
  ASSERT_TRUE(page->SelectCalibrationVar(2)); // variable 3
  const std::int32_t order = Var(3).Order;
  proc->DeleteVar(0);
  EXPECT_EQ(page->CalibVarIndex(), 2);
  EXPECT_EQ(Var(2).Order, order);
  // Another processor current: "Обнулить смещение" finds nothing to zero.
  TProc *other = AppAt(0)->AddProcessor();
  S().CurProcessor = other;
  EXPECT_EQ(page->CalibVarIndex(), -1);
  S().CurProcessor = proc;
  EXPECT_EQ(page->CalibVarIndex(), 2);
  proc->DeleteVar(2);
  EXPECT_EQ(page->CalibVarIndex(), -1);
  // Freeing the processor forgets the choice.
  page->RefreshCalibrationCVList();
  ASSERT_TRUE(page->SelectCalibrationVar(0));
  S().ForgetProcessor(proc);
  EXPECT_EQ(page->CalibVar(), nullptr);
}

TEST_F(CalibrationTest, OffsetDialogAppliesWhatTheSetterKeeps) {
  ctx().DecimalMark = ',';
  Var(4).SetInnovation(0.25);
  std::string shownLabel, shownValue;
  page->AskOffset = [&](const std::string &label, std::string &value) {
    shownLabel = label;
    shownValue = value;
    value = "0,5";
    return true;
  };
  EXPECT_EQ(page->EditVarInnovation(Var(4).Order), "0,5");
  EXPECT_EQ(shownLabel, "Переменная " + Var(4).Name);
  EXPECT_EQ(shownValue, "0,25");
  EXPECT_EQ(Var(4).Innovation, 0.5);
  // A lab variable keeps 0; the cell shows what was kept.
  Var(5).Io = ioLab;
  EXPECT_EQ(page->EditVarInnovation(Var(5).Order), "0");
  EXPECT_EQ(Var(5).Innovation, 0);
  // Cancel changes nothing; a variable deleted while the dialog was open is left alone.
  page->AskOffset = [](const std::string &, std::string &value) {
    value = "9";
    return false;
  };
  EXPECT_EQ(page->EditVarInnovation(Var(4).Order), std::nullopt);
  EXPECT_EQ(Var(4).Innovation, 0.5);
  const std::int32_t order = Var(6).Order;
  page->AskOffset = [&](const std::string &, std::string &value) {
    proc->DeleteVar(6);
    value = "9";
    return true;
  };
  EXPECT_EQ(page->EditVarInnovation(order), std::nullopt);
}

TEST_F(CalibrationTest, ValueLinesInTheirOrder) {
  Var(0).ProcValue = 1.5;
  Var(0).SetInnovation(2);
  const auto lines = CalibrationValueLines(Var(0));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "ProcValue=1.5");
  EXPECT_EQ(lines[1], "OldProcValue=0");
  EXPECT_EQ(lines[9], "innovation=2");
  EXPECT_EQ(lines[10], "predictionError=0");
}

} // namespace
} // namespace zr::test
