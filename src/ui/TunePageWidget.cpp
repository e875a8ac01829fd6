/*
 * Builds the Qt widgets of two pages: the tune page, with tabs for parameters, the variable matrix
 * and the MV and CV dynamics grids, and the relation page, with one radio button per relation kind
 * over a stack of input panels. Each widget passes user actions through Slot to its page object
 * (TunePages or RelationPage), which holds the state. The page object's Changed callback calls the
 * widget's Refresh, which copies that state back into the controls. TuneMatrixModel and
 * DynamicsGridModel read the page's string tables directly, and the dynamics model hides table row
 * 0, which serves as the header. The priority and K dialogs are made once and reused for every
 * cell.
 */
#include "ui/TunePageWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>

#include "ui/GridCellPainter.h"
#include "ui/QtPorts.h"
#include "ui/StringGridView.h"
#include "ui/logic/ModeSelectors.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

namespace {

QColor ToColor(Rgb c) {
  return QColor(c.R, c.G, c.B);
}

// The painter's colours are 0x00BBGGRR.
std::uint32_t ToGridColor(Rgb c) {
  // Packs the channels as blue, green, red from high to low: {176, 176, 255} gives 0xFF0000 |
  // 0xB000 | 0xB0 = 0xFFB0B0.
  return (std::uint32_t{c.B} << 16) | (std::uint32_t{c.G} << 8) | c.R;
}

// Both dynamics grids: white cells with the text 10 pixels in, a blue header row.
void PaintDynamicsGrid(QTableView &grid) {
  // Only style row 0 is blue. The cell delegate below asks with the view row plus one, so that
  // every data cell is white.
  const GridStyleFn style = [](int, int row) -> std::optional<GridCellStyle> {
    return GridCellStyle{row == 0 ? ToGridColor({176, 176, 255}) : GridWhite, GridBlack, 10, false};
  };
  grid.setHorizontalHeader(new GridHeaderView(style, &grid));
  // The view's row 0 is table row 1 (DynamicsGridModel skips the header row), so shifting by one
  // keeps cells off the header colour.
  grid.setItemDelegate(
      new GridCellDelegate([style](int col, int row) { return style(col, row + 1); }, &grid));
}

QLineEdit *LineEdit(const char *name, const char *text, QWidget *parent) {
  return NamedWidget(new QLineEdit(text, parent), name);
}

QLabel *Note(const char *text, QWidget *parent) {
  return new QLabel(text, parent);
}

// Skips identical text because QLineEdit::setText moves the cursor to the end and clears the
// selection and undo history, which would disturb a user who is still typing.
void SetIfChanged(QLineEdit *edit, const std::string &text) {
  const QString t = FromUtf8(text);
  if (edit->text() != t) edit->setText(t);
}

// A plain table with no row numbers and one selectable cell at a time, over a model that the
// caller keeps.
QTableView *GridView(const char *name, QAbstractItemModel *model, QWidget *parent) {
  auto *grid = NamedWidget(new QTableView(parent), name);
  grid->setModel(model);
  grid->verticalHeader()->hide();
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  return grid;
}

} // namespace

// Auto-default off: inside a QDialog, a focused push button would otherwise become the default,
// and Enter in a line edit would press it.
QPushButton *PageButton(const char *name, const char *caption, QWidget *parent) {
  auto *b = NamedWidget(new QPushButton(caption, parent), name);
  b->setAutoDefault(false);
  return b;
}

// ---- TuneMatrixModel ----

TuneMatrixModel::TuneMatrixModel(const TunePage &page, QObject *parent)
    : QAbstractTableModel(parent), Page_(page) {}

// Returns the cached size, not the matrix's. Refresh compares the cache with the matrix to choose
// between a data update and a reset.
int TuneMatrixModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : Rows_;
}

int TuneMatrixModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : Cols_;
}

// Bounds are checked against the live matrix because Rows_ and Cols_ can lag it until Refresh
// runs. The tooltip repeats the cell text so that a cut-off text can still be read. Cell and
// CellColor take the column first.
QVariant TuneMatrixModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= Page_.Matrix.RowCount() || index.column() >= Page_.Matrix.ColCount())
    return {};
  switch (role) {
  case Qt::DisplayRole:
  case Qt::ToolTipRole:
    return FromUtf8(Page_.Matrix.Cell(index.column(), index.row()));
  case Qt::BackgroundRole:
    return ToColor(Page_.CellColor(index.column(), index.row()));
  case Qt::ForegroundRole:
    return QColor(Qt::black);
  case Qt::TextAlignmentRole:
    return int(Qt::AlignCenter);
  default:
    return {};
  }
}

