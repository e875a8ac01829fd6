/*
 * Builds two Qt tabs and connects them to the shared program state: a dependency-graph tab whose
 * button and image mouse events drive Graph, and a calibration-by-table tab with a variable list,
 * a kind list, four parameter fields, two buttons, a read-only memo and a scroll area holding
 * three charts. The constructor builds both tabs and the report window, then installs hooks in
 * logic.State.Hook so the model side can ask for redraws, a calibration reset, the trend window or
 * new online trend points. PlugSimPage must be called before the calibration and zero-offset
 * buttons do anything. Choosing a variable rebuilds the charts, and viewport resizes re-lay them
 * out through eventFilter.
 */
#include "charts/GraphWindows.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QEvent>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include "charts/MolecImageQt.h"
#include "charts/unitgraphreport.h"
#include "model/znContext.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "ui/MnemoCanvasQt.h"

namespace zr::ui {

namespace {

// The object name lets the button be looked up or styled by name. It is the only difference from a
// plain QPushButton.
QPushButton *NamedButton(const char *name, const char *text, QWidget *parent) {
  auto *b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  return b;
}

QLabel *NamedLabel(const char *name, const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

// Colours are packed integers converted by the mnemonic canvas's own routine, so the calibration
// key strip and the chart series use the same mapping.
QColor Colour(std::int32_t c) {
  return MnemoCanvasQt::ToQColor(c);
}

} // namespace

// Parenting the QObject base to the window lets Qt delete this object along with the window.
// Graph, Calibration and Report all work on the same logic.State.
GraphWindows::GraphWindows(QWidget *window, MainLogic &logic, Dialogs &dialogs, QTabWidget *procTabs,
                           QTabWidget *simTabs)
    : QObject(window), Graph(logic.State), Calibration(logic.State, dialogs), Report(logic.State),
      Window_(window), Logic_(logic), Dialogs_(dialogs) {
  BuildGraphTab(procTabs);
  BuildCalibrationTab(simTabs);
  ReportWindow_ = new FormGraphReport(window, Report, dialogs);

  // Each hook captures this, so it calls into this object for as long as the hook is kept.
  Hooks &h = logic.State.Hook;
  h.RedrawGraph = [this] { Graph.Redraw(); };
  h.RestoreProcGraph = [this] { Graph.RestoreProcGraph(); };
  h.ResetCalibration = [this] {
    Calibration.Reset();
    ShowCalibrationList();
  };
  h.ShowTrendWindow = [this] { ReportWindow_->ShowNormal(); };
  h.AppendOnlineTrendPoints = [this] {
    // A context that supplies its own Now clock is used in preference to SystemNow.
    Report.AppendOnlineTrendPoints(ctx().Now ? ctx().Now() : SystemNow());
  };
}

GraphWindows::~GraphWindows() {
  // Removing the filter keeps the viewport from sending further events to this object once its
  // destruction has begun.
  if (CalibViewport_) CalibViewport_->removeEventFilter(this);
}

// Any exception from the dialog is swallowed, so error paths can report through this without a
// second throw escaping.
void GraphWindows::ShowError(const std::string &text) noexcept {
  try {
    Dialogs_.Error(text);
  } catch (...) {
    // Nothing is left to tell the user with.
  }
}

// ---- Dependency graph ----

void GraphWindows::BuildGraphTab(QTabWidget *procTabs) {
  auto *sheet = new QWidget(procTabs);
  sheet->setObjectName("TabSheetGraph");
  auto *layout = new QVBoxLayout(sheet);
  auto *bar = new QHBoxLayout;
  auto *build = NamedButton("ButtonGraph", "Построить", sheet);
  bar->addWidget(build);
  bar->addStretch();
  layout->addLayout(bar);
  Image_ = new MolecImageQt(sheet);
  layout->addWidget(Image_, 1);
  procTabs->addTab(sheet, "Граф связей");
  Graph.Graf.SetImage(Image_);
  connect(build, &QPushButton::clicked, this, [this] { Guarded([this] { Graph.BuildProcGraph(); }); });
  Image_->OnMove = [this](int x, int y) { Guarded([&] { Graph.MouseMove(x, y); }); };
  Image_->OnRelease = [this](int x, int y) { Guarded([&] { Graph.MouseUp(x, y); }); };
}

// ---- Calibration ----

void GraphWindows::BuildCalibrationTab(QTabWidget *simTabs) {
  auto *sheet = new QWidget(simTabs);
  sheet->setObjectName("TabSheet24");
  auto *layout = new QHBoxLayout(sheet);
  auto *side = new QWidget(sheet);
  side->setObjectName("Panel40");
  auto *form = new QGridLayout(side);
  form->addWidget(NamedLabel("Label160", "Переменная для калибровки", side), 0, 0, 1, 2);
  CalibVars_ = new QComboBox(side);
  CalibVars_->setObjectName("ComboBox6");
  // Editable with NoInsert: the user can type into the box, but typed text never becomes a new
  // entry. ShowCalibrationList uses this edit text to show ListText while no item is selected.
  CalibVars_->setEditable(true);
  CalibVars_->setInsertPolicy(QComboBox::NoInsert);
  form->addWidget(CalibVars_, 1, 0, 1, 2);
  form->addWidget(NamedLabel("Label161", "Вид калибровки", side), 2, 0, 1, 2);
  CalibKind_ = new QComboBox(side);
  CalibKind_->setObjectName("ComboBoxCalibKind");
  CalibKind_->addItems({"Не выполнять", "MinMax", "По среднему"});
  form->addWidget(CalibKind_, 3, 0, 1, 2);
  // captions, defaults, CalibFields_ and Calibration.Fields are parallel by index. Field i gets
  // the object name EditCalib(i+1), so index 0 becomes EditCalib1.
  const char *captions[4] = {"Верхний предел", "Нижний предел", "Макс. смещение",
                             "Время скользящего среднего"};
  const char *defaults[4] = {"0.01", "0.01", "1", "1"};
  for (int i = 0; i < 4; ++i) {
    form->addWidget(new QLabel(QString::fromUtf8(captions[i]), side), 4 + i, 0);
    CalibFields_[i] = new QLineEdit(QString::fromUtf8(defaults[i]), side);
    CalibFields_[i]->setObjectName(QStringLiteral("EditCalib%1").arg(i + 1));
    form->addWidget(CalibFields_[i], 4 + i, 1);
  }
  Calibrate_ = NamedButton("Button3", "Калибровка", side);
  form->addWidget(Calibrate_, 8, 0, 1, 2);
  ZeroOffset_ = NamedButton("Button1", "Обнулить смещение", side);
  form->addWidget(ZeroOffset_, 9, 0, 1, 2);
  CalibMemo_ = new QPlainTextEdit(side);
  CalibMemo_->setObjectName("Memo10");
  CalibMemo_->setReadOnly(true);
  form->addWidget(CalibMemo_, 10, 0, 1, 2);
  side->setMaximumWidth(300);
  layout->addWidget(side);

  auto *right = new QVBoxLayout;
  CalibScroll_ = new QScrollArea(sheet);
  CalibScroll_->setObjectName("ScrollBox2");
  CalibCharts_ = new QWidget;
  CalibCharts_->setObjectName("ScrollBox2Contents");
  CalibScroll_->setWidget(CalibCharts_);
  CalibViewport_ = CalibScroll_->viewport();
  // Resize events of the viewport, not of the scroll area, drive ArrangeCalibrationCharts through
  // eventFilter.
  CalibViewport_->installEventFilter(this);
  right->addWidget(CalibScroll_, 1);
  struct Key {
    const char *text;
    std::int32_t colour;
  };
  const Key keyList[] = {{"Переменная процесса", 0xFF0000},
                         {"Калибруемая переменная", 0},
                         {"Скользящее среднее по переменной процесса", 255},
                         {"Скользящее среднее по калибруемой", 0x8000},
                         {"Смещение", 0xFF0000},
                         {"Ошибка", 255}};
  // One wrapping label, so the strip never widens the window.
  QString html;
  for (const Key &k : keyList)
    html += QStringLiteral("<span style=\"color:%1\">&#9632;</span>&nbsp;%2&nbsp;&nbsp; ")
                .arg(Colour(k.colour).name(), QString::fromUtf8(k.text));
  auto *keys = new QLabel(html, sheet);
  keys->setObjectName("PanelCalibKeys");
  keys->setWordWrap(true);
  right->addWidget(keys);
  layout->addLayout(right, 1);
  simTabs->addTab(sheet, "Калибровка по таблице");

  // A code-set list selection runs nothing; only the user's choice does.
  connect(CalibVars_, &QComboBox::activated, this, [this](int entry) {
    Guarded([this, entry] {
      // When the selection is refused, the list, kind and fields are left as they were.
      if (!Calibration.SelectCalibrationVar(entry)) return;
      {
        // setCurrentIndex does not emit activated, but blocking also stops currentIndexChanged
        // while the entry is restored.
        QSignalBlocker block(CalibVars_);
        CalibVars_->setCurrentIndex(entry);
      }
      CalibKind_->setCurrentIndex(Calibration.KindItem);
      for (int i = 0; i < 4; ++i)
        CalibFields_[i]->setText(QString::fromStdString(Calibration.Fields[static_cast<std::size_t>(i)]));
      BuildCalibrationCharts();
    });
  });
}

void GraphWindows::PlugSimPage(SimPage &sim) {
  Calibration.Plug(sim);
  // Lets the calibration side ask for the variable list to be refilled.
  Calibration.ListChanged = [this] { ShowCalibrationList(); };
  connect(Calibrate_, &QPushButton::clicked, this,
          [this, &sim] { Guarded([&sim] { sim.CalibrationByTable(); }); });
  connect(ZeroOffset_, &QPushButton::clicked, this, [this, &sim] { Guarded([&sim] { sim.ZeroOffset(); }); });
}

void GraphWindows::ShowCalibrationList() {
  // Clearing and refilling emit no index signals while blocked. Index -1 leaves no item selected,
  // so the edit text shows ListText. The kind is restored only when ListText is non-empty.
  QSignalBlocker block(CalibVars_);
  CalibVars_->clear();
  for (const std::string &name : Calibration.Names)
    CalibVars_->addItem(QString::fromStdString(name));
  CalibVars_->setCurrentIndex(-1);
  CalibVars_->setEditText(QString::fromStdString(Calibration.ListText));
  if (!Calibration.ListText.empty()) CalibKind_->setCurrentIndex(Calibration.KindItem);
}

void GraphWindows::BuildCalibrationCharts() {
  // Old views and labels are deleted and nulled first, which keeps the null check in
  // ArrangeCalibrationCharts meaningful. Each QChartView owns its chart, so deleting the view also
  // frees the chart.
  for (int k = 0; k < 3; ++k) {
    delete CalibViews_[k];
    delete CalibLabels_[k];
    CalibViews_[k] = nullptr;
    CalibLabels_[k] = nullptr;
  }
  const QString labels[3] = {QString::fromStdString(Calibration.ChartName), "Смещение", "Ошибка"};
  const char *names[3] = {"ValueChart", "OffsetChart", "ErrorChart"};
  for (int k = 0; k < 3; ++k) {
    CalibLabels_[k] = new QLabel(labels[k], CalibCharts_);
    auto *chart = new QChart;
    chart->setBackgroundBrush(Qt::white);
    chart->legend()->hide();
    if (k == 0) chart->setTitle(QString()); // the title stays off; the name is in the label
    CalibViews_[k] = new QChartView(chart, CalibCharts_);
    CalibViews_[k]->setObjectName(names[k]);
    CalibViews_[k]->setRenderHint(QPainter::Antialiasing);
    auto *x = new QValueAxis;
    auto *y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    double lo = 0, hi = 0;
    bool first = true;
    // Each CalibrationSeries entry whose Chart equals k becomes one point at x = 0, with its value
    // taken from ChartValues at the same index.
    for (std::size_t i = 0; i < CalibrationSeries.size(); ++i) {
      if (CalibrationSeries[i].Chart != k) continue;
      // A single point: a marker shows it where a line could not.
      auto *s = new QScatterSeries;
      s->setName(CalibrationSeries[i].Title);
      s->setColor(Colour(CalibrationSeries[i].Colour));
      s->setMarkerSize(7);
      const double v = Calibration.ChartValues[i];
      s->append(0, v);
      chart->addSeries(s);
      s->attachAxis(x);
      s->attachAxis(y);
      // lo and hi track the chart's smallest and largest values. For example, values 2 and 5 give
      // lo 2 and hi 5. A chart with no points passes 0 and 0 to CalibrationAxis.
      lo = first ? v : std::min(lo, v);
      hi = first ? v : std::max(hi, v);
      first = false;
    }
    // A range of -1..1 centres the single points at x = 0.
    x->setRange(-1, 1);
    // A cell is about 140 pixels high at 1280 x 720: the default margins and five ticks leave the
    // labels no room, and they would all be cut to "…".
    const CalibAxis range = CalibrationAxis(lo, hi);
    y->setRange(range.Min, range.Max);
    y->setTickCount(range.Ticks);
    // %.15g prints up to 15 significant digits and drops trailing zeros.
    y->setLabelFormat("%.15g");
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    CalibLabels_[k]->show();
    CalibViews_[k]->show();
  }
  // After a rebuild the scroll area returns to the top-left corner.
  CalibScroll_->ensureVisible(0, 0);
  ArrangeCalibrationCharts();
}

void GraphWindows::ArrangeCalibrationCharts() {
  // There is nothing to place until the first charts have been built.
  if (!CalibViews_[0]) return;
  const QSize box = CalibScroll_->viewport()->size();
  const int labelHeight = CalibLabels_[0]->sizeHint().height();
  // The helper may return no layout; the widgets then keep their current geometry.
  const auto boxes = zr::ui::ArrangeCalibrationCharts(box.width(), box.height(), labelHeight);
  if (!boxes) return;
  int bottom = 0;
  for (int k = 0; k < 3; ++k) {
    const CalibChartBox &b = (*boxes)[static_cast<std::size_t>(k)];
    CalibLabels_[k]->setGeometry(b.LabelLeft, b.LabelTop, b.Width, labelHeight);
    CalibViews_[k]->setGeometry(b.Left, b.Top, b.Width, b.Height);
    // After the loop, bottom is the lower edge of the last chart. It sizes the content widget so
    // the scroll area can reach all three charts.
    bottom = b.Top + b.Height;
  }
  CalibCharts_->resize((*boxes)[0].Width + 10, bottom + 5);
}

bool GraphWindows::eventFilter(QObject *watched, QEvent *event) {
  // Only the calibration viewport's resizes are acted on. The event still goes on to the base
  // filter, so it is not consumed.
  if (watched == CalibViewport_ && event->type() == QEvent::Resize)
    Guarded([this] { ArrangeCalibrationCharts(); });
  return QObject::eventFilter(watched, event);
}

} // namespace zr::ui
