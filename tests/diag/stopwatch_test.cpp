#include <gtest/gtest.h>

#include "diag/stopwatch.h"
#include "diag/znDiagnostic.h"
#include "model/znContext.h"
#include "support/ContextFixture.h"

namespace zr {
namespace {

class StopWatchTest : public test::ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    ctx().MonotonicNs = [this] { return now; };
  }
  std::int64_t now = 0;
};

TEST_F(StopWatchTest, MeasuresTruncatedWholeMilliseconds) {
  struct Case {
    std::int64_t start, stop, ms;
  };
  const Case cases[] = {
      {0, 999'999, 0},                     // under a millisecond
      {5'900'000'000, 6'100'000'000, 200}, // across a second boundary
      {1'000'000, 3'999'999, 2},           // truncated, never rounded
      {-2'000'000, 1'000'000, 3},          // any clock origin
      {0, 86'400'000'000'000, 86'400'000}, // a day
  };
  for (const auto &c : cases) {
    TStopWatch w;
    now = c.start;
    w.Start();
    now = c.stop;
    w.Stop();
    EXPECT_EQ(w.ElapsedMilliseconds(), c.ms) << c.start << ".." << c.stop;
  }
}

TEST_F(StopWatchTest, StartStopAndResetFollowTheirStates) {
  TStopWatch w;
  now = 10'000'000;
  w.Start();
  now = 20'000'000;
  w.Start(); // running: the first start holds
  EXPECT_EQ(w.ElapsedMilliseconds(), 0) << "a running interval counts only once stopped";
  now = 30'000'000;
  w.Stop();
  EXPECT_EQ(w.ElapsedMilliseconds(), 20);
  now = 90'000'000;
  w.Stop(); // stopped: nothing added
  EXPECT_EQ(w.ElapsedMilliseconds(), 20);
  w.Start(); // a second interval adds up
  now = 95'000'000;
  w.Stop();
  EXPECT_EQ(w.ElapsedMilliseconds(), 25);
  w.Start();
  w.Reset();
  EXPECT_FALSE(w.Running);
  EXPECT_EQ(w.Elapsed, 0);
}

TEST_F(StopWatchTest, SeriesKeepTheLastFiftyStageDurations) {
  TTimeDiag diag;
  TDiagSeries &read = diag.AddSeries("Чтение связей", "Read");
  ctx().Now = [] { return 46001.25; };
  diag.MarkTime();
  EXPECT_EQ(diag.X, 46001.25);
  for (int k = 1; k <= 51; ++k) {
    now = 7'000'000'000LL * k;
    diag.FindByName("read").Restart();
    now += k * 1'000'000LL + 999'999; // k ms and a little less than one more
    diag.FindByName("READ").AddPoint(k);
  }
  ASSERT_EQ(read.Points.size(), 50u);
  EXPECT_EQ(read.Points.front().X, 2);
  EXPECT_EQ(read.Points.front().Y, 2);
  EXPECT_EQ(read.Points.back().X, 51);
  EXPECT_EQ(read.Points.back().Y, 51);
  EXPECT_FALSE(read.StopWatch.Running);
}

} // namespace
} // namespace zr
