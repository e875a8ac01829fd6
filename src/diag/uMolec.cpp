/*
 * Lays out a directed graph of nodes inside the rectangle XMin..XMax by YMin..YMax and runs a
 * hover, pick and drop mouse machine over it. Arrange marks the nodes that some valid link
 * touches, scatters them at random, gives every one of them three turns of PlaceNode, then centres
 * them. PlaceNode tries a k by k grid, scores each free cell with PartialCost and checks only the
 * cheapest ones against TotalCost. The Linked flag that Arrange sets also decides which nodes
 * NodeAt and CrossTriple can see. MouseMove and MouseUp share Mode and Picked.
 */
#include "diag/uMolec.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/znConvert.h"

namespace zr {

namespace {
// BestCost before any candidate has been checked; any real total below it replaces it.
constexpr double kNoCost = 1e20;
// Added at most once, however many collinear triples there are.
constexpr double kCrossPenalty = 100000000.0;
// Used in place of 1/0 when two nodes share a spot.
constexpr double kCoincidentPair = 1000.0;
constexpr double kOnBorder = 10000.0;
constexpr int kPasses = 3;
// Unit roundoff of a double.
constexpr double kRoundoff = std::numeric_limits<double>::epsilon() / 2;

// For example d2 = 4 gives 0.25; whenZero replaces the division by zero.
double InverseSquare(double d2, double whenZero) {
  return d2 == 0 ? whenZero : 1.0 / d2;
}

// For example pos 10 and bound 0 give 1/100 = 0.01.
double BorderTerm(std::int32_t pos, std::int32_t bound) {
  const double d = static_cast<double>(pos) - static_cast<double>(bound);
  return InverseSquare(d * d, kOnBorder);
}
} // namespace

double SquaredDistance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  // Differences of 32-bit values fit a double exactly; their squares stay exact below 2^26.
  const double dx = static_cast<double>(x1) - static_cast<double>(x2);
  const double dy = static_cast<double>(y1) - static_cast<double>(y2);
  return dx * dx + dy * dy;
}

// Widened to 64 bits so that cx + r cannot overflow; for X = 100 and Radius 25 it accepts x from
// 75 to 125.
bool TMolec::Contains(std::int32_t x, std::int32_t y) const {
  const std::int64_t cx = X, cy = Y, r = Radius;
  return cx - r <= x && x <= cx + r && cy - r <= y && y <= cy + r;
}

TMolecGraf::~TMolecGraf() {
  Clear();
}

// Sets Attached even for a null image; Arrange checks both before it reads the size or redraws.
void TMolecGraf::SetImage(IMolecImage *image) {
  Image = image;
  Attached = true;
}

// The new node's index is the count before the append; a negative key takes that index, and the
// caption is the index as text.
void TMolecGraf::AddNode(std::int32_t x, std::int32_t y, std::int32_t key) {
  const std::int32_t index = NodeCount();
  TMolec &node = Nodes.emplace_back(this);
  node.X = x;
  node.Y = y;
  node.Key = key < 0 ? index : key;
  node.Caption = IntToText(index);
}

void TMolecGraf::AddNodes(std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i)
    AddNode(-1, -1, -1);
}

// The ends are not checked here; ValidLink filters out bad ones wherever links are used.
void TMolecGraf::AddLink(std::int32_t from, std::int32_t to) {
  TMolecLink &link = Links.emplace_back(this);
  link.FromNode = from;
  link.ToNode = to;
}

void TMolecGraf::Clear() {
  Nodes.clear();
  Links.clear();
  // The picked index would name a node of the next graph.
  Mode = 0;
  Picked = -1;
}

void TMolecGraf::SetNodeCapacity(std::int32_t n) {
  if (n > 0) Nodes.reserve(static_cast<std::size_t>(n));
}

void TMolecGraf::SetLinkCapacity(std::int32_t n) {
  if (n > 0) Links.reserve(static_cast<std::size_t>(n));
}

// Searches from the end, so with duplicate keys the node added last wins; -1 when no node has the
// key.
std::int32_t TMolecGraf::FindNodeByKey(std::int32_t key) const {
  for (std::int32_t i = NodeCount() - 1; i >= 0; --i)
    if (Nodes[static_cast<std::size_t>(i)].Key == key) return i;
  return -1;
}

std::int32_t TMolecGraf::KeyOf(std::int32_t index) const {
  return ValidNode(index) ? Nodes[static_cast<std::size_t>(index)].Key : -1;
}