// Same shape: one dataChanged over the whole block, e.g. 3 rows by 4 columns spans (0,0) to (2,3).
// When the shape is unchanged but empty, nothing is emitted. A new shape resets the model so that
// views ask for the counts again.
void TuneMatrixModel::Refresh() {
  const int rows = Page_.Matrix.RowCount(), cols = Page_.Matrix.ColCount();
  if (rows == Rows_ && cols == Cols_) {
    if (rows > 0 && cols > 0) emit dataChanged(index(0, 0), index(rows - 1, cols - 1));
    return;
  }
  beginResetModel();
  Rows_ = rows;
  Cols_ = cols;
  endResetModel();
}

// ---- DynamicsGridModel ----

DynamicsGridModel::DynamicsGridModel(StringTable &table, bool editable, QObject *parent)
    : QAbstractTableModel(parent), Table_(table), Editable_(editable) {}

int DynamicsGridModel::rowCount(const QModelIndex &parent) const {
  // Table row 0 is the header, so the view shows one row fewer. max keeps an empty table at 0
  // rather than -1.
  return parent.isValid() ? 0 : std::max(0, Table_.RowCount() - 1);
}

int DynamicsGridModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : Table_.ColCount();
}

// View row r reads table row r + 1. The validity check is the only bounds check here.
QVariant DynamicsGridModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
  case Qt::DisplayRole:
  case Qt::EditRole:
    return FromUtf8(Table_.Cell(index.column(), index.row() + 1));
  case Qt::BackgroundRole:
    return QColor(Qt::white);
  case Qt::ForegroundRole:
    return QColor(Qt::black);
  case Qt::TextAlignmentRole:
    return int(Qt::AlignLeft | Qt::AlignTop);
  default:
    return {};
  }
}

// Writes only for an editable grid and the edit role, into table row index.row() + 1, as UTF-8.
// Only that one cell is announced as changed.
bool DynamicsGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!Editable_ || role != Qt::EditRole || !index.isValid()) return false;
  Table_.SetCell(index.column(), index.row() + 1, value.toString().toStdString());
  emit dataChanged(index, index);
  return true;
}

// Editability is all or nothing: every cell of an editable grid can be edited.
Qt::ItemFlags DynamicsGridModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (Editable_) f |= Qt::ItemIsEditable;
  return f;
}

QVariant DynamicsGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Column titles come from table row 0, and only for horizontal headers. A table with no rows has
  // no header row to read.
  if (orientation != Qt::Horizontal || section >= Table_.ColCount() || Table_.RowCount() < 1) return {};
  if (role == Qt::DisplayRole) return FromUtf8(Table_.Cell(section, 0));
  return {};
}

// A reset with nothing in between: the table itself has already changed, so the views just ask
// again for counts, headers and data.
void DynamicsGridModel::Reload() {
  beginResetModel();
  endResetModel();
}

// ---- Dialogs ----

