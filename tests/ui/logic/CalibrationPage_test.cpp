#include <gmock/gmock.h>

#include <cmath>

#include "LogicFixture.h"
#include "SimPageFixture.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "ui/logic/CalibrationPage.h"
#include "ui/logic/GridLook.h"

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

// A chart's value axis: a few whole numbers around its values, so each label is short enough to be
// written whole in a cell about 140 pixels high.
TEST(CalibrationGeometry, TheValueAxisTicksAreFewWholeNumbersAroundTheValues) {
  const struct {
    double lo, hi;
    double min, max;
    int ticks;
  } cases[] = {
      {60, 60, 58, 62, 3},       // RVP_BOT's value
      {0, 0, -2, 2, 3},          // its offset
      {60.37, 60.37, 58, 62, 3}, //
      {55, 72, 40, 80, 3},       // the four values of the value chart apart
      {-0.001, 0.002, -5, 5, 3}, //
      {1e6, 1e6, 999998, 1000002, 3},
      {-130.5, -120, -140, -100, 3},
  };
  for (const auto &c : cases) {
    const CalibAxis axis = CalibrationAxis(c.lo, c.hi);
    EXPECT_EQ(axis.Min, c.min) << c.lo;
    EXPECT_EQ(axis.Max, c.max) << c.lo;
    EXPECT_EQ(axis.Ticks, c.ticks) << c.lo;
    EXPECT_LE(axis.Min, c.lo - 1);
    EXPECT_GE(axis.Max, c.hi + 1);
    for (int k = 0; k < axis.Ticks; ++k) {
      const double tick = axis.Min + k * (axis.Max - axis.Min) / (axis.Ticks - 1);
      EXPECT_EQ(tick, std::round(tick)) << c.lo << " tick " << k;
    }
  }
  // Values no axis can span fall back to -1..1; beyond 2^53 the axis keeps a width of its own.
  const CalibAxis none = CalibrationAxis(std::nan(""), 1);
  EXPECT_EQ(none.Min, -1);
  EXPECT_EQ(none.Max, 1);
  const CalibAxis huge = CalibrationAxis(1e17, 1e17);
  EXPECT_GT(huge.Max, huge.Min);
  EXPECT_GE(huge.Ticks, 2);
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
    page = std::make_unique<CalibrationPage>(S(), boxes);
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
  std::string shownValue;
  boxes.OffsetAnswer = [&](std::string &value) {
    shownValue = value;
    value = "0,5";
    return true;
  };
  EXPECT_EQ(page->EditVarInnovation(Var(4).Order), "0,5");
  EXPECT_THAT(boxes.OffsetNames, ElementsAre("Переменная " + Var(4).Name));
  EXPECT_EQ(shownValue, "0,25");
  EXPECT_EQ(Var(4).Innovation, 0.5);
  // A lab variable keeps 0; the cell shows what was kept.
  Var(5).Io = ioLab;
  EXPECT_EQ(page->EditVarInnovation(Var(5).Order), "0");
  EXPECT_EQ(Var(5).Innovation, 0);
  // Cancel changes nothing; a variable deleted while the dialog was open is left alone.
  boxes.OffsetAnswer = [](std::string &value) {
    value = "9";
    return false;
  };
  EXPECT_EQ(page->EditVarInnovation(Var(4).Order), std::nullopt);
  EXPECT_EQ(Var(4).Innovation, 0.5);
  // An offset that is no number is refused and the offset kept.
  for (const char *typed : {"abc", "", "0,7 мм"}) {
    boxes.OffsetAnswer = [typed](std::string &value) {
      value = typed;
      return true;
    };
    EXPECT_THROW(page->EditVarInnovation(Var(4).Order), Error) << typed;
    EXPECT_EQ(Var(4).Innovation, 0.5) << typed;
  }
  const std::int32_t order = Var(6).Order;
  boxes.OffsetAnswer = [&](std::string &value) {
    proc->DeleteVar(6);
    value = "9";
    return true;
  };
  EXPECT_EQ(page->EditVarInnovation(order), std::nullopt);
  // Another processor current by then: its variable of that Order is not this one.
  TProc *other = AppAt(0)->AddProcessor();
  boxes.OffsetAnswer = [&](std::string &value) {
    S().CurProcessor = other;
    value = "9";
    return true;
  };
  EXPECT_EQ(page->EditVarInnovation(Var(4).Order), std::nullopt);
  EXPECT_EQ(Var(4).Innovation, 0.5);
  S().CurProcessor = proc;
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

// The calibration tab plugged into the simulation page as the window plugs it.
class CalibrationPlugTest : public SimPageTest {
protected:
  void SetUp() override {
    SimPageTest::SetUp();
    calib = std::make_unique<CalibrationPage>(S(), boxes);
    calib->Plug(*page);
    calib->ListChanged = [this] { ++listShown; };
  }
  void TearDown() override {
    S().Hook.EditVarInnovation = nullptr;
    SimPageTest::TearDown();
    calib.reset();
  }
  // The calibration grid's double click on a row.
  void DoubleClick(int row) {
    const std::int32_t var = CalibrationRowVar(S(), row);
    if (var >= 0) S().Hook.EditVarInnovation(var);
  }
  std::unique_ptr<CalibrationPage> calib;
  int listShown = 0;
};

TEST_F(CalibrationPlugTest, TheGridsFillTheButtonsAndTheDoubleClickWorkTogether) {
  ctx().DecimalMark = ',';
  TVar &cv1 = Var("CV1", vrCV);
  Var("MV1", vrMV);
  TVar &cv2 = Var("CV2", vrCV);
  Var("CV3", vrCV, ioBasic, -1); // not in the set
  Fill();
  EXPECT_THAT(calib->Names, ElementsAre("CV1", "CV2"));
  EXPECT_EQ(listShown, 1);

  // The second entry: "Обнулить смещение" zeroes that CV, and the next fill keeps the choice.
  ASSERT_TRUE(calib->SelectCalibrationVar(1));
  cv1.SetInnovation(2);
  cv2.SetInnovation(3);
  page->ZeroOffset();
  EXPECT_EQ(cv2.Innovation, 0);
  EXPECT_EQ(cv1.Innovation, 2);
  Fill();
  EXPECT_EQ(calib->ListText, "CV2");
  EXPECT_EQ(listShown, 2);

  // "Калибровка" only warns.
  page->CalibrationByTable();
  EXPECT_THAT(boxes.Boxes, ElementsAre("! Сначала необходимо загрузить в процессор таблицу с данными"));

  // The double click on row 2 edits CV2; its offset cell shows the kept value at once.
  boxes.OffsetAnswer = [](std::string &value) {
    value = "0,5";
    return true;
  };
  simView.Changes.clear();
  DoubleClick(2);
  EXPECT_THAT(boxes.OffsetNames, ElementsAre("Переменная CV2"));
  EXPECT_EQ(cv2.Innovation, 0.5);
  EXPECT_EQ(page->CalibGrid.Cell(6, 2), "0,5");
  EXPECT_EQ(page->CalibGrid.Cell(6, 1), "2");
  EXPECT_THAT(simView.Changes, ElementsAre(std::pair{SimGrid::Calibration, false}));

  // A variable deleted ahead of it while the dialog was open: the row of its Order shows the value.
  boxes.OffsetAnswer = [&](std::string &value) {
    p->DeleteVar(0);
    value = "1,25";
    return true;
  };
  DoubleClick(2);
  EXPECT_EQ(cv2.Innovation, 1.25);
  EXPECT_EQ(page->CalibGrid.Cell(6, 2), "1,25");
  // Cancel leaves the cell and the variable alone; no row, no dialog.
  boxes.OffsetAnswer = nullptr;
  DoubleClick(2);
  EXPECT_EQ(page->CalibGrid.Cell(6, 2), "1,25");
  const std::size_t opened = boxes.OffsetNames.size();
  DoubleClick(9);
  EXPECT_EQ(boxes.OffsetNames.size(), opened);
}

} // namespace
} // namespace zr::test
