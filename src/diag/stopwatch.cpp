/*
 * Monotonic-clock readings and a stopwatch that sums its running intervals in nanoseconds. The
 * clock is reached through hooks in the shared context, and InitStopWatchClock derives the tick
 * frequency there once. TStopWatch::Create runs that step, so watches made through Create or
 * StartNew can report ticks.
 */
#include "diag/stopwatch.h"

#include <ctime>

#include "model/znContext.h"
#include "model/znError.h"

namespace zr {

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kFallbackFrequency = 10'000'000;

} // namespace

std::int64_t SystemMonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

bool SystemMonotonicResolution(std::int64_t &nanoseconds) {
  timespec ts{};
  if (clock_getres(CLOCK_MONOTONIC, &ts) != 0) return false;
  nanoseconds = ts.tv_nsec;
  return true;
}

void InitStopWatchClock() {
  Context &c = ctx();
  // A frequency already set marks the clock as initialised, so later calls change nothing.
  if (c.StopWatchFrequency != 0) return;
  std::int64_t ns = 0;
  c.StopWatchHighResolution =
      c.MonotonicResolution && c.MonotonicResolution(ns) && ns > 0 && ns < kNsPerSecond;
  // A resolution of 1 ns gives 10^9 ticks per second; without a usable resolution the frequency is
  // 10^7.
  c.StopWatchFrequency = c.StopWatchHighResolution ? kNsPerSecond / ns : kFallbackFrequency;
}

TStopWatch TStopWatch::Create() {
  InitStopWatchClock();
  TStopWatch w;
  w.Reset();
  return w;
}

TStopWatch TStopWatch::StartNew() {
  TStopWatch w = Create();
  w.Start();
  return w;
}

std::int64_t TStopWatch::Frequency() {
  return ctx().StopWatchFrequency;
}

bool TStopWatch::IsHighResolution() {
  return ctx().StopWatchHighResolution;
}

void TStopWatch::CheckInitialized() {
  if (Frequency() == 0) throw Error("The StopWatch is not initialized.");
}

void TStopWatch::Start() {
  // A second Start while running is ignored, keeping the first start time.
  if (Running) return;
  Running = true;
  StartNs = ctx().MonotonicNs();
}

void TStopWatch::Stop() {
  if (!Running) return;
  Running = false;
  Elapsed += ctx().MonotonicNs() - StartNs;
}

void TStopWatch::Reset() {
  Stop();
  Elapsed = 0;
  StartNs = 0;
}

std::int64_t TStopWatch::ElapsedMilliseconds() const {
  return Elapsed / 1'000'000;
}

std::int64_t TStopWatch::ElapsedTicks() const {
  CheckInitialized();
  // In 128 bits: nanoseconds times ticks per second passes 64 bits after about nine seconds.
  return static_cast<std::int64_t>(static_cast<__int128>(Elapsed) * Frequency() / kNsPerSecond);
}

} // namespace zr