FormPriorityDialog::FormPriorityDialog(const char *name, const char *label, const char *initial,
                                       QWidget *parent)
    : QDialog(parent) {
  // Non-modal and reused. The Change button is wired by the owner, which reads Target() and
  // Edit(). Cancel only closes.
  setObjectName(name);
  setWindowTitle("Приоритет");
  setModal(false);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(label, this));
  Edit_ = LineEdit("PriorityEdit", initial, this);
  // Digits of the Latin set only: the strict integer reads nothing else.
  Edit_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), Edit_));
  layout->addWidget(Edit_);
  auto *buttons = new QHBoxLayout;
  Change_ = PageButton("PriorityChange", "Изменить", this);
  auto *cancel = PageButton("PriorityCancel", "Отмена", this);
  buttons->addWidget(Change_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

// Keeps the target for the Change handler. It then retitles, refills and brings the dialog
// forward, also when it is already open behind other windows.
void FormPriorityDialog::Open(const PriorityTarget &target) {
  Target_ = target;
  setWindowTitle(FromUtf8(target.Caption));
  Edit_->setText(FromUtf8(target.Text));
  show();
  raise();
  activateWindow();
}

// Modal. Apply accepts and Cancel rejects, so Run can tell them apart from exec's result. The size
// is fixed to the hint once every row is in place.
FormKKDialog::FormKKDialog(QWidget *parent) : QDialog(parent) {
  setObjectName("FormK");
  setWindowTitle("Настройки динамики");
  setModal(true);
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  KI = LineEdit("KIEdit", "0", this);
  KK = LineEdit("KKEdit", "0", this);
  Penalty = LineEdit("PenaltyEdit", "10", this);
  IRegulator = NamedWidget(new QCheckBox("Добавить И-регулирование", this), "IRegulatorBox");
  form->addRow("KI =", KI);
  form->addRow("", Note("коэффициент И-регулятора (при управлении по уставке)", this));
  form->addRow("", IRegulator);
  form->addRow("KK =", KK);
  form->addRow("", Note("коэффициент скорости (-10..10) при управлении по ограничениям", this));
  form->addRow("Штраф", Penalty);
  form->addRow("", Note("штрафной коэффициент по выходу за пределы", this));
  layout->addLayout(form);
  auto *buttons = new QHBoxLayout;
  auto *ok = PageButton("KApply", "Применить", this);
  auto *cancel = PageButton("KCancel", "Отмена", this);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(sizeHint());
}

// Fills the fields from state and blocks in exec. On a rejected dialog, state is left as it was
// and the result is false. On accept, the typed texts and the box go back into state, valid or
// not, so a caller that asks again shows them unchanged.
bool FormKKDialog::Run(FormKState &state) {
  setWindowTitle(FromUtf8(state.Caption));
  KI->setText(FromUtf8(state.KI));
  KK->setText(FromUtf8(state.KK));
  Penalty->setText(FromUtf8(state.Penalty));
  IRegulator->setChecked(state.IRegulator);
  if (exec() != QDialog::Accepted) return false;
  state.KI = KI->text().toStdString();
  state.KK = KK->text().toStdString();
  state.Penalty = Penalty->text().toStdString();
  state.IRegulator = IRegulator->isChecked();
  return true;
}

// ---- TunePageWidget ----

TunePageWidget::TunePageWidget(TunePages &pages, U1intf &state, QLabel *header, SlotGuard guard,
                               QWidget *parent)
    : QWidget(parent), Pages_(pages), S(state), Header_(header), Guard_(std::move(guard)) {
  // The Build methods set the members that Refresh uses. Pages_.Tune.Changed is assigned at the
  // end, so no refresh can reach a widget that has not been made yet.
  setObjectName("TabSheet6");
  auto *layout = new QVBoxLayout(this);
  Tabs_ = NamedWidget(new QTabWidget(this), "TunePages");
  Tabs_->addTab(BuildParams(), "Параметры");
  Tabs_->addTab(BuildMatrix(), "Объект");
  Tabs_->addTab(BuildMVTab(), "Динамика управления (MV)");
  Tabs_->addTab(BuildCVTab(), "Динамика управления (CV)");
  layout->addWidget(Tabs_, 1);
  auto *bar = new QHBoxLayout;
  Count_ = NamedWidget(new QLabel("Количество переменных: 0", this), "TuneCount");
  auto *back = PageButton("TuneBack", "Назад", this);
  back->hide();
  bar->addWidget(Count_);
  bar->addStretch();
  bar->addWidget(back);
  layout->addLayout(bar);
  // The hidden back button switches the current kind to nkProc and redraws the window.
  connect(back, &QPushButton::clicked, this, [this] {
    Slot([this] {
      S.CurKind = nkProc;
      S.RefreshWindow();
    });
  });

  // Made once, in the order the program creates its forms.
  Weight_ = new FormPriorityDialog("FormMVPriority", "Вес управления", "1", this);
  Priority_ = new FormPriorityDialog("FormPriority", "Приоритет переменной при управлении", "0", this);
  FormK_ = new FormKKDialog(this);
  // One handler body serves both dialogs: each captures its own dialog and sends that dialog's
  // target and typed text.
  for (FormPriorityDialog *dialog : {Weight_, Priority_})
    connect(dialog->ChangeButton(), &QPushButton::clicked, this, [this, dialog] {
      Slot([this, dialog] {
        // A refused text keeps the dialog open with what was typed.
        Pages_.Tune.ApplyPriority(dialog->Target(), dialog->Edit()->text().toStdString());
        dialog->close();
      });
    });
  // From here on, every change to the tune page repaints this widget.
  Pages_.Tune.Changed = [this] { Refresh(); };
}

QWidget *TunePageWidget::BuildParams() {
  auto *page = NamedWidget(new QWidget, "TuneParamsSheet");
  auto *layout = new QVBoxLayout(page);
  auto *form = new QFormLayout;
  Name_ = LineEdit("TuneName", "Матрица связей", page);
  Comment_ = LineEdit("TuneComment", "Связи между входными и выходными переменными", page);
  ActMode_ = NamedWidget(new QLabel("Inactive", page), "TuneActMode");
  // Item order matters: the activated index and p.ReqModeIndex in Refresh both count "Активно" as
  // 0 and "Неактивно" as 1.
  ReqMode_ = NamedWidget(new QComboBox(page), "ComboBox28");
  ReqMode_->addItems({"Активно", "Неактивно"});
  form->addRow("Название", Name_);
  form->addRow("Комментарий", Comment_);
  form->addRow("Текущ. режим", ActMode_);
  form->addRow("Запраш. режим", ReqMode_);
  layout->addLayout(form);
  auto *sync = new QHBoxLayout;
  VarSets_ = NamedWidget(new QComboBox(page), "TuneVarSets");
  auto *syncButton = PageButton("BitBtn14", "Синхронизировать", page);
  sync->addWidget(new QLabel("Синхронизировать с набором переменных", page));
  sync->addWidget(VarSets_, 1);
  sync->addWidget(syncButton);
  layout->addLayout(sync);
  auto *apply = PageButton("TuneApply", "Применить", page);
  layout->addWidget(apply, 0, Qt::AlignLeft);
  layout->addStretch();
  // The name and comment are sent only on Apply. Typing alone changes nothing in the page.
  const auto applyParams = [this] {
    Slot([this] { Pages_.Tune.Apply(Name_->text().toStdString(), Comment_->text().toStdString()); });
  };
  connect(apply, &QPushButton::clicked, this, applyParams);
  // A user's choice only: the page fill sets the combo without a log line.
  connect(ReqMode_, &QComboBox::activated, this, [this](int index) {
    Slot([this, index] {
      // Passes both the chosen index and the item's shown text.
      ChangeReqMode(S, ReqModeTarget::Tune, index, ReqMode_->itemText(index).toStdString());
    });
  });
  connect(syncButton, &QPushButton::clicked, this,
          [this] { Slot([this] { Pages_.Tune.Synchronize(VarSets_->currentIndex()); }); });
  return page;
}

// The matrix has no header row and no column titles. Its cells start at 100 by 24 pixels and can
// be resized by hand. Editing is off, and a double click opens a dialog instead.
QWidget *TunePageWidget::BuildMatrix() {
  auto *page = NamedWidget(new QWidget, "TuneMatrixSheet");
  auto *layout = new QVBoxLayout(page);
  MatrixModel_ = new TuneMatrixModel(Pages_.Tune, this);
  Matrix_ = GridView("StringGrid6", MatrixModel_, page);
  Matrix_->horizontalHeader()->hide();
  Matrix_->horizontalHeader()->setDefaultSectionSize(100);
  Matrix_->verticalHeader()->setDefaultSectionSize(24);
  Matrix_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  Matrix_->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  Matrix_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Matrix_->setContextMenuPolicy(Qt::CustomContextMenu);
  const TunePage *tune = &Pages_.Tune;
  Matrix_->setItemDelegate(new GridCellDelegate(
      [tune](int col, int row) -> std::optional<GridCellStyle> {
        // Same indices as the model, with no header shift. The colour is read from the page at
        // paint time, so a refresh of the data is enough to recolour cells.
        return GridCellStyle{ToGridColor(tune->CellColor(col, row)), GridBlack, gaCenter, false};
      },
      Matrix_));
  layout->addWidget(Matrix_);
  Menu_ = NamedWidget(new QMenu(Matrix_), "TuneMenu");
  // A null caption makes a separator. Separators get names too, but no handler.
  struct Item {
    const char *name;
    const char *caption;
    std::function<void()> slot;
  };
  const Item items[] = {
      {"TuneAddInput", "Добавить входную переменную", [this] { Pages_.Tune.AddVariable(true); }},
      {"TuneAddOutput", "Добавить выходную переменную", [this] { Pages_.Tune.AddVariable(false); }},
      {"TuneMenuSep1", nullptr, nullptr},
      {"TuneRemoveRow", "Убрать строку", [this] { Pages_.Tune.RemoveRow(Matrix_->currentIndex().row()); }},
      {"TuneRemoveCol", "Убрать столбец",
       [this] { Pages_.Tune.RemoveCol(Matrix_->currentIndex().column()); }},
      {"TuneMenuSep2", nullptr, nullptr},
      {"TuneRelation", "Связь",
       [this] {
         const QModelIndex at = Matrix_->currentIndex();
         // With no current cell, the Связь entry does nothing.
         if (at.isValid()) MatrixCommand(at.row(), at.column());
       }},
  };
  for (const Item &item : items) {
    QAction *action = item.caption ? Menu_->addAction(item.caption) : Menu_->addSeparator();
    action->setObjectName(item.name);
    // Each action keeps its own copy of the item's function.
    if (item.slot) connect(action, &QAction::triggered, this, [this, slot = item.slot] { Slot(slot); });
  }
  connect(Matrix_, &QWidget::customContextMenuRequested, this, &TunePageWidget::ShowMenu);
  connect(Matrix_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex &at) { Slot([this, at] { MatrixCommand(at.row(), at.column()); }); });
  return page;
}