// The topmost, that is the last, linked node whose square holds the point; unlinked nodes are
// never hit.
std::int32_t TMolecGraf::NodeAt(std::int32_t x, std::int32_t y) const {
  for (std::int32_t i = NodeCount() - 1; i >= 0; --i) {
    const TMolec &node = Nodes[static_cast<std::size_t>(i)];
    if (node.Linked && node.Contains(x, y)) return i;
  }
  return -1;
}

// ---- Cost ----

double TMolecGraf::LinkCost(std::int32_t from, std::int32_t to) const {
  const TMolec &a = Nodes[static_cast<std::size_t>(from)];
  const TMolec &b = Nodes[static_cast<std::size_t>(to)];
  const double d2 = SquaredDistance(a.X, a.Y, b.X, b.Y);
  // A link whose target lies left of its source costs double, for example 25 becomes 50.
  return b.X < a.X ? 2 * d2 : d2;
}

double TMolecGraf::PairCost(std::int32_t i, std::int32_t j) const {
  const TMolec &a = Nodes[static_cast<std::size_t>(i)];
  const TMolec &b = Nodes[static_cast<std::size_t>(j)];
  return InverseSquare(SquaredDistance(a.X, a.Y, b.X, b.Y), kCoincidentPair);
}

double TMolecGraf::BorderCost(std::int32_t i) const {
  const TMolec &n = Nodes[static_cast<std::size_t>(i)];
  // For a node at x 10, y 50 in 0..100 this is 1/100 + 1/8100 + 1/2500 + 1/2500.
  double c = BorderTerm(n.X, XMin);
  c += BorderTerm(n.X, XMax);
  c += BorderTerm(n.Y, YMin);
  c += BorderTerm(n.Y, YMax);
  return c;
}

TMolecSlope TMolecGraf::Slope(std::int32_t a, std::int32_t b) const {
  const TMolec &p = Nodes[static_cast<std::size_t>(a)];
  const TMolec &q = Nodes[static_cast<std::size_t>(b)];
  const double dx = static_cast<double>(q.X) - static_cast<double>(p.X);
  const double dy = static_cast<double>(q.Y) - static_cast<double>(p.Y);
  TMolecSlope s;
  // Near-vertical lines get slope 1000; Direction is the sign of dy, and dy of 0 counts as -1.
  s.Slope = std::fabs(dx) < 1e-6 ? 1000.0 : dy / dx;
  s.Direction = dy > 0 ? 1 : -1;
  return s;
}

bool TMolecGraf::CrossTriple(const TMolecLink &link, std::int32_t i) const {
  // Node i counts when it is linked, is neither end, and the line from the source to it has the
  // link's slope and the same Direction.
  if (i == link.FromNode || i == link.ToNode || !Nodes[static_cast<std::size_t>(i)].Linked) return false;
  const TMolecSlope toNode = Slope(link.FromNode, i);
  const TMolecSlope toTarget = Slope(link.FromNode, link.ToNode);
  return std::fabs(toNode.Slope - toTarget.Slope) < 1e-6 && toNode.Direction * toTarget.Direction > 0;
}

// Returns at the first triple found, so the term is either 0 or the whole penalty.
double TMolecGraf::CrossCost() const {
  for (const TMolecLink &link : Links) {
    if (!ValidLink(link)) continue;
    for (std::int32_t i = 0; i < NodeCount(); ++i)
      if (CrossTriple(link, i)) return kCrossPenalty;
  }
  return 0;
}

// Pairs are summed in both orders, so each unordered pair is counted twice.
double TMolecGraf::TotalCost() const {
  double c = 0;
  for (const TMolecLink &link : Links)
    if (ValidLink(link)) c += LinkCost(link.FromNode, link.ToNode);
  const std::int32_t n = NodeCount();
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j)
      if (i != j) c += PairCost(i, j);
  for (std::int32_t i = 0; i < n; ++i)
    c += BorderCost(i);
  c += CrossCost();
  return c;
}

// Differs from TotalCost only by terms that do not move with t. That is why the pairs are doubled,
// and why the penalty applies when t is a link end, t is the middle node, or crossElsewhere holds.
double TMolecGraf::PartialCost(std::int32_t t, bool crossElsewhere) const {
  double c = 0;
  bool cross = crossElsewhere;
  for (const TMolecLink &link : Links) {
    if (!ValidLink(link)) continue;
    if (link.FromNode == t || link.ToNode == t) {
      c += LinkCost(link.FromNode, link.ToNode);
      for (std::int32_t i = 0; !cross && i < NodeCount(); ++i)
        cross = CrossTriple(link, i);
    } else if (!cross) {
      cross = CrossTriple(link, t);
    }
  }
  double pairs = 0;
  for (std::int32_t j = 0; j < NodeCount(); ++j)
    if (j != t) pairs += PairCost(t, j);
  c += 2 * pairs;
  c += BorderCost(t);
  if (cross) c += kCrossPenalty;
  return c;
}

