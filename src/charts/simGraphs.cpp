#include "charts/simGraphs.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QValueAxis>
#include <cmath>
#include <memory>

#include "model/znApp.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "ui/MnemoCanvasQt.h"
#include "ui/QtPorts.h"

namespace zr::ui {

namespace {

// Charts are many small widgets: from this many on, building them shows its progress.
constexpr int kProgressCharts = 20;
constexpr int kRepaintMs = 100;

QColor Color(std::uint32_t bbggrr) {
  return MnemoCanvasQt::ToQColor(static_cast<TMnemoColor>(bbggrr));
}

constexpr int kChartMargin = 2;
// Qt shares the plot's width among the bottom axis's marks and elides a label that does not fit its
// share with about ten pixels of padding.
constexpr int kLabelPadding = 12;

QString AxisLabel(double t) {
  return FromUtf8(FormatAxisTime(RunTimeFloatText(t)));
}

// A label is centred on its mark: the one at the end of a short run stands half out of the plot.
int RightMargin(int widestLabel) {
  return std::max(kChartMargin, widestLabel / 2 + 1);
}

QRect ToRect(const TSimBox &b) {
  return {b.Left, b.Top, b.Width, b.Height};
}

} // namespace

void PanChartView::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    Panning_ = true;
    Last_ = event->position();
    event->accept();
    return;
  }
  QChartView::mousePressEvent(event);
}

void PanChartView::mouseMoveEvent(QMouseEvent *event) {
  if (Panning_ && chart()) {
    const QPointF delta = event->position() - Last_;
    Last_ = event->position();
    chart()->scroll(-delta.x(), delta.y());
    event->accept();
    return;
  }
  QChartView::mouseMoveEvent(event);
}

void PanChartView::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) Panning_ = false;
  QChartView::mouseReleaseEvent(event);
}

TGSimulationWindow::TGSimulationWindow(U1intf &state, QObject *parent)
    : QObject(parent), S(state), Repaint_(new QTimer(this)) {
  Repaint_->setSingleShot(true);
  connect(Repaint_, &QTimer::timeout, this, [this] { flushNow(); });
}

TGSimulationWindow::~TGSimulationWindow() {
  Repaint_->stop();
}

void TGSimulationWindow::SetControls(QComboBox *setCombo, QComboBox *columnsCombo, QScrollArea *scrollBox,
                                     QLabel *timeLabel, QCheckBox *limitsCheck, QCheckBox *offsetsCheck) {
  SetCombo_ = setCombo;
  ColumnsCombo_ = columnsCombo;
  ScrollBox_ = scrollBox;
  TimeLabel_ = timeLabel;
  LimitsCheck_ = limitsCheck;
  OffsetsCheck_ = offsetsCheck;
  Content_ = new QWidget;
  Content_->setObjectName("SimChartsContent");
  Content_->setAutoFillBackground(true);
  ScrollBox_->setWidget(Content_);
  ScrollBox_->setWidgetResizable(false);
  Viewport_ = ScrollBox_->viewport();
  Viewport_->installEventFilter(this);
  connect(ScrollBox_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ScheduleFlush(); });
  connect(ScrollBox_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { ScheduleFlush(); });
  const QFontMetrics metrics(Content_->font());
  Graph.TextWidth = [metrics](const std::string &text) {
    return metrics.horizontalAdvance(FromUtf8(text)) + 4;
  };
  Graph.LabelHeight = metrics.height();
}

void TGSimulationWindow::Init() {
  Graph.MarginX = Graph.MarginY = 5;
  if (!SetCombo_) return;
  // The set box lists the processor's sets and shows the one the operator view shows.
  SetCombo_->clear();
  const TProc *proc = S.CurProcessor;
  if (!proc) return;
  for (const auto &set : proc->VarSets)
    SetCombo_->addItem(FromUtf8(set->Name));
  if (proc->VarSetCount() > 0)
    SetCombo_->setCurrentIndex(proc->vsid >= 0 && proc->vsid < proc->VarSetCount() ? proc->vsid : 0);
}

void TGSimulationWindow::FreeCharts() {
  for (ChartWidgets &w : Widgets_) {
    for (QLabel *label : w.Labels)
      delete label;
    delete w.View; // the view owns its chart, the chart its series and axes
  }
  Widgets_.clear();
}

