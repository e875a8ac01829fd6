// The window "Графики" with a 1,000,000-point series on its page: one refresh (the thinned copy of
// the whole or a zoomed range into the chart) and one offscreen repaint, beside handing every point to
// a QLineSeries through replace() and repainting that chart.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "NoDialogs.h"
#include "charts/GraphWindows.h"
#include "charts/unitgraphreport.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"

namespace zr::ui {
namespace {

constexpr int kPoints = 1'000'000;

double Y(int i) {
  // In 64 bits: i * 7919 passes the int range.
  return static_cast<double>(static_cast<std::int64_t>(i) * 7919 % 1000);
}

void BM_ChartWindowRefresh1M(benchmark::State &state) {
  const std::filesystem::path program = std::filesystem::temp_directory_path() / "morvane-zr-bench/";
  std::filesystem::create_directories(program / "data");
  std::error_code ignored;
  std::filesystem::create_directory_symlink(ZR_SETTINGS_DIR, program / "data/settings", ignored);
  std::unique_ptr<MainWindow> window = StartMainWindow(program.string(), std::make_unique<NoDialogs>());
  GraphWindows *graphs = window->findChild<GraphWindows *>();
  TChartPages &c = graphs->Report.Charts;
  TChartPage &page = c.Pages[0];
  page.Count = 1;
  page.VarRows[1] = {"$00FF0000", "P", "S", "CV", "TI", "ProcValue", "", "", "1", "0"};
  c.StartPoints(0);
  for (int i = 0; i < kPoints; ++i) {
    const double y = Y(i);
    page.Points->Append(i / 86400.0, std::span<const double>(&y, 1));
  }
  FormGraphReport *report = graphs->ReportWindow();
  report->resize(1100, 700);
  report->ShowNormal();
  QApplication::processEvents();
  if (state.range(0) == 1) {
    const double end = kPoints / 86400.0;
    c.SetTimeRange(end * 0.45, end * 0.55);
  }
  QWidget *view = report->ChartView()->viewport();
  double refreshMs = 0, repaintMs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    report->Refresh();
    const auto t1 = std::chrono::steady_clock::now();
    view->repaint();
    refreshMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    repaintMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
  }
  // Where the time goes: the refresh (thinning, series, axes, grid) and the repaint.
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["refresh_ms"] = refreshMs / n;
  state.counters["repaint_ms"] = repaintMs / n;
  state.counters["shown"] =
      static_cast<double>(report->ChartView()->chart()->series().isEmpty()
                              ? 0
                              : static_cast<QXYSeries *>(report->ChartView()->chart()->series()[0])->count());
  report->close();
  window->ShutDown();
}
BENCHMARK(BM_ChartWindowRefresh1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The plain way: every point into the series, then the same repaint.
void BM_ChartPlainReplace1M(benchmark::State &state) {
  QChart *chart = new QChart;
  chart->legend()->hide();
  auto *x = new QValueAxis;
  auto *y = new QValueAxis;
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  auto *series = new QLineSeries;
  chart->addSeries(series);
  series->attachAxis(x);
  series->attachAxis(y);
  QChartView view(chart);
  view.resize(1100, 500);
  view.show();
  QList<QPointF> points;
  points.reserve(kPoints);
  for (int i = 0; i < kPoints; ++i)
    points.append(QPointF(i / 86400.0, Y(i)));
  const double end = kPoints / 86400.0;
  if (state.range(0) == 1)
    x->setRange(end * 0.45, end * 0.55);
  else
    x->setRange(0, end);
  y->setRange(0, 1000);
  for (auto _ : state) {
    series->replace(points);
    view.viewport()->repaint();
  }
}
BENCHMARK(BM_ChartPlainReplace1M)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zr::ui
