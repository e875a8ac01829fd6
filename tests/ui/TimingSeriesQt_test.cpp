/*
 * Checks the QLineSeries that MakeTimingLineSeries builds from a TTimingLine. The series has no
 * chart and no parent, and takes its name, pen and brush colour from the line. With stairs on,
 * each step runs across and then up, and the added corner points carry no marker; with stairs off,
 * the points stay as given.
 */
#include <gtest/gtest.h>

#include <QLineSeries>
#include <memory>

#include "charts/TimingSeriesQt.h"

namespace zr {
namespace {

TEST(TimingSeriesQtTest, StepsRunAcrossThenUpWithMarkersOnlyOnThePoints) {
  TTimingLine line;
  line.Title = "Расчет";
  line.Color = 0x800000; // navy: blue 0x80
  line.Points = {{1, 5}, {2, 3}, {4, 3}};
  // The series is unowned, so the test holds it in a unique_ptr.
  const std::unique_ptr<QLineSeries> s(ui::MakeTimingLineSeries(line));
  EXPECT_EQ(s->chart(), nullptr);
  EXPECT_EQ(s->parent(), nullptr);
  EXPECT_EQ(s->name(), QString("Расчет"));
  EXPECT_EQ(s->pen().color(), QColor(0, 0, 0x80));
  EXPECT_EQ(s->pen().width(), 2);
  EXPECT_EQ(s->brush().color(), QColor(0, 0, 0x80));
  EXPECT_TRUE(s->pointsVisible());
  // Tracing the stairs: (1,5) to (2,3) adds the corner (2,5), and (2,3) to (4,3) adds the corner
  // (4,3). Positions 1 and 3 are therefore corners.
  const QList<QPointF> expected{{1, 5}, {2, 5}, {2, 3}, {4, 3}, {4, 3}};
  EXPECT_EQ(s->points(), expected);
  for (int k = 0; k < expected.size(); ++k) {
    const bool corner = k == 1 || k == 3;
    // An unset Visibility counts as visible, so only the corners must have it set to false.
    EXPECT_EQ(s->pointConfiguration(k).value(QXYSeries::PointConfiguration::Visibility, true).toBool(),
              !corner)
        << k;
  }

  line.Stairs = TLineStairs::None;
  line.PointsVisible = false;
  const std::unique_ptr<QLineSeries> plain(ui::MakeTimingLineSeries(line));
  EXPECT_EQ(plain->points(), (QList<QPointF>{{1, 5}, {2, 3}, {4, 3}}));
  EXPECT_FALSE(plain->pointsVisible());
}

} // namespace
} // namespace zr