QWidget *TunePageWidget::BuildMVTab() {
  auto *page = NamedWidget(new QWidget, "TuneMVSheet");
  auto *layout = new QVBoxLayout(page);
  // The MV grid edits its table in place through setData. Apply then hands the edited table to
  // ApplyMV.
  MVModel_ = new DynamicsGridModel(Pages_.Dynamics.MVGrid, true, this);
  MVGrid_ = GridView("StringGrid8", MVModel_, page);
  PaintDynamicsGrid(*MVGrid_);
  layout->addWidget(MVGrid_, 1);
  auto *apply = PageButton("TuneApplyMV", "Прмименить", page);
  layout->addWidget(apply, 0, Qt::AlignLeft);
  for (const char *note :
       {" maxMoveUp - максимальное увеличение управляющего воздействия",
        " maxMoveDown - максимальное уменьшение управляющего воздействия", " MinMove - минимальное изменение",
        " Т - постоянная времени при изменении (инерционное звено)"})
    layout->addWidget(Note(note, page));
  connect(apply, &QPushButton::clicked, this, [this] { Slot([this] { Pages_.Dynamics.ApplyMV(); }); });
  return page;
}

QWidget *TunePageWidget::BuildCVTab() {
  auto *page = NamedWidget(new QWidget, "TuneCVSheet");
  auto *layout = new QVBoxLayout(page);
  // The CV grid is read-only. Its values change only through the K dialog.
  CVModel_ = new DynamicsGridModel(Pages_.Dynamics.CVGrid, false, this);
  CVGrid_ = GridView("StringGrid9", CVModel_, page);
  PaintDynamicsGrid(*CVGrid_);
  CVGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(CVGrid_, 1);
  for (const char *note :
       {"KI - коэффициент И-регулятора (при управлении по уставке)",
        "KK - коэффициент скорости (-10..10) при управлении по ограничениям",
        "Тр - примерное время регулирования", "Штраф - штрафной коэффициент по выходу за пределы"})
    layout->addWidget(Note(note, page));
  connect(CVGrid_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex &at) { Slot([this, at] { CVCommand(at.row() + 1); }); });
  return page;
}

