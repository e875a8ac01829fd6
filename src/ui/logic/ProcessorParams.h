#pragma once
// The processor page's "Параметры" tab: "Применить" stores the processor's fields and two switches
// of the simulation page and retimes the step timer; and the context menu of the variables grid.
#include <cstdint>
#include <string>

#include "ui/logic/U1intf.h"

namespace zr::ui {

struct ProcessorParams {
  std::string Name;
  std::string Comment;
  std::string Period; // minutes
  bool MinimizeMVMoves = true;
  bool PredictTrajectory = true;
  // From the simulation page.
  bool SimMode = true;
  bool InitInnoToZero = true;
};

// Refuses a period that is no number or gives no step interval of 1 ms to the largest int, with one
// box and nothing changed.
void ApplyProcessorParams(U1intf &state, const ProcessorParams &params);

// The variables grid's menu over a table row (-1 outside the cells): whether its two entries show.
bool VarMenuOffered(const U1intf &state, int row);

} // namespace zr::ui
