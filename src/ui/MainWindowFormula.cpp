// The formula page: term table or expression, output selector, optimisation box and "Применить".
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/FormVar2EF.h"
#include "ui/FormulaWidgets.h"
#include "ui/GridCellPainter.h"
#include "ui/MainWindow.h"
#include "ui/PageWidgets.h"
#include "ui/QtPorts.h"
#include "ui/StringGridView.h"

namespace zr::ui {

namespace {

// Setting equal text would still move the cursor to the end and clear the edit's undo history, so
// the edit is only written when its text differs from the page's.
void SetText(QLineEdit *edit, const std::string &text) {
  const QString shown = FromUtf8(text);
  if (edit->text() != shown) edit->setText(shown);
}

} // namespace

// Runs each command on the formula page in a fixed order. It first copies the widgets into the
// page's state so the command sees the user's latest edits, then runs the command and refreshes
// the modes, then writes the state back to the widgets. If the command throws, Guarded shows one
// message box and skips both refreshes, so the widgets keep what the user typed.
template <class F> void MainWindow::FormulaCommand(F &&command) {
  Guarded([&] {
    ReadFormulaPage();
    command(*Formula_);
    Formula_->ShowModes();
    ShowFormulaPage();
  });
}

// TermDialog_ must exist before Formula_, because FormulaPage keeps a reference to it. Logic_ must
// already exist, since the page works on Logic_->State.
QWidget *MainWindow::BuildFormulaPage() {
  TermDialog_ = new FormVar2EF(this);
  Formula_ = std::make_unique<FormulaPage>(Logic_->State, *TermDialog_);
  FormulaUi_ = std::make_unique<FormulaWidgets>();
  FormulaWidgets &w = *FormulaUi_;
  auto *page = Named(new QWidget, "EstSheet");
  auto *layout = new QVBoxLayout(page);

  auto *header = new QHBoxLayout;
  header->addWidget(new QLabel("Название", page));
  w.Edit35 = Named(new QLineEdit("Оценка", page), "Edit35");
  header->addWidget(w.Edit35, 2);
  header->addWidget(new QLabel("Комментарий", page));
  w.Edit36 = Named(new QLineEdit("Расчет значений косвенных переменных", page), "Edit36");
  header->addWidget(w.Edit36, 3);
  auto *apply = Named(new QPushButton("Применить", page), "BitBtn49");
  header->addWidget(apply);
  layout->addLayout(header);

  auto *modes = new QHBoxLayout;
  modes->addWidget(new QLabel("Текущ. режим", page));
  w.Label169 = Named(new QLabel(page), "Label169");
  modes->addWidget(w.Label169);
  modes->addSpacing(20);
  modes->addWidget(new QLabel("Запраш. режим", page));
  // Filled only from the page's ReqMode in ShowFormulaPage; no signal of this combo is connected
  // here.
  w.ComboBox29 = Named(new QComboBox(page), "ComboBox29");
  w.ComboBox29->addItems({"Активно", "Неактивно"});
  modes->addWidget(w.ComboBox29);
  modes->addSpacing(20);
  modes->addWidget(new QLabel("Записывать результат в", page));
  w.ComboBox1 = Named(new QComboBox(page), "ComboBox1");
  // Editable so the user can type an output name. NoInsert keeps typed text out of the item list,
  // which ShowFormulaPage alone sets from OutputItems.
  w.ComboBox1->setEditable(true);
  w.ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  // The page completes typed text itself.
  w.ComboBox1->setCompleter(nullptr);
  w.ComboBox1->setMinimumWidth(200);
  modes->addWidget(w.ComboBox1);
  modes->addStretch();
  layout->addLayout(modes);

  auto *boxes = new QHBoxLayout;
  auto *optimisation = Named(new QGroupBox(" Оптимизация ", page), "GroupBox6");
  auto *optLayout = new QVBoxLayout(optimisation);
  w.ComboBox19 = Named(new QComboBox(optimisation), "ComboBox19");
  // The item index is stored as the page's Direction (0, 1 or 2), read back and set by index.
  w.ComboBox19->addItems({"не оптимизировать", "искать минимум", "искать максимум"});
  w.CheckBox10 = Named(new QCheckBox("Включена", optimisation), "CheckBox10");
  optLayout->addWidget(w.ComboBox19);
  optLayout->addWidget(w.CheckBox10);
  boxes->addWidget(optimisation);
  // Created hidden and never shown; the logic keeps its place in the row.
  w.GroupBox7 = Named(new QGroupBox(" Данные для калибровки ", page), "GroupBox7");
  auto *calLayout = new QVBoxLayout(w.GroupBox7);
  auto *previous = new QHBoxLayout;
  previous->addWidget(new QLabel("Предыдущее значение функции:", w.GroupBox7));
  w.Label123 = Named(new QLabel("*************", w.GroupBox7), "Label123");
  previous->addWidget(w.Label123);
  calLayout->addLayout(previous);
  auto *fresh = new QHBoxLayout;
  fresh->addWidget(new QLabel("Новые данные:  дата", w.GroupBox7));
  fresh->addWidget(new QLineEdit("07.11.2022", w.GroupBox7));
  fresh->addWidget(new QLabel("время", w.GroupBox7));
  fresh->addWidget(new QLineEdit("09:00:01", w.GroupBox7));
  fresh->addWidget(new QLabel("значение", w.GroupBox7));
  fresh->addWidget(new QLineEdit("0", w.GroupBox7));
  calLayout->addLayout(fresh);
  auto *transfer = Named(new QPushButton("Передать показания", w.GroupBox7), "BitBtn15");
  calLayout->addWidget(transfer, 0, Qt::AlignLeft);
  w.GroupBox7->setVisible(false);
  boxes->addWidget(w.GroupBox7);
  // The radio index becomes the page's KindItem: 0 for the term table, 1 for the expression.
  auto *kind = Named(new QGroupBox("Вид", page), "RadioGroupEFTyp");
  auto *kindLayout = new QVBoxLayout(kind);
  w.Table = Named(new QRadioButton("таблица", kind), "RadioGroupEFTyp0");
  w.Expression = Named(new QRadioButton("формула", kind), "RadioGroupEFTyp1");
  kindLayout->addWidget(w.Table);
  kindLayout->addWidget(w.Expression);
  boxes->addWidget(kind);
  boxes->addStretch();
  layout->addLayout(boxes);

  auto *termButtons = new QHBoxLayout;
  auto *add = Named(new QPushButton("Добавить", page), "BitBtnEFVarEdit");
  w.BitBtn35 = Named(new QPushButton("Удалить", page), "BitBtn35");
  w.BitBtn68 = Named(new QPushButton("Редактировать", page), "BitBtn68");
  // Disabled until ShowFormulaPage applies the page's EditEnabled and DeleteEnabled flags.
  w.BitBtn35->setEnabled(false);
  w.BitBtn68->setEnabled(false);
  termButtons->addWidget(add);
  termButtons->addWidget(w.BitBtn35);
  termButtons->addWidget(w.BitBtn68);
  termButtons->addStretch();
  layout->addLayout(termButtons);

  // The view reads the page's Terms table directly. It is reloaded only when the page's
  // TermsVersion changes.
  w.StringGrid10 = new StringGridView(Formula_->Page.Terms, "StringGrid10", page);
  w.StringGrid10->setContextMenuPolicy(Qt::CustomContextMenu);
  // Each row gets its background from Formula_->RowColor, with centred text. The column is
  // ignored, so a whole row shares one colour.
  SetGridPainter(*w.StringGrid10, [this](int, int row) -> std::optional<GridCellStyle> {
    GridCellStyle style;
    style.Background = Formula_->RowColor(row);
    style.Mode = gaCenter;
    return style;
  });
  layout->addWidget(w.StringGrid10, 1);
  w.Menu = Named(new QMenu(w.StringGrid10), "PopupMenu10");
  QAction *menuAdd = w.Menu->addAction("Добавить слагаемое");
  menuAdd->setObjectName("N16");
  QAction *menuDelete = w.Menu->addAction("Удалить слагаемое");
  menuDelete->setObjectName("N17");
  QAction *menuEdit = w.Menu->addAction("Редактировать слагаемое");
  menuEdit->setObjectName("N18");

  // The expression panel starts hidden. ShowFormulaPage shows either this panel or the term grid,
  // never both, by the page's ExpressionLayout.
  w.Panel31 = Named(new QWidget(page), "Panel31");
  auto *exprLayout = new QVBoxLayout(w.Panel31);
  exprLayout->setContentsMargins(0, 0, 0, 0);
  auto *exprRow = new QHBoxLayout;
  exprRow->addWidget(new QLabel("Выражение", w.Panel31));
  w.Edit28 = Named(new QLineEdit(w.Panel31), "Edit28");
  exprRow->addWidget(w.Edit28, 1);
  auto *check = Named(new QPushButton("Сохранить && Проверить", w.Panel31), "Button109");
  // Qt's buttons take "&" for a mnemonic; "&&" shows one ampersand, as the caption has it.
  exprRow->addWidget(check);
  exprLayout->addLayout(exprRow);
  w.Memo4 = Named(new QPlainTextEdit(w.Panel31), "Memo4");
  w.Memo4->setReadOnly(true);
  exprLayout->addWidget(w.Memo4, 1);
  w.Panel31->setVisible(false);
  layout->addWidget(w.Panel31, 1);

  // Connects a button's click to FormulaCommand. The command lambda is copied into the connection.
  const auto on = [this](QAbstractButton *button, auto command) {
    connect(button, &QAbstractButton::clicked, this, [this, command] { FormulaCommand(command); });
  };
  on(apply, [](FormulaPage &f) { f.Apply(); });
  on(transfer, [](FormulaPage &f) { f.TransferReadings(); });
  on(check, [](FormulaPage &f) { f.CheckExpression(); });
  on(add, [](FormulaPage &f) { f.AddTerm(); });
  // Called when the command runs, not when it is connected, so it gives the table row current at
  // the moment of the click.
  const auto row = [&w] { return w.StringGrid10->TableRow(); };
  on(w.BitBtn68, [row](FormulaPage &f) { f.EditRow(row()); });
  on(w.BitBtn35, [row](FormulaPage &f) { f.DeleteRow(row()); });
  connect(menuAdd, &QAction::triggered, this,
          [this] { FormulaCommand([](FormulaPage &f) { f.AddTerm(); }); });
  connect(menuEdit, &QAction::triggered, this,
          [this, row] { FormulaCommand([row](FormulaPage &f) { f.EditRow(row()); }); });
  connect(menuDelete, &QAction::triggered, this,
          [this, row] { FormulaCommand([row](FormulaPage &f) { f.DeleteRow(row()); }); });
  connect(w.StringGrid10, &QAbstractItemView::doubleClicked, this,
          [this, row] { FormulaCommand([row](FormulaPage &f) { f.EditRow(row()); }); });
  connect(w.StringGrid10->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this, row] { FormulaCommand([row](FormulaPage &f) { f.SelectRow(row()); }); });
  // Over a data row, indexAt gives a model row, and adding the table's fixed rows turns it into a
  // table row. Over empty space the row is -1. MenuAt decides whether the edit and delete entries
  // show. When editing is allowed, that row is made current first, so a chosen entry acts on the
  // row under the cursor through row().
  connect(w.StringGrid10, &QWidget::customContextMenuRequested, this,
          [this, menuDelete, menuEdit](const QPoint &at) {
            FormulaWidgets &ui = *FormulaUi_;
            const QModelIndex index = ui.StringGrid10->indexAt(at);
            const int tableRow = index.isValid() ? index.row() + Formula_->Page.Terms.FixedRows() : -1;
            const TermMenu menu = Formula_->MenuAt(tableRow);
            menuEdit->setVisible(menu.Edit);
            menuDelete->setVisible(menu.Delete);
            if (menu.Edit) ui.StringGrid10->SelectTableRow(tableRow);
            ui.Menu->popup(ui.StringGrid10->viewport()->mapToGlobal(at));
          });
  // toggled also fires on setChecked. ShowFormulaPage blocks this box's signals, so its fill does
  // not start another command.
  connect(w.CheckBox10, &QCheckBox::toggled, this,
          [this] { FormulaCommand([](FormulaPage &f) { f.OptimizationClick(); }); });
  // activated fires only on the user's choice, not when the index is set in code.
  connect(w.ComboBox19, &QComboBox::activated, this,
          [this] { FormulaCommand([](FormulaPage &f) { f.DirectionChange(); }); });
  // Switching the kind makes both radios emit toggled. Only the one turned on runs a command. For
  // example, clicking "формула" gives Table toggled(false), which is ignored, and Expression
  // toggled(true), which runs KindClick(1).
  connect(w.Table, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) FormulaCommand([](FormulaPage &f) { f.KindClick(0); });
  });
  connect(w.Expression, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) FormulaCommand([](FormulaPage &f) { f.KindClick(1); });
  });
  // textEdited comes only from typing, not from setEditText. Together with activated, it makes
  // every user change to the output text run OutputChange.
  const auto complete = [this] { FormulaCommand([](FormulaPage &f) { f.OutputChange(); }); };
  connect(w.ComboBox1->lineEdit(), &QLineEdit::textEdited, this, complete);
  connect(w.ComboBox1, &QComboBox::activated, this, complete);
  // Keys reach the combo, which hands them to its line edit without the edit's filters.
  new EventHook(w.ComboBox1, [this](QEvent &event) {
    if (event.type() == QEvent::KeyPress) {
      const auto &key = static_cast<const QKeyEvent &>(event);
      if (key.key() == Qt::Key_Backspace)
        Formula_->OutputKey(U'\b');
      else if (!key.text().isEmpty())
        Formula_->OutputKey(key.text().toUcs4().value(0));
    }
    return false;
  });

  // The logic calls this when it fills the formula page. The state comes from the model, so it is
  // shown without reading the widgets first.
  Logic_->State.Hook.FillFormulaPage = [this] {
    Formula_->Fill();
    ShowFormulaPage();
  };
  return page;
}

