#include "LogicFixture.h"
#include "model/znEF.h"
#include "model/znVar.h"
#include "ui/logic/GraphTab.h"

namespace zr::test {
namespace {

using namespace zr::ui;

class GraphTabTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    tab = std::make_unique<GraphTab>(S());
    Create("A");
    S().Random = [](std::int32_t n) { return n / 3; };
  }
  void TearDown() override {
    LogicTest::TearDown(); // the shutdown still tells the page of the freed processors
    tab.reset();
  }
  // A processor with three variables; the first two joined by a formula.
  TProc &Joined(TApp &app) {
    TProc &proc = *app.Processors.back();
    for (int i = 0; i < 3; ++i)
      proc.AddAndRegister(ctVar);
    auto &ef = static_cast<TEF &>(*proc.AddAndRegister(ctEF));
    ef.pvnum = 1;
    ef.pvid[1] = 0;
    ef.pvorder[1] = proc.Vars[0]->Order;
    ef.k[1] = 2;
    ef.outputid = 1;
    ef.outputorder = proc.Vars[1]->Order;
    return proc;
  }
  void Select(TProc &proc) {
    S().CurApp = 0;
    S().CurProcessor = &proc;
  }
  std::unique_ptr<GraphTab> tab;
};

TEST_F(GraphTabTest, BuildStoresLaidOutPositionsAndUnplacedOnes) {
  TProc &proc = Joined(*AppAt(0));
  proc.Vars[0]->Role = vrCV;
  Select(proc);
  tab->BuildProcGraph();
  const TMolecGraf &g = tab->Graf;
  ASSERT_EQ(g.NodeCount(), 3);
  ASSERT_EQ(g.LinkCount(), 1);
  EXPECT_EQ(g.Nodes[0].Key, proc.Vars[0]->Order);
  EXPECT_EQ(g.Nodes[0].Caption, proc.Vars[0]->Name);
  EXPECT_EQ(g.Nodes[0].FillColor, 0xE0FFE0);
  EXPECT_EQ(g.Links[0].Color, 0x8000);
  EXPECT_EQ(g.Links[0].Caption, "2");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(proc.Vars[size_t(i)]->X, g.Nodes[size_t(i)].X) << i;
    EXPECT_EQ(proc.Vars[size_t(i)]->Y, g.Nodes[size_t(i)].Y) << i;
  }
  EXPECT_GT(proc.Vars[0]->X, 0);
  EXPECT_EQ(proc.Vars[2]->X, -1); // takes no part: stays unplaced
  EXPECT_EQ(proc.Vars[2]->Y, -1);
}

TEST_F(GraphTabTest, MovesGoOnlyToTheBoundProcessorAndStopWhenItIsFreed) {
  TApp &app = *AppAt(0);
  TProc &first = Joined(app);
  Select(first);
  tab->BuildProcGraph();
  TProc &second = *app.AddProcessor();
  second.AddAndRegister(ctVar);
  Select(second); // the picture still shows the first processor's graph
  const TMolec node = tab->Graf.Nodes[0];
  tab->MouseMove(node.X, node.Y);
  tab->MouseUp(node.X, node.Y);
  tab->MouseUp(250, 260);
  EXPECT_EQ(first.Vars[0]->X, 250);
  EXPECT_EQ(first.Vars[0]->Y, 260);
  EXPECT_EQ(second.Vars[0]->X, 0);
  // A deleted variable's node resolves to nothing; the others still store.
  S().CurProcessor = &first;
  const TMolec other = tab->Graf.Nodes[1];
  first.DeleteVar(2);
  tab->MouseMove(other.X, other.Y);
  tab->MouseUp(other.X, other.Y);
  tab->MouseUp(40, 50);
  EXPECT_EQ(first.Vars[1]->X, 40);
  // Freeing the processor drops the binding: later clicks write nowhere.
  S().ForgetProcessor(&first);
  EXPECT_EQ(tab->BoundProcessor(), nullptr);
  app.DeleteProcessor(0);
  tab->MouseMove(40, 50);
  tab->MouseUp(40, 50);
  tab->MouseUp(90, 90);
  EXPECT_EQ(second.Vars[0]->X, 0);
}

TEST_F(GraphTabTest, ClosingTheApplicationDropsTheBinding) {
  Select(Joined(*AppAt(0)));
  tab->BuildProcGraph();
  S().ForgetApp(0);
  EXPECT_EQ(tab->BoundProcessor(), nullptr);
}

TEST_F(GraphTabTest, RestoreShowsStoredPositionsAndALongLayoutCanBeCancelled) {
  TProc &proc = Joined(*AppAt(0));
  proc.Vars[0]->X = 11;
  proc.Vars[0]->Y = 12;
  proc.Vars[1]->X = 13;
  proc.Vars[1]->Y = 14;
  Select(proc);
  tab->RestoreProcGraph();
  EXPECT_EQ(tab->Graf.Nodes[0].X, 11);
  EXPECT_EQ(tab->Graf.Nodes[1].Y, 14);
  EXPECT_TRUE(tab->Graf.Nodes[2].Linked); // no layout yet
  // Every clock reading is a second later: the progress shows at once, and Cancel stores nothing.
  std::int64_t now = 0;
  ctx().MonotonicNs = [&] { return now += 1'000'000'000; };
  progress.CancelAt = 2;
  const bool busyBefore = ctx().Busy;
  tab->BuildProcGraph();
  EXPECT_EQ(progress.Total, 6);
  EXPECT_EQ(progress.Ends, 1);
  EXPECT_EQ(ctx().Busy, busyBefore);
  EXPECT_EQ(proc.Vars[0]->X, 11);
  EXPECT_EQ(proc.Vars[1]->Y, 14);
  EXPECT_EQ(tab->Graf.Nodes[0].X, 11);
}

} // namespace
} // namespace zr::test
