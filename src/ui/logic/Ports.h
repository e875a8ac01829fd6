#pragma once
// What the main window's controller needs from the screen, the dialogs and the timers. The Qt
// window implements these; tests put fakes in their place.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zr {
class TApp;
} // namespace zr

namespace zr::ui {

// One node of the project tree, in display order. Kind is the node kind of the selection state.
struct TreeNode {
  std::int32_t Kind = -1;
  std::int32_t App = -1;
  std::int32_t Proc = -1;
  std::int32_t Obj = 0;
  // 0 an application, 1 a processor, 2 a component or the simulation node.
  int Level = 0;
  std::string Caption;
  int Image = 0;
};

// The grids whose selected row a command reads.
enum class Grid { ProcVars, Links, WDLinks, VarSetMembers, Servers, ProcWD };

class MainView {
public:
  virtual ~MainView() = default;
  virtual void ShowTree(const std::vector<TreeNode> &nodes) = 0;
  // The node number (1-based, display order) of the selected tree node; 0 when none is selected.
  virtual int SelectedNode() const = 0;
  // Selects the node of that number, as a click would without its handler; 0 clears the selection.
  // A view without a tree has nothing to mark.
  virtual void SelectNode(int /*number*/) {}
  // The selected row of a grid (0 is the header row); -1 when none.
  virtual int GridRow(Grid grid) const = 0;
  virtual void ShowPage(int index) = 0;
  virtual void ClearHeader() = 0;
  virtual void AppendLogMemo(const std::string &line) = 0;
  virtual void ClearMessageMemo() = 0;
  virtual void ClearLogMemo() = 0;
  // The start/stop button: "Стоп" while running, else "Старт".
  virtual void ShowRunButton(bool running) = 0;
  virtual void SetCountdownText(const std::string &text) = 0;
  virtual void SetOPCLabel(const std::string &text) = 0;
  // Sets the OPC check box; as a click would, this runs the box's handler.
  virtual void SetOPCChecked(bool checked) = 0;
  // Shows the OPC check box in that state with that label text; no handler runs.
  virtual void ShowOPCSwitch(bool checked, const std::string &label) = 0;
  virtual void SetNextActionText(const std::string &text) = 0;
  // The requested-mode box of the application page (or of the processor page) shows "Активно".
  virtual void ShowRequestedModeActive(bool processorPage) = 0;
  // Hides the variable page's attribute box.
  virtual void HideVarAttributes() = 0;
  // Shows the simulation page's parameters tab.
  virtual void ShowSimParamsTab() = 0;
};

// The signal dialog's fields: the signal kind and the four number texts.
struct SignalForm {
  int Kind = 0;
  std::string Fields[4];
};

// The answer to a question with "Да", "Нет" and "Отмена".
enum class YesNoCancel { Yes, No, Cancel };

class Dialogs {
public:
  virtual ~Dialogs() = default;
  // The new-application dialog with the suggested name; false on Cancel.
  virtual bool AskNewApp(std::string &name, std::string &comment) = 0;
  // File dialogs; false on Cancel.
  virtual bool OpenAppFile(std::string &path) = 0;
  virtual bool SaveAppFile(std::string &path) = 0;
  // OK and Cancel; true on OK.
  virtual bool Confirm(const std::string &text) = 0;
  // "Да", "Нет" and "Отмена". Without such a box: Cancel, which keeps everything as it is.
  virtual YesNoCancel AskYesNoCancel(const std::string &) { return YesNoCancel::Cancel; }
  virtual void Message(const std::string &text) = 0;
  virtual void Error(const std::string &text) = 0;
  // A warning with an OK button; a plain message where no warning box exists.
  virtual void Warning(const std::string &text) { Message(text); }
  // The signal dialog, modal; true on OK with the form as the user left it. Without one: Cancel.
  virtual bool EditSignal(SignalForm &) { return false; }
  // The offset dialog for a variable, modal; true on OK with the typed value. Without one: Cancel.
  virtual bool EditOffset(const std::string &, std::string &) { return false; }
  // The add-variable window, not modal: its "Применить" calls apply with the selector's text and
  // closes the window. Without one nothing opens.
  virtual void ShowAddVarWindow(const std::string &, const std::vector<std::string> &,
                                std::function<void(const std::string &typed)>) {}
};

// The step timer. An interval of 0 or below stops it; a positive one (re)starts it.
class StepTimer {
public:
  virtual ~StepTimer() = default;
  virtual void SetInterval(int ms) = 0;
  virtual int Interval() const = 0;
};

// The progress of a long run of steps.
class Progress {
public:
  virtual ~Progress() = default;
  virtual void Begin(int total) = 0;
  // False once the user asked to cancel.
  virtual bool Advance(int done) = 0;
  virtual void End() = 0;
};

// What later pages and windows plug in; each may stay empty.
struct Hooks {
  // Page fills by node kind.
  std::function<void()> FillAppPage, FillProcPage, RedrawGraph, RefreshIntegration, RefreshWatchdogs,
      FillVarSetHeader, ShowVarSetMembers, OpenVarPage, SetupSimPage, FillFormulaPage, ShowTune, ShowRuleSet,
      ShowMnemoFields, ShowScript, FillVarSetChoice;
  // The modes the pages show, after a command changed them or a page's "Применить": the
  // application's processors list, the actual-mode labels and the requested-mode selectors of the
  // application, processor, set and tune pages.
  std::function<void()> ShowPageModes;
  // The processor page's all-attribute table refilled for the chosen set and kind (none chosen: nothing).
  std::function<void()> RefillAllVarAttributes;
  // Grids of the main window.
  std::function<void()> SetGridHeaders, RefreshOperatorGrid, RefreshLinkValues;
  // The simulation charts of the current processor.
  std::function<void()> SetupSimCharts, AppendSimValues, ClearSimCharts;
  // The archive and the trend window.
  std::function<void()> AssignArchiveFile, WriteArchiveHeader, WriteArchiveRow, AppendOnlineTrendPoints,
      ShowTrendWindow;
  // The program's scenario: apply the action due at the time; start from the first action again;
  // load the current application's scenario.
  std::function<void(double)> ScenarioList;
  std::function<void()> ResetScenario, LoadAppScenario;
  // The scenario when an application (nullptr: the program) closes: its name when the close would
  // lose its work, else empty; its save after "Да" (false when nothing was written); after "Нет"
  // and a close that went through, what it holds is not offered again.
  std::function<std::string(const TApp *closing)> UnsavedScenario;
  std::function<bool()> SaveScenario;
  std::function<void()> DropScenarioEdits;
  // The dependency graph and the calibration page.
  std::function<void()> RestoreProcGraph, ResetCalibration;
  // The offset dialog of the calibration page for a variable (list index).
  std::function<void(std::int32_t)> EditVarInnovation;
  // Start-up steps of later pages, run in order at the end of the start-up.
  std::vector<std::function<void()>> StartUpSteps;
};

} // namespace zr::ui
