#pragma once
// A processor's stage timing line as a chart series.
#include "diag/znDiagnostic.h"

class QLineSeries;

namespace zr::ui {

// A new series with no chart and no parent, owned by the caller: the line's title, colour, width
// and markers, and its steps drawn through a corner between each two points (the corners carry no
// marker). A chart that takes it puts it on its bottom and left axes.
QLineSeries *MakeTimingLineSeries(const TTimingLine &line);

} // namespace zr::ui