// Reads only the fields the user edits directly. The kind, the terms and the modes change through
// commands, so they are not read back here.
void MainWindow::ReadFormulaPage() {
  const FormulaWidgets &w = *FormulaUi_;
  FormulaPageState &p = Formula_->Page;
  p.Name = w.Edit35->text().toStdString();
  p.Comment = w.Edit36->text().toStdString();
  p.OutputText = w.ComboBox1->currentText().toStdString();
  p.Direction = w.ComboBox19->currentIndex();
  p.Active = w.CheckBox10->isChecked();
  p.Expression = w.Edit28->text().toStdString();
}

void MainWindow::ShowFormulaPage() {
  FormulaWidgets &w = *FormulaUi_;
  const FormulaPageState &p = Formula_->Page;
  // Without these blockers, the setters below would emit toggled and similar signals. The handlers
  // connected in BuildFormulaPage would then run new commands in the middle of the fill.
  const QSignalBlocker b1(w.ComboBox1), b2(w.ComboBox19), b3(w.CheckBox10), b4(w.Table), b5(w.Expression),
      b6(w.ComboBox29), b7(w.ComboBox1->lineEdit());
  QStringList items;
  for (const std::string &item : p.OutputItems)
    items << FromUtf8(item);
  QStringList shown;
  for (int i = 0; i < w.ComboBox1->count(); ++i)
    shown << w.ComboBox1->itemText(i);
  // Clearing the combo resets its index and edit text, so the items are rebuilt only when the
  // lists differ.
  if (shown != items) {
    w.ComboBox1->clear();
    w.ComboBox1->addItems(items);
  }
  // The index is set before the edit text, because the typed text can differ from the selected
  // item (a partial name, for example). Setting the text last keeps what the page holds.
  if (w.ComboBox1->currentIndex() != p.OutputIndex) w.ComboBox1->setCurrentIndex(p.OutputIndex);
  if (w.ComboBox1->currentText() != FromUtf8(p.OutputText)) w.ComboBox1->setEditText(FromUtf8(p.OutputText));
  w.ComboBox19->setCurrentIndex(p.Direction);
  w.CheckBox10->setChecked(p.Active);
  SetText(w.Edit35, p.Name);
  SetText(w.Edit36, p.Comment);
  // "Применить" renames: the page's header follows.
  Header_->setText(FromUtf8(p.Header));
  w.Label169->setText(FromUtf8(p.ActMode));
  w.ComboBox29->setCurrentIndex(p.ReqMode);
  QStringList messages;
  for (const std::string &line : p.Messages)
    messages << FromUtf8(line);
  w.Memo4->setPlainText(messages.join('\n'));
  // Reloading the grid only on a new TermsVersion keeps commands that leave the terms alone from
  // rebuilding the view.
  if (w.ShownTerms != p.TermsVersion) {
    w.ShownTerms = p.TermsVersion;
    w.StringGrid10->Reload();
  }
  SetText(w.Edit28, p.Expression);
  // No item selected: both radios off, which an exclusive pair does not allow by itself.
  w.Table->setAutoExclusive(false);
  w.Expression->setAutoExclusive(false);
  w.Table->setChecked(p.KindItem == 0);
  w.Expression->setChecked(p.KindItem == 1);
  w.Table->setAutoExclusive(true);
  w.Expression->setAutoExclusive(true);
  // The term grid and the expression panel swap places in the layout, both with stretch 1.
  w.StringGrid10->setVisible(!p.ExpressionLayout);
  w.Panel31->setVisible(p.ExpressionLayout);
  w.Label123->setText(FromUtf8(p.CalibrationText));
  // These flags come from the page after each command, so the buttons follow the selected row.
  w.BitBtn68->setEnabled(p.EditEnabled);
  w.BitBtn35->setEnabled(p.DeleteEnabled);
}

} // namespace zr::ui
