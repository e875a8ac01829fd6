// Small commands of the main window: the status bar and "Отчет", column fitting, the
// all-attributes grid's wheel, the calibration grid's double click, and "Указать в файле".
#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include "ui/EditableGrid.h"
#include "ui/GridCellPainter.h"
#include "ui/MainWindow.h"
#include "ui/PageWidgets.h"
#include "ui/StringGridView.h"
#include "ui/UnitXLS.h"
#include "ui/logic/GridLook.h"
#include "ui/logic/PageOps.h"
#include "ui/logic/WindowFit.h"

namespace zr::ui {

namespace {

constexpr int kMinColumnWidth = 40;
// A title bar and thin borders, until the window manager tells its own.
const QMargins kFrameGuess(4, 32, 4, 4);
// How long, at most, the window manager may take to frame the window at start.
constexpr int kFramePolls = 60;
constexpr int kFramePollMs = 50;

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
  QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!shown) return;
  const QRect area = shown->availableGeometry();
  const QMargins told = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  const bool framed = !told.isNull();
  const QMargins m = framed ? told : kFrameGuess;
  const QSize least = minimumSizeHint().expandedTo(minimumSize());
  const ScreenRect r =
      FitWindow({area.x(), area.y(), area.width(), area.height()}, {m.left(), m.top(), m.right(), m.bottom()},
                kStartWidth, kStartHeight, least.width(), least.height());
  resize(r.Width, r.Height);
  // A window's position is that of its frame.
  move(r.X - m.left(), r.Y - m.top());
  if (framed) return;
  auto *poll = new QTimer(this);
  poll->setInterval(kFramePollMs);
  connect(poll, &QTimer::timeout, this, [this, poll, area, tries = 0]() mutable {
    const bool told = windowHandle() && !windowHandle()->frameMargins().isNull();
    if (!told && ++tries < kFramePolls) return;
    poll->deleteLater();
    poll->stop();
    if (told && !area.contains(frameGeometry())) FitToScreen();
  });
  poll->start();
}

} // namespace zr::ui
