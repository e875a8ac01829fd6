/*
 * Lays out graph nodes on an integer area by lowering a cost. The cost adds the squared length of
 * each link (doubled when it points left), the inverse squared distance of every ordered pair of
 * nodes, the inverse squared distances to the four borders, and one large penalty when a linked
 * node lies on a link's line. OracleArrange marks the enabled nodes that a valid link touches,
 * scatters them at random, moves each in three passes to the cheapest free point of a k by k grid,
 * and then centres them in the area. Nodes not marked keep their places.
 */
#include "MolecOracle.h"

#include <algorithm>
#include <cmath>

namespace zr::test {

namespace {

// Links with an end outside the node list are skipped, both in the cost and in the marking.
bool Valid(const OracleGraph &g, const OracleLink &l) {
  const auto n = static_cast<std::int32_t>(g.Nodes.size());
  return l.From >= 0 && l.From < n && l.To >= 0 && l.To < n;
}

double Sq(double a, double b, double c, double d) {
  return (a - c) * (a - c) + (b - d) * (b - d);
}

// A run with |dx| below 1e-6 gets slope 1000; dir is 1 when b's Y is greater than a's, otherwise
// -1.
void SlopeOf(const OracleNode &a, const OracleNode &b, double &slope, int &dir) {
  const double dx = double(b.X) - double(a.X);
  const double dy = double(b.Y) - double(a.Y);
  slope = std::fabs(dx) < 1e-6 ? 1000.0 : dy / dx;
  dir = dy > 0 ? 1 : -1;
}

// A square of half-side Radius with inclusive edges; r is 64-bit, so n.X ± r is computed in 64
// bits.
bool Inside(const OracleNode &n, std::int32_t x, std::int32_t y) {
  const std::int64_t r = n.Radius;
  return n.X - r <= x && x <= n.X + r && n.Y - r <= y && y <= n.Y + r;
}

// The search runs from the last node down, so the highest index wins where squares overlap;
// unmarked nodes are ignored.
std::int32_t NodeAt(const OracleGraph &g, std::int32_t x, std::int32_t y) {
  for (std::int32_t i = std::int32_t(g.Nodes.size()) - 1; i >= 0; --i)
    if (g.Nodes[size_t(i)].Linked && Inside(g.Nodes[size_t(i)], x, y)) return i;
  return -1;
}

// A node on a border adds 10000 in place of a division by zero; one 10 units away adds 0.01.
double Border(double pos, double bound) {
  const double d = pos - bound;
  return d * d == 0 ? 10000.0 : 1.0 / (d * d);
}

// nearbyint in the default mode: 2.5 gives 2 and 3.5 gives 4.
std::int32_t Round(double x) {
  return static_cast<std::int32_t>(std::nearbyint(x)); // the default mode ties to even
}

} // namespace

double OracleTotalCost(const OracleGraph &g) {
  double c = 0;
  for (const OracleLink &l : g.Links) {
    if (!Valid(g, l)) continue;
    const OracleNode &a = g.Nodes[size_t(l.From)], &b = g.Nodes[size_t(l.To)];
    const double d2 = Sq(a.X, a.Y, b.X, b.Y);
    // From (10,0) to (7,4): d2 = 9 + 16 = 25, and because b.X < a.X the link adds 50.
    c += b.X < a.X ? 2 * d2 : d2;
  }
  for (size_t i = 0; i < g.Nodes.size(); ++i)
    for (size_t j = 0; j < g.Nodes.size(); ++j) {
      if (i == j) continue;
      const double d2 = Sq(g.Nodes[i].X, g.Nodes[i].Y, g.Nodes[j].X, g.Nodes[j].Y);
      // Each pair is counted in both orders; coincident nodes add 1000 in place of a division by
      // zero.
      c += d2 == 0 ? 1000.0 : 1.0 / d2;
    }
  for (const OracleNode &n : g.Nodes) {
    double b = Border(n.X, g.XMin);
    b += Border(n.X, g.XMax);
    b += Border(n.Y, g.YMin);
    b += Border(n.Y, g.YMax);
    c += b;
  }
  bool cross = false;
  for (const OracleLink &l : g.Links) {
    if (!Valid(g, l)) continue;
    for (size_t i = 0; i < g.Nodes.size(); ++i) {
      if (std::int32_t(i) == l.From || std::int32_t(i) == l.To || !g.Nodes[i].Linked) continue;
      double s1, s2;
      int d1, d2;
      SlopeOf(g.Nodes[size_t(l.From)], g.Nodes[i], s1, d1);
      SlopeOf(g.Nodes[size_t(l.From)], g.Nodes[size_t(l.To)], s2, d2);
      // Both slopes are taken from the link's From node, so a node beyond To on the same ray
      // counts as well.
      if (std::fabs(s1 - s2) < 1e-6 && d1 * d2 > 0) cross = true;
    }
  }
  // The penalty is added once, however many nodes lie on link lines.
  if (cross) c += 100000000.0;
  return c;
}

void OracleArrange(OracleGraph &g, const std::function<std::int32_t(std::int32_t)> &random) {
  if (g.Nodes.empty()) return;
  for (OracleNode &n : g.Nodes)
    n.Linked = false;
  for (const OracleLink &l : g.Links)
    if (Valid(g, l)) g.Nodes[size_t(l.From)].Linked = g.Nodes[size_t(l.To)].Linked = true;
  int linked = 0;
  for (OracleNode &n : g.Nodes) {
    // A disabled node is never marked, even when a link touches it.
    if (!n.Enabled) n.Linked = false;
    linked += n.Linked;
  }
  if (linked == 0) return;
  // With 3 marked nodes, k = round(sqrt(9)) = 3 and gx is a quarter of the width, so grid X values
  // are XMin + round(u * gx) for u from 1 to 3, one spacing in from each border.
  const std::int32_t k = Round(std::sqrt(3.0 * linked));
  const double gx = double(g.XMax - g.XMin) / (k + 1), gy = double(g.YMax - g.YMin) / (k + 1);
  // draw keeps random away from a zero or negative width and gives 0 then.
  auto draw = [&](std::int32_t n) { return n <= 0 ? 0 : random(n); };
  for (OracleNode &n : g.Nodes) {
    if (!n.Linked) continue;
    if (!n.FixedX) n.X = g.XMin + draw(g.XMax - g.XMin);
    if (!n.FixedY) n.Y = g.YMin + draw(g.YMax - g.YMin);
  }
  for (int pass = 0; pass < 3; ++pass)
    for (size_t t = 0; t < g.Nodes.size(); ++t) {
      OracleNode &n = g.Nodes[t];
      if (!n.Linked) continue;
      // The start position is kept so that the node can go back if no grid point is free.
      const std::int32_t fromX = n.X, fromY = n.Y;
      double best = 1e20;
      bool found = false;
      std::int32_t bx = 0, by = 0;
      for (std::int32_t u = 1; u <= k; ++u) {
        if (!n.FixedX) n.X = g.XMin + Round(u * gx);
        // With Y fixed, only X moves along the grid, at the node's own Y, skipping points inside
        // another marked node's square.
        if (n.FixedY) {
          bool taken = false;
          for (size_t i = 0; i < g.Nodes.size(); ++i)
            if (i != t && g.Nodes[i].Linked && Inside(g.Nodes[i], n.X, fromY)) taken = true;
          if (taken) continue;
          n.Y = fromY;
          // Each candidate point costs a full OracleTotalCost over the whole graph.
          const double c = OracleTotalCost(g);
          if (c < best) best = c, bx = n.X, by = n.Y, found = true;
          continue;
        }
        for (std::int32_t v = 1; v <= k; ++v) {
          const std::int32_t cy = g.YMin + Round(v * gy);
          // Points inside any marked node's square are skipped.
          if (NodeAt(g, n.X, cy) >= 0) continue;
          n.Y = cy;
          const double c = OracleTotalCost(g);
          if (c < best) best = c, bx = n.X, by = n.Y, found = true;
        }
      }
      if (found) {
        n.X = bx;
        n.Y = by;
      } else {
        n.X = fromX;
        n.Y = fromY;
      }
    }
  // The bounds start at the opposite edges, so the first marked node sets them.
  std::int32_t minX = g.XMax, maxX = g.XMin, minY = g.YMax, maxY = g.YMin;
  for (const OracleNode &n : g.Nodes) {
    if (!n.Linked) continue;
    minX = std::min(minX, n.X), maxX = std::max(maxX, n.X);
    minY = std::min(minY, n.Y), maxY = std::max(maxY, n.Y);
  }
  // Centres the marked nodes' box in the area, dividing with truncation: on 0..100 with nodes
  // spanning 10..60, (100 - 70) / 2 = 15 moves them to 25..75.
  const std::int32_t sx = (g.XMin + g.XMax - minX - maxX) / 2, sy = (g.YMin + g.YMax - minY - maxY) / 2;
  for (OracleNode &n : g.Nodes)
    if (n.Linked) n.X += sx, n.Y += sy;
}

} // namespace zr::test