void TunePageWidget::ShowMenu(const QPoint &at) {
  // The right-clicked cell becomes current: it is the one the removal names.
  const QModelIndex cell = Matrix_->indexAt(at);
  if (cell.isValid()) Matrix_->setCurrentIndex(cell);
  TuneMenu menu;
  Slot([&] { menu = Pages_.Tune.Menu(); });
  // Entries are found by the object names set in BuildMatrix, so renaming one there breaks its
  // lookup here.
  Menu_->findChild<QAction *>("TuneRemoveRow")->setVisible(menu.RemoveRow);
  Menu_->findChild<QAction *>("TuneRemoveCol")->setVisible(menu.RemoveCol);
  Menu_->findChild<QAction *>("TuneRelation")->setVisible(menu.Relation);
  Menu_->popup(Matrix_->viewport()->mapToGlobal(at));
}

void TunePageWidget::MatrixCommand(int row, int col) {
  PriorityTarget target;
  // CellCommand tells whether the cell has a dialog and fills target. Field 1 opens the priority
  // dialog, any other value the weight dialog.
  if (!Pages_.Tune.CellCommand(row, col, target)) return;
  (target.Field == 1 ? Priority_ : Weight_)->Open(target);
}

void TunePageWidget::CVCommand(int row) {
  FormKState state;
  if (!Pages_.Dynamics.OpenK(row, state)) return;
  // A refused number is told and the dialog comes back with what was typed.
  for (bool applied = false; !applied && FormK_->Run(state);)
    Slot([&] {
      Pages_.Dynamics.ApplyK(state);
      applied = true;
    });
  CVModel_->Reload();
}

