// The processor page's tabs "Интеграция", "Сторож MV" and "Сторож процессора", and their forms.
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

#include "model/znProc.h"
#include "ui/GridCellPainter.h"
#include "ui/IntegrationForms.h"
#include "ui/MainWindow.h"
#include "ui/QtPorts.h"
#include "ui/StringGridView.h"
#include "ui/logic/IntegrationPage.h"
#include "ui/logic/ListViews.h"
#include "ui/logic/UaConnectionTest.h"
#include "ui/logic/WatchdogPages.h"

namespace zr::ui {

namespace {

// Sets the Qt object name and returns the same pointer, so a widget can be built, named and stored
// in one expression. The main window finds widgets by these names, for example
// findChild<StringGridView *>("StringGrid3").
template <class W> W *Named(W *widget, const char *name) {
  widget->setObjectName(name);
  return widget;
}

// The button is parented to parent, so Qt deletes it together with that widget.
QPushButton *Button(const char *name, const char *caption, QWidget *parent) {
  return Named(new QPushButton(caption, parent), name);
}

// The menu owns the new action. The object name is set separately because addAction only takes the
// caption.
QAction *MenuEntry(QMenu *menu, const char *name, const char *caption) {
  QAction *action = menu->addAction(caption);
  action->setObjectName(name);
  return action;
}

} // namespace

// The order of these steps matters. IntegrationPage and WatchdogPages hold references to *Forms_
// and *UaTest_, so both must exist first. Each form in turn needs the finished page objects, so
// Forms_ starts with its four form pointers null and they are filled in afterwards.
void MainWindow::CreateIntegrationForms() {
  UaTest_ = std::make_unique<LibraryUaConnectionTest>();
  Forms_ = std::make_unique<QtIntegrationForms>(nullptr, nullptr, nullptr, nullptr);
  Integration_ = std::make_unique<IntegrationPage>(Logic_->State, *Forms_, *UaTest_);
  Watchdogs_ = std::make_unique<WatchdogPages>(Logic_->State, *Forms_);
  // Every form slot goes through the window's Guarded, the same way the window's own signal
  // handlers do.
  const GuardFn guard = [this](const std::function<void()> &slot) { Guarded(slot); };
  // Made once, in the program's order of its forms.
  Forms_->Link = new FormLink(*Integration_, guard, this);
  Forms_->ProcWD = new FormProcWD(*Watchdogs_, guard, this);
  Forms_->WD = new FormWD(*Watchdogs_, guard, this);
  Forms_->Server = new FormServer(*Integration_, guard, this);
  // Bind runs only after Forms_ holds all four forms.
  Integration_->Bind();
  Watchdogs_->Bind();
  // Precondition: Repaint must not run before BuildIntegrationTabs has created ServerGrid_,
  // LinkGrid_ and LinkCount_, because it dereferences all three. It reloads both views from the
  // controller's tables and then rechecks the row buttons, since a reload can change the current
  // row.
  Integration_->Repaint = [this] {
    ServerGrid_->Reload();
    LinkGrid_->Reload();
    // LinkCountText is kept as UTF-8 std::string and converted for the label.
    LinkCount_->setText(FromUtf8(Integration_->LinkCountText));
    ShowRowButtons();
  };
  // This is the watchdog counterpart of the integration Repaint, with the same precondition on
  // WDGrid_, ProcWDGrid_ and WDCount_.
  Watchdogs_->Repaint = [this] {
    WDGrid_->Reload();
    ProcWDGrid_->Reload();
    WDCount_->setText(FromUtf8(Watchdogs_->WDCountText));
    ShowRowButtons();
  };
}

// Every cell of the four grids gets black, left-aligned text. Only the background depends on the
// row.
void MainWindow::PaintIntegrationGrids() {
  U1intf &s = Logic_->State;
  // Fixes the foreground, the alignment and the trailing false flag, so each painter only chooses
  // a background colour.
  const auto style = [](std::uint32_t background) {
    return GridCellStyle{background, GridBlack, gaLeft, false};
  };
  // The painters ignore the column, so a whole row shares one colour. They capture the state by
  // reference, so the colour comes from the grid's contents at paint time, not at setup.
  SetGridPainter(*ServerGrid_, [&s, style](int, int row) -> std::optional<GridCellStyle> {
    // The boolean tells IntegrationCellColor which table it is colouring: false for the server
    // grid, true for the link grid.
    return style(IntegrationCellColor(s.ServerGrid, false, row));
  });
  SetGridPainter(*LinkGrid_, [&s, style](int, int row) -> std::optional<GridCellStyle> {
    return style(IntegrationCellColor(s.LinkGrid, true, row));
  });
  // For the watchdog grids, row 0 gets GridHeaderColor and every other row gets GridWhite. For
  // example, row 3 is painted white.
  for (StringGridView *grid : {WDGrid_, ProcWDGrid_})
    SetGridPainter(*grid, [style](int, int row) -> std::optional<GridCellStyle> {
      return style(row == 0 ? GridHeaderColor : GridWhite);
    });
}

// For each grid registered in RowButtons_, enables or disables its buttons from RowButtonsEnabled
// applied to that grid's current table row. It runs on selection change, after each Repaint and
// once at the end of BuildIntegrationTabs.
void MainWindow::ShowRowButtons() {
  for (const auto &[grid, buttons] : RowButtons_)
    for (QPushButton *button : buttons)
      button->setEnabled(RowButtonsEnabled(grid->TableRow()));
}

// Used for the server grid and the MV watchdog grid. The visibility of the delete entry is decided
// each time the menu opens, while the other entries always stay visible.
void MainWindow::MenuWithDeleteEntry(StringGridView *grid, QMenu *menu, QAction *deleteEntry) {
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(
      grid, &QWidget::customContextMenuRequested, this, [this, grid, menu, deleteEntry](const QPoint &at) {
        Guarded([&] {
          // Over a data row, while the processor has variables, the row under the pointer is the one deleted.
          const QModelIndex under = grid->indexAt(at);
          // The table row is the view row plus the fixed header rows. If FixedRows() is 1, view
          // row 2 is table row 3. A click on empty space gives 0.
          const int row = under.isValid() ? under.row() + grid->Table().FixedRows() : 0;
          // A null current processor counts as having no variables, so the first argument is
          // false.
          const TProc *proc = Logic_->State.CurProcessor;
          const bool shown = DeleteEntryVisible(proc && proc->VarCount() > 0, row, grid->Table().RowCount());
          // The selection changes only when the entry is shown. Otherwise the previous selection
          // stays.
          if (shown) grid->SelectTableRow(row);
          deleteEntry->setVisible(shown);
          // customContextMenuRequested gives a scroll area's point in viewport coordinates, so it
          // is mapped from the viewport, not from the grid.
          menu->popup(grid->viewport()->mapToGlobal(at));
        });
      });
}

// Precondition: ProcTabs_ must exist and CreateIntegrationForms must have run, because
// Integration_ and Watchdogs_ are dereferenced at once. The three tabs are appended after whatever
// tabs ProcTabs_ already holds.
void MainWindow::BuildIntegrationTabs() {
  IntegrationPage &page = *Integration_;
  WatchdogPages &watchdogs = *Watchdogs_;
  // A grid's "Редактировать" and "Удалить" follow its selected row.
  const auto rowButtons = [this](StringGridView *grid, std::vector<QPushButton *> buttons) {
    RowButtons_.emplace_back(grid, buttons);
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowRowButtons(); });
  };

  // "Интеграция": servers above, links below.
  auto *integration = Named(new QWidget, "TabSheet14");
  auto *layout = new QVBoxLayout(integration);
  // The splitter's stretch factors are set after both panels are added.
  auto *split = Named(new QSplitter(Qt::Vertical, integration), "SplitterIntegration");
  layout->addWidget(split, 1);

  auto *servers = Named(new QWidget(split), "PanelServers");
  auto *serversLayout = new QVBoxLayout(servers);
  serversLayout->setContentsMargins(0, 0, 0, 0);
  // The view shows the controller's ServerGrid table held in Logic_->State.
  ServerGrid_ = new StringGridView(Logic_->State.ServerGrid, "StringGrid3", servers);
  serversLayout->addWidget(ServerGrid_, 1);
  auto *serverButtons = new QHBoxLayout;
  auto *addServer = Button("ButtonAddServer", "Добавить", servers);
  auto *editServer = Button("ButtonEditServer", "Редактировать", servers);
  auto *deleteServer = Button("ButtonDeleteServer", "Удалить", servers);
  for (QPushButton *b : {addServer, editServer, deleteServer})
    serverButtons->addWidget(b);
  serverButtons->addStretch();
  serversLayout->addLayout(serverButtons);
  OnClick(addServer, [&page] { page.ShowAddServer(); });
  OnClick(editServer, [&page] { page.ShowEditServer(); });
  OnClick(deleteServer, [&page] { page.AskDeleteServer(); });
  // Only edit and delete depend on the selection, while "Добавить" is never disabled here.
  rowButtons(ServerGrid_, {editServer, deleteServer});
  // A double click opens the same editor as the edit button.
  connect(ServerGrid_, &QAbstractItemView::doubleClicked, this,
          [this, &page] { Guarded([&page] { page.ShowEditServer(); }); });
  // The menu is parented to the grid, so it is destroyed with the grid.
  auto *serverMenu = Named(new QMenu(ServerGrid_), "PopupMenu3");
  QAction *addSource = MenuEntry(serverMenu, "MenuAddServer", "Добавить источник");
  QAction *deleteSource = MenuEntry(serverMenu, "MenuDeleteServer", "Удалить источник");
  connect(addSource, &QAction::triggered, this,
          [this, &page] { Guarded([&page] { page.ShowAddServer(); }); });
  connect(deleteSource, &QAction::triggered, this,
          [this, &page] { Guarded([&page] { page.AskDeleteServer(); }); });
  MenuWithDeleteEntry(ServerGrid_, serverMenu, deleteSource);

  auto *links = Named(new QWidget(split), "PanelLinks");
  auto *linksLayout = new QVBoxLayout(links);
  linksLayout->setContentsMargins(0, 0, 0, 0);
  auto *linksTop = new QHBoxLayout;
  // Items come from LinkSortItems. The chosen index goes unchanged to ChooseLinkSort.
  LinkSort_ = Named(new QComboBox(links), "ComboBox10");
  for (const std::string &item : LinkSortItems())
    LinkSort_->addItem(FromUtf8(item));
  // The placeholder count is replaced by LinkCountText on every Repaint.
  LinkCount_ = Named(new QLabel("Всего связей: 0", links), "LabelLinkCount");
  linksTop->addWidget(LinkSort_);
  linksTop->addWidget(LinkCount_);
  linksTop->addStretch();
  linksLayout->addLayout(linksTop);
  LinkGrid_ = new StringGridView(Logic_->State.LinkGrid, "StringGrid5", links);
  linksLayout->addWidget(LinkGrid_, 1);
  auto *linkButtons = new QHBoxLayout;
  auto *addLink = Button("ButtonAddLink", "Добавить", links);
  auto *editLink = Button("ButtonEditLink", "Редактировать", links);
  auto *deleteLink = Button("ButtonDeleteLink", "Удалить", links);
  auto *readLinks = Button("ButtonProbeRead", "Чтение значений", links);
  auto *writeLinks = Button("ButtonProbeWrite", "Запись значений", links);
  CheckLabel_ = Named(new QLabel("Проверка не выполнена", links), "Label142");
  for (QWidget *w : std::initializer_list<QWidget *>{addLink, editLink, deleteLink, readLinks, writeLinks})
    linkButtons->addWidget(w);
  // Stretch 1 lets the check status label take all the width the buttons leave.
  linkButtons->addWidget(CheckLabel_, 1);
  linksLayout->addLayout(linkButtons);
  OnClick(addLink, [&page] { page.ShowAddLink(); });
  OnClick(editLink, [&page] { page.ShowEditLink(); });
  // The delete button acts only when a data row is current. A table row of 0 means the header or
  // no selection, so nothing happens.
  OnClick(deleteLink, [this, &page] {
    if (LinkGrid_->TableRow() > 0) page.AskDeleteLink();
  });
  OnClick(readLinks, [&page] { page.ProbeReadLinks(); });
  OnClick(writeLinks, [&page] { page.ProbeWriteLinks(); });
  rowButtons(LinkGrid_, {editLink, deleteLink});
  connect(LinkGrid_, &QAbstractItemView::doubleClicked, this,
          [this, &page] { Guarded([&page] { page.ShowEditLink(); }); });
  // activated fires only on a user choice, so filling or setting the combo in code does not
  // re-sort. Choosing the same item again still sorts.
  connect(LinkSort_, &QComboBox::activated, this,
          [this, &page](int item) { Guarded([&page, item] { page.ChooseLinkSort(item); }); });
  auto *linkMenu = Named(new QMenu(LinkGrid_), "PopupMenu5");
  QAction *addEntry = MenuEntry(linkMenu, "MenuAddLink", "Добавить связь");
  QAction *editEntry = MenuEntry(linkMenu, "MenuEditLink", "Редактировать связь");
  QAction *deleteEntry = MenuEntry(linkMenu, "MenuDeleteLink", "Удалить связь");
  connect(addEntry, &QAction::triggered, this, [this, &page] { Guarded([&page] { page.ShowAddLink(); }); });
  connect(editEntry, &QAction::triggered, this, [this, &page] { Guarded([&page] { page.ShowEditLink(); }); });
  connect(deleteEntry, &QAction::triggered, this,
          [this, &page] { Guarded([&page] { page.AskDeleteLink(); }); });
  // The link grid has its own handler instead of MenuWithDeleteEntry. Here both edit and delete
  // follow the row, and LinkMenuShowsRowEntries decides their visibility rather than the
  // processor's variable count.
  LinkGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(LinkGrid_, &QWidget::customContextMenuRequested, this,
          [this, linkMenu, editEntry, deleteEntry, &page](const QPoint &at) {
            Guarded([&] {
              // Over a data row the row under the pointer becomes the selected one.
              const QModelIndex under = LinkGrid_->indexAt(at);
              const int row = under.isValid() ? under.row() + LinkGrid_->Table().FixedRows() : 0;
              const bool rowEntries = page.LinkMenuShowsRowEntries(row);
              if (rowEntries) LinkGrid_->SelectTableRow(row);
              editEntry->setVisible(rowEntries);
              deleteEntry->setVisible(rowEntries);
              linkMenu->popup(LinkGrid_->viewport()->mapToGlobal(at));
            });
          });
  // When the splitter grows, the extra height is shared 1:2. For example, 300 extra pixels give
  // 100 to servers and 200 to links.
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 2);
  ProcTabs_->addTab(integration, "Интеграция");

  // "Сторож MV".
  auto *mv = Named(new QWidget, "TabSheetWDMV");
  auto *mvLayout = new QVBoxLayout(mv);
  // The placeholder is replaced by WDCountText on every watchdog Repaint.
  WDCount_ = Named(new QLabel("Всего сторожей: 0", mv), "LabelWDCount");
  mvLayout->addWidget(WDCount_);
  WDGrid_ = new StringGridView(Logic_->State.WDGrid, "StringGrid16", mv);
  mvLayout->addWidget(WDGrid_, 1);
  auto *mvButtons = new QHBoxLayout;
  auto *addWD = Button("ButtonAddWD", "Добавить", mv);
  auto *editWD = Button("ButtonEditWD", "Редактировать", mv);
  auto *deleteWD = Button("ButtonDeleteWD", "Удалить", mv);
  for (QPushButton *b : {addWD, editWD, deleteWD})
    mvButtons->addWidget(b);
  mvButtons->addStretch();
  mvLayout->addLayout(mvButtons);
  OnClick(addWD, [&watchdogs] { watchdogs.ShowAddWatchdog(); });
  OnClick(editWD, [&watchdogs] { watchdogs.ShowEditWatchdog(); });
  OnClick(deleteWD, [&watchdogs] { watchdogs.AskDeleteWatchdog(); });
  rowButtons(WDGrid_, {editWD, deleteWD});
  // Shared by the double click and the menu's edit entry. Unlike the edit button, it only acts
  // when TableRow() is above 0.
  const auto editSelected = [this, &watchdogs] {
    Guarded([this, &watchdogs] {
      if (WDGrid_->TableRow() > 0) watchdogs.ShowEditWatchdog();
    });
  };
  connect(WDGrid_, &QAbstractItemView::doubleClicked, this, editSelected);
  auto *wdMenu = Named(new QMenu(WDGrid_), "PopupMenu16");
  connect(MenuEntry(wdMenu, "MenuAddWD", "Добавить сторож"), &QAction::triggered, this,
          [this, &watchdogs] { Guarded([&watchdogs] { watchdogs.ShowAddWatchdog(); }); });
  connect(MenuEntry(wdMenu, "MenuEditWD", "Редактировать сторож"), &QAction::triggered, this, editSelected);
  QAction *deleteWDEntry = MenuEntry(wdMenu, "MenuDeleteWD", "Удалить сторож");
  connect(deleteWDEntry, &QAction::triggered, this,
          [this, &watchdogs] { Guarded([&watchdogs] { watchdogs.AskDeleteWatchdog(); }); });
  // The delete entry is hidden when there is no current processor or it has no variables.
  MenuWithDeleteEntry(WDGrid_, wdMenu, deleteWDEntry);
  ProcTabs_->addTab(mv, "Сторож MV");

  // "Сторож процессора".
  auto *procWD = Named(new QWidget, "TabSheetWDProc");
  auto *procLayout = new QVBoxLayout(procWD);
  ProcWDGrid_ = new StringGridView(Logic_->State.ProcWDGrid, "StringGrid17", procWD);
  procLayout->addWidget(ProcWDGrid_, 1);
  // This single button is not in RowButtons_, so ShowRowButtons never disables it.
  auto *editProcWD = Button("ButtonEditProcWD", "Редактировать", procWD);
  procLayout->addWidget(editProcWD, 0, Qt::AlignLeft);
  OnClick(editProcWD, [&watchdogs] { watchdogs.ShowProcessorWatchdog(); });
  connect(ProcWDGrid_, &QAbstractItemView::doubleClicked, this,
          [this, &watchdogs] { Guarded([&watchdogs] { watchdogs.ShowProcessorWatchdog(); }); });
  ProcTabs_->addTab(procWD, "Сторож процессора");
  // Painters and the first button state are applied only once all four grids exist.
  PaintIntegrationGrids();
  ShowRowButtons();
}

} // namespace zr::ui
