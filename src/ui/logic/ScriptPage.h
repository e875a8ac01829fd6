#pragma once
// The script page: name, comment and modes of the current script, its text in the page's memo
// (attached to the current script alone), and "Проверить", which runs it once and shows the
// listing and the check messages. Qt-free.
#include <functional>
#include <string>
#include <vector>

namespace zr {
class TApp;
class TScript;
} // namespace zr

namespace zr::ui {

class U1intf;

class ScriptPage {
public:
  explicit ScriptPage(U1intf &state);

  // ---- What the page shows besides the text memo.
  std::string Name, Comment, Header, ActModeText;
  int ReqModeIndex = -1;
  bool RunMemoOn = true;
  std::vector<std::string> Results;
  std::vector<std::string> Messages;
  std::function<void()> Changed;

  TScript *CurrentScript() const;
  void ShowScript();
  // The text memo changed: the script compiles again at its next run.
  void MemoChanged();
  // "Проверить".
  void Check();
  // "Применить".
  void Apply(const std::string &name, const std::string &comment);
  // "Назад".
  void Back();
  // Lets every script of every open application go of the memo (before the memo dies).
  void DetachAll();

private:
  // Every redraw shows the modes as the script holds them now: its selector acts on the script
  // directly.
  void Notify();

  U1intf &S;
  // The application whose script the results and messages come from.
  const TApp *ResultsOf_ = nullptr;
};

} // namespace zr::ui
