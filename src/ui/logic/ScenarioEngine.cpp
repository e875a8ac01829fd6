/*
 * Keeps a scenario of timed actions for the current application and applies them as simulation
 * time passes. List is called with the application's time and applies the action NextAction points
 * to once its activation time has come, then moves on; TableChange rebuilds the table from the
 * scenario and recomputes NextAction. The application, processor, log and edit tracking are
 * reached only through function members, and the dialogs only through Boxes and View, each of
 * which may be empty and is checked before use. ScenarioPath, HasFile_, FileText_ and Home_ record
 * which file and application the scenario matches, which NeedsSave and UnsavedName compare
 * against.
 */
#include "ui/logic/ScenarioEngine.h"

#include <filesystem>
#include <utility>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znCreate.h"
#include "model/znProc.h"

namespace zr::ui {

namespace {

// The order here is the order in which FillTable writes each action's cells.
constexpr const char *kHeaders[] = {"№",        "Переменная",      "Набор",
                                    "Тип",      "Параметр",        "Значение параметра",
                                    "Задержка", "Время активации", "ID переменной"};
constexpr int kColumns = static_cast<int>(std::size(kHeaders));

// Splits on either slash or backslash; example: "a\b/c.scn" gives "c.scn".
std::string LastComponent(const std::string &name) {
  const std::size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

} // namespace

// Only the folder of the application's own file is searched, whatever folder the stored name
// carries; example: filestr "/data/app.x" with name "old/s.scn" gives "/data/s.scn". An empty
// name, "." or ".." gives an empty path, which LoadAppScenario treats as no scenario.
std::string AppScenarioPath(const TApp &app) {
  const std::string name = LastComponent(app.ScenarioFileName);
  if (name.empty() || name == "." || name == "..") return {};
  return (std::filesystem::path(app.filestr).parent_path() / name).string();
}

// One fixed header row and no action rows yet.
ScenarioEngine::ScenarioEngine() {
  Table.SetColCount(kColumns);
  Table.SetRowCount(1);
  Table.SetFixedRows(1);
  SetGridHeaders();
}

void ScenarioEngine::SetGridHeaders() {
  for (int c = 0; c < kColumns; ++c)
    Table.SetCell(c, 0, kHeaders[c]);
}

// Text and visibility are kept even without a View; OrdRefresh hides the label by passing back the
// kept text.
void ScenarioEngine::ShowLabel(const std::string &text, bool visible) {
  LabelText = text;
  LabelVisible = visible;
  if (View) View->ShowNextAction(LabelText, LabelVisible);
}

void ScenarioEngine::TableChange() {
  FillTable();
  OrdRefresh();
}

// Table row k shows the k-th action in run order, so rows and the positions given to ActionDel and
// ActionUpDown count from 1, with row 0 the header.
void ScenarioEngine::FillTable() {
  Scenario.Rebuild();
  const std::int32_t n = Scenario.ActionCount();
  Table.SetRowCount(n + 1);
  for (std::int32_t k = 1; k <= n; ++k) {
    const TAction &a = Scenario.RunAt(k);
    const std::string cells[kColumns] = {IntToText(a.StepNo),
                                         a.VarName,
                                         a.VarSetName,
                                         a.RoleName,
                                         a.ParamName,
                                         RunTimeFloatText(a.ParamValue),
                                         IntToText(a.StepDelay),
                                         IntToText(a.ActivationTime),
                                         IntToText(a.VarIndex)};
    for (int c = 0; c < kColumns; ++c)
      Table.SetCell(c, k, cells[c]);
  }
  if (View) View->ShowActions();
}

// A NextDue result of 0 is taken as no action left, and the label is hidden with its text kept.
void ScenarioEngine::OrdRefresh() {
  const TApp *app = CurrentApp ? CurrentApp() : nullptr;
  NextAction = Scenario.NextDue(app ? app->CurTime : 0.0);
  if (NextAction == 0)
    ShowLabel(LabelText, false);
  else
    ShowLabel("Следующий сценарий=" + IntToText(NextAction), true);
}

// At most one action is applied per call, so actions due at the same time go out on successive
// steps. The label is rewritten before the checks. Example: with 3 actions, after the third
// NextAction is 4, and each later call only rewrites the label and returns at the count check.
void ScenarioEngine::List(double time) {
  if (NextAction == 0) return;
  const TAction &a = Scenario.RunAtOrDefault(NextAction);
  ShowLabel("Следующее действие: " + IntToText(NextAction) + " " + a.ParamName + " " + FloatToText(time) +
                "  " + IntToText(a.ActivationTime),
            LabelVisible);
  if (!(a.ActivationTime <= time) || NextAction > Scenario.ActionCount()) return;
  TProc *proc = CurrentProc ? CurrentProc() : nullptr;
  // The action is passed by in any case: a failing one must not stop the ones after it.
  ++NextAction;
  if (!proc) return;
  std::string failure;
  const auto apply = [&] { failure = ApplyScenarioAction(*proc, a); };
  // A DV's value is what a run moves; every other action changes what the engineer set.
  if (Editing && a.ParamName != kParamValue)
    Editing(*proc, apply);
  else
    apply();
  // A failure is only logged; later actions still run.
  if (!failure.empty() && LogLine) LogLine(failure);
}

// TableChange has just recomputed NextAction from the time; adding or editing overrides that and
// restarts at action 1, while deleting and moving keep the recomputed value.
void ScenarioEngine::ActionAdd(const TAction &action) {
  Scenario.Add(action);
  TableChange();
  NextAction = 1;
}

void ScenarioEngine::ActionEdit(const TAction &action) {
  Scenario.Replace(action);
  TableChange();
  NextAction = 1;
}

void ScenarioEngine::ActionDel(std::int32_t position) {
  if (Scenario.Delete(position)) TableChange();
}

// The table is rebuilt even when Move refuses; the selection follows the row only when it moved.
// Example: moving row 3 up selects row 2.
void ScenarioEngine::ActionUpDown(bool up, std::int32_t position) {
  if (position < 1 || position > Scenario.ActionCount()) return;
  const bool moved = Scenario.Move(up, position);
  TableChange();
  if (moved && View) View->SelectActionRow(up ? position - 1 : position + 1);
}

void ScenarioEngine::Go(bool on) {
  Enabled = on;
  if (View) View->EnableScenario(on);
}

void ScenarioEngine::Refresh() {
  // The boxes write back what they are given, so take copies first.
  const std::string name = Scenario.ScenarioName;
  const std::string comment = Scenario.ScenarioComment;
  if (View) View->ShowScenarioTexts(name, comment);
}

void ScenarioEngine::ResetToStart() {
  NextAction = 1;
  ShowLabel("Следующее действие: 1", LabelVisible);
}

// The file is read into a copy, so a failed read leaves the old scenario, which Init then clears
// instead of running it. A missing file is only logged; app is non-null there because a non-empty
// path needs one. Go(true) only follows a successful load, so otherwise the enabled state stays as
// it was.
void ScenarioEngine::LoadAppScenario() {
  const TApp *app = CurrentApp ? CurrentApp() : nullptr;
  ScenarioPath = app ? AppScenarioPath(*app) : std::string();
  bool loaded = false;
  std::error_code ec;
  const bool found = !ScenarioPath.empty() && std::filesystem::is_regular_file(ScenarioPath, ec);
  // Only the name is stored: a scenario kept elsewhere is lost to the application, so say which.
  if (!ScenarioPath.empty() && !found)
    ctx().LogPrn.Print("Сценарий приложения " + app->Name + " не найден: нет файла " + ScenarioPath);
  if (found) {
    TScenario read = Scenario;
    try {
      read.LoadFile(ScenarioPath);
      Scenario = std::move(read);
      loaded = true;
    } catch (const std::exception &e) {
      // The application is loaded all the same; another application's scenario must not run on it.
      if (Boxes) Boxes->Error(e.what());
    }
  }
  if (loaded)
    Go(true);
  else
    Scenario.Init();
  TableChange();
  Refresh();
  // Taken after the boxes wrote back, so that what they show is what was loaded.
  if (loaded) {
    MatchesFile(ScenarioPath);
  } else {
    HasFile_ = false;
    FileText_.clear();
    Home_ = app;
  }
}

// Returns the counter, then advances it through unsigned arithmetic, so stepping past the largest
// 32-bit value wraps instead of overflowing a signed int.
std::int32_t ScenarioEngine::TakeActionID() {
  const std::int32_t id = ActionCounter;
  ActionCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(ActionCounter) + 1u);
  return id;
}

// Returns whether a name was given; without one the scenario is still reset and detached from any
// file, but not enabled.
bool ScenarioEngine::NewScenario(const std::string &name, const std::string &comment) {
  Scenario.Init();
  Scenario.ScenarioName = name;
  Scenario.ScenarioComment = comment;
  HasFile_ = false;
  FileText_.clear();
  Home_ = CurrentApp ? CurrentApp() : nullptr;
  Refresh();
  if (!name.empty()) Go(true);
  // Also without a name: the page must not keep showing the rows of the scenario just reset.
  TableChange();
  return !name.empty();
}

int ScenarioEngine::SelectedRow() const {
  return View ? View->SelectedActionRow() : -1;
}

// True when there is no scenario; otherwise only a yes answer, and with no Boxes the answer is no.
bool ScenarioEngine::AskReplace() {
  if (!Scenario.Exists()) return true;
  return Boxes && Boxes->AskYesNo("Предупреждение", "Текущий сценарий будет удален. Продолжить?");
}

void ScenarioEngine::CreateClick() {
  if (!AskReplace()) return;
  if (Boxes) Boxes->ShowNewScenario();
}

// A failing LoadFile throws out of this method before Scenario, ScenarioPath or the application's
// file name change. On cancel the table and texts are still refreshed and NextAction reset, but
// the file state is kept.
void ScenarioEngine::LoadClick() {
  if (!AskReplace() || !Boxes) return;
  std::string path = AppFolder();
  const bool chosen = Boxes->OpenScenarioFile(path);
  if (chosen) {
    TScenario read = Scenario;
    read.LoadFile(path);
    Scenario = std::move(read);
    ScenarioPath = path;
    Go(true);
    // The box may have let a tick change the selection: take the application as it is now.
    if (TApp *app = CurrentApp ? CurrentApp() : nullptr)
      app->ScenarioFileName = std::filesystem::path(path).filename().string();
  }
  TableChange();
  Refresh();
  NextAction = 1;
  if (!chosen) return;
  MatchesFile(path);
  // The application now names this file: told over the loaded scenario, as a save tells.
  TellIfOutsideAppFolder("загружен из файла", path);
}

// The file is written only when the save box gives a path; the table and texts are refreshed
// either way.
void ScenarioEngine::SaveClick() {
  if (!Boxes) return;
  if (!Scenario.Exists()) {
    Boxes->Information(kNoScenarioText);
    return;
  }
  std::string path = AppFolder();
  if (Boxes->SaveScenarioFile(path)) WriteFile(path, true);
  TableChange();
  Refresh();
}

std::string ScenarioEngine::AppFolder() const {
  const TApp *app = CurrentApp ? CurrentApp() : nullptr;
  if (!app || app->filestr.empty()) return {};
  return std::filesystem::path(app->filestr).parent_path().string();
}

// Both folders go through weakly_canonical so differing spellings of one folder compare equal; if
// either call fails the notice is shown anyway.
void ScenarioEngine::TellIfOutsideAppFolder(const std::string &done, const std::string &path) {
  const TApp *app = CurrentApp ? CurrentApp() : nullptr;
  const std::string folder = AppFolder();
  if (!app || folder.empty() || !Boxes) return;
  std::error_code ec, ec2;
  const auto chosen = std::filesystem::weakly_canonical(std::filesystem::path(path).parent_path(), ec);
  const auto home = std::filesystem::weakly_canonical(folder, ec2);
  if (!ec && !ec2 && chosen == home) return;
  Boxes->Information("Сценарий " + done + " " + path + ", но приложение " + app->Name +
                     " ищет свой сценарий только в папке своего файла (" + folder +
                     "): при загрузке приложения этот сценарий не будет найден.");
}

// FileText_ is the text NeedsSave compares against; Home_ marks the application the scenario
// belongs to.
void ScenarioEngine::MatchesFile(const std::string &path) {
  ScenarioPath = path;
  HasFile_ = true;
  FileText_ = Scenario.SaveText();
  Home_ = CurrentApp ? CurrentApp() : nullptr;
}

// A chosen path gets ".scn" unless it already ends in "scn"; example: "run" becomes "run.scn". The
// file is written before the state records it, so a throwing save changes none of it. A
// written-back file does not rename the application's scenario.
void ScenarioEngine::WriteFile(std::string path, bool chosen) {
  if (chosen && (path.size() < 3 || path.compare(path.size() - 3, 3, "scn") != 0)) path += ".scn";
  Scenario.SaveFile(path);
  MatchesFile(path);
  if (TApp *app = CurrentApp ? CurrentApp() : nullptr; app && chosen)
    app->ScenarioFileName = std::filesystem::path(path).filename().string();
  if (chosen) TellIfOutsideAppFolder("сохранен в файл", path);
}

bool ScenarioEngine::NeedsSave() const {
  // A scenario never saved has no text to match: a save writes at least its three header lines.
  return Scenario.Exists() && Scenario.SaveText() != FileText_;
}

// With more than one application open, closing one other than Home_ reports nothing; with one
// open, any close reports.
std::string ScenarioEngine::UnsavedName(const TApp *closing) const {
  if (!NeedsSave()) return {};
  if (closing && closing != Home_ && AppCount() > 1) return {};
  return Scenario.ScenarioName;
}

// False when the save box is cancelled or the write throws, with the error shown in a box.
bool ScenarioEngine::SaveBeforeClose() {
  // A file chosen by the engineer is completed and named as "Сохранить сценарий" does; the file
  // the scenario came from is written back as it is named.
  const bool choose = !HasFile_;
  std::string path = choose ? AppFolder() : ScenarioPath;
  if (choose && !(Boxes && Boxes->SaveScenarioFile(path))) return false;
  try {
    WriteFile(path, choose);
  } catch (const std::exception &e) {
    if (Boxes) Boxes->Error(e.what());
    return false;
  }
  return true;
}

// Takes the current text as saved, so NeedsSave is false until the next change.
void ScenarioEngine::DropEdits() {
  FileText_ = Scenario.SaveText();
}

// Once cleared, UnsavedName reports nothing for any closing application while more than one is
// open.
void ScenarioEngine::AppReleasing(const TApp *app) {
  if (Home_ == app) Home_ = nullptr;
}

void ScenarioEngine::MoveSelected(bool up) {
  ActionUpDown(up, SelectedRow());
}

// Needs a scenario and a current processor; ShowStep(false, 0) opens the step box for a new
// action.
void ScenarioEngine::AddClick() {
  if (!Scenario.Exists()) {
    if (Boxes) Boxes->Information(kNoScenarioText);
    return;
  }
  if (!CurrentProc || !CurrentProc() || !Boxes) return;
  Boxes->ShowStep(false, 0);
}

// Row 0 is the header and -1 means no view, so both do nothing.
void ScenarioEngine::DeleteClick() {
  const int row = SelectedRow();
  if (row <= 0) return;
  if (!Scenario.Exists()) {
    if (Boxes) Boxes->Information(kNoScenarioText);
    return;
  }
  if (Scenario.ActionCount() > 0 && row <= Scenario.ActionCount()) ActionDel(row);
}

// The header row, -1 and rows past the last action open nothing; otherwise the step box edits that
// action.
void ScenarioEngine::TableDoubleClick() {
  const int row = SelectedRow();
  if (row <= 0 || row > Scenario.ActionCount() || !Boxes) return;
  Boxes->ShowStep(true, row);
}

} // namespace zr::ui
