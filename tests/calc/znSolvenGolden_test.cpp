// Whole calculation transcripts compared byte for byte with the files in tests/calc/golden.
// ZR_UPDATE_GOLDEN=1 writes them anew; review every change of a transcript before committing it.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "calc/SolverFixture.h"
#include "model/znError.h"

namespace zr::test {
namespace {

class SolverGolden : public SolverTest {
protected:
  // The replacement source is installed after the base SetUp, so it replaces whatever that SetUp
  // sets.
  void SetUp() override {
    SolverTest::SetUp();
    // A fixed sequence in place of the engine, so the transcripts do not depend on it.
    ctx().SolverRandom = [this] {
      // Starting from 0, draws_ cycles 3, 4, 1, 0, so the returned values repeat 0.3, 0.4, 0.1,
      // 0.0.
      draws_ = (draws_ * 7 + 3) % 10;
      return draws_ / 10.0;
    };
  }

  // Joins the log lines with a newline after each; when ZR_UPDATE_GOLDEN is exactly "1" it writes
  // the file and skips the comparison, otherwise it compares with the stored bytes.
  void Check(const std::string &name) {
    std::string text;
    for (const std::string &line : Log)
      text += line + "\n";
    // The golden directory is found relative to SettingsDir.
    const std::string path = std::string(SettingsDir()) + "/../../tests/calc/golden/" + name + ".txt";
    const char *update = std::getenv("ZR_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      std::ofstream(path, std::ios::binary) << text;
      return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path << " is missing; run with ZR_UPDATE_GOLDEN=1";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << name;
  }

  // Two MVs that cannot bring their own CVs into their bands: two subsystems, both left outside.
  void TwoUnreachablePairs() {
    TVar &a = SVar("a", vrMV, -1, 1);
    TVar &ca = SVar("ca", vrCV, 500, 600);
    TVar &b = SVar("b", vrMV, -1, 1);
    TVar &cb = SVar("cb", vrCV, 500, 600);
    StaticTune({&a, &ca, &b, &cb}, {{&a, &ca, 1}, {&b, &cb, 1}});
  }

  // Starts at 0 in each test, so every transcript sees the same sequence of draws.
  int draws_ = 0;
};

TEST_F(SolverGolden, NothingToChange) {
  TVar &mv = SVar("mv", vrMV, -10, 10, 1);
  TVar &cv = SVar("cv", vrCV, -10, 10, 2);
  StaticTune({&mv, &cv}, {{&mv, &cv, 2}});
  Solve();
  Check("nothing_to_change");
}

TEST_F(SolverGolden, MoreMVsThanLimCVs) {
  TVar &a = SVar("a", vrMV, 0, 50);
  TVar &b = SVar("b", vrMV, 0, 50);
  TVar &c = SVar("c", vrMV, 0, 50);
  b.Priority = 2;
  c.Priority = 3;
  TVar &y1 = SVar("y1", vrCV, 20, 30);
  TVar &y2 = SVar("y2", vrCV, 40, 60);
  y2.PriorityCV = 2;
  StaticTune({&a, &b, &c, &y1, &y2},
             {{&a, &y1, 1}, {&b, &y1, 2}, {&c, &y1, -1}, {&a, &y2, 0.5}, {&c, &y2, 3}});
  Solve();
  Check("more_mvs_than_lim_cvs");
}

TEST_F(SolverGolden, MinMaxThroughEveryStrategy) {
  TVar &a = SVar("a", vrMV, 0, 10);
  TVar &b = SVar("b", vrMV, 0, 10);
  TVar &up = SVar("up", vrCV, 0, 100);
  TVar &down = SVar("down", vrCV, -50, 50);
  up.OptimizationDirect = 2;
  down.OptimizationDirect = 1;
  StaticTune({&a, &b, &up, &down}, {{&a, &up, 3}, {&b, &up, 1}, {&a, &down, 1}, {&b, &down, -2}});
  Solve();
  Check("min_max_every_strategy");
}

TEST_F(SolverGolden, TwoSubsystemsForceTheWholeSystem) {
  TwoUnreachablePairs();
  Solve();
  Check("two_subsystems_forced");
}

TEST_F(SolverGolden, FormulaRaisesInAGuardedStep) {
  TVar &mv = SVar("mv", vrMV, 0, 10);
  TVar &cv = SVar("cv", vrCV, 10, 20);
  cv.OptimizationDirect = 2;
  StaticTune({&mv, &cv}, {{&mv, &cv, 2}});
  int runs = 0;
  // runs is captured by reference, so the count persists across the chain calls of the inner
  // solver, and the third call throws.
  ctx().Solver = [&runs](TProc &p) {
    TSolver(p, [&runs](TProc &q) {
      if (++runs == 3) throw Error("Ошибка: формула не вычислена");
      q.CalcChainShort();
    }).Run();
  };
  // The run goes through the process, with ctx().Solver set above.
  Proc().RunSolver();
  Check("formula_raises");
}

TEST_F(SolverGolden, EverySwitchFlipped) {
  // Only the first switch is on; all the others are off.
  ctx().SolverSwitches = {true, false, false, false, false};
  TwoUnreachablePairs();
  Solve();
  Check("every_switch_flipped");
}

} // namespace
} // namespace zr::test
