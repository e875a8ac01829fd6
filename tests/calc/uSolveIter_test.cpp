// The iterative MV improvement through a recording chain: CV = 2 x MV, with every evaluation kept.
#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/SolverFixture.h"
#include "calc/uSolveIter.h"
#include "calc/uSolveIterSearch.h"

namespace zr::test {
namespace {

class SolveIter : public SolverTest {
protected:
  void SetUp() override {
    SolverTest::SetUp();
    mv = &SVar("mv", vrMV, 0, 10);
    cv = &SVar("cv", vrCV, 10, 20);
    mask = {0, 1, 1};
    mode = {0, 0, 3};
  }
  TSolverChain Recorder() {
    return [this](TProc &) {
      seen.push_back(mv->SSValue);
      cv->SSValue = 2 * mv->SSValue;
    };
  }
  void Improve() { ImproveMVs(Proc(), mask, mode, mode, Recorder()); }

  TVar *mv = nullptr, *cv = nullptr;
  std::vector<std::int32_t> mask, mode;
  std::vector<double> seen;
};

TEST_F(SolveIter, FindsTheBandMiddleWithinBandsAndBudget) {
  mv->CorrValue = -3;
  Improve();
  EXPECT_NEAR(mv->SSValue, 7.5, 1e-3);
  EXPECT_EQ(mv->CorrValue, mv->SSValue);
  EXPECT_LE(seen.size(), 2u * (1 + 1) + 30 * 101);
  // The first two evaluations are the probe: the start, then the start plus the band over 25.
  const double h = std::fabs(10 - 0 - 2e-5) / 5 / 5;
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], 0);
  EXPECT_DOUBLE_EQ(seen[1], h);
  // Only the shift between the two descents may leave the band, by one probe.
  for (double v : seen) {
    EXPECT_GE(v, -h - 1e-12);
    EXPECT_LE(v, 10 + h + 1e-12);
  }
}

TEST_F(SolveIter, ExtremaGoToTheBandEnds) {
  struct Case {
    std::int32_t mode, main;
    double expected;
  } cases[] = {{2, 2, 10}, {1, 1, 5}, {2, 0, 10}}; // MIN stops at the CV's lower limit 10
  for (const Case &c : cases) {
    mv->SSValue = 5;
    mode[2] = c.mode;
    std::vector<std::int32_t> main = {0, 0, c.main};
    ImproveMVs(Proc(), mask, mode, main, Recorder());
    EXPECT_NEAR(mv->SSValue, c.expected, 1e-6) << c.mode;
  }
}

TEST_F(SolveIter, WorseningReversesOnceThenRestoresTheBest) {
  // Start right of the middle: the probe says "up is worse", the first step goes down.
  mv->SSValue = 9;
  Improve();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_LT(seen[2], 9);
  // The cost never ends above the best value met in a line search.
  auto cost = [](double m) { return std::fabs(2 * m - 15); };
  double best = 1e32;
  for (std::size_t k = 2; k < seen.size(); ++k)
    if (seen[k] >= 0 && seen[k] <= 10) best = std::min(best, cost(seen[k]));
  EXPECT_NEAR(cost(mv->SSValue), best, 1e-9);
}

TEST_F(SolveIter, NearlyFlatCostSpeedsTheStepsUp) {
  // A far, unlimited CV makes the cost about 1e6; the MV's own CV changes it by a millionth at most.
  TVar &far = SVar("far", vrCV);
  far.Limited = false;
  far.SSValue = 1e6;
  cv->Limited = false;
  cv->ControlL = -1000;
  cv->ControlH = 1000;
  mv->ControlL = 0;
  mv->ControlH = 1000;
  mv->SSValue = 900;
  mask = {0, 1, 1, 1};
  mode = {0, 0, 3, 3};
  ImproveMVs(Proc(), mask, mode, mode, [this](TProc &) {
    seen.push_back(mv->SSValue);
    cv->SSValue = 1e-4 * mv->SSValue;
  });
  // Probe, then steps of -200, -200 and, ten times larger, -2000 (stopped by the band at 0).
  ASSERT_GE(seen.size(), 5u);
  EXPECT_NEAR(seen[2], 700, 1e-4);
  EXPECT_NEAR(seen[3], 500, 1e-4);
  EXPECT_EQ(seen[4], 0);
}

TEST_F(SolveIter, NothingWithoutMVs) {
  mask = {0, 0, 1};
  mv->SSValue = 3;
  mv->CorrValue = -1;
  Improve();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(mv->SSValue, 3);
  EXPECT_EQ(mv->CorrValue, -1);
}

TEST_F(SolveIter, DebugLogsWithoutACaller) {
  mv->SSValue = 7.5;
  TMVSearch search(Proc(), mask, mode, mode, Recorder());
  search.Search();
  search.RestoreBest();
  Log.clear();
  search.LogValues();
  search.LogSteps();
  search.LogEnds();
  ASSERT_EQ(Log.size(), 4u);
  EXPECT_EQ(Log[0], "mv=7.5 cv=15   Cost=0");
  EXPECT_EQ(Log[1].rfind("mv=", 0), 0u);
  EXPECT_EQ(Log[2].rfind("V1: 7.5 cost=", 0), 0u);
  EXPECT_EQ(Log[3].rfind("V2: ", 0), 0u);
}

TEST_F(SolveIter, StandaloneChecksFirst) {
  Linear(0, {{mv, 2}}, cv);
  mv->SSValue = 7.5;
  ImproveMVsStandalone(Proc());
  EXPECT_TRUE(Logged("Пересчет MV не требуется!"));
  cv->OptimizationDirect = 3;
  mv->SSValue = mv->InitValue = 0;
  Log.clear();
  ImproveMVsStandalone(Proc());
  EXPECT_FALSE(Logged("Пересчет MV не требуется!"));
  EXPECT_NEAR(cv->SSValue, 15, 1e-3);
  EXPECT_EQ(mv->CorrValue, mv->SSValue);
}

} // namespace
} // namespace zr::test