void TGSimulationWindow::BuildCharts() {
  if (!ScrollBox_) return;
  ScrollBox_->verticalScrollBar()->setValue(0);
  if (TimeLabel_) TimeLabel_->setText("0");
  Graph.Build(S.CurProcessor, SetCombo_ ? SetCombo_->currentIndex() : -1);
  FreeCharts();
  Building_ = true;
  struct Done {
    bool &flag;
    ~Done() { flag = false; }
  } done{Building_};
  std::unique_ptr<QProgressDialog> progress;
  if (Graph.Count >= kProgressCharts) {
    progress = std::make_unique<QProgressDialog>("Построение графиков...", QString(), 0, Graph.Count,
                                                 ScrollBox_->window());
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(300);
  }
  QFont axisFont = Content_->font();
  axisFont.setPixelSize(9);
  QFont titleFont = Content_->font();
  titleFont.setPixelSize(11);
  Widgets_.resize(Graph.Charts.size());
  for (std::size_t i = 0; i < Graph.Charts.size(); ++i) {
    const TSimChart &c = Graph.Charts[i];
    ChartWidgets &w = Widgets_[i];
    for (std::size_t k = 0; k < w.Labels.size(); ++k) {
      w.Labels[k] = new QLabel(FromUtf8(c.Labels[k]), Content_);
      w.Labels[k]->setObjectName(QString("ChartLabel%1_%2").arg(i + 1).arg(k + 1));
    }
    QPalette blue = w.Labels[2]->palette();
    blue.setColor(QPalette::WindowText, Color(SimValueLabelColor));
    w.Labels[2]->setPalette(blue);
    QPalette green = w.Labels[3]->palette();
    green.setColor(QPalette::WindowText, Color(SimSSLabelColor));
    w.Labels[3]->setPalette(green);
    w.Chart = new QChart;
    w.Chart->setBackgroundBrush(Qt::white);
    w.Chart->legend()->hide();
    w.Chart->setTitle(FromUtf8(c.Labels[0]));
    w.Chart->setTitleFont(titleFont);
    w.Chart->setMargins(QMargins(kChartMargin, kChartMargin, kChartMargin, kChartMargin));
    // At 6 and 8 columns a chart is some 60 to 80 pixels high: the layout's own margins would leave
    // the time marks too little height, and every one of them would be cut to "...".
    w.Chart->layout()->setContentsMargins(0, 0, 0, 0);
    w.X = new QCategoryAxis;
    w.X->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    w.X->setLabelsFont(axisFont);
    w.Y = new QValueAxis;
    w.Y->setLabelsFont(axisFont);
    w.Chart->addAxis(w.X, Qt::AlignBottom);
    w.Chart->addAxis(w.Y, Qt::AlignLeft);
    for (std::size_t s = 0; s < SimSeriesCount; ++s) {
      auto *series = new QLineSeries;
      series->setName(SimSeries[s].Title);
      series->setPen(QPen(Color(SimSeries[s].Color), 1));
      w.Chart->addSeries(series);
      series->attachAxis(w.X);
      series->attachAxis(w.Y);
      series->setVisible(false);
      w.Series[s] = series;
    }
    w.View = new PanChartView(w.Chart, Content_);
    w.View->setObjectName(QString("SimChart%1").arg(i + 1));
    w.View->setRenderHint(QPainter::Antialiasing, false);
    for (QLabel *label : w.Labels)
      label->show();
    w.View->show();
    if (progress) progress->setValue(static_cast<int>(i) + 1);
  }
  progress.reset();
  Building_ = false;
  ArrangeCharts();
  AppendValues();
}

void TGSimulationWindow::ArrangeCharts() {
  if (!ScrollBox_) return;
  ScrollBox_->verticalScrollBar()->setValue(0);
  const int columns = ColumnsCombo_ ? std::max(ColumnsCombo_->currentText().toInt(), 1) : 1;
  // The room without scroll bars: the bars the layout before needed must not size this one, so the
  // charts of a column count are as high whichever count was shown before and after "Обновить".
  const QSize box = ScrollBox_->maximumViewportSize();
  // A tab never shown has no size yet: the charts are laid out when it first shows.
  if (!ScrollBox_->isVisible() || !Graph.Arrange(columns, box.width(), box.height())) {
    Graph.Columns = columns;
    ArrangePending_ = true;
    return;
  }
  ArrangePending_ = false;
  PlaceWidgets();
}

void TGSimulationWindow::PlaceWidgets() {
  for (std::size_t i = 0; i < Widgets_.size(); ++i) {
    const TSimChart &c = Graph.Charts[i];
    ChartWidgets &w = Widgets_[i];
    for (std::size_t k = 0; k < w.Labels.size(); ++k)
      w.Labels[k]->setGeometry(ToRect(c.LabelBoxes[k]));
    w.View->setGeometry(ToRect(c.ChartBox));
    w.Drawn = ~0ull;
  }
  Content_->resize(std::max(Graph.ContentWidth, 1), std::max(Graph.ContentHeight, 1));
  ScheduleFlush();
}

void TGSimulationWindow::AppendValues() {
  const TApp *app = S.CurrentApp();
  TProc *proc = S.CurProcessor;
  if (!app || !proc) return;
  Graph.AppendValues(*app, proc, LimitsCheck_ && LimitsCheck_->isChecked(),
                     OffsetsCheck_ && OffsetsCheck_->isChecked());
  if (TimeLabel_) TimeLabel_->setText(FromUtf8(Graph.TimeText));
  for (std::size_t i = 0; i < Widgets_.size() && i < Graph.Charts.size(); ++i) {
    const TSimChart &c = Graph.Charts[i];
    ChartWidgets &w = Widgets_[i];
    for (std::size_t k = 2; k < w.Labels.size(); ++k) {
      w.Labels[k]->setText(FromUtf8(c.Labels[k]));
      if (!ArrangePending_) w.Labels[k]->setGeometry(ToRect(c.LabelBoxes[k]));
    }
  }
  ScheduleFlush();
}

