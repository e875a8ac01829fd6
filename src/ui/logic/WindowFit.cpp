/*
 * Places a window's inner rectangle inside an available area one axis at a time, clipping the
 * wanted size and centring it with its frame.
 */
#include "ui/logic/WindowFit.h"

#include <algorithm>

namespace zr::ui {

namespace {

// One axis: the inner start and length within [start, start + room).
void FitAxis(int start, int room, int before, int after, int wanted, int minimum, int &innerStart,
             int &innerLength) {
  // For example, room 1000, frame 10 + 30, wanted 1200 and minimum 500 give 960.
  innerLength = std::max(std::min(wanted, room - before - after), std::max(minimum, 1));
  const int outer = innerLength + before + after;
  // A negative slack is clamped to 0, so an oversized window starts at the area's start.
  innerStart = start + std::max((room - outer) / 2, 0) + before;
}

} // namespace

ScreenRect FitWindow(const ScreenRect &available, const FrameSizes &frame, int wantedWidth, int wantedHeight,
                     int minimumWidth, int minimumHeight) {
  ScreenRect r;
  FitAxis(available.X, available.Width, frame.Left, frame.Right, wantedWidth, minimumWidth, r.X, r.Width);
  FitAxis(available.Y, available.Height, frame.Top, frame.Bottom, wantedHeight, minimumHeight, r.Y, r.Height);
  return r;
}

} // namespace zr::ui
