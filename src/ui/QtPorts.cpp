/*
 * Carries the controller's ports over to Qt. QtDialogs answers questions with message boxes, file
 * dialogs and its own forms. QtStepTimer drives a QTimer. QtProgress keeps one window-modal
 * progress dialog alive between Begin and End. MemoScriptEditor moves script lines into and out of
 * a plain-text memo. At each call, text crosses between UTF-8 std::string and QString.
 */
#include "ui/QtPorts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "ui/UnitAskApp.h"
#include "ui/VarDialogs.h"

namespace zr::ui {

namespace {

// The filters are separated by ";;", and the dialog starts with the first one.
const char *const kFileFilter = "Файлы приложений (*.json);;Файлы *.qmv (*.qmv);;Все файлы (*)";
const char *const kTitle = "Morvane ZR";

} // namespace

// Uses the explicit length, so the whole string is converted, any null bytes included, without
// scanning for a terminator.
QString FromUtf8(const std::string &text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QtDialogs::QtDialogs(QWidget *parent, FormAskApp *askApp)
    : Parent_(parent), AskApp_(askApp), Var2VS_(new FormVar2VS(parent)), Signals_(new FormSignals(parent)),
      ChangeInno_(new FormChangeInno(parent)) {}

bool QtDialogs::AskNewApp(std::string &name, std::string &comment) {
  return AskApp_->Ask(name, comment);
}

bool QtDialogs::OpenAppFile(std::string &path) {
  // Starts in the dialog's default folder; cancelling returns false and leaves path untouched.
  const QString chosen =
      QFileDialog::getOpenFileName(Parent_, "Загрузить приложение", QString(), kFileFilter);
  if (chosen.isEmpty()) return false;
  path = chosen.toStdString();
  return true;
}

bool QtDialogs::SaveAppFile(std::string &path) {
  // Starts from the current path, so the dialog opens on the name the application will be saved
  // under.
  const QString chosen =
      QFileDialog::getSaveFileName(Parent_, "Сохранить приложение как...", FromUtf8(path), kFileFilter);
  if (chosen.isEmpty()) return false;
  path = chosen.toStdString();
  return true;
}

bool QtDialogs::Confirm(const std::string &text) {
  QMessageBox ask(QMessageBox::Question, kTitle, FromUtf8(text), QMessageBox::Ok | QMessageBox::Cancel,
                  Parent_);
  ask.button(QMessageBox::Cancel)->setText("Отмена");
  // Only Ok answers true; Cancel or closing the box answers false.
  return ask.exec() == QMessageBox::Ok;
}

YesNoCancel QtDialogs::AskYesNoCancel(const std::string &text) {
  QMessageBox ask(QMessageBox::Question, kTitle, FromUtf8(text),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Parent_);
  ask.button(QMessageBox::Yes)->setText("Да");
  ask.button(QMessageBox::No)->setText("Нет");
  ask.button(QMessageBox::Cancel)->setText("Отмена");
  // Escape and the box's own close keep everything as it is.
  ask.setEscapeButton(QMessageBox::Cancel);
  // Enter picks Yes.
  ask.setDefaultButton(QMessageBox::Yes);
  switch (ask.exec()) {
  case QMessageBox::Yes:
    return YesNoCancel::Yes;
  case QMessageBox::No:
    return YesNoCancel::No;
  // Every other result, Cancel and Escape included, is reported as Cancel.
  default:
    return YesNoCancel::Cancel;
  }
}

void QtDialogs::Message(const std::string &text) {
  QMessageBox::information(Parent_, kTitle, FromUtf8(text));
}

void QtDialogs::Error(const std::string &text) {
  QMessageBox::critical(Parent_, kTitle, FromUtf8(text));
}

void QtDialogs::Warning(const std::string &text) {
  QMessageBox::warning(Parent_, kTitle, FromUtf8(text));
}

bool QtDialogs::EditSignal(SignalForm &form) {
  return Signals_->Edit(form);
}

bool QtDialogs::EditOffset(const std::string &varName, std::string &value) {
  return ChangeInno_->Edit(varName, value);
}

void QtDialogs::ShowAddVarWindow(const std::string &caption, const std::vector<std::string> &items,
                                 std::function<void(const std::string &typed)> apply) {
  Var2VS_->ShowFor(caption, items, std::move(apply));
}

void QtStepTimer::SetInterval(int ms) {
  // Zero or a negative interval stops the steps instead of starting a timer.
  if (ms <= 0) {
    Timer_->stop();
    return;
  }
  // start also restarts a running timer with the new interval.
  Timer_->start(ms);
}

int QtStepTimer::Interval() const {
  return Timer_->interval();
}

QtProgress::~QtProgress() {
  // Deleting through data() does nothing when the dialog was never made or has already been
  // destroyed.
  delete Dialog_.data();
}

void QtProgress::Begin(int total) {
  // A second Begin replaces the dialog before this one, so at most one progress dialog exists.
  delete Dialog_.data();
  Dialog_ = new QProgressDialog("Просчет нескольких шагов", "Отмена", 0, total, Parent_);
  Dialog_->setObjectName("ProgressSteps");
  Dialog_->setWindowTitle(kTitle);
  // Window-modal with no minimum duration: it appears at once and blocks only its parent window.
  Dialog_->setWindowModality(Qt::WindowModal);
  Dialog_->setMinimumDuration(0);
  Dialog_->setValue(0);
}

bool QtProgress::Advance(int done) {
  // Before Begin or after End the pointer is null, and the run is reported as stopped.
  if (!Dialog_) return false;
  // A modal progress dialog lets the events in while it shows the value.
  Dialog_->setValue(done);
  // Dialog_ is checked again because the events let in by setValue may have deleted the dialog,
  // and the QPointer turns null then.
  return Dialog_ && !Dialog_->wasCanceled();
}

void QtProgress::End() {
  delete Dialog_.data();
}

void MemoScriptEditor::ShowLines(const std::vector<std::string> &lines) {
  QStringList text;
  for (const std::string &line : lines)
    text << FromUtf8(line);
  // The lines are joined with '\n', so {"a", "b"} shows as two lines.
  Memo_->setPlainText(text.join('\n'));
}

std::vector<std::string> MemoScriptEditor::Lines() const {
  std::vector<std::string> lines;
  const QString text = Memo_->toPlainText();
  // An empty memo reads as no lines rather than one empty line, and "a\n" reads back as {"a", ""};
  // a single empty line therefore shows as an empty memo and reads back as no lines.
  if (text.isEmpty()) return lines;
  for (const QString &line : text.split('\n'))
    lines.push_back(line.toStdString());
  return lines;
}

} // namespace zr::ui
