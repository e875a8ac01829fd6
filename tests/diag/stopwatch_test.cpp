/*
 * Exercises TStopWatch and the timing diagnostics against a monotonic clock that the fixture
 * replaces with the settable counter now, so every elapsed value is exact. A stopwatch adds the
 * nanoseconds between Start and Stop to Elapsed and reports them as truncated milliseconds or as
 * ticks. Its tick frequency comes from a single resolution read when the first stopwatch is made,
 * and it lives in the context, so ResetContext clears it. TTimeDiag holds named TDiagSeries, and
 * each of them pairs a stopwatch with a line that gets one point per timed stage.
 */
#include <gtest/gtest.h>

#include "diag/stopwatch.h"
#include "diag/znDiagnostic.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "support/ContextFixture.h"

namespace zr {
namespace {

class StopWatchTest : public test::ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    // Time stands still until a test moves now.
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

TEST_F(StopWatchTest, ClockDataIsReadOnceAndScalesTheTicks) {
  struct Case {
    const char *what;
    bool readable;
    std::int64_t resolutionNs;
    std::int64_t frequency;
    bool highResolution;
    std::int64_t ticksOf2500ns;
  };
  // The frequency is 1e9 divided by a readable, nonzero resolution in nanoseconds, so a resolution
  // of 4 gives 250'000'000. A failed read or a zero resolution gives 10'000'000 and no high
  // resolution. The 2500 ns interval scales by frequency/1e9, giving 2500, 625 or 25 ticks.
  const Case cases[] = {
      {"a nanosecond clock", true, 1, 1'000'000'000, true, 2500},
      {"a coarser clock", true, 4, 250'000'000, true, 625},
      {"a resolution read that fails", false, 1, 10'000'000, false, 25},
      {"a whole-second resolution", true, 0, 10'000'000, false, 25},
  };
  for (const auto &c : cases) {
    // The clock data is written once per context, so each case starts from a fresh one.
    ResetContext();
    ctx().MonotonicNs = [this] { return now; };
    int reads = 0;
    ctx().MonotonicResolution = [&](std::int64_t &ns) {
      ++reads;
      ns = c.resolutionNs;
      return c.readable;
    };
    TStopWatch unmade;
    // Before any stopwatch is made the frequency is unset and asking for ticks throws.
    EXPECT_EQ(TStopWatch::Frequency(), 0) << c.what;
    try {
      (void)unmade.ElapsedTicks();
      ADD_FAILURE() << c.what << ": ticks before the first stopwatch";
    } catch (const Error &e) {
      EXPECT_STREQ(e.what(), "The StopWatch is not initialized.") << c.what;
    }
    EXPECT_THROW(TStopWatch::CheckInitialized(), Error) << c.what;

    now = 1'000;
    TStopWatch w = TStopWatch::StartNew();
    EXPECT_TRUE(w.Running) << c.what;
    EXPECT_EQ(TStopWatch::Frequency(), c.frequency) << c.what;
    EXPECT_EQ(TStopWatch::IsHighResolution(), c.highResolution) << c.what;
    EXPECT_NO_THROW(TStopWatch::CheckInitialized()) << c.what;
    EXPECT_EQ(w.ElapsedTicks(), 0) << c.what << ": a running interval counts once stopped";
    now = 3'500;
    w.Stop();
    EXPECT_EQ(w.ElapsedTicks(), c.ticksOf2500ns) << c.what;
    w.Start();
    EXPECT_EQ(w.ElapsedTicks(), c.ticksOf2500ns) << c.what << ": running or not, the same ticks";

    // Written once: a later stopwatch neither reads the clock again nor changes the data.
    ctx().MonotonicResolution = [&](std::int64_t &ns) {
      ++reads;
      ns = 7;
      return true;
    };
    const TStopWatch later = TStopWatch::Create();
    EXPECT_FALSE(later.Running) << c.what;
    EXPECT_EQ(later.Elapsed, 0) << c.what;
    EXPECT_EQ(TStopWatch::Frequency(), c.frequency) << c.what;
    // The resolution was read once, by StartNew; Create did not read it again.
    EXPECT_EQ(reads, 1) << c.what;
  }
  // Ten hours in nanoseconds at a nanosecond clock: no overflow on the way to ticks.
  ResetContext();
  ctx().MonotonicResolution = [](std::int64_t &ns) {
    ns = 1;
    return true;
  };
  TStopWatch day = TStopWatch::Create();
  // 36e12 ns is ten hours. Multiplying it by a 1e9 frequency first would give 3.6e22, beyond the
  // int64 limit of about 9.2e18.
  day.Elapsed = 36'000'000'000'000;
  EXPECT_EQ(day.ElapsedTicks(), 36'000'000'000'000);
}

TEST_F(StopWatchTest, SeriesKeepTheLastFiftyStageDurations) {
  TTimeDiag diag;
  TDiagSeries &read = diag.AddSeries("Чтение связей", "Read");
  ctx().Now = [] { return 46001.25; };
  // MarkTime takes the diagnostics' X from the context's Now.
  diag.MarkTime();
  EXPECT_EQ(diag.X, 46001.25);
  for (int k = 1; k <= 51; ++k) {
    now = 7'000'000'000LL * k;
    // Lookup ignores letter case: both "read" and "READ" find the series named Read.
    diag.FindByName("read").Restart();
    // Y comes out as k because the milliseconds truncate the extra 999'999 ns.
    now += k * 1'000'000LL + 999'999; // k ms and a little less than one more
    diag.FindByName("READ").AddPoint(k);
  }
  const auto &points = read.Series.Points;
  // Only fifty points are kept, so of the 51 stages the first one (k = 1) is gone.
  ASSERT_EQ(points.size(), 50u);
  EXPECT_EQ(points.front().X, 2);
  EXPECT_EQ(points.front().Y, 2);
  EXPECT_EQ(points.back().X, 51);
  EXPECT_EQ(points.back().Y, 51);
  // After AddPoint the stopwatch is no longer running.
  EXPECT_FALSE(read.StopWatch.Running);
  read.Clear();
  EXPECT_TRUE(read.Series.Points.empty());
}

TEST_F(StopWatchTest, SeriesCarryTheirLineAndForwardToTheirStopwatch) {
  std::vector<std::int32_t> asked;
  ctx().SeriesColorRandom = [&](std::int32_t n) {
    asked.push_back(n);
    return 6;
  };
  // CreateEmpty draws its colour through SeriesColorRandom, calling it once with 10.
  const auto empty = TDiagSeries::CreateEmpty();
  EXPECT_EQ(asked, std::vector<std::int32_t>{10});
  EXPECT_EQ(empty->GetColor(), 0x808080u) << "a random palette colour of its own";
  EXPECT_EQ(empty->Title(), "");
  EXPECT_EQ(empty->Name, "");
  const TTimingLine &line = empty->Series;
  EXPECT_TRUE(line.PointsVisible);
  EXPECT_EQ(line.LineWidth, 2);
  EXPECT_EQ(line.XAxisIndex, 1);
  EXPECT_EQ(line.YAxisIndex, 0);
  EXPECT_EQ(line.Stairs, TLineStairs::StepXY);
  EXPECT_FALSE(empty->StopWatch.Running);

  TTimeDiag diag;
  for (const char *name : {"Read", "Calc", "Write"})
    diag.AddSeries(std::string("Этап ") + name, name);
  EXPECT_EQ(diag.Items(1).GetColor(), TimingPalette[2]) << "the list's count wins over the draw";
  TDiagSeries &calc = diag.FindByName("calc");
  calc.SetColor(0x123456);
  // 254 bytes plus the two-byte UTF-8 "Ж" make 256. The title is cut back to 254 so that the
  // character is not split at byte 255.
  calc.SetTitle(std::string(254, 'x') + "Ж");
  EXPECT_EQ(calc.GetColor(), 0x123456u);
  EXPECT_EQ(calc.Title(), std::string(254, 'x')) << "cut at a whole character within 255 bytes";

  now = 1'000'000;
  for (const auto &s : diag.Series)
    s->Start();
  now = 4'000'000;
  calc.Stop();
  EXPECT_EQ(calc.StopWatch.ElapsedMilliseconds(), 3);
  // ResetAll stops every series' stopwatch and zeroes it, including the ones still running.
  diag.ResetAll();
  for (const auto &s : diag.Series) {
    EXPECT_FALSE(s->StopWatch.Running) << s->Name;
    EXPECT_EQ(s->StopWatch.Elapsed, 0) << s->Name;
  }
}

} // namespace
} // namespace zr
