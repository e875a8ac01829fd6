#pragma once
// The project tree's commands: create, load, save, close and delete applications, add processors
// and components, delete a variable, rename, make everything active, open the variable page.
#include <map>
#include <string>

#include "model/znVocabulary.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

// Visibility of the tree menu's items by their designer names.
using MenuState = std::map<std::string, bool>;

class AppCommands {
public:
  explicit AppCommands(U1intf &state) : S(state) {}

  // The menu as it shows when requested (may make the last application current).
  MenuState PopupMenu();

  void CreateApp();
  // A load that dropped or read something in part says so in a box.
  void LoadApp();
  void SaveApp();
  void SaveAppAs();
  // An application edited since it was loaded or saved, or never saved, is offered a save first;
  // an edited scenario that would go with it, before that.
  void CloseApp();
  // The program's close question, for the scenario and each open application as CloseApp asks;
  // true when the window may close.
  bool CloseQuery();
  void Delete();
  void AddProcessor();
  // Adds a component of the type (variable set, tune, formula, rule set, mimic diagram or script)
  // to the processor of the selected node; a command that cannot add says why.
  void AddComponent(TComponentType type);
  void DeleteVariable();
  // "Применить" of the application page.
  void RenameApp(const std::string &name, const std::string &comment);
  void MakeAppActive();
  void MakeProcActive();
  // The variable page for the variable list's selected row: from the menu (fromMenu) or a double click.
  void OpenVarPage(bool fromMenu);
  // "Назад" of the processor page.
  void BackToApp();
  // A click on a mode label of the application, processor, formula or simulation page: the
  // simulation page opens on its "Параметры" tab.
  void Label80Click();

private:
  class MenuSelection;
  // Close and delete begin alike: without an application node, the last application.
  void PickApp();
  // The application a save from the tree acts on, found as PickApp finds it; the selection stays,
  // for the page shown still belongs to it. None when no application is open.
  TApp *MenuApp() const;
  void AfterAppFreed();
  // Saves the application under its file name, or under a name asked for (askName, or no file
  // yet); false when nothing was saved.
  bool SaveAppAt(TApp &app, bool askName);
  // The save question before an application closes: Close after "Да" and a save or after "Нет",
  // Keep after "Отмена", NotSaved after "Да" without a save, NotAsked when it has nothing to save.
  enum class KeepOrClose { Close, Keep, NotSaved, NotAsked };
  KeepOrClose AskToSave(TApp &app);
  // The same question for the program's scenario, when closing the application (nullptr: the
  // program) would lose its work; `declined` tells "Нет".
  KeepOrClose AskToSaveScenario(const TApp *closing, bool &declined);

  U1intf &S;
};

} // namespace zr::ui
