/*
 * Builds the rule-set page: a top row for the set's name, comment, apply button and active flag,
 * and three grids (rules, conditions, actions), each with a button bar beside it, all driven by
 * one RuleEditor. The constructor creates the three forms, wraps them in the dialogs port and
 * hands that port and the page itself, as RulePageView, to the editor. Every widget signal goes
 * through Guarded into an editor method, and the editor fills the page back through the
 * RulePageView overrides. The middle panel's halves and the grid column widths are recomputed by
 * Panel42Resize on each resize of that panel and after each grid reload.
 */
#include "ui/RulePage.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/GridCellPainter.h"
#include "ui/QtPorts.h"
#include "ui/StringGridView.h"
#include "ui/logic/PageFills.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

namespace {

// Sets the Qt object name and returns the widget, so a widget can be created, named and placed in
// one expression; findChild later relies on these names.
template <class W> W *Named(W *widget, const char *name) {
  widget->setObjectName(name);
  return widget;
}

// Hints of the column buttons; the condition column reuses the rule hints.
struct ButtonInfo {
  const char *Glyph;
  const char *Hint;
};
// Column picks one of these by the button key; any key other than add, delete or up gets kDown.
constexpr ButtonInfo kAdd{"+", "Добавить правило"};
constexpr ButtonInfo kDelete{"−", "Удалить правило"};
constexpr ButtonInfo kUp{"↑", "Переместить выше"};
constexpr ButtonInfo kDown{"↓", "Переместить ниже"};

} // namespace

