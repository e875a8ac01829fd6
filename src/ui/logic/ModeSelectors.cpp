/*
 * Maps each requested-mode selector to the component it names (the current application, the
 * current processor, or an item at CurObj in one of the processor's lists) and applies the user's
 * choice to it. ChangeReqMode finds the component through ReqModeComponent, builds the log line
 * with ReqModeSuffix, then requests the mode parsed from the text. ChangeControlMode and
 * SetRunScope act directly on the current processor and application.
 */
#include "ui/logic/ModeSelectors.h"

#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "rules/znScript.h"

namespace zr::ui {

namespace {

// A negative index or one past the end, such as a CurObj of -1, gives nullptr instead of indexing
// the vector.
template <class T> TZantComponent *ItemAt(const std::vector<std::unique_ptr<T>> &items, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
  return items[static_cast<std::size_t>(index)].get();
}

} // namespace

TZantComponent *ReqModeComponent(const U1intf &state, ReqModeTarget target) {
  TProc *proc = state.CurProcessor;
  switch (target) {
  case ReqModeTarget::App:
    return state.CurrentApp();
  case ReqModeTarget::Proc:
  // The simulation page's selector acts on the same current processor as the processor page; only
  // the log suffix differs.
  case ReqModeTarget::SimProc:
    return proc;
  case ReqModeTarget::VarSet:
    return proc ? ItemAt(proc->VarSets, state.CurObj) : nullptr;
  case ReqModeTarget::Tune:
    return proc ? ItemAt(proc->Tunes, state.CurObj) : nullptr;
  case ReqModeTarget::Formula:
    return proc ? ItemAt(proc->EFs, state.CurObj) : nullptr;
  case ReqModeTarget::Script:
    return proc ? ItemAt(proc->Scripts, state.CurObj) : nullptr;
  }
  // Reached only by a value outside the enumerators.
  return nullptr;
}

const char *ReqModeSuffix(ReqModeTarget target) {
  switch (target) {
  case ReqModeTarget::App:
    return " для приложения ";
  case ReqModeTarget::Proc:
    return " для процессора ";
  case ReqModeTarget::VarSet:
    return " для набора ";
  case ReqModeTarget::Tune:
    return " для конфигурации ";
  case ReqModeTarget::Formula:
    return " для функции ";
  case ReqModeTarget::Script:
    return " для скрипта ";
  case ReqModeTarget::SimProc:
    return " для ";
  }
  return " для ";
}

void ChangeReqMode(U1intf &state, ReqModeTarget target, std::int32_t index, const std::string &text) {
  TZantComponent *component = ReqModeComponent(state, target);
  if (!component) return;
  // The logged mode comes from the item index (0..255 is cast to a mode, anything else is
  // mdUndefined), while the requested mode comes from the text, so the two are read independently.
  const TComponentMode shown = index >= 0 && index <= 255 ? static_cast<TComponentMode>(index) : mdUndefined;
  state.LogLine("Изменение ReqMode=" + ModeText(shown) + ReqModeSuffix(target) + component->Name);
  const TComponentMode mode = ParseMode(text);
  // An unknown text requests nothing; a known one is the component's to refuse.
  if (mode != mdUndefined) component->SetReqMode(mode);
}

void ChangeControlMode(U1intf &state, std::int32_t index) {
  TProc *proc = state.CurProcessor;
  // No processor, or any index other than the manual or automatic code, leaves everything
  // untouched, including the log.
  if (!proc || (index != cmMan && index != cmAut)) return;
  if (index != proc->controlmode)
    state.LogLine(std::string(index == cmMan ? "Изменение режима управления на \"Ручной\" для "
                                             : "Изменение режима управления на \"Авт.\" для ") +
                  proc->Name);
  proc->controlmode = static_cast<TControlMode>(index);
  proc->RunSolverAlone();
  U1intf::Run(state.Hook.SetupSimPage);
}

void SetRunScope(U1intf &state, bool allProcessors) {
  if (TApp *app = state.CurrentApp()) app->PacketGo = allProcessors;
}

} // namespace zr::ui