void TunePageWidget::Refresh() {
  const TunePage &p = Pages_.Tune;
  // Name and Comment are set only when they differ, so a refresh does not move the cursor of a
  // field being edited.
  SetIfChanged(Name_, p.Name);
  SetIfChanged(Comment_, p.Comment);
  // Header_ may be null, in which case no window header is updated.
  if (Header_) Header_->setText(FromUtf8(p.Header));
  ActMode_->setText(FromUtf8(p.ActModeText));
  // Set by code, the combo runs no handler (it answers user activation only).
  ReqMode_->setCurrentIndex(p.ReqModeIndex);
  // The list is rebuilt in full on each refresh, then the page's index is applied. -1 shows no
  // selection.
  VarSets_->clear();
  for (const std::string &name : p.VarSets)
    VarSets_->addItem(FromUtf8(name));
  VarSets_->setCurrentIndex(p.VarSetIndex);
  Count_->setText(FromUtf8(p.CountText));
  // The model has to take the new shape before the columns are measured.
  MatrixModel_->Refresh();
  // An element's text ("W(s), K = -0.35 (+1.2)") widens its column past the default 100.
  FitColumnsToTexts(*Matrix_);
  MVModel_->Reload();
  CVModel_->Reload();
  const StringTable &mv = Pages_.Dynamics.MVGrid, &cv = Pages_.Dynamics.CVGrid;
  // The table's stored widths come first. FitColumnsToTexts without shrink then only widens, so a
  // stored width is a minimum and a wider text still fits.
  for (int c = 0; c < mv.ColCount(); ++c)
    MVGrid_->setColumnWidth(c, mv.ColWidth(c));
  for (int c = 0; c < cv.ColCount(); ++c)
    CVGrid_->setColumnWidth(c, cv.ColWidth(c));
  FitColumnsToTexts(*MVGrid_);
  FitColumnsToTexts(*CVGrid_);
}

// ---- RelationPageWidget ----