RulePage::RulePage(U1intf &state, Dialogs &boxes, QWidget *dialogParent, QLabel *header)
    : Boxes_(boxes), Header_(header) {
  setObjectName("RulSheet");
  // Qt owns the forms through dialogParent, not through the page; the port keeps references to
  // them, so it is built only after all three exist.
  RuleForm_ = new FormRule(boxes, dialogParent);
  TermForm_ = new FormTerm(boxes, dialogParent);
  FuzzyForm_ = new FormFuzzy(boxes, dialogParent);
  Port_ = std::make_unique<QtRuleDialogs>(*RuleForm_, *TermForm_, *FuzzyForm_);
  // The cast picks the page's private RulePageView base explicitly; the editor calls the page back
  // only through that interface.
  Editor_ = std::make_unique<RuleEditor>(state, static_cast<RulePageView &>(*this), *Port_);
  // e refers to the editor held by Editor_, which lives as long as the page, so the lambdas below
  // may capture it by reference.
  RuleEditor &e = *Editor_;

  auto *layout = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  top->addWidget(new QLabel("Название", this));
  Name_ = Named(new QLineEdit("Набор правил", this), "RuleSetName");
  top->addWidget(Name_, 1);
  top->addWidget(new QLabel("Комментарий", this));
  Comment_ = Named(new QLineEdit(this), "RuleSetComment");
  top->addWidget(Comment_, 2);
  auto *apply = Named(new QPushButton("Применить", this), "BitBtn10");
  apply->setToolTip("Подтвердить изменения");
  top->addWidget(apply);
  Active_ = Named(new QCheckBox("Активный набор правил", this), "RuleSetActive");
  Active_->setChecked(true);
  top->addWidget(Active_);
  layout->addLayout(top);

  Rules_ = new StringGridView(e.Table(RuleGrid::Rules), "StringGrid18", this);
  Conditions_ = new StringGridView(e.Table(RuleGrid::Conditions), "StringGrid19", this);
  Actions_ = new StringGridView(e.Table(RuleGrid::Actions), "StringGrid20", this);
  const std::pair<StringGridView *, RuleGrid> grids[] = {
      {Rules_, RuleGrid::Rules}, {Conditions_, RuleGrid::Conditions}, {Actions_, RuleGrid::Actions}};
  for (const auto &[view, which] : grids)
    SetGridPainter(*view, [&e, which = which](int col, int row) { return e.CellStyle(which, col, row); });

  auto *columns = new QHBoxLayout;
  // The add buttons ignore the index and pass -1; delete and the moves get the grid's current data
  // row from Index at click time.
  Panel39_ = Column("Panel39", "ПРАВИЛА", Rules_, "Panel41",
                    {{"add", [&e](int) { e.EditRule(-1); }},
                     {"delete", [&e](int i) { e.DeleteRule(i); }},
                     {"up", [&e](int i) { e.MoveRuleUp(i); }},
                     {"down", [&e](int i) { e.MoveRuleDown(i); }}});
  columns->addWidget(Panel39_, 1);
  Panel42_ = Named(new QWidget(this), "Panel42");
  auto *middleLayout = new QHBoxLayout(Panel42_);
  middleLayout->setContentsMargins(0, 0, 0, 0);
  middleLayout->setSpacing(0);
  Panel43_ = Column("Panel43", "ЕСЛИ", Conditions_, "Panel49",
                    {{"add", [&e](int) { e.EditCondition(-1); }},
                     {"delete", [&e](int i) { e.DeleteCondition(i); }},
                     {"up", [&e](int i) { e.MoveConditionUp(i); }},
                     {"down", [&e](int i) { e.MoveConditionDown(i); }}});
  middleLayout->addWidget(Panel43_, 1);
  // The action column gets no up and down buttons, so its bar Panel50 holds only two.
  Panel45_ =
      Column("Panel45", "ТО", Actions_, "Panel50",
             {{"add", [&e](int) { e.EditAction(-1); }}, {"delete", [&e](int i) { e.DeleteAction(i); }}});
  middleLayout->addWidget(Panel45_, 1);
  columns->addWidget(Panel42_, 3);
  layout->addLayout(columns, 1);
  // The bars are created inside Column under these names and found again here because FitPanel42
  // needs their widths.
  Panel41_ = findChild<QWidget *>("Panel41");
  Panel49_ = findChild<QWidget *>("Panel49");
  Panel50_ = findChild<QWidget *>("Panel50");
  // Routes Panel42's resize events to eventFilter, which recomputes the widths.
  Panel42_->installEventFilter(this);

  auto *help = new QVBoxLayout;
  help->addWidget(new QLabel("P - правило импульсное (срабатывание несколько раз подряд запрещено)", this));
  help->addWidget(new QLabel("Зеленый цвет - правило активное, красный - отключено", this));
  layout->addLayout(help);
  auto *back = Named(new QPushButton("Назад", this), "RuleSetBack");
  // Created hidden; when shown, a click switches the view to the pgProc page.
  back->hide();
  connect(back, &QPushButton::clicked, this,
          [this, &state] { Guarded([&state] { state.View.ShowPage(pgProc); }); });

  connect(apply, &QPushButton::clicked, this, [this] { Guarded([this] { Editor_->ApplyClick(); }); });
  // "toggled": a state set by the page fill runs the handler as a click does.
  connect(Active_, &QCheckBox::toggled, this,
          [this](bool on) { Guarded([this, on] { Editor_->ActiveClick(on); }); });
  connect(Rules_, &QAbstractItemView::clicked, this,
          [this](const QModelIndex &at) { Guarded([this, at] { Editor_->ShowRuleSet(at.row()); }); });
  connect(Rules_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex &at) { Guarded([this, at] { Editor_->EditRule(at.row()); }); });
  connect(Conditions_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex &at) { Guarded([this, at] { Editor_->EditCondition(at.row()); }); });
  connect(Actions_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex &at) { Guarded([this, at] { Editor_->EditAction(at.row()); }); });

  // From now on the state can refill this page through the hook, which always passes 0 to
  // ShowRuleSet.
  state.Hook.ShowRuleSet = [this] { Editor_->ShowRuleSet(0); };
}

