/*
 * Fakes that keep what the controller shows and answer its questions from queues the test fills.
 * Most dialog calls first record their text or argument, then run WhileOpen through Open, then
 * take the front answer. An empty queue answers the way a cancel would.
 */
#include "support/UiFakes.h"

namespace zr::test {

void FakeView::ShowTree(const std::vector<ui::TreeNode> &nodes) {
  Tree = nodes;
  // A rebuilt tree has no selection.
  Selected = 0;
}

int FakeView::GridRow(ui::Grid grid) const {
  const auto it = Rows.find(grid);
  return it == Rows.end() ? -1 : it->second;
}

void FakeView::ShowPage(int index) {
  PageShown = index;
  Pages.push_back(index);
}

void FakeView::SetOPCChecked(bool checked) {
  // Only a change runs OnOPCToggled, so setting the same state twice calls it once.
  if (OPCChecked == checked) return;
  OPCChecked = checked;
  if (OnOPCToggled) OnOPCToggled(checked);
}

std::vector<std::string> FakeView::LogTexts() const {
  std::vector<std::string> texts;
  for (const std::string &line : LogMemo) {
    const std::size_t bar = line.find(" | ");
    // Keeps the text after the first " | ", so "t | started" gives "started". A line without the
    // separator stays whole.
    texts.push_back(bar == std::string::npos ? line : line.substr(bar + 3));
  }
  return texts;
}

void FakeDialogs::Open() {
  if (WhileOpen) WhileOpen();
}

bool FakeDialogs::AskNewApp(std::string &name, std::string &comment) {
  SuggestedNames.push_back(name);
  Open();
  if (NewAppAnswers.empty()) return false;
  const bool ok = NewAppAnswers.front();
  NewAppAnswers.pop_front();
  // The suggested name is replaced only when NewAppName is set. The comment is always overwritten,
  // even with an empty string.
  if (!NewAppName.empty()) name = NewAppName;
  comment = NewAppComment;
  return ok;
}

bool FakeDialogs::OpenAppFile(std::string &path) {
  Open();
  if (OpenPaths.empty()) return false;
  path = OpenPaths.front();
  OpenPaths.pop_front();
  // A queued empty path is still taken off the queue, and it returns false like a cancel.
  return !path.empty();
}

bool FakeDialogs::SaveAppFile(std::string &path) {
  ++SaveDialogs;
  Open();
  if (SavePaths.empty()) return false;
  path = SavePaths.front();
  SavePaths.pop_front();
  return !path.empty();
}

bool FakeDialogs::Confirm(const std::string &text) {
  Boxes.push_back("? " + text);
  Open();
  if (ConfirmAnswers.empty()) return false;
  const bool ok = ConfirmAnswers.front();
  ConfirmAnswers.pop_front();
  return ok;
}

ui::YesNoCancel FakeDialogs::AskYesNoCancel(const std::string &text) {
  Boxes.push_back("? " + text);
  Open();
  if (YesNoCancelAnswers.empty()) return ui::YesNoCancel::Cancel;
  const ui::YesNoCancel answer = YesNoCancelAnswers.front();
  YesNoCancelAnswers.pop_front();
  return answer;
}

void FakeDialogs::Message(const std::string &text) {
  Boxes.push_back("! " + text);
  Open();
}

void FakeDialogs::Error(const std::string &text) {
  Boxes.push_back("x " + text);
  Open();
}

bool FakeDialogs::EditSignal(ui::SignalForm &form) {
  SignalForms.push_back(form);
  Open();
  // Without an answer function the dialog is cancelled. Otherwise the function may edit the form
  // in place, and its result is returned.
  return SignalAnswer && SignalAnswer(form);
}

bool FakeDialogs::EditOffset(const std::string &varName, std::string &value) {
  OffsetNames.push_back(varName);
  Open();
  return OffsetAnswer && OffsetAnswer(value);
}

void FakeDialogs::ShowAddVarWindow(const std::string &caption, const std::vector<std::string> &items,
                                   std::function<void(const std::string &typed)> apply) {
  ++AddVarWindow.Shown;
  AddVarWindow.Caption = caption;
  AddVarWindow.Items = items;
  AddVarWindow.Apply = std::move(apply);
}

std::vector<std::string> FakeDialogs::Errors() const {
  std::vector<std::string> errors;
  for (const std::string &box : Boxes)
    if (box.rfind("x ", 0) == 0) errors.push_back(box.substr(2));
  return errors;
}

void FakeTimer::SetInterval(int ms) {
  Ms = ms;
  Active = ms > 0;
}

bool FakeProgress::Advance(int done) {
  Done = done;
  // Returns false once done reaches CancelAt: with CancelAt 3, Advance(2) goes on and Advance(3)
  // cancels.
  return CancelAt == 0 || done < CancelAt;
}

} // namespace zr::test
