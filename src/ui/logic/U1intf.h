#pragma once
// The main window's selection state, its project tree as a flat node list, and the dispatch from a
// node kind to its page. Qt-free: the window reaches the screen through the ports.
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/sortgrid.h"
#include "ui/logic/DayLog.h"
#include "ui/logic/EditTracker.h"
#include "ui/logic/Ports.h"

namespace zr {
class TApp;
class TProc;
class ScriptEditor;
} // namespace zr

namespace zr::ui {

// The pending dialog action: what a page or dialog was opened for.
enum TDWantedAction : std::int32_t {
  waNoAction,
  waEditProcWD,
  waAddVar,
  waEditVar,
  waDelVar,
  waAddTun,
  waEditTun,
  waAddEST,
  waAddVS,
  waDelVS,
  waAddVar2VS,
  waVSetEditVar,
  waAddInpVar,
  waAddOutpVar,
  waAddServer,
  waEditServer,
  waDelServer,
  waProbeRead,
  waProbeWrite,
  waAddLink,
  waEditLink,
  waDelLink,
  waAddWD,
  waEditWD,
  waDelWD,
  waAddRS,
  waEditRS,
  waAddMnemo,
  waEditMnemo,
  waAddScript,
  waEditScript,
  waAddCoin
};

// Node kinds of the project tree and the selection.
enum NodeKind : std::int32_t {
  nkApp = 1,
  nkProc = 2,
  nkVarSet = 3,
  nkVar = 14,
  nkSimulation = 18,
  nkFormula = 21,
  nkTune = 24,
  nkRuleSet = 25,
  nkMnemo = 26,
  nkScript = 27
};

// Pages of the main window's page control, by index.
enum Page : int {
  pgStart = 0,
  pgApp = 1,
  pgProc = 2,
  pgVarSet = 3,
  pgTune = 4,
  pgFormula = 5,
  pgSimulation = 6,
  pgRuleSet = 7,
  pgRelation = 8,
  pgVar = 9,
  pgMnemo = 10,
  pgScript = 11
};

class U1intf {
public:
  U1intf(MainView &view, Dialogs &dialogs, StepTimer &stepTimer, Progress &progress);

  MainView &View;
  Dialogs &Boxes;
  StepTimer &Timer1;
  Progress &Steps;
  Hooks Hook;

  std::int32_t CurApp = -1;
  std::int32_t CurProc = -1;
  TProc *CurProcessor = nullptr;
  std::int32_t CurKind = -1;
  std::int32_t CurObj = -1;
  std::int32_t CurVar = -1;
  // The selected cell of the tune page's model matrix.
  std::int32_t TuneRow = -1;
  std::int32_t TuneCol = -1;
  TDWantedAction WantedAction = waNoAction;
  // The set member opened on the variable page (its position, 1-based), and the Order of the
  // variable the page edits, found again after every box; -1 when none.
  std::int32_t VarSetMember = -1;
  std::int32_t EditedVarOrder = -1;
  // The rule-set page: the rule whose terms are shown, the condition and the action open in the
  // term dialog (-1 for a new one).
  std::int32_t SelectedRule = 0;
  std::int32_t SelectedCondition = -1;
  std::int32_t SelectedAction = -1;
  // The last key typed into the formula page's output selector.
  char32_t LastOutputKey = 0;

  // The simulation charts are built for the current processor.
  bool SimChartsReady = false;
  // A run was started and its points go to the charts.
  bool TrendRun = false;
  // Archive state shared with the archive writers.
  bool ArchiveOn = false;
  bool ArchiveHeaderWritten = false;
  std::string ArchiveFileName;

  // The processor page's variable list, the links grid and the MV-watchdog grid; each data row's
  // column 0 carries its item's list index plus 1.
  StringTable VarGrid;
  StringTable LinkGrid;
  StringTable WDGrid;
  // Every grid of the main window by its designer name ("StringGrid14"): a table a page bound,
  // else one kept here, made at first use. The three above are bound from the start.
  StringTable &GridTable(std::string_view designerName);
  // A page that keeps a grid's table itself binds it here (nullptr unbinds).
  void BindGrid(std::string_view designerName, StringTable *table);
  // The pixel width of a text in the grids' font; the window plugs in its font's measure.
  std::function<int(const std::string &text)> GridTextWidth;
  // The servers grid and the processor watchdog grid.
  StringTable ServerGrid;
  StringTable ProcWDGrid;
  // The server the server dialog works on.
  std::int32_t SelectedServer = -1;