QWidget *RulePage::Column(const char *name, const char *caption, StringGridView *grid, const char *bar,
                          const std::vector<std::pair<const char *, std::function<void(int)>>> &buttons) {
  // The button bar stands beside the grid, so the grid's columns share the panel's width less the bar.
  auto *panel = Named(new QWidget(this), name);
  auto *layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *title = new QLabel(caption, panel);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  auto *row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  grid->setParent(panel);
  row->addWidget(grid, 1);
  auto *barWidget = Named(new QWidget(panel), bar);
  auto *barLayout = new QVBoxLayout(barWidget);
  barLayout->setContentsMargins(0, 0, 2, 0);
  // Each key and slot pair gets a fixed-width button whose object name is the bar name, an
  // underscore and the key, e.g. Panel41_add.
  for (const auto &[what, slot] : buttons) {
    const ButtonInfo &info = std::string(what) == "add"      ? kAdd
                             : std::string(what) == "delete" ? kDelete
                             : std::string(what) == "up"     ? kUp
                                                             : kDown;
    auto *button = new QPushButton(info.Glyph, barWidget);
    button->setObjectName(QString(bar) + "_" + what);
    button->setToolTip(info.Hint);
    button->setFixedWidth(32);
    connect(button, &QPushButton::clicked, this,
            [this, grid, slot = slot] { Guarded([this, grid, &slot] { slot(Index(grid)); }); });
    barLayout->addWidget(button);
  }
  barLayout->addStretch();
  row->addWidget(barWidget);
  layout->addLayout(row, 1);
  return panel;
}

bool RulePage::eventFilter(QObject *watched, QEvent *event) {
  // The panel's layout has placed the columns by now; the widths follow the page's rule.
  if (watched == Panel42_ && event->type() == QEvent::Resize) FitPanel42();
  // The event is passed on, not consumed, so the panel still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

void RulePage::FitPanel42() {
  // Input is Panel42's width plus the widths of the rules column and the three button bars; the
  // result holds the rules grid's two column widths, the widths of both halves and three column
  // widths each for conditions and actions.
  const Panel42Layout l = Panel42Resize(
      {Panel42_->width(), Panel39_->width(), Panel41_->width(), Panel49_->width(), Panel50_->width()});
  Rules_->setColumnWidth(0, l.Rules[0]);
  Rules_->setColumnWidth(1, l.Rules[1]);
  Panel43_->resize(l.Panel43, Panel43_->height());
  // The actions half is placed at x equal to the conditions half's width, so the two halves sit
  // side by side across Panel42.
  Panel45_->setGeometry(l.Panel43, Panel45_->y(), l.Panel45, Panel45_->height());
  for (int c = 0; c < 3; ++c) {
    Conditions_->setColumnWidth(c, l.Conditions[c]);
    Actions_->setColumnWidth(c, l.Actions[c]);
  }
}

int RulePage::Index(StringGridView *grid) const {
  // Table row 1, the first data row, becomes index 0; with no current row the result is -2.
  return grid->TableRow() - 1;
}

void RulePage::ShowRuleSetFields(const std::string &name, const std::string &comment) {
  Name_->setText(FromUtf8(name));
  Comment_->setText(FromUtf8(comment));
  // The header joins name and comment with four spaces, e.g. "Set A    note"; it is skipped when
  // the page has no header label.
  if (Header_) Header_->setText(FromUtf8(name + "    " + comment));
}

void RulePage::SetRuleSetActive(bool active) {
  // Qt emits toggled only when the checked state changes, so setting the same value again does not
  // rerun ActiveClick.
  Active_->setChecked(active);
}

std::string RulePage::RuleSetName() const {
  // toStdString yields UTF-8, the encoding FromUtf8 reads when the fields are filled.
  return Name_->text().toStdString();
}

std::string RulePage::RuleSetComment() const {
  return Comment_->text().toStdString();
}

bool RulePage::RuleSetActive() const {
  return Active_->isChecked();
}

void RulePage::ReloadRuleGrids() {
  // A grid whose shape stayed gets new texts only: a full reset would drop the press of a click
  // that refilled the page, and with it the double click that follows. A reset drops Qt's current
  // cell too; the cursors stay on their rows.
  for (StringGridView *grid : {Rules_, Conditions_, Actions_}) {
    const int row = grid->TableRow();
    grid->Refresh();
    // Row 0 is the header and a row at or past RowCount is gone, so only a surviving data row is
    // restored: with row 4 remembered and the table shrunk to 4 rows, the cursor stays where
    // Refresh left it.
    if (row >= 1 && row < grid->Table().RowCount() && grid->TableRow() != row) grid->SelectTableRow(row);
  }
  // The widths are applied again after the grids have been refreshed.
  FitPanel42();
}

void RulePage::SetConditionCursor(int row) {
  // row goes on unchanged, so it is in the grid's table-row numbering, not the page's index.
  Conditions_->SelectTableRow(row);
}

} // namespace zr::ui
