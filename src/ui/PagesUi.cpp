/*
 * Builds the widgets of the application, processor-variable, variable-set and variable pages and
 * keeps them in step with the page logic held in W.Logic_. Builders give widgets designer object
 * names, and every user action is routed through Slot into the window's Guarded wrapper before
 * calling the page logic. The Fill and Show methods copy views computed by that logic back into
 * the widgets, setting selectors with their signals blocked. BindHooks installs those methods into
 * State.Hook so the logic can ask for refreshes. On the variable page the attribute groups are
 * built hidden, and ShowLayout places and shows only those a VarLayout lists.
 */
#include "ui/PagesUi.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "ui/GridCellPainter.h"
#include "ui/MainWindow.h"
#include "ui/QtPorts.h"
#include "ui/StringGridView.h"
#include "ui/logic/IntegrationPage.h"
#include "ui/logic/PageFills.h"
#include "ui/logic/SignalLayout.h"

namespace zr::ui {

namespace {

// Minimum number of attribute rows ShowAttrTable keeps in sight when the table opens.
constexpr int kAttrRowsShown = 10;

template <class W> W *Named(W *widget, const char *name) {
  widget->setObjectName(name);
  return widget;
}

// Appends after any items already in the box, so callers that refill a box, as with Kind_, clear
// it first.
QComboBox *Items(QComboBox *box, const std::vector<std::string> &items) {
  for (const std::string &item : items)
    box->addItem(FromUtf8(item));
  return box;
}

// Decodes a colour with red in the low byte: 0x0000FF gives (255, 0, 0) and 0xFF0000 gives (0, 0,
// 255).
QColor BGR(std::uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// Blocking also silences currentIndexChanged, so no handler bound to the box runs while a fill
// sets its index.
void SetModeSelector(QComboBox *box, int item) {
  // Code sets the selector without its handler.
  const QSignalBlocker block(box);
  box->setCurrentIndex(item);
}

// Both a line edit and a label carrying the name get the text. A name with no match changes
// nothing.
void SetText(QWidget &root, const char *name, const std::string &text) {
  if (auto *edit = root.findChild<QLineEdit *>(name)) edit->setText(FromUtf8(text));
  if (auto *label = root.findChild<QLabel *>(name)) label->setText(FromUtf8(text));
}

} // namespace

// The variable attribute table on its grid: values editable where the table allows, its own
// background colours.
class AttrTableModel : public QAbstractTableModel {
public:
  using QAbstractTableModel::QAbstractTableModel;
  // The attribute editor lives in the global context. Its grid can be null, and the counts are
  // then zero.
  static TAttrEditor &Table() { return ctx().VarParamTable; }
  static const StringTable *Grid() { return Table().Grid(); }
  // Grid row 0 holds the column titles, so the model has one row fewer and model row r shows grid
  // row r + 1; a five-row grid gives four model rows.
  int rowCount(const QModelIndex &parent = {}) const override {
    const StringTable *g = Grid();
    return parent.isValid() || !g ? 0 : std::max(0, g->RowCount() - 1);
  }
  int columnCount(const QModelIndex &parent = {}) const override {
    const StringTable *g = Grid();
    // At most three columns are shown, matching the three widths AttrTableView sets.
    return parent.isValid() || !g ? 0 : std::min(3, g->ColCount());
  }
  QVariant data(const QModelIndex &index, int role) const override {
    if (!index.isValid()) return {};
    const int row = index.row() + 1;
    // Display and edit both show the grid's text for the cell one row below the header.
    if (role == Qt::DisplayRole || role == Qt::EditRole) return FromUtf8(Grid()->Cell(index.column(), row));
    if (role == Qt::BackgroundRole) {
      // Its greys read the same in either byte order.
      if (const auto c = Table().CellBackground(index.column(), row))
        return QColor(static_cast<int>((*c >> 16) & 0xFF), static_cast<int>((*c >> 8) & 0xFF),
                      static_cast<int>(*c & 0xFF));
    }
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // Only the horizontal header has text, taken from grid row 0; an absent or empty grid gives
    // none.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !Grid() || Grid()->RowCount() < 1)
      return {};
    return FromUtf8(Grid()->Cell(section, 0));
  }
  Qt::ItemFlags flags(const QModelIndex &index) const override {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A cell is editable only when EditingFor returns true for it; an empty optional counts as not
    // editable.
    if (index.isValid() && Table().EditingFor(index.column(), index.row() + 1).value_or(false))
      f |= Qt::ItemIsEditable;
    return f;
  }
  bool setData(const QModelIndex &index, const QVariant &value, int role) override {
    // The flag is checked again here, so no editor can write a read-only cell. The value is stored
    // by grid row alone, because SetValue takes no column, and only this one cell is reported
    // changed.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    Table().SetValue(index.row() + 1, value.toString().toStdString());
    emit dataChanged(index, index);
    return true;
  }
  // The reset makes the view ask again for counts and cells. Afterwards each grid row's hidden
  // flag is copied to the view row one above it, grid row r going to view row r - 1, on the rows
  // the reset produced.
  void Reload(QTableView &view) {
    beginResetModel();
    endResetModel();
    const StringTable *g = Grid();
    if (!g) return;
    for (int r = 1; r < g->RowCount(); ++r)
      view.setRowHidden(r - 1, g->RowHidden(r));
  }
};

// A scroll area that asks for the whole height of what it shows, so that a layout gives it that while
// there is room and it scrolls only when there is not.
class WholeScrollArea : public QScrollArea {
public:
  using QScrollArea::QScrollArea;
  // Width stays the base class's hint; height becomes the content's own hint plus the frame on
  // both sides.
  QSize sizeHint() const override {
    QSize size = QScrollArea::sizeHint();
    if (widget()) size.setHeight(widget()->sizeHint().height() + 2 * frameWidth());
    return size;
  }

protected:
  // This relies on the event filter QScrollArea sets on its widget, and passing on to the base
  // keeps the scroll area's own handling of those events.
  bool eventFilter(QObject *watched, QEvent *event) override {
    // Groups shown or hidden change what it asks for.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }
};

// The attribute table's grid: its columns at 20, 55 and 20 % of its width, whenever that width is
// known or changes (a hidden grid has none).
class AttrTableView : public QTableView {
public:
  using QTableView::QTableView;

protected:
  // The widths are recomputed on each viewport resize with integer division: a 400-pixel viewport
  // gives 80, 220 and 80, leaving 20 pixels free.
  bool viewportEvent(QEvent *event) override {
    if (event->type() == QEvent::Resize) {
      const int width = viewport()->width();
      setColumnWidth(0, width * 20 / 100);
      setColumnWidth(1, width * 55 / 100);
      setColumnWidth(2, width * 20 / 100);
    }
    return QTableView::viewportEvent(event);
  }
};

// Parented to the window, so it is destroyed with it. W is held as a reference to that same
// window.
PagesUi::PagesUi(MainWindow &window) : QObject(&window), W(window) {}

// Every handler in this class runs through this wrapper and so through W.Guarded.
template <class F> void PagesUi::Slot(F &&slot) {
  W.Guarded(std::forward<F>(slot));
}

// ---- Lists ----

void PagesUi::Selector(QComboBox *box, ListKind list) {
  // The box starts at its first item, and the item order comes from SelectorItems for the list.
  Items(box, SelectorItems(list));
  box->setCurrentIndex(0);
  // A user's choice only; code that sets the box runs nothing.
  connect(box, &QComboBox::activated, this, [this, list](int index) {
    Slot([&] {
      ListViews &l = W.Logic_->Pages.Lists;
      // Each list kind applies only its own sort and other kinds just reload. Every grid is
      // reloaded afterwards, not only the one for this list.
      if (list == ListKind::ProcVars) l.ApplyVarSort(index);
      if (list == ListKind::SetMembers) l.ApplySetSort(index);
      if (list == ListKind::WDLinks) l.ApplyWDSort(index);
      W.ReloadAllGrids();
    });
  });
}

// One action per entry from ListMenu, named after the entry. On trigger, MenuEntry returns the
// item index now in force; that index is copied into the selector, when there is one, without
// firing its handler, and then every grid reloads.
void PagesUi::MenuEntries(QMenu *menu, ListKind list, QComboBox *selector) {
  for (const ListMenuEntry *entry : ListMenu(list)) {
    QAction *action = menu->addAction(FromUtf8(entry->Caption));
    action->setObjectName(entry->Name);
    connect(action, &QAction::triggered, this, [this, entry, selector] {
      Slot([&] {
        const int shown = W.Logic_->Pages.Lists.MenuEntry(*entry);
        if (selector) SetModeSelector(selector, shown);
        // The links page re-applies its selector's item at every refresh: it must be the one shown.
        if (entry->List == ListKind::Links && W.Integration_) W.Integration_->LinkSort = shown;
        W.ReloadAllGrids();
      });
    });
  }
}

// The mode row sits on top and the processor grid below it takes all the remaining height.
void PagesUi::AddAppParts(QVBoxLayout *layout, QWidget *page) {
  auto *mode = new QHBoxLayout;
  mode->addWidget(new QLabel("Текущ. режим", page));
  AppActMode_ = Named(new QLabel(page), "Label155");
  mode->addWidget(AppActMode_);
  mode->addStretch();
  layout->addLayout(mode);
  // The grid shows the state's table registered under the same name.
  AppProcs_ = new StringGridView(W.Logic_->State.GridTable("StringGridAppProcs"), "StringGridAppProcs", page);
  layout->addWidget(AppProcs_, 1);
}

// The bar is inserted at index 0, above whatever the layout already holds. FillProcPage writes the
// processor's id into Label126 and its active mode into Label166, and Label174 receives the
// variable count.
void PagesUi::AddProcVarParts(QVBoxLayout *layout, QWidget *tab, QMenu *menu) {
  auto *bar = new QHBoxLayout;
  VarSort_ = Named(new QComboBox(tab), "ComboBox17");
  Selector(VarSort_, ListKind::ProcVars);
  VarCount_ = Named(new QLabel(tab), "Label174");
  bar->addWidget(Named(new QLabel(tab), "Label126"));
  bar->addWidget(new QLabel("Текущ. режим", tab));
  bar->addWidget(Named(new QLabel(tab), "Label166"));
  bar->addWidget(VarSort_);
  bar->addStretch();
  bar->addWidget(VarCount_);
  layout->insertLayout(0, bar);
  // Row colours by role; nothing special while the processor has no variables.
  SetGridPainter(*W.VarGrid_, [this](int col, int row) -> std::optional<GridCellStyle> {
    const U1intf &s = W.Logic_->State;
    const TProc *proc = s.CurProcessor;
    if (!proc || proc->VarCount() == 0) return std::nullopt;
    // The header row always gets the list header colour, centred.
    if (row == 0) return GridCellStyle{kListHeaderColor, GridBlack, gaCenter, false};
    // Grid rows map to variable indices through RowObjectIndex. Any index outside the processor's
    // variables falls back to the default style, and columns 2 and 4 are left-aligned while the
    // rest are centred.
    const std::int32_t v = RowObjectIndex(s.VarGrid, row);
    if (v < 0 || v >= proc->VarCount()) return std::nullopt;
    const TVar &var = proc->VarAt(v);
    return GridCellStyle{ProcVarRowColor(var.Role, var.Io), GridBlack,
                         col == 2 || col == 4 ? gaLeft : gaCenter, false};
  });
  // The add action comes first, then a separator, then the sort entries that also drive VarSort_.
  QAction *add = menu->addAction("Добавить переменную");
  add->setObjectName("NAddVar");
  connect(add, &QAction::triggered, this, [this] { Slot([this] { W.Logic_->Pages.Var.Add(); }); });
  menu->addSeparator();
  MenuEntries(menu, ListKind::ProcVars, VarSort_);
}

// The selector is placed at the top of the WD grid's parent layout only when that layout is a box
// layout; otherwise it is built but never placed.
void PagesUi::AddWDParts() {
  QWidget *tab = W.WDGrid_->parentWidget();
  WDSort_ = Named(new QComboBox(tab), "ComboBox18");
  Selector(WDSort_, ListKind::WDLinks);
  if (auto *box = qobject_cast<QBoxLayout *>(tab->layout())) box->insertWidget(0, WDSort_, 0, Qt::AlignLeft);
  // The sort entries join the lists' own menus.
  const struct {
    StringGridView *Grid;
    const char *Menu;
    ListKind List;
    QComboBox *Selector;
  } lists[] = {{W.LinkGrid_, "PopupMenu5", ListKind::Links, W.LinkSort_},
               {W.WDGrid_, "PopupMenu16", ListKind::WDLinks, WDSort_}};
  // Menus are looked up by name among each grid's children, and a grid with no such menu gets no
  // sort entries. The links list drives the window's own LinkSort_ selector.
  for (const auto &l : lists)
    if (auto *menu = l.Grid->findChild<QMenu *>(l.Menu)) {
      menu->addSeparator();
      MenuEntries(menu, l.List, l.Selector);
    }
}

// ---- Variable-set page ----

QWidget *PagesUi::BuildVarSetPage() {
  // Builds the set's name and comment, its mode row, its add and remove buttons with the sort
  // selector, and then the member grid with its menu.
  auto *page = Named(new QWidget, "VSSheet");
  auto *layout = new QVBoxLayout(page);
  auto *header = new QFormLayout;
  SetName_ = Named(new QLineEdit("Набор", page), "Edit37");
  SetComment_ = Named(new QLineEdit("Набор переменных", page), "Edit38");
  header->addRow("Название", SetName_);
  header->addRow("Комментарий", SetComment_);
  layout->addLayout(header);
  auto *modes = new QHBoxLayout;
  modes->addWidget(new QLabel("Текущ. режим", page));
  SetActMode_ = Named(new QLabel(page), "Label167");
  modes->addWidget(SetActMode_);
  modes->addWidget(new QLabel("Запраш. режим", page));
  SetReqMode_ = Named(new QComboBox(page), "ComboBox27");
  // Items are in this order because FillVarSetHeader and ShowPageModes select them by index.
  SetReqMode_->addItems({"Активно", "Неактивно"});
  modes->addWidget(SetReqMode_);
  SetEssential_ = Named(new QCheckBox("Значимость набора", page), "CheckBox14");
  SetEssential_->setToolTip(" При отключении набора отключается весь процессор");
  modes->addWidget(SetEssential_);
  // Apply sends only the name and comment; the requested mode and the essential box are not read
  // by it.
  auto *apply = Named(new QPushButton("Применить", page), "BitBtn39");
  apply->setToolTip("Подтвердить изменения");
  modes->addWidget(apply);
  modes->addStretch();
  layout->addLayout(modes);

  auto *buttons = new QHBoxLayout;
  auto *add = Named(new QPushButton("Добавить переменную", page), "BitBtn36");
  auto *remove = Named(new QPushButton("Удалить переменную", page), "BitBtn38");
  auto *addAll = Named(new QPushButton("Добавить все переменные", page), "BitBtn40");
  SetSort_ = Named(new QComboBox(page), "ComboBox21");
  Selector(SetSort_, ListKind::SetMembers);
  for (QWidget *w : std::initializer_list<QWidget *>{add, remove, addAll, SetSort_})
    buttons->addWidget(w);
  buttons->addStretch();
  layout->addLayout(buttons);

  // The same grid is also published to the window as MemberGrid_.
  Members_ = new StringGridView(W.Logic_->State.GridTable("StringGrid14"), "StringGrid14", page);
  W.MemberGrid_ = Members_;
  // Fifteen columns beside the tree: narrow headers go on two lines, the comment gives up room
  // first, and the last column takes the rest.
  Members_->SetShrinkToTexts(true);
  Members_->SetWrapHeaders(true);
  Members_->SetElidingColumn(3);
  Members_->SetFillLastColumn(true);
  layout->addWidget(Members_, 1);
  // The header row gets the header style whatever RowRole returns. A negative role means default
  // styling, and columns 2 and 3 are left-aligned.
  SetGridPainter(*Members_, [this](int col, int row) -> std::optional<GridCellStyle> {
    const VarSetPage &sets = W.Logic_->Pages.Sets;
    const int role = sets.RowRole(row);
    if (row == 0) return GridCellStyle{kListHeaderColor, GridBlack, gaCenter, false};
    if (role < 0) return std::nullopt;
    return GridCellStyle{SetMemberRowColor(static_cast<std::uint8_t>(role)), GridBlack,
                         col == 2 || col == 3 ? gaLeft : gaCenter, false};
  });

  // The menu is parented to the member grid and destroyed with it.
  MemberMenu_ = Named(new QMenu(Members_), "PopupMenuVS");
  QAction *menuAdd = MemberMenu_->addAction("Добавить переменную");
  menuAdd->setObjectName("NVSAdd");
  QAction *menuRemove = MemberMenu_->addAction("Удалить переменную");
  menuRemove->setObjectName("NVSRemove");
  MemberMenu_->addSeparator();
  QAction *menuAll = MemberMenu_->addAction("Добавить все");
  menuAll->setObjectName("N32");
  MemberMenu_->addSeparator();
  MenuEntries(MemberMenu_, ListKind::SetMembers, SetSort_);
  Members_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Members_, &QWidget::customContextMenuRequested, this, [this, menuRemove](const QPoint &at) {
    Slot([&] {
      const QModelIndex cell = Members_->indexAt(at);
      // A cell gives its grid row, which is the view row plus one because of the header row; view
      // row 2 gives row 3. A point on the horizontal header gives 0 and anywhere else -1.
      // ContextPopup decides whether "remove" is shown and the row selected, but the menu pops up
      // in every case.
      const int row =
          cell.isValid() ? cell.row() + 1 : (Members_->horizontalHeader()->geometry().contains(at) ? 0 : -1);
      const bool shown = W.Logic_->Pages.Sets.ContextPopup(row);
      menuRemove->setVisible(shown);
      if (shown) Members_->SelectTableRow(row);
      MemberMenu_->popup(Members_->viewport()->mapToGlobal(at));
    });
  });

