/*
 * Keeps the program's list of applications in the context and the operations on it. InitAppList
 * prepares the decimal mark, the start-up variable table, the list and the file object, and does
 * so only once. NewApp and NewDefaultApp append applications, DeleteApp erases them by index, and
 * AppAt and AppWithID look them up. SetAppComponentParam sends a guarded parameter write by
 * component type to the application, one of its processors, or one of that processor's components.
 * FreeAppList releases the applications, the last one first.
 */
#include "model/znCreate.h"

#include <memory>
#include <vector>

#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znProc.h"

namespace zr {

void InitAppList(const std::string &settingsFolder) {
  Context &c = ctx();
  // An existing file object marks the list as set up, so a second call returns before the table is
  // loaded again.
  if (c.AppFile) return;
  InitDecimalSeparator(c.DecimalMark);
  c.VarStartupTable.Init(nullptr);
  c.VarStartupTable.LoadFromFile(settingsFolder + "p2var.ini");
  // NewApp may already have created the list; keeping it keeps the applications added before this
  // call.
  if (!c.AppList) c.AppList = std::make_unique<std::vector<std::unique_ptr<TApp>>>();
  c.AppFile = std::make_unique<TZantAppFile>();
  c.Busy = true;
}

void FreeAppList() {
  Context &c = ctx();
  // Deleting from the highest index down means each erase moves only slots that have already been
  // visited.
  for (std::int32_t i = AppCount() - 1; i >= 0; --i)
    DeleteApp(i);
  c.AppFile.reset();
  c.AppList.reset();
}

std::int32_t AppCount() {
  const auto &list = ctx().AppList;
  return list ? static_cast<std::int32_t>(list->size()) : 0;
}

TApp *AppAt(std::int32_t index) {
  if (index < 0 || index >= AppCount()) return nullptr;
  return (*ctx().AppList)[static_cast<std::size_t>(index)].get();
}

std::int32_t NewApp() {
  auto &list = ctx().AppList;
  if (!list) list = std::make_unique<std::vector<std::unique_ptr<TApp>>>();
  auto app = std::make_unique<TApp>();
  // The count is taken before the push, so the first application is named "Приложение 0" and the
  // second "Приложение 1".
  app->SetName("Приложение " + IntToText(AppCount()));
  list->push_back(std::move(app));
  return AppCount() - 1;
}

std::int32_t NewDefaultApp() {
  const std::int32_t index = NewApp();
  TApp *app = AppAt(index);
  // AppAt cannot give nullptr here, because NewApp has just appended at this index.
  app->AddDefaultProcessor();
  app->PrepareNeeded = true;
  return index;
}

void DeleteApp(std::int32_t index) {
  if (index < 0 || index >= AppCount()) return;
  auto &list = *ctx().AppList;
  // The application is destroyed while its emptied slot still counts in AppCount; the erase then
  // moves the later applications up by one.
  list[static_cast<std::size_t>(index)].reset();
  list.erase(list.begin() + index);
}

bool AppIDIsFree(std::int32_t id) {
  // -1 is never a list index, so AppAt gives nullptr and no application is skipped.
  return AppIDIsFree(id, -1);
}

TApp *AppWithID(std::int32_t id, const TApp *except) {
  for (std::int32_t i = 0; i < AppCount(); ++i)
    if (TApp *app = AppAt(i); app != except && app->ID == id) return app;
  return nullptr;
}

bool AppIDIsFree(std::int32_t id, std::int32_t skipIndex) {
  return AppWithID(id, AppAt(skipIndex)) == nullptr;
}

void SetAppComponentParam(std::int32_t appIndex, std::int32_t procIndex, TComponentType type,
                          std::int32_t componentIndex, const std::string &key, const std::string &value) {
  TApp *app = AppAt(appIndex);
  if (app == nullptr) return;
  if (type == ctApp) {
    app->SetParamChecked(key, value);
    return;
  }
  if (procIndex < 0 || procIndex >= app->ProcCount()) return;
  TProc &proc = *app->Processors[static_cast<std::size_t>(procIndex)];
  if (type == ctProc) {
    proc.SetParamChecked(key, value);
    return;
  }
  // Any other type is ignored, and componentIndex must lie within the processor's count for that
  // type.
  const bool routed =
      type == ctVarSet || type == ctEF || type == ctRuleSet || type == ctVar || type == ctScript;
  if (routed && componentIndex >= 0 && componentIndex < proc.ComponentCount(type))
    proc.SetComponentParamChecked(type, componentIndex, key, value);
}

} // namespace zr
