/*
 * Builds the scenario tab (a read-only name field, an editable comment field, seven icon buttons,
 * a next-action label and a grid over the engine's table) and implements the scenario dialogs with
 * Qt message boxes and file dialogs. Every button click, text change and grid double click calls a
 * ScenarioEngine method through the SlotGuard given at construction. The engine drives the tab
 * back through ShowNextAction, EnableScenario, ShowScenarioTexts, ShowActions and the row
 * accessors. QtScenarioDialogs shows its boxes over Parent_ and runs its new-scenario and step
 * dialogs modally.
 */
#include "ui/ScenarioPage.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/QtPorts.h"
#include "ui/StringGridView.h"

namespace zr::ui {

namespace {

// Two filter entries separated by ";;": scenario files by extension, then all files.
const char *const kScenarioFilter = "Файлы приложений (*.scn);;Все файлы (*)";
// Title of the information and error boxes below.
const char *const kTitle = "Morvane ZR";

} // namespace

ScenarioTab::ScenarioTab(ScenarioEngine &engine, SlotGuard guard, QWidget *parent)
    : QWidget(parent), Engine_(engine), Guard_(std::move(guard)) {
  setObjectName("TabSheet5");
  auto *layout = new QVBoxLayout(this);
  auto *texts = new QGridLayout;
  Name_ = new QLineEdit(this);
  Name_->setObjectName("Edit32");
  Name_->setReadOnly(true);
  Comment_ = new QLineEdit(this);
  Comment_->setObjectName("Edit33");
  texts->addWidget(new QLabel("Название сценария:", this), 0, 0);
  texts->addWidget(Name_, 0, 1);
  texts->addWidget(new QLabel("Комментарий:", this), 1, 0);
  texts->addWidget(Comment_, 1, 1);
  layout->addLayout(texts);

  auto *buttons = new QHBoxLayout;
  QPushButton *create =
      AddButton("ButtonScenarioNew", "Создать сценарий", QStyle::SP_FileIcon, &ScenarioEngine::CreateClick);
  QPushButton *load = AddButton("ButtonScenarioLoad", "Загрузить сценарий", QStyle::SP_DialogOpenButton,
                                &ScenarioEngine::LoadClick);
  QPushButton *save = AddButton("ButtonScenarioSave", "Сохранить сценарий", QStyle::SP_DialogSaveButton,
                                &ScenarioEngine::SaveClick);
  QPushButton *up =
      AddButton("ButtonActionUp", "Переместить действие вверх", QStyle::SP_ArrowUp, &ScenarioEngine::UpClick);
  QPushButton *down = AddButton("ButtonActionDown", "Переместить действие вниз", QStyle::SP_ArrowDown,
                                &ScenarioEngine::DownClick);
  QPushButton *add = AddButton("ButtonActionAdd", "Добавить действие", QStyle::SP_FileDialogNewFolder,
                               &ScenarioEngine::AddClick);
  QPushButton *remove =
      AddButton("ButtonActionDelete", "Удалить действие", QStyle::SP_TrashIcon, &ScenarioEngine::DeleteClick);
  for (QPushButton *b : {create, load, save, up, down, add, remove})
    buttons->addWidget(b);
  buttons->addSpacing(16);
  Label_ = new QLabel(FromUtf8(engine.LabelText), this);
  Label_->setObjectName("Label152");
  buttons->addWidget(Label_);
  buttons->addStretch();
  layout->addLayout(buttons);

  Grid_ = new StringGridView(engine.Table, "StringGrid7", this);
  Grid_->setWordWrap(false);
  // Nine columns beside the tree: narrow headers go on two lines, the parameter's caption gives up
  // room first, and the last column takes the rest.
  Grid_->SetShrinkToTexts(true);
  Grid_->SetWrapHeaders(true);
  Grid_->SetElidingColumn(4);
  Grid_->SetFillLastColumn(true);
  layout->addWidget(Grid_, 1);
  // Create and load are left out, so they stay usable with no scenario open; every other button,
  // the grid and both text fields follow EnableScenario.
  NeedScenario_ = {save, up, down, add, remove, Grid_, Name_, Comment_};
  EnableScenario(engine.Enabled);

  // textChanged fires on setText as well as on typing, so ShowScenarioTexts also reaches
  // NameChanged and CommentChanged; the lambdas hold pointers to Engine_ and Guard_, and the text
  // is copied into the guarded call.
  connect(Name_, &QLineEdit::textChanged, this, [engine = &Engine_, guard = &Guard_](const QString &text) {
    (*guard)([engine, text] { engine->NameChanged(text.toStdString()); });
  });
  connect(Comment_, &QLineEdit::textChanged, this, [engine = &Engine_, guard = &Guard_](const QString &text) {
    (*guard)([engine, text] { engine->CommentChanged(text.toStdString()); });
  });
  // The clicked index is not passed on; TableDoubleClick takes no arguments.
  connect(Grid_, &QAbstractItemView::doubleClicked, this,
          [this] { Guard_([this] { Engine_.TableDoubleClick(); }); });
}

QPushButton *ScenarioTab::AddButton(const char *name, const char *hint, int icon,
                                    void (ScenarioEngine::*click)()) {
  auto *button = new QPushButton(this);
  button->setObjectName(name);
  button->setToolTip(hint);
  // icon carries a QStyle::StandardPixmap as an int and is cast back to fetch the style's standard
  // icon.
  button->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)));
  connect(button, &QPushButton::clicked, this,
          [engine = &Engine_, guard = &Guard_, click] { (*guard)([engine, click] { (engine->*click)(); }); });
  return button;
}

