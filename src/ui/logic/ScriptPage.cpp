/*
 * Keeps the script page in step with the script that the shared state S currently points at.
 * ShowScript copies the script's fields into the page and hands it the memo, Check runs the script
 * and stores its listing and reports, and Apply writes the name and comment back and then rebuilds
 * the tree. Every change ends in Notify, which rereads the modes from the script. The results
 * remember the application they came from, so releasing that application clears them.
 */
#include "ui/logic/ScriptPage.h"

#include "model/znApp.h"
#include "model/znCreate.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVocabulary.h"
#include "rules/znScript.h"
#include "ui/logic/PageFills.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

ScriptPage::ScriptPage(U1intf &state) : S(state) {
  // A closed application's results must not stand beside another script.
  S.AppReleasing.push_back([this](const TApp *app) {
    // Only the application recorded by Check clears the page; releasing any other one leaves its
    // results alone.
    if (app != ResultsOf_) return;
    ResultsOf_ = nullptr;
    Results.clear();
    Messages.clear();
    Notify();
  });
}

TScript *ScriptPage::CurrentScript() const {
  TProc *proc = S.CurProcessor;
  // Null unless the current node is a script and CurObj indexes an existing one. For example,
  // CurObj 3 with ScriptCount() 3 gives nullptr.
  if (!proc || S.CurKind != nkScript || S.CurObj < 0 || S.CurObj >= proc->ScriptCount()) return nullptr;
  return proc->Scripts[static_cast<std::size_t>(S.CurObj)].get();
}

void ScriptPage::ShowScript() {
  TScript *script = CurrentScript();
  if (!script) return;
  Name = script->Name;
  Comment = script->Comment;
  Header = PageTitle(script->Name, script->Comment);
  RunMemoOn = script->ScriptRunMemoOn;
  // Only the current script writes into the memo.
  for (const auto &other : S.CurProcessor->Scripts)
    other->DetachMemo();
  script->AttachMemo(S.ScriptMemo);
  Messages = {"Предупреждение: Изменения в скрипте сохраняются только после проверки."};
  Notify();
  script->TextToMemo();
  // Showing the text counts as a change of the memo.
  script->MarkUncompiled();
}

void ScriptPage::Notify() {
  if (const TScript *script = CurrentScript()) {
    ActModeText = ModeText(script->ActMode);
    ReqModeIndex = ModeItem(script->ReqMode);
  }
  if (Changed) Changed();
}

void ScriptPage::MemoChanged() {
  if (TScript *script = CurrentScript()) script->MarkUncompiled();
}

void ScriptPage::Check() {
  TScript *script = CurrentScript();
  if (!script) return;
  // The page is emptied and redrawn before the check runs, so a check that raises leaves no
  // earlier listing behind.
  Results.clear();
  Messages.clear();
  Notify();
  const ScriptCheckResult result = script->Check();
  // Recorded so that the AppReleasing handler can drop these results when this application closes.
  ResultsOf_ = S.CurProcessor ? S.CurProcessor->App() : nullptr;
  Results = result.Listing;
  Messages = result.Reports;
  if (!result.RunMessage.empty()) Messages.push_back(result.RunMessage);
  Notify();
}

void ScriptPage::Apply(const std::string &name, const std::string &comment) {
  TScript *script = CurrentScript();
  if (!script) return;
  // Both texts are cut to kMaxNameBytes by CutUtf8 before they are stored.
  script->SetName(CutUtf8(name, kMaxNameBytes));
  script->SetComment(CutUtf8(comment, kMaxNameBytes));
  // The fields and the header show what was stored.
  Name = script->Name;
  Comment = script->Comment;
  Header = PageTitle(Name, Comment);
  Notify();
  // The tree shows the name, so it is rebuilt after the store.
  S.RebuildTree();
}

void ScriptPage::Back() {
  S.CurKind = nkProc;
  S.RefreshWindow();
}

// Every application is covered because ShowScript detaches only the current processor's scripts.
void ScriptPage::DetachAll() {
  for (std::int32_t a = 0; a < AppCount(); ++a)
    for (const auto &proc : AppAt(a)->Processors)
      for (const auto &script : proc->Scripts)
        script->DetachMemo();
}

} // namespace zr::ui
