/*
 * Keeps the main window's selection and its project tree as a flat node list, and turns the
 * selected node kind into a page shown through the view port and filled by the plugged hooks.
 * SyncSelection and the Take/Keep/Restore calls copy a node into the Cur fields.
 * MakeProcessorCurrent and the Forget calls share OwedCharts_, so that owed charts are set up only
 * for a processor that is still current.
 */
#include "ui/logic/U1intf.h"

#include <filesystem>
#include <utility>

#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znEF.h"
#include "model/znMnemo.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVocabulary.h"
#include "rules/znRules.h"
#include "rules/znScript.h"

namespace zr::ui {

U1intf::U1intf(MainView &view, Dialogs &dialogs, StepTimer &stepTimer, Progress &progress)
    : View(view), Boxes(dialogs), Timer1(stepTimer), Steps(progress), Engine_(std::random_device{}()) {
  // The upper bound is n - 1, clamped at 0, so an n of 0 or below always draws 0.
  Random = [this](std::int32_t n) {
    return std::uniform_int_distribution<std::int32_t>(0, n > 0 ? n - 1 : 0)(Engine_);
  };
  // Without a font, about the width of an average character.
  GridTextWidth = [](const std::string &text) {
    int chars = 0;
    for (const char ch : text)
      chars += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return 7 * chars;
  };
  BindGrid("StringGrid4", &VarGrid);
  BindGrid("StringGrid5", &LinkGrid);
  BindGrid("StringGrid16", &WDGrid);
  BindGrid("StringGrid3", &ServerGrid);
  BindGrid("StringGrid17", &ProcWDGrid);
}

StringTable &U1intf::GridTable(std::string_view designerName) {
  // A bound table wins over a kept one of the same name. An unknown name gets an empty table made
  // and kept, and std::map keeps that reference valid across later inserts.
  if (const auto bound = BoundGrids_.find(designerName); bound != BoundGrids_.end()) return *bound->second;
  const auto own = OwnGrids_.find(designerName);
  if (own != OwnGrids_.end()) return own->second;
  return OwnGrids_.emplace(std::string(designerName), StringTable{}).first->second;
}

void U1intf::BindGrid(std::string_view designerName, StringTable *table) {
  // Binding again replaces the pointer, and nullptr removes only the binding: a kept table of that
  // name stays.
  if (table)
    BoundGrids_.insert_or_assign(std::string(designerName), table);
  else if (const auto bound = BoundGrids_.find(designerName); bound != BoundGrids_.end())
    BoundGrids_.erase(bound);
}

namespace {

int ModeImage(TComponentMode mode, int active, int inactive) {
  if (mode == cmActive) return active;
  if (mode == cmInactive) return inactive;
  return 0;
}

} // namespace

std::string AppCaption(const TApp &app) {
  return app.Name + " (" + std::filesystem::path(app.filestr).filename().string() + ")";
}

void U1intf::RebuildTree() {
  // The node the user had selected, found again below for the variable page.
  const int selected = View.SelectedNode();
  // Node numbers are 1-based, and outside 1..NodeCount the default TreeNode is looked for instead.
  const TreeNode before =
      selected >= 1 && selected <= NodeCount() ? Nodes_[static_cast<std::size_t>(selected - 1)] : TreeNode{};
  // Application, processor and simulation nodes keep the object index the node had before.
  const std::vector<TreeNode> old = std::move(Nodes_);
  Nodes_.clear();
  const auto add = [&](TreeNode node) {
    // These nodes take the Obj of the node at the same position in the old list: a processor node
    // at position 5 keeps old[5].Obj, or 0 past the old list's end. Component nodes carry their
    // list index.
    if (node.Kind == nkApp || node.Kind == nkProc || node.Kind == nkSimulation) {
      const std::size_t at = Nodes_.size();
      node.Obj = at < old.size() ? old[at].Obj : 0;
    }
    Nodes_.push_back(std::move(node));
  };
  for (std::int32_t a = 0; a < AppCount(); ++a) {
    TApp &app = *AppAt(a);
    add({nkApp, a, -1, 0, 0, AppCaption(app), ModeImage(app.ActMode, 2, 3)});
    for (std::int32_t p = 0; p < app.ProcCount(); ++p) {
      TProc &proc = *app.Processors[static_cast<std::size_t>(p)];
      add({nkProc, a, p, 0, 1, proc.Name, ModeImage(proc.ActMode, 38, 39)});
      const auto list = [&](const auto &items, std::int32_t kind, int image) {
        for (std::size_t i = 0; i < items.size(); ++i)
          add({kind, a, p, static_cast<std::int32_t>(i), 2, items[i]->Name, image});
      };
      list(proc.VarSets, nkVarSet, 26);
      list(proc.Tunes, nkTune, 9);
      list(proc.EFs, nkFormula, 6);
      for (std::size_t i = 0; i < proc.RuleSets.size(); ++i) {
        const TRuleSet &rs = *proc.RuleSets[i];
        add({nkRuleSet, a, p, static_cast<std::int32_t>(i), 2,
             rs.Name + (rs.ReqMode == cmActive ? " (A)" : " (N)"), 22});
      }
      list(proc.Mnemos, nkMnemo, 16);
      list(proc.Scripts, nkScript, 18);
      add({nkSimulation, a, p, 0, 2, "Симуляция", 31});
    }
  }
  View.ShowTree(Nodes_);
  // The previous selection's node is found again by kind, application, processor and object, and
  // is handed on for the variable page.
  SelectCurrentNode(FindNode(before.Kind, before.App, before.Proc, before.Obj));
}

int U1intf::FindNode(std::int32_t kind, std::int32_t app, std::int32_t proc, std::int32_t obj) const {
  // Application, processor and simulation nodes are matched without Obj, and an application node
  // also ignores the processor.
  const bool component = kind != nkApp && kind != nkProc && kind != nkSimulation;
  for (std::size_t i = 0; i < Nodes_.size(); ++i) {
    const TreeNode &n = Nodes_[i];
    if (n.Kind == kind && n.App == app && (kind == nkApp || n.Proc == proc) && (!component || n.Obj == obj))
      return static_cast<int>(i) + 1;
  }
  return 0;
}

void U1intf::SelectCurrentNode(int varPageNode) {
  // The variable page, reached from a processor or a set, has no node of its own.
  Marked_ = CurKind == nkVar ? varPageNode : FindNode(CurKind, CurApp, CurProc, CurObj);
  View.SelectNode(Marked_);
}

const TreeNode *U1intf::CommandNode() const {
  int n = View.SelectedNode();
  if (n < 1 || n > NodeCount()) n = NodeCount();
  return n < 1 ? nullptr : &Nodes_[static_cast<std::size_t>(n - 1)];
}

void U1intf::SyncSelection() {
  const TreeNode *node = CommandNode();
  if (!node) return;
  Marked_ = View.SelectedNode();
  CurKind = node->Kind;
  CurApp = node->App;
  CurProc = node->Proc;
  CurObj = node->Obj;
  // An application node has no processor (Proc -1) and leaves CurProcessor as it was.
  if (CurProc < 0) return;
  TApp *app = CurrentApp();
  if (!app || CurProc >= app->ProcCount()) return;
  MakeProcessorCurrent(app->Processors[static_cast<std::size_t>(CurProc)].get());
}

void U1intf::MakeProcessorCurrent(TProc *proc) {
  // Making the same processor current again keeps its charts untouched.
  if (proc == CurProcessor) return;
  CurProcessor = proc;
  SimChartsReady = false;
  // Inside a tree command the charts are owed instead: KeepSelection sets them up, and
  // RestoreSelection drops the debt.
  if (Taking_) {
    OwedCharts_ = proc;
    return;
  }
  Run(Hook.SetupSimCharts);
}

U1intf::Selection U1intf::TakeSelection() {
  const Selection before{CurKind, CurApp, CurProc, CurObj, CurrentApp(), CurProcessor, SimChartsReady, Marked_};
  Taking_ = true;
  OwedCharts_ = nullptr;
  SyncSelection();
  return before;
}

void U1intf::KeepSelection() {
  if (!Taking_) return;
  Taking_ = false;
  TProc *owed = std::exchange(OwedCharts_, nullptr);
  // A processor the command frees was forgotten before: it is owed nothing and is no longer current.
  if (owed && owed == CurProcessor) Run(Hook.SetupSimCharts);
}

void U1intf::RestoreSelection(const Selection &before) {
  if (!Taking_) return;
  // AppAt serves as the end test, and the processor is sought by address because before.Processor
  // may have been freed.
  const auto open = [](const TProc *proc) {
    for (std::int32_t a = 0; AppAt(a); ++a)
      for (const auto &p : AppAt(a)->Processors)
        if (p.get() == proc) return true;
    return false;
  };
  // A selection without an application passes only if none was recorded. Otherwise the same object
  // must still sit at the old index, so closing application 0 moves application 1 to 0 and fails
  // this test.
  const bool appOpen = before.App < 0 ? before.AppObject == nullptr : AppAt(before.App) == before.AppObject;
  // When something the old selection named is gone, the taken selection is kept as if the command
  // had changed something.
  if (!appOpen || (before.Processor && !open(before.Processor))) {
    KeepSelection();
    return;
  }
  Taking_ = false;
  // No charts are owed, and the restored processor gets back its old ready flag.
  OwedCharts_ = nullptr;
  CurKind = before.Kind;
  CurApp = before.App;
  CurProc = before.Proc;
  CurObj = before.Obj;
  CurProcessor = before.Processor;
  SimChartsReady = before.ChartsReady;
  Marked_ = before.Marked;
  View.SelectNode(Marked_);
}

void U1intf::MarkShownNode() {
  View.SelectNode(Marked_);
}

TProc *U1intf::ShownProcessor() {
  TApp *app = CurrentApp();
  if (!app || app->ProcCount() == 0) return nullptr;
  if (CurProc < 0 || CurProc >= app->ProcCount())
    CurProc = CurProcessor && CurProcessor->App() == app ? CurProcessor->ProcIndex() : 0;
  MakeProcessorCurrent(app->Processors[static_cast<std::size_t>(CurProc)].get());
  return CurProcessor;
}

void U1intf::RefreshWindow() {
  // A kind without its object (no processor, an index past its list) leaves the window as it is.
  TProc *proc = CurProcessor;
  const auto has = [&](std::int32_t count) { return proc && CurObj >= 0 && CurObj < count; };
  switch (CurKind) {
  case nkApp:
    if (!CurrentApp()) return;
    View.ShowPage(pgApp);
    Run(Hook.FillAppPage);
    break;
  case nkProc:
    if (!proc) return;
    View.ShowPage(pgProc);
    Run(Hook.FillProcPage);
    Run(Hook.RedrawGraph);
    Run(Hook.RefreshIntegration);
    Run(Hook.RefreshWatchdogs);
    break;
  case nkVarSet:
    if (!has(proc ? proc->VarSetCount() : 0)) return;
    Run(Hook.FillVarSetHeader);
    proc->VarSets[static_cast<std::size_t>(CurObj)]->RebuildLists();
    Run(Hook.ShowVarSetMembers);
    View.ShowPage(pgVarSet);
    break;
  case nkVar:
    // The variable page checks CurVar rather than CurObj against the processor's variable list.
    if (!proc || CurVar < 0 || CurVar >= proc->VarCount()) return;
    View.ShowPage(pgVar);
    Run(Hook.OpenVarPage);
    break;
  case nkSimulation:
    if (!proc) return;
    View.ShowPage(pgSimulation);
    Run(Hook.SetupSimPage);
    break;
  case nkFormula:
    if (!has(proc ? proc->EFCount() : 0)) return;
    View.ShowPage(pgFormula);
    Run(Hook.FillFormulaPage);
    break;
  case nkTune:
    if (!has(proc ? proc->TuneCount() : 0)) return;
    View.ShowPage(pgTune);
    Run(Hook.ShowTune);
    break;
  case nkRuleSet:
    if (!has(proc ? proc->RuleSetCount() : 0)) return;
    View.ShowPage(pgRuleSet);
    Run(Hook.ShowRuleSet);
    break;
  case nkMnemo:
    if (!has(proc ? proc->MnemoCount() : 0)) return;
    View.ShowPage(pgMnemo);
    Run(Hook.ShowMnemoFields);
    break;
  case nkScript:
    if (!has(proc ? proc->ScriptCount() : 0)) return;
    View.ShowPage(pgScript);
    Run(Hook.ShowScript);
    break;
  // Any other kind, including -1 after ClearSelection, shows nothing and leaves the tree mark as
  // it was.
  default:
    return;
  }
  // A page opened by a command rather than a click is marked in the tree as well.
  SelectCurrentNode(View.SelectedNode());
}

std::int32_t RowObjectIndex(const StringTable &grid, int row) {
  if (row < 1 || row < grid.FixedRows() || row >= grid.RowCount() || grid.ColCount() < 1) return -1;
  const std::int64_t object = grid.Tag(0, row);
  // A tag of 3 gives index 2, and a tag of 0 or below gives -1.
  return object < 1 ? -1 : static_cast<std::int32_t>(object - 1);
}

std::int32_t U1intf::SelectedLinkIndex() const {
  // The grid row counts only while an edit or delete of that kind is pending; otherwise the result
  // is -1.
  if (WantedAction != waEditLink && WantedAction != waDelLink) return -1;
  return RowObjectIndex(LinkGrid, View.GridRow(Grid::Links));
}

std::int32_t U1intf::SelectedWDIndex() const {
  if (WantedAction != waEditWD && WantedAction != waDelWD) return -1;
  return RowObjectIndex(WDGrid, View.GridRow(Grid::WDLinks));
}

TApp *U1intf::CurrentApp() const {
  return AppAt(CurApp);
}

void U1intf::ClearSelection() {
  // The tune matrix's selected cell is cleared too, while WantedAction, VarSetMember and the other
  // page fields keep their values.
  CurApp = CurProc = CurVar = TuneRow = TuneCol = CurObj = CurKind = -1;
  CurProcessor = nullptr;
}

void U1intf::ForgetApp(std::int32_t appIndex) {
  TApp *app = AppAt(appIndex);
  if (!app) return;
  // Listeners hear of every processor first and then of the application, before any reference here
  // is dropped.
  for (const auto &proc : app->Processors)
    for (const auto &told : ProcReleasing)
      told(proc.get());
  for (const auto &told : AppReleasing)
    told(app);
  Edits.Forget(app);
  for (const auto &proc : app->Processors)
    if (proc.get() == OwedCharts_) OwedCharts_ = nullptr;
  if (CurProcessor && CurProcessor->App() == app) {
    CurProcessor = nullptr;
    SimChartsReady = false;
  }
  // Freeing application 1 with CurApp 2 makes CurApp 1, while with CurApp 1 the selection loses
  // its application and processor.
  if (CurApp == appIndex) {
    CurApp = -1;
    CurProc = -1;
  } else if (CurApp > appIndex) {
    // The applications behind the freed one move up.
    --CurApp;
  }
}

void U1intf::ForgetProcessor(const TProc *proc) {
  if (proc)
    for (const auto &told : ProcReleasing)
      told(proc);
  if (proc && proc == OwedCharts_) OwedCharts_ = nullptr;
  // A null proc tells no one, and a processor other than the current one leaves the selection
  // alone.
  if (!proc || proc != CurProcessor) return;
  CurProcessor = nullptr;
  CurProc = -1;
  SimChartsReady = false;
}

void U1intf::LogLine(const std::string &text) {
  // The context's clock is used when it is plugged in, else the system time.
  const double now = ctx().Now ? ctx().Now() : SystemNow();
  LogMemoLine(LogDateTimeText(now) + " | " + text);
}

void U1intf::LogMemoLine(const std::string &line) {
  View.AppendLogMemo(line);
  // The memo always gets the line, and the day's file gets it only when a log is set.
  if (Log) Log->Append(line);
}

void U1intf::ClearMessageMemos() {
  View.ClearMessageMemo();
  View.ClearLogMemo();
}

} // namespace zr::ui