RelationPageWidget::RelationPageWidget(RelationPage &page, SlotGuard guard, QWidget *parent)
    : QWidget(parent), Page_(page), Guard_(std::move(guard)) {
  // Kind k of the page is the k-th entry of buttons and Kinds_, from 0 to 4. SelectKind and
  // Refresh both rely on this order.
  setObjectName("RelProp");
  auto *layout = new QVBoxLayout(this);
  Title_ = NamedWidget(new QLabel("Параметры связи", this), "RelTitle");
  QFont bold = Title_->font();
  bold.setBold(true);
  Title_->setFont(bold);
  layout->addWidget(Title_);

  auto *kinds = new QGroupBox(this);
  auto *kindsLayout = new QFormLayout(kinds);
  struct KindButton {
    const char *name;
    const char *caption;
    const char *note;
  };
  const KindButton buttons[5] = {{"RadioButton3", "Равенство (=)       ", "Output = Input"},
                                 {"RadioButton4", "Линейная ф-ия", "Output = K*Input+a"},
                                 {"RadioButton5", "Алг. функция", "Output = F(X)"},
                                 {"RadioButton6", "Передаточная функция", ""},
                                 {"RadioButton7", "Нет связи (удалить)", ""}};
  for (int k = 0; k < 5; ++k) {
    Kinds_[k] = NamedWidget(new QRadioButton(buttons[k].caption, kinds), buttons[k].name);
    kindsLayout->addRow(Kinds_[k], new QLabel(buttons[k].note, kinds));
    // A button checked by code shows its panel too, as a click does.
    connect(Kinds_[k], &QRadioButton::toggled, this, [this, k](bool on) {
      if (!on) return;
      Slot([this, k] {
        Page_.SelectKind(k);
        ShowPanels();
      });
    });
  }
  layout->addWidget(kinds);
  auto *applyRow = new QHBoxLayout;
  Control_ = NamedWidget(new QCheckBox("применить в управлении", this), "RelControl");
  Control_->setChecked(true);
  auto *apply = PageButton("RelApply", "Применить", this);
  apply->setToolTip("Подтвердить изменения");
  applyRow->addWidget(Control_);
  applyRow->addWidget(apply);
  applyRow->addStretch();
  layout->addLayout(applyRow);
  // Written straight into the page, without Slot or a refresh.
  connect(Control_, &QCheckBox::toggled, this, [this](bool on) { Page_.Control = on; });

  // Empty_ is shown when no kind has a panel. setCurrentWidget picks panels by pointer, so their
  // order in the stack does not matter.
  Panels_ = NamedWidget(new QStackedWidget(this), "PanelRelation");
  Empty_ = new QWidget(Panels_);

  Linear_ = NamedWidget(new QWidget(Panels_), "PanelLinear");
  auto *linear = new QFormLayout(Linear_);
  LinearK_ = LineEdit("RelLinearK", "1", Linear_);
  LinearA_ = LineEdit("RelLinearA", "0", Linear_);
  linear->addRow(new QLabel("Коэффициент усиления", Linear_));
  linear->addRow("К =", LinearK_);
  linear->addRow(new QLabel("Свободный член", Linear_));
  linear->addRow("а =", LinearA_);

  Algebraic_ = NamedWidget(new QWidget(Panels_), "PanelAlgebraic");
  auto *alg = new QFormLayout(Algebraic_);
  Output_ = LineEdit("RelOutput", "1", Algebraic_);
  auto *subOutput = PageButton("RelSubOutput", "Подстановка имени Х", Algebraic_);
  subOutput->setToolTip("Подставляет в выражение для К имя входной переменной");
  auto *checkOutput = PageButton("RelCheckOutput", "Проверка", Algebraic_);
  OutputCheck_ = NamedWidget(new QPlainTextEdit(Algebraic_), "RelOutputCheck");
  OutputCheck_->setReadOnly(true);
  alg->addRow(new QLabel("Вид функции", Algebraic_));
  alg->addRow("Output =", Output_);
  auto *algButtons = new QHBoxLayout;
  algButtons->addWidget(subOutput);
  algButtons->addWidget(checkOutput);
  algButtons->addStretch();
  alg->addRow(algButtons);
  alg->addRow(OutputCheck_);

  Transfer_ = NamedWidget(new QWidget(Panels_), "PanelTransfer");
  auto *tf = new QFormLayout(Transfer_);
  auto *picture = NamedWidget(new QLabel(Transfer_), "RelPicture");
  picture->setTextFormat(Qt::RichText);
  picture->setText("<span style='font-size:14pt'>W(s) = K &middot; "
                   "(b<sub>n</sub>s<sup>n</sup>+&hellip;+b<sub>0</sub>) / "
                   "(a<sub>m</sub>s<sup>m</sup>+&hellip;+a<sub>0</sub>) &middot; e<sup>-&tau;s</sup></span>");
  TransferK_ = LineEdit("RelTransferK", "1", Transfer_);
  KFunction_ = NamedWidget(new QCheckBox("К - функция", Transfer_), "RelKFunction");
  Num_ = LineEdit("RelNum", "5,2 1", Transfer_);
  Den_ = LineEdit("RelDen", "2,4 3,1 1", Transfer_);
  Delay_ = LineEdit("RelDelay", "0", Transfer_);
  FreeTerm_ = LineEdit("RelFreeTerm", "0", Transfer_);
  // Hidden, yet still bound to FreeTerm and refreshed like the visible fields.
  FreeTerm_->hide();
  tf->addRow(new QLabel("Передаточная функция", Transfer_));
  tf->addRow(picture);
  auto *kRow = new QHBoxLayout;
  kRow->addWidget(TransferK_, 1);
  kRow->addWidget(KFunction_);
  tf->addRow("К =", kRow);
  tf->addRow("Коэффициенты числителя", Num_);
  tf->addRow("Коэффициенты знаменателя", Den_);
  tf->addRow("Запаздывание", Delay_);
  KPanel_ = NamedWidget(new QWidget(Transfer_), "PanelK");
  auto *kp = new QVBoxLayout(KPanel_);
  kp->addWidget(new QLabel("Требуется предварительная проверка корректности функции К:", KPanel_));
  auto *kButtons = new QHBoxLayout;
  auto *subK = PageButton("RelSubK", "Подстановка имени Х", KPanel_);
  subK->setToolTip("Подставляет в выражение для К имя входной переменной");
  auto *checkK = PageButton("RelCheckK", "Проверка", KPanel_);
  checkK->setToolTip("Проверка правильности выражения для К");
  kButtons->addWidget(subK);
  kButtons->addWidget(checkK);
  kButtons->addStretch();
  kp->addLayout(kButtons);
  KResult_ = NamedWidget(new QLabel("Результаты проверки", KPanel_), "RelKResult");
  kp->addWidget(KResult_);
  tf->addRow(KPanel_);
  // Hidden until ShowPanels finds that the page wants the K check.
  KPanel_->hide();

  for (QWidget *panel : {Empty_, Linear_, Algebraic_, Transfer_})
    Panels_->addWidget(panel);
  layout->addWidget(Panels_, 1);

  auto *bar = new QHBoxLayout;
  auto *back = PageButton("BitBtn9", "Назад", this);
  bar->addWidget(back);
  bar->addStretch();
  layout->addLayout(bar);

  // Binds an edit to a string member of the page: every text change, typed or set by Refresh, is
  // copied into it at once, without Slot.
  const auto bind = [this](QLineEdit *edit, std::string RelationPage::*field) {
    connect(edit, &QLineEdit::textChanged, this,
            [this, field](const QString &text) { Page_.*field = text.toStdString(); });
  };
  bind(LinearK_, &RelationPage::LinearK);
  bind(LinearA_, &RelationPage::LinearA);
  bind(Output_, &RelationPage::Output);
  bind(TransferK_, &RelationPage::TransferK);
  bind(Num_, &RelationPage::Num);
  bind(Den_, &RelationPage::Den);
  bind(Delay_, &RelationPage::Delay);
  bind(FreeTerm_, &RelationPage::FreeTerm);
  // Ticking the box changes which panels apply, so the panels are re-shown right after the page
  // takes the flag.
  connect(KFunction_, &QCheckBox::toggled, this, [this](bool on) {
    Slot([this, on] {
      Page_.SetKFunction(on);
      ShowPanels();
    });
  });
  connect(subOutput, &QPushButton::clicked, this, [this] { Slot([this] { Page_.SubstituteOutput(); }); });
  connect(subK, &QPushButton::clicked, this, [this] { Slot([this] { Page_.SubstituteK(); }); });
  connect(checkOutput, &QPushButton::clicked, this, [this] { Slot([this] { Page_.CheckOutput(); }); });
  connect(checkK, &QPushButton::clicked, this, [this] { Slot([this] { Page_.CheckK(); }); });
  connect(apply, &QPushButton::clicked, this, [this] { Slot([this] { Page_.Apply(); }); });
  connect(back, &QPushButton::clicked, this, [this] { Slot([this] { Page_.Back(); }); });
  Page_.Changed = [this] { Refresh(); };
}