  // The script page's memo, handed to every script the window adds or loads.
  ScriptEditor *ScriptMemo = nullptr;
  // The application file; the window plugs in the file reader (the index of the loaded
  // application, -1 on failure) and writer.
  std::function<std::int32_t(const std::string &path)> LoadAppFile;
  // Why the reader refused the last file (empty when it gave no reason).
  std::function<std::string()> LoadFailure;
  // What the last load that succeeded dropped or read in part: its "Ошибка чтения" lines.
  std::function<std::vector<std::string>()> LoadLosses;
  std::function<bool(std::int32_t appIndex, const std::string &path)> SaveAppFile;
  // What a load of the file the last save wrote would drop or read in part, as it would report it.
  std::function<std::vector<std::string>()> SaveLosses;
  // A uniform draw of 0..n-1, for generated names.
  std::function<std::int32_t(std::int32_t n)> Random;

  DayLog *Log = nullptr;
  // Which open applications the engineer edited since they were loaded or saved.
  EditTracker Edits;

  // The node table: node number n is Nodes[n - 1].
  const std::vector<TreeNode> &Nodes() const { return Nodes_; }
  std::int32_t NodeCount() const { return static_cast<std::int32_t>(Nodes_.size()); }

  void RebuildTree();
  // The node a tree command acts on: the one the tree marks, else the last; none in an empty tree.
  const TreeNode *CommandNode() const;
  void SyncSelection();

  // The selection as a tree command found it, with the tree's mark and the simulation charts' state.
  struct Selection {
    std::int32_t Kind = -1, App = -1, Proc = -1, Obj = -1;
    const TApp *AppObject = nullptr;
    TProc *Processor = nullptr;
    bool ChartsReady = false;
    int Marked = 0;
  };
  // A tree command takes the selection from the node the menu was opened on, as SyncSelection
  // does; a processor it makes current gets its simulation charts only when the command keeps the
  // selection, so that a command ending without a change finds the charts of the page shown as
  // they were. Returns the selection it found.
  Selection TakeSelection();
  // The command changed something: the selection it took stays, and a processor it made current
  // gets its charts. A processor it frees is forgotten first (ForgetApp, ForgetProcessor) and gets
  // none.
  void KeepSelection();
  // The command ended without a change: the selection, the charts' state and the tree's mark are
  // put back, so that every page shown acts on its own object again. When what they name closed
  // meanwhile, the selection taken stays.
  void RestoreSelection(const Selection &before);
  // The tree marks the node of the page shown again, after a command that took no selection.
  void MarkShownNode();
  // The processor a command for the selected node acts on: the node's own, and on an application
  // node the current processor when it belongs to that application, else its first. It becomes
  // current; none when the application has no processor.
  TProc *ShownProcessor();
  void RefreshWindow();
  // The number of the node of that kind, application, processor and object (the object counts for
  // component nodes only); 0 when there is none.
  int FindNode(std::int32_t kind, std::int32_t app, std::int32_t proc, std::int32_t obj = 0) const;
  std::int32_t SelectedLinkIndex() const;
  std::int32_t SelectedWDIndex() const;

  // The current application; none when CurApp is outside the list.
  TApp *CurrentApp() const;
  // Every selection field to "none".
  void ClearSelection();
  // Called before an application or a processor is freed: drops the selection's references into it.
  void ForgetApp(std::int32_t appIndex);
  void ForgetProcessor(const TProc *proc);
  // Told of every processor about to be freed (alone or with its application).
  std::vector<std::function<void(const TProc *)>> ProcReleasing;
  // Told of every application about to be freed.
  std::vector<std::function<void(const TApp *)>> AppReleasing;
  // Told of every application loaded from its file, once it knows that file.
  std::vector<std::function<void(TApp *)>> AppLoaded;

  // "<date> <time> | <text>" to the log memo and the day's file.
  void LogLine(const std::string &text);
  // One line to the log memo and the day's file, as it stands.
  void LogMemoLine(const std::string &line);
  void ClearMessageMemos();
  // Runs a hook when it is plugged in.
  static void Run(const std::function<void()> &hook) {
    if (hook) hook();
  }

private:
  // The tree marks the node of the selection (none when it has none); the variable page, which
  // has no node, marks `varPageNode`.
  void SelectCurrentNode(int varPageNode);
  // Another processor becomes current: its simulation charts are set up anew (once a tree
  // command keeps its selection).
  void MakeProcessorCurrent(TProc *proc);
  // The node the tree marked for the page shown: the one taken or marked last.
  int Marked_ = 0;
  // Between TakeSelection and its keeping or putting back; the processor whose charts wait.
  bool Taking_ = false;
  TProc *OwedCharts_ = nullptr;
  std::map<std::string, StringTable *, std::less<>> BoundGrids_;
  std::map<std::string, StringTable, std::less<>> OwnGrids_;
  std::vector<TreeNode> Nodes_;
  std::mt19937 Engine_;
};

// The list index stored in a grid row's object number (column 0's tag minus 1); -1 for a row
// outside the table or below the first data row, or an object number below 1.
std::int32_t RowObjectIndex(const StringTable &grid, int row);

// An application as the tree names it: its name and, in parentheses, its file's name.
std::string AppCaption(const TApp &app);

} // namespace zr::ui
