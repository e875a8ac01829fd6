#pragma once
// Stopwatch on the monotonic clock, measuring the stages of a processor's cycle.
#include <cstdint>

namespace zr {

// Copied by value; stopped with nothing measured when built.
struct TStopWatch {
  // Nanoseconds of all start-stop intervals since the last reset.
  std::int64_t Elapsed = 0;
  bool Running = false;
  // Monotonic clock reading at the last start.
  std::int64_t StartNs = 0;

  // Nothing while running; otherwise starts an interval.
  void Start();
  // Nothing while stopped; otherwise adds the interval to Elapsed.
  void Stop();
  // Stops and forgets everything measured.
  void Reset();
  // Whole milliseconds measured, truncated; a running interval counts once stopped.
  std::int64_t ElapsedMilliseconds() const;
};

} // namespace zr
