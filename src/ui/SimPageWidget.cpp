/*
 * Builds the simulation page's tabs into the main window's designer form and serves as the
 * SimPage's view. The constructor creates the value form and the charts, then the SimPage over
 * them, then the tabs, which read the page's tables, and only then installs the page. It also
 * hooks the shared U1intf state so that the all-attributes tab follows set choices, processor
 * release and grid clearing. SimPage calls back through ShowSimHeader, ShowRunLabels, GridChanged
 * and SetColumnsItem. User actions go the other way, each wrapped in the guard.
 */
#include "ui/SimPageWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "charts/simGraphs.h"
#include "model/znProc.h"
#include "ui/GridCellPainter.h"
#include "ui/QtPorts.h"
#include "ui/StringGridView.h"
#include "ui/Unit2.h"
#include "ui/logic/AllVarAttributes.h"
#include "ui/logic/GridLook.h"

namespace zr::ui {

namespace {

// Gives a widget its object name and returns it, so a widget can be built, named and stored in one
// expression.
template <class W> W *Named(W *widget, const char *name) {
  widget->setObjectName(name);
  return widget;
}

QLabel *BoldLabel(const char *name, QWidget *parent) {
  auto *label = Named(new QLabel(parent), name);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

// Returns a parentless page; addTab later hands it to the tab widget.
QWidget *Sheet(const char *name) {
  auto *page = new QWidget;
  page->setObjectName(name);
  return page;
}

} // namespace

// Designer names repeat across forms: only the main form's own widgets are searched.
template <class W> W *SimPageWidgets::Find(const char *name) const {
  // Returns null when no such widget exists, which callers that tolerate an absent widget test
  // for.
  return Window_.centralWidget()->findChild<W *>(name);
}

SimPageWidgets::SimPageWidgets(QMainWindow &window, U1intf &state, RunControl &run, Dialogs &boxes,
                               Guard guard)
    : QObject(&window), Window_(window), S(state), Boxes_(boxes), Guard_(std::move(guard)) {
  // The order matters: the page is built over the form and the charts, the tabs read the page's
  // tables, and Install runs only once every grid view exists.
  Form_ = new TFormValue(&window);
  Charts_ = new TGSimulationWindow(state, this);
  Page = std::make_unique<SimPage>(state, run, *this, *Charts_, *Form_);
  BuildControlTab();
  BuildTrendsTab();
  BuildGridTabs();
  BuildAttributesTab();
  Page->Install();
  Form_->OnVarProperties = [this] { Guard_([this] { Page->ValueVarProperties(); }); };
  // Refills the set combo for the current processor. Adding the first item to an empty combo makes
  // it current, so the chosen index is set after all items are in.
  S.Hook.FillVarSetChoice = [this] {
    const VarSetChoice choice = FillVarSetChoice(S.CurProcessor);
    AttrSet_->clear();
    AttrSet_->setCurrentIndex(-1);
    for (const std::string &name : choice.Names)
      AttrSet_->addItem(FromUtf8(name));
    AttrSet_->setCurrentIndex(choice.Selected);
  };
  S.Hook.RefillAllVarAttributes = [this] {
    // With no set chosen, the table is left as it is.
    if (AttrSet_->currentIndex() >= 0) RefreshAttributes();
  };
  // A released processor matters only when it is the one the attributes table was filled for; the
  // refill then finds AttrProc_ null and clears the table.
  S.ProcReleasing.push_back([this](const TProc *proc) {
    if (proc != AttrProc_) return;
    AttrProc_ = nullptr;
    RefillAttributes();
  });
  // The clear at an application's close leaves the other applications' processors.
  S.Hook.SetGridHeaders = [this, clear = std::move(S.Hook.SetGridHeaders)] {
    if (clear) clear();
    RefillAttributes();
  };
}

SimPageWidgets::~SimPageWidgets() = default;

void SimPageWidgets::BuildControlTab() {
  auto *tab = Find<QWidget>("TabSheet4");
  auto *layout = qobject_cast<QVBoxLayout *>(tab->layout());
  auto *head = new QHBoxLayout;
  head->addWidget(BoldLabel("Label80", tab));
  head->addWidget(new QLabel("Набор:", tab));
  head->addWidget(BoldLabel("Label81", tab));
  head->addWidget(new QLabel("Режим:", tab));
  head->addWidget(Named(new QLabel(tab), "Label83"));
  head->addWidget(new QLabel("Набор:", tab));
  head->addWidget(Named(new QLabel(tab), "Label84"));
  head->addWidget(Named(new QLabel(tab), "Label87"));
  // The requested-mode combo is made here only when the designer form has none, so later lookups
  // of ComboBox9 find one either way.
  if (!Find<QComboBox>("ComboBox9")) {
    auto *mode = Named(new QComboBox(tab), "ComboBox9");
    mode->addItems({"Активно", "Неактивно"});
    head->addWidget(new QLabel("Запрошенный режим", tab));
    head->addWidget(mode);
  }
  head->addStretch();
  head->addWidget(Named(new QLabel(tab), "Label151"));
  head->addWidget(new QLabel("Время:", tab));
  ControlTime_ = Named(new QLabel("0", tab), "LabelTimeControl");
  ControlUnit_ = Named(new QLabel("час", tab), "LabelUnitControl");
  head->addWidget(ControlTime_);
  head->addWidget(ControlUnit_);
  // The control table shows the page's operator table; cell styles come from the page.
  Grid2_ = new StringGridView(Page->OperatorGrid, "StringGrid2", tab);
  // Thirteen columns as wide as their texts, so that the table fits the page.
  Grid2_->SetShrinkToTexts(true);
  SetGridPainter(*Grid2_, [this](int col, int row) { return Page->OperatorCellStyle(col, row); });
  // Short of room, the descriptions elide before any other column is cut; a section's title runs on
  // over the empty cells of its row.
  Grid2_->SetElidingColumn(1);
  Grid2_->SetSpans([this](int col, int row) { return ControlTableSpan(S, col, row); });
  // A double-click passes the table's own row number (fixed rows included), or -1 when there is no
  // current cell.
  connect(Grid2_, &QAbstractItemView::doubleClicked, this,
          [this] { Guard_([this] { Page->OperatorDoubleClick(Grid2_->TableRow()); }); });
  // The table takes the room the tab's closing stretch held.
  if (QLayoutItem *last = layout->itemAt(layout->count() - 1); last && last->spacerItem()) {
    layout->removeItem(last);
    delete last;
  }
  // The header row goes above what the designer placed on the tab.
  layout->insertLayout(0, head);
  layout->addWidget(Grid2_, 1);
}

void SimPageWidgets::BuildTrendsTab() {
  auto *tabs = Find<QTabWidget>("PageControl4");
  auto *tab = Sheet("TabSheet8");
  auto *layout = new QVBoxLayout(tab);
  // What is shown above how it is shown: in one row the set's name, the time and the switches
  // need more than the page has beside the tree.
  auto *shown = new QHBoxLayout;
  shown->addWidget(new QLabel("Набор переменных", tab));
  TrendSet_ = BoldLabel("LabelTrendSet", tab);
  shown->addWidget(TrendSet_);
  shown->addStretch();
  shown->addWidget(new QLabel("Время:", tab));
  TrendTime_ = Named(new QLabel("0", tab), "LabelTimeTrends");
  TrendUnit_ = Named(new QLabel("час", tab), "LabelUnitTrends");
  shown->addWidget(TrendTime_);
  shown->addWidget(TrendUnit_);
  layout->addLayout(shown);
  auto *bar = new QHBoxLayout;
  auto *limits = Named(new QCheckBox("Показывать границы", tab), "CheckBoxLimits");
  limits->setChecked(true);
  auto *offsets = Named(new QCheckBox("Показывать смещения и средн.", tab), "CheckBoxOffsets");
  auto *refresh = Named(new QPushButton("Обновить", tab), "ButtonTrends");
  bar->addWidget(limits);
  bar->addWidget(offsets);
  bar->addWidget(new QLabel("Число столбцов", tab));
  Columns_ = Named(new QComboBox(tab), "ComboBox8");
  // The column counts offered; the combo is handed to the charts with SetControls below.
  Columns_->addItems({"1", "2", "3", "4", "6", "8"});
  bar->addWidget(Columns_);
  bar->addWidget(refresh);
  bar->addStretch();
  layout->addLayout(bar);
  auto *scroll = Named(new QScrollArea(tab), "ScrollBox1");
  layout->addWidget(scroll, 1);
  // ComboBox7 is the designer's set combo that ShowSimHeader fills.
  Charts_->SetControls(Find<QComboBox>("ComboBox7"), Columns_, scroll, TrendTime_, limits, offsets);
  tabs->addTab(tab, "Тренды");
  connect(refresh, &QPushButton::clicked, this, [this] { Guard_([this] { Page->RebuildCharts(); }); });
  // A choice of the user, never a selection made by code, lays the charts out again.
  connect(Columns_, &QComboBox::activated, this, [this] { Guard_([this] { Charts_->ArrangeCharts(); }); });
}

void SimPageWidgets::BuildGridTabs() {
  auto *tabs = Find<QTabWidget>("PageControl4");
  // Each grid tab is appended to PageControl4 after Тренды, so the tab order follows the call
  // order below.
  const auto gridTab = [&](const char *name, const char *caption, const StringTable &table,
                           const char *gridName) {
    auto *tab = Sheet(name);
    auto *layout = new QVBoxLayout(tab);
    auto *grid = new StringGridView(table, gridName, tab);
    layout->addWidget(grid, 1);
    tabs->addTab(tab, caption);
    return grid;
  };
  Grid11_ = gridTab("TabSheet9", "Нач. условия", Page->InitGrid, "StringGrid11");
  Grid12_ = gridTab("TabSheet10", "Калибровка", Page->CalibGrid, "StringGrid12");
  // Fourteen columns beside the tree: narrow headers go on two lines and the description gives up
  // room first.
  Grid12_->SetShrinkToTexts(true);
  Grid12_->SetWrapHeaders(true);
  Grid12_->SetElidingColumn(1);
  // "Калибровка" and "Обнулить смещение" stand on the tab "Калибровка по таблице".
  Grid21_ = gridTab("TabSheet15", "Правила", Page->RulesGrid, "StringGrid21");
  SetGridPainter(*Grid21_, [this](int col, int row) { return Page->RulesCellStyle(col, row); });
}

void SimPageWidgets::BuildAttributesTab() {
  auto *tab = Find<QWidget>("TabSheet13");
  auto *layout = new QVBoxLayout(tab);
  auto *bar = new QHBoxLayout;
  bar->addWidget(new QLabel("Тип переменных", tab));
  AttrKind_ = Named(new QComboBox(tab), "ComboBox14");
  AttrKind_->addItems({"CV", "MV", "DV", "Bce"});
  // Index 3 is the default; the kind is passed on as its item text, not as its index.
  AttrKind_->setCurrentIndex(3);
  bar->addWidget(AttrKind_);
  bar->addWidget(new QLabel("Набор переменных:", tab));
  // Left empty here; the FillVarSetChoice hook fills it.
  AttrSet_ = Named(new QComboBox(tab), "ComboBox15");
  bar->addWidget(AttrSet_);
  auto *refresh = Named(new QPushButton("Обновить", tab), "Button4");
  bar->addWidget(refresh);
  bar->addStretch();
  layout->addLayout(bar);
  // The controller keeps the table, so the grid headers reach it.
  AttrGrid_ = new StringGridView(S.GridTable("StringGrid15"), "StringGrid15", tab);
  // A column for every attribute: the table scrolls sideways under the variables' names (its first
  // column), with every column as narrow as its texts.
  AttrGrid_->SetRowTitleColumn(0);
  AttrGrid_->SetShrinkToTexts(true);
  AttrGrid_->SetWrapHeaders(true);
  layout->addWidget(AttrGrid_, 1);
  connect(refresh, &QPushButton::clicked, this, [this] { Guard_([this] { RefreshAttributes(); }); });
}

// Fills the table for the current processor with the chosen set and kind, and remembers that
// processor for RefillAttributes. It then reloads the view, because rows and columns may have
// changed.
void SimPageWidgets::RefreshAttributes() {
  ShowAllVarAttributes(S.CurProcessor, AttrSet_->currentIndex(), AttrKind_->currentText().toStdString(),
                       S.GridTable("StringGrid15"), Boxes_);
  AttrProc_ = S.CurProcessor;
  AttrGrid_->Reload();
}

void SimPageWidgets::RefillAttributes() {
  StringTable &grid = S.GridTable("StringGrid15");
  const int set = AttrSet_->currentIndex();
  // The set index comes from the combo, so it is checked against the remembered processor's set
  // count. For example, with 3 sets an index of 3 clears the table instead.
  if (AttrProc_ && set >= 0 && set < AttrProc_->VarSetCount())
    ShowAllVarAttributes(AttrProc_, set, AttrKind_->currentText().toStdString(), grid, Boxes_);
  else
    grid.Clear(); // as at start: nothing is shown until "Обновить"
  AttrGrid_->Reload();
}

// ---- SimView ----

void SimPageWidgets::ShowSimHeader(const SimPageHeader &h) {
  // Widgets that may be absent from the designer form are looked up and skipped when missing.
  // Label80 and Label81 below exist because BuildControlTab made them.
  if (auto *title = Find<QLabel>("Label3")) title->setText(FromUtf8(h.Title));
  if (auto *runN = Find<QLineEdit>("Edit13")) runN->setText(FromUtf8(h.RunN));
  // Set by code, the boxes run their handlers as a click does.
  if (auto *simMode = Find<QCheckBox>("CheckBox6")) simMode->setChecked(h.SimMode);
  if (auto *inno = Find<QCheckBox>("CheckBox9")) inno->setChecked(h.InitInnoToZero);
  if (auto *all = Find<QRadioButton>("RadioButton1")) all->setChecked(h.PacketGo);
  if (auto *one = Find<QRadioButton>("RadioButton2")) one->setChecked(!h.PacketGo);
  ControlUnit_->setText(FromUtf8(h.TimeUnit));
  TrendUnit_->setText(FromUtf8(h.TimeUnit));
  // The set list is rebuilt from the header each time, and VarSet is then selected.
  if (auto *sets = Find<QComboBox>("ComboBox7")) {
    sets->clear();
    for (const std::string &name : h.VarSets)
      sets->addItem(FromUtf8(name));
    sets->setCurrentIndex(h.VarSet);
  }
  // An out-of-range mode leaves the combo's selection unchanged: with two items, a ControlMode of
  // 2 or -1 is ignored.
  if (auto *control = Find<QComboBox>("ComboBox11");
      control && h.ControlMode >= 0 && h.ControlMode < control->count())
    control->setCurrentIndex(h.ControlMode);
  if (auto *mode = Find<QComboBox>("ComboBox9"); mode && h.ReqMode >= 0 && h.ReqMode < mode->count())
    mode->setCurrentIndex(h.ReqMode);
  Find<QLabel>("Label80")->setText(FromUtf8(h.ProcName));
  Find<QLabel>("Label81")->setText(FromUtf8(h.SetName));
  TrendSet_->setText(FromUtf8(h.SetName));
}

void SimPageWidgets::ShowRunLabels(const SimRunLabels &l) {
  // The run time is shown on both the control tab and the trends tab.
  ControlTime_->setText(FromUtf8(l.Time));
  TrendTime_->setText(FromUtf8(l.Time));
  Find<QLabel>("Label151")->setText(FromUtf8(l.Kpi));
  Find<QLabel>("Label83")->setText(FromUtf8(l.ProcMode));
  Find<QLabel>("Label84")->setText(FromUtf8(l.SetMode));
  Find<QLabel>("Label87")->setText(FromUtf8(l.SetReqMode));
  if (auto *app = Find<QLabel>("Label155")) app->setText(FromUtf8(l.AppMode));
  if (auto *mode = Find<QComboBox>("ComboBox25"); mode && l.AppReqMode >= 0 && l.AppReqMode < mode->count())
    mode->setCurrentIndex(l.AppReqMode);
}

StringGridView *SimPageWidgets::GridOf(SimGrid grid) const {
  switch (grid) {
  case SimGrid::Operator:
    return Grid2_;
  case SimGrid::InitConds:
    return Grid11_;
  case SimGrid::Calibration:
    return Grid12_;
  case SimGrid::Rules:
    return Grid21_;
  case SimGrid::Links:
    // The links grid is not built here; it is looked up by name and may be null.
    return Find<StringGridView>("StringGrid5");
  }
  // Reached only for a value outside the enum's listed cases; GridChanged then does nothing.
  return nullptr;
}

void SimPageWidgets::GridChanged(SimGrid grid, bool reshaped) {
  StringGridView *view = GridOf(grid);
  if (!view) return;
  // A content-only change refreshes cells and headers. A reshaped table needs Reload, which also
  // reapplies widths, hidden rows and spans.
  if (!reshaped) {
    view->Refresh();
    return;
  }
  view->Reload();
}

void SimPageWidgets::SetColumnsItem(int item) {
  // setCurrentIndex does not emit activated, so this does not lay the charts out again.
  Columns_->setCurrentIndex(item);
}

} // namespace zr::ui