// ---- Layout ----

std::int32_t TMolecGraf::Draw(std::int32_t n) {
  // Without a source every node starts at XMin, YMin unless it is fixed.
  if (n <= 0 || !Random) return 0;
  return Random(n);
}

namespace {
struct Candidate {
  std::int32_t X;
  std::int32_t Y;
  double Score;
};
} // namespace

// The grid search for one node. Every candidate is scored by the terms that involve the node; the
// full cost, summed as the plain search sums it, is taken only where rounding could reorder the
// candidates, so the result is the plain search's to the bit.
void TMolecGraf::PlaceNode(std::int32_t t, std::int32_t k, double gx, double gy) {
  TMolec &node = Nodes[static_cast<std::size_t>(t)];
  const std::int32_t fromX = node.X, fromY = node.Y;
  BestCost = kNoCost;

  // Is there a collinear triple that does not involve t? It does not change while t moves.
  bool crossElsewhere = false;
  for (const TMolecLink &link : Links) {
    if (crossElsewhere) break;
    if (!ValidLink(link) || link.FromNode == t || link.ToNode == t) continue;
    for (std::int32_t i = 0; i < NodeCount(); ++i)
      if (i != t && CrossTriple(link, i)) {
        crossElsewhere = true;
        break;
      }
  }

  std::vector<Candidate> candidates;
  candidates.reserve(static_cast<std::size_t>(k) * static_cast<std::size_t>(k));
  for (std::int32_t u = 1; u <= k; ++u) {
    // Since gx is the span over k + 1, columns never land on a border; with a span of 100 and k =
    // 4 they fall at 20, 40, 60 and 80.
    if (!node.FixedX) node.X = XMin + static_cast<std::int32_t>(RoundToInt(u * gx));
    if (node.FixedY) {
      // A vertically pinned node keeps its Y; the spot counts as taken when another node covers it.
      bool taken = false;
      for (std::int32_t i = 0; i < NodeCount() && !taken; ++i)
        taken = i != t && Nodes[static_cast<std::size_t>(i)].Linked &&
                Nodes[static_cast<std::size_t>(i)].Contains(node.X, fromY);
      if (taken) continue;
      node.Y = fromY;
      candidates.push_back({node.X, node.Y, PartialCost(t, crossElsewhere)});
      continue;
    }
    for (std::int32_t v = 1; v <= k; ++v) {
      const std::int32_t cy = YMin + static_cast<std::int32_t>(RoundToInt(v * gy));
      // Cells whose point lies in any linked node's square are skipped.
      if (NodeAt(node.X, cy) >= 0) continue;
      node.Y = cy;
      candidates.push_back({node.X, node.Y, PartialCost(t, crossElsewhere)});
    }
  }
  // With no free cell the node goes back to its start, and BestX and BestY keep their old values.
  if (candidates.empty()) {
    node.X = fromX;
    node.Y = fromY;
    return;
  }

  // Strict less-than keeps the earliest candidate on ties.
  std::size_t least = 0;
  for (std::size_t c = 1; c < candidates.size(); ++c)
    if (candidates[c].Score < candidates[least].Score) least = c;
  node.X = candidates[least].X;
  node.Y = candidates[least].Y;
  // The total with the least-scoring candidate in place sets the size of the rounding bound.
  const double reference = TotalCost();
  // Both sums add non-negative terms, so each is within (terms + 8) roundoffs of its exact value
  // relative to the full cost; a candidate further than twice both errors above the least score
  // cannot reach the least full cost.
  const double n = static_cast<double>(NodeCount());
  const double terms = static_cast<double>(LinkCount()) + n * n + 4 * n + 16;
  const double bound = 16 * terms * kRoundoff * std::fabs(reference);
  const double limit = candidates[least].Score + bound;
  for (const Candidate &c : candidates) {
    if (c.Score > limit) continue;
    node.X = c.X;
    node.Y = c.Y;
    const double cost = TotalCost();
    if (cost < BestCost) {
      BestCost = cost;
      node.BestX = c.X;
      node.BestY = c.Y;
    }
  }
  // The least candidate always passes the filter, so at least one full total has been compared.
  node.X = node.BestX;
  node.Y = node.BestY;
}

