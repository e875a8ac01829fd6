/*
 * Tests ApplyProcessorParams, which takes the processor page's fields as text and flags. It writes
 * them to the current processor and its application: name, comment, flags, period and mode. It
 * also sets the timer interval and step counts derived from them, logs one line per change, and
 * shows one box for a refused period. The fixture names the processor P1 with period 2, calls
 * Click(2), empties the log and sets the timer to 777 ms, so untouched values stand out. A last
 * test covers VarMenuOffered.
 */
#include <gmock/gmock.h>

#include "LogicFixture.h"
#include "ui/logic/ProcessorParams.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::ElementsAre;

class ProcParamsTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    app = &Create();
    proc = app->Processors[0].get();
    proc->SetName("P1");
    proc->procperiod = 2;
    Click(2);
    view.LogMemo.clear();
    // 777 is only a marker: an apply that must leave the timer alone keeps it.
    timer.Ms = 777;
  }
  // Only the period and mode vary. The flags are all false, so a refused apply shows by
  // MinimizeMVMoves staying true.
  ProcessorParams Params(const std::string &period, bool simMode) const {
    ProcessorParams p;
    p.Name = "Новый";
    p.Comment = "к";
    p.Period = period;
    p.SimMode = simMode;
    p.MinimizeMVMoves = false;
    p.PredictTrajectory = false;
    p.InitInnoToZero = false;
    return p;
  }
  TApp *app = nullptr;
  TProc *proc = nullptr;
};

TEST_F(ProcParamsTest, ApplyStoresTheFieldsAndTimesTheRunAsStartDoes) {
  struct Case {
    const char *period;
    bool simMode;
    int ms;
    double timeStep;
    std::int32_t steps;
  };
  // A period of 0.5 in normal mode gives 0.5 × 60000 = 30000 ms and 30 steps. A period of 0.375
  // gives 22500 ms and 22.5 steps, truncated to 22. In simulation mode the timer is 1000 ms and
  // the step and steps are both 1.
  const Case cases[] = {{"0,5", true, 1000, 1, 1},
                        {"0.5", false, 30000, 0.5, 30},
                        {"0.375", false, 22500, 0.375, 22},
                        {"2", false, 120000, 2, 120}};
  for (const Case &c : cases) {
    ApplyProcessorParams(S(), Params(c.period, c.simMode));
    EXPECT_EQ(timer.Ms, c.ms) << c.period;
    EXPECT_EQ(app->TimeStep, c.timeStep) << c.period;
    EXPECT_EQ(proc->procperiodsteps, c.steps) << c.period;
    EXPECT_EQ(app->TimeCounter, c.steps) << c.period;
    // The start command derives the same from what was stored.
    timer.Ms = 1;
    logic->Run.StartRun();
    EXPECT_EQ(timer.Ms, c.ms) << c.period;
    EXPECT_EQ(proc->procperiodsteps, c.steps) << c.period;
    logic->Run.StopRun();
  }
  EXPECT_EQ(proc->Name, "Новый");
  EXPECT_EQ(proc->Comment, "к");
  EXPECT_FALSE(proc->MinimizeMVMoves);
  EXPECT_FALSE(proc->PredictTrajectory);
  EXPECT_FALSE(proc->initinnotozero);
  EXPECT_EQ(S().Nodes()[1].Caption, "Новый");
  EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(ProcParamsTest, ApplyLogsOnlyWhatChanged) {
  ApplyProcessorParams(S(), Params("2", true));
  // Period 2 in simulation mode matches the fixture's processor, so nothing is logged.
  EXPECT_TRUE(view.LogTexts().empty());
  ApplyProcessorParams(S(), Params("2.5", false));
  // The repeated identical apply adds nothing, so each change is logged exactly once.
  ApplyProcessorParams(S(), Params("2.5", false));
  EXPECT_THAT(view.LogTexts(),
              ElementsAre("Изменение периода работы процессора", "Изменение режима работы процессора"));
}

TEST_F(ProcParamsTest, ARefusedPeriodShowsOneBoxAndChangesNothing) {
  const std::string bad = "x Ошибка: недопустимый период работы процессора";
  const auto notANumber = [](const std::string &typed) {
    return "x Ошибка преобразования: '" + typed + "' не является числом";
  };
  // 0,000008 minutes is below the shortest period accepted and 1e9 is above the longest. The
  // limits themselves are checked after the loop.
  const struct {
    std::string period, box;
  } cases[] = {
      {"0", bad},
      {"-1", bad},
      {"0,000008", bad},
      {"1e9", bad},
      // Texts that are no number, also those the tolerant reader made a period of.
      {"E5", notANumber("E5")},
      {"", notANumber("")},
      {"abc", notANumber("abc")},
      {"NaN", notANumber("NaN")},
      {"Inf", notANumber("Inf")},
      {"2abc", notANumber("2abc")},
      {"5-3", notANumber("5-3")},
      {"1,5 мин", notANumber("1,5 мин")},
  };
  for (const auto &[period, box] : cases) {
    for (bool simMode : {true, false}) {
      boxes.Boxes.clear();
      ApplyProcessorParams(S(), Params(period, simMode));
      EXPECT_THAT(boxes.Boxes, ElementsAre(box)) << period;
      EXPECT_EQ(proc->Name, "P1") << period;
      EXPECT_EQ(proc->procperiod, 2) << period;
      EXPECT_TRUE(app->SimMode) << period;
      EXPECT_TRUE(proc->MinimizeMVMoves) << period;
      EXPECT_EQ(timer.Ms, 777) << period;
      EXPECT_TRUE(view.LogMemo.empty()) << period;
    }
  }
  // The smallest and largest periods the timer keeps.
  ApplyProcessorParams(S(), Params("0,00001", false)); // 0.6 ms
  EXPECT_EQ(timer.Ms, 1);
  ApplyProcessorParams(S(), Params("35791", false));
  // 35791 × 60000 = 2147460000 ms, which is just under the 32-bit signed maximum.
  EXPECT_EQ(timer.Ms, 2147460000);
}

TEST_F(ProcParamsTest, VariablesMenuShowsOnlyOverADataRowOfAProcessorWithVariables) {
  proc->AddAndRegister(ctVar);
  S().VarGrid.SetRowCount(2);
  // Only row 1 qualifies: 0 is the header and 2 lies past the grid's two rows. Once the variable
  // is deleted, no row does.
  EXPECT_TRUE(VarMenuOffered(S(), 1));
  EXPECT_FALSE(VarMenuOffered(S(), 0));
  EXPECT_FALSE(VarMenuOffered(S(), -1));
  EXPECT_FALSE(VarMenuOffered(S(), 2));
  proc->DeleteVar(0);
  EXPECT_FALSE(VarMenuOffered(S(), 1));
}

} // namespace
} // namespace zr::test
