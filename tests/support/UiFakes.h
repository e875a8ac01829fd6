#pragma once
// Fakes of the main window's ports: they keep what the controller shows and answer its questions
// from queues the test fills.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/logic/Ports.h"

namespace zr::test {

class FakeView : public ui::MainView {
public:
  std::vector<ui::TreeNode> Tree;
  int Selected = 0;
  std::map<ui::Grid, int> Rows;
  int PageShown = -1;
  std::vector<int> Pages;
  int HeaderClears = 0;
  std::vector<std::string> LogMemo;
  std::vector<std::string> MessageMemo;
  bool RunButtonStop = false;
  std::string Countdown;
  std::string OPCLabel;
  bool OPCChecked = false;
  // What a click on the OPC box runs; a state set by code runs it too.
  std::function<void(bool)> OnOPCToggled;
  std::string NextAction;
  std::vector<bool> RequestedModeActive;
  int VarAttributesHidden = 0;

  void ShowTree(const std::vector<ui::TreeNode> &nodes) override;
  int SelectedNode() const override { return Selected; }
  void SelectNode(int number) override { Selected = number; }
  int GridRow(ui::Grid grid) const override;
  void ShowPage(int index) override;
  void ClearHeader() override { ++HeaderClears; }
  void AppendLogMemo(const std::string &line) override { LogMemo.push_back(line); }
  void ClearMessageMemo() override { MessageMemo.clear(); }
  void ClearLogMemo() override { LogMemo.clear(); }
  void ShowRunButton(bool running) override { RunButtonStop = running; }
  void SetCountdownText(const std::string &text) override { Countdown = text; }
  void SetOPCLabel(const std::string &text) override { OPCLabel = text; }
  void SetOPCChecked(bool checked) override;
  void ShowOPCSwitch(bool checked, const std::string &label) override {
    OPCChecked = checked;
    OPCLabel = label;
  }
  void SetNextActionText(const std::string &text) override { NextAction = text; }
  void ShowRequestedModeActive(bool processorPage) override { RequestedModeActive.push_back(processorPage); }
  void HideVarAttributes() override { ++VarAttributesHidden; }
  void ShowSimParamsTab() override {}
  // The log memo's lines without their time stamps ("<date> <time> | ").
  std::vector<std::string> LogTexts() const;
};

class FakeDialogs : public ui::Dialogs {
public:
  // Answers, taken in turn; an empty queue answers Cancel.
  std::deque<bool> NewAppAnswers;
  std::string NewAppName; // when set, typed over the suggested name
  std::string NewAppComment;
  std::deque<std::string> OpenPaths; // "" cancels
  std::deque<std::string> SavePaths; // "" cancels
  int SaveDialogs = 0;               // how often the save dialog was shown
  std::deque<bool> ConfirmAnswers;
  std::deque<ui::YesNoCancel> YesNoCancelAnswers; // an empty queue answers Cancel
  // What was shown: every box's text, in order, with its kind ("?" question, "!" message, "x" error).
  std::vector<std::string> Boxes;
  std::vector<std::string> SuggestedNames;
  // Runs inside every box, as the nested event loop of a modal box runs timers.
  std::function<void()> WhileOpen;

  bool AskNewApp(std::string &name, std::string &comment) override;
  bool OpenAppFile(std::string &path) override;
  bool SaveAppFile(std::string &path) override;
  bool Confirm(const std::string &text) override;
  ui::YesNoCancel AskYesNoCancel(const std::string &text) override;
  void Message(const std::string &text) override;
  void Error(const std::string &text) override;
  std::vector<std::string> Errors() const;

  // The signal and offset dialogs: each opening is kept; the answer edits the form and returns OK
  // (none answers Cancel).
  std::vector<ui::SignalForm> SignalForms;
  std::function<bool(ui::SignalForm &)> SignalAnswer;
  std::vector<std::string> OffsetNames;
  std::function<bool(std::string &)> OffsetAnswer;
  bool EditSignal(ui::SignalForm &form) override;
  bool EditOffset(const std::string &varName, std::string &value) override;
  // The add-variable window as last shown; it stays open, and a test presses "Применить" by
  // calling Apply.
  struct Window {
    int Shown = 0;
    std::string Caption;
    std::vector<std::string> Items;
    std::function<void(const std::string &)> Apply;
  } AddVarWindow;
  void ShowAddVarWindow(const std::string &caption, const std::vector<std::string> &items,
                        std::function<void(const std::string &typed)> apply) override;

private:
  void Open();
};

class FakeTimer : public ui::StepTimer {
public:
  int Ms = 1000;
  bool Active = true;
  void SetInterval(int ms) override;
  int Interval() const override { return Ms; }
};

class FakeProgress : public ui::Progress {
public:
  int Total = -1;
  int Done = 0;
  int Ends = 0;
  // Cancel is pressed once this many steps are done (never when 0).
  int CancelAt = 0;
  void Begin(int total) override { Total = total; }
  bool Advance(int done) override;
  void End() override { ++Ends; }
};

} // namespace zr::test
