/*
 * Tests the navigation tree built from the open applications, their processors and components.
 * They cover caption order and indentation, node kinds, owners and images, and how a click picks
 * the current object and page and calls the fill hooks. They also cover how the selection survives
 * rebuilds and commands, what the mode label opens, empty and unknown cases, and link and watchdog
 * indices. Click and view.Selected count nodes from 1, while Nodes() is indexed from 0.
 */
#include <gmock/gmock.h>

#include "LogicFixture.h"
#include "calc/znTune.h"
#include "model/znEF.h"
#include "model/znMnemo.h"
#include "model/znVS.h"
#include "rules/znRules.h"
#include "rules/znScript.h"

namespace zr::test {
namespace {

using namespace zr::ui;

class TreeTest : public LogicTest {};

// Indents each caption by two spaces per level, so a component at level 2 reads "    name" and the
// expected list shows the hierarchy.
std::vector<std::string> Captions(const std::vector<TreeNode> &nodes) {
  std::vector<std::string> out;
  for (const TreeNode &n : nodes)
    out.push_back(std::string(static_cast<std::size_t>(n.Level) * 2, ' ') + n.Caption);
  return out;
}

TEST_F(TreeTest, ShowsEveryApplicationWithItsProcessorsAndComponentsInOrder) {
  TApp &first = Create("Первое");
  first.filestr = "/tmp/x/first.json";
  TProc &p0 = *first.Processors[0];
  p0.AddAndRegister(ctScript);
  p0.AddAndRegister(ctRuleSet)->SetReqMode(cmActive);
  p0.AddAndRegister(ctRuleSet)->SetName("Правила");
  p0.AddAndRegister(ctEF);
  p0.AddAndRegister(ctMnemo);
  logic->Commands.AddProcessor();
  Create("Второе");
  logic->Commands.AddProcessor();
  S().RebuildTree();

  // Components come out grouped by kind, not in the order they were added: the script was added
  // first but is listed last before Симуляция. A rule set's caption ends with its mode letter, and
  // an application shows only its file name, or "()" when it has none. Every new processor already
  // carries one variable set and one tune.
  EXPECT_THAT(
      Captions(view.Tree),
      ::testing::ElementsAre(
          "Первое (first.json)", "  Процессор 1", "    " + p0.VarSets[0]->Name, "    " + p0.Tunes[0]->Name,
          "    " + p0.EFs[0]->Name, "    " + p0.RuleSets[0]->Name + " (A)", "    Правила (N)",
          "    " + p0.Mnemos[0]->Name, "    " + p0.Scripts[0]->Name, "    Симуляция", "  Процессор 2",
          "    " + first.Processors[1]->VarSets[0]->Name, "    " + first.Processors[1]->Tunes[0]->Name,
          "    Симуляция", "Второе ()", "  Процессор 1", "    " + AppAt(1)->Processors[0]->VarSets[0]->Name,
          "    " + AppAt(1)->Processors[0]->Tunes[0]->Name, "    Симуляция", "  Процессор 2",
          "    " + AppAt(1)->Processors[1]->VarSets[0]->Name,
          "    " + AppAt(1)->Processors[1]->Tunes[0]->Name, "    Симуляция"));
  // 23 = first application (1 + 9 + 4) plus second (1 + 4 + 4), counting each processor node and
  // its children.
  EXPECT_EQ(S().NodeCount(), 23);
  const std::vector<TreeNode> &n = S().Nodes();
  // Kinds, owners and object indices; images by kind and mode.
  EXPECT_EQ(n[6].Kind, nkRuleSet);
  EXPECT_EQ(n[6].Obj, 1);
  EXPECT_EQ(n[6].Image, 22);
  EXPECT_EQ(n[20].App, 1);
  EXPECT_EQ(n[20].Proc, 1);
  EXPECT_EQ(n[20].Kind, nkVarSet);
  EXPECT_EQ(n[9].Kind, nkSimulation);
  EXPECT_EQ(n[9].Image, 31);
  first.SetAllActive();
  S().RebuildTree();
  // Images follow mode: after SetAllActive the first application and its processor change image,
  // while index 14, the second application, keeps the image of an inactive one.
  EXPECT_EQ(S().Nodes()[0].Image, 2);
  EXPECT_EQ(S().Nodes()[1].Image, 38);
  EXPECT_EQ(S().Nodes()[14].Image, 3); // a new application is Inactive
}

TEST_F(TreeTest, GrowsPastAHundredNodes) {
  TApp &app = Create();
  for (int i = 0; i < 60; ++i)
    app.Processors[0]->AddAndRegister(ctEF);
  for (int i = 0; i < 60; ++i)
    app.Processors[0]->AddAndRegister(ctScript);
  S().RebuildTree();
  // Application, processor, the default set and tune, 60 formulas, 60 scripts and one simulation
  // node make 125.
  ASSERT_EQ(S().NodeCount(), 2 + 2 + 120 + 1);
  // Scripts occupy 1-based nodes 65 to 124, so 124 is script index 59.
  Click(124); // the last script
  EXPECT_EQ(S().CurKind, nkScript);
  EXPECT_EQ(S().CurObj, 59);
  EXPECT_EQ(view.PageShown, pgScript);
  Click(0); // nothing selected: the last node
  EXPECT_EQ(S().CurKind, nkSimulation);
}

TEST_F(TreeTest, ClicksSelectAndDispatchToThePageOfTheNodeKind) {
  int charts = 0;
  std::vector<std::string> fills;
  // Every hook records its call, so each case can check which pages were filled, in what order,
  // and how often the charts were set up.
  Hooks &h = S().Hook;
  h.SetupSimCharts = [&] { ++charts; };
  h.FillAppPage = [&] { fills.push_back("app"); };
  h.FillProcPage = [&] { fills.push_back("proc"); };
  h.RedrawGraph = [&] { fills.push_back("graph"); };
  h.RefreshIntegration = [&] { fills.push_back("links"); };
  h.RefreshWatchdogs = [&] { fills.push_back("wd"); };
  h.FillVarSetHeader = [&] { fills.push_back("vs"); };
  h.ShowVarSetMembers = [&] { fills.push_back("members"); };
  h.ShowTune = [&] { fills.push_back("tune"); };
  h.SetupSimPage = [&] { fills.push_back("sim"); };

  TApp &app = Create();
  logic->Commands.AddProcessor();
  S().RebuildTree();
  TProc *second = app.Processors[1].get();
  // Clears the calls made by AddProcessor and RebuildTree so that only the clicks are counted.
  fills.clear();
  charts = 0;

  struct Case {
    int node;
    std::int32_t kind, proc;
    int page;
    std::vector<std::string> fills;
    int charts;
  };
  // Nodes: 1 app, 2 proc 1, 3 set, 4 tune, 5 simulation, 6 proc 2, 7 set, 8 tune, 9 simulation.
  const Case cases[] = {
      {6, nkProc, 1, pgProc, {"proc", "graph", "links", "wd"}, 0}, // already current after the add
      {2, nkProc, 0, pgProc, {"proc", "graph", "links", "wd"}, 1}, // another processor: charts anew
      {3, nkVarSet, 0, pgVarSet, {"vs", "members"}, 0},
      {4, nkTune, 0, pgTune, {"tune"}, 0},
      {9, nkSimulation, 1, pgSimulation, {"sim"}, 1},
      {1, nkApp, -1, pgApp, {"app"}, 0},
  };
  for (const Case &c : cases) {
    fills.clear();
    charts = 0;
    // Resetting the shown page makes a click that shows no page fail instead of passing on a stale
    // value.
    view.PageShown = -1;
    Click(c.node);
    EXPECT_EQ(S().CurKind, c.kind) << c.node;
    EXPECT_EQ(S().CurProc, c.proc) << c.node;
    EXPECT_EQ(view.PageShown, c.page) << c.node;
    EXPECT_EQ(fills, c.fills) << c.node;
    EXPECT_EQ(charts, c.charts) << c.node;
  }
  // The application node keeps the processor that was current.
  EXPECT_EQ(S().CurProcessor, second);
  EXPECT_EQ(S().CurApp, 0);
}

TEST_F(TreeTest, TheTreeMarksThePageShownAndKeepsItThroughARebuild) {
  TApp &app = Create();
  TProc &proc = *app.Processors[0];
  proc.AddAndRegister(ctEF)->SetName("Оценка");
  proc.AddAndRegister(ctVar)->SetName("TI_TOP");
  S().RebuildTree();
  const int formula = NodeOf(nkFormula);
  // Maps the 1-based selection to its caption, or "-" when nothing is selected.
  const auto selected = [this] { return view.Selected >= 1 ? view.Tree[view.Selected - 1].Caption : "-"; };

  // "Применить" of a page renames and rebuilds: the renamed node stays selected.
  Click(formula);
  proc.EFs[0]->SetName("Оценка 2");
  S().RebuildTree();
  EXPECT_EQ(selected(), "Оценка 2");
  // A command that opens another page marks that page's node.
  logic->Commands.BackToApp();
  EXPECT_EQ(view.Selected, NodeOf(nkApp));
  logic->Commands.Label80Click();
  EXPECT_EQ(view.Selected, NodeOf(nkSimulation));
  // The variable page has no node: the processor's stays, a rebuild included.
  Click(NodeOf(nkProc));
  // A one-row grid under a fixed header, with row 1 tagged and chosen, gives OpenVarPage a
  // variable to open.
  S().VarGrid.SetColCount(2);
  S().VarGrid.SetRowCount(2);
  S().VarGrid.SetFixedRows(1);
  S().VarGrid.SetTag(0, 1, 1);
  view.Rows[Grid::ProcVars] = 1;
  logic->Commands.OpenVarPage(false);
  ASSERT_EQ(view.PageShown, pgVar);
  EXPECT_EQ(view.Selected, NodeOf(nkProc));
  S().RebuildTree();
  EXPECT_EQ(view.Selected, NodeOf(nkProc));
  // A closed application leaves nothing selected.
  // Never saved: the save question; "Нет" closes it.
  boxes.YesNoCancelAnswers.push_back(ui::YesNoCancel::No);
  logic->Commands.CloseApp();
  EXPECT_EQ(view.Selected, 0);
}

TEST_F(TreeTest, AModeLabelOpensTheSimulationPageOfTheProcessorThePageShows) {
  TApp &first = Create("Первое");
  TApp &second = Create("Второе");
  logic->Commands.AddProcessor();
  ASSERT_EQ(second.ProcCount(), 2);
  first.Processors[0]->AddAndRegister(ctEF);
  S().RebuildTree();
  struct Case {
    int node;
    TProc *shown;
  };
  // Clicked in this order: an application page opens its processor that was current, else its first.
  const Case cases[] = {
      {NodeOf(nkProc, 1, 1), second.Processors[1].get()},
      {NodeOf(nkApp, 1), second.Processors[1].get()},
      {NodeOf(nkApp, 0), first.Processors[0].get()},
      {NodeOf(nkFormula, 0, 0), first.Processors[0].get()},
  };
  for (const Case &c : cases) {
    Click(c.node);
    view.PageShown = -1;
    logic->Commands.Label80Click();
    EXPECT_EQ(view.PageShown, pgSimulation) << c.node;
    EXPECT_EQ(S().CurKind, nkSimulation) << c.node;
    EXPECT_EQ(S().CurProcessor, c.shown) << c.node;
    EXPECT_EQ(view.Selected, NodeOf(nkSimulation, S().CurApp, c.shown->ProcIndex())) << c.node;
  }
  // An application without processors has no simulation page to open.
  while (first.ProcCount() > 0) {
    S().ForgetProcessor(first.Processors[0].get());
    first.DeleteProcessor(0);
  }
  S().RebuildTree();
  Click(NodeOf(nkApp, 0));
  view.PageShown = -1;
  logic->Commands.Label80Click();
  // No page is shown and the current node stays the application.
  EXPECT_EQ(view.PageShown, -1);
  EXPECT_EQ(S().CurKind, nkApp);
}

TEST_F(TreeTest, AnEmptyTreeIgnoresClicksAndUnknownKindsLeaveThePage) {
  Click(1);
  EXPECT_EQ(S().CurKind, -1);
  // A click on an empty tree changes nothing, and only the start page has been shown.
  EXPECT_TRUE(view.Pages.size() == 1 && view.Pages[0] == pgStart) << view.Pages.size();
  Create();
  view.PageShown = -1;
  S().CurKind = 99;
  S().RefreshWindow();
  EXPECT_EQ(view.PageShown, -1);
  // A kind whose object is gone shows nothing either.
  S().CurKind = nkFormula;
  // No formula exists, so object 0 of that kind is gone and RefreshWindow shows no page.
  S().CurObj = 0;
  S().RefreshWindow();
  EXPECT_EQ(view.PageShown, -1);
}

TEST_F(TreeTest, SelectedLinkAndWatchdogIndicesFollowThePendingAction) {
  Create();
  S().LinkGrid.SetColCount(3);
  S().LinkGrid.SetRowCount(4);
  S().LinkGrid.SetFixedRows(1);
  // A tag holds the object index plus one, so tag 3 is link 2 and tag 0 means no object.
  S().LinkGrid.SetTag(0, 1, 3); // row 1 is link 2
  S().LinkGrid.SetTag(0, 2, 0); // row 2 carries no object
  S().WDGrid = S().LinkGrid;
  struct Case {
    TDWantedAction action;
    int row;
    std::int32_t link, wd;
  };
  // An index is given only for an edit or delete of its own grid and only for a data row with a
  // tag. Adding, row 2 (tag 0), the header row 0, row -1 and row 9, past the four rows, all give
  // -1.
  const Case cases[] = {
      {waEditLink, 1, 2, -1},  {waDelLink, 1, 2, -1},    {waEditWD, 1, -1, 2},
      {waDelWD, 1, -1, 2},     {waAddLink, 1, -1, -1},   {waEditLink, 2, -1, -1},
      {waEditLink, 0, -1, -1}, {waEditLink, -1, -1, -1}, {waEditWD, 9, -1, -1},
  };
  for (const Case &c : cases) {
    S().WantedAction = c.action;
    view.Rows[Grid::Links] = c.row;
    view.Rows[Grid::WDLinks] = c.row;
    EXPECT_EQ(S().SelectedLinkIndex(), c.link) << c.action << " row " << c.row;
    EXPECT_EQ(S().SelectedWDIndex(), c.wd) << c.action << " row " << c.row;
  }
}

} // namespace
} // namespace zr::test
