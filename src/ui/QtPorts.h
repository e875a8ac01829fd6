#pragma once
// The Qt side of the controller's ports: message boxes and file dialogs, the step timer, the
// progress of long step runs and the script page's memo.
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "rules/znScript.h"
#include "ui/logic/Ports.h"

class QPlainTextEdit;
class QProgressDialog;
class QTimer;
class QWidget;

namespace zr::ui {

class FormAskApp;
class FormChangeInno;
class FormSignals;
class FormVar2VS;

QString FromUtf8(const std::string &text);

class QtDialogs : public Dialogs {
public:
  QtDialogs(QWidget *parent, FormAskApp *askApp);
  bool AskNewApp(std::string &name, std::string &comment) override;
  bool OpenAppFile(std::string &path) override;
  bool SaveAppFile(std::string &path) override;
  bool Confirm(const std::string &text) override;
  YesNoCancel AskYesNoCancel(const std::string &text) override;
  void Message(const std::string &text) override;
  void Error(const std::string &text) override;
  void Warning(const std::string &text) override;
  bool EditSignal(SignalForm &form) override;
  bool EditOffset(const std::string &varName, std::string &value) override;
  void ShowAddVarWindow(const std::string &caption, const std::vector<std::string> &items,
                        std::function<void(const std::string &typed)> apply) override;

private:
  QWidget *Parent_;
  FormAskApp *AskApp_;
  // Made once with the window, in the order the program creates its forms.
  FormVar2VS *Var2VS_;
  FormSignals *Signals_;
  FormChangeInno *ChangeInno_;
};

class QtStepTimer : public StepTimer {
public:
  explicit QtStepTimer(QTimer *timer) : Timer_(timer) {}
  void SetInterval(int ms) override;
  int Interval() const override;

private:
  QTimer *Timer_;
};

class QtProgress : public Progress {
public:
  explicit QtProgress(QWidget *parent) : Parent_(parent) {}
  ~QtProgress() override;
  void Begin(int total) override;
  bool Advance(int done) override;
  void End() override;

private:
  QWidget *Parent_;
  QPointer<QProgressDialog> Dialog_;
};

// The script page's memo as the scripts see it.
class MemoScriptEditor : public ScriptEditor {
public:
  explicit MemoScriptEditor(QPlainTextEdit *memo) : Memo_(memo) {}
  void ShowLines(const std::vector<std::string> &lines) override;
  std::vector<std::string> Lines() const override;

private:
  QPlainTextEdit *Memo_;
};

} // namespace zr::ui
