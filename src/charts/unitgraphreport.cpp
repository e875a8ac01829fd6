/*
 * Shows a GraphReport's chart pages in a window of its own: zoom, range and mode buttons, a page
 * spin box, the chart with a data-point box drawn over it, and a grid of the page's variables.
 * Each action changes Report_.Charts and then calls Refresh. Refresh works out the drawn ranges
 * and stores them in X0_..Y1_, fills the series, rebuilds both axes' marks and fills the grid. The
 * zoom buttons read that stored view back through View. Changes the report announces are gathered
 * by a single-shot timer, and each slot runs inside Guarded. FormDaT is the modal dialog that
 * edits a time range held as fractional day counts.
 */
#include "charts/unitgraphreport.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QColorDialog>
#include <QCursor>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QGraphicsItem>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "charts/unitloadvar.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znVocabulary.h"
#include "ui/MnemoCanvasQt.h"
#include "ui/ScreenPlace.h"
#include "ui/StringGridView.h"
#include "ui/logic/VarChooser.h"

namespace zr::ui {

namespace {

// Delay of the single-shot timer, so a burst of changes costs one refresh.
constexpr int kRepaintMs = 100;
// What the chart takes from a time label's share of the axis: its padding on both sides and the
// text item's margins.
constexpr double kTimeLabelPadding = 16;
// What a label keeps clear of the chart's outer edge.
constexpr double kTimeLabelEdgeGap = 2;
constexpr double kDayMs = 86400000.0;
// Day zero of the fractional day values that ToDateTime and FromDateTime convert.
const QDate kEpoch(1899, 12, 30);

// A negative result from ColourFromText means the text names no colour, and the row is drawn
// black.
QColor RowColour(const std::string &text) {
  const std::int32_t c = ColourFromText(text);
  return c < 0 ? QColor(Qt::black) : MnemoCanvasQt::ToQColor(c);
}

// Whole days since kEpoch plus the elapsed part of the day: 12:00 adds 0.5.
double ToDateTime(const QDate &d, const QTime &t) {
  return static_cast<double>(kEpoch.daysTo(d)) + t.msecsSinceStartOfDay() / kDayMs;
}

// Example: 2.25 gives the second day after kEpoch at 06:00. The modulo keeps a fraction that
// rounds to a full day inside the day, at 00:00.
QDateTime FromDateTime(double v) {
  const double day = std::floor(v);
  return QDateTime(
      kEpoch.addDays(static_cast<qint64>(day)),
      QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::lround((v - day) * kDayMs)) % 86400000));
}

// The program's short date format as a date box writes it: month names as the month's two digits and
// day names left out, as the program writes its dates everywhere else (the log, the archive, the
// time axis).
QString BoxDateFormat(std::string_view format) {
  // Walks the format in runs of one letter. For "dd.MM.yyyy" the runs dd, ., MM, ., yyyy are each
  // copied as they are.
  QString out;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    // A quoted literal is copied with its quotes; an unclosed quote runs to the end.
    if (c == '\'') {
      const std::size_t close = format.find('\'', i + 1);
      const std::size_t end = close == std::string_view::npos ? format.size() : close + 1;
      out += QString::fromUtf8(format.substr(i, end - i));
      i = end;
      continue;
    }
    std::size_t run = 1;
    while (i + run < format.size() && format[i + run] == c)
      ++run;
    // Three or more d (day names) are dropped, two or more M become MM, a y run of 2 or 3 becomes
    // yy and any other y run becomes yyyy.
    if (c == 'd')
      out += run <= 2 ? QString(static_cast<qsizetype>(run), 'd') : QString();
    else if (c == 'M')
      out += run == 1 ? "M" : "MM";
    else if (c == 'y')
      out += run == 2 || run == 3 ? "yy" : "yyyy";
    else
      out += QString::fromUtf8(format.substr(i, run));
    i += run;
  }
  return out;
}

// A named tool button with its caption and tooltip.
QToolButton *Tool(const char *name, const char *text, const char *hint, QWidget *parent) {
  auto *b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(QString::fromUtf8(text));
  b->setToolTip(QString::fromUtf8(hint));
  return b;
}

} // namespace

