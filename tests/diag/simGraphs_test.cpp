#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "diag/simGraphs.h"
#include "model/znApp.h"
#include "model/znConvert.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "support/ContextFixture.h"
#include "support/ExampleFixture.h"

namespace zr {
namespace {

TEST(SimGraphsText, TimeTextsAreHoursAndMinutesOfWholeUnits) {
  const std::pair<std::int64_t, const char *> times[] = {{125, "02:05"}, {5, "00:05"},  {600, "10:00"},
                                                         {0, "00:00"},   {59, "00:59"}, {6001, "100:01"}};
  for (const auto &[t, text] : times)
    EXPECT_EQ(FormatTrendTime(t), text) << t;
  const std::pair<const char *, const char *> marks[] = {
      {"125", "02:05"},   // a plain mark
      {"1 500", "25:00"}, // the group mark is dropped
      {"124.5", "02:04"}, // halves go to the even neighbour
      {"125,5", "02:06"}, //   either decimal mark
      {"-0.4", "00:00"},  // rounds to zero
      {"1 2x", "1 2x"},   // no number: the mark stays
  };
  for (const auto &[mark, text] : marks)
    EXPECT_EQ(FormatAxisTime(mark), text) << mark;
}

class SimGraphsTest : public test::ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    app = std::make_unique<TApp>();
    p = app->AddProcessor();
    p->AddAndRegister(ctVarSet);
  }
  TVar &AddVar(const std::string &name, std::uint8_t role, bool member = true) {
    const std::int32_t i = p->AddAndRegisterIndex(ctVar);
    TVar &v = p->VarAt(i);
    v.Name = name;
    v.Role = role;
    if (member) p->VarSets[0]->AddMember(i);
    return v;
  }
  std::unique_ptr<TApp> app;
  TProc *p = nullptr;
  TGraphControl g;
};

TEST_F(SimGraphsTest, ChartsAreLaidOutInCellsWithTheBoxsProportions) {
  for (int i = 0; i < 5; ++i)
    AddVar("V" + std::to_string(i), vrCV);
  g.TextWidth = [](const std::string &t) { return static_cast<int>(t.size()) * 10; };
  g.Build(p, 0);
  ASSERT_EQ(g.Count, 5);
  EXPECT_EQ(g.Charts[0].Labels[0], "V0");
  EXPECT_EQ(g.Charts[0].Labels[1], "CV");

  // A tab never shown has no width: nothing is laid out, nothing is divided by it.
  EXPECT_FALSE(g.Arrange(3, 0, 0));
  EXPECT_EQ(g.Charts[4].ChartBox, TSimBox{});

  struct Case {
    int columns, width, height;
    int cellW, cellH, rows;
  };
  const Case cases[] = {
      {4, 1000, 500, 240, 120, 2}, // 1000 · 0.96 / 4
      {8, 1000, 500, 200, 100, 1}, // 120 would be below the least width
      {1, 1000, 500, 960, 480, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.columns);
    ASSERT_TRUE(g.Arrange(c.columns, c.width, c.height));
    EXPECT_EQ(g.Rows, c.rows);
    const TSimChart &last = g.Charts[4];
    const int col = 4 % c.columns, row = 4 / c.columns;
    EXPECT_EQ(last.LabelBoxes[0], (TSimBox{col * c.cellW + 5, row * c.cellH + 5, 20, 13}));
    // Labels 2 to 4 follow one another five pixels apart.
    EXPECT_EQ(last.LabelBoxes[1].Left, last.LabelBoxes[0].Left + 20 + 5);
    EXPECT_EQ(last.LabelBoxes[3].Top, last.LabelBoxes[0].Top);
    EXPECT_EQ(last.ChartBox, (TSimBox{col * c.cellW + 5, row * c.cellH + 18, c.cellW - 5, c.cellH - 18}));
    EXPECT_EQ(g.ContentHeight, last.ChartBox.Top + last.ChartBox.Height + 5);
  }
}

