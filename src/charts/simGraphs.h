#pragma once
// The tab "Тренды": one small chart per member of the charted variable set, drawn from the
// Qt-free chart state. Series hold thinned copies only, refreshed at most ten times a second and
// only for charts in view.
#include <QChartView>
#include <QObject>
#include <array>
#include <vector>

#include "diag/simGraphs.h"
#include "ui/logic/SimPage.h"

class QCategoryAxis;
class QChart;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineSeries;
class QScrollArea;
class QTimer;
class QValueAxis;

namespace zr::ui {

// A chart view that pans with the left mouse button.
class PanChartView : public QChartView {
public:
  using QChartView::QChartView;

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QPointF Last_;
  bool Panning_ = false;
};

class TGSimulationWindow : public QObject, public SimCharts {
  Q_OBJECT
public:
  TGSimulationWindow(U1intf &state, QObject *parent);
  ~TGSimulationWindow() override;

  // The page's controls; the offsets box is read at every append.
  void SetControls(QComboBox *setCombo, QComboBox *columnsCombo, QScrollArea *scrollBox, QLabel *timeLabel,
                   QCheckBox *limitsCheck, QCheckBox *offsetsCheck);

  void Init() override;
  void BuildCharts() override;
  void ArrangeCharts() override;
  void AppendValues() override;
  void ClearCharts() override;
  std::int32_t Columns() const override { return Graph.Columns; }

  // Draws every chart in view that changed, now.
  void flushNow();
  // The charts built, for tests: the view of chart i (0-based) and its series.
  int ChartCount() const { return static_cast<int>(Widgets_.size()); }
  QChartView *ChartView(int i) const { return Widgets_[static_cast<std::size_t>(i)].View; }
  QLineSeries *Series(int chart, int series) const {
    return Widgets_[static_cast<std::size_t>(chart)].Series[static_cast<std::size_t>(series)];
  }

  TGraphControl Graph;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct ChartWidgets {
    std::array<QLabel *, 4> Labels{};
    PanChartView *View = nullptr;
    QChart *Chart = nullptr;
    std::array<QLineSeries *, SimSeriesCount> Series{};
    QValueAxis *Y = nullptr;
    QCategoryAxis *X = nullptr;
    std::uint64_t Drawn = ~0ull;
    double XMin = 1;
    double XMax = 0;
    // How many bottom-axis marks fit the plot's width when they were made.
    int XMarks = 0;
  };
  void FreeCharts();
  void PlaceWidgets();
  void ScheduleFlush();
  bool InView(const ChartWidgets &w) const;
  void Draw(std::size_t i);

  U1intf &S;
  QComboBox *SetCombo_ = nullptr;
  QComboBox *ColumnsCombo_ = nullptr;
  QScrollArea *ScrollBox_ = nullptr;
  QWidget *Content_ = nullptr;
  QObject *Viewport_ = nullptr;
  QLabel *TimeLabel_ = nullptr;
  QCheckBox *LimitsCheck_ = nullptr;
  QCheckBox *OffsetsCheck_ = nullptr;
  QTimer *Repaint_ = nullptr;
  std::vector<ChartWidgets> Widgets_;
  bool ArrangePending_ = false;
  bool Building_ = false;
};

} // namespace zr::ui