// Draws the data-point box over the chart, after the chart itself.
class PointBoxItem : public QGraphicsItem {
public:
  // A child of the chart item, so it moves with the chart. Box_ refers to the report's PointBox,
  // which must outlive this item.
  PointBoxItem(const TGraphSeriesValue &box, const QFont &font, QGraphicsItem *chart)
      : QGraphicsItem(chart), Box_(box), Font_(font) {
    setZValue(1000);
  }
  // The box's texts and place changed.
  void Sync() {
    // Qt must be told before boundingRect changes, or the scene keeps repainting the old area.
    prepareGeometryChange();
    Shown_ = Area();
    update();
  }
  QRectF boundingRect() const override { return Shown_; }
  void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override {
    // A hidden box draws nothing, and Area gives it an empty bounding rect.
    if (!Box_.Visible) return;
    painter->save();
    painter->setPen(QPen(MnemoCanvasQt::ToQColor(0x800000), 1));
    painter->setBrush(Qt::white);
    painter->setFont(Font_);
    const auto &r = Box_.Box;
    painter->drawRect(QRect(QPoint(r[0], r[1]), QPoint(r[2], r[3])));
    painter->drawLine(Box_.LineX, Box_.LineTop, Box_.LineX, Box_.LineBottom);
    painter->setPen(Qt::black);
    // Lines are 20 pixels apart, starting 8 below TextTop and 20 right of the marker line, up to
    // LastLine and no further than the lines held.
    for (int k = 0; k <= Box_.LastLine && k < static_cast<int>(Box_.Lines.size()); ++k)
      painter->drawText(QRectF(Box_.LineX + 20, Box_.TextTop + 8 + 20 * k, 10000, 20),
                        Qt::AlignLeft | Qt::AlignTop,
                        QString::fromStdString(Box_.Lines[static_cast<std::size_t>(k)]));
    painter->restore();
  }

private:
  QRectF Area() const {
    if (!Box_.Visible) return {};
    const auto &r = Box_.Box;
    const QRectF box(QPointF(r[0], r[1]), QPointF(r[2], r[3]));
    const QRectF line(QPointF(Box_.LineX, Box_.LineTop), QPointF(Box_.LineX + 1, Box_.LineBottom));
    // Two pixels each way cover the pen drawn on the edges.
    return box.united(line).adjusted(-2, -2, 2, 2);
  }
  const TGraphSeriesValue &Box_;
  QFont Font_;
  QRectF Shown_;
};

// ---- Time range dialog ----