void TGSimulationWindow::ClearCharts() {
  Graph.ClearPoints();
  ScheduleFlush();
}

void TGSimulationWindow::ScheduleFlush() {
  if (!Repaint_->isActive()) Repaint_->start(kRepaintMs);
}

bool TGSimulationWindow::InView(const ChartWidgets &w) const {
  if (!w.View || !ScrollBox_ || !ScrollBox_->isVisible() || ArrangePending_) return false;
  const QRect seen(ScrollBox_->horizontalScrollBar()->value(), ScrollBox_->verticalScrollBar()->value(),
                   ScrollBox_->viewport()->width(), ScrollBox_->viewport()->height());
  return seen.intersects(w.View->geometry());
}

void TGSimulationWindow::flushNow() {
  Repaint_->stop();
  // The progress box of a build lets the timer in while charts are still being made.
  if (Building_) return;
  for (std::size_t i = 0; i < Widgets_.size() && i < Graph.Charts.size(); ++i)
    if (InView(Widgets_[i])) Draw(i);
}

void TGSimulationWindow::Draw(std::size_t i) {
  const TSimChart &c = Graph.Charts[i];
  ChartWidgets &w = Widgets_[i];
  if (w.Drawn == c.Revision) return;
  w.Drawn = c.Revision;
  TTrendExtent xs;
  for (std::size_t s = 0; s < SimBufferedSeries; ++s)
    if (c.Shown[s] && !c.Points.Extent(s).Empty) {
      xs.Add(c.Points.Extent(s).MinX, 0);
      xs.Add(c.Points.Extent(s).MaxX, 0);
    }
  if (c.Shown[SimPredictionSeries])
    for (const TTrendPoint &p : c.Prediction)
      xs.Add(p.X, p.Y);
  double x0 = xs.Empty ? 0 : xs.MinX, x1 = xs.Empty ? 1 : xs.MaxX;
  // A single time, or far times a few units apart, would give the axis no width the chart library
  // tells from none: widen it for display only, forward, since a mark before the run's start would
  // be a negative time.
  TrendTimeSpan(x0, x1);
  const int columns = std::max(static_cast<int>(w.Chart->plotArea().width()), w.View->width() / 2);
  std::vector<TTrendPoint> thin;
  QList<QPointF> points;
  for (std::size_t s = 0; s < SimSeriesCount; ++s) {
    QLineSeries *series = w.Series[s];
    series->setVisible(c.Shown[s]);
    if (!c.Shown[s]) {
      if (series->count() > 0) series->clear();
      continue;
    }
    if (s == SimPredictionSeries)
      thin = c.Prediction;
    else
      c.Points.Thin(s, x0, x1, std::max(columns, 1), thin);
    points.clear();
    points.reserve(static_cast<qsizetype>(thin.size()));
    for (const TTrendPoint &p : thin)
      points.append(QPointF(p.X, p.Y));
    series->replace(points);
  }
  double y0 = 0, y1 = 1;
  if (c.YFixed) {
    y0 = c.YMin;
    y1 = c.YMax;
    // A flat chart: a visible band around its one value.
    if (!(y1 > y0)) {
      const double pad = y0 != 0 ? std::fabs(y0) * 0.01 : 1;
      y0 -= pad;
      y1 += pad;
    }
  }
  w.Y->setRange(y0, y1);
  const QFontMetrics metrics(w.X->labelsFont());
  // The widest label is that of the last time, which has the most digits; the plot is measured as it
  // will be with the right margin that label asks for.
  const int lastWidth = metrics.horizontalAdvance(AxisLabel(x1));
  const double plot = w.Chart->plotArea().width() + w.Chart->margins().right() - RightMargin(lastWidth);
  const int most = static_cast<int>((plot - kLabelPadding) / (lastWidth + kLabelPadding));
  if (x0 != w.XMin || x1 != w.XMax || most != w.XMarks) {
    w.XMin = x0;
    w.XMax = x1;
    w.XMarks = most;
    for (const QString &label : w.X->categoriesLabels())
      w.X->remove(label);
    w.X->setStartValue(x0);
    int widest = 0;
    for (double t : TrendTimeMarks(x0, x1, most)) {
      const QString label = AxisLabel(t);
      widest = std::max(widest, metrics.horizontalAdvance(label));
      w.X->append(label, t);
    }
    w.X->setRange(x0, x1);
    QMargins margins = w.Chart->margins();
    const int right = RightMargin(widest);
    if (margins.right() != right) {
      margins.setRight(right);
      w.Chart->setMargins(margins);
    }
  }
}

bool TGSimulationWindow::eventFilter(QObject *watched, QEvent *event) {
  // Only the viewport's own show and resize: other events come also while the page is destroyed.
  if (watched == Viewport_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
    if (ArrangePending_ && ScrollBox_->isVisible() && ScrollBox_->viewport()->width() > 0)
      ArrangeCharts();
    else
      ScheduleFlush();
  }
  return QObject::eventFilter(watched, event);
}

} // namespace zr::ui
