#pragma once
// A top-level window placed inside its screen's free area together with the frame the window
// manager puts around it, by the rule in ui/logic/WindowFit.h.
#include <QSize>

class QWidget;

namespace zr::ui {

// Places the window, before or while it is shown: at `wanted` inside its frame, or as much of it as
// fits (never below its least size), centred in the free area. The frame is guessed until the
// window manager has framed the window; then the place is checked once more.
void FitToScreen(QWidget &window, QSize wanted);

} // namespace zr::ui
