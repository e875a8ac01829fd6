/*
 * Builds a Qt line series from a timing line's title, colour, width, markers and points, ready for
 * a chart to take.
 */
#include "charts/TimingSeriesQt.h"

#include <QLineSeries>
#include <QPen>
#include <vector>

#include "ui/MnemoCanvasQt.h"
#include "ui/QtPorts.h"

namespace zr::ui {

QLineSeries *MakeTimingLineSeries(const TTimingLine &line) {
  auto *series = new QLineSeries;
  series->setName(FromUtf8(line.Title));
  const QColor colour = MnemoCanvasQt::ToQColor(static_cast<TMnemoColor>(line.Color));
  series->setPen(QPen(colour, line.LineWidth));
  series->setBrush(colour);
  series->setPointsVisible(line.PointsVisible);
  QList<QPointF> points;
  std::vector<int> corners;
  for (const TTimingLine::TPoint &p : line.Points) {
    // Stepped lines get a corner before each point after the first: (0,1),(2,3) becomes
    // (0,1),(2,1),(2,3), and index 1 is kept so its marker can be hidden.
    if (!points.isEmpty() && line.Stairs == TLineStairs::StepXY) {
      corners.push_back(static_cast<int>(points.size()));
      points.append(QPointF(p.X, points.back().y()));
    }
    points.append(QPointF(p.X, p.Y));
  }
  series->replace(points);
  for (const int k : corners)
    series->setPointConfiguration(k, QXYSeries::PointConfiguration::Visibility, false);
  return series;
}

} // namespace zr::ui