void ScenarioTab::ShowNextAction(const std::string &text, bool visible) {
  Label_->setText(FromUtf8(text));
  // The text is set even while hidden, so it is current once the label is shown.
  Label_->setVisible(visible);
}

void ScenarioTab::EnableScenario(bool on) {
  for (QWidget *w : NeedScenario_)
    w->setEnabled(on);
}

void ScenarioTab::ShowScenarioTexts(const std::string &name, const std::string &comment) {
  Name_->setText(FromUtf8(name));
  Comment_->setText(FromUtf8(comment));
}

void ScenarioTab::ShowActions() {
  Grid_->Reload();
}

int ScenarioTab::SelectedActionRow() const {
  // The grid's table row is returned as it is, with no conversion.
  return Grid_->TableRow();
}

void ScenarioTab::SelectActionRow(int row) {
  Grid_->SelectTableRow(row);
}

bool QtScenarioDialogs::AskYesNo(const std::string &title, const std::string &text) {
  QMessageBox ask(QMessageBox::Warning, FromUtf8(title), FromUtf8(text), QMessageBox::Yes | QMessageBox::No,
                  Parent_);
  // The two buttons are relabeled; the result is true only when Yes was pressed, and any other way
  // of closing gives false.
  ask.button(QMessageBox::Yes)->setText("Да");
  ask.button(QMessageBox::No)->setText("Нет");
  return ask.exec() == QMessageBox::Yes;
}

bool QtScenarioDialogs::OpenScenarioFile(std::string &path) {
  // path works both ways: its old value opens the dialog there, and it is overwritten only when a
  // file was chosen; a cancel yields an empty string, so false comes back with path unchanged.
  const QString chosen =
      QFileDialog::getOpenFileName(Parent_, "Загрузить сценарий", FromUtf8(path), kScenarioFilter);
  if (chosen.isEmpty()) return false;
  path = chosen.toStdString();
  return true;
}

bool QtScenarioDialogs::SaveScenarioFile(std::string &path) {
  QFileDialog dialog(Parent_, "Сохранить сценарий", FromUtf8(path), kScenarioFilter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The name is completed by the scenario's own rule, never by the dialog.
  dialog.setDefaultSuffix(QString());
  // A cancel or an empty selection leaves path as it was and returns false; otherwise the first
  // selected file is taken.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().front().toStdString();
  return true;
}

void QtScenarioDialogs::Information(const std::string &text) {
  QMessageBox::information(Parent_, kTitle, FromUtf8(text));
}

void QtScenarioDialogs::Error(const std::string &text) {
  QMessageBox::critical(Parent_, kTitle, FromUtf8(text));
}

void QtScenarioDialogs::ShowNewScenario() {
  NewScenario_.exec();
}

void QtScenarioDialogs::ShowStep(bool edit, std::int32_t position) {
  // Prepare sets the mode and position before exec, so the dialog opens already set; exec blocks
  // until it closes.
  Step_.Prepare(edit, position);
  Step_.exec();
}

} // namespace zr::ui