// Later tests win: if the page reports several panels, the transfer panel beats the algebraic one,
// which beats the linear one. None gives the empty panel.
void RelationPageWidget::ShowPanels() {
  QWidget *panel = Empty_;
  if (Page_.LinearPanel()) panel = Linear_;
  if (Page_.AlgebraicPanel()) panel = Algebraic_;
  if (Page_.TransferPanel()) panel = Transfer_;
  Panels_->setCurrentWidget(panel);
  KPanel_->setVisible(Page_.KPanel());
}

void RelationPageWidget::Refresh() {
  Title_->setText(FromUtf8(Page_.Title));
  SetIfChanged(LinearK_, Page_.LinearK);
  SetIfChanged(LinearA_, Page_.LinearA);
  SetIfChanged(Output_, Page_.Output);
  SetIfChanged(TransferK_, Page_.TransferK);
  SetIfChanged(Num_, Page_.Num);
  SetIfChanged(Den_, Page_.Den);
  SetIfChanged(Delay_, Page_.Delay);
  SetIfChanged(FreeTerm_, Page_.FreeTerm);
  KResult_->setText(FromUtf8(Page_.KResult));
  QStringList check;
  for (const std::string &line : Page_.OutputCheck)
    check << FromUtf8(line);
  OutputCheck_->setPlainText(check.join('\n'));
  // The element is the selected cell's by now: the box's handler writes its state there.
  KFunction_->setChecked(Page_.KFunction);
  Control_->setChecked(Page_.Control);
  Control_->setVisible(Page_.ControlVisible);
  const int kind = Page_.Kind;
  // Checking a button that is not yet checked runs its toggled handler, which selects the kind and
  // shows the panels. A kind already checked emits nothing, and a kind out of 0..4 leaves the old
  // check.
  if (kind >= 0 && kind < 5) Kinds_[kind]->setChecked(true);
  // Called explicitly, because setChecked above does not run the handler when the kind's button
  // was already checked.
  ShowPanels();
}

} // namespace zr::ui
