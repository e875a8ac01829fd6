// The dependency graph's layout at 20, 50 and 100 linked nodes (1.5 links per node, as many unlinked
// variables, a fixed seed), beside a plain step-by-step implementation on the same graph.
#include <benchmark/benchmark.h>

#include <random>

#include "diag/uMolec.h"
#include "paired.h"
#include "support/MolecOracle.h"

namespace {

using namespace zr;

// With linked = 20 the graph has 40 nodes, the second half never linked, and 20 + 10 = 30 links;
// the fixed seed gives every run the same graph.
test::OracleGraph BenchGraph(int linked) {
  std::mt19937 rng(4242);
  test::OracleGraph g;
  g.XMax = 1000;
  g.YMax = 700;
  g.Nodes.resize(static_cast<std::size_t>(2 * linked));
  // The offset 1 + rng() % (linked − 1) lies in 1..linked − 1, so node i never links to itself in
  // this loop; linked must be at least 2 for the modulus.
  for (int i = 0; i < linked; ++i)
    g.Links.push_back({i, (i + 1 + int(rng() % std::uint32_t(linked - 1))) % linked});
  // These linked/2 extra links take both ends at random, so they may repeat a link or join a node
  // to itself.
  for (int i = 0; i < linked / 2; ++i)
    g.Links.push_back({int(rng() % std::uint32_t(linked)), int(rng() % std::uint32_t(linked))});
  return g;
}

void Load(TMolecGraf &graf, const test::OracleGraph &g) {
  graf.Clear();
  graf.XMax = g.XMax;
  graf.YMax = g.YMax;
  graf.AddNodes(static_cast<std::int32_t>(g.Nodes.size()));
  for (const test::OracleLink &l : g.Links)
    graf.AddLink(l.From, l.To);
}

// Both sides get a fresh generator seeded 7 behind the same bounded draw; "same" compares node 0's
// X only, and loading and copying count in each side's time.
void BM_GraphLayout(benchmark::State &state) {
  const test::OracleGraph graph = BenchGraph(static_cast<int>(state.range(0)));
  const std::vector<int> once{0};
  TMolecGraf graf;
  std::int32_t fastX = 0, plainX = 0;
  bench::RunPaired(
      state, once,
      [&](int) {
        Load(graf, graph);
        std::mt19937 rng(7);
        graf.Random = [&](std::int32_t n) { return std::int32_t(rng() % std::uint32_t(n)); };
        graf.Arrange();
        fastX = graf.Nodes[0].X;
      },
      [&](int) {
        test::OracleGraph plain = graph;
        std::mt19937 rng(7);
        test::OracleArrange(plain, [&](std::int32_t n) { return std::int32_t(rng() % std::uint32_t(n)); });
        plainX = plain.Nodes[0].X;
      });
  state.counters["same"] = fastX == plainX ? 1 : 0;
}
BENCHMARK(BM_GraphLayout)
    ->Arg(20)
    ->Arg(50)
    ->Arg(100)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
