#pragma once
// Where the main window goes at start: inside the screen's free area with its frame, at the size it
// is made for or as much of it as fits.

namespace zr::ui {

struct ScreenRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const ScreenRect &, const ScreenRect &) = default;
};

// The frame a window manager puts around the window: title bar on top, borders elsewhere.
struct FrameSizes {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The window's inner rectangle: `wanted`, shrunk so that with its frame it fits into `available`
// (never below `minimum`), centred there. A window larger than the area at its minimum starts at
// the area's top left corner, so that its title bar stays reachable.
ScreenRect FitWindow(const ScreenRect &available, const FrameSizes &frame, int wantedWidth, int wantedHeight,
                     int minimumWidth, int minimumHeight);

} // namespace zr::ui
