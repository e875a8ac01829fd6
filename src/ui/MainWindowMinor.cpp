// Small commands of the main window: the status bar and "Отчет", column fitting, the
// all-attributes grid's wheel, the calibration grid's double click, and "Указать в файле".
#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QWheelEvent>

#include "ui/EditableGrid.h"
#include "ui/GridCellPainter.h"
#include "ui/MainWindow.h"
#include "ui/PageWidgets.h"
#include "ui/ScreenPlace.h"
#include "ui/StringGridView.h"
#include "ui/UnitXLS.h"
#include "ui/logic/GridLook.h"
#include "ui/logic/PageOps.h"

namespace zr::ui {

namespace {

constexpr int kMinColumnWidth = 40;

} // namespace

void MainWindow::BindMinorCommands() {
  // A double click on the status bar, or the "Отчет" link, shows the start page.
  new EventHook(statusBar(), [this](QEvent &event) {
    if (event.type() != QEvent::MouseButtonDblClick) return false;
    Guarded([this] {
      ClearHeader();
      ShowPage(pgStart);
    });
    return true;
  });
  if (auto *report = findChild<QLabel *>("Label149"))
    connect(report, &QLabel::linkActivated, this, [this] { Guarded([this] { ShowPage(pgStart); }); });

  // Grids coloured by their rows' variables, where their pages have built them.
  const auto paint = [this](const char *name, auto look) {
    if (auto *grid = Pages_->findChild<StringGridView *>(name)) SetGridPainter(*grid, look);
  };
  paint("StringGrid11", [this](int col, int row) { return InitialConditionsLook(Logic_->State, col, row); });
  paint("StringGrid12", [this](int col, int row) { return CalibrationLook(Logic_->State, col, row); });
  paint("StringGridAppProcs", [](int, int row) { return ProcessorListLook(row); });
  auto *all = Pages_->findChild<StringGridView *>("StringGrid15");
  if (!all)
    if (auto *tab = Pages_->findChild<QWidget *>("TabSheet13")) all = tab->findChild<StringGridView *>();
  if (all)
    SetGridPainter(*all,
                   [this, all](int, int row) { return AllAttributesLook(Logic_->State, all->Table(), row); });

  // The last column takes what the grid's width leaves.
  for (const char *name : {"StringGrid2", "StringGrid11", "StringGrid12", "StringGrid21", "StringGrid4",
                           "StringGrid3", "StringGrid5", "StringGrid16"})
    if (auto *grid = Pages_->findChild<StringGridView *>(name)) {
      grid->horizontalHeader()->setMinimumSectionSize(kMinColumnWidth);
      grid->SetFillLastColumn(true);
    }

  // The wheel over the all-attributes grid scrolls columns, never rows.
  if (all) {
    all->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    new EventHook(all->viewport(), [all](QEvent &event) {
      if (event.type() != QEvent::Wheel) return false;
      const int delta = static_cast<QWheelEvent &>(event).angleDelta().y();
      if (delta == 0) return true;
      QScrollBar *bar = all->horizontalScrollBar();
      const int count = all->model() ? all->model()->columnCount() : 0;
      bar->setValue(WheelLeftColumn(bar->value(), count, delta < 0));
      return true;
    });
  }

  if (auto *calibration = Pages_->findChild<QTableView *>("StringGrid12"))
    connect(calibration, &QAbstractItemView::doubleClicked, this, [this, calibration] {
      Guarded([this, calibration] {
        const QModelIndex current = calibration->currentIndex();
        const std::int32_t var = CalibrationRowVar(Logic_->State, current.isValid() ? current.row() + 1 : -1);
        if (var >= 0 && Logic_->State.Hook.EditVarInnovation) Logic_->State.Hook.EditVarInnovation(var);
      });
    });

  // The initial conditions are edited in their grid and stored by the tab's "Применить".
  if (auto *initial = Pages_->findChild<StringGridView *>("StringGrid11")) {
    // The controller keeps the table the view shows.
    StringTable *table = &Logic_->State.GridTable("StringGrid11");
    MakeGridEditable(*initial, *table);
    auto *apply = Named(new QPushButton("Применить", initial->parentWidget()), "BitBtn46");
    if (auto *layout = qobject_cast<QBoxLayout *>(initial->parentWidget()->layout()))
      layout->addWidget(apply, 0, Qt::AlignLeft);
    connect(apply, &QPushButton::clicked, this,
            [this, table] { Guarded([&] { ApplyInitialConditions(Logic_->State, *table); }); });
  }

  // The spreadsheet import is not available here: its window only learns so.
  Xls_ = new FormXLS(this);
  const auto n33 = [this] {
    Guarded([this] { Xls_->FileLabel()->setText("Функционал доступен в версии для Windows"); });
  };
  QAction *fromFile = VarMenu_->addAction("Указать в файле");
  fromFile->setObjectName("N33");
  connect(fromFile, &QAction::triggered, this, n33);
  auto *button = new QPushButton("Указать в файле", VarGrid_->parentWidget());
  button->setObjectName("BitBtnXLS");
  if (QLayout *layout = VarGrid_->parentWidget()->layout()) layout->addWidget(button);
  connect(button, &QPushButton::clicked, this, n33);
}

void MainWindow::FitToScreen() {
  ui::FitToScreen(*this, {kStartWidth, kStartHeight});
}

} // namespace zr::ui