bool TMolecGraf::Arrange(const std::function<bool(std::int32_t done, std::int32_t total)> &progress) {
  if (Nodes.empty()) return true;
  // Linked is rebuilt from the valid links alone, and disabled nodes are then dropped.
  for (TMolec &node : Nodes)
    node.Linked = false;
  for (const TMolecLink &link : Links) {
    if (!ValidLink(link)) continue;
    Nodes[static_cast<std::size_t>(link.FromNode)].Linked = true;
    Nodes[static_cast<std::size_t>(link.ToNode)].Linked = true;
  }
  LinkedCount = 0;
  for (TMolec &node : Nodes) {
    if (!node.Enabled) node.Linked = false;
    if (node.Linked) ++LinkedCount;
  }
  if (LinkedCount == 0) return true;

  // For 12 linked nodes, sqrt(36) gives k = 6: a 6 by 6 grid with steps of a seventh of the span.
  const auto k = static_cast<std::int32_t>(RoundToInt(std::sqrt(3.0 * LinkedCount)));
  // The image's size replaces XMax and YMax; XMin and YMin stay as they are.
  if (Attached && Image) {
    XMax = Image->Width();
    YMax = Image->Height();
  }
  const double gx = static_cast<double>(XMax - XMin) / (k + 1);
  const double gy = static_cast<double>(YMax - YMin) / (k + 1);
  for (TMolec &node : Nodes) {
    if (!node.Linked) continue;
    if (!node.FixedX) node.X = XMin + Draw(XMax - XMin);
    if (!node.FixedY) node.Y = YMin + Draw(YMax - YMin);
  }

  const std::int32_t total = kPasses * LinkedCount;
  std::int32_t done = 0;
  for (int pass = 0; pass < kPasses; ++pass)
    for (std::int32_t t = 0; t < NodeCount(); ++t) {
      if (!Nodes[static_cast<std::size_t>(t)].Linked) continue;
      PlaceNode(t, k, gx, gy);
      // A false answer returns at once, with no centring and no redraw.
      if (progress && !progress(++done, total)) return false;
    }

  // The box starts inverted so that the first linked node sets it.
  std::int32_t minX = XMax, maxX = XMin, minY = YMax, maxY = YMin;
  for (const TMolec &node : Nodes) {
    if (!node.Linked) continue;
    minX = std::min(minX, node.X);
    maxX = std::max(maxX, node.X);
    minY = std::min(minY, node.Y);
    maxY = std::max(maxY, node.Y);
  }
  // Moves the box's centre onto the rectangle's centre in 64 bits; with bounds 0..100 and nodes
  // spanning 20..60 the shift is (100 - 80)/2 = 10.
  const auto sx = static_cast<std::int32_t>((std::int64_t{XMin} + XMax - minX - maxX) / 2);
  const auto sy = static_cast<std::int32_t>((std::int64_t{YMin} + YMax - minY - maxY) / 2);
  for (TMolec &node : Nodes) {
    if (!node.Linked) continue;
    node.X += sx;
    node.Y += sy;
  }
  if (Attached && Image) Redraw();
  return true;
}

// ---- Mouse ----

void TMolecGraf::MouseMove(std::int32_t x, std::int32_t y) {
  if (Nodes.empty()) return;
  // A Picked index that no longer names a node, for example after the lists shrank, returns the
  // machine to idle.
  if (Mode != 0 && !ValidNode(Picked)) {
    Mode = 0;
    Picked = -1;
  }
  if (Mode == 0) {
    const std::int32_t i = NodeAt(x, y);
    if (i < 0) return;
    Mode = 1;
    Nodes[static_cast<std::size_t>(i)].State = 1;
    DrawNode(i);
    Picked = i;
  } else if (Mode == 1) {
    // Hover ends once the pointer leaves the square; while dragging, moves are ignored.
    TMolec &node = Nodes[static_cast<std::size_t>(Picked)];
    if (node.Contains(x, y)) return;
    Mode = 0;
    node.State = 0;
    DrawNode(Picked);
    Picked = -1;
  }
}

// A release inside the hovered node picks it up, and the next release anywhere drops its centre
// there and redraws all; a release while idle does nothing.
void TMolecGraf::MouseUp(std::int32_t x, std::int32_t y) {
  if (Nodes.empty()) return;
  if (Mode != 0 && !ValidNode(Picked)) {
    Mode = 0;
    Picked = -1;
    // Unlike MouseMove, the stale event is consumed here and not handled further.
    return;
  }
  if (Mode == 1) {
    TMolec &node = Nodes[static_cast<std::size_t>(Picked)];
    if (!node.Contains(x, y)) return;
    Mode = 2;
    node.State = 2;
    DrawNode(Picked);
  } else if (Mode == 2) {
    TMolec &node = Nodes[static_cast<std::size_t>(Picked)];
    Mode = 0;
    node.State = 0;
    node.X = x;
    node.Y = y;
    Redraw();
  }
}

} // namespace zr
