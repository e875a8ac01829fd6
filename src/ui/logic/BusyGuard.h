#pragma once
// The busy flag set for a long operation on the GUI thread (a layout, an archive read), so the
// timers skip their ticks while its progress dialog runs the event loop.
#include "model/znContext.h"

namespace zr::ui {

class BusyGuard {
public:
  BusyGuard() : saved_(ctx().Busy) { ctx().Busy = true; }
  ~BusyGuard() { ctx().Busy = saved_; }
  BusyGuard(const BusyGuard &) = delete;
  BusyGuard &operator=(const BusyGuard &) = delete;

private:
  bool saved_;
};

// A progress dialog shows only after this long.
inline constexpr std::int64_t ProgressAfterNs = 500'000'000;

} // namespace zr::ui