FormDaT::FormDaT(QWidget *parent) : QDialog(parent) {
  setObjectName("formDaT");
  setWindowTitle("Диапазон времени");
  // The calendar under each date names its months and days in Russian.
  setLocale(QLocale(QLocale::Russian, QLocale::Russia));
  auto *form = new QFormLayout(this);
  // Adds one caption row holding a date box with a calendar and a time box with seconds.
  const auto pair = [this, form](const char *caption, QDateEdit *&date, QTimeEdit *&time) {
    auto *row = new QHBoxLayout;
    date = new QDateEdit(this);
    date->setCalendarPopup(true);
    time = new QTimeEdit(this);
    time->setDisplayFormat("HH:mm:ss");
    row->addWidget(date);
    row->addWidget(time);
    form->addRow(QString::fromUtf8(caption), row);
  };
  pair("Начало диапазона:", FromDate_, FromTime_);
  pair("Конец диапазона:", ToDate_, ToTime_);
  auto *buttons = new QDialogButtonBox(this);
  buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  buttons->addButton("Отмена", QDialogButtonBox::RejectRole);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Fills the boxes from the given values and writes them back only on OK; on cancel from and to
// stay as given. The date format is read from ctx() at each call.
bool FormDaT::Ask(double &from, double &to) {
  const QDateTime a = FromDateTime(from), b = FromDateTime(to);
  const QString format = BoxDateFormat(ctx().ShortDateFormat);
  FromDate_->setDisplayFormat(format);
  ToDate_->setDisplayFormat(format);
  FromDate_->setDate(a.date());
  FromTime_->setTime(a.time());
  ToDate_->setDate(b.date());
  ToTime_->setTime(b.time());
  if (exec() != QDialog::Accepted) return false;
  from = ToDateTime(FromDate_->date(), FromTime_->time());
  to = ToDateTime(ToDate_->date(), ToTime_->time());
  return true;
}

// ---- Window ----

FormGraphReport::FormGraphReport(QWidget *owner, GraphReport &report, Dialogs &dialogs)
    : QWidget(owner, Qt::Window), Report_(report), Dialogs_(dialogs) {
  setObjectName("FormGraphReport");
  setWindowTitle("Графики");
  resize(kGraphWindowWidth, kGraphWindowHeight);
  auto *layout = new QVBoxLayout(this);

  auto *top = new QHBoxLayout;
  auto *range = Tool("SpeedButton1", "Диапазон", "Задать диапазон по оси времени", this);
  top->addWidget(range);
  auto *zoom = new QGroupBox("Масштабирование", this);
  zoom->setObjectName("GroupBox1");
  auto *zoomLayout = new QHBoxLayout(zoom);
  auto *timeIn = Tool("SpeedButton2", "t+", "Увеличение масштаба по оси времени", zoom);
  auto *timeOut = Tool("SpeedButton3", "t-", "Уменьшение масштаба по оси времени", zoom);
  auto *valueOut = Tool("SpeedButton4", "y-", "Уменьшение масштаба по оси значений", zoom);
  auto *valueIn = Tool("SpeedButton5", "y+", "Увеличение масшатаба по оси значений", zoom);
  auto *autoTime = Tool("SpeedButton6", "At", "Автоматический масштаб по оси времени", zoom);
  auto *autoValues = Tool("SpeedButton7", "Ay", "Автоматический масштаб по оси значений", zoom);
  auto *autoBoth = Tool("SpeedButton8", "A", "Автоматический масштаб по обеим осям", zoom);
  for (QToolButton *b : {timeIn, timeOut, valueOut, valueIn, autoTime, autoValues, autoBoth})
    zoomLayout->addWidget(b);
  top->addWidget(zoom);
  auto *mode = new QGroupBox("Режим отображения", this);
  mode->setObjectName("GroupBox2");
  auto *modeLayout = new QHBoxLayout(mode);
  auto *relative =
      Tool("SpeedButton9", "%",
           "Отображение графиков в отсносительных единицах (приведение трендов к одинаковому размеру)", mode);
  auto *absolute =
      Tool("SpeedButton10", "1:1", "Отображение трендов в абсолютных единицах (исходный масштаб)", mode);
  modeLayout->addWidget(relative);
  modeLayout->addWidget(absolute);
  top->addWidget(mode);
  auto *choose = new QPushButton("Выбрать переменные", this);
  choose->setObjectName("Button1");
  top->addWidget(choose);
  top->addWidget(new QLabel("Номер страницы:", this));
  Page_ = new QSpinBox(this);
  Page_->setObjectName("UpDown1");
  // Pages are counted from 0.
  Page_->setRange(0, ChartPageCount - 1);
  // The page changes only when typing ends or the arrows are used, not at each keystroke.
  Page_->setKeyboardTracking(false);
  top->addWidget(Page_);
  top->addStretch();
  layout->addLayout(top);
  // What the page follows; one line tall whether it says anything or not, so the chart never moves.
  Note_ = new QLabel(this);
  Note_->setObjectName("LabelPageApp");
  Note_->setMinimumHeight(Note_->fontMetrics().height());
  Note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(Note_);

  Chart_ = new QChart;
  Chart_->legend()->hide();
  QFont title = Chart_->titleFont();
  title.setBold(true);
  title.setPointSize(16);
  Chart_->setTitleFont(title);
  XAxis_ = new QCategoryAxis;
  XAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  YAxis_ = new QCategoryAxis;
  YAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  Chart_->addAxis(XAxis_, Qt::AlignBottom);
  Chart_->addAxis(YAxis_, Qt::AlignLeft);
  View_ = new QChartView(Chart_, this);
  View_->setObjectName("Chart1");
  // Reads the report's PointBox and is drawn by the chart's scene.
  Box_ = new PointBoxItem(Report_.Charts.PointBox, View_->font(), Chart_);
  Viewport_ = View_->viewport();
  // The filter sees the plot's resizes, wheel turns and double clicks.
  Viewport_->installEventFilter(this);
  layout->addWidget(View_, 1);

  Grid_ = new QTableWidget(this);
  Grid_->setObjectName("StringGrid1");
  Grid_->setColumnCount(6);
  Grid_->setHorizontalHeaderLabels({"", "Название", "Тип", "Значение", "Ед. изм.", "Комментарий"});
  const int widths[6] = {20, 300, 100, 100, 100, 300};
  for (int c = 0; c < 6; ++c)
    Grid_->setColumnWidth(c, widths[c]);
  Grid_->verticalHeader()->hide();
  Grid_->setWordWrap(false);
  Grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The grid stays short so the chart keeps most of the height.
  Grid_->setMaximumHeight(200);
  // The comments take what the other columns leave.
  Grid_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(Grid_);

  Repaint_ = new QTimer(this);
  Repaint_->setSingleShot(true);
  Range_ = new FormDaT(this);
  // The variable chooser the report opens through ShowChooser.
  Chooser_ = new FormVarLoad(this, Report_.Chooser, Dialogs_);

  // The report's changes only schedule a refresh; a hidden window is drawn by ShowNormal instead.
  Report_.Changed = [this] { Schedule(); };
  Report_.ShowChooser = [this](VarChooser &) { return Chooser_->Run(); };
  connect(Repaint_, &QTimer::timeout, this, [this] { Guarded([this] { Refresh(); }); });

  TChartPages &c = Report_.Charts;
  // Makes a slot that reads the view last drawn, lets act change the chart pages from it, and
  // redraws at once.
  const auto viewAction = [this](auto &&act) {
    return [this, act] {
      Guarded([&] {
        double x0, x1, y0, y1;
        View(x0, x1, y0, y1);
        act(x0, x1, y0, y1);
        Refresh();
      });
    };
  };
  // t+ scales the time span by 0.8 and t- by 1/0.8, so one press of each gives back the span: 100,
  // then 80, then 100.
  connect(timeIn, &QToolButton::clicked, this,
          viewAction([&c](double a, double b, double y0, double y1) { c.ZoomTime(0.8, a, b, y0, y1); }));
  connect(timeOut, &QToolButton::clicked, this,
          viewAction([&c](double a, double b, double y0, double y1) { c.ZoomTime(1 / 0.8, a, b, y0, y1); }));
  // y- scales the value span by 1.2 and y+ by 0.8.
  connect(valueOut, &QToolButton::clicked, this,
          viewAction([&c](double, double, double y0, double y1) { c.ZoomValues(1.2, y0, y1); }));
  connect(valueIn, &QToolButton::clicked, this,
          viewAction([&c](double, double, double y0, double y1) { c.ZoomValues(0.8, y0, y1); }));
  connect(autoTime, &QToolButton::clicked, this,
          viewAction([&c](double, double, double, double) { c.AutoTime(); }));
  connect(autoValues, &QToolButton::clicked, this,
          viewAction([&c](double, double, double, double) { c.AutoValues(); }));
  connect(autoBoth, &QToolButton::clicked, this,
          viewAction([&c](double, double, double, double) { c.AutoBoth(); }));
  connect(range, &QToolButton::clicked, this, [this] {
    Guarded([this] {
      double x0, x1, y0, y1;
      View(x0, x1, y0, y1);
      // The offered range is worked out from the current view and ctx().Now, or the system clock
      // when it is not set, and fills the dialog.
      Report_.Charts.OfferedTimeRange(ctx().Now ? ctx().Now() : SystemNow(), x0, x1, x0, x1);
      if (Range_->Ask(x0, x1)) Report_.Charts.SetTimeRange(x0, x1);
      // The point box is hidden and the chart redrawn even when the dialog is cancelled.
      Report_.Charts.PointBox.Visible = false;
      Refresh();
    });
  });
  connect(relative, &QToolButton::clicked, this, [this] {
    Guarded([this] {
      // With no series the button does nothing.
      if (Chart_->series().isEmpty()) return;
      // When ShowRelative reports true, BuildSeries draws the selected series 4 pixels wide and
      // the others 1.
      if (Report_.Charts.ShowRelative()) Widened_ = true;
      Refresh();
    });
  });
  connect(absolute, &QToolButton::clicked, this, [this] {
    Guarded([this] {
      Report_.Charts.ShowAbsolute();
      Refresh();
    });
  });
  connect(choose, &QPushButton::clicked, this, [this] { Guarded([this] { Report_.ChooseVariables(); }); });
  // Runs once the spin box settles on a page, then redraws that page.
  connect(Page_, &QSpinBox::valueChanged, this, [this](int page) {
    Guarded([this, page] {
      Report_.ChangePage(page);
      Refresh();
    });
  });
  connect(Grid_, &QTableWidget::cellClicked, this,
          [this](int row, int column) { Guarded([this, row, column] { GridClick(row, column); }); });
}

void FormGraphReport::ShowError(const std::string &text) noexcept {
  try {
    // Dialogs_.Error may throw, and this function must not.
    Dialogs_.Error(text);
  } catch (...) {
    // Nothing is left to tell the user with.
  }
}

void FormGraphReport::ShowNormal() {
  // The spin box, the chart and the grid follow the page the window starts on.
  {
    // Blocked so that setting the box does not run the page slot a second time; the page is
    // changed right after.
    QSignalBlocker block(Page_);
    Page_->setValue(0);
  }
  Report_.ChangePage(0);
  Refresh();
  // Placed once: where the user moves or sizes it afterwards, it stays.
  if (!Placed_) {
    Placed_ = true;
    // Sized and placed on the screen before its first showing.
    FitToScreen(*this, {kGraphWindowWidth, kGraphWindowHeight});
  }
  // Also brings a minimised window back.
  showNormal();
  raise();
}

// A single-shot timer started only when idle, so the refresh comes 100 ms after the first change
// of a burst.
void FormGraphReport::Schedule() {
  // A hidden window is drawn when it is shown.
  if (isVisible() && !Repaint_->isActive()) Repaint_->start(kRepaintMs);
}

// The ranges the last Refresh drew.
void FormGraphReport::View(double &x0, double &x1, double &y0, double &y1) const {
  x0 = X0_;
  x1 = X1_;
  y0 = Y0_;
  y1 = Y1_;
}

void FormGraphReport::Refresh() {
  // A refresh that was waiting is covered by this one.
  Repaint_->stop();
  const TChartPages &c = Report_.Charts;
  // A new page starts with all pens equal.
  if (BuiltPage_ != c.CurrentPage) Widened_ = false;
  const TTrendExtent e = c.ShownExtent();
  // Auto axes follow the shown data's extent, or 0 to 1 when it is empty; otherwise the set limits
  // hold.
  double x0 = c.Time.Auto ? (e.Empty ? 0 : e.MinX) : c.Time.Min;
  double x1 = c.Time.Auto ? (e.Empty ? 1 : e.MaxX) : c.Time.Max;
  double y0 = c.Values.Auto ? (e.Empty ? 0 : e.MinY) : c.Values.Min;
  double y1 = c.Values.Auto ? (e.Empty ? 1 : e.MaxY) : c.Values.Max;
  // A zero or inverted span is widened: x0 = x1 = 5 gives 5 - 1/1440 to 5 + 1/1440.
  if (!(x1 > x0)) {
    x0 -= 1.0 / 1440;
    x1 = x0 + 2.0 / 1440;
  }
  // Example: 3 to 3 becomes 2 to 4.
  if (!(y1 > y0)) {
    y0 -= 1;
    y1 = y0 + 2;
  }
  // Stored before BuildSeries, which thins the points to X0_..X1_; View reads them back.
  X0_ = x0;
  X1_ = x1;
  Y0_ = y0;
  Y1_ = y1;
  BuildSeries();
  Axes(x0, x1, y0, y1);
  UpdateGrid();
  // The point box may have moved with the new ranges.
  Box_->Sync();
  // A page with no app to follow gets its note in red.
  const bool follows = Report_.PageApp(c.CurrentPage) != nullptr;
  Note_->setText(QString::fromStdString(Report_.PageNote(c.CurrentPage)));
  // A page that stands still says so in red.
  const QString look = follows ? QString() : QString("color: #A00000");
  // The style sheet is set only when it changes.
  if (Note_->styleSheet() != look) Note_->setStyleSheet(look);
}

QGraphicsItem *FormGraphReport::PointBox() const {
  return Box_;
}

void FormGraphReport::BuildSeries() {
  const TChartPages &c = Report_.Charts;
  const TChartPage &page = c.Current();
  // Refresh compares this with the current page to reset Widened_.
  BuiltPage_ = c.CurrentPage;
  // The chart keeps its series while their number stays; each refresh gives them points and looks.
  if (Chart_->series().size() != page.Count) {
    Chart_->removeAllSeries();
    for (int j = 0; j < page.Count; ++j) {
      auto *s = new QLineSeries;
      Chart_->addSeries(s);
      s->attachAxis(XAxis_);
      s->attachAxis(YAxis_);
    }
  }
  const QList<QAbstractSeries *> shown = Chart_->series();
  // One thinned point per plot pixel column, at least one.
  const int columns = std::max(1, static_cast<int>(Chart_->plotArea().width()));
  std::vector<TTrendPoint> points;
  QList<QPointF> list;
  for (int j = 0; j < page.Count; ++j) {
    // Rows are counted from 1, so series j uses row j + 1; field 0 is the colour and fields 4 and
    // 5 make the name.
    const TChartVarRow &row = page.VarRows[static_cast<std::size_t>(j + 1)];
    auto *s = static_cast<QLineSeries *>(shown[j]);
    s->setName(QString::fromStdString(row[4] + "." + row[5]));
    QPen pen(RowColour(row[0]));
    // In relative mode only the selected series is thick; otherwise every pen is 2 wide.
    pen.setWidth(Widened_ ? (j == c.SelectedSeries ? 4 : 1) : 2);
    s->setPen(pen);
    // Each series keeps only what its plot width can show within the time range being drawn.
    c.Thin(j, X0_, X1_, columns, points);
    list.clear();
    list.reserve(static_cast<qsizetype>(points.size()));
    for (const TTrendPoint &p : points)
      list.append(QPointF(p.X, p.Y));
    s->replace(list);
    // One point has no line to show it: a marker does.
    s->setPointsVisible(points.size() == 1);
  }
  // In relative mode the title names the first row's variable.
  if (c.RelativeShown && page.Count > 0)
    Chart_->setTitle(QString::fromStdString(page.VarRows[1][4] + "." + page.VarRows[1][5]));
  else
    Chart_->setTitle(QString());
}

void FormGraphReport::Axes(double x0, double x1, double y0, double y1) {
  // Labels are the axes' category keys, so the marks are removed by their texts before new ones
  // are made.
  for (const QString &l : XAxis_->categoriesLabels())
    XAxis_->remove(l);
  for (const QString &l : YAxis_->categoriesLabels())
    YAxis_->remove(l);
  XAxis_->setRange(x0, x1);
  YAxis_->setRange(y0, y1);
  // The first category starts at the range's start, so each mark stands on its value.
  XAxis_->setStartValue(x0);
  YAxis_->setStartValue(y0);
  // The axis cuts a label wider than its share of the plot: fewer or shorter marks instead.
  // A label centred on a mark near an end may stand out into the chart's margin, not past it.
  const QFontMetricsF metrics(XAxis_->labelsFont());
  const QRectF plot = Chart_->plotArea();
  const QRectF whole = Chart_->rect();
  // The room a label may use past the plot: the smaller side margin less the gap. A left margin of
  // 60 and a right margin of 20 give 18.
  const double edge = std::min(plot.left() - whole.left(), whole.right() - plot.right()) - kTimeLabelEdgeGap;
  const TChartPages &c = Report_.Charts;
  // When TimeMarked is false the time axis gets no labels.
  if (c.TimeMarked())
    for (const TTimeMark &m :
         TimeAxisMarks(x0, x1, plot.width(), kTimeLabelPadding, edge, 6, [&metrics](const std::string &text) {
           return metrics.horizontalAdvance(QString::fromStdString(text));
         }))
      XAxis_->append(QString::fromStdString(m.Text), m.At);
  for (double v : ValueTicks(y0, y1, 8)) {
    std::string text = c.ValueAxisLabel(v);
    // A value with no special label shows as a number.
    if (text.empty()) text = RunTimeFloatText(v);
    // Labels are the axis's keys: equal texts would fold into one mark.
    QString label = QString::fromStdString(text);
    // Example: two ticks that both read "1.0" become "1.0" and "1.0 ".
    while (YAxis_->categoriesLabels().contains(label))
      label += ' ';
    YAxis_->append(label, v);
  }
}

void FormGraphReport::UpdateGrid() {
  const TChartPage &page = Report_.Charts.Current();
  // One table row per page row; table row r - 1 shows page row r.
  Grid_->setRowCount(page.Count);
  for (int r = 1; r <= page.Count; ++r) {
    const TChartGridRow &row = page.GridRows[static_cast<std::size_t>(r)];
    auto *swatch = new QTableWidgetItem;
    swatch->setBackground(RowColour(row[0]));
    // The table takes the new items and drops those they replace.
    Grid_->setItem(r - 1, 0, swatch);
    for (int c = 1; c <= 5; ++c)
      Grid_->setItem(r - 1, c,
                     new QTableWidgetItem(QString::fromStdString(row[static_cast<std::size_t>(c)])));
  }
  // A value keeps all its digits in sight: a column narrower than its texts widens to them.
  FitColumnsToTexts(*Grid_);
}

void FormGraphReport::GridClick(int row, int column) {
  // Only the colour swatch column opens the colour dialog.
  if (column != 0) return;
  const int page = Report_.Charts.CurrentPage;
  TChartPage &p = Report_.Charts.Pages[static_cast<std::size_t>(page)];
  const int r = row + 1;
  if (r < 1 || r > p.Count) return;
  // The dialog opens on the row's colour, beside the cursor.
  QColorDialog dialog(RowColour(p.GridRows[static_cast<std::size_t>(r)][0]), this);
  dialog.move(QCursor::pos() + QPoint(10, -150));
  if (dialog.exec() != QDialog::Accepted) return;
  // Timers tick under the dialog: the row must still be there.
  TChartPage &now = Report_.Charts.Pages[static_cast<std::size_t>(page)];
  if (r > now.Count) return;
  const QColor q = dialog.selectedColor();
  // The colour is packed with red in the low byte, green next and blue above it: pure red gives
  // 255.
  const std::string text = ColourText(q.red() | (q.green() << 8) | (q.blue() << 16));
  // Grid and series rows get the same text, so the swatch and the pen agree.
  now.GridRows[static_cast<std::size_t>(r)][0] = text;
  now.VarRows[static_cast<std::size_t>(r)][0] = text;
  Refresh();
}

bool FormGraphReport::eventFilter(QObject *watched, QEvent *event) {
  // Only the plot's viewport is handled; other watched objects go on to QWidget.
  if (watched == Viewport_) {
    // The time marks follow the plot's width.
    if (event->type() == QEvent::Resize && Repaint_ && !Repaint_->isActive()) Repaint_->start(kRepaintMs);
    if (event->type() == QEvent::Wheel) {
      auto *wheel = static_cast<QWheelEvent *>(event);
      // One notch is 120 units: 240 gives 2 and -120 gives -1. Smaller turns give 0 and change
      // nothing.
      const int notches = wheel->angleDelta().y() / 120;
      if (notches != 0)
        Guarded([&] {
          const QPointF at = Chart_->mapToValue(View_->mapFromGlobal(wheel->globalPosition().toPoint()));
          Report_.Charts.WheelTime(notches, at.x(), X0_, X1_, Y0_, Y1_);
          Refresh();
        });
      // Wheel events are always taken here, so the view itself never scrolls.
      return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick && !Chart_->series().isEmpty()) {
      // The data-point box at the clicked time: both scales freeze where they are.
      Guarded([&] {
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        // View pixels go to scene coordinates and then to the chart item's own, where the plot
        // area is measured.
        const QPointF at = Chart_->mapFromScene(View_->mapToScene(pos));
        // Series share both axes, so the first series' mapping serves all of them.
        const QPointF value = Chart_->mapToValue(at, Chart_->series().first());
        const QRectF plot = Chart_->plotArea();
        const QFontMetrics metrics(View_->font());
        // The box is placed at the clicked time, with its marker line at the click's pixel and
        // spanning the plot's height; the texts are measured in the view's font.
        Report_.Charts.ShowPointBox(value.x(), static_cast<int>(std::lround(at.x())),
                                    static_cast<int>(std::lround(plot.top())),
                                    static_cast<int>(std::lround(plot.bottom())), X0_, X1_, Y0_, Y1_,
                                    [&metrics](const std::string &text) {
                                      return metrics.horizontalAdvance(QString::fromStdString(text));
                                    });
        Refresh();
      });
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace zr::ui
