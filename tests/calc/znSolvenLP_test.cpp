// The solver against CLP on seeded small problems. Where the solver's steps guarantee the optimum
// it must match; elsewhere the gap is printed and the solver must never beat the LP beyond the
// tolerances: 1e-5 on violations, 1e-3 on the objective (a CV may sit 1e-5 past its limit).
#include <cstdio>

#include "calc/SolverFixture.h"
#include "calc/SolverLP.h"

namespace zr::test {
namespace {

class SolverLP : public SolverTest {
protected:
  void Build(const Problem &p) { vars = BuildProblem(Proc(), p); }
  // Each round on a fresh processor.
  template <class F> void Rounds(int count, F &&body) {
    for (int round = 0; round < count; ++round) {
      SetUp();
      body(round);
      TearDown();
    }
    SetUp();
  }
  // The solver's outcome and the LP's on the problem.
  std::pair<Outcome, Outcome> SolveBoth(const Problem &p) {
    Build(p);
    Solve();
    const std::vector<double> optimum = SolveLP(p);
    EXPECT_FALSE(optimum.empty());
    return {Evaluate(p, Controls()), optimum.empty() ? Outcome{} : Evaluate(p, optimum)};
  }
  std::vector<double> Controls() const { return test::Controls(vars); }

  ProblemVars vars;
};

TEST_F(SolverLP, LeastSquaresReachesTheMinimumOfItsSum) {
  std::mt19937 e(11);
  Rounds(10, [&](int round) {
    const Problem p = Random(e, 2 + round % 3, 3 + round % 2, false);
    Build(p);
    auto s = Planned();
    s->SolveLeastSquares();
    auto sum = [&](std::int32_t moved, double by) {
      double total = 0;
      for (std::int32_t j : s->CVItems) {
        double y = 0;
        for (std::int32_t i : s->MVItems)
          y += s->K(i, j) * (s->V[i] + (i == moved ? by : 0));
        total += s->MScale[j] * (y - s->Target[j]) * (y - s->Target[j]);
      }
      return total;
    };
    const double at = sum(0, 0);
    for (std::int32_t i : s->MVItems)
      for (double by : {1e-3, -1e-3})
        EXPECT_LE(at, sum(i, by) * (1 + 1e-12)) << round;
  });
}

TEST_F(SolverLP, ReachableLimitsEndInside) {
  std::mt19937 e(5);
  Rounds(8, [&](int round) {
    // As many MVs as CVs, the targets made by a point inside the MV bands.
    const std::size_t n = 2 + static_cast<std::size_t>(round % 3);
    Problem p = Random(e, n, n, false);
    for (std::size_t i = 0; i < n; ++i)
      p.k[i][i] = 4 + Uniform(e); // well conditioned
    std::vector<double> point;
    for (std::size_t i = 0; i < n; ++i)
      point.push_back(p.uLo[i] + Uniform(e) * (p.uHi[i] - p.uLo[i]));
    for (std::size_t j = 0; j < n; ++j) {
      double y = 0;
      for (std::size_t i = 0; i < n; ++i)
        y += p.k[i][j] * point[i];
      const double half = round % 2 == 0 ? 0.5 + Uniform(e) : 0;
      p.mode[j] = half == 0 ? 4 : 3;
      p.yLo[j] = y - half;
      p.yHi[j] = y + half;
      p.priority[j] = 1 + static_cast<std::int32_t>(e() % 10);
    }
    const auto [solver, lp] = SolveBoth(p);
    for (std::size_t pr = 1; pr <= 10; ++pr) {
      EXPECT_NEAR(lp.violation[pr], 0, kTolerance) << round;
      EXPECT_NEAR(solver.violation[pr], 0, 1e-4) << round;
    }
  });
}

TEST_F(SolverLP, OneMVOneCVExtremaMatchTheLP) {
  std::mt19937 e(17);
  Rounds(12, [&](int round) {
    // Three independent pairs in one processor.
    Problem p;
    for (std::size_t q = 0; q < 3; ++q) {
      // The start (every value 0) lies inside both bands.
      p.uLo.push_back(-1 - 5 * Uniform(e));
      p.uHi.push_back(1 + 10 * Uniform(e));
      p.yLo.push_back(-1 - 10 * Uniform(e));
      p.yHi.push_back(p.yLo.back() + 5 + 10 * Uniform(e));
      p.mode.push_back(static_cast<std::uint8_t>(1 + (e() & 1)));
      p.priority.push_back(1);
    }
    p.k.assign(3, std::vector<double>(3, 0));
    for (std::size_t q = 0; q < 3; ++q)
      p.k[q][q] = (Uniform(e) < 0.5 ? -1 : 1) * (0.5 + 2 * Uniform(e));
    const auto [solver, lp] = SolveBoth(p);
    bool objectiveOnly = false;
    const double gap = LexGap(solver, lp, objectiveOnly);
    EXPECT_TRUE(objectiveOnly) << round;
    EXPECT_NEAR(gap, 0, 1e-3) << round;
  });
}

TEST_F(SolverLP, ElsewhereTheSolverNeverBeatsTheLP) {
  std::mt19937 e(23);
  Rounds(12, [&](int round) {
    const Problem p =
        Random(e, 2 + static_cast<std::size_t>(round % 3), 2 + static_cast<std::size_t>(round % 4), true);
    const auto [solver, lp] = SolveBoth(p);
    bool objectiveOnly = false;
    const double gap = LexGap(solver, lp, objectiveOnly);
    std::printf("LP gap, problem %d: %s %.6g\n", round, objectiveOnly ? "objective" : "violation", gap);
    EXPECT_GT(gap, -kTolerance * (objectiveOnly ? 100 : 1)) << round;
  });
}

} // namespace
} // namespace zr::test