  // The page logic is captured by reference, so the handlers depend on it living as long as
  // Logic_. Each action is shared by its button and its menu item.
  VarSetPage &sets = W.Logic_->Pages.Sets;
  const auto addVariable = [this, &sets] { Slot([&] { sets.AddVariable(); }); };
  const auto addEvery = [this, &sets] { Slot([&] { sets.AddAll(); }); };
  const auto removeMember = [this, &sets] { Slot([&] { sets.RemoveMember(); }); };
  connect(add, &QPushButton::clicked, this, addVariable);
  connect(menuAdd, &QAction::triggered, this, addVariable);
  connect(addAll, &QPushButton::clicked, this, addEvery);
  connect(menuAll, &QAction::triggered, this, addEvery);
  connect(remove, &QPushButton::clicked, this, removeMember);
  connect(menuRemove, &QAction::triggered, this, removeMember);
  connect(apply, &QPushButton::clicked, this, [this, &sets] {
    Slot([&] {
      sets.ApplyHeader(SetName_->text().toStdString(), SetComment_->text().toStdString());
      // The header is re-filled from the state, so the fields show what was actually stored.
      FillVarSetHeader();
    });
  });
  // toggled also fires on setChecked from code, so FillVarSetHeader's write runs this handler too.
  connect(SetEssential_, &QCheckBox::toggled, this,
          [this](bool on) { Slot([&] { SetVarSetEssential(W.Logic_->State, on); }); });
  // No index is passed: OpenMember works from the grid's current selection.
  connect(Members_, &QAbstractItemView::doubleClicked, this,
          [this, &sets] { Slot([&] { sets.OpenMember(); }); });
  return page;
}

// ---- Variable page ----

QWidget *PagesUi::BuildVarPage() {
  // The page is a header label above a vertical splitter. The splitter's upper pane is a scroll
  // area holding two columns of attribute groups, with the button foot below it, and its lower
  // pane is the full attribute table.
  auto *page = Named(new QWidget, "VarSheet");
  auto *outer = new QVBoxLayout(page);
  VarHeader_ = Named(new QLabel("Атрибуты переменной", page), "PanelVarHeader");
  VarHeader_->setAutoFillBackground(true);
  VarHeader_->setMargin(4);
  outer->addWidget(VarHeader_);
  // The columns scroll rather than make the window taller, and share the height with the
  // attribute table through the splitter; the page's buttons stand right under them, in sight
  // however far the columns are scrolled.
  auto *split = Named(new QSplitter(Qt::Vertical, page), "SplitterVarPage");
  // Neither pane can be dragged down to nothing.
  split->setChildrenCollapsible(false);
  outer->addWidget(split, 1);
  auto *pane = new QWidget(split);
  auto *paneLayout = new QVBoxLayout(pane);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  auto *scroll = Named(new WholeScrollArea(pane), "ScrollBoxVarPage");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto *columnsArea = new QWidget(scroll);
  scroll->setWidget(columnsArea);
  paneLayout->addWidget(scroll);
  split->addWidget(pane);
  auto *columns = new QHBoxLayout(columnsArea);
  columns->setContentsMargins(0, 0, 0, 0);
  LeftColumn_ = new QVBoxLayout;
  RightColumn_ = new QVBoxLayout;
  columns->addLayout(LeftColumn_, 1);
  columns->addLayout(RightColumn_, 1);

  // Every line edit starts parented to the page; adding it to a form moves it into that group.
  const auto edit = [page](const char *name) { return Named(new QLineEdit(page), name); };
  // Adds two labelled edits to the group's form layout and stores them into the member pointers
  // passed by reference.
  const auto pair = [&](QGroupBox *box, const char *first, QLineEdit *&a, const char *second, QLineEdit *&b,
                        const char *na, const char *nb) {
    auto *form = qobject_cast<QFormLayout *>(box->layout());
    a = edit(na);
    b = edit(nb);
    form->addRow(first, a);
    form->addRow(second, b);
  };
  // Each group gets a QFormLayout as its layout, which the code below gets back with qobject_cast.
  const auto group = [&](const char *name, const char *caption) {
    auto *box = Named(new QGroupBox(caption, page), name);
    new QFormLayout(box);
    return box;
  };

  auto *fields = new QFormLayout;
  Name_ = edit("EditVarName");
  Comment_ = edit("EditVarComment");
  Unit_ = edit("EditVarUnit");
  InitValue_ = edit("EditVarInit");
  Role_ = Items(Named(new QComboBox(page), "ComboBox3"), RoleItems());
  Kind_ = Named(new QComboBox(page), "ComboBox5");
  fields->addRow("Название", Name_);
  fields->addRow("Комментарий", Comment_);
  fields->addRow("Ед. изм.", Unit_);
  fields->addRow("Начальное значение", InitValue_);
  fields->addRow("Роль", Role_);
  fields->addRow("Тип", Kind_);
  LeftColumn_->addLayout(fields);
  // The fixed fields form holds index 0 of the left column, so ShowLayout inserts the left
  // column's groups from index 1.
  LeftFixed_ = 1;

  // Indexed by VarGroup, with room up to vgButtons, the highest group the table below assigns.
  Groups_.assign(vgButtons + 1, nullptr);
  auto *valid = group("GroupBox2", " Ограничения при измерениях ");
  pair(valid, "Мин. значение", ValidLL_, "Макс. значение", ValidHL_, "EditValidLL", "EditValidHL");
  auto *limits = group("GroupBox3", " Инженерные границы ");
  pair(limits, "Мин. значение", LimitMin_, "Макс. значение", LimitMax_, "EditLimitMin", "EditLimitMax");
  auto *condition = group("GroupBox4", " Условие для расчета ");
  Condition_ = Items(Named(new QComboBox(condition), "ComboBox20"), ConditionItems());
  qobject_cast<QFormLayout *>(condition->layout())->addRow("Держать значение переменной", Condition_);
  auto *control = group("GroupBox5", " Пределы для управления ");
  Limited_ = Named(new QCheckBox("учитывать", control), "CheckBoxLimited");
  qobject_cast<QFormLayout *>(control->layout())->addRow(Limited_);
  pair(control, "Мин. значение", ControlL_, "Макс. значение", ControlH_, "EditControlL", "EditControlH");
  qobject_cast<QFormLayout *>(control->layout())
      ->addRow(new QLabel("Ограничения на изменения\nпределов (0 - не учитывать)", control));
  // These two edits are enabled or disabled by ShowLayout according to CVMovesEnabled.
  pair(control, "вверх", CVMoveUp_, "вниз", CVMoveDown_, "EditCVMoveUp", "EditCVMoveDown");
  auto *soft = group("GroupBox6", " Мягкие границы для управления ");
  pair(soft, "Снизу", SoftMin_, "Сверху", SoftMax_, "EditSoftMin", "EditSoftMax");
  auto *moves = group("GroupBox8", " Ограничения на изменения MV ");
  MoveControl_ = Named(new QCheckBox("учитывать", moves), "CheckBoxMoveControl");
  qobject_cast<QFormLayout *>(moves->layout())->addRow(MoveControl_);
  pair(moves, "Макс. шаг вверх", MoveUp_, "Макс. шаг вниз", MoveDown_, "EditMoveUp", "EditMoveDown");
  MinMove_ = edit("EditMinMove");
  qobject_cast<QFormLayout *>(moves->layout())->addRow("Минимальный шаг", MinMove_);

  auto *calibration = group("GroupBox9", " Калибровка ");
  auto *calForm = qobject_cast<QFormLayout *>(calibration->layout());
  CalAverage_ = edit("EditCalAverage");
  calForm->addRow("Время усреднения", CalAverage_);
  Calibration_ = Items(Named(new QComboBox(calibration), "ComboBox12"), CalibrationItems());
  calForm->addRow("Тип калибровки", Calibration_);
  pair(calibration, "Верхний предел", CalHi_, "Нижний предел", CalLo_, "EditCalHi", "EditCalLo");
  MaxInno_ = edit("EditMaxInno");
  calForm->addRow("Макс. смещение", MaxInno_);
  Prediction_ = Named(new QCheckBox("Использовать предсказания", calibration), "CheckBoxPrediction");
  calForm->addRow(Prediction_);
  auto *average = group("GroupBox11", " Усреднение ");
  DVAverage_ = edit("EditDVAverage");
  qobject_cast<QFormLayout *>(average->layout())->addRow("Время усреднения", DVAverage_);
  auto *signal = group("GroupBox12", " Имитация сигнала ");
  Signal_ = Named(new QLabel(signal), "Label121");
  Signal_->setTextFormat(Qt::RichText);
  Signal_->setCursor(Qt::PointingHandCursor);
  qobject_cast<QFormLayout *>(signal->layout())->addRow(Signal_);
  Essential_ = Named(new QCheckBox("Значимая для выбранного набора", page), "CheckBoxEssential");
  Hidden_ = Named(new QCheckBox("Скрытая переменная", page), "CheckBoxHidden");
  auto *toggle = Named(new QPushButton("Показать/скрыть все атрибуты", pane), "ButtonVarPropEnter");
  auto *buttons = new QWidget(pane);
  auto *buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  auto *ok = Named(new QPushButton("Применить", buttons), "BitBtn8");
  auto *cancel = Named(new QPushButton("Отмена", buttons), "BitBtn32");
  buttonRow->addWidget(ok);
  buttonRow->addWidget(cancel);
  buttonRow->addStretch();

  const std::pair<VarGroup, QWidget *> all[] = {
      {vgValid, valid},    {vgLimits, limits},        {vgCondition, condition},     {vgControl, control},
      {vgSoft, soft},      {vgMoveMV, moves},         {vgCalibration, calibration}, {vgAverage, average},
      {vgSignal, signal},  {vgEssential, Essential_}, {vgHidden, Hidden_},          {vgAttrButton, toggle},
      {vgButtons, buttons}};
  // Groups below vgAttrButton go into a column: up to vgMoveMV into the right column, the rest
  // into the left. The toggle and the buttons go to the foot instead, and every group starts
  // hidden until ShowLayout shows it.
  for (const auto &[g, w] : all) {
    Groups_[g] = w;
    if (g < vgAttrButton) (g <= vgMoveMV ? RightColumn_ : LeftColumn_)->addWidget(w);
    w->hide();
  }
  // The trailing stretches keep the groups packed at the top; ShowLayout inserts before them
  // because its indexes count from the start.
  LeftColumn_->addStretch();
  RightColumn_->addStretch();
  // The left column's last row: the attribute button, then "Применить" and "Отмена".
  auto *foot = new QHBoxLayout;
  foot->addWidget(toggle);
  foot->addWidget(buttons);
  foot->addStretch();
  // The foot follows the scroll area in the upper pane, with a stretch after it taking any
  // leftover height.
  paneLayout->addLayout(foot);
  paneLayout->addStretch(1);

  // The complete attribute table, hidden until asked for.
  W.VarAttributes_ = Named(new QGroupBox(" Атрибуты переменной ", split), "GroupBox1");
  auto *attrLayout = new QVBoxLayout(W.VarAttributes_);
  AttrView_ = Items(Named(new QComboBox(W.VarAttributes_), "ComboBox14"), AttrViewItems());
  attrLayout->addWidget(AttrView_, 0, Qt::AlignLeft);
  AttrGrid_ = Named(new AttrTableView(W.VarAttributes_), "StringGrid13");
  // The model is parented to the view and deleted with it.
  AttrModel_ = new AttrTableModel(AttrGrid_);
  AttrGrid_->setModel(AttrModel_);
  AttrGrid_->verticalHeader()->hide();
  // Editing starts on a double click, the platform edit key, or any typed key.
  AttrGrid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
  attrLayout->addWidget(AttrGrid_);
  split->addWidget(W.VarAttributes_);
  split->setStretchFactor(1, 1);
  W.VarAttributes_->hide();
  VarSplit_ = split;
  VarColumns_ = pane;
  VarScroll_ = scroll;

  VarPage &var = W.Logic_->Pages.Var;
  // The current form is read first so that RoleChanged can rebuild its kind list and kind. The
  // combo is then refilled from that list before the returned layout is shown.
  connect(Role_, &QComboBox::activated, this, [this, &var](int index) {
    Slot([&] {
      VarForm form = ReadForm();
      const VarLayout l = var.RoleChanged(index, Condition_->currentIndex(), form);
      Kind_->clear();
      Items(Kind_, form.KindItems);
      Kind_->setCurrentIndex(form.Kind);
      ShowLayout(l);
    });
  });
  connect(Kind_, &QComboBox::activated, this, [this, &var](int index) {
    Slot([&] {
      int condition = Condition_->currentIndex();
      // The role combo's item 0 stands for role 1, so item 2 is passed as role 3. The condition
      // travels through a local variable and is written back after ShowLayout, so it overrides any
      // condition the layout set.
      ShowLayout(var.KindChanged(Role_->currentIndex() + 1, index, condition));
      Condition_->setCurrentIndex(condition);
    });
  });
  connect(Condition_, &QComboBox::activated, this, [this, &var](int index) {
    // The last shown layout goes in, so the logic can work from what is on screen.
    Slot([&] { ShowLayout(var.ConditionChanged(Shown_, index, Kind_->currentIndex())); });
  });
  connect(AttrView_, &QComboBox::activated, this, [this, &var](int index) {
    Slot([&] {
      // Only a user's choice changes the view mode; the table then reloads with it.
      var.ApplyAttrView(index);
      AttrModel_->Reload(*AttrGrid_);
    });
  });
  connect(toggle, &QPushButton::clicked, this,
          [this, &var] { Slot([&] { ShowAttrTable(var.ToggleAttrTable()); }); });
  connect(Signal_, &QLabel::linkActivated, this, [this, &var] {
    Slot([&] {
      // An empty caption leaves the link text as it was. The href is only a marker, since
      // linkActivated fires for any link in the label.
      const std::string caption = var.EditSignal();
      if (!caption.empty()) Signal_->setText("<a href=\"signal\">" + FromUtf8(caption) + "</a>");
    });
  });
  // Apply hands over the whole form; Cancel leaves the widgets for the logic to refill.
  connect(ok, &QPushButton::clicked, this, [this, &var] { Slot([&] { var.Confirm(ReadForm()); }); });
  connect(cancel, &QPushButton::clicked, this, [this, &var] { Slot([&] { var.Cancel(); }); });
  return page;
}

// Stores the layout in Shown_ and hides every group, then moves each listed group to consecutive
// positions in its column in the listed order and shows it. For example, a right list of vgSoft
// then vgValid puts soft at 0 and valid at 1. The toggle and buttons are only shown, not moved,
// and unlisted groups stay hidden. The header colour and the condition change only when the layout
// supplies them.
void PagesUi::ShowLayout(const VarLayout &layout) {
  Shown_ = layout;
  for (QWidget *w : Groups_)
    w->hide();
  const auto place = [&](QVBoxLayout *column, const std::vector<VarGroup> &order, int first) {
    int at = first;
    for (const VarGroup g : order) {
      QWidget *w = Groups_[g];
      // The buttons keep their place under the columns.
      if (g < vgAttrButton) {
        column->removeWidget(w);
        column->insertWidget(at++, w);
      }
      w->show();
    }
  };
  place(RightColumn_, layout.Right, 0);
  place(LeftColumn_, layout.Left, LeftFixed_);
  if (layout.HeaderColor) {
    QPalette palette = VarHeader_->palette();
    palette.setColor(QPalette::Window, BGR(*layout.HeaderColor));
    VarHeader_->setPalette(palette);
  }
  if (layout.Condition) Condition_->setCurrentIndex(*layout.Condition);
  CVMoveUp_->setEnabled(layout.CVMovesEnabled);
  CVMoveDown_->setEnabled(layout.CVMovesEnabled);
}

// The table reloads whenever it is asked to be shown, even if it is already visible. When it is
// already in the requested state nothing more happens; otherwise a hide stops after hiding it.
void PagesUi::ShowAttrTable(bool shown) {
  if (shown) AttrModel_->Reload(*AttrGrid_);
  if (shown != W.VarAttributes_->isHidden()) return;
  W.VarAttributes_->setVisible(shown);
  if (!shown) return;
  // Never fewer than ten rows in sight, at the row height of the style in force once shown.
  QHeaderView *rows = AttrGrid_->verticalHeader();
  QHeaderView *header = AttrGrid_->horizontalHeader();
  // Polishing first makes the header and row sizes those of the style in force, rather than
  // defaults.
  rows->ensurePolished();
  header->ensurePolished();
  AttrGrid_->setMinimumHeight(header->sizeHint().height() + kAttrRowsShown * rows->defaultSectionSize() +
                              2 * AttrGrid_->frameWidth());
  // The columns keep the height they need while the table still gets its ten rows.
  const int total = VarSplit_->height();
  // The table gets whatever the columns leave after their hint and the handle, but never less than
  // its own minimum. With total 600, columns 250 and handle 5 the table gets 345 and the columns
  // 255; with a minimum of 400 the columns get 200.
  const int table = std::max(W.VarAttributes_->minimumSizeHint().height(),
                             total - VarColumns_->sizeHint().height() - VarSplit_->handleWidth());
  VarSplit_->setSizes({std::max(0, total - table), table});
}

// The kind list is rebuilt before its index is set, so the index refers to the new items.
void PagesUi::ShowForm(const VarForm &f) {
  W.Header_->setText(FromUtf8(f.Title));
  Name_->setText(FromUtf8(f.Name));
  Comment_->setText(FromUtf8(f.Comment));
  Unit_->setText(FromUtf8(f.Unit));
  InitValue_->setText(FromUtf8(f.InitValue));
  Role_->setCurrentIndex(f.Role);
  Kind_->clear();
  Items(Kind_, f.KindItems);
  Kind_->setCurrentIndex(f.Kind);
  Condition_->setCurrentIndex(f.Condition);
  const std::pair<QLineEdit *, const std::string *> texts[] = {
      {LimitMin_, &f.LimitMin}, {LimitMax_, &f.LimitMax},     {ValidLL_, &f.ValidLL},
      {ValidHL_, &f.ValidHL},   {ControlL_, &f.ControlL},     {ControlH_, &f.ControlH},
      {CVMoveUp_, &f.CVMoveUp}, {CVMoveDown_, &f.CVMoveDown}, {MoveUp_, &f.MoveUp},
      {MoveDown_, &f.MoveDown}, {MinMove_, &f.MinMove},       {SoftMin_, &f.SoftMin},
      {SoftMax_, &f.SoftMax},   {CalAverage_, &f.CalAverage}, {DVAverage_, &f.DVAverage},
      {MaxInno_, &f.MaxInno}};
  for (const auto &[edit, text] : texts)
    edit->setText(FromUtf8(*text));
  // When the calibration limits are not shown the edits keep their previous text, which ReadForm
  // still reads.
  if (f.CalLimitsShown) {
    CalHi_->setText(FromUtf8(f.CalHi));
    CalLo_->setText(FromUtf8(f.CalLo));
  }
  Calibration_->setCurrentIndex(f.Calibration);
  const std::pair<QCheckBox *, bool> checks[] = {{Limited_, f.Limited},
                                                 {MoveControl_, f.MoveControl},
                                                 {Hidden_, f.Hidden},
                                                 {Prediction_, f.Prediction},
                                                 {Essential_, f.Essential}};
  for (const auto &[box, on] : checks)
    box->setChecked(on);
  Essential_->setEnabled(f.EssentialEnabled);
  // An empty signal caption leaves the label's text as it was.
  if (!f.Signal.empty()) Signal_->setText("<a href=\"signal\">" + FromUtf8(f.Signal) + "</a>");
}

// Every field is read whether or not its group is visible. The kind list is copied too, so
// RoleChanged can rebuild it. The role is the combo's index as it stands.
VarForm PagesUi::ReadForm() const {
  VarForm f;
  const auto text = [](const QLineEdit *e) { return e->text().toStdString(); };
  f.Name = text(Name_);
  f.Comment = text(Comment_);
  f.Unit = text(Unit_);
  f.InitValue = text(InitValue_);
  f.Role = Role_->currentIndex();
  for (int i = 0; i < Kind_->count(); ++i)
    f.KindItems.push_back(Kind_->itemText(i).toStdString());
  f.Kind = Kind_->currentIndex();
  f.Condition = Condition_->currentIndex();
  f.Calibration = Calibration_->currentIndex();
  f.LimitMin = text(LimitMin_);
  f.LimitMax = text(LimitMax_);
  f.ValidLL = text(ValidLL_);
  f.ValidHL = text(ValidHL_);
  f.ControlL = text(ControlL_);
  f.ControlH = text(ControlH_);
  f.CVMoveUp = text(CVMoveUp_);
  f.CVMoveDown = text(CVMoveDown_);
  f.MoveUp = text(MoveUp_);
  f.MoveDown = text(MoveDown_);
  f.MinMove = text(MinMove_);
  f.SoftMin = text(SoftMin_);
  f.SoftMax = text(SoftMax_);
  f.CalAverage = text(CalAverage_);
  f.DVAverage = text(DVAverage_);
  f.CalHi = text(CalHi_);
  f.CalLo = text(CalLo_);
  f.MaxInno = text(MaxInno_);
  f.Limited = Limited_->isChecked();
  f.MoveControl = MoveControl_->isChecked();
  f.Hidden = Hidden_->isChecked();
  f.Prediction = Prediction_->isChecked();
  f.Essential = Essential_->isChecked();
  return f;
}

// The form is shown, the table hidden, the view selector reset and the columns scrolled to the top
// in that order. Setting the selector from code does not run ApplyAttrView, because only activated
// is bound.
void PagesUi::ShowVarPage() {
  VarPage &var = W.Logic_->Pages.Var;
  const VarForm form = var.Show();
  ShowForm(form);
  ShowAttrTable(false);
  AttrView_->setCurrentIndex(0);
  // Every variable opens at its name, however far the one before was scrolled.
  VarScroll_->verticalScrollBar()->setValue(0);
  U1intf &s = W.Logic_->State;
  TProc *proc = s.CurProcessor;
  // Without a valid current variable the groups keep their previous layout.
  if (!proc || s.CurVar < 0 || s.CurVar >= proc->VarCount()) return;
  const TVar &v = proc->VarAt(s.CurVar);
  ShowLayout(LayoutVarPage(v.Role, v.Io, v.OptimizationDirect, s.WantedAction));
}

// ---- Fills ----

void PagesUi::FillAppPage() {
  // Qualified so the free function is called rather than this member.
  const AppPageView v = zr::ui::FillAppPage(W.Logic_->State);
  W.AppName_->setText(FromUtf8(v.Name));
  W.AppComment_->setText(FromUtf8(v.Comment));
  W.Header_->setText(FromUtf8(v.Title));
  AppActMode_->setText(FromUtf8(v.ActMode));
  SetModeSelector(W.AppReqMode_, v.ReqMode);
  AppProcs_->Reload();
}

void PagesUi::FillProcPage() {
  const ProcPageView v = zr::ui::FillProcPage(W.Logic_->State);
  // Designer names repeat in the dialogs: only the pages' own widgets.
  QWidget &pages = *W.Pages_;
  SetText(pages, "Edit1", v.Name);
  SetText(pages, "Edit2", v.Comment);
  SetText(pages, "Label126", v.Id);
  SetText(pages, "Edit17", v.Period);
  SetText(pages, "Label31", v.TimeUnit);
  SetText(pages, "Label166", v.ActMode);
  W.Header_->setText(FromUtf8(v.Title));
  SetModeSelector(W.ProcReqMode_, v.ReqMode);
  VarCount_->setText(FromUtf8(v.VarCount));
  // These boxes' handlers only copy the state back.
  for (const auto &[name, on] : {std::pair{"CheckBox12", v.MinimizeMoves}, std::pair{"CheckBox23", v.Predict},
                                 std::pair{"CheckBox6", v.SimMode}, std::pair{"CheckBox9", v.InitInnoToZero}})
    if (auto *box = pages.findChild<QCheckBox *>(name)) box->setChecked(on);
  // The OPC switch is refreshed from the run logic, and then the variable grid reloads.
  W.Logic_->Run.ShowOPCSwitch();
  W.VarGrid_->Reload();
}

// Fills the set's name, comment, title and modes from the state's view of the current set.
void PagesUi::FillVarSetHeader() {
  const VarSetHeaderView v = zr::ui::FillVarSetHeader(W.Logic_->State);
  SetName_->setText(FromUtf8(v.Name));
  SetComment_->setText(FromUtf8(v.Comment));
  W.Header_->setText(FromUtf8(v.Title));
  SetActMode_->setText(FromUtf8(v.ActMode));
  SetModeSelector(SetReqMode_, v.ReqMode);
  // Its handler only writes the state back.
  SetEssential_->setChecked(v.Essential);
}

// The hooks capture this, so they call into this object after binding.
void PagesUi::BindHooks() {
  Hooks &h = W.Logic_->State.Hook;
  h.FillAppPage = [this] { FillAppPage(); };
  // Refreshes the application's processor list, then the active and requested mode widgets of the
  // application and processor, and of the current set or tune when one of those is open. Widgets
  // found by name may be null, and show skips a null one.
  h.ShowPageModes = [this] {
    U1intf &s = W.Logic_->State;
    zr::ui::FillAppProcList(s);
    AppProcs_->Reload();
    // A selector acts on its component at once: the headers show the modes now in effect.
    const auto show = [](QLabel *act, QComboBox *req, const TZantComponent &c) {
      if (act) act->setText(FromUtf8(ModeText(c.ActMode)));
      if (req) SetModeSelector(req, ModeItem(c.ReqMode));
    };
    if (const TApp *app = s.CurrentApp()) show(AppActMode_, W.AppReqMode_, *app);
    const TProc *proc = s.CurProcessor;
    // Without a current processor nothing past the application is refreshed.
    if (!proc) return;
    show(W.Pages_->findChild<QLabel *>("Label166"), W.ProcReqMode_, *proc);
    if (s.CurKind == nkVarSet)
      if (const TVarSet *set = W.Logic_->Pages.Sets.CurrentSet()) show(SetActMode_, SetReqMode_, *set);
    if (s.CurKind == nkTune)
      if (const TTune *tune = W.Logic_->Tunes.Tune.CurrentTune())
        show(W.Pages_->findChild<QLabel *>("TuneActMode"), W.Pages_->findChild<QComboBox *>("ComboBox28"), *tune);
  };
  h.FillProcPage = [this] { FillProcPage(); };
  h.FillVarSetHeader = [this] { FillVarSetHeader(); };
  // The hook already installed is copied and run first, then the member grid reloads, so the
  // earlier fill is kept.
  h.ShowVarSetMembers = [this, fill = h.ShowVarSetMembers] {
    fill();
    Members_->Reload();
  };
  h.OpenVarPage = [this] { ShowVarPage(); };
}

} // namespace zr::ui
