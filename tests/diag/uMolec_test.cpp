#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "diag/uMolec.h"
#include "support/MolecOracle.h"
#include "support/RecordingCanvas.h"

namespace zr {
namespace {

// A graph of nodes at the given centres (all linked) in a 0..400 x 0..300 area.
void Place(TMolecGraf &g, std::initializer_list<std::pair<int, int>> centres) {
  g.XMax = 400;
  g.YMax = 300;
  for (auto [x, y] : centres)
    g.AddNode(x, y, -1);
}

TEST(MolecCost, EachTermOnTinyFixtures) {
  TMolecGraf g;
  Place(g, {{100, 100}, {130, 140}, {50, 100}, {100, 100}});
  // A link to the right costs its squared length, one to the left twice that.
  EXPECT_EQ(g.LinkCost(0, 1), 2500);
  EXPECT_EQ(g.LinkCost(0, 2), 2 * 2500);
  EXPECT_EQ(g.LinkCost(2, 0), 2500);
  // Pairs: 1/d², and 1000 on one centre.
  EXPECT_DOUBLE_EQ(g.PairCost(0, 1), 1.0 / 2500);
  EXPECT_EQ(g.PairCost(0, 3), 1000);
  // Borders: 1/d² to each of the four bounds; 10000 on a bound.
  EXPECT_DOUBLE_EQ(g.BorderCost(0), 1.0 / 10000 + 1.0 / 90000 + 1.0 / 10000 + 1.0 / 40000);
  g.Nodes[2].X = 0;
  EXPECT_DOUBLE_EQ(g.BorderCost(2), 10000 + 1.0 / 160000 + 1.0 / 10000 + 1.0 / 40000);
}

TEST(MolecCost, CollinearityCountsOnceOnTheHalfLine) {
  struct Case {
    int x, y;
    bool crossed;
    const char *what;
  };
  const Case cases[] = {
      {160, 180, true, "beyond the target on the half-line"},
      {115, 120, true, "between source and target"},
      {70, 60, false, "behind the source"},
      {160, 181, false, "off the line"},
  };
  for (const Case &c : cases) {
    TMolecGraf g;
    Place(g, {{100, 100}, {130, 140}, {c.x, c.y}, {300, 100}});
    g.AddLink(0, 1);
    EXPECT_EQ(g.CrossCost(), c.crossed ? 1e8 : 0) << c.what;
  }
  // A horizontal link catches every node on its line, on both sides; a second case adds nothing.
  TMolecGraf g;
  Place(g, {{100, 100}, {200, 100}, {50, 100}, {300, 100}});
  g.AddLink(0, 1);
  EXPECT_EQ(g.CrossCost(), 1e8);
  // A node that takes no part in the layout is not checked.
  g.Nodes[2].Linked = g.Nodes[3].Linked = false;
  EXPECT_EQ(g.CrossCost(), 0);
}

TEST(MolecCost, TotalSumsEveryTermAndSkipsBrokenLinks) {
  TMolecGraf g;
  Place(g, {{100, 100}, {200, 150}});
  g.AddLink(0, 1);
  g.AddLink(0, 7); // an end outside the list counts nothing
  const double expected = 12500 + 2 * g.PairCost(0, 1) + g.BorderCost(0) + g.BorderCost(1) + g.CrossCost();
  EXPECT_DOUBLE_EQ(g.TotalCost(), expected);
}

TEST(MolecLayout, NoLinkChangesNothing) {
  TMolecGraf g;
  Place(g, {{10, 20}, {30, 40}});
  int draws = 0;
  g.Random = [&](std::int32_t) { return ++draws; };
  EXPECT_TRUE(g.Arrange());
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(g.LinkedCount, 0);
  EXPECT_EQ(g.Nodes[0].X, 10);
  EXPECT_EQ(g.Nodes[1].Y, 40);
}

TEST(MolecLayout, TwoLinkedNodesLandOnTheTwoByTwoGridCentred) {
  TMolecGraf g;
  g.XMax = 300;
  g.YMax = 300;
  g.AddNodes(3);
  g.AddLink(0, 1);
  g.Random = [](std::int32_t n) { return n / 2; };
  ASSERT_TRUE(g.Arrange());
  EXPECT_EQ(g.LinkedCount, 2);
  EXPECT_FALSE(g.Nodes[2].Linked);
  EXPECT_EQ(g.Nodes[2].X, -1); // not placed
  // k = 2: grid lines at 100 and 200; the link points right on one row, then the pair is centred.
  const TMolec &a = g.Nodes[0], &b = g.Nodes[1];
  EXPECT_LT(a.X, b.X);
  EXPECT_EQ(a.Y, b.Y);
  EXPECT_EQ(b.X - a.X, 100);
  EXPECT_EQ(a.X + b.X, 300);
  EXPECT_EQ(2 * a.Y, 300);
}

TEST(MolecLayout, NodeWithEveryCandidateCoveredKeepsItsPosition) {
  // A radius covering the area: every probe finds the node itself, so no candidate is ever taken.
  TMolecGraf g;
  g.XMax = g.YMax = 200;
  g.AddNodes(2);
  g.AddLink(0, 1);
  for (TMolec &n : g.Nodes)
    n.Radius = 1000;
  std::int32_t next = 40;
  g.Random = [&](std::int32_t) { return next += 10; };
  ASSERT_TRUE(g.Arrange());
  // Starts (50, 60) and (70, 80), shifted to the centre by (40, 30).
  EXPECT_EQ(g.Nodes[0].X, 90);
  EXPECT_EQ(g.Nodes[0].Y, 90);
  EXPECT_EQ(g.Nodes[1].X, 110);
  EXPECT_EQ(g.Nodes[1].Y, 110);
}

TEST(MolecLayout, CancelStopsAfterThePlacementAsked) {
  TMolecGraf g;
  g.XMax = g.YMax = 300;
  g.AddNodes(4);
  g.AddLink(0, 1);
  g.AddLink(2, 3);
  int asked = 0, total = 0;
  EXPECT_FALSE(g.Arrange([&](std::int32_t done, std::int32_t all) {
    asked = done;
    total = all;
    return done < 5;
  }));
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(total, 12);
}

// Random graphs with unlinked, disabled and pinned nodes and a broken link now and then.
test::OracleGraph RandomGraph(std::mt19937 &rng, int n) {
  test::OracleGraph g;
  g.XMax = 200 + int(rng() % 600);
  g.YMax = 150 + int(rng() % 400);
  for (int i = 0; i < n; ++i) {
    test::OracleNode node;
    node.X = int(rng() % 300) - 1;
    node.Y = int(rng() % 300) - 1;
    node.Enabled = rng() % 10 != 0;
    node.FixedX = rng() % 12 == 0;
    node.FixedY = rng() % 12 == 0;
    node.Radius = rng() % 5 == 0 ? int(rng() % 80) : 25;
    g.Nodes.push_back(node);
  }
  const int links = n == 0 ? 0 : int(rng() % (2 * n + 1));
  for (int j = 0; j < links; ++j)
    g.Links.push_back({int(rng() % (n + 1)), int(rng() % n)});
  return g;
}

TEST(MolecLayout, FastSearchEqualsThePlainStepsToTheBit) {
  std::mt19937 shapes(20260615);
  for (int trial = 0; trial < 120; ++trial) {
    const int n = 1 + int(shapes() % 30);
    test::OracleGraph plain = RandomGraph(shapes, n);
    TMolecGraf fast;
    fast.XMax = plain.XMax;
    fast.YMax = plain.YMax;
    for (const test::OracleNode &o : plain.Nodes) {
      fast.AddNode(o.X, o.Y, -1);
      TMolec &m = fast.Nodes.back();
      m.Enabled = o.Enabled;
      m.FixedX = o.FixedX;
      m.FixedY = o.FixedY;
      m.Radius = o.Radius;
    }
    for (const test::OracleLink &l : plain.Links)
      fast.AddLink(l.From, l.To);
    const unsigned seed = shapes();
    std::mt19937 a(seed), b(seed);
    fast.Random = [&](std::int32_t m) { return std::int32_t(a() % std::uint32_t(m)); };
    ASSERT_TRUE(fast.Arrange());
    test::OracleArrange(plain, [&](std::int32_t m) { return std::int32_t(b() % std::uint32_t(m)); });
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(fast.Nodes[size_t(i)].X, plain.Nodes[size_t(i)].X) << "trial " << trial << " node " << i;
      ASSERT_EQ(fast.Nodes[size_t(i)].Y, plain.Nodes[size_t(i)].Y) << "trial " << trial << " node " << i;
    }
  }
}

TEST(MolecMouse, ClickAndClickMovesANode) {
  TMolecGraf g;
  Place(g, {{100, 100}, {200, 100}});
  g.MouseMove(110, 90); // hover
  EXPECT_EQ(g.Mode, 1);
  EXPECT_EQ(g.Picked, 0);
  EXPECT_EQ(g.Nodes[0].State, 1);
  g.MouseMove(112, 92); // still inside: nothing
  EXPECT_EQ(g.Mode, 1);
  g.MouseUp(112, 92); // pick up
  EXPECT_EQ(g.Mode, 2);
  EXPECT_EQ(g.Nodes[0].State, 2);
  g.MouseMove(300, 250); // the node does not follow
  EXPECT_EQ(g.Nodes[0].X, 100);
  g.MouseUp(300, 250); // drop
  EXPECT_EQ(g.Mode, 0);
  EXPECT_EQ(g.Nodes[0].State, 0);
  EXPECT_EQ(g.Nodes[0].X, 300);
  EXPECT_EQ(g.Nodes[0].Y, 250);
  // Leaving a hovered node returns to idle; a release in idle does nothing.
  g.MouseMove(200, 100);
  g.MouseMove(10, 10);
  EXPECT_EQ(g.Mode, 0);
  EXPECT_EQ(g.Picked, -1);
  EXPECT_EQ(g.Nodes[1].State, 0);
  g.MouseUp(10, 10);
  EXPECT_EQ(g.Nodes[1].X, 200);
}

TEST(MolecMouse, RebuildMidDragReturnsToIdleAndAStaleIndexIsIgnored) {
  TMolecGraf g;
  Place(g, {{100, 100}, {200, 100}, {300, 100}});
  g.MouseMove(300, 100);
  g.MouseUp(300, 100);
  ASSERT_EQ(g.Mode, 2);
  g.Clear();
  EXPECT_EQ(g.Mode, 0);
  EXPECT_EQ(g.Picked, -1);
  g.AddNode(50, 50, 7);
  g.MouseUp(60, 60); // idle: nothing
  EXPECT_EQ(g.Nodes[0].X, 50);
  // A picked index that no longer names a node, whatever set it, is dropped.
  g.Mode = 2;
  g.Picked = 2;
  g.MouseUp(70, 70);
  EXPECT_EQ(g.Mode, 0);
  EXPECT_EQ(g.Nodes[0].X, 50);
  g.Mode = 1;
  g.Picked = 5;
  g.MouseMove(10, 10);
  EXPECT_EQ(g.Mode, 0);
}

TEST(MolecGraf, KeysAndHits) {
  TMolecGraf g;
  Place(g, {{100, 100}, {120, 100}});
  g.AddNode(400, 400, 7);
  g.AddNode(500, 500, 7);
  EXPECT_EQ(g.KeyOf(1), 1); // a negative key becomes the index
  EXPECT_EQ(g.Nodes[1].Caption, "1");
  EXPECT_EQ(g.FindNodeByKey(7), 3);
  EXPECT_EQ(g.FindNodeByKey(8), -1);
  EXPECT_EQ(g.KeyOf(4), -1);
  // The square's bounds belong to it; the higher index wins; unlinked nodes are not hit.
  EXPECT_EQ(g.NodeAt(75, 125), 0);
  EXPECT_EQ(g.NodeAt(110, 100), 1);
  g.Nodes[1].Linked = false;
  EXPECT_EQ(g.NodeAt(110, 100), 0);
  EXPECT_EQ(g.NodeAt(126, 100), -1);
}

// A picture of fixed size that records what is drawn on it.
class RecordingImage : public IMolecImage {
public:
  std::int32_t Width() const override { return 400; }
  std::int32_t Height() const override { return 300; }
  ISimCanvas &ResizePicture() override {
    ++resized;
    return canvas;
  }
  ISimCanvas &Canvas() override { return canvas; }
  void Changed() override { ++changed; }
  test::RecordingCanvas canvas;
  int resized = 0, changed = 0;
};

TEST(MolecDraw, LinksUnderNodesCaptionsPlacedAndUnplacedNodesSkipped) {
  TMolecGraf g;
  RecordingImage image;
  g.SetImage(&image);
  Place(g, {{100, 100}, {200, 100}, {-1, -1}});
  g.Nodes[0].Caption = "FC";            // 12 px: centred
  g.Nodes[1].Caption = "TEMPERATURE_1"; // 78 px: from the circle's left edge
  g.Nodes[1].FillColor = 0xE0FFE0;
  g.AddLink(0, 1);
  g.Links[0].Caption = "0.5";
  g.Links[0].Color = 0x8000;
  g.AddLink(1, 2); // to an unplaced node: not drawn
  g.Redraw();
  const auto &calls = image.canvas.Calls;
  EXPECT_EQ(image.resized, 1);
  EXPECT_EQ(calls.front(), "brush FFFFFF");
  EXPECT_EQ(calls[1], "fill 0,0,400,300");
  const auto lines = image.canvas.Starting("line 100,100");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "line 100,100 175,100"); // to the target circle's rim
  EXPECT_EQ(image.canvas.Starting("ellipse").size(), 2u);
  EXPECT_EQ(image.canvas.Starting("text 155,105 0.5").size(), 1u);
  const auto texts = image.canvas.Starting("text");
  EXPECT_EQ(texts[texts.size() - 2], "text 94,94 FC");
  EXPECT_EQ(texts.back(), "text 175,94 TEMPERATURE_1");
  // The arrow comes before the circles.
  const auto at = [&](const std::string &prefix) {
    return std::find_if(calls.begin(), calls.end(),
                        [&](const std::string &c) { return c.rfind(prefix, 0) == 0; }) -
           calls.begin();
  };
  EXPECT_LT(at("line 100,100"), at("ellipse"));
  // Hovering colours the node, picking it up colours it again.
  image.canvas.Calls.clear();
  g.MouseMove(200, 100);
  EXPECT_EQ(image.canvas.Starting("brush").back(), "brush 99BCBC");
  g.MouseUp(200, 100);
  EXPECT_EQ(image.canvas.Starting("brush").back(), "brush 66AA66");
  g.MouseUp(300, 200);
  EXPECT_EQ(image.resized, 2); // the drop redraws the whole picture
  EXPECT_EQ(image.canvas.Starting("ellipse 275,175,325,225").size(), 1u);
}

} // namespace
} // namespace zr
