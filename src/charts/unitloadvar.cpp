#include "charts/unitloadvar.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/MnemoCanvasQt.h"
#include "ui/StringGridView.h"

namespace zr::ui {

std::function<TApp *()> CascadeCombos::CurrentApp;

namespace {

constexpr int kGridWidths[8] = {20, 100, 100, 50, 100, 100, 50, 300};
// What a list asks for whatever it holds, in characters: filling it moves nothing beside it.
constexpr int kListChars = 6;

// The open list as wide as its longest item, so that a name the box cuts reads whole there.
void FitPopupToItems(QComboBox *box) {
  QAbstractItemView *view = box->view();
  view->setMinimumWidth(view->sizeHintForColumn(0) + 2 * view->frameWidth() +
                        box->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

// A list filled afresh: its items, its choice and its open list back at the top. A hidden list keeps
// the place its last filling was scrolled to, and a click aimed at the first item would pick another.
void Refill(QComboBox *box, const std::vector<std::string> &items, int index) {
  QSignalBlocker block(box);
  box->clear();
  for (const std::string &item : items)
    box->addItem(QString::fromStdString(item));
  box->setCurrentIndex(index);
  box->view()->scrollToTop();
  FitPopupToItems(box);
}

// The swatch is a panel: a click opens the colour dialog; it takes no focus, so no key reaches it.
QPushButton *Swatch(QWidget *parent) {
  auto *swatch = new QPushButton(parent);
  swatch->setObjectName("Panel1");
  swatch->setFocusPolicy(Qt::NoFocus);
  return swatch;
}

void Paint(QPushButton *swatch, const std::string &colour) {
  const std::int32_t c = ColourFromText(colour);
  const QColor q = MnemoCanvasQt::ToQColor(c < 0 ? ChooserFaceColour : c);
  swatch->setStyleSheet(QStringLiteral("background:%1; border:1px solid gray").arg(q.name()));
}

// The colour dialog at an offset from the pointer; the chosen colour's text, or empty.
std::string PickColour(QWidget *parent, const std::string &now, QPoint offset) {
  const std::int32_t c = ColourFromText(now);
  QColorDialog dialog(MnemoCanvasQt::ToQColor(c < 0 ? ChooserFaceColour : c), parent);
  dialog.move(QCursor::pos() + offset);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QColor q = dialog.selectedColor();
  return ColourText(q.red() | (q.green() << 8) | (q.blue() << 16));
}

TApp *App() {
  return CascadeCombos::CurrentApp ? CascadeCombos::CurrentApp() : nullptr;
}

} // namespace

// ---- Enter ----

void FieldDialog::showEvent(QShowEvent *event) {
  // Shown with no default button, so Enter in a field presses none.
  for (QPushButton *b : findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  QDialog::showEvent(event);
}

void FieldDialog::keyPressEvent(QKeyEvent *event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  // Enter reaches the dialog when the widget with the focus did not take it: a button is pressed, a
  // field has finished its text.
  if (auto *button = qobject_cast<QAbstractButton *>(focusWidget())) button->click();
  event->accept();
}

// ---- Cascade ----

CascadeCombos::CascadeCombos(QWidget *parent, TVarCascade &lists) : QObject(parent), Lists_(lists) {
  const char *names[5] = {"ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4", "ComboBox5"};
  for (int i = 0; i < 5; ++i) {
    Box[i] = new QComboBox(parent);
    Box[i]->setObjectName(names[i]);
    // Filled anew at every choice: a box that followed its items would push the controls beside it
    // away from under the pointer. Its width comes from the dialog's layout instead.
    Box[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Box[i]->setMinimumContentsLength(kListChars);
  }
  for (int i : {3, 4}) {
    Box[i]->setEditable(true);
    Box[i]->setInsertPolicy(QComboBox::NoInsert);
    Box[i]->completer()->setCompletionMode(QCompleter::InlineCompletion);
  }
  // Connected to the user's choices only, so filling the lists by code cascades nothing.
  connect(Box[0], &QComboBox::activated, this, [this](int i) {
    Lists_.ChooseProc(App(), i);
    Show();
  });
  connect(Box[1], &QComboBox::activated, this, [this](int i) {
    Lists_.ChooseSet(App(), i);
    Show();
  });
  connect(Box[2], &QComboBox::activated, this, [this](int i) {
    Lists_.ChooseRole(App(), i);
    Show();
  });
  connect(Box[3], &QComboBox::activated, this, [this](int i) {
    Lists_.ChooseVar(App(), i);
    Show();
  });
  connect(Box[3], &QComboBox::editTextChanged, this, [this](const QString &text) {
    // An editable list's choice is the item of exactly that text.
    const int before = Lists_.Vars.Index;
    Lists_.Vars.Select(text.toStdString());
    Lists_.Vars.Text = text.toStdString();
    if (Lists_.Vars.Index != before && Lists_.Vars.Index >= 0) {
      Lists_.ChooseVar(App(), Lists_.Vars.Index);
      Refill(Box[4], Lists_.Params.Items, -1);
    }
  });
  connect(Box[4], &QComboBox::editTextChanged, this,
          [this](const QString &text) { Lists_.Params.Text = text.toStdString(); });
}

void CascadeCombos::Show() {
  const TChoiceList *lists[5] = {&Lists_.Procs, &Lists_.Sets, &Lists_.Roles, &Lists_.Vars, &Lists_.Params};
  for (int i = 0; i < 5; ++i) {
    Refill(Box[i], lists[i]->Items, lists[i]->Index);
    if (i < 3) continue;
    QSignalBlocker block(Box[i]);
    Box[i]->setEditText(QString::fromStdString(
        i == 3 && lists[i]->Index >= 0 ? lists[i]->Items[static_cast<std::size_t>(lists[i]->Index)]
                                       : lists[i]->Text));
  }
}

// ---- Editor ----

FormColor::FormColor(QWidget *parent) : FieldDialog(parent) {
  setObjectName("FormColor");
  setWindowTitle("Выбрать цвет");
  auto *grid = new QGridLayout(this);
  Lists_ = new CascadeCombos(this, Editor.Lists);
  const char *labels[5] = {"Процессор", "Набор", "Тип", "Переменная", "Параметр"};
  for (int i = 0; i < 5; ++i) {
    grid->addWidget(new QLabel(QString::fromUtf8(labels[i]), this), i, 0);
    grid->addWidget(Lists_->Box[i], i, 1);
  }
  grid->addWidget(new QLabel("Ед.изм.", this), 5, 0);
  Unit_ = new QLineEdit(this);
  Unit_->setObjectName("Edit1");
  grid->addWidget(Unit_, 5, 1);
  grid->addWidget(new QLabel("Комментарий", this), 6, 0);
  Comment_ = new QPlainTextEdit(this);
  Comment_->setObjectName("Memo1");
  grid->addWidget(Comment_, 6, 1);
  grid->addWidget(new QLabel("Цвет", this), 7, 0);
  Swatch_ = Swatch(this);
  grid->addWidget(Swatch_, 7, 1);
  auto *save = new QPushButton("Сохранить", this);
  save->setObjectName("Button1");
  auto *cancel = new QPushButton("Отмена", this);
  cancel->setObjectName("Button2");
  grid->addWidget(save, 8, 0);
  grid->addWidget(cancel, 8, 1);
  connect(save, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Swatch_, &QPushButton::clicked, this, [this] {
    const std::string c = PickColour(this, Editor.Colour, QPoint(10, -150));
    if (c.empty()) return;
    Editor.Colour = c;
    Paint(Swatch_, c);
  });
}

bool FormColor::Edit(const TChooserRow &row) {
  Editor.Lists.ClearAll();
  Editor.LoadToEdit(App(), row);
  Lists_->Show();
  Paint(Swatch_, Editor.Colour);
  Unit_->setText(QString::fromStdString(Editor.Unit));
  Comment_->setPlainText(QString::fromStdString(Editor.Comment));
  if (exec() != QDialog::Accepted) return false;
  Editor.Unit = Unit_->text().toStdString();
  Editor.Comment = Comment_->toPlainText().toStdString();
  return true;
}

// ---- Chooser ----

FormVarLoad::FormVarLoad(QWidget *parent, VarChooser &chooser, Dialogs &dialogs)
    : FieldDialog(parent), Chooser_(chooser), Dialogs_(dialogs) {
  setObjectName("FormVarLoad");
  setWindowTitle("Выбор переменной");
  resize(900, 500);
  auto *layout = new QVBoxLayout(this);
  auto *top = new QGridLayout;
  Lists_ = new CascadeCombos(this, Chooser_.Lists);
  const char *labels[8] = {"Процессор", "Набор", "Тип",    "Переменная",
                           "Параметр",  "Цвет",  "Ед.изм", "Коментарий"};
  for (int i = 0; i < 8; ++i)
    top->addWidget(new QLabel(QString::fromUtf8(labels[i]), this), 0, i);
  for (int i = 0; i < 5; ++i)
    top->addWidget(Lists_->Box[i], 1, i);
  Swatch_ = Swatch(this);
  Unit_ = new QLineEdit(this);
  Unit_->setObjectName("Edit1");
  Comment_ = new QLineEdit(this);
  Comment_->setObjectName("Edit2");
  top->addWidget(Swatch_, 1, 5);
  top->addWidget(Unit_, 1, 6);
  top->addWidget(Comment_, 1, 7);
  // Every column's share of the width is fixed here, whatever the lists hold; the swatch keeps its own.
  const int shares[8] = {3, 4, 2, 4, 3, 0, 2, 4};
  for (int c = 0; c < 8; ++c)
    top->setColumnStretch(c, shares[c]);
  layout->addLayout(top);
  auto *buttons = new QHBoxLayout;
  auto *add = new QPushButton("Добавить", this);
  add->setObjectName("Button1");
  auto *save = new QPushButton("Сохранить", this);
  save->setObjectName("Button2");
  auto *cancel = new QPushButton("Отмена", this);
  cancel->setObjectName("Button3");
  buttons->addWidget(add);
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  Grid_ = new QTableWidget(this);
  Grid_->setObjectName("StringGrid1");
  Grid_->setColumnCount(8);
  Grid_->setHorizontalHeaderLabels(
      {"", "Процессор", "Набор", "Тип", "Переменная", "Параметр", "Ед.Изм.", "Примечание"});
  Grid_->verticalHeader()->hide();
  Grid_->setWordWrap(false);
  Grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(Grid_, 1);
  auto *menu = new QMenu(Grid_);
  menu->setObjectName("PopupMenu1");
  QAction *del = menu->addAction("Удалить переменную");
  del->setObjectName("De1");
  QAction *edit = menu->addAction("Редактировать переменную");
  edit->setObjectName("N1");
  Editor_ = new FormColor(this);

  connect(Grid_, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint &at) { menu->popup(Grid_->viewport()->mapToGlobal(at)); });
  connect(add, &QPushButton::clicked, this, [this] {
    Guarded([this] {
      SyncFromControls();
      const std::string refusal = Chooser_.Add(App());
      if (refusal.empty()) {
        UpdateGridVar();
        Paint(Swatch_, Chooser_.Colour);
      } else
        Dialogs_.Message(refusal);
    });
  });
  connect(save, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Swatch_, &QPushButton::clicked, this, [this] {
    const std::string c = PickColour(this, Chooser_.Colour, QPoint(-200, -150));
    if (c.empty()) return;
    Chooser_.Colour = c;
    Paint(Swatch_, c);
  });
  connect(del, &QAction::triggered, this, [this] {
    Guarded([this] {
      const int r = SelectedRow();
      const std::string question = Chooser_.DeleteQuestion(r);
      if (question.empty() || !Dialogs_.Confirm(question)) return;
      Chooser_.DeleteRow(r);
      UpdateGridVar();
    });
  });
  connect(edit, &QAction::triggered, this, [this] {
    Guarded([this] {
      const int r = SelectedRow();
      if (r < 1 || r > Chooser_.Count) return;
      if (!Editor_->Edit(Chooser_.Rows[static_cast<std::size_t>(r)])) return;
      const std::string refusal = Editor_->Editor.EditRow(App(), Chooser_, r);
      if (!refusal.empty()) Dialogs_.Message(refusal);
      UpdateGridVar();
    });
  });
}

int FormVarLoad::SelectedRow() const {
  const int row = Grid_->currentRow();
  return row < 0 ? 0 : row + 1;
}

void FormVarLoad::SyncFromControls() {
  Chooser_.Unit = Unit_->text().toStdString();
  Chooser_.Comment = Comment_->text().toStdString();
}

bool FormVarLoad::Run() {
  Chooser_.Init(App());
  Lists_->Show();
  Paint(Swatch_, Chooser_.Colour);
  Unit_->clear();
  Comment_->clear();
  UpdateGridVar();
  return exec() == QDialog::Accepted;
}

void FormVarLoad::UpdateGridVar() {
  Grid_->setRowCount(Chooser_.Count);
  for (int r = 1; r <= Chooser_.Count; ++r) {
    const TChooserRow &row = Chooser_.Rows[static_cast<std::size_t>(r)];
    auto *swatch = new QTableWidgetItem;
    const std::int32_t c = ColourFromText(row[0]);
    swatch->setBackground(MnemoCanvasQt::ToQColor(c < 0 ? ChooserFaceColour : c));
    Grid_->setItem(r - 1, 0, swatch);
    for (int col = 1; col <= 7; ++col)
      Grid_->setItem(r - 1, col,
                     new QTableWidgetItem(QString::fromStdString(row[static_cast<std::size_t>(col)])));
  }
  // The columns' own widths, widened where a name would be cut.
  for (int c = 0; c < 8; ++c)
    Grid_->setColumnWidth(c, kGridWidths[c]);
  FitColumnsToTexts(*Grid_);
}

} // namespace zr::ui
