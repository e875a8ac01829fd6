#include "ui/logic/AppCommands.h"

#include <functional>

#include "calc/znTune.h"
#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znCreate.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znMnemo.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/znRules.h"
#include "rules/znScript.h"

namespace zr::ui {

namespace {

// Clears the busy flag on every way out of a command that set it.
class BusyUntilDone {
public:
  BusyUntilDone() { ctx().Busy = true; }
  ~BusyUntilDone() { ctx().Busy = false; }
  BusyUntilDone(const BusyUntilDone &) = delete;
  BusyUntilDone &operator=(const BusyUntilDone &) = delete;
};

TProc *ProcAt(TApp *app, std::int32_t index) {
  if (!app || index < 0 || index >= app->ProcCount()) return nullptr;
  return app->Processors[static_cast<std::size_t>(index)].get();
}

// The name of component `index` of a list kind; empty outside the list.
template <class List> const std::string *NameAt(const List &list, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return &list[static_cast<std::size_t>(index)]->Name;
}

// The list index of an open application; -1 once it is gone.
std::int32_t IndexOfApp(const TApp *app) {
  for (std::int32_t i = 0; AppAt(i); ++i)
    if (AppAt(i) == app) return i;
  return -1;
}

// How many of a lossy load's lines its box shows; the rest stand in the report.
constexpr std::size_t kLossLinesShown = 5;

// A box's first lines of losses under its heading; the rest stand in the report.
std::string LossesText(std::string text, const std::vector<std::string> &losses, const char *which) {
  text += "\n";
  for (std::size_t k = 0; k < losses.size() && k < kLossLinesShown; ++k)
    text += "\n" + losses[k];
  if (losses.size() > kLossLinesShown) text += "\n...";
  return text + "\n\nВсе сообщения " + which + " — в отчете (ссылка «Отчет» под панелью «Структура»).";
}

std::string LossyLoadText(const std::vector<std::string> &losses) {
  return LossesText("Приложение загружено с ошибками!", losses, "загрузки");
}

// The first tune of the processor bound to the set (by reference or by the set's Order), if any.
const TTune *TuneBoundTo(const TProc &proc, const TVarSet &set) {
  for (const auto &tune : proc.Tunes)
    if (tune->AssociatedVS == &set || (set.Order >= 0 && tune->AssociatedVSOrder == set.Order))
      return tune.get();
  return nullptr;
}

} // namespace

// A tree command's hold on the selection it took from the node the menu was opened on: a command
// that ends without a change (a question answered "Отмена", a refusal, nothing to do) puts back
// the selection it found, so the page shown goes on acting on its own application.
class AppCommands::MenuSelection {
public:
  explicit MenuSelection(U1intf &state) : S(state), Before_(state.TakeSelection()) {}
  ~MenuSelection() {
    try {
      S.RestoreSelection(Before_);
    } catch (...) {
      // The view could not mark the node: the selection is back, only the mark is not.
    }
  }
  MenuSelection(const MenuSelection &) = delete;
  MenuSelection &operator=(const MenuSelection &) = delete;
  // The command changes something: the selection it took stays. A command that frees an application
  // or a processor keeps it after ForgetApp / ForgetProcessor, so what it frees gets no charts.
  void Keep() { S.KeepSelection(); }

private:
  U1intf &S;
  const U1intf::Selection Before_;
};

MenuState AppCommands::PopupMenu() {
  MenuState menu;
  const bool open = AppCount() > 0;
  menu["App1"] = true;
  menu["N3"] = true;
  if (open && (S.CurApp < 0 || S.CurApp >= AppCount())) S.CurApp = AppCount() - 1;
  const TApp *app = S.CurrentApp();
  const bool editable = open && app && !app->goapp;
  for (const char *item :
       {"N1", "N13", "N20", "N2", "N10", "N4", "N35", "N19", "N15", "N5", "N21", "N75", "N77"})
    menu[item] = editable;
  // The mimic-diagram item is never offered.
  menu["N76"] = false;
  return menu;
}

void AppCommands::CreateApp() {
  // Until an application is made, the tree marks the page shown, whichever node was right-clicked.
  S.MarkShownNode();
  std::string name = "App" + IntToText(S.Random(10000));
  std::string comment;
  if (!S.Boxes.AskNewApp(name, comment)) return;
  const std::int32_t index = NewDefaultApp();
  S.CurApp = index;
  S.CurProc = 0;
  if (index != AppCount() - 1) return;
  TApp &app = *AppAt(index);
  S.CurProcessor = ProcAt(&app, 0);
  app.SetName(CutUtf8(name, kMaxNameBytes));
  app.SetComment(CutUtf8(comment, kMaxNameBytes));
  S.RebuildTree();
  S.CurKind = nkApp;
  S.CurObj = 0;
  S.RefreshWindow();
  ctx().Busy = false;
}

void AppCommands::LoadApp() {
  BusyUntilDone busy;
  S.MarkShownNode();
  std::string path;
  if (!S.Boxes.OpenAppFile(path)) return;
  if (path.size() < 5 || LowerLatin(path.substr(path.size() - 5)) != ".json") {
    S.Boxes.Message("Выбран неверный тип файла!");
    return;
  }
  // The loaded application brings its own scenario in place of the one open: edits to that one
  // are offered a save first, as at a close.
  bool declined = false;
  const KeepOrClose scenario = AskToSaveScenario(nullptr, declined);
  if (scenario == KeepOrClose::Keep || scenario == KeepOrClose::NotSaved) return;
  if (!S.LoadAppFile || S.LoadAppFile(path) < 0) {
    const std::string cause = S.LoadFailure ? S.LoadFailure() : std::string();
    S.Boxes.Message(cause.empty() ? "Не удалось прочитать файл!" : "Не удалось прочитать файл!\n" + cause);
    return;
  }
  const std::int32_t index = AppCount() - 1;
  TApp &app = *AppAt(index);
  S.CurKind = nkApp;
  S.CurApp = index;
  S.CurObj = 0;
  S.CurProcessor = ProcAt(&app, 0);
  // A file without processors leaves no processor current.
  S.CurProc = S.CurProcessor ? 0 : -1;
  app.filestr = path;
  for (const auto &told : S.AppLoaded)
    told(&app);
  if (S.ScriptMemo)
    for (auto &proc : app.Processors)
      for (auto &script : proc->Scripts)
        script->AttachMemo(S.ScriptMemo);
  S.RebuildTree();
  S.SimChartsReady = false;
  U1intf::Run(S.Hook.LoadAppScenario);
  if (S.CurProcessor) U1intf::Run(S.Hook.RestoreProcGraph);
  // The page shown before belongs to another application; show the loaded one's.
  S.RefreshWindow();
  S.Edits.Saved(app);
  if (const std::vector<std::string> losses = S.LoadLosses ? S.LoadLosses() : std::vector<std::string>();
      !losses.empty())
    S.Boxes.Warning(LossyLoadText(losses));
}

bool AppCommands::SaveAppAt(TApp &app, bool askName) {
  if (app.goapp) {
    S.Boxes.Message("Остановите приложение");
    return false;
  }
  std::string path = app.filestr;
  const bool ask = askName || path.empty();
  if (ask && !S.Boxes.SaveAppFile(path)) return false;
  // The box lets the timers and other windows in: the application is found again.
  const std::int32_t index = IndexOfApp(&app);
  if (index < 0) return false;
  S.ClearMessageMemos();
  const bool saved = S.SaveAppFile && S.SaveAppFile(index, path);
  if (saved) S.Edits.Saved(app);
  if (ask) S.RebuildTree();
  if (!saved) S.View.ShowPage(pgStart);
  if (const std::vector<std::string> losses =
          saved && S.SaveLosses ? S.SaveLosses() : std::vector<std::string>();
      !losses.empty())
    S.Boxes.Warning(LossesText(SavedWithLossesText(app.Name), losses, "сохранения"));
  return saved;
}

void AppCommands::SaveApp() {
  TApp *app = MenuApp();
  // The selection stays: so does the tree's mark of the page shown.
  S.MarkShownNode();
  if (app) SaveAppAt(*app, false);
}

void AppCommands::SaveAppAs() {
  TApp *app = MenuApp();
  S.MarkShownNode();
  if (app) SaveAppAt(*app, true);
}

TApp *AppCommands::MenuApp() const {
  if (AppCount() == 0) return nullptr;
  const TreeNode *node = S.CommandNode();
  const std::int32_t index = node ? node->App : S.CurApp;
  return AppAt(index < 0 ? AppCount() - 1 : index);
}

void AppCommands::PickApp() {
  if (S.CurApp < 0) S.CurApp = AppCount() - 1;
}

void AppCommands::AfterAppFreed() {
  S.CurApp = -1;
  S.View.ShowPage(pgStart);
  S.View.ClearHeader();
}

AppCommands::KeepOrClose AppCommands::AskToSave(TApp &app) {
  if (!S.Edits.NeedsSave(app)) return KeepOrClose::NotAsked;
  const YesNoCancel answer = S.Boxes.AskYesNoCancel("Сохранить изменения в приложении " + app.Name + "?");
  // Closed while the box was open: nothing is left to save or keep.
  if (IndexOfApp(&app) < 0) return KeepOrClose::Close;
  switch (answer) {
  case YesNoCancel::Yes:
    return SaveAppAt(app, false) ? KeepOrClose::Close : KeepOrClose::NotSaved;
  case YesNoCancel::No:
    return KeepOrClose::Close;
  case YesNoCancel::Cancel:
    break;
  }
  return KeepOrClose::Keep;
}

AppCommands::KeepOrClose AppCommands::AskToSaveScenario(const TApp *closing, bool &declined) {
  declined = false;
  const std::string name = S.Hook.UnsavedScenario ? S.Hook.UnsavedScenario(closing) : std::string();
  if (name.empty()) return KeepOrClose::NotAsked;
  switch (S.Boxes.AskYesNoCancel("Сохранить изменения в сценарии " + name + "?")) {
  case YesNoCancel::Yes:
    return S.Hook.SaveScenario && S.Hook.SaveScenario() ? KeepOrClose::Close : KeepOrClose::NotSaved;
  case YesNoCancel::No:
    declined = true;
    return KeepOrClose::Close;
  case YesNoCancel::Cancel:
    break;
  }
  return KeepOrClose::Keep;
}

void AppCommands::CloseApp() {
  if (AppCount() == 0) return;
  MenuSelection taken(S);
  PickApp();
  if (TApp *app = S.CurrentApp()) {
    // The scenario first: a save of it under a new name changes the file name the application
    // keeps, which the application's own question then offers to save.
    bool declined = false;
    const KeepOrClose scenario = AskToSaveScenario(app, declined);
    // A scenario not written has shown why; everything stays open.
    if (scenario == KeepOrClose::NotSaved) return;
    KeepOrClose answer = KeepOrClose::Keep;
    if (scenario != KeepOrClose::Keep) answer = IndexOfApp(app) < 0 ? KeepOrClose::Close : AskToSave(*app);
    // A failed save has shown its messages on the start page: they stay.
    if (answer == KeepOrClose::NotSaved) return;
    bool close = answer == KeepOrClose::Close;
    // Whoever answered the scenario's question has chosen to close already.
    if (answer == KeepOrClose::NotAsked)
      close = scenario == KeepOrClose::Close || S.Boxes.Confirm("Закрыть приложение " + app->Name + "?");
    const std::int32_t index = IndexOfApp(app);
    if (close && index >= 0) {
      for (auto &proc : app->Processors)
        proc->DisconnectServers();
      S.ForgetApp(index);
      taken.Keep();
      DeleteApp(index);
      AfterAppFreed();
      U1intf::Run(S.Hook.SetGridHeaders);
      if (declined) U1intf::Run(S.Hook.DropScenarioEdits);
    }
  }
  S.RebuildTree();
  S.View.ClearLogMemo();
  S.ClearMessageMemos();
}

bool AppCommands::CloseQuery() {
  // The scenario first, as at an application's close.
  bool declined = false;
  const KeepOrClose scenario = AskToSaveScenario(nullptr, declined);
  if (scenario == KeepOrClose::Keep || scenario == KeepOrClose::NotSaved) return false;
  bool asked = scenario == KeepOrClose::Close;
  std::vector<TApp *> open;
  for (std::int32_t i = 0; AppAt(i); ++i)
    open.push_back(AppAt(i));
  for (TApp *app : open) {
    if (IndexOfApp(app) < 0) continue;
    const KeepOrClose answer = AskToSave(*app);
    if (answer == KeepOrClose::Keep || answer == KeepOrClose::NotSaved) return false;
    asked = asked || answer == KeepOrClose::Close;
  }
  // Whoever answered a save question has chosen already.
  return asked || S.Boxes.Confirm("Закрыть программу?");
}

void AppCommands::Delete() {
  if (AppCount() == 0) return;
  MenuSelection taken(S);
  PickApp();
  TApp *app = S.CurrentApp();
  TProc *proc = S.CurProcessor;
  const std::int32_t obj = S.CurObj;
  // Deletes a component of the current processor after the question; the set keeps one at least.
  const auto component = [&](const std::string *name, const std::function<void()> &erase) {
    if (!proc || !name) return;
    if (!S.Boxes.Confirm("Удалить " + *name + "?")) return;
    if (S.CurProcessor != proc || S.CurObj != obj) return;
    taken.Keep();
    erase();
    S.CurKind = nkProc;
    S.RefreshWindow();
  };
  switch (S.CurKind) {
  case nkApp:
    if (app && S.Boxes.Confirm("Удалить приложение " + app->Name + "?")) {
      const std::int32_t index = S.CurApp;
      if (AppAt(index) != app) break;
      S.ForgetApp(index);
      taken.Keep();
      DeleteApp(index);
      AfterAppFreed();
    }
    break;
  case nkProc:
    if (TProc *target = ProcAt(app, S.CurProc);
        target && S.Boxes.Confirm("Удалить процессор " + target->Name + "?")) {
      const std::int32_t index = S.CurProc;
      if (ProcAt(S.CurrentApp(), index) != target) break;
      S.ForgetProcessor(target);
      taken.Keep();
      app->DeleteProcessor(index);
      S.CurKind = nkApp;
      S.RefreshWindow();
    }
    break;
  case nkVarSet:
    if (proc && proc->VarSetCount() == 1) {
      S.Boxes.Message("Необходим хотя бы один набор переменных!");
      return;
    }
    // A tune keeps its set: without it the tune could not be prepared, nor its file opened.
    if (proc && obj >= 0 && obj < proc->VarSetCount())
      if (const TTune *tune = TuneBoundTo(*proc, *proc->VarSets[static_cast<std::size_t>(obj)])) {
        S.Boxes.Message("Набор используется конфигурацией " + tune->Name + "!");
        return;
      }
    if (proc) component(NameAt(proc->VarSets, obj), [&] { proc->DeleteVarSet(obj); });
    break;
  case nkFormula:
    if (proc) component(NameAt(proc->EFs, obj), [&] { proc->DeleteEF(obj); });
    break;
  case nkTune:
    if (proc) component(NameAt(proc->Tunes, obj), [&] { proc->DeleteTune(obj); });
    break;
  case nkRuleSet:
    if (proc) component(NameAt(proc->RuleSets, obj), [&] { proc->DeleteRuleSet(obj); });
    break;
  case nkMnemo:
    if (proc) component(NameAt(proc->Mnemos, obj), [&] { proc->DeleteMnemo(obj); });
    break;
  case nkScript:
    if (proc) component(NameAt(proc->Scripts, obj), [&] { proc->DeleteScript(obj); });
    break;
  default:
    break;
  }
  S.RebuildTree();
  S.ClearMessageMemos();
  S.View.ClearLogMemo();
}

void AppCommands::AddProcessor() {
  if (AppCount() == 0) return;
  MenuSelection taken(S);
  if (S.CurApp == -1) S.CurApp = AppCount() - 1;
  TApp *app = S.CurrentApp();
  if (!app) return;
  TProc *proc = app->AddDefaultProcessor();
  if (!proc) return;
  taken.Keep();
  S.CurProc = app->ProcCount() - 1;
  S.CurProcessor = proc;
  S.CurObj = 0;
  S.RebuildTree();
  S.CurKind = nkProc;
  S.RefreshWindow();
}

void AppCommands::AddComponent(TComponentType type) {
  struct Target {
    TComponentType type;
    NodeKind kind;
    TDWantedAction action;
  };
  static constexpr Target kTargets[] = {{1, nkVarSet, waAddVS},   {8, nkTune, waAddTun},
                                        {2, nkFormula, waAddEST}, {3, nkRuleSet, waAddRS},
                                        {7, nkMnemo, waAddMnemo}, {6, nkScript, waAddScript}};
  const Target *target = nullptr;
  for (const Target &t : kTargets)
    if (t.type == type) target = &t;
  if (!target) return;
  if (AppCount() == 0) {
    S.Boxes.Error("Ошибка: нет открытого приложения");
    return;
  }
  // The node the menu was opened on decides; on an application node, its processor in view.
  MenuSelection taken(S);
  TProc *proc = S.ShownProcessor();
  if (!proc) {
    const TApp *app = S.CurrentApp();
    S.Boxes.Error("Ошибка: в приложении " + (app ? app->Name : std::string()) +
                  " нет процессора. Сначала добавьте процессор");
    return;
  }
  const std::int32_t index = proc->AddAndRegisterIndex(type);
  if (index < 0) return;
  taken.Keep();
  S.CurKind = target->kind;
  S.WantedAction = target->action;
  S.CurObj = index;
  if (type == 6 && S.ScriptMemo) proc->Scripts[static_cast<std::size_t>(index)]->AttachMemo(S.ScriptMemo);
  S.RebuildTree();
  S.RefreshWindow();
}

void AppCommands::DeleteVariable() {
  TProc *proc = S.CurProcessor;
  if (!proc || proc->VarCount() == 0) return;
  const int row = S.View.GridRow(Grid::ProcVars);
  const std::int32_t index = RowObjectIndex(S.VarGrid, row);
  if (index < 0 || index >= proc->VarCount()) return;
  S.CurVar = index;
  const TVar &var = proc->VarAt(index);
  const std::string tail = var.Role == vrMV ? " и ее связи и/или сторожа?" : " и ее связи?";
  if (!S.Boxes.Confirm("Удалить переменную " + var.Name + " (" + RoleText(var.Role) + ") " + tail)) return;
  if (S.CurProcessor != proc || index >= proc->VarCount()) return;
  proc->DeleteVarLinks(index);
  proc->DeleteVarWDLinks(index);
  proc->DeleteVar(index);
  if (row < S.VarGrid.RowCount()) DeleteGridRow(S.VarGrid, row);
  S.CurKind = nkProc;
  S.RefreshWindow();
}

void AppCommands::RenameApp(const std::string &name, const std::string &comment) {
  TApp *app = S.CurrentApp();
  if (!app) return;
  app->SetName(CutUtf8(name, kMaxNameBytes));
  app->SetComment(CutUtf8(comment, kMaxNameBytes));
  S.RebuildTree();
  U1intf::Run(S.Hook.ShowPageModes);
}

void AppCommands::MakeAppActive() {
  TApp *app = S.CurrentApp();
  if (!app) return;
  app->SetAllActive();
  S.View.ShowRequestedModeActive(false);
  U1intf::Run(S.Hook.ShowPageModes);
  S.RebuildTree();
  U1intf::Run(S.Hook.RefreshOperatorGrid);
}

void AppCommands::MakeProcActive() {
  TProc *proc = S.CurProcessor;
  if (!proc) return;
  proc->SetAllActive();
  S.View.ShowRequestedModeActive(true);
  U1intf::Run(S.Hook.ShowPageModes);
  S.RebuildTree();
  U1intf::Run(S.Hook.RefreshOperatorGrid);
}

void AppCommands::OpenVarPage(bool fromMenu) {
  TProc *proc = S.CurProcessor;
  if (!proc || proc->VarCount() == 0) return;
  const std::int32_t index = RowObjectIndex(S.VarGrid, S.View.GridRow(Grid::ProcVars));
  if (index < 0 || index >= proc->VarCount()) return;
  S.CurVar = index;
  if (fromMenu) S.View.HideVarAttributes();
  S.CurKind = nkVar;
  S.WantedAction = waEditVar;
  S.RefreshWindow();
}

void AppCommands::BackToApp() {
  S.CurKind = nkApp;
  S.RefreshWindow();
}

void AppCommands::Label80Click() {
  // The simulation page of the processor the page shows; on an application page, of its processor
  // that was current, else of its first. It opens as a click on its node opens it.
  TProc *proc = S.CurProcessor;
  if (TApp *app = S.CurrentApp(); S.CurKind == nkApp && app && (!proc || proc->App() != app))
    proc = ProcAt(app, 0);
  if (proc && S.CurKind != nkSimulation)
    if (const int node = S.FindNode(nkSimulation, S.CurApp, proc->ProcIndex()); node > 0) {
      S.View.SelectNode(node);
      S.SyncSelection();
      S.RefreshWindow();
    }
  S.View.ShowSimParamsTab();
}

} // namespace zr::ui
