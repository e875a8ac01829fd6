#pragma once
// The program's scenario on the simulation page: the scenario with its run order and action table,
// the next action and its applying on each step, the edits, the tab's seven buttons and the reload
// with each application. Qt-free: the tab and the boxes are reached through the ports below.
#include <cstdint>
#include <functional>
#include <string>

#include "files/znScenario.h"
#include "model/sortgrid.h"

namespace zr {
class TApp;
class TProc;
} // namespace zr

namespace zr::ui {

// The "Сценарий" tab.
class ScenarioView {
public:
  virtual ~ScenarioView() = default;
  virtual void ShowNextAction(const std::string &text, bool visible) = 0;
  // The buttons that need a scenario, the table and the two text boxes.
  virtual void EnableScenario(bool on) = 0;
  virtual void ShowScenarioTexts(const std::string &name, const std::string &comment) = 0;
  // Shows the action table as it is now.
  virtual void ShowActions() = 0;
  // The selected table row (0 is the header row); 0 or -1 when none is selected.
  virtual int SelectedActionRow() const = 0;
  virtual void SelectActionRow(int row) = 0;
};

// The boxes and dialogs the scenario commands open; each is modal.
class ScenarioDialogs {
public:
  virtual ~ScenarioDialogs() = default;
  // Yes and No; true on Yes.
  virtual bool AskYesNo(const std::string &title, const std::string &text) = 0;
  // File dialogs over ".scn" files; false on Cancel. The path comes in as the folder to start in
  // (empty: the dialog's own choice) and goes out as the file chosen.
  virtual bool OpenScenarioFile(std::string &path) = 0;
  virtual bool SaveScenarioFile(std::string &path) = 0;
  virtual void Information(const std::string &text) = 0;
  virtual void Error(const std::string &text) = 0;
  virtual void ShowNewScenario() = 0;
  // The step dialog: to add actions, or to edit the one at the run position.
  virtual void ShowStep(bool edit, std::int32_t position) = 0;
};

inline constexpr const char *kNoScenarioText = "Создайте или загрузите сценарий.";

class ScenarioEngine {
public:
  ScenarioEngine();

  // Where the engine finds the selection and the log; each may stay empty (no application, no
  // processor, nothing logged).
  std::function<TApp *()> CurrentApp;
  std::function<TProc *()> CurrentProc;
  std::function<void(const std::string &)> LogLine;
  // Applies an action that edits the application (a limit, an optimisation switch, a mode), so
  // that it counts as the engineer's edit although a run applies it. Empty: applied as it is.
  std::function<void(TProc &, const std::function<void()> &apply)> Editing;
  ScenarioView *View = nullptr;
  ScenarioDialogs *Boxes = nullptr;

  TScenario Scenario;
  // The run position of the next action; 0 when no further one.
  std::int32_t NextAction = 0;
  // The file last loaded or saved.
  std::string ScenarioPath;
  // The number the next action made in the step dialog gets.
  std::int32_t ActionCounter = 0;
  // The action table in run order; row 0 holds the headers.
  StringTable Table;
  std::string LabelText = "Следующее действие: 0";
  bool LabelVisible = true;
  bool Enabled = false;

  void SetGridHeaders();
  // Run order, activation times and table rebuilt, then the next action searched.
  void TableChange();
  // The table filled again from the scenario as it stands, the next action left alone: after
  // the window's grids were cleared.
  void FillTable();
  void OrdRefresh();
  // Shows the next action and applies it when due at the time; at most one per call.
  void List(double time);
  void ActionAdd(const TAction &action);
  void ActionEdit(const TAction &action);
  void ActionDel(std::int32_t position);
  void ActionUpDown(bool up, std::int32_t position);
  void Go(bool on);
  void Refresh();
  // The run's reset to the start.
  void ResetToStart();
  // Reloads the current application's scenario from its folder, or empties the scenario.
  void LoadAppScenario();
  // The name and comment boxes write back on every change.
  void NameChanged(const std::string &text) { Scenario.ScenarioName = text; }
  void CommentChanged(const std::string &text) { Scenario.ScenarioComment = text; }
  // A number for a new action.
  std::int32_t TakeActionID();
  // The new-scenario dialog's "Применить": true when a scenario now exists.
  bool NewScenario(const std::string &name, const std::string &comment);

  // Work the scenario holds that no file has: it was made and never saved, or what a save would
  // write differs from what was last loaded or saved. A run writes nothing a save writes.
  bool NeedsSave() const;
  // The scenario's name when closing the application (nullptr: the program) would lose such
  // work, else empty. It outlives an application it did not come with while others stay open.
  std::string UnsavedName(const TApp *closing) const;
  // "Да" at a close: writes the file the scenario was loaded from or last saved to, or asks for
  // one when it never had a file. False when nothing was written; a failure has shown its box.
  bool SaveBeforeClose();
  // "Нет" at a close that went through: what the scenario holds now is not offered again.
  void DropEdits();
  // An application is about to be freed.
  void AppReleasing(const TApp *app);

  // The tab's buttons and the table's double click.
  void CreateClick();
  void LoadClick();
  void SaveClick();
  void UpClick() { MoveSelected(true); }
  void DownClick() { MoveSelected(false); }
  void AddClick();
  void DeleteClick();
  void TableDoubleClick();

private:
  // The scenario matches the file at the path now, with the current application as its home.
  void MatchesFile(const std::string &path);
  // Writes the scenario to the path; a path the engineer chose gets ".scn" when it lacks it and is
  // named in the current application. Raises zr::Error when the file cannot be written.
  void WriteFile(std::string path, bool chosen);
  void ShowLabel(const std::string &text, bool visible);
  void MoveSelected(bool up);
  int SelectedRow() const;
  bool AskReplace();
  // The folder of the current application's file, where it looks for its scenario; empty when it
  // has no file.
  std::string AppFolder() const;
  // Says so when a file the engineer chose to save to or load from lies where the application,
  // which keeps only the file's name, will not look for it. `done` tells what became of the file.
  void TellIfOutsideAppFolder(const std::string &done, const std::string &path);

  // What a save wrote or a load gave, as a save would write it; empty for a scenario never saved.
  std::string FileText_;
  // The scenario was loaded from or saved to ScenarioPath.
  bool HasFile_ = false;
  // The application the scenario came with or was last saved or loaded in.
  const TApp *Home_ = nullptr;
};

// The scenario file an application names: its last path component in the folder of the
// application file; empty for no name, "." or "..".
std::string AppScenarioPath(const TApp &app);

} // namespace zr::ui
