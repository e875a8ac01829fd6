#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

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
      {"1E16", "166666666666666:40"},
      {"1E300", "1E300"}, // beyond 64-bit whole units: the number itself
      {"-1E300", "-1E300"},
  };
  for (const auto &[mark, text] : marks)
    EXPECT_EQ(FormatAxisTime(mark), text) << mark;
}

TEST(SimGraphsAxis, MarksAreWholeMultiplesOfARoundStepNoMoreThanFit) {
  struct Case {
    double x0, x1;
    int most;
    std::vector<double> marks;
  };
  const Case cases[] = {
      {0, 1, 10, {0, 1}},
      {0, 6, 4, {0, 2, 4, 6}},
      {0, 6, 3, {0, 5}}, // 2 leaves four: coarser
      {0, 6, 0, {0}},    // none fit: one stands
      {118, 125, 9, {118, 120, 122, 124}},
      {1e16, 1e16 + 2, 5, {1e16, 1e16 + 2}}, // a unit below the resolution: no mark twice
  };
  for (const Case &c : cases)
    EXPECT_EQ(TrendTimeMarks(c.x0, c.x1, c.most), c.marks) << c.x0 << ".." << c.x1 << " / " << c.most;
}

// Wherever a single time lies, the axis gets a width and a short row of distinct marks inside it,
// each written as finite text; a span wider than the largest double gets its marks too.
TEST(SimGraphsAxis, ASingleTimeAnywhereGetsAWidthAndABoundedRowOfMarks) {
  constexpr double top = std::numeric_limits<double>::max();
  const double times[] = {0, 125, 1e16, -1e16, 9007199254740993.0, 9.3e18, 1e300, -1e300, 1.7e308, top, -top};
  const auto check = [](double x0, double x1) {
    for (int most : {1, 3, 12}) {
      const std::vector<double> marks = TrendTimeMarks(x0, x1, most);
      EXPECT_LE(static_cast<int>(marks.size()), most);
      for (std::size_t k = 0; k < marks.size(); ++k) {
        EXPECT_TRUE(marks[k] >= x0 && marks[k] <= x1) << marks[k];
        if (k > 0) {
          EXPECT_GT(marks[k], marks[k - 1]);
        }
        const std::string text = FormatAxisTime(RunTimeFloatText(marks[k]));
        EXPECT_FALSE(text.empty() || text.find("Inf") != std::string::npos ||
                     text.find("NaN") != std::string::npos)
            << text;
      }
    }
  };
  for (double t : times) {
    SCOPED_TRACE(t);
    double x0 = TrendTime(t), x1 = x0;
    TrendTimeSpan(x0, x1);
    EXPECT_TRUE(x1 > x0 && std::isfinite(x0) && std::isfinite(x1)) << x0 << ".." << x1;
    // Wide enough that a chart library's fuzzy comparison (a 10^12th) does not take the ends for one.
    EXPECT_GT((x1 - x0) * 1e12, std::min(std::fabs(x0), std::fabs(x1)));
    EXPECT_TRUE(x0 == TrendTime(t) || x1 == TrendTime(t));
    check(x0, x1);
    const std::string text = TrendTimeText(t);
    EXPECT_FALSE(text.find("Inf") != std::string::npos || text.find("NaN") != std::string::npos) << text;
  }
  SCOPED_TRACE("the widest span");
  check(-top, top);
  EXPECT_FALSE(TrendTimeMarks(-top, top, 12).empty());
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

TEST_F(SimGraphsTest, AStepFarOutPutsItsPredictionAtFiniteTimesAfterIt) {
  TVar &cv = AddVar("CV1", vrCV);
  cv.CorrValue = 1;
  cv.Trajectory = {2, 3, 4, 5, 6};
  cv.TrajectoryMade = true;
  p->PredictTrajectory = true;
  g.Build(p, 0);
  struct Case {
    double time, step;
    std::vector<double> xs;
    const char *text;
  };
  const Case cases[] = {
      {1e16, 2, {1e16, 1e16 + 2, 1e16 + 4, 1e16 + 6, 1e16 + 8, 1e16 + 10}, "166666666666666:40"},
      {1e300, 1, {1e300, 1e300, 1e300, 1e300, 1e300, 1e300}, "1E300"}, // a unit is below the resolution
      {-1e300, 1e300, {-1e300, 0, 1e300, 2e300, 3e300, 4e300}, "-1E300"},
      {1.7e308, 4e307, {1.7e308}, "1.7E308"}, // the next time lies beyond the largest double
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.time);
    app->CurTime = c.time;
    app->TimeStep = c.step;
    g.AppendValues(*app, p, true, false);
    std::vector<double> xs;
    for (const TTrendPoint &pt : g.Charts[0].Prediction)
      xs.push_back(pt.X);
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(g.TimeText, c.text);
  }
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
