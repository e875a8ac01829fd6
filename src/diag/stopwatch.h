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

  // A stopped stopwatch at zero; the first one made reads the clock's resolution.
  static TStopWatch Create();
  // Create, then Start.
  static TStopWatch StartNew();
  // Ticks per second of the monotonic clock: 10,000,000 when its resolution cannot be read, 0 until
  // the first Create.
  static std::int64_t Frequency();
  // The resolution was read and is finer than a second.
  static bool IsHighResolution();
  // Raises "The StopWatch is not initialized." until the first Create.
  static void CheckInitialized();

  // Nothing while running; otherwise starts an interval.
  void Start();
  // Nothing while stopped; otherwise adds the interval to Elapsed.
  void Stop();
  // Stops and forgets everything measured.
  void Reset();
  // Whole milliseconds measured, truncated; a running interval counts once stopped.
  std::int64_t ElapsedMilliseconds() const;
  // The time measured in ticks of Frequency, truncated; a running interval counts once stopped.
  // Raises until the first Create.
  std::int64_t ElapsedTicks() const;
};

// Reads the clock's resolution into Frequency and IsHighResolution once; later calls change nothing.
void InitStopWatchClock();

} // namespace zr