TEST_F(SimGraphsTest, AppendingFillsTheSeriesShowsWhatTheBoxesSayAndFitsTheShownOnes) {
  TVar &cv = AddVar("CV1", vrCV);
  cv.OptimizationDirect = odSetpoint;
  cv.SV = 50;
  cv.Limited = true;
  cv.ControlMax = 90;
  cv.ControlMin = 10;
  cv.Innovation = -1000; // far below everything: drawn only with the offsets
  cv.CorrValue = 40.125;
  cv.SSValue = 40.375;
  cv.Trajectory = {41, 42, 43, 44, 45};
  cv.TrajectoryMade = true; // as a step leaves it
  TVar &dv = AddVar("DV1", vrDV);
  dv.Limited = true;
  dv.ControlMax = 1e6;
  g.Build(p, 0);
  app->CurTime = 124.5; // halves to even: 124
  app->TimeStep = 2;
  p->PredictTrajectory = true;
  g.AppendValues(*app, p, true, false);

  const TSimChart &c = g.Charts[0];
  std::vector<TTrendPoint> pts;
  c.Points.Kept(6, pts);
  EXPECT_EQ(pts, (std::vector<TTrendPoint>{{124, 50}})) << "both limits at the setpoint";
  c.Points.Kept(7, pts);
  EXPECT_EQ(pts, (std::vector<TTrendPoint>{{124, 50}}));
  c.Points.Kept(0, pts);
  EXPECT_EQ(pts, (std::vector<TTrendPoint>{{124, -1000}})) << "hidden series still collect points";
  EXPECT_EQ(c.Prediction,
            (std::vector<TTrendPoint>{{124, 40.125}, {126, 41}, {128, 42}, {130, 43}, {132, 44}, {134, 45}}));
  EXPECT_TRUE(c.Shown[6]);
  EXPECT_FALSE(c.Shown[0]);
  EXPECT_FALSE(c.Shown[3]) << "process value only online";
  // Range over the shown series only: 40.125 .. 50, the offset and the averages left out.
  ASSERT_TRUE(c.YFixed);
  EXPECT_DOUBLE_EQ(c.YMin, 40.125 - 9.875 * 0.01);
  EXPECT_DOUBLE_EQ(c.YMax, 50 + 9.875 * 0.01);
  // Two decimals, halves to even.
  EXPECT_EQ(c.Labels[2], "40.12");
  EXPECT_EQ(c.Labels[3], "SS: 40.38");
  EXPECT_EQ(g.TimeText, "02:04");
  // A DV never shows limits, so its huge upper limit does not flatten its chart.
  EXPECT_FALSE(g.Charts[1].Shown[6]);
  EXPECT_LT(g.Charts[1].YMax, 1);

  // The prediction switch off: the series is empty after the step; the offsets box on widens.
  p->PredictTrajectory = false;
  g.AppendValues(*app, p, true, true);
  EXPECT_TRUE(c.Prediction.empty());
  EXPECT_DOUBLE_EQ(c.YMin, -1000 - 10.5);
}

TEST_F(SimGraphsTest, ChartsFollowTheirVariableAcrossADeleteAndGoEmptyWhenItGoes) {
  AddVar("Other", vrPOV, false);
  AddVar("A", vrCV);
  TVar &b = AddVar("B", vrMV);
  b.CorrValue = 7;
  g.Build(p, 0);
  g.AppendValues(*app, p, true, false);
  p->DeleteVar(0); // every index moves down by one
  b.CorrValue = 8;
  app->CurTime = 1;
  g.AppendValues(*app, p, true, false);
  std::vector<TTrendPoint> pts;
  g.Charts[1].Points.Kept(4, pts);
  EXPECT_EQ(pts, (std::vector<TTrendPoint>{{0, 7}, {1, 8}}));
  EXPECT_EQ(g.Charts[1].VarIndex, 1);

  p->DeleteVar(0); // "A" goes
  app->CurTime = 2;
  g.AppendValues(*app, p, true, false);
  g.Charts[0].Points.Kept(4, pts);
  EXPECT_TRUE(pts.empty());
  EXPECT_FALSE(g.Charts[0].YFixed);
  g.Charts[1].Points.Kept(4, pts);
  EXPECT_EQ(pts.size(), 3u);
}

TEST_F(SimGraphsTest, ASetWithoutMembersOrNoSetBuildsNothing) {
  g.Build(p, 0);
  EXPECT_EQ(g.Count, 0);
  g.AppendValues(*app, p, true, true);
  g.Build(p, 5);
  EXPECT_EQ(g.Count, 0);
  EXPECT_TRUE(g.Arrange(3, 800, 600));
  EXPECT_EQ(g.Rows, 0);
}

// The example as the window charts it: the trajectory a load leaves (all zeros) or the last step left
// before "На начало" is no forecast for where the run stands.
class SimGraphsExampleTest : public test::ExampleTest {};

TEST_F(SimGraphsExampleTest, OnlyAStepsTrajectoryIsDrawnAsThePrediction) {
  TApp &app = LoadText(test::ExampleText());
  TProc &p = *app.Processors[0];
  ASSERT_TRUE(p.PredictTrajectory);
  TGraphControl g;
  g.Build(&p, p.vsid);
  ASSERT_GT(g.Count, 1);
  const auto predicted = [&] {
    std::size_t points = 0;
    for (const TSimChart &c : g.Charts)
      points += c.Prediction.size();
    return points;
  };
  g.AppendValues(app, &p, true, false);
  EXPECT_EQ(predicted(), 0u) << "after the load";

  app.PrepareRun();
  app.Step();
  g.AppendValues(app, &p, true, false);
  const double x = static_cast<double>(RoundToInt(app.CurTime));
  for (TSimChart &c : g.Charts) {
    const TVar &v = *TGraphControl::Resolve(&p, c);
    ASSERT_EQ(c.Prediction.size(), 6u) << v.Name;
    EXPECT_EQ(c.Prediction[0], (TTrendPoint{x, v.CorrValue})) << v.Name;
  }

  // "На начало": the run back at its start, the charts cleared and the current values appended.
  p.ResetToStart();
  app.CurTime = 0;
  g.ClearPoints();
  g.AppendValues(app, &p, true, false);
  EXPECT_EQ(predicted(), 0u) << "after going back to the start";
}

} // namespace
} // namespace zr
