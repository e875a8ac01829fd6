// One GUI tick of a running simulation page with a 100-member set (the control table refreshed into
// its grid and every chart appended) and one repaint of the charts in view, with a million points
// held and with every chart at its cap; beside it the plain way: every point appended to its
// QLineSeries and the range refitted. Runs offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineSeries>
#include <QScrollArea>
#include <QTabWidget>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "NoDialogs.h"
#include "charts/simGraphs.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"
#include "ui/SimPageWidget.h"

namespace zr::ui {
namespace {

constexpr int kMembers = 100;

// The window with a 100-member set on its simulation page, charts built, `steps` steps appended.
struct Book {
  std::unique_ptr<MainWindow> Window;
  SimPageWidgets *Sim = nullptr;
  TApp *App = nullptr;
  TProc *Proc = nullptr;

  explicit Book(std::int64_t steps) {
    const std::filesystem::path program = std::filesystem::temp_directory_path() / "morvane-zr-bench/";
    std::filesystem::create_directories(program / "data");
    std::error_code ignored;
    std::filesystem::create_directory_symlink(ZR_SETTINGS_DIR, program / "data/settings", ignored);
    Window = StartMainWindow(program.string(), std::make_unique<NoDialogs>());
    Window->resize(1280, 800);
    Window->show();
    Sim = Window->findChild<SimPageWidgets *>();
    Window->Logic().Commands.CreateApp();
    App = AppAt(AppCount() - 1);
    Proc = App->Processors[0].get();
    Proc->AddAndRegister(ctVarSet);
    const std::uint8_t roles[] = {vrMV, vrCV, vrDV, vrUV, vrPOV};
    for (int i = 0; i < kMembers; ++i) {
      const std::int32_t index = Proc->AddAndRegisterIndex(ctVar);
      TVar &v = Proc->VarAt(index);
      v.Name = "V" + std::to_string(i);
      v.Role = roles[i % 5];
      v.Limited = true;
      v.SetControlMax(100);
      Proc->VarSets[0]->AddMember(index);
    }
    U1intf &s = Window->Logic().State;
    s.CurApp = AppCount() - 1;
    s.CurProc = 0;
    s.CurProcessor = Proc;
    s.SimChartsReady = false;
    auto *tabs = Window->findChild<QTabWidget *>("PageControl4");
    for (int t = 0; t < tabs->count(); ++t)
      if (tabs->widget(t)->objectName() == "TabSheet8") tabs->setCurrentIndex(t);
    s.CurKind = nkSimulation;
    s.RefreshWindow();
    QApplication::processEvents();
    // The history goes straight into the chart state; the labels need only the last step.
    for (std::int64_t k = 0; k < steps; ++k) {
      Advance();
      Sim->Charts().Graph.AppendValues(*App, Proc, true, false);
    }
    Step();
    Sim->Charts().flushNow();
  }
  ~Book() { Window->ShutDown(); }

  void Advance() {
    App->CurTime += 1;
    const double t = App->CurTime;
    for (auto &v : Proc->Vars)
      v->CorrValue = std::sin(t * 0.01 + v->Order) * 50 + 50;
  }
  void Step() {
    Advance();
    Sim->Charts().AppendValues();
  }
  std::size_t Bytes() const {
    std::size_t bytes = 0;
    for (const TSimChart &c : Sim->Charts().Graph.Charts)
      bytes += c.Points.Bytes();
    return bytes;
  }
};

// 100 charts of eight buffered series: a million points at 1250 steps; the cap past 16384 + 2·4096.
std::int64_t StepsOf(int which) {
  return which == 0 ? 1'000'000 / (kMembers * 8)
                    : static_cast<std::int64_t>(TrendRecentSteps + 2 * TrendMaxBlocks);
}

void BM_SimTickAndRepaint(benchmark::State &state) {
  Book book(StepsOf(static_cast<int>(state.range(0))));
  SimPage &page = *book.Sim->Page;
  QWidget *view = book.Window->findChild<QScrollArea *>("ScrollBox1")->viewport();
  for (auto _ : state) {
    page.RefreshOperatorGrid();
    book.Step();
    book.Sim->Charts().flushNow();
    view->repaint();
  }
  state.counters["bytes"] = static_cast<double>(book.Bytes());
}
BENCHMARK(BM_SimTickAndRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The plain way for the charts in view: one QLineSeries point per step and series, the range refitted
// over every point held.
void BM_SimPlainSeriesPeer(benchmark::State &state) {
  Book book(0);
  const std::int64_t held = StepsOf(static_cast<int>(state.range(0)));
  TGSimulationWindow &charts = book.Sim->Charts();
  QWidget *view = book.Window->findChild<QScrollArea *>("ScrollBox1")->viewport();
  std::vector<int> inView;
  for (int i = 0; i < charts.ChartCount(); ++i)
    if (charts.ChartView(i)->isVisible() && view->rect().intersects(charts.ChartView(i)->geometry()))
      inView.push_back(i);
  for (int i : inView)
    for (int s = 0; s < 8; ++s) {
      QList<QPointF> points;
      for (std::int64_t k = 0; k < held; ++k)
        points.append(QPointF(static_cast<double>(k), std::sin(k * 0.01) * 50 + 50));
      charts.Series(i, s)->replace(points);
      charts.Series(i, s)->setVisible(true);
    }
  double x = static_cast<double>(held);
  for (auto _ : state) {
    for (int i : inView) {
      double lo = INFINITY, hi = -INFINITY;
      for (int s = 0; s < 8; ++s) {
        QLineSeries *series = charts.Series(i, s);
        series->append(x, std::sin(x * 0.01) * 50 + 50);
        for (const QPointF &p : series->points()) {
          lo = std::min(lo, p.y());
          hi = std::max(hi, p.y());
        }
      }
      auto axes = charts.ChartView(i)->chart()->axes(Qt::Vertical);
      if (!axes.isEmpty()) axes.front()->setRange(lo, hi);
    }
    x += 1;
    view->repaint();
  }
  state.counters["charts_in_view"] = static_cast<double>(inView.size());
}
BENCHMARK(BM_SimPlainSeriesPeer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zr::ui

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
