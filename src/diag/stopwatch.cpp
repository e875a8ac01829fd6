#include "diag/stopwatch.h"

#include <ctime>

#include "model/znContext.h"

namespace zr {

std::int64_t SystemMonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void TStopWatch::Start() {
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

} // namespace zr
