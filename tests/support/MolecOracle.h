#pragma once
// A plain, unoptimised copy of the dependency graph's grid-search layout, step by step, over its own
// records: the fast layout must give the same positions to the bit.
#include <cstdint>
#include <functional>
#include <vector>

namespace zr::test {

struct OracleNode {
  std::int32_t X = -1;
  std::int32_t Y = -1;
  bool Enabled = true;
  bool FixedX = false;
  bool FixedY = false;
  std::int32_t Radius = 25;
  bool Linked = true;
};

struct OracleLink {
  std::int32_t From = -1;
  std::int32_t To = -1;
};

struct OracleGraph {
  std::vector<OracleNode> Nodes;
  std::vector<OracleLink> Links;
  std::int32_t XMin = 0, XMax = 100, YMin = 0, YMax = 100;
};

// The full cost, every term summed in turn: links, ordered pairs, borders, collinearity.
double OracleTotalCost(const OracleGraph &g);
// Lays the graph out in place; random(n) gives 0..n-1 (0 for n <= 0).
void OracleArrange(OracleGraph &g, const std::function<std::int32_t(std::int32_t)> &random);

} // namespace zr::test
